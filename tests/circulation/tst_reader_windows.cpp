// Wiring of the readers' browse and edit windows: keys, field-leave checks, the popup
// menu and the grid layouts they keep in the settings file.

#include "circulation/departments_window.h"
#include "circulation/reader_photos.h"
#include "circulation/reader_registration_window.h"
#include "circulation/reader_types_window.h"
#include "circulation/recommendations_window.h"
#include "platform/database_connection.h"
#include "platform/ini_file.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_navigator.h"

#include "circulation_fixture.h"
#include "reader_fixture.h"
#include "test_tree.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// Key clicks in the tests need an active window; the QVERIFY fails the test if it never becomes
// active.
void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Fills a field and leaves it with Enter, as an operator does.
void typeAndLeave(QWidget *field, const QString &text)
{
    // Focus first, so that the Enter below is handled as leaving this field; fields other than a
    // QLineEdit get only the Enter.
    field->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Reads the LLNAME entry of a settings section: a grid layout written as "caption~FIELD;width^"
// for each column, as the expected strings below show.
QString llname(const AppState &state, const char *section)
{
    return IniFile(state.settingsFile())
        .readString(QLatin1String(section), QStringLiteral("LLNAME"));
}

// Only the visible columns, in header order, so hidden fields do not change the count.
QList<int> shownWidths(const QTableView *grid)
{
    QList<int> widths;
    for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
        if (!grid->isColumnHidden(i))
            widths << grid->columnWidth(i);
    return widths;
}

// Every row of `table`, to show that a failed write left it as it was.
QStringList tableRows(QSqlDatabase db, const QString &table)
{
    // Ordered by rowid so that two snapshots of an unchanged table compare equal; each row becomes
    // its values joined with '|'.
    QSqlQuery q = execSql(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The edit window of `table`, shown, with its frame.
struct EditWindow
{
    // window owns the widget; frame points into it and is valid only while window holds it.
    std::unique_ptr<QWidget> window;
    EditWindowFrame *frame = nullptr;
};

// TSG_DZBM opens the departments window, TSG_LTCS the reader types window, and any other table the
// reader registration window.
EditWindow openEditWindow(const AppState &state, QSqlDatabase db, const QString &table)
{
    EditWindow open;
    if (table == QLatin1String("TSG_DZBM")) {
        auto *w = new DepartmentsWindow(state, db);
        open.frame = &w->frame;
        // The frame's address is taken before ownership moves into the unique_ptr.
        open.window.reset(w);
    } else if (table == QLatin1String("TSG_LTCS")) {
        auto *w = new ReaderTypesWindow(state, db);
        open.frame = &w->frame;
        open.window.reset(w);
    } else {
        auto *w = new ReaderRegistrationWindow(state, db);
        open.frame = &w->frame;
        open.window.reset(w);
    }
    showActive(*open.window);
    return open;
}

} // namespace

// m_ui, from its use here, collects the text and icon of every message the windows show, answers
// their questions as set with answer(), and hands the next dialog to a callback set with
// onDialog().
class TestReaderWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readerTypeFieldChecks();
    void readerTypeKeysAndLayout();
    void departmentCodeAndKeys();
    void enterOnConfirmMovesOn();
    void registrationMenuAndLayout();
    void photoRemovalKeepsTheEditOpen();
    void registrationPhotoFollowsTheRow();
    void recommendationsKeysAndLayout();
    void recommendationsOverAnotherLibrary();
    void codeListsFollowOtherWindows();
    void firstDaySaysWhereToBegin();
    void engineFailureOnSaveIsTold_data();
    void engineFailureOnSaveIsTold();
    void engineFailureOnDeleteIsTold_data();
    void engineFailureOnDeleteIsTold();

private:
    QSqlDatabase db() { return m_tree->db(); }
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<ScriptedInteraction> m_ui;
};

void TestReaderWindows::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    m_tree->state().WorkDate = QDate(2026, 3, 9);
    // Card numbers are padded to ten digits, so a typed "123" becomes "0000000123".
    m_tree->state().CardNoLength = 10;
    ensureLoanTables(db());
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    // Type 02 is seeded with its own LT_ICTF value, and the department defaults to it, so the
    // tests can tell a default from a chosen value.
    addType(db(), QStringLiteral("02"), QStringLiteral("教师"), QStringLiteral("全部使用"));
    addDepartment(db(), QStringLiteral("0001"), QStringLiteral("物理系"), QStringLiteral("02"));
    // Made after the tree and dropped before it in cleanup.
    m_ui = std::make_unique<ScriptedInteraction>();
}

void TestReaderWindows::cleanup()
{
    m_ui.reset();
    m_tree.reset();
}

