#pragma once

#include "shell/post_messages.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QDataWidgetMapper;
class QShortcut;
class QSqlRecord;
class QTabWidget;
class QTableView;

namespace lectora {

class BrowseRowSource;
class DbError;
class EnterMovesFocus;

// The shared mechanism of the browse and edit windows: a grid over rows, edit fields, and
// the browse / insert / edit states with their commands. A window builds its controls, binds
// them here and calls add(), edit(), remove(), post() and cancel() from its buttons; the
// controller keeps the commands' enabled states, the keys (Insert, Delete, F12, Esc), the
// field widths, the checks of typed values and the messages of failed posts. Where the rows
// come from and where an edit goes is its row source's (TableRowSource for one table,
// QueryModelRowSource and PagedQueryRowSource for rows read by the window's own query).
class BrowseEditController : public QObject
{
    Q_OBJECT
public:
    enum class State { Browse, Insert, Edit };
    Q_ENUM(State)

    // What a window's own writer did with the edited row.
    struct WriteOutcome
    {
        bool ok = false;
        QVariant key; // value of the key field of the written row, to go to it
        QString statusText; // shown through statusText() when not empty
    };

    // What a window adds to the commands, given once at construction; any may be left empty.
    struct Hooks
    {
        // The texts of a failed post and the status texts.
        PostMessages messages;
        // Runs after add() on the new row, to fill its fixed values (setValue()).
        std::function<void()> newRowDefaults;
        // Further conditions for the edit command on the current row and for the confirm
        // button of an open edit; refreshCommands() applies them again after a change.
        std::function<bool()> editAllowed;
        std::function<bool()> postAllowed;
        // Runs when an edit is about to start, with the row to be edited current (value()
        // reads it) and the state still browsing: a question to the operator, say. False
        // leaves the row unedited; a window never cancels an edit from its state change.
        std::function<bool()> beforeEdit;
        // Checked before a post; false keeps the edit open.
        std::function<bool()> postCheck;
        // For tables whose saves carry more than the row (checks and cascades made in the
        // same transaction by a service): post() hands the edited row, read with value(),
        // to `writer` instead of submitting the model, then reads the table again and goes
        // to the row whose `writerKey` field equals the returned key. A writer reports its
        // own refusals; a refused write keeps the edit open, and so does an engine error it
        // throws (DbError), which is told with the messages of a failed post. For rows read
        // by a query the writer reads the edit from the window's fields and is the only way
        // to save.
        QString writerKey;
        std::function<WriteOutcome()> writer;
        // Runs when an edit is cancelled, after the state is back to browsing and before
        // the current row is shown again.
        std::function<void()> afterCancel;
        // For tables whose deletes carry more than the row (the rows under it, removed by a
        // service in one transaction): remove() calls `remover` for the current row (read
        // with value()) instead of removing it from the model, then reads the table again
        // and stands where the row stood. False when nothing was removed (the remover told
        // why); an engine error it throws is told with the messages of a failed post.
        std::function<bool()> remover;
    };

    // `window` receives the keys and is the parent of the messages. A window constructs
    // the row source its rows come from (TableRowSource for one table).
    BrowseEditController(std::unique_ptr<BrowseRowSource> rows, QWidget *window, Hooks hooks);
    BrowseEditController(std::unique_ptr<BrowseRowSource> rows, QWidget *window);
    ~BrowseEditController() override;

    QSqlDatabase database() const;
    QString table() const;
    // Binds the edit fields to the edited row, for a window that binds a field of its own
    // kind or follows the shown row (its currentIndexChanged()); null for rows read by a
    // query.
    QDataWidgetMapper *mapper() const;
    // The column of `field` in the grid and in the bound fields (-1 for none).
    int columnOf(const QString &field) const;
    // The number of rows the grid shows, and the fields and values of one of them (of no
    // row: the fields without values).
    int rowCount() const;
    QSqlRecord rowRecord(int row) const;
    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }

    // What rows a table's grid shows and in which order. setFilterEquals() reads the rows
    // again at once; setFilter() and setSort() do so once the rows have been read, else the
    // first select() reads them so (a window opening sets both before its first read). An
    // open edit is closed. A field must be one of the table's: `setFilterEquals()` binds its
    // value, `setFilter()` takes a condition of the window's own (SQL text, no outside input
    // in it). Rows read by a query are the window's to restrict and order: these do nothing
    // for them.
    void setFilterEquals(const QString &field, const QVariant &value);
    void setFilter(const QString &condition);
    void setSort(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    // Reads the rows again (closing an open edit) and goes to the first row, or to the row
    // the reading made current. Throws DbError when the rows cannot be read.
    void select();

    void refreshCommands() { updateCommands(); }

    // The grid showing the rows (read-only; edits go through the edit fields).
    void attachGrid(QTableView *grid);
    // Optional tab pages whose edit page stays reachable while browsing (the fields then
    // show the current row): add() and edit() bring `editPage` to the front and, with
    // `lockWhileEditing`, leaving it is refused while an edit is open.
    void attachTabs(QTabWidget *tabs, QWidget *editPage, bool lockWhileEditing = true);
    // Widgets enabled only while an edit is open (edit panels, photo commands), and
    // widgets enabled only while browsing (query, print, close, navigator); with
    // `needsRows` a browsing widget is also disabled while there is no row.
    void enableWhileEditing(QWidget *widget);
    void enableWhileBrowsing(QWidget *widget, bool needsRows = false);
    // Runs `check` when the focus moves from `field` to another control of the window
    // while an edit is open: the checks made on leaving a field.
    void onFieldLeft(QWidget *field, std::function<void()> check);
    // Binds an edit field to a column of the table. A line edit of a text field gets
    // the dictionary length as its limit in GBK bytes. Enter in it moves on.
    // A money field shows two decimals and is stored rounded to the fen; a date field is
    // stored as "YYYY-MM-DD", a whole-number field as a number, either left blank as NULL;
    // a post refuses typing that is neither. A drop-down list shows a stored value none of
    // its items carries as it stands (an editable list in its text, a fixed one as an item
    // of its own) and stores back what it shows.
    void bindField(QWidget *editor, const QString &field);
    // Binds a drop-down list that shows names and stores the chosen item's data (a
    // code); a stored code no item carries is shown as an item of its own.
    void bindCodeList(QComboBox *list, const QString &field);
    void clearBindings();
    // The command buttons, enabled by state; any may be null.
    void attachCommands(QAbstractButton *add, QAbstractButton *edit, QAbstractButton *remove,
        QAbstractButton *post = nullptr, QAbstractButton *cancel = nullptr);
    // Insert, Delete and F12 press the add, delete and edit buttons (or run the commands
    // when there are none) while browsing; Esc cancels an edit. Closing the window while
    // an edit is open always asks whether to save it first.
    void setEditKeys(bool insertDeleteF12, bool escCancels);

    // Goes to the (shown) row whose `field` equals `value`, the first in the grid's order;
    // false when there is none.
    bool locate(const QString &field, const QVariant &value);
    // Reads the rows again (closing an open edit) and goes to the row whose `field`
    // equals `value`, else to the row the reading made current, else to the first. Rows
    // read by a query keep an open edit open when `field` is their key.
    void reselect(const QString &field, const QVariant &value);

    // The current row of the grid (-1 when none).
    int currentRow() const;
    bool hasRows() const { return rowCount() > 0; }
    QVariant value(const QString &field) const; // of the current or edited row
    void setValue(const QString &field, const QVariant &value); // of the edited row
    void setValues(const QVariantMap &values); // field by field, of the edited row
    // The writer's key of the current or edited row (null while inserting).
    QVariant currentKey() const;

    // Commands. Each returns whether it did something.
    bool add();
    bool edit();
    // Asks `question` (warning icon, Yes/No, No preselected) unless it is empty.
    bool remove(const QString &question = {});
    bool post();
    void cancel();

signals:
    void stateChanged(lectora::BrowseEditController::State state);
    // The status text after a post or delete ("写数据成功。" / "写数据失败。").
    void statusText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpKeys();
    // Reads the rows again and goes to the row whose `field` equals `key` (none for a null
    // key), else as goToAfterReading() goes. Throws DbError when the rows cannot be read.
    void readAndGoTo(const QString &field, const QVariant &key);
    // After the rows were read again: goes to `row`, else to the row the reading made
    // current, else to the first shown row, and shows it.
    void goToAfterReading(int row);
    int firstShownRow() const;
    void goToRow(int row);
    void showCurrent();
    // Reads the rows again at once where they have been read before.
    void reselectIfRead();
    void setState(State state);
    void updateCommands();
    // The window is closed while an edit is open: asks whether to save it. Yes saves
    // through the confirm button, No cancels the edit, Cancel keeps it; true when the edit
    // is closed and the window may go.
    bool closeWhileEditing();
    // The field's caption as the window labels it, else `fallback`.
    QString fieldCaption(QWidget *editor, const QString &fallback) const;
    // Refuses, with a message naming the field, a bound field whose typing is no date or
    // no number where the table keeps one.
    bool checkTypedFields();
    bool writeWithWriter();
    void placeCommandsAfterFields();
    void focusFirstEditor();
    void reportFailure(const DbError &error);
    int fieldLength(const QString &field) const;

    std::unique_ptr<BrowseRowSource> m_source;
    QWidget *m_window;
    EnterMovesFocus *m_enter;
    QPointer<QTableView> m_grid;
    QPointer<QWidget> m_editPage;
    QPointer<QTabWidget> m_tabs;
    QList<QPointer<QWidget>> m_editOnly;
    QList<QPair<QPointer<QWidget>, bool>> m_browseOnly; // widget, needs rows
    QHash<QWidget *, std::function<void()>> m_leaveChecks;
    Hooks m_hooks;
    QPointer<QAbstractButton> m_add, m_edit, m_remove, m_post, m_cancel;
    QList<QPointer<QWidget>> m_editors;
    QShortcut *m_insertKey, *m_deleteKey, *m_f12Key, *m_escKey;
    State m_state = State::Browse;
    int m_editRow = -1; // the grid's row being edited (-1 while inserting)
    int m_current = -1; // the current row without a grid
    bool m_keys = false;
    bool m_escCancels = false;
    bool m_checkingLeave = false;
    bool m_read = false; // the rows have been read once
};

} // namespace lectora
