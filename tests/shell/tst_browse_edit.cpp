/*
 * Tests for the browse-and-edit controller and the shared edit-window frame, each run against a
 * fresh test database tree. Most tests build an EditWindow, a feature window over an
 * EditWindowFrame whose three line fields are bound to the LB, DM and MC columns of a code table.
 * They drive it through buttons, keys or direct controller calls, then check the controller state,
 * widget states, emitted status text, the prompts recorded by the scripted interaction object, and
 * rows counted straight from the database. Other tests build a bare window over a query row
 * source, or check the guarded action path and the date and number parsers on their own.
 */
#include "shell/browse_edit_controller.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"
#include "shell/paged_table_model.h"
#include "shell/query_row_source.h"
#include "shell/table_row_source.h"
#include "shell/typed_values.h"

#include "catalog/marc_import_export.h"
#include "catalog/marc_record.h"
#include "maintenance/backup_set.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/report/report.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/guarded_action.h"
#include "shell/query_builder.h"
#include "shell/text_routines.h"
#include "test_tree.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <new>
#include <stdexcept>

using namespace lectora;

namespace {

// An edit window as the windows build one: the shared frame over a table, with an edit
// panel of three line fields the test binds.
struct EditWindow
{
    // A feature window frees itself when it closes.
    QPointer<FeatureWindow> window
        = new FeatureWindow(QStringLiteral("Formtest"), QStringLiteral("代码"));
    // Declared after `window` because members are built in declaration order, and the frame's
    // constructor is handed the window pointer.
    EditWindowFrame frame;
    // The three fields below are parented to this panel's widget, so Qt ownership frees them with
    // the panel.
    QFormLayout *form = frame.addFormPanel(QStringLiteral("Panel1"));
    // The fields only get a parent here; the constructor body places them in the form's rows.
    QLineEdit *lb = new QLineEdit(form->parentWidget());
    QLineEdit *dm = new QLineEdit(form->parentWidget());
    QLineEdit *mc = new QLineEdit(form->parentWidget());
    // Shortcuts to the frame's tabs, grid, edit page, command buttons and controller. They are
    // read during construction, which works only because they are declared after `frame`.
    QTabWidget *pages = frame.PageControl1;
    QTableView *grid = frame.DBGrid1;
    QWidget *editPage = frame.editPage;
    QAbstractButton *add = frame.SpeedButtonadd;
    QAbstractButton *edit = frame.SpeedButtonedit;
    QAbstractButton *remove = frame.SpeedButtondelet;
    QAbstractButton *post = frame.Buttonyes;
    QAbstractButton *cancel = frame.Buttonno;
    BrowseEditController *controller = frame.controller;

    // The table defaults to the code table. `postCheck` runs before a save, and returning false
    // refuses it, as closingWhileEditingAsks shows. The two standard messages are the
    // duplicate-key and empty-field texts that engineErrors compares verbatim, leading and
    // trailing spaces included.
    EditWindow(const AppState &state, QSqlDatabase db,
        const QString &table = QStringLiteral("TSG_DMB"), std::function<bool()> postCheck = {})
        : frame(window, db, state, table, {},
            { .messages = PostMessages::standard(
                  QStringLiteral("  代码重复以至系统写数据失败，请重新输入。"),
                  QStringLiteral("  数据有空值以至系统写数据失败，请输入。 ")),
                .postCheck = std::move(postCheck) })
    {
        // The Enter test expects focus to pass from lb to dm to mc, in the order these rows are
        // added.
        form->addRow(QStringLiteral("类别"), lb);
        form->addRow(QStringLiteral("代码"), dm);
        form->addRow(QStringLiteral("名称"), mc);
        // Supplies the question the frame asks before a delete started from its own remove
        // command.
        frame.onRemoveAsking([] { return QStringLiteral("删除吗?"); });
    }
    // If the window already freed itself on close, the QPointer has become null and the delete
    // does nothing.
    ~EditWindow() { delete window; }
    // Copying is removed because a copy would delete the same window a second time.
    EditWindow(const EditWindow &) = delete;
    EditWindow &operator=(const EditWindow &) = delete;

    // Tests that bind their own widgets, such as the list test, bind LB and DM themselves and skip
    // this.
    void bindCodeTable()
    {
        controller->bindField(lb, QStringLiteral("LB"));
        controller->bindField(dm, QStringLiteral("DM"));
        controller->bindField(mc, QStringLiteral("MC"));
    }
    // The grid's rows, paged from the table.
    PagedTableModel *rows() const { return qobject_cast<PagedTableModel *>(grid->model()); }
    // A failing QVERIFY here returns only from this helper, not from the calling test. Focus and
    // key tests need the window shown and active before they send keys.
    void showActive()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
};

// Types text character by character, as a keyboard (or an input method) would.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes out as a separate KeyPress with key code 0 and no release, so any length
    // limit the field applies on typing is checked per character.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

// Writes garbage over one b-tree leaf of `table` (the first or the last in key order) in
// the database file, with every change checkpointed into it first.
void damageLeaf(QSqlDatabase db, const QString &table, bool first)
{
    // The checkpoint is needed so the page numbers read from dbstat match the bytes actually
    // stored in the database file being patched.
    test::checkpointIntoFile(db);
    // Page size in bytes, used to turn a page number into a file offset.
    const int pageSize = scalar(db, QStringLiteral("PRAGMA page_size")).toInt();
    // dbstat lists each page of the table with its b-tree path. Ordering by path ascending gives
    // the first leaf in key order, and descending gives the last.
    const qint64 page = scalar(db,
        QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                       "ORDER BY path %1 LIMIT 1")
            .arg(first ? QStringLiteral("ASC") : QStringLiteral("DESC")),
        { table })
                            .toLongLong();
    // Page 1 holds the database header, so a table leaf must come after it.
    QVERIFY(page > 1);
    QFile file(db.databaseName());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Pages are numbered from 1. For example, page 5 with 4096-byte pages starts at offset 16384.
    QVERIFY(file.seek((page - 1) * pageSize));
    // The whole page is overwritten with one repeated byte, and the test checks that every byte
    // was written.
    QCOMPARE(file.write(QByteArray(pageSize, '\xA5')), qint64(pageSize));
}

// Counts rows of the code table only. `where` is appended as given after WHERE, and `values` bind
// to its `?` placeholders in order.
int count(QSqlDatabase db, const QString &where, const QVariantList &values = {})
{
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_DMB WHERE ") + where, values)
        .toInt();
}

} // namespace