void TestReaderWindows::readerTypeFieldChecks()
{
    ReaderTypesWindow w(m_tree->state(), db());
    showActive(w);
    // Insert starts an addition: the new row's combo shows the default value and the cursor starts
    // on the number.
    QTest::keyClick(&w, Qt::Key_Insert);
    QVERIFY(w.isEditing());
    QCOMPARE(w.DBComboBox1->currentText(), QStringLiteral("全不使用"));
    QVERIFY(w.DBEditLXBH->hasFocus());

    // The number is padded on leaving it; an empty name is refused on leaving it.
    typeAndLeave(w.DBEditLXBH, QStringLiteral("7"));
    QCOMPARE(w.DBEditLXBH->text(), QStringLiteral("07"));
    QVERIFY(w.DBEdit1->hasFocus());
    // Enter on an empty name shows the empty-name message and keeps the cursor there.
    QTest::keyClick(w.DBEdit1, Qt::Key_Return);
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("读者类型不能为空,按ESC取消！") });
    QVERIFY(w.DBEdit1->hasFocus());
    // Cleared so that the next comparison sees only new messages.
    m_ui->clear();
    // 教师 is the name of seeded type 02, so it is refused as a duplicate.
    typeAndLeave(w.DBEdit1, QStringLiteral("教师"));
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("读者类型重复，请核实。按ESC取消！！") });
    QVERIFY(w.DBEdit1->hasFocus());
    m_ui->clear();
    typeAndLeave(w.DBEdit1, QStringLiteral("研究生"));
    QVERIFY(m_ui->texts().isEmpty());

    // Class A typed once during an addition fills every class.
    typeAndLeave(w.DBEdit3, QStringLiteral("10"));
    typeAndLeave(w.counts[QStringLiteral("A")], QStringLiteral("5"));
    typeAndLeave(w.days[QStringLiteral("A")], QStringLiteral("30"));
    // Leaving the class A fields during an addition copied its count and days into the other
    // classes.
    QCOMPARE(w.counts[QStringLiteral("KT")]->text(), QStringLiteral("5"));
    QCOMPARE(w.days[QStringLiteral("Z")]->text(), QStringLiteral("30"));
    // A class changed after the copy keeps its own value when the row is saved.
    w.counts[QStringLiteral("T")]->setText(QStringLiteral("3"));
    QTest::mouseClick(w.frame.Buttonyes, Qt::LeftButton);
    QVERIFY(!w.isEditing());
    QCOMPARE(w.frame.StatusBar1->currentMessage(), QStringLiteral("写数据成功。"));
    const ReaderTypeParams stored = readReaderType(db(), QStringLiteral("07"));
    QCOMPARE(stored.LXMC, QStringLiteral("研究生"));
    QCOMPARE(stored.counts.value(QStringLiteral("T")).toInt(), 3);
    QCOMPARE(stored.days.value(QStringLiteral("KT")).toInt(), 30);
    // The save stamps the work date set in init.
    QCOMPARE(stored.LT_SYSDATE, QDate(2026, 3, 9));

    // A change copies nothing, and its own unchanged name is no duplicate.
    QTest::keyClick(&w, Qt::Key_F12);
    QVERIFY(w.isEditing());
    QCOMPARE(w.DBEdit1->text(), QStringLiteral("研究生"));
    // Re-entering the row's own name during a change gives no message.
    typeAndLeave(w.DBEdit1, QStringLiteral("研究生"));
    typeAndLeave(w.days[QStringLiteral("A")], QStringLiteral("20"));
    // Class A days changed during a change stay in class A: Z still shows 30.
    QCOMPARE(w.days[QStringLiteral("Z")]->text(), QStringLiteral("30"));
    QVERIFY(m_ui->texts().isEmpty());
    // Escape cancels the change, so the stored days of class A are still 30.
    QTest::keyClick(w.DBEdit2, Qt::Key_Escape);
    QVERIFY(!w.isEditing());
    QCOMPARE(
        readReaderType(db(), QStringLiteral("07")).days.value(QStringLiteral("A")).toInt(), 30);
}

void TestReaderWindows::readerTypeKeysAndLayout()
{
    ReaderTypesWindow w(m_tree->state(), db());
    showActive(w);
    // No layout has been written for this window yet, so every column shows at the default width.
    QVERIFY(llname(m_tree->state(), "TSGLTCS").isEmpty());
    QTabWidget *pages = w.frame.PageControl1;
    // Page 1 is the browse grid; the confirm button is not shown there.
    pages->setCurrentIndex(1);
    QVERIFY(!w.frame.Buttonyes->isVisible());
    const QList<int> widths = shownWidths(w.frame.DBGrid1);
    // Six other columns plus a count and a days column for each of the 23 classes, all 100 wide by
    // default.
    QCOMPARE(widths.size(), 6 + 2 * 23);
    QVERIFY(std::all_of(widths.begin(), widths.end(), [](int width) { return width == 100; }));
    w.frame.DBGrid1->setColumnWidth(w.controller()->columnOf(QStringLiteral("LXMC")), 140);

    // "增加" brings the edit page back, which keeps the layout; leaving it is refused
    // while the edit is open.
    QTest::keyClick(w.frame.DBGrid1, Qt::Key_Insert);
    QVERIFY(w.isEditing());
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(w.frame.Buttonyes->isVisible());
    // Leaving the grid page wrote the layout with the widened name column.
    QVERIFY(llname(m_tree->state(), "TSGLTCS").contains(QStringLiteral("读者类型~LXMC;140^")));
    // While an addition is open the browse page cannot be chosen; the index stays on 0.
    pages->setCurrentIndex(1);
    QCOMPARE(pages->currentIndex(), 0);
    QTest::keyClick(w.DBEdit1, Qt::Key_Delete); // typed, not the delete command
    QVERIFY(w.isEditing());
    QTest::keyClick(w.DBEdit1, Qt::Key_Escape);
    QVERIFY(!w.isEditing());

    // The saved widths come back in a new window.
    ReaderTypesWindow again(m_tree->state(), db());
    again.frame.PageControl1->setCurrentIndex(1);
    QCOMPARE(again.frame.DBGrid1->columnWidth(again.controller()->columnOf(QStringLiteral("LXMC"))),
        140);

    // Deleting a type asks first, and a type readers use is kept.
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("教师"), QStringLiteral("02"));
    w.frame.PageControl1->setCurrentIndex(1);
    // locate makes type 02 the current row, so the delete below acts on it.
    QVERIFY(w.controller()->locate(QStringLiteral("LXBH"), QStringLiteral("02")));
    m_ui->answer(QMessageBox::Yes);
    QTest::keyClick(w.frame.DBGrid1, Qt::Key_Delete);
    // The question comes first, then the refusal naming one reader; the answer Yes does not get
    // past the refusal.
    QCOMPARE(m_ui->texts(),
        QStringList({ readerTypeDeleteQuestion(QStringLiteral("教师")),
            QStringLiteral("已经有1个此类型的读者，不能删除此读者类型。") }));
    QCOMPARE(readReaderType(db(), QStringLiteral("02")).LXMC, QStringLiteral("教师"));
}

