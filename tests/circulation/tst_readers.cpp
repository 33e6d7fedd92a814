/*
 * Exercises the reader side of circulation: card number padding, save checks and duplicates, the
 * lost-card flag, department default types, the IC card question, refusals to delete or cancel
 * readers who still owe books or fees, window registration, the registration and cancellation
 * windows, and writes refused after another station deleted the row. Each test runs on a fresh
 * TestTree built by init, with the work date and card length fixed and two reader types and two
 * departments present. Data-driven tests pair a _data slot with the slot of the same name. Windows
 * are driven through ScriptedInteraction, which answers dialogs and records the texts shown.
 */
#include "circulation/card_loss.h"
#include "circulation/reader_cancellation.h"
#include "circulation/readers.h"
#include "platform/sql_query.h"

#include "circulation/circulation_windows.h"
#include "circulation/reader_cancellation_window.h"
#include "circulation/reader_registration_window.h"
#include "shell/app_state.h"
#include "shell/query_builder_dialog.h"
#include "shell/window_registry.h"

#include "reader_fixture.h"
#include "test_tree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

// Test object run by QTEST_MAIN; every private slot is a test case, and init and cleanup bracket
// each one.
class TestReaders : public QObject
{
    Q_OBJECT
private slots:
    // Builds a new database tree before each test, so no test sees rows another one wrote.
    void init();
    void cleanup();

    void cardNumberPadding_data();
    void cardNumberPadding();
    void duplicateCardRefused();
    void editKeepsALostCardBlocked();
    void saveChecks_data();
    void saveChecks();
    void departmentGivesDefaultType();
    void icCardQuestion();
    void deleteRefusedWhileOwing_data();
    void deleteRefusedWhileOwing();
    void cancelOneRefusedWithOpenLoan();
    void cancelAllKeepsReadersWithBooksOut();
    void windowsRegistered();
    void registrationWindowSaves();
    void registrationNamesAnUnknownDepartmentOrType_data();
    void registrationNamesAnUnknownDepartmentOrType();
    void queryGoesToThePickedReader();
    void cancellationWindowReports();
    void rowDeletedElsewhereIsRefused_data();
    void rowDeletedElsewhereIsRefused();

private:
    // Valid only between init and cleanup, while m_tree holds a tree.
    QSqlDatabase db() { return m_tree->db(); }
    // Reader with the department 物理系 and type 学生, both put in the tables by init, so a save of it
    // passes every check but the card number.
    Reader reader(const QString &card, const QString &name = QStringLiteral("张三"));
    std::unique_ptr<TestTree> m_tree;
};

void TestReaders::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    // Fixed work date; tests compare SENDDATE of newly saved readers against it.
    m_tree->state().WorkDate = QDate(2026, 3, 9);
    // With length 10, a typed card "123" is stored as "0000000123".
    m_tree->state().CardNoLength = 10;
    ensureLoanTables(db());
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    // Type 02 gets the IC setting 全部使用; type 01 is left without one and reads back as 全不使用 in
    // departmentDefaultType.
    addType(db(), QStringLiteral("02"), QStringLiteral("教师"), QStringLiteral("全部使用"));
    // Department 0001 names type 02 as its default, which departmentDefaultType and the
    // registration window pick up.
    addDepartment(db(), QStringLiteral("0001"), QStringLiteral("物理系"), QStringLiteral("02"));
    // Department 0002 has no default type, giving the empty choice tested later.
    addDepartment(db(), QStringLiteral("0002"), QStringLiteral("后勤处"), {});
}

void TestReaders::cleanup()
{
    // Destroys the tree so the next test starts from an empty database.
    m_tree.reset();
}

namespace {
// Selects which write path rowDeletedElsewhereIsRefused drives in each data row.
enum class Write { Reader, CardLoss, Department, ReaderType };

// The reader, department and type tables as rows of text.
QStringList storedRows(QSqlDatabase db)
{
    // Each table is read in key order, with fields joined by '|', so comparing two snapshots shows
    // any row added, removed or changed, including the lost-card flag LOSEBJ.
    return stringColumn(db,
               QStringLiteral("SELECT ZJNO || '|' || READNAME || '|' || BMNAME || '|' || READLX "
                              "|| '|' || LOSEBJ FROM TSG_READER ORDER BY ZJNO"))
        + stringColumn(db, QStringLiteral("SELECT BMDH || '|' || BMMC FROM TSG_DZBM ORDER BY BMDH"))
        + stringColumn(
            db, QStringLiteral("SELECT LXBH || '|' || LXMC FROM TSG_LTCS ORDER BY LXBH"));
}
} // namespace