// Each private slot is one test function, and each `_data` slot supplies the rows for the test of
// the same name.
class TestBrowseEdit : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before each test function, and for each data row of a data-driven test, so
    // every run gets a fresh database tree.
    void init();
    void cleanup();
    void addPostAndStates();
    void editCancelKeepsRow();
    void editOfARowDeletedElsewhere();
    void enterMovesAndWidthsCountGbkBytes();
    void engineErrors_data();
    void engineErrors();
    void deleteAsksFirst();
    void refusedDeleteIsToldAndKeepsTheRow();
    void sortAndFilterActAtOnce();
    void keysFollowState();
    void filterTakesValuesLiterally();
    void queryModeWritesThroughTheWindow();
    void readingAgainWhileEditing();
    void listsShowAndStoreWhatIsStored_data();
    void listsShowAndStoreWhatIsStored();
    void typedDatesAndNumbers_data();
    void typedDatesAndNumbers();
    void closingWhileEditingAsks_data();
    void closingWhileEditingAsks();
    void damagedTableIsToldNeverBlank_data();
    void damagedTableIsToldNeverBlank();
    void everyErrorIsToldOnceByTheGuardedPath_data();
    void everyErrorIsToldOnceByTheGuardedPath();
    void noActionRunsInAWindowBeingLeft_data();
    void noActionRunsInAWindowBeingLeft();

private:
    // Owns the test database and the application state that every EditWindow is built from.
    std::unique_ptr<test::TestTree> m_tree;
    // Records each prompt shown (text, icon, title) and hands back the answers scripted with
    // answer().
    std::unique_ptr<test::ScriptedInteraction> m_ui;
};

void TestBrowseEdit::init()
{
    m_tree = std::make_unique<test::TestTree>();
    m_tree->openAsSuperUser();
    m_ui = std::make_unique<test::ScriptedInteraction>();
}

void TestBrowseEdit::cleanup()
{
    // Released in the reverse order of creation.
    m_ui.reset();
    m_tree.reset();
}

void TestBrowseEdit::addPostAndStates()
{
    EditWindow w(m_tree->state(), m_tree->db());
    w.bindCodeTable();
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("KS"));
    // Checks that the model's change signals stay consistent through the add and the post below.
    QAbstractItemModelTester tester(
        w.controller->mapper()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int before = w.controller->rowCount();
    QVERIFY(before > 0);
    // In Browse, add and edit are enabled, post is not, and the bound fields are disabled.
    QVERIFY(w.add->isEnabled() && w.edit->isEnabled() && !w.post->isEnabled());
    QVERIFY(!w.lb->isEnabled());
    // The grid page is chosen first so the test can see add bring the edit page forward.
    w.pages->setCurrentWidget(w.grid);

    // The buttons run the commands; adding brings the edit page to the front and keeps it
    // there until the edit is closed.
    QSignalSpy status(w.controller, &BrowseEditController::statusText);
    w.add->click();
    QCOMPARE(w.controller->state(), BrowseEditController::State::Insert);
    QCOMPARE(w.pages->currentWidget(), w.editPage);
    // Choosing the grid page during an insert is undone, so the edit page stays current.
    w.pages->setCurrentWidget(w.grid);
    QCOMPARE(w.pages->currentWidget(), w.editPage);
    QVERIFY(!w.add->isEnabled() && !w.edit->isEnabled() && w.post->isEnabled());
    QVERIFY(w.lb->isEnabled());
    w.lb->setText(QStringLiteral("KS"));
    w.dm->setText(QStringLiteral("99"));
    w.mc->setText(QString()); // empty text is kept as NULL
    w.post->click();
    // takeLast gives the most recent status emission. The same text must also reach the frame's
    // status bar.
    QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("写数据成功。"));
    QCOMPARE(w.frame.StatusBar1->currentMessage(), QStringLiteral("写数据成功。"));
    QCOMPARE(w.controller->state(), BrowseEditController::State::Browse);
    QVERIFY(!w.lb->isEnabled());
    // Once the post has closed the edit, the grid page can be chosen again.
    w.pages->setCurrentWidget(w.grid);
    QCOMPARE(w.pages->currentWidget(), w.grid);
    // `MC IS NULL` confirms that the empty MC field was stored as NULL, not as an empty string.
    QCOMPARE(count(m_tree->db(), QStringLiteral("LB = 'KS' AND DM = '99' AND MC IS NULL")), 1);
    // The new row is the current one afterwards.
    QCOMPARE(w.controller->rowCount(), before + 1);
    QCOMPARE(w.controller->value(QStringLiteral("DM")).toString(), QStringLiteral("99"));
    // A successful add and post shows no prompt.
    QVERIFY(m_ui->prompts().isEmpty());
}

void TestBrowseEdit::editCancelKeepsRow()
{
    EditWindow w(m_tree->state(), m_tree->db());
    w.bindCodeTable();
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("KS"));
    // Row 1 is the second row under the KS filter, so the test relies on at least two KS rows.
    w.grid->selectRow(1);
    const QString dm = w.controller->value(QStringLiteral("DM")).toString();
    const QString mc = w.controller->value(QStringLiteral("MC")).toString();
    // edit() fills the fields from the current row.
    QVERIFY(w.controller->edit());
    QCOMPARE(w.mc->text(), mc);
    w.mc->setText(QStringLiteral("改过的"));
    w.controller->cancel();
    // After cancel the stored row is unchanged, and the controller's value still reads the stored
    // MC.
    QCOMPARE(count(m_tree->db(), QStringLiteral("DM = ? AND MC = ?"), { dm, mc }), 1);
    QCOMPARE(w.controller->value(QStringLiteral("MC")).toString(), mc);
    // The field shows the stored row again, not the typing thrown away.
    QCOMPARE(w.mc->text(), mc);

    QVERIFY(w.controller->edit());
    w.mc->setText(QStringLiteral("改过的"));
    // The second edit is posted. LB and DM are left as loaded, so the same row now carries the new
    // MC.
    QVERIFY(w.controller->post());
    QCOMPARE(
        count(m_tree->db(), QStringLiteral("LB = 'KS' AND DM = ? AND MC = '改过的'"), { dm }), 1);
    // The edited row stays current after the post.
    QCOMPARE(w.controller->value(QStringLiteral("DM")).toString(), dm);
}