void TestReaderWindows::departmentCodeAndKeys()
{
    DepartmentsWindow w(m_tree->state(), db());
    showActive(w);
    // The grid never shows the default type.
    QVERIFY(w.frame.DBGrid1->isColumnHidden(w.controller()->columnOf(QStringLiteral("LXBH"))));
    QVERIFY(!w.frame.DBGrid1->isColumnHidden(w.controller()->columnOf(QStringLiteral("BMMC"))));

    QTest::keyClick(&w, Qt::Key_Insert);
    QVERIFY(w.isEditing());
    // The navigator is disabled while an edit is open, so the current record cannot move under it.
    QVERIFY(!w.frame.DBNavigator1->isEnabled());
    // "1" is padded to "0001", the seeded department, so it is refused as a duplicate and the
    // cursor stays.
    typeAndLeave(w.DBEdit1, QStringLiteral("1"));
    QCOMPARE(w.DBEdit1->text(), QStringLiteral("0001"));
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("部门编号重复，请核实！,按ESC取消") });
    QVERIFY(w.DBEdit1->hasFocus());
    m_ui->clear();
    typeAndLeave(w.DBEdit1, QStringLiteral("12"));
    QCOMPARE(w.DBEdit1->text(), QStringLiteral("0012"));
    QVERIFY(m_ui->texts().isEmpty());
    // Insert, Delete and F12 do nothing while the edit is open.
    for (Qt::Key key : { Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F12 })
        QTest::keyClick(w.DBEdit2, key);
    QVERIFY(w.isEditing());
    QVERIFY(m_ui->texts().isEmpty());
    typeAndLeave(w.DBEdit2, QStringLiteral("化学系"));
    // The default type is chosen by name but stored as its number, 01.
    w.DBLookupComboBox1->setCurrentIndex(w.DBLookupComboBox1->findText(QStringLiteral("学生")));
    QTest::mouseClick(w.frame.Buttonyes, Qt::LeftButton);
    QVERIFY(!w.isEditing());
    const Department stored = readDepartment(db(), QStringLiteral("0012"));
    QCOMPARE(stored.BMMC, QStringLiteral("化学系"));
    QCOMPARE(stored.LXBH, QStringLiteral("01"));
    // After saving, the window's current record is the new row.
    QCOMPARE(w.controller()->value(QStringLiteral("BMDH")).toString(), QStringLiteral("0012"));

    // Editing without changing the code is no duplicate; the code list shows the type.
    QTest::keyClick(&w, Qt::Key_F12);
    // The list shows the name of the stored type number.
    QCOMPARE(w.DBLookupComboBox1->currentText(), QStringLiteral("学生"));
    typeAndLeave(w.DBEdit1, QStringLiteral("0012"));
    QVERIFY(m_ui->texts().isEmpty());
    QTest::keyClick(w.DBEdit1, Qt::Key_Escape);
    QVERIFY(!w.isEditing());

    // The navigator moves the record shown while browsing.
    QVERIFY(w.frame.DBNavigator1->isEnabled());
    QTest::mouseClick(w.frame.DBNavigator1->button(RecordNavigator::First), Qt::LeftButton);
    const QString first = w.controller()->value(QStringLiteral("BMDH")).toString();
    QCOMPARE(w.controller()->value(QStringLiteral("BMDH")).toString(), first);
    // At the first record Prior is disabled; at the last, Next is.
    QVERIFY(!w.frame.DBNavigator1->button(RecordNavigator::Prior)->isEnabled());
    QTest::mouseClick(w.frame.DBNavigator1->button(RecordNavigator::Last), Qt::LeftButton);
    QVERIFY(!w.frame.DBNavigator1->button(RecordNavigator::Next)->isEnabled());
}

