#pragma once

#include "feature_window.h"
#include "grid_columns.h"

#include <QSqlDatabase>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;
class BrowseEditController;

// A small register kept in one table: an "编辑" page with the fields of the current row
// and a "浏览" page with the grid, a navigator, "确定" and "取消", and the commands add,
// modify, delete and print. The grid layout the operator drags is kept under LLNAME of
// the window's section of the settings file.
class PagedEditWindow : public FeatureWindow
{
    Q_OBJECT
public:
    struct Options
    {
        QString table;
        QString settingsSection; // where LLNAME lives
        QString printSection; // where the print dialog keeps its settings
        QString printTitle;
        int helpContext = 0;
        bool editKeys = false; // Insert, Delete, F12 while browsing, Esc cancels
        bool hideButtonsOnBrowse = false; // "确定" and "取消" only on the edit page
        bool saveLayoutOnlyByTab = false; // an edit taking the page back does not save
    };

    PagedEditWindow(const QString &formName, const QString &caption, const Options &options,
        QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondel = nullptr;
    QToolButton *SpeedButtonprint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *Panel3 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QList<QToolButton *> navigator; // first, prior, next, last
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    BrowseEditController *controller() const { return m_controller; }
    QSqlDatabase database() const { return m_db; }

    // The print dialog's query: every row of the table as it is now.
    QSqlQueryModel *printQuery();
    void printList();
    void deleteRow();

protected:
    // Adds an edit field bound to `field`, labelled `label`.
    QLineEdit *addField(const QString &name, const QString &label, const QString &field);
    // The grid's design columns, in order.
    void setDesignColumns(const QList<GridColumn> &columns);
    // Call once the fields and columns are in place.
    void finishSetup();

    // The checks of "确定"; false keeps the edit open.
    virtual bool checkBeforePost() = 0;
    virtual QString deleteQuestion() const = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pageChanged(int index);
    void applySavedLayout();
    void saveLayout();
    void editingChanged(bool editing);
    void moveTo(int which);

    Options m_options;
    QSqlDatabase m_db;
    const AppState &m_state;
    BrowseEditController *m_controller = nullptr;
    QFormLayout *m_form = nullptr;
    QSqlQueryModel *m_printQuery = nullptr;
    QList<GridColumn> m_designColumns;
    bool m_pageForEdit = false;
};

} // namespace lectora