// Another window deleted the row while this one had it open: the save says so and the
// list shows the table as it is, instead of a failure with no reason or a silent no-op.
void TestBrowseEdit::editOfARowDeletedElsewhere()
{
    EditWindow w(m_tree->state(), m_tree->db());
    w.bindCodeTable();
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("KS"));
    const int before = w.controller->rowCount();
    w.grid->selectRow(1);
    const QString dm = w.controller->value(QStringLiteral("DM")).toString();
    QVERIFY(w.controller->edit());
    // The row is deleted through the same connection while the edit is open, as another window
    // would do.
    execSql(m_tree->db(), QStringLiteral("DELETE FROM TSG_DMB WHERE LB = 'KS' AND DM = ?"), { dm });
    w.mc->setText(QStringLiteral("改过的"));
    // The save is refused with exactly one message. The controller returns to Browse after reading
    // the list again, which is one row shorter.
    QVERIFY(!w.controller->post());
    QCOMPARE(m_ui->texts(),
        QStringList { QStringLiteral("这条记录已在别处被删除，不能保存修改；列表已刷新。") });
    QCOMPARE(w.controller->state(), BrowseEditController::State::Browse);
    QCOMPARE(w.controller->rowCount(), before - 1);
    // No row carries the typed text, so nothing was inserted in place of the deleted row.
    QCOMPARE(count(m_tree->db(), QStringLiteral("MC = '改过的'")), 0);
}

void TestBrowseEdit::enterMovesAndWidthsCountGbkBytes()
{
    EditWindow w(m_tree->state(), m_tree->db());
    w.bindCodeTable();
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("KS"));
    // Key clicks and focus checks need a shown, active window.
    w.showActive();
    QVERIFY(w.controller->add());
    // QTRY is used because focus may reach the first field only after pending events are
    // processed.
    QTRY_VERIFY(w.lb->hasFocus());
    QTest::keyClick(w.lb, Qt::Key_Return);
    QVERIFY(w.dm->hasFocus());
    // DM holds 10 GBK bytes: five Chinese characters, not six.
    typeText(w.dm, QStringLiteral("六个汉字测试"));
    // Each of these characters takes two GBK bytes, so five fill DM's 10 bytes and the sixth is
    // dropped.
    QCOMPARE(w.dm->text(), QStringLiteral("六个汉字测"));
    // The keypad Enter moves focus on just as Return does.
    QTest::keyClick(w.dm, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(w.mc->hasFocus());
    // MC holds 40 bytes: 40 letters fit, the 41st does not.
    typeText(w.mc, QString(41, QLatin1Char('x')));
    QCOMPARE(w.mc->text().size(), 40);
    // Esc cancels the edit in a window that asks for it.
    QTest::keyClick(w.mc, Qt::Key_Escape);
    QCOMPARE(w.controller->state(), BrowseEditController::State::Browse);
}

// The row names carry the engine's error numbers. `required` true leaves LB empty to break its NOT
// NULL rule; false repeats the seeded (KS, 01) pair to break the unique index. Each case expects
// its own text and icon.
void TestBrowseEdit::engineErrors_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::newRow("9729 duplicate key")
        << false << "  代码重复以至系统写数据失败，请重新输入。" << int(MessageIcon::Warning);
    QTest::newRow("9732 required field")
        << true << "  数据有空值以至系统写数据失败，请输入。 " << int(MessageIcon::Information);
}

void TestBrowseEdit::engineErrors()
{
    QFETCH(bool, required);
    QFETCH(QString, text);
    QFETCH(int, icon);
    // A table with a required field and a unique code per category.
    QSqlDatabase db = m_tree->db();
    const QString table = QStringLiteral("TSG_REQ");
    execSql(db,
        QStringLiteral("CREATE TABLE TSG_REQ (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "LB TEXT NOT NULL, DM TEXT, MC TEXT)"));
    // The unique (LB, DM) index is what the duplicate case collides with.
    execSql(db, QStringLiteral("CREATE UNIQUE INDEX TSG_REQ_Index1 ON TSG_REQ (LB, DM)"));
    // The seeded row the duplicate case repeats.
    execSql(db, QStringLiteral("INSERT INTO TSG_REQ (LB, DM, MC) VALUES ('KS', '01', '16开')"));
    EditWindow w(m_tree->state(), db, table);
    w.bindCodeTable();
    // No filter is set in this test, so select() performs the first read.
    w.controller->select();
    QSignalSpy status(w.controller, &BrowseEditController::statusText);
    QVERIFY(w.controller->add());
    // The empty text is stored as NULL, which the NOT NULL column on LB refuses.
    w.lb->setText(required ? QString() : QStringLiteral("KS"));
    w.dm->setText(QStringLiteral("01"));
    QVERIFY(!w.controller->post());
    // The engine error is shown exactly once, with the window's own text rather than the engine's.
    QCOMPARE(m_ui->prompts().size(), 1);
    QCOMPARE(m_ui->prompts().at(0).text, text);
    QCOMPARE(int(m_ui->prompts().at(0).icon), icon);
    // The prompt carries the program's fixed caption as its title.
    QCOMPARE(m_ui->prompts().at(0).title, QStringLiteral("Vantry科技"));
    QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("写数据失败。"));
    // The edit stays open for a correction.
    QCOMPARE(w.controller->state(), BrowseEditController::State::Insert);
    // A non-empty LB and a new code make the same open insert succeed.
    w.lb->setText(QStringLiteral("KS"));
    w.dm->setText(QStringLiteral("98"));
    QVERIFY(w.controller->post());
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DM = '98'").arg(table)).toInt(),
        1);
}

// No fields are bound here, so values are read through the controller rather than the widgets.
void TestBrowseEdit::deleteAsksFirst()
{
    EditWindow w(m_tree->state(), m_tree->db());
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("FKFS"));
    const int before = w.controller->rowCount();
    w.grid->selectRow(0);
    const QString dm = w.controller->value(QStringLiteral("DM")).toString();
    // The scripted No answers the delete question, so remove() returns false and the row count
    // stays the same.
    m_ui->answer(QMessageBox::No);
    QVERIFY(!w.controller->remove(QStringLiteral("删除吗?")));
    QCOMPARE(w.controller->rowCount(), before);
    // With Yes, the row is deleted both from the table and from the controller's rows.
    m_ui->answer(QMessageBox::Yes);
    QVERIFY(w.controller->remove(QStringLiteral("删除吗?")));
    QCOMPARE(count(m_tree->db(), QStringLiteral("LB = 'FKFS' AND DM = ?"), { dm }), 0);
    QCOMPARE(w.controller->rowCount(), before - 1);
    // Prompt 1 is the second delete question, and it also uses the warning icon.
    QCOMPARE(m_ui->prompts().at(1).icon, MessageIcon::Warning);
}