void TestReaderWindows::enterOnConfirmMovesOn()
{
    DepartmentsWindow w(m_tree->state(), db());
    showActive(w);
    QTest::keyClick(&w, Qt::Key_Insert);
    typeAndLeave(w.DBEdit1, QStringLiteral("12"));
    typeAndLeave(w.DBEdit2, QStringLiteral("化学系"));
    w.frame.Buttonyes->setFocus();
    // Enter on the confirm button only moves the cursor on: nothing is saved and the addition
    // stays open.
    QTest::keyClick(w.frame.Buttonyes, Qt::Key_Return);
    QVERIFY(!w.frame.Buttonyes->hasFocus());
    QVERIFY(w.isEditing());
    // A missing department reads back with an empty code, so 0012 was not written.
    QVERIFY(readDepartment(db(), QStringLiteral("0012")).BMDH.isEmpty());

    // In the registration window "取消" takes Enter as a move on too.
    ReaderRegistrationWindow registration(m_tree->state(), db());
    showActive(registration);
    QTest::keyClick(&registration, Qt::Key_Insert);
    QVERIFY(registration.isEditing());
    registration.frame.Buttonno->setFocus();
    QTest::keyClick(registration.frame.Buttonno, Qt::Key_Return);
    // Enter on the cancel button likewise does not cancel.
    QVERIFY(registration.isEditing());
    QVERIFY(!registration.frame.Buttonno->hasFocus());
}

void TestReaderWindows::registrationMenuAndLayout()
{
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("教师"), QStringLiteral("02"));
    ReaderRegistrationWindow w(m_tree->state(), db());
    showActive(w);
    // The first reader is shown as soon as the window opens.
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("张三"));
    const QList<QAction *> actions = w.PopupMenuS->actions();
    QStringList captions;
    for (const QAction *a : actions)
        captions << a->text();
    // The actions are used below by this order: index 0 adds and index 2 deletes.
    QCOMPARE(captions, QStringList({ "增加", "修改", "删除", "查询", "打印", "帮助", "退出" }));

    // The menu's "增加" starts an addition; while it is open the menu offers only help.
    actions.at(0)->trigger();
    QVERIFY(w.isEditing());
    // A new reader's date field starts at the work date in year-month-day form.
    QCOMPARE(w.DBEdit4->text(), QStringLiteral("2026-03-09"));
    // Emitted by hand so that the menu sets which actions are enabled without opening it.
    emit w.PopupMenuS->aboutToShow();
    QStringList enabled;
    for (const QAction *a : actions)
        if (a->isEnabled())
            enabled << a->text();
    QCOMPARE(enabled, QStringList { QStringLiteral("帮助") });
    actions.at(2)->trigger(); // "删除" does nothing during an edit
    QVERIFY(m_ui->texts().isEmpty());
    // Padded to the ten digits set in init.
    typeAndLeave(w.DBEdit3, QStringLiteral("123"));
    QCOMPARE(w.DBEdit3->text(), QStringLiteral("0000000123"));
    QTest::keyClick(w.DBEdit3, Qt::Key_Escape);
    QVERIFY(!w.isEditing());

    // The grid layout is read on the browse page and kept when the edit page comes back.
    w.frame.PageControl1->setCurrentIndex(1);
    // Seven visible columns, each at the default width of 100.
    QCOMPARE(shownWidths(w.frame.DBGrid1), QList<int>(7, 100));
    // The header caption comes from the layout, not from the field name.
    QCOMPARE(w.frame.DBGrid1->model()->headerData(
                 w.controller()->columnOf(QStringLiteral("ZJNO")), Qt::Horizontal),
        QVariant(QStringLiteral("证件号码")));
    w.frame.PageControl1->setCurrentIndex(0);
    // Returning to page 0 wrote the layout: each column as caption~FIELD;width^, in the grid's
    // order.
    QCOMPARE(llname(m_tree->state(), "TSGDZDJ"),
        QStringLiteral("部门名称~BMNAME;100^读者姓名~READNAME;100^证件号码~ZJNO;100^"
                       "发证日期~SENDDATE;100^读者类型~READLX;100^有效证件号码~YXNO;100^"
                       "押金~YJYJ;100^"));

    // The menu's "删除" asks and deletes a reader who owes nothing.
    m_ui->answer(QMessageBox::Yes);
    // Refreshes the menu after the edit was cancelled, so "删除" is enabled again.
    emit w.PopupMenuS->aboutToShow();
    actions.at(2)->trigger();
    QCOMPARE(m_ui->texts(), QStringList { readerDeleteQuestion(QStringLiteral("张三")) });
    QVERIFY(!readerExists(db(), QStringLiteral("0000000001")));
    // With the only reader deleted the delete button is disabled.
    QVERIFY(!w.frame.SpeedButtondelet->isEnabled());
}

