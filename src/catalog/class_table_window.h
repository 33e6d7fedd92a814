#pragma once

#include "catalog/class_table.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>

#include <memory>

class QMenu;
class QModelIndex;
class QStandardItem;
class QTableView;
class QToolButton;
class QTreeView;

namespace lectora {

struct AppState;
class LibraryTableModel;

// "图书类目表": the classification as a tree read on demand, the subclasses of the chosen
// class in a grid where they are edited, deletion and printing.
class ClassTableWindow : public FeatureWindow
{
    Q_OBJECT
public:
    ClassTableWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~ClassTableWindow() override;

    ClassTree *tree() const { return m_tree.get(); }
    QTreeView *TreeViewlmb = nullptr;
    QTableView *DBGridlmb = nullptr;
    LibraryTableModel *TableTSG_LMB = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtonLocate = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // Selects a node as a click on it does.
    void selectNode(QStandardItem *node);

    void edit();
    void remove();
    void print();
    // Moves the grid to the first row whose selected column holds the typed value.
    void locate();
    // A new row in the grid under the selected class.
    void appendClass();
    // Stores the row being edited; false while it stays open.
    bool storeRow(int row);
    // Gives up the row being inserted or edited.
    void cancelEdit();
    bool isEditable() const { return m_editable; }
    // The grid edits its rows in place: a changed row not yet stored is an open record.
    bool holdsOpenRecord() const override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTools();
    void buildPopupMenu();
    void wireViews();
    void setFilter();
    void updateButtons();
    void rowChanged(const QModelIndex &current, const QModelIndex &previous);
    // The row being inserted or edited (-1 when none).
    int editedRow() const;
    // Puts the text of an open cell editor into its row and closes the editor.
    void commitOpenEditor();
    // The window is closed with a row open: asks whether to save it (Yes stores it as
    // leaving the row does, No gives it up, Cancel keeps it); true when the window may go.
    bool closeWhileEditing();

    const AppState &m_state;
    QSqlDatabase m_db;
    std::unique_ptr<ClassTree> m_tree;
    QStandardItem *m_selected = nullptr;
    bool m_editable = false;
    bool m_storing = false;
    int m_insertedRow = -1;
    QString m_rowCode; // the code of the row being edited, as it was read
};

} // namespace lectora