// Needed so QTest::addColumn<Write> and QFETCH can carry the enum as test data.
Q_DECLARE_METATYPE(Write)

Reader TestReaders::reader(const QString &card, const QString &name)
{
    Reader r = newReader(m_tree->state());
    r.ZJNO = card;
    r.READNAME = name;
    r.BMNAME = QStringLiteral("物理系");
    r.READLX = QStringLiteral("学生");
    return r;
}

void TestReaders::cardNumberPadding_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("padded");
    // Leading zeros fill up to the set length: 3 digits plus 7 zeros.
    QTest::newRow("short") << 10 << "123"
                           << "0000000123";
    // Surrounding spaces are trimmed before padding, so " 45 " pads as "45".
    QTest::newRow("trimmed") << 10 << " 45 "
                             << "0000000045";
    QTest::newRow("full") << 10 << "1234567890"
                          << "1234567890";
    // A number longer than the set length is returned unchanged, not cut.
    QTest::newRow("longer kept") << 10 << "12345678901"
                                 << "12345678901";
    // An empty entry stays empty rather than becoming all zeros.
    QTest::newRow("empty") << 10 << ""
                           << "";
    // With length 20, "1" gets only 15 zeros, 16 characters in all, so the padding is capped at 15
    // zeros.
    QTest::newRow("at most 15 zeros") << 20 << "1"
                                      << "0000000000000001";
}

void TestReaders::cardNumberPadding()
{
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, padded);
    // Overrides the length 10 set in init for this data row.
    m_tree->state().CardNoLength = quint8(length);
    QCOMPARE(padCardNumber(m_tree->state(), typed), padded);
}

void TestReaders::duplicateCardRefused()
{
    const auto first = saveReader(db(), m_tree->state(), reader(QStringLiteral("123")));
    QVERIFY2(first.ok(), qPrintable(first.message));
    QCOMPARE(first.statusText, QStringLiteral("数据写入成功。"));
    // The lookup uses the padded form; the save padded "123" itself.
    const Reader stored = readReader(db(), QStringLiteral("0000000123"));
    QCOMPARE(stored.READNAME, QStringLiteral("张三"));
    QCOMPARE(stored.SENDDATE, QDate(2026, 3, 9));
    // LXBH is not set by the reader helper; the save fills it from the type name 学生, whose code is
    // 01.
    QCOMPARE(stored.LXBH, QStringLiteral("01"));

    // The same typed number with another name pads to the same card, so it is refused before
    // anything is written.
    const auto second
        = saveReader(db(), m_tree->state(), reader(QStringLiteral("123"), QStringLiteral("李四")));
    QCOMPARE(second.status, ReaderSaveOutcome::Status::Duplicate);
    QCOMPARE(second.message, QStringLiteral("读者证件号码重复，请重新输入！"));

    // Saving the reader again under his own number is no duplicate.
    Reader edited = stored;
    edited.YXNO = QStringLiteral("110101200001010011");
    // The fourth argument is the reader's current card; saving under that same card counts as an
    // update, so the row is changed and the row count stays at one.
    QVERIFY(saveReader(db(), m_tree->state(), edited, stored.ZJNO).ok());
    QCOMPARE(readReader(db(), stored.ZJNO).YXNO, edited.YXNO);
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_READER")), 1);
}

// A card reported lost after the reader was read stays blocked when that older copy of the
// reader is edited and saved: only the loss window sets and clears the flag.
void TestReaders::editKeepsALostCardBlocked()
{
    QVERIFY(saveReader(db(), m_tree->state(), reader(QStringLiteral("123"))).ok());
    Reader edited = readReader(db(), padCardNumber(m_tree->state(), QStringLiteral("123")));
    QVERIFY(!edited.LOSEBJ);
    // The loss goes straight to the database; edited still holds LOSEBJ false from before the loss
    // was reported.
    CardLossService(db(), m_tree->state()).writeFlag(edited.ZJNO, CardAction::Loss, edited.YXNO);
    edited.READNAME = QStringLiteral("张三丰");
    QVERIFY(saveReader(db(), m_tree->state(), edited, edited.ZJNO).ok());
    const Reader stored = readReader(db(), edited.ZJNO);
    QCOMPARE(stored.READNAME, edited.READNAME);
    QVERIFY(stored.LOSEBJ);
}