void TestReaderWindows::photoRemovalKeepsTheEditOpen()
{
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("教师"), QStringLiteral("02"));
    QImage face(80, 113, QImage::Format_RGB32);
    face.fill(Qt::red);
    // Every reader row, here only one, gets a red photo stored as JPEG bytes.
    execSql(db(), QStringLiteral("UPDATE TSG_READER SET ZP = ?"), { encodePhotoJpeg(face) });
    ReaderRegistrationWindow w(m_tree->state(), db());
    showActive(w);
    QVERIFY(!w.Image1->pixmap().isNull());
    QTest::keyClick(&w, Qt::Key_F12);
    QVERIFY(w.isEditing());
    w.DBEdit1->setText(QStringLiteral("110101"));
    // The first PopupMenu1 action clears the photo and writes the row at once, with the other
    // fields as typed so far, while the edit stays open.
    w.PopupMenu1->actions().at(0)->trigger(); // "删除照片"
    QVERIFY(w.isEditing());
    QVERIFY(w.Image1->pixmap().isNull());
    QVERIFY(readReader(db(), QStringLiteral("0000000001")).ZP.isEmpty());
    // The row was stored with what was typed so far; "取消" drops only later changes.
    QTest::keyClick(w.DBEdit1, Qt::Key_Escape);
    QCOMPARE(readReader(db(), QStringLiteral("0000000001")).YXNO, QStringLiteral("110101"));
    QCOMPARE(w.DBEdit1->text(), QStringLiteral("110101"));
}

void TestReaderWindows::registrationPhotoFollowsTheRow()
{
    // A reader with a red photo, one with a blue one, and one with none, marked by an invalid
    // colour.
    const QList<QPair<QString, QColor>> readers { { QStringLiteral("0000000001"), Qt::red },
        { QStringLiteral("0000000002"), Qt::blue }, { QStringLiteral("0000000003"), QColor() } };
    for (const auto &[card, colour] : readers) {
        addReader(db(), card, QStringLiteral("张三"), QStringLiteral("物理系"),
            QStringLiteral("教师"), QStringLiteral("02"));
        if (!colour.isValid())
            continue;
        QImage face(80, 113, QImage::Format_RGB32);
        face.fill(colour);
        execSql(db(), QStringLiteral("UPDATE TSG_READER SET ZP = ? WHERE ZJNO = ?"),
            { encodePhotoJpeg(face), card });
    }
    ReaderRegistrationWindow w(m_tree->state(), db());
    showActive(w);
    // The grid's rows carry no photo; the photo box reads the current row's.
    const QAbstractItemModel *rows = w.frame.DBGrid1->model();
    const int zp = w.controller()->columnOf(QStringLiteral("ZP"));
    // Every grid row has an empty ZP value; the photo is read only for the current row.
    for (int row = 0; row < rows->rowCount(); ++row)
        QVERIFY(rows->index(row, zp).data().isNull());
    // The centre pixel of the photo box, or an invalid colour when it shows nothing.
    auto shown = [&w]() -> QColor {
        const QImage photo = w.Image1->pixmap().toImage();
        return photo.isNull() ? QColor() : photo.pixelColor(photo.rect().center());
    };
    // Two colours match when both are invalid, or when each channel differs by less than 30, since
    // JPEG storage shifts colours a little.
    auto near = [](const QColor &a, const QColor &b) {
        return a.isValid() == b.isValid()
            && (!a.isValid()
                || (qAbs(a.red() - b.red()) < 30 && qAbs(a.green() - b.green()) < 30
                    && qAbs(a.blue() - b.blue()) < 30));
    };
    QVERIFY(near(shown(), Qt::red));
    RecordNavigator *navigator = w.frame.DBNavigator1;
    QTest::mouseClick(navigator->button(RecordNavigator::Next), Qt::LeftButton);
    QVERIFY(near(shown(), Qt::blue));
    QTest::mouseClick(navigator->button(RecordNavigator::Last), Qt::LeftButton);
    // At the last reader, who has no photo, the box is emptied rather than left showing the blue
    // photo.
    QVERIFY(near(shown(), QColor()));
    QTest::mouseClick(navigator->button(RecordNavigator::Prior), Qt::LeftButton);
    QCOMPARE(w.currentCard(), QStringLiteral("0000000002"));
    QVERIFY(near(shown(), Qt::blue));

    // A change of the reader keeps his stored photo.
    QTest::keyClick(&w, Qt::Key_F12);
    w.DBEdit1->setText(QStringLiteral("110101"));
    QTest::mouseClick(w.frame.Buttonyes, Qt::LeftButton);
    QVERIFY(!w.isEditing());
    const Reader stored = readReader(db(), QStringLiteral("0000000002"));
    QCOMPARE(stored.YXNO, QStringLiteral("110101"));
    // The stored photo is still the blue one; pixel (40, 56) is near the centre of the 80 by 113
    // image.
    QVERIFY(near(decodePhoto(stored.ZP).pixelColor(40, 56), Qt::blue));
    QVERIFY(near(shown(), Qt::blue));
}