// The engine refusing a delete is told once with the window's text; the row stays, in the
// grid and in the fields, and the controller is ready for the next command.
void TestBrowseEdit::refusedDeleteIsToldAndKeepsTheRow()
{
    QSqlDatabase db = m_tree->db();
    // The trigger refuses any delete of an FKFS row, and the engine reports the RAISE text `kept`.
    execSql(db,
        QStringLiteral("CREATE TRIGGER keep_fkfs BEFORE DELETE ON TSG_DMB WHEN OLD.LB = 'FKFS' "
                       "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EditWindow w(m_tree->state(), db);
    w.bindCodeTable();
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("FKFS"));
    const int before = w.controller->rowCount();
    QVERIFY(before > 1);
    w.grid->selectRow(1);
    const QString dm = w.controller->value(QStringLiteral("DM")).toString();
    // remove() called without a question asks nothing, so the only prompt is the refusal.
    QVERIFY(!w.controller->remove());
    QCOMPARE(m_ui->prompts().size(), 1);
    // The window's text comes first, then a newline, then the engine's message.
    QCOMPARE(m_ui->prompts().at(0).text, QStringLiteral("  输入数据有误， 请仔细核实。\nkept"));
    QCOMPARE(m_ui->prompts().at(0).icon, MessageIcon::Warning);
    QCOMPARE(count(db, QStringLiteral("LB = 'FKFS' AND DM = ?"), { dm }), 1);
    QCOMPARE(w.controller->rowCount(), before);
    // The refusal leaves the same row current, still shown in the fields.
    QCOMPARE(w.controller->currentRow(), 1);
    QCOMPARE(w.dm->text(), dm);
    QVERIFY(w.add->isEnabled() && w.remove->isEnabled());
    // The refused delete is forgotten: the next save of the row writes the edit only.
    QVERIFY(w.controller->edit());
    w.mc->setText(QStringLiteral("删不掉"));
    // If the post fails, the texts shown so far are printed to explain why.
    QVERIFY2(w.controller->post(), qPrintable(m_ui->texts().join(QLatin1Char('|'))));
    // The post added no prompt, so the refused delete was not tried again.
    QCOMPARE(m_ui->prompts().size(), 1);
    QCOMPARE(count(db, QStringLiteral("LB = 'FKFS' AND DM = ? AND MC = '删不掉'"), { dm }), 1);
    QCOMPARE(w.controller->rowCount(), before);
}

// Once the rows have been read, a new order or condition shows in the grid and the fields
// at once, an open edit being closed first; before the first read it waits for it.
void TestBrowseEdit::sortAndFilterActAtOnce()
{
    QSqlDatabase db = m_tree->db();
    EditWindow w(m_tree->state(), db);
    w.bindCodeTable();
    // Before the first read, setting the order reads nothing, so there are no rows yet.
    w.controller->setSort(QStringLiteral("DM"), Qt::DescendingOrder);
    QCOMPARE(w.controller->rowCount(), 0);
    // The filter triggers the first read, with the descending order already applied.
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("FKFS"));
    const int rows = count(db, QStringLiteral("LB = 'FKFS'"));
    QVERIFY(rows > 1);
    QCOMPARE(w.controller->rowCount(), rows);
    const QString highest
        = scalar(db, QStringLiteral("SELECT MAX(DM) FROM TSG_DMB WHERE LB = 'FKFS'")).toString();
    const QString lowest
        = scalar(db, QStringLiteral("SELECT MIN(DM) FROM TSG_DMB WHERE LB = 'FKFS'")).toString();
    // Under descending order the first row holds the highest code.
    QCOMPARE(w.dm->text(), highest);
    QVERIFY(w.controller->edit());
    // Changing the order with an edit open closes the edit and reads again, so the lowest code
    // becomes current.
    w.controller->setSort(QStringLiteral("DM"));
    QVERIFY(!w.controller->isEditing());
    QCOMPARE(w.controller->value(QStringLiteral("DM")).toString(), lowest);
    QCOMPARE(w.dm->text(), lowest);
    // The free-form filter drops the row with the lowest code, leaving one row fewer.
    w.controller->setFilter(QStringLiteral("LB = 'FKFS' AND DM <> '") + lowest + QLatin1Char('\''));
    QCOMPARE(w.controller->rowCount(), rows - 1);
    QVERIFY(w.dm->text() != lowest);
}

void TestBrowseEdit::keysFollowState()
{
    EditWindow w(m_tree->state(), m_tree->db());
    w.bindCodeTable();
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("KS"));
    w.showActive();
    w.grid->setFocus();
    // Insert on the grid starts an add.
    QTest::keyClick(w.grid, Qt::Key_Insert);
    QCOMPARE(w.controller->state(), BrowseEditController::State::Insert);
    // While editing, Delete edits text; it never deletes a row.
    w.dm->setText(QStringLiteral("ab"));
    w.dm->setFocus();
    // With the cursor at the start, Delete removes `a` and leaves `b`.
    w.dm->setCursorPosition(0);
    QTest::keyClick(w.dm, Qt::Key_Delete);
    QCOMPARE(w.dm->text(), QStringLiteral("b"));
    // Escape in a field cancels the add and returns to Browse.
    QTest::keyClick(w.dm, Qt::Key_Escape);
    QCOMPARE(w.controller->state(), BrowseEditController::State::Browse);
    w.grid->setFocus();
    // F12 on the grid opens the current row for editing.
    QTest::keyClick(w.grid, Qt::Key_F12);
    QCOMPARE(w.controller->state(), BrowseEditController::State::Edit);
}

void TestBrowseEdit::filterTakesValuesLiterally()
{
    EditWindow w(m_tree->state(), m_tree->db());
    // The quotes stay part of the value, so it matches no category and no rows are read.
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("KS' OR '1'='1"));
    QCOMPARE(w.controller->rowCount(), 0);
    // A field name that is not a plain column makes setFilterEquals throw DbError.
    QVERIFY_THROWS_EXCEPTION(
        DbError, w.controller->setFilterEquals(QStringLiteral("LB = LB OR 1"), 1));
}

