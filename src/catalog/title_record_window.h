#pragma once

#include "catalog/catalogue_search_dialogs.h"
#include "catalog/cataloguing.h"
#include "catalog/copies_dialog.h"
#include "catalog/unsaved_titles.h"
#include "shell/browse_edit_controller.h"
#include "shell/feature_window.h"
#include "shell/grid_columns.h"
#include "shell/paged_table_model.h"
#include "shell/tool_panel.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

class CatalogueEditPanel;
struct AppState;
class RecordNavigator;

// The body shared by the windows that edit title records on the catalogue's edit page —
// the book cataloguing window over the catalogue and the retrospective conversion over
// its staging table: the edit page and the browse grid, the bottom panel, the browsing
// and editing states, add, edit, save, cancel, delete, the new-book pick and the
// duplicate check, the copies and the grid layout kept in [TSGTSBM] LLNAME. A subclass
// adds its tool buttons with addToolButton() among the shared ones, then calls buildBody()
// and start(); the hooks below say what differs.
class TitleRecordWindow : public FeatureWindow
{
    Q_OBJECT
public:
    // Tool buttons both windows have.
    QToolButton *SpeedButtonxz = nullptr; // 选择新书
    QToolButton *SpeedButtoncc = nullptr; // 查重
    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButton2 = nullptr; // 检测
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    // Pages and bottom panel.
    QTabWidget *PageControl1 = nullptr;
    CatalogueEditPanel *Panel3 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 复制前条记录
    RecordNavigator *DBNavigator1 = nullptr;
    QPushButton *ButtonTXM = nullptr; // 条  码
    QPushButton *Buttonyes = nullptr; // 确定(&Y)
    QPushButton *Buttonno = nullptr; // 取消
    QStatusBar *StatusBar1 = nullptr;

    // The window's records in key order (read a page at a time), and the result of its
    // searches.
    PagedTableModel *Tabletsgc = nullptr;
    QSqlQueryModel *Querytsgc = nullptr;

    bool isEditing() const;
    // The key of the current record ("" with an empty table).
    QString currentKey() const;
    // Moves to the record with `key`; false when there is none.
    bool moveToKey(const QString &key);
    bool registerMark() const { return m_registerMark; }

    void pickNewBook(); // take a title from the new-book register
    void checkDuplicates(); // duplicate check
    void add();
    void edit();
    void remove();
    void checkAccessionNumber(); // accession-number check
    void print();
    void editCopies(); // copies
    bool save(); // save; false while the edit stays open
    void cancel(); // cancel

protected:
    TitleRecordWindow(const QString &name, const QString &caption, const TitleTables &tables,
        const AppState &state, QSqlDatabase db, QWidget *parent);

    // Adds a command button whose click runs `slot` (a member function of this class or a
    // function object) through the guarded action path.
    template <typename Slot>
    QToolButton *addToolButton(
        const char *caption, const char *name, Slot slot, const char *hint = nullptr)
    {
        QToolButton *button = toolPanel()->addCommand(
            QString::fromUtf8(caption), QString::fromLatin1(name), this, std::move(slot));
        if (hint)
            button->setToolTip(QString::fromUtf8(hint));
        return button;
    }
    // The shared commands, for the subclass to place its own among them: 选择新书, 查重,
    // 增加, 修改 and 删除; 检测 and 打印; 帮助 and 退出 (without icons, as the others).
    void addRecordCommands();
    void addCheckAndPrintCommands();
    void addHelpAndCloseButtons();
    // Lays out the tool bar and sets up the shared buttons; `afterCheckBox` goes into the
    // bottom panel between "复制前条记录" and the navigator.
    void buildBody(QWidget *afterCheckBox = nullptr);
    // Removes the copies of the records a crash left unsaved, reads the records, builds the
    // grid columns and enters the browsing state.
    void start();
    // Reads the records again and moves to `key` (the current record when empty).
    void reload(const QString &key = {});
    // The record the grid shows now.
    CatalogueRecord currentRecord() const;
    void focusField(const QString &field);
    void UpdateContentButtons();
    // While browsing, `key` runs `command` (a no-op when its button is disabled).
    void addCommandKey(const QKeySequence &key, const std::function<void()> &command);
    // Runs the window's new-book or duplicate-check dialog over its result model.
    template <typename NewBookDialog, typename DuplicateDialog>
    CatalogueSearchResult runSearchDialog(bool newBook, const QList<GridColumn> &columns)
    {
        if (newBook)
            return runSearchDialog(NewBookDialog(m_db, Querytsgc, columns, this));
        return runSearchDialog(DuplicateDialog(m_db, Querytsgc, columns, this));
    }

    // --- What differs ----------------------------------------------------------------
    // The window's records: the table, the condition and the order by key.
    virtual PagedTableModel::Source recordsSource() const = 0;
    virtual CatalogueRecord addedRecord(
        const CatalogueRecord &previous, bool copyPrevious) const = 0;
    virtual CatalogueRecord registerRecord(const QSqlRecord &registerRow) const = 0;
    virtual CatalogueSearchResult runSearch(bool newBook, const QList<GridColumn> &columns) = 0;
    // Deletes the current record after the question; true when it is gone.
    virtual bool deleteRecord(const QString &key) = 0;
    virtual CopiesDialogResult runCopies(
        const QString &key, RecordEditState state, const QString &contentFile)
        = 0;
    // Controls that need a current record.
    virtual QList<QWidget *> contentControls() const = 0;
    // The record shown while browsing changed.
    virtual void recordShown(const CatalogueRecord &) { }
    // An edit begins.
    virtual void editStarting() { }
    virtual void editFieldEntered(const QString &) { }
    virtual void editFieldLeft(const QString &) { }

    void closeEvent(QCloseEvent *event) override;

    const AppState &m_state;
    QSqlDatabase m_db;
    // Where the records are saved and where a cancelled new record's copies are removed.
    const TitleTables m_tables;
    QList<QWidget *> m_editLocked; // what an edit disables, besides the navigator and grid
    QList<QLabel *> m_statusPanels;
    bool m_isNew = false;
    // While a new title is being added, its copies are its own, whatever another window's
    // opening clears away.
    std::optional<TitleBeingAdded> m_adding;
    // What a stored record held in the shelf-number register when its edit began.
    std::optional<ShelfRegistration> m_before;

private:
    CatalogueSearchResult runSearchDialog(CatalogueSearchDialog &&dialog);
    void buildPages();
    // The controller's writer of an edited record, and what a cancelled edit leaves.
    BrowseEditController::WriteOutcome writeRecord();
    void editCancelled();
    void buildBottom(QWidget *afterCheckBox);
    void setupGridColumns();
    void readRows();
    void currentChanged();
    void EnterEditState();
    void LeaveEditState();
    void startEdit(const CatalogueRecord &record, bool isNew);
    void takeSearchResult(bool newBook);
    void fieldLeft(const QString &field);

    BrowseEditController *m_controller = nullptr;
    bool m_registerMark = false;
};

} // namespace lectora