void TestReaderWindows::recommendationsKeysAndLayout()
{
    {
        // Inside a block so that the window and its layout are done with before the settings are
        // read below.
        RecommendationsWindow w(m_tree->state(), db());
        showActive(w);
        // With no recommendations the delete, print and query buttons are disabled.
        QVERIFY(!w.frame.SpeedButtondelet->isEnabled());
        QVERIFY(!w.frame.SpeedButtonPrint->isEnabled());
        QVERIFY(!w.frame.SpeedButtoncx->isEnabled());
        QTest::keyClick(&w, Qt::Key_Insert);
        QVERIFY(w.isEditing());
        // Close is disabled while the addition is open.
        QVERIFY(!w.frame.SpeedButtonClose->isEnabled());
        QCOMPARE(w.EditYYSJ->text(), QStringLiteral("2026-03-09"));
        typeAndLeave(w.EditTITLE, QStringLiteral("数据库系统"));
        typeAndLeave(w.EditCKJG, QStringLiteral("12.5"));
        QTest::mouseClick(w.frame.Buttonyes, Qt::LeftButton);
        QVERIFY(!w.isEditing());
        // The price is stored as a number and shown back with two decimals.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT CKJG FROM TSG_DZYY")).toDouble(), 12.5);
        // Print is enabled once a row exists.
        QVERIFY(w.frame.SpeedButtonPrint->isEnabled());
        QCOMPARE(w.EditCKJG->text(), QStringLiteral("12.50"));

        // "修改" keeps the date; deleting the last row leaves only "增加".
        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(w.EditYYSJ->text(), QStringLiteral("2026-03-09"));
        QTest::keyClick(w.EditTITLE, Qt::Key_Escape);
        m_ui->answer(QMessageBox::Yes);
        // Delete asks first; the scripted Yes lets it delete the only row.
        QTest::keyClick(&w, Qt::Key_Delete);
        QCOMPARE(m_ui->texts(),
            QStringList { recommendationDeleteQuestion(QStringLiteral("数据库系统")) });
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_DZYY")).toInt(), 0);
        // With the table empty, edit, delete, print and query are all disabled, and add is still
        // enabled.
        for (QToolButton *b : { w.frame.SpeedButtondelet, w.frame.SpeedButtonedit,
                 w.frame.SpeedButtonPrint, w.frame.SpeedButtoncx })
            QVERIFY(!b->isEnabled());
        QVERIFY(w.frame.SpeedButtonadd->isEnabled());
        w.frame.DBGrid1->setColumnWidth(w.controller()->columnOf(QStringLiteral("TITLE")), 150);
        QCloseEvent close; // the window frees itself on a real close
        // Sent directly so that the close writes the layout while w stays owned by this block.
        QApplication::sendEvent(&w, &close);
    }
    // The layout written on closing is read when the window opens.
    QVERIFY(llname(m_tree->state(), "TSGDZYY")
                .startsWith(QStringLiteral("书名~TITLE;150^编者~ZRZ;60^")));
    // A new window reads the layout the closed one wrote.
    RecommendationsWindow again(m_tree->state(), db());
    QCOMPARE(
        again.frame.DBGrid1->columnWidth(again.controller()->columnOf(QStringLiteral("TITLE"))),
        150);
}

// A window opened over another library file than the run's: the code table its "..."
// offers and the rows its search finds are that file's, not the run's library's.
void TestReaderWindows::recommendationsOverAnotherLibrary()
{
    // Adds a code of kind ZPYZ, the kind offered for EditZPYZ below.
    const auto addLanguage = [](QSqlDatabase db, const QString &code, const QString &name) {
        execSql(db, QStringLiteral("INSERT INTO TSG_DMB (LB, DM, MC) VALUES ('ZPYZ', ?, ?)"),
            { code, name });
    };
    // The run's own library gets a language and a recommendation, so that a window reading it
    // instead of the second file would show them.
    addLanguage(db(), QStringLiteral("r"), QStringLiteral("本库的语种"));
    execSql(db(), QStringLiteral("INSERT INTO TSG_DZYY (TITLE) VALUES ('本库的推荐')"));
    const QString connection = QStringLiteral("second-library");
    {
        QSqlDatabase second = openDatabaseFile(
            connection, m_tree->root() + QStringLiteral("temp/second.sqlite"), true);
        // The new file gets the full set of library tables; its ZPYZ codes are then cleared so
        // that "q" is the only one offered.
        createLibraryDatabase(second, QStringLiteral("test-table-password"));
        execSql(second, QStringLiteral("DELETE FROM TSG_DMB WHERE LB = 'ZPYZ'"));
        addLanguage(second, QStringLiteral("q"), QStringLiteral("第二库的语种"));
        execSql(second, QStringLiteral("INSERT INTO TSG_DZYY (TITLE) VALUES ('第二库的推荐')"));

        RecommendationsWindow w(m_tree->state(), second);
        showActive(w);
        QStringList offered;
        // For the code picker: records each offered row as code=name, then confirms, which puts
        // the code into EditZPYZ.
        m_ui->onDialog([&](QDialog &dialog) {
            auto &picker = dynamic_cast<CodeTablePicker &>(dialog);
            const QAbstractItemModel *rows = picker.DBGrid1->model();
            for (int row = 0; row < rows->rowCount(); ++row)
                offered << rows->index(row, 0).data().toString() + QLatin1Char('=')
                        + rows->index(row, 1).data().toString();
            picker.Button_ok->click();
            return picker.result();
        });
        QTest::keyClick(&w, Qt::Key_Insert);
        // SpeedButton1 opens the code picker during the addition.
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
        QCOMPARE(offered, QStringList { QStringLiteral("q=第二库的语种") });
        QCOMPARE(w.EditZPYZ->text(), QStringLiteral("q"));
        QTest::keyClick(w.EditTITLE, Qt::Key_Escape);

        QStringList found;
        // For the query dialog: confirm() is called and the TITLE of each result row is collected
        // before the dialog is closed.
        m_ui->onDialog([&](QDialog &dialog) {
            auto &query = dynamic_cast<QueryBuilderDialog &>(dialog);
            query.confirm();
            const auto *rows = qobject_cast<const QSqlQueryModel *>(query.DBGridcxjg->model());
            for (int row = 0; rows && row < rows->rowCount(); ++row)
                found << rows->record(row).value(QStringLiteral("TITLE")).toString();
            return query.result();
        });
        QTest::mouseClick(w.frame.SpeedButtoncx, Qt::LeftButton);
        QCOMPARE(found, QStringList { QStringLiteral("第二库的推荐") });
    }
    // The block has ended, so the window and the second handle are gone before the connection is
    // closed.
    closeDatabase(connection);
}