void TestReaders::saveChecks_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    // Each row breaks exactly one rule and leaves the rest valid, so the message comes from that
    // single check.
    QTest::newRow("no department") << ""
                                   << "1"
                                   << "学生"
                                   << "读者部门为空！";
    // A department name missing from the department table is refused, and the message names it.
    QTest::newRow("department gone") << "数学系"
                                     << "1"
                                     << "学生"
                                     << "读者部门不在部门表中：数学系";
    // A card of only a space counts as empty, since it is trimmed first.
    QTest::newRow("no card") << "物理系"
                             << " "
                             << "学生"
                             << "证件号码为空！";
    QTest::newRow("no type") << "物理系"
                             << "1"
                             << ""
                             << "读者类型为空！";
    QTest::newRow("type gone") << "物理系"
                               << "1"
                               << "研究生"
                               << "读者类型不在类型表中：研究生";
}

void TestReaders::saveChecks()
{
    QFETCH(QString, department);
    QFETCH(QString, card);
    QFETCH(QString, type);
    QFETCH(QString, message);
    Reader r = reader(card);
    r.BMNAME = department;
    r.READLX = type;
    const auto out = saveReader(db(), m_tree->state(), r);
    QCOMPARE(out.status, ReaderSaveOutcome::Status::Invalid);
    QCOMPARE(out.message, message);
    // A refused save writes no row.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_READER")), 0);
}

void TestReaders::departmentGivesDefaultType()
{
    // 物理系 has default type 02, so the choice carries that type's code, name and IC setting.
    const TypeChoice teacher = departmentDefaultType(db(), QStringLiteral("物理系"));
    QCOMPARE(teacher.LXBH, QStringLiteral("02"));
    QCOMPARE(teacher.LXMC, QStringLiteral("教师"));
    QCOMPARE(teacher.LT_ICTF, QStringLiteral("全部使用"));
    // A department without a default type yields empty code and name rather than a failure.
    const TypeChoice none = departmentDefaultType(db(), QStringLiteral("后勤处"));
    QVERIFY(none.LXBH.isEmpty() && none.LXMC.isEmpty());
    QCOMPARE(readerTypeChoice(db(), QStringLiteral("学生")).LT_ICTF, QStringLiteral("全不使用"));
}

void TestReaders::icCardQuestion()
{
    Reader r = reader(QStringLiteral("1"));
    r.ICPASS = QStringLiteral("IC0001");
    // Asked when the second argument is true and the reader has ICPASS set while ICTF is false.
    QVERIFY(asksToKeepIcCard(r, true));
    QVERIFY(!asksToKeepIcCard(r, false)); // a new reader is never asked
    r.ICTF = true;
    // Once ICTF is set there is nothing to ask.
    QVERIFY(!asksToKeepIcCard(r, true));
}

void TestReaders::deleteRefusedWhileOwing_data()
{
    // Each letter adds one row, so the row count after deletion equals the string length.
    QTest::addColumn<QString>("rows"); // l: open loan, r: returned, f: unpaid fee, p: paid
    QTest::addColumn<QString>("message");
    QTest::newRow("open loan") << "rl"
                               << "该读者没还完书，不能删除!";
    QTest::newRow("unpaid fee") << "rf"
                                << "该读者还有费用未交，不能删除!";
    // Returned loans and paid fees do not block deletion; an empty message means it went through.
    QTest::newRow("all settled") << "rrp"
                                 << "";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestReaders::deleteRefusedWhileOwing()
{
    QFETCH(QString, rows);
    QFETCH(QString, message);
    QVERIFY(saveReader(db(), m_tree->state(), reader(QStringLiteral("7"))).ok());
    const QString card = QStringLiteral("0000000007");
    for (QChar c : rows) {
        if (c == u'l' || c == u'r')
            addLoan(db(), card.toLower(), c == u'r');
        else
            addFee(db(), card, c == u'p');
    }
    // Deletion is checked against open loans and unpaid fees on this card.
    const auto out = deleteReader(db(), card);
    QCOMPARE(out.message, message);
    QCOMPARE(out.ok, message.isEmpty());
    // The reader row remains exactly when a refusal message was given.
    QCOMPARE(readerExists(db(), card), !message.isEmpty());
    // Loan and fee history stays either way.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT"))
            + countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")),
        int(rows.size()));
    QCOMPARE(readerDeleteQuestion(QStringLiteral("张三")),
        QStringLiteral("确认删除\"读者张三记录\"吗?"));
}