// Rows over a join, edited in the window's own field and written by its own writer: the
// states, the row shown, the edit rule, the deleted-elsewhere check and the remover.
void TestBrowseEdit::queryModeWritesThroughTheWindow()
{
    QSqlDatabase db = m_tree->db();
    execSql(db, QStringLiteral("CREATE TABLE T_Q (ID TEXT PRIMARY KEY, NAME TEXT)"));
    execSql(db, QStringLiteral("CREATE TABLE T_R (ID TEXT, NOTE TEXT)"));
    execSql(db, QStringLiteral("INSERT INTO T_Q VALUES ('A', 'a'), ('B', 'b'), ('C', 'c')"));
    // Only C gets a note, and editAllowed below refuses any row that has one.
    execSql(db, QStringLiteral("INSERT INTO T_R VALUES ('C', 'locked')"));
    QWidget window;
    auto *grid = new QTableView(&window);
    auto *name = new QLineEdit(&window);
    auto *add = new QPushButton(&window), *edit = new QPushButton(&window);
    auto *remove = new QPushButton(&window), *post = new QPushButton(&window);
    auto *cancel = new QPushButton(&window);
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *w :
        std::initializer_list<QWidget *> { grid, name, add, edit, remove, post, cancel })
        layout->addWidget(w);
    // Declared before `c`, so the controller is destroyed before the model it points to.
    QSqlQueryModel rows;
    // Counts calls to `read`, so the test can see that the refused save read the rows again.
    int reads = 0;
    BrowseEditController c(
        std::make_unique<QueryModelRowSource>(db, &rows,
            QueryRowSetup {
                .keyField = QStringLiteral("ID"),
                .homeTable = QStringLiteral("T_Q"),
                .read =
                    [&] {
                        ++reads;
                        // The left join adds NOTE, which editAllowed reads through the controller.
                        rows.setQuery(execScrollableSql(db,
                            QStringLiteral("SELECT q.ID, q.NAME, r.NOTE FROM T_Q q LEFT "
                                           "JOIN T_R r ON r.ID = q.ID ORDER BY q.ID")));
                    },
                .show =
                    [&](int row) {
                        // The controller passes a negative row when no row is current, and the
                        // field is then cleared.
                        name->setText(row < 0
                                ? QString()
                                : rows.record(row).value(QStringLiteral("NAME")).toString());
                    },
                .remove =
                    [&](const QVariant &key) {
                        // Deletes by the key the controller passes, and returning true reports
                        // success.
                        execSql(db, QStringLiteral("DELETE FROM T_Q WHERE ID = ?"), { key });
                        return true;
                    },
            }),
        &window,
        { .editAllowed = [&] { return c.value(QStringLiteral("NOTE")).toString().isEmpty(); },
            .writerKey = QStringLiteral("ID"),
            .writer =
                [&] {
                    // In Insert the key is the typed name in upper case (`d` gives `D`); in Edit
                    // it is the current row's key. INSERT OR REPLACE then overwrites the row with
                    // that ID, or adds a new one.
                    const QString key = c.state() == BrowseEditController::State::Insert
                        ? name->text().toUpper()
                        : c.currentKey().toString();
                    execSql(db, QStringLiteral("INSERT OR REPLACE INTO T_Q VALUES (?, ?)"),
                        { key, name->text() });
                    // The returned key is the one currentKey reports after the post, as the D
                    // check below shows.
                    return BrowseEditController::WriteOutcome { true, key, {} };
                } });
    c.attachGrid(grid);
    c.attachCommands(add, edit, remove, post, cancel);
    // A window without the frame connects its own buttons.
    onAction(add, &QPushButton::clicked, &window, [&] { c.add(); });
    onAction(edit, &QPushButton::clicked, &window, [&] { c.edit(); });
    onAction(remove, &QPushButton::clicked, &window, [&] { c.remove(QStringLiteral("删除吗?")); });
    onAction(post, &QPushButton::clicked, &window, [&] { c.post(); });
    onAction(cancel, &QPushButton::clicked, &window, [&] { c.cancel(); });
    // The name field is enabled only while an edit is open.
    c.enableWhileEditing(name);
    // The first read shows row 0, A, in the field.
    c.select();
    QCOMPARE(name->text(), QStringLiteral("a"));
    QVERIFY(edit->isEnabled() && !name->isEnabled() && !post->isEnabled());

    grid->setCurrentIndex(rows.index(2, 0)); // C has a note: it may not be changed
    QCOMPARE(name->text(), QStringLiteral("c"));
    // The edit button follows editAllowed for the current row, and edit() itself refuses too.
    QVERIFY(!edit->isEnabled());
    QVERIFY(!c.edit());

    grid->setCurrentIndex(rows.index(1, 0));
    QVERIFY(c.edit());
    QVERIFY(name->isEnabled() && post->isEnabled() && !add->isEnabled());
    name->setText(QStringLiteral("changed"));
    c.cancel();
    QCOMPARE(name->text(), QStringLiteral("b")); // the stored row is shown again
    QVERIFY(c.edit());
    name->setText(QStringLiteral("bb"));
    // The post keeps B current and shows the written text.
    QVERIFY(c.post());
    QCOMPARE(c.state(), BrowseEditController::State::Browse);
    QCOMPARE(c.currentKey(), QVariant(QStringLiteral("B")));
    QCOMPARE(name->text(), QStringLiteral("bb"));

    QVERIFY(c.add());
    // An insert has no current key until it is written.
    QVERIFY(c.currentKey().isNull());
    name->setText(QStringLiteral("d"));
    QVERIFY(c.post());
    // The typed `d` became the key `D`, and the list now has four rows.
    QCOMPARE(c.currentKey(), QVariant(QStringLiteral("D")));
    QCOMPARE(rows.rowCount(), 4);

    grid->setCurrentIndex(rows.index(0, 0));
    QVERIFY(c.edit());
    // A is deleted outside the window while its edit is open.
    execSql(db, QStringLiteral("DELETE FROM T_Q WHERE ID = 'A'"));
    const int readsBefore = reads;
    QVERIFY(!c.post());
    QCOMPARE(m_ui->texts(),
        QStringList { QStringLiteral("这条记录已在别处被删除，不能保存修改；列表已刷新。") });
    QCOMPARE(c.state(), BrowseEditController::State::Browse);
    // The refused save read the rows again, leaving B, C and D.
    QVERIFY(reads > readsBefore);
    QCOMPARE(rows.rowCount(), 3);

    // The scripted Yes answers the question the remove button asks.
    m_ui->answer(QMessageBox::Yes);
    QCOMPARE(c.currentKey(), QVariant(QStringLiteral("B")));
    remove->click();
    // The button's delete reached the table, and the rows were read again.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM T_Q")).toInt(), 2);
    QCOMPARE(rows.rowCount(), 2);
}