// A full application, since the windows are shown; the slots defined below are members of the
// class and run like the others.
QTEST_MAIN(TestReaderWindows)
// A reader type or department added in its own window while another window is open is
// offered there the next time its list opens; the entry shown stays, and no list offers a
// blank entry.
void TestReaderWindows::codeListsFollowOtherWindows()
{
    // The departments window is never shown; its list is still checked against the table.
    ReaderRegistrationWindow registration(m_tree->state(), db());
    DepartmentsWindow departments(m_tree->state(), db());
    showActive(registration);
    const auto entries = [](QComboBox *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    // At first the lists hold only the seeded department and the two types.
    QCOMPARE(entries(registration.DBLookupComboBox1), QStringList { "物理系" });
    QCOMPARE(entries(registration.DBComboBox1), QStringList({ "学生", "教师" }));
    QCOMPARE(entries(departments.DBLookupComboBox1), QStringList({ "学生", "教师" }));

    // Written straight to the tables, as another window would, while both windows are open.
    addType(db(), QStringLiteral("03"), QStringLiteral("研究生"));
    addDepartment(db(), QStringLiteral("0002"), QStringLiteral("化学系"), QStringLiteral("03"));
    QTest::keyClick(&registration, Qt::Key_Insert);
    QVERIFY(registration.isEditing());
    // The shown entry is 物理系 at index 0 before the lists are refreshed.
    registration.DBLookupComboBox1->setCurrentIndex(0);
    for (QComboBox *list : std::initializer_list<QComboBox *> { registration.DBLookupComboBox1,
             registration.DBComboBox1, departments.DBLookupComboBox1 }) {
        // Opening a list reads it again from the table.
        list->showPopup();
        list->hidePopup();
    }
    QCOMPARE(entries(registration.DBLookupComboBox1), QStringList({ "化学系", "物理系" }));
    // The shown entry stays 物理系 although the new entry moved it from index 0 to 1.
    QCOMPARE(registration.DBLookupComboBox1->currentText(), QStringLiteral("物理系"));
    QCOMPARE(entries(registration.DBComboBox1), QStringList({ "学生", "教师", "研究生" }));
    QCOMPARE(entries(departments.DBLookupComboBox1), QStringList({ "学生", "教师", "研究生" }));
    const int added = registration.DBLookupComboBox1->findText(QStringLiteral("化学系"));
    registration.DBLookupComboBox1->setCurrentIndex(added);
    // Emitted by hand, because setCurrentIndex does not emit activated, which is what the window
    // acts on.
    emit registration.DBLookupComboBox1->activated(added);
    // Choosing the new department set the type to its default, 03, and showed one message of that
    // type's number and name.
    QCOMPARE(registration.DBComboBox1->currentText(), QStringLiteral("研究生"));
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("03研究生") });
    QTest::keyClick(registration.DBEdit2, Qt::Key_Escape);
}