void TestReaders::cancelOneRefusedWithOpenLoan()
{
    // Inserted directly, bypassing saveReader and its checks.
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("学生"), QStringLiteral("01"));
    addLoan(db(), QStringLiteral("0000000001"), false);
    const auto refused
        = cancelReader(db(), { QStringLiteral("0000000001"), QStringLiteral("张三") });
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, QStringLiteral("该读者'张三'还有书没还，不能注销！"));
    QVERIFY(readerExists(db(), QStringLiteral("0000000001")));

    // Marks every loan returned, which lifts the only reason for refusal.
    execSql(db(), QStringLiteral("UPDATE TSG_TSLT SET HSBJ = 1"));
    const auto done = cancelReader(db(), { QStringLiteral("0000000001"), QStringLiteral("张三") });
    QVERIFY(done.ok);
    // The success text starts with two spaces and is compared exactly.
    QCOMPARE(done.message, QStringLiteral("  注销成功！"));
    QVERIFY(!readerExists(db(), QStringLiteral("0000000001")));
    // The returned loan row stays after the reader is cancelled.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), 1);
    QCOMPARE(
        cancelOneQuestion(QStringLiteral("张三")), QStringLiteral("真的要注销读者'张三'记录吗？"));
}

void TestReaders::cancelAllKeepsReadersWithBooksOut()
{
    QList<SelectedReader> selection;
    for (int i = 1; i <= 5; ++i) {
        const QString card = QStringLiteral("000000000%1").arg(i);
        const QString name = QStringLiteral("读者%1").arg(i);
        addReader(db(), card, name, QStringLiteral("物理系"), QStringLiteral("学生"),
            QStringLiteral("01"));
        selection << SelectedReader { card, name };
    }
    // Readers 2 and 4 keep a book out; reader 5's loan is returned and does not block.
    addLoan(db(), QStringLiteral("0000000002"), false);
    addLoan(db(), QStringLiteral("0000000004"), false);
    addLoan(db(), QStringLiteral("0000000005"), true);
    // Reader 3 owes an unpaid fee, refused with its own wording.
    addFee(db(), QStringLiteral("0000000003"), false);

    const CancelAllOutcome out = cancelReaders(db(), selection);
    // Readers 1 and 5 owe nothing, so two are deleted.
    QCOMPARE(out.deleted, 2);
    // Refusals follow the order of the selection, one line per kept reader.
    QCOMPARE(out.refusals,
        QStringList({ QStringLiteral("读者'读者2'还有书没还，不能注销！"),
            QStringLiteral("读者'读者3'还有费用没交，不能注销！"),
            QStringLiteral("读者'读者4'还有书没还，不能注销！") }));
    // kept holds the refused readers, ready to be passed back to cancelReaders.
    QCOMPARE(out.kept.size(), 3);
    QCOMPARE(out.closingMessage, QStringLiteral("以上读者不能注销，请先还书！其他读者注销成功！"));
    QCOMPARE(readerCardNumbers(db()),
        QStringList({ QStringLiteral("0000000002"), QStringLiteral("0000000003"),
            QStringLiteral("0000000004") }));

    execSql(db(), QStringLiteral("UPDATE TSG_TSLT SET HSBJ = 1"));
    execSql(db(), QStringLiteral("UPDATE TSG_DZFK SET PAYED = '1'"));
    // With loans returned and fees paid, the second pass cancels every kept reader, leaving the
    // reader table empty.
    const CancelAllOutcome rest = cancelReaders(db(), out.kept);
    QVERIFY(rest.selectionEmpty());
    QCOMPARE(rest.closingMessage, QStringLiteral("注销成功！"));
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_READER")), 0);
}