// Rows a query reads are read again by their key with an edit open (the window's fields
// hold it, so it stays open), while a table's edit is closed first; after a removal the
// query's rows go where the reading left them (here the first row), not to the removed
// row's place.
void TestBrowseEdit::readingAgainWhileEditing()
{
    QSqlDatabase db = m_tree->db();
    execSql(db, QStringLiteral("CREATE TABLE T_Q (ID TEXT PRIMARY KEY, NAME TEXT)"));
    execSql(db, QStringLiteral("INSERT INTO T_Q VALUES ('A', 'a'), ('B', 'b'), ('C', 'c')"));
    QWidget window;
    auto *grid = new QTableView(&window);
    QSqlQueryModel rows;
    QueryRowSetup setup {
        .keyField = QStringLiteral("ID"),
        .homeTable = QStringLiteral("T_Q"),
        .read =
            [&] {
                rows.setQuery(
                    execScrollableSql(db, QStringLiteral("SELECT ID, NAME FROM T_Q ORDER BY ID")));
            },
        .remove =
            [&](const QVariant &key) {
                execSql(db, QStringLiteral("DELETE FROM T_Q WHERE ID = ?"), { key });
                return true;
            },
    };
    BrowseEditController c(std::make_unique<QueryModelRowSource>(db, &rows, std::move(setup)),
        &window, { .writerKey = QStringLiteral("ID"), .writer = [] {
                      return BrowseEditController::WriteOutcome {};
                  } });
    c.attachGrid(grid);
    c.select();

    grid->setCurrentIndex(rows.index(1, 0));
    QVERIFY(c.edit());
    // AA sorts between A and B, so C moves from index 2 to index 3.
    execSql(db, QStringLiteral("INSERT INTO T_Q VALUES ('AA', 'aa')"));
    // Reading again by key keeps the query's edit open and finds C at its new index, 3.
    c.reselect(QStringLiteral("ID"), QStringLiteral("C"));
    QCOMPARE(c.state(), BrowseEditController::State::Edit);
    QCOMPARE(rows.rowCount(), 4);
    QCOMPARE(c.currentRow(), 3);
    c.cancel();
    QCOMPARE(c.currentKey(), QVariant(QStringLiteral("C")));
    // After C is removed, the rows are read again and the cursor is left on the first row, A.
    QVERIFY(c.remove());
    QCOMPARE(rows.rowCount(), 3);
    QCOMPARE(c.currentKey(), QVariant(QStringLiteral("A")));

    EditWindow w(m_tree->state(), db);
    w.bindCodeTable();
    w.controller->select();
    QVERIFY(w.controller->add());
    // Over a table, reading again closes the open add before reading, so the state returns to
    // Browse.
    w.controller->reselect(QStringLiteral("DM"), QVariant());
    QCOMPARE(w.controller->state(), BrowseEditController::State::Browse);
}

void TestBrowseEdit::listsShowAndStoreWhatIsStored_data()
{
    // `editable` makes the combo accept typing. `byCode` binds through item data codes instead of
    // the shown text. `shown` is the text expected in the list, and `saved` is the stored MC after
    // each save.
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed"); // into an editable list; empty: nothing typed
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("saved");
    // A null string variant, which is distinct from an empty string and from an invalid QVariant.
    const QVariant null(QMetaType::fromType<QString>());
    QTest::newRow("fixed list, value from older data")
        << false << false << QVariant("旧值") << QString() << "旧值" << QVariant("旧值");
    QTest::newRow("fixed list, value in it")
        << false << false << QVariant("乙") << QString() << "乙" << QVariant("乙");
    QTest::newRow("fixed list, blank") << false << false << null << QString() << "" << null;
    QTest::newRow("editable list, value not in it")
        << true << false << QVariant("新单位") << QString() << "新单位" << QVariant("新单位");
    QTest::newRow("editable list, typed") << true << false << QVariant("甲") << "另一单位"
                                          << "甲" << QVariant("另一单位");
    // A code that no item carries is shown and stored as it is; a known code shows its item's text
    // but stores the code.
    QTest::newRow("code list, code no item carries")
        << false << true << QVariant("Z9") << QString() << "Z9" << QVariant("Z9");
    QTest::newRow("code list, known code")
        << false << true << QVariant("02") << QString() << "乙" << QVariant("02");
}

void TestBrowseEdit::listsShowAndStoreWhatIsStored()
{
    QFETCH(bool, editable);
    QFETCH(bool, byCode);
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QVariant, saved);
    QSqlDatabase db = m_tree->db();
    // One row in category T39 holds the case's stored MC value.
    execSql(
        db, QStringLiteral("INSERT INTO TSG_DMB (LB, DM, MC) VALUES ('T39', '01', ?)"), { stored });
    EditWindow w(m_tree->state(), db);
    auto *list = new QComboBox;
    // addRow gives the unparented combo to the form's widget.
    w.form->addRow(QStringLiteral("单位"), list);
    list->setEditable(editable);
    list->addItem(QStringLiteral("甲"), QStringLiteral("01"));
    list->addItem(QStringLiteral("乙"), QStringLiteral("02"));
    w.controller->bindField(w.lb, QStringLiteral("LB"));
    w.controller->bindField(w.dm, QStringLiteral("DM"));
    if (byCode)
        w.controller->bindCodeList(list, QStringLiteral("MC"));
    else
        w.controller->bindField(list, QStringLiteral("MC"));
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("T39"));
    const auto mc
        = [&] { return scalar(db, QStringLiteral("SELECT MC FROM TSG_DMB WHERE LB = 'T39'")); };
    // Saved, opened again and saved again: the value stays what it was, or what was typed.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(w.controller->edit());
        // The first round shows `shown`; the second shows the typed text when there was one.
        QCOMPARE(list->currentText(), round == 0 || typed.isEmpty() ? shown : typed);
        if (round == 0 && !typed.isEmpty())
            list->setEditText(typed);
        QVERIFY(w.controller->post());
        QCOMPARE(mc(), saved);
    }
    // None of the cases shows a message.
    QVERIFY(m_ui->texts().isEmpty());
}