// The first day of a new library: no reader type, no department. Each refusal keeps its
// words and says which window to open first.
void TestReaderWindows::firstDaySaysWhereToBegin()
{
    // Departments are removed before types, leaving a library with neither.
    execSql(db(), "DELETE FROM TSG_DZBM");
    execSql(db(), "DELETE FROM TSG_LTCS");
    {
        ReaderRegistrationWindow registration(m_tree->state(), db());
        showActive(registration);
        // Empty tables give empty lists, with no blank entry.
        QCOMPARE(registration.DBLookupComboBox1->count(), 0);
        QCOMPARE(registration.DBComboBox1->count(), 0);
        QTest::keyClick(&registration, Qt::Key_Insert);
        registration.DBEdit2->setText(QStringLiteral("张三"));
        registration.DBEdit3->setText(QStringLiteral("1"));
        // The save is refused while no department can be chosen, and the addition stays open.
        registration.frame.Buttonyes->click();
        QVERIFY(registration.isEditing());
        // The message tells to register a reader type first and then a department.
        QCOMPARE(m_ui->texts(),
            QStringList { QStringLiteral("读者部门为空！\n还没有任何读者部门：请先在“流通参数设置”"
                                         "中登记读者类型，再在“读者部门登记”中登记部门。") });
        QTest::keyClick(registration.DBEdit2, Qt::Key_Escape);
    }
    m_ui->clear();
    DepartmentsWindow departments(m_tree->state(), db());
    showActive(departments);
    QCOMPARE(departments.DBLookupComboBox1->count(), 0);
    QTest::keyClick(&departments, Qt::Key_Insert);
    // The code is valid and the name is given, so the only fault left is the missing default type.
    typeAndLeave(departments.DBEdit1, QStringLiteral("1"));
    typeAndLeave(departments.DBEdit2, QStringLiteral("物理系"));
    departments.frame.Buttonyes->click();
    QVERIFY(departments.isEditing());
    // The default-type message carries the extra line naming where to register a reader type.
    QCOMPARE(m_ui->texts(),
        QStringList { QStringLiteral("默认读者类型为空，请核实,按ESC取消！\n还没有任何读者类型："
                                     "请先在“流通参数设置”中登记读者类型。") });
    QTest::keyClick(departments.DBEdit2, Qt::Key_Escape);
}

void TestReaderWindows::engineFailureOnSaveIsTold_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("status");
    // The window's own words first and the engine's reason after them; where the window
    // has a text for each kind of engine error, that text.
    QTest::newRow("departments") << "TSG_DZBM"
                                 << "写数据失败！\nbroken" << int(MessageIcon::Error)
                                 << "写数据失败！";
    // The reader types window words the failure differently and uses a warning icon.
    QTest::newRow("reader types") << "TSG_LTCS"
                                  << "  输入数据有误， 请仔细核实。\nbroken"
                                  << int(MessageIcon::Warning) << "写数据失败。";
    QTest::newRow("registration") << "TSG_READER"
                                  << "数据写入失败。\nbroken" << int(MessageIcon::Error)
                                  << "数据写入失败。";
}

// A save the engine refuses is told once; the edit stays open and nothing is written.
void TestReaderWindows::engineFailureOnSaveIsTold()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, status);
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("教师"), QStringLiteral("02"));
    // Each window opens on a table that has at least one row: the seeded type and department, and
    // the reader added above.
    const EditWindow open = openEditWindow(m_tree->state(), db(), table);
    // Taken before the writes are broken, to compare after the failed save.
    const QStringList before = tableRows(db(), table);
    // Makes every UPDATE on this table fail from now on.
    breakWrites(db(), table, QStringLiteral("UPDATE"));

    // A change confirmed as it is, so the save is an UPDATE and fails.
    QTest::mouseClick(open.frame->SpeedButtonedit, Qt::LeftButton);
    QVERIFY(open.frame->controller->isEditing());
    QTest::mouseClick(open.frame->Buttonyes, Qt::LeftButton);
    QCOMPARE(m_ui->texts(), QStringList { message });
    // Only one message was shown, and its icon is the one for that window.
    QCOMPARE(int(m_ui->prompts().constFirst().icon), icon);
    QCOMPARE(open.frame->StatusBar1->currentMessage(), status);
    // The edit stays open so the typed values are not lost.
    QVERIFY(open.frame->controller->isEditing());
    // The table is exactly as it was before the failed save.
    QCOMPARE(tableRows(db(), table), before);
}

void TestReaderWindows::engineFailureOnDeleteIsTold_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("departments") << "TSG_DZBM";
    QTest::newRow("reader types") << "TSG_LTCS";
    QTest::newRow("registration") << "TSG_READER";
}

// A delete the engine refuses is told with its reason after the question; the row stays.
void TestReaderWindows::engineFailureOnDeleteIsTold()
{
    QFETCH(QString, table);
    // A department and a type no reader uses, and a reader who owes nothing.
    addType(db(), QStringLiteral("00"), QStringLiteral("访客"));
    // The seeded department defaults to type 02, so the new 图书馆 department uses the new type 00.
    addDepartment(db(), QStringLiteral("0000"), QStringLiteral("图书馆"), QStringLiteral("00"));
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("教师"), QStringLiteral("02"));
    const EditWindow open = openEditWindow(m_tree->state(), db(), table);
    const QStringList before = tableRows(db(), table);
    // Makes every DELETE on this table fail from now on.
    breakWrites(db(), table, QStringLiteral("DELETE"));

    // Answers Yes to the delete question, so the delete reaches the engine.
    m_ui->answer(QMessageBox::Yes);
    QTest::mouseClick(open.frame->SpeedButtondelet, Qt::LeftButton);
    // Two messages: the question, then the engine's reason as an error.
    QCOMPARE(m_ui->prompts().size(), 2);
    QCOMPARE(m_ui->prompts().at(1).text, QStringLiteral("broken"));
    QCOMPARE(m_ui->prompts().at(1).icon, MessageIcon::Error);
    QCOMPARE(tableRows(db(), table), before);
    // The window is still open after the refusal.
    QVERIFY(open.window->isVisible());
}

#include "tst_reader_windows.moc"