void TestReaders::windowsRegistered()
{
    WindowRegistry registry;
    circulation::registerWindows(registry);
    // Expected registry key, window caption and help context for each circulation window.
    const struct
    {
        const char *key, *caption;
        int help;
    } windows[] = { { "FORMTSGLTCS", "流通参数设置", 95002 },
        { "FORMTSGDZBM", "读者部门登记", 95003 }, { "FORMTSGDZDJ", "读者登记", 94001 },
        { "FORMTSGDZZX", "读者注销", 94003 }, { "FORMTSGDZYY", "读者推荐书目", 94007 } };
    for (const auto &w : windows) {
        // Created without a parent, so the unique_ptr owns and frees each window.
        std::unique_ptr<QWidget> window(
            registry.create(QLatin1String(w.key), m_tree->state(), nullptr));
        // Null when the created widget is not a FeatureWindow; QVERIFY2 then names the failing
        // key.
        auto *feature = qobject_cast<FeatureWindow *>(window.get());
        QVERIFY2(feature, w.key);
        QCOMPARE(feature->key(), QLatin1String(w.key));
        // Captions are UTF-8 byte strings and are converted before comparing.
        QCOMPARE(feature->windowTitle(), QString::fromUtf8(w.caption));
        QCOMPARE(feature->helpContext(), w.help);
    }
}

void TestReaders::queryGoesToThePickedReader()
{
    ScriptedInteraction ui;
    for (int i = 1; i <= 3; ++i)
        addReader(db(), QStringLiteral("000000000%1").arg(i), QStringLiteral("读者%1").arg(i),
            QStringLiteral("物理系"), QStringLiteral("学生"), QStringLiteral("01"));
    ReaderRegistrationWindow window(m_tree->state(), db());
    // The window opens on the first reader in card order.
    QCOMPARE(window.currentCard(), QStringLiteral("0000000001"));
    // 查询 → 查询结果 → the third reader picked → 确定: the window goes to that reader.
    ui.onDialog([](QDialog &dialog) {
        auto &query = static_cast<QueryBuilderDialog &>(dialog);
        // Page 1 holds the result grid.
        query.PageControl1->setCurrentIndex(1);
        // Row 2 is the third reader, 0000000003.
        query.DBGridcxjg->setCurrentIndex(query.DBGridcxjg->model()->index(2, 1));
        query.Button1->click();
        return query.result();
    });
    // Opens the query dialog; its result decides whether the window moves to the picked reader.
    window.frame.SpeedButtoncx->click();
    QCOMPARE(window.currentCard(), QStringLiteral("0000000003"));
}

void TestReaders::registrationWindowSaves()
{
    ScriptedInteraction ui;
    ReaderRegistrationWindow window(m_tree->state(), db());
    // A department is picked by typing its first letter in the list, as at the keyboard;
    // the list takes a letter typed after a pause as the start of a new search.
    const auto chooseDepartment = [&](const QString &first) {
        // Waiting longer than the keyboard input interval makes the letter start a new search
        // instead of extending the last one.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::sendKeyEvent(
            QTest::Click, window.DBLookupComboBox1, Qt::Key_unknown, first, Qt::NoModifier);
    };
    // Starts a new reader and puts the window in editing mode.
    window.frame.SpeedButtonadd->click();
    QVERIFY(window.isEditing());
    chooseDepartment(QStringLiteral("物")); // tells the default type
    QCOMPARE(window.DBLookupComboBox1->currentText(), QStringLiteral("物理系"));
    // The type follows from the department's default, 02 教师.
    QCOMPARE(window.DBComboBox1->currentText(), QStringLiteral("教师"));
    QVERIFY(window.DBCheckBox1->isEnabled());
    window.DBEdit2->setText(QStringLiteral("钱七"));
    // Card 88 is saved as 0000000088 under the length of 10.
    window.DBEdit3->setText(QStringLiteral("88"));
    window.frame.Buttonyes->click();
    QVERIFY(!window.isEditing());
    // The only text shown during this save is 02教师.
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("02教师") });
    const Reader stored = readReader(db(), QStringLiteral("0000000088"));
    QCOMPARE(stored.READLX, QStringLiteral("教师"));
    QCOMPARE(stored.LXBH, QStringLiteral("02"));
    QCOMPARE(stored.SENDDATE, QDate(2026, 3, 9));

    // A department without a default type leaves the type empty, with no box without a
    // text, and the save is refused.
    ui.clear();
    window.frame.SpeedButtonadd->click();
    // 后勤处 has no default type, so the type stays empty.
    chooseDepartment(QStringLiteral("后"));
    QCOMPARE(window.DBLookupComboBox1->currentText(), QStringLiteral("后勤处"));
    window.DBEdit3->setText(QStringLiteral("89"));
    window.frame.Buttonyes->click();
    QCOMPARE(ui.texts(), QStringList({ QStringLiteral("读者类型为空！") }));
    // After the refusal the window stays in editing so the entry can be corrected or cancelled.
    QVERIFY(window.isEditing());
    window.frame.Buttonno->click();
    QVERIFY(!window.isEditing());
    // Only the first reader was stored; the cancelled entry wrote nothing.
    QCOMPARE(readerCardNumbers(db()), QStringList { QStringLiteral("0000000088") });
}