void TestBrowseEdit::typedDatesAndNumbers_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<QString>("typed");
    // An invalid QVariant means the text is refused. A null value means a blank accepted as NULL.
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    const QVariant refused;
    const QVariant nullText(QMetaType::fromType<QString>());
    QTest::newRow("date") << true << "2026-02-03" << QVariant("2026-02-03");
    // Missing zeros are added, so `2026-2-3` is stored as `2026-02-03`.
    QTest::newRow("date without zeros") << true << "2026-2-3" << QVariant("2026-02-03");
    QTest::newRow("leap day") << true << "2024-02-29" << QVariant("2024-02-29");
    QTest::newRow("blank") << true << "" << nullText;
    QTest::newRow("empty mask") << true << "--" << nullText;
    // February has no 30th day, so a well-formed date can still be refused.
    QTest::newRow("impossible day") << true << "2026-02-30" << refused;
    QTest::newRow("month 13") << true << "2026-13-01" << refused;
    QTest::newRow("two digits") << true << "26" << refused;
    QTest::newRow("half a mask") << true << "26--" << refused;
    QTest::newRow("no separators") << true << "20260203" << refused;
    QTest::newRow("number") << false << "20" << QVariant(20LL);
    QTest::newRow("negative") << false << "-3" << QVariant(-3LL);
    // A blank number yields a null qlonglong rather than 0.
    QTest::newRow("blank number") << false << " " << QVariant(QMetaType::fromType<qlonglong>());
    QTest::newRow("letters") << false << "2x0" << refused;
    QTest::newRow("decimal") << false << "1.5" << refused;
}

void TestBrowseEdit::typedDatesAndNumbers()
{
    QFETCH(bool, date);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    // An empty optional means the parser refused the text.
    const std::optional<QVariant> got = date ? storedDate(typed) : storedWholeNumber(typed);
    QCOMPARE(got.has_value(), stored.isValid());
    if (got) {
        // QVariant equality treats a null string and an empty one as equal, so nullness is checked
        // on its own.
        QCOMPARE(got->isNull(), stored.isNull());
        QCOMPARE(*got, stored);
    }
}

void TestBrowseEdit::closingWhileEditingAsks_data()
{
    // `answer` is the scripted reply to the close question. `saveRefused` makes postCheck refuse
    // the save. `closes` is whether close() succeeds, and `stored` is MC afterwards.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveRefused");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes saves and closes") << int(QMessageBox::Yes) << false << true << "改后";
    QTest::newRow("yes, save refused: stays") << int(QMessageBox::Yes) << true << false << "改前";
    QTest::newRow("no cancels and closes") << int(QMessageBox::No) << false << true << "改前";
    QTest::newRow("cancel stays") << int(QMessageBox::Cancel) << false << false << "改前";
}

void TestBrowseEdit::closingWhileEditingAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, saveRefused);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    QSqlDatabase db = m_tree->db();
    execSql(db, QStringLiteral("INSERT INTO TSG_DMB (LB, DM, MC) VALUES ('T39', '01', '改前')"));
    // When refusing, postCheck shows its own message, which is why two prompts are expected in
    // that case.
    EditWindow w(m_tree->state(), db, QStringLiteral("TSG_DMB"), [&] {
        if (saveRefused)
            showMessage(w.window, QStringLiteral("不能保存"), MessageIcon::Information);
        return !saveRefused;
    });
    w.bindCodeTable();
    w.controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("T39"));
    // The window is shown so that close() goes through its close handling.
    w.window->show();
    w.edit->click();
    w.mc->setText(QStringLiteral("改后"));
    m_ui->answer(QMessageBox::StandardButton(answer));
    // close() reports whether the window actually closed.
    QCOMPARE(w.window->close(), closes);
    QCOMPARE(m_ui->prompts().at(0).text, QStringLiteral("记录正在编辑，是否保存修改？"));
    QCOMPARE(int(m_ui->prompts().at(0).icon), int(MessageIcon::Question));
    QCOMPARE(m_ui->prompts().size(), saveRefused ? 2 : 1);
    QCOMPARE(w.controller->isEditing(), !closes);
    if (!closes)
        QCOMPARE(w.mc->text(), QStringLiteral("改后")); // the typing is kept
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT MC FROM TSG_DMB WHERE LB = 'T39'")).toString(), stored);
    // Closed while browsing: no question.
    if (!closes) {
        // After cancelling the edit, closing asks nothing.
        m_ui->clear();
        w.cancel->click();
        QVERIFY(w.window->close());
        QVERIFY(m_ui->prompts().isEmpty());
    }
}

// A damaged page of the catalogue: the operator is told with the engine's message, the
// table and its file, and no row stands blank in place of one that could not be read.
void TestBrowseEdit::damagedTableIsToldNeverBlank_data()
{
    // `titles` is how many catalogue rows to insert, and `firstPage` chooses whether the first or
    // the last leaf in key order is damaged.
    QTest::addColumn<int>("titles");
    QTest::addColumn<bool>("firstPage");
    QTest::newRow("the first rows") << 203 << true;
    QTest::newRow("rows beyond the first grid page") << 700 << false;
}