void TestReaders::registrationNamesAnUnknownDepartmentOrType_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("department renamed since") << "数学系"
                                              << "学生"
                                              << "读者部门不在部门表中：数学系";
    QTest::newRow("type renamed since") << "物理系"
                                        << "研究生"
                                        << "读者类型不在类型表中：研究生";
}

// A reader stored under a department or type the tables no longer hold: the fields show
// the name, and the save is refused with that name, the edit kept and the row unchanged.
void TestReaders::registrationNamesAnUnknownDepartmentOrType()
{
    QFETCH(QString, department);
    QFETCH(QString, type);
    QFETCH(QString, message);
    // The row is inserted by SQL, so the names need not be in the department or type tables.
    execSql(db(),
        "INSERT INTO TSG_READER (ZJNO, READNAME, BMNAME, READLX, SENDDATE) VALUES "
        "('0000000001', '张三', ?, ?, '2026-03-01')",
        { department, type });
    ScriptedInteraction ui;
    ReaderRegistrationWindow window(m_tree->state(), db());
    window.show();
    window.frame.SpeedButtonedit->click();
    QVERIFY(window.isEditing());
    // The fields show the stored name even though the lookup table lacks it.
    QCOMPARE(window.DBLookupComboBox1->currentText(), department);
    QCOMPARE(window.DBComboBox1->currentText(), type);
    window.DBEdit2->setText(QStringLiteral("张三丰"));
    window.frame.Buttonyes->click();
    QCOMPARE(ui.texts(), QStringList { message });
    QVERIFY(window.isEditing());
    // READNAME is still 张三, so the refused edit changed nothing.
    QCOMPARE(stringColumn(db(), "SELECT READNAME || BMNAME || READLX FROM TSG_READER"),
        QStringList { QStringLiteral("张三") + department + type });
}

void TestReaders::cancellationWindowReports()
{
    for (int i = 1; i <= 3; ++i)
        addReader(db(), QStringLiteral("000000000%1").arg(i), QStringLiteral("读者%1").arg(i),
            QStringLiteral("物理系"), QStringLiteral("学生"), QStringLiteral("01"));
    // Reader 2 keeps a book out and is the only one the window should keep.
    addLoan(db(), QStringLiteral("0000000002"), false);
    ScriptedInteraction ui;
    ReaderCancellationWindow window(db());
    // Cancelling is disabled while nothing is selected.
    QVERIFY(!window.SpeedButton1->isEnabled());
    // Selects the readers of 物理系 through a query with one bound value; this enables cancelling and
    // switches to the result page.
    window.setSelection(
        QStringLiteral("SELECT * FROM TSG_READER WHERE BMNAME = ?"), { QStringLiteral("物理系") });
    QVERIFY(window.SpeedButton1->isEnabled());
    QCOMPARE(window.PageControl1->currentIndex(), 1);
    // Answers Yes to the confirmation question cancelAll asks first.
    ui.answer(QMessageBox::Yes);
    window.cancelAll();
    // Texts in order: the question, one refusal per kept reader, then the closing message.
    QCOMPARE(ui.texts(),
        QStringList({ QStringLiteral("真的要全部注销吗？"),
            QStringLiteral("读者'读者2'还有书没还，不能注销！"),
            QStringLiteral("以上读者不能注销，请先还书！其他读者注销成功！") }));
    // Only the refused reader stays selected and is the one shown.
    QCOMPARE(window.selected().size(), 1);
    QCOMPARE(window.FieldREADNAME->text(), QStringLiteral("读者2"));
}

// A row deleted at another station between its reading and the write: the window's own
// refusal, no failure thrown, and nothing written (no row made again, no reader carried
// along to a new name).
void TestReaders::rowDeletedElsewhereIsRefused_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("deleteElsewhere");
    QTest::addColumn<QString>("refusal");
    // Each row deletes the very row its write targets, after the test has read it.
    QTest::newRow("reader saved") << Write::Reader
                                  << "DELETE FROM TSG_READER WHERE ZJNO = '0000000123'"
                                  << "这位读者已在别处被删除。";
    QTest::newRow("card reported lost")
        << Write::CardLoss << "DELETE FROM TSG_READER WHERE ZJNO = '0000000123'"
        << "这位读者已在别处被删除。";
    // Renames department 0001 to 天文系 after it was deleted.
    QTest::newRow("department renamed")
        << Write::Department << "DELETE FROM TSG_DZBM WHERE BMDH = '0001'"
        << "这个部门已在别处被删除。";
    QTest::newRow("reader type renamed")
        << Write::ReaderType << "DELETE FROM TSG_LTCS WHERE LXBH = '01'"
        << "这个读者类型已在别处被删除。";
}

void TestReaders::rowDeletedElsewhereIsRefused()
{
    QFETCH(Write, write);
    QFETCH(QString, deleteElsewhere);
    QFETCH(QString, refusal);
    AppState &state = m_tree->state();
    QVERIFY(saveReader(db(), state, reader(QStringLiteral("123"))).ok());
    // Both copies are read before the deletion, standing for what the other station's window still
    // shows.
    Reader stored = readReader(db(), QStringLiteral("0000000123"));
    ReaderTypeParams type = readReaderType(db(), QStringLiteral("01"));
    execSql(db(), deleteElsewhere);
    // Taken after the deletion, so the later compare checks only what the refused write did.
    const QStringList before = storedRows(db());

    QStringList told;
    switch (write) {
    case Write::Reader: {
        stored.READNAME = QStringLiteral("张三丰");
        const ReaderSaveOutcome out = saveReader(db(), state, stored, stored.ZJNO);
        QVERIFY(!out.ok());
        told << out.message;
        break;
    }
    case Write::CardLoss:
        // writeFlag returns the text to show, here the refusal.
        told << CardLossService(db(), state).writeFlag(stored.ZJNO, CardAction::Loss, {});
        break;
    case Write::Department: {
        // Department 0001 renamed 天文系 with default type 01, saved under its old code.
        const DepartmentSaveOutcome out = saveDepartment(db(),
            { QStringLiteral("0001"), QStringLiteral("天文系"), QStringLiteral("01"), {} },
            QStringLiteral("0001"));
        QVERIFY(!out.ok);
        told = out.messages;
        break;
    }
    case Write::ReaderType: {
        type.LXMC = QStringLiteral("研究生");
        // Type 01 renamed 研究生, saved under its own code after the row is gone.
        const ReaderTypeSaveOutcome out = saveReaderType(db(), state, type, type.LXBH);
        QVERIFY(!out.ok);
        told = out.messages;
        break;
    }
    }
    QCOMPARE(told, QStringList { refusal });
    // The refused write left all three tables as they were.
    QCOMPARE(storedRows(db()), before);
    // No transaction is left open: the next save is written.
    Reader next = reader(QStringLiteral("124"), QStringLiteral("李四"));
    // Uses 后勤处 and 教师, since this row may have deleted department 0001 (物理系) or type 01 (学生).
    next.BMNAME = QStringLiteral("后勤处");
    next.READLX = QStringLiteral("教师");
    QVERIFY(saveReader(db(), state, next).ok());
    QVERIFY(readerExists(db(), QStringLiteral("0000000124")));
}

// Creates the application object the widgets need and runs every test slot.
QTEST_MAIN(TestReaders)
#include "tst_readers.moc"