void TestBrowseEdit::damagedTableIsToldNeverBlank()
{
    QFETCH(int, titles);
    QFETCH(bool, firstPage);
    QSqlDatabase db = m_tree->db();
    {
        // All inserts go in one transaction, committed at the end.
        Transaction transaction(db);
        for (int i = 0; i < titles; ++i)
            execSql(db, QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH) VALUES (?, ?, ?)"),
                { QStringLiteral("RK%1").arg(i, 8, 10, QLatin1Char('0')),
                    QStringLiteral("书名%1").arg(i) + QString(60, QChar(0x5B57)),
                    QStringLiteral("I247") });
        transaction.commit();
    }
    damageLeaf(db, QStringLiteral("TSG_TSGC"), firstPage);
    // A connection of its own reads the file afresh, as the program would after a restart.
    const QString fileName = db.databaseName();
    // The guard closes the second connection on every way out, including a failed check's early
    // return.
    const auto closeAfter = qScopeGuard([] { closeDatabase(QStringLiteral("damaged")); });
    QSqlDatabase damaged = openDatabaseFile(QStringLiteral("damaged"), fileName, false);
    EditWindow w(m_tree->state(), damaged, QStringLiteral("TSG_TSGC"));
    w.showActive();
    const QString told = QStringLiteral("不能读出数据表 TSG_TSGC 的记录（%1）：").arg(fileName);

    // runAction reports false when the action threw. Its error reaches the operator through the
    // recorded prompts.
    const bool read = runAction(w.window, [&] { w.controller->select(); });
    if (firstPage) {
        QVERIFY(!read);
        QCOMPARE(m_ui->texts().size(), 1);
        // The message names the table and the database file, followed by the engine's text.
        QVERIFY2(m_ui->texts().first().startsWith(told), qPrintable(m_ui->texts().first()));
        QVERIFY(m_ui->texts().first().contains(QStringLiteral("已损坏")));
        QCOMPARE(m_ui->prompts().first().icon, MessageIcon::Error);
        QCOMPARE(w.controller->rowCount(), 0);
        // With no rows read, the edit command stays disabled.
        QVERIFY(!w.edit->isEnabled());
        return;
    }
    QVERIFY(read);
    QVERIFY(m_ui->texts().isEmpty());
    QCOMPARE(w.controller->rowCount(), titles);
    const int title = w.rows()->fieldIndex(QStringLiteral("TITLE"));
    // The first rows come from undamaged pages and read normally.
    QVERIFY(w.rows()->index(0, title).data().toString().startsWith("书名0"));
    // Scrolling to the end reaches the damaged page: its rows say so, and the operator is
    // told once.
    w.grid->scrollToBottom();
    const QModelIndex last = w.rows()->index(titles - 1, title);
    // Unreadable rows carry a marker text rather than standing blank.
    QCOMPARE(last.data().toString(), QStringLiteral("（读不出）"));
    QCOMPARE(w.rows()->index(titles - 2, title).data().toString(), QStringLiteral("（读不出）"));
    // QTRY is used because the report may arrive only after pending events are processed.
    QTRY_COMPARE(m_ui->texts().size(), 1);
    QVERIFY2(m_ui->texts().first().startsWith(told), qPrintable(m_ui->texts().first()));
    // The short wait gives any second report time to appear, so the count can prove there is only
    // one.
    QTest::qWait(50);
    QCOMPARE(m_ui->texts().size(), 1);
}

// Whatever error a button's action throws, the operator sees its message once and the
// program runs on: the next press works again.
void TestBrowseEdit::everyErrorIsToldOnceByTheGuardedPath_data()
{
    // `kind` selects what the action throws, and `message` is the single text the operator must
    // see.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("engine") << 0 << "database is locked";
    QTest::newRow("report") << 1 << "报表字段 ZZ 不存在";
    QTest::newRow("backup") << 2 << "备份清单的文件数 FILECOUNT 与所列的文件不符";
    QTest::newRow("ISO 2709 record") << 3 << "ISO 2709 记录有误：200";
    QTest::newRow("ISO 2709 file") << 4 << "不能读取文件 a.iso";
    QTest::newRow("query condition") << 5 << "查询条件有误：“2x”不是数字";
    QTest::newRow("digit string") << 6 << "不是数字：12a";
    QTest::newRow("anything else") << 7 << "操作未能完成：程序内部错误。";
    // A library's own exception speaks English: the operator reads Chinese.
    QTest::newRow("a library's exception") << 8 << "操作未能完成：程序内部错误。";
    QTest::newRow("memory") << 9 << "内存不足，操作未能完成。请关闭一些窗口或程序后再做。";
}

void TestBrowseEdit::everyErrorIsToldOnceByTheGuardedPath()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("执行"), &window);
    int runs = 0;
    // onAction runs the lambda on each click and reports whatever it throws.
    onAction(button, &QPushButton::clicked, &window, [&] {
        ++runs;
        switch (kind) {
        case 0:
            throw DbError(EngineError::Locked, QStringLiteral("database is locked"));
        case 1:
            throw report::ReportError(QStringLiteral("报表字段 ZZ 不存在"));
        case 2:
            throw maintenance::BackupError { QStringLiteral(
                "备份清单的文件数 FILECOUNT 与所列的文件不符") };
        case 3:
            // The shown text adds the MARC error's own prefix in front of the detail `200`.
            throw MarcError(MarcError::RecordTooLong, QStringLiteral("200"));
        case 4:
            throw MarcFileError(QStringLiteral("不能读取文件 a.iso"));
        case 5:
            throw QueryBuildError { QStringLiteral("“2x”不是数字") };
        case 6:
            // The shown text adds its own prefix in front of the offending digit string.
            throw ConversionError { QStringLiteral("12a") };
        case 8:
            throw std::runtime_error("no such table: TSG_READER");
        case 9:
            throw std::bad_alloc();
        default:
            // Kind 7 lands here and throws a value that is not an exception class. It gets the
            // generic text.
            throw 42;
        }
    });
    window.show();
    // The click goes through the button's real mouse path.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_ui->texts(), QStringList { message });
    QCOMPARE(m_ui->prompts().first().icon, MessageIcon::Error);
    QTest::mouseClick(button, Qt::LeftButton);
    // The action ran a second time after the first error, and each press produced its own single
    // text.
    QCOMPARE(runs, 2);
    QCOMPARE(m_ui->texts().size(), 2);
}

// A window being closed takes its controls with it: a field that loses the focus on the
// way out runs no check, whatever object inside the window its action belongs to (the
// window itself, a control of it, or a part such as a navigator inside a panel).
void TestBrowseEdit::noActionRunsInAWindowBeingLeft_data()
{
    // `depth` picks the context object the action is tied to: the window, a panel inside it, or a
    // part inside the panel.
    QTest::addColumn<int>("depth");
    QTest::newRow("the window") << 0;
    QTest::newRow("a control of it") << 1;
    QTest::newRow("a part inside a panel") << 2;
}

void TestBrowseEdit::noActionRunsInAWindowBeingLeft()
{
    QFETCH(int, depth);
    QWidget window;
    auto *panel = new QWidget(&window);
    auto *part = new QWidget(panel);
    auto *field = new QLineEdit(part);
    // Ordered from the window inward, so that `depth` indexes one level deeper each time.
    QWidget *const contexts[] = { &window, panel, part };
    int runs = 0;
    onAction(field, &QLineEdit::editingFinished, contexts[depth], [&] { ++runs; });
    emit field->editingFinished();
    // Before the window is marked as being left, the action runs normally.
    QCOMPARE(runs, 1);
    // From here on, any action whose context lies inside this window is skipped.
    markLeaving(&window);
    emit field->editingFinished();
    QCOMPARE(runs, 1);
    QVERIFY(m_ui->prompts().isEmpty());
}

// Creates the application and runs each private slot. The moc include is needed because Q_OBJECT
// is declared in this .cpp file.
QTEST_MAIN(TestBrowseEdit)
#include "tst_browse_edit.moc"
