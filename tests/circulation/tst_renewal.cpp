#include "circulation/renewal.h"
#include "circulation/renewal_window.h"
#include "circulation/returning.h"
#include "circulation_fixture.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/enter_moves_focus.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
// Reader 1 holding copy 1 from `lent` until `due`; the loan's key.
QString oneLoan(CirculationFixture &f, const QDate &lent, const QDate &due)
{
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    f.addCopy(QStringLiteral("000000000000001"), QStringLiteral("A1"));
    return f.addLoan(QStringLiteral("0000000001"), QStringLiteral("000000000000001"),
        QStringLiteral("A1"), lent, due);
}
} // namespace

class TestRenewal : public QObject
{
    Q_OBJECT

private slots:
    void renewable_data();
    void renewable();
    void renewalsRestartTheLoan();
    void loanChangedSinceLookup_data();
    void loanChangedSinceLookup();
    void readerWithoutLoans();
    void counterRenewsByReader();
    void returnedAtAnotherDeskBeforeTheConfirm();
    void counterRenewsByCopyFromTheKeys();
};

void TestRenewal::renewable_data()
{
    QTest::addColumn<int>("dueOffset");
    QTest::addColumn<QString>("message");
    QTest::newRow("due today") << 0 << "";
    QTest::newRow("due tomorrow") << 1 << "";
    QTest::newRow("due yesterday") << -1 << "该读者借书已超期，不能续借！";
}

void TestRenewal::renewable()
{
    QFETCH(int, dueOffset);
    QFETCH(QString, message);
    CirculationFixture f;
    const QString key = oneLoan(f, f.workDate.addDays(-30), f.workDate.addDays(dueOffset));
    RenewalService service(f.db, f.state());
    const RenewalLoan found = service.lookupByBarcode(QStringLiteral("1"));
    QCOMPARE(found.message, message);
    QCOMPARE(found.loan.LTSJH, key);
    const RenewalOutcome outcome = service.renew(found.loan);
    QCOMPARE(outcome.ok, message.isEmpty());
    QCOMPARE(outcome.message, message);
    const LoanRecord after = findLoan(f.db, key);
    if (message.isEmpty()) {
        QCOMPARE(after.JSDATE, f.workDate);
        QCOMPARE(after.HSDATE, f.workDate.addDays(30 + dueOffset));
        QCOMPARE(after.YHDATE, after.HSDATE);
    } else {
        QCOMPARE(after.JSDATE, f.workDate.addDays(-30));
        QCOMPARE(after.HSDATE, f.workDate.addDays(dueOffset));
    }
    // A copy with no open loan is named, as padded to the barcode length.
    QCOMPARE(service.lookupByBarcode(QStringLiteral("2")).message,
        QStringLiteral("该书不存在！\n条码号“000000000000002”没有未还的借书记录。"));
}

void TestRenewal::renewalsRestartTheLoan()
{
    CirculationFixture f;
    const QString key = oneLoan(f, QDate(2024, 3, 1), QDate(2024, 3, 31));
    RenewalService service(f.db, f.state());
    f.state().WorkDate = QDate(2024, 3, 10);
    QVERIFY(service.renew(findLoan(f.db, key)).ok);
    QCOMPARE(findLoan(f.db, key).HSDATE, QDate(2024, 4, 9));
    f.state().WorkDate = QDate(2024, 3, 20);
    const RenewalOutcome second = service.renew(findLoan(f.db, key));
    QVERIFY(second.ok);
    QCOMPARE(second.loan.JSDATE, QDate(2024, 3, 10));
    const LoanRecord after = findLoan(f.db, key);
    QCOMPARE(after.JSDATE, QDate(2024, 3, 20));
    QCOMPARE(after.HSDATE, QDate(2024, 4, 19));
    QCOMPARE(after.YHDATE, QDate(2024, 4, 19));
    QVERIFY(!after.HSBJ);
}

void TestRenewal::loanChangedSinceLookup_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("renewed");
    QTest::addColumn<QDate>("dueAfter");
    // Returned at another counter: nothing to renew, the closed row stays as it is.
    QTest::newRow("returned") << QStringLiteral(
        "UPDATE TSG_TSLT SET HSBJ = 1, HSDATE = '2024-03-12'")
                              << false << QDate(2024, 3, 12);
    // Renewed in another window: the length is the same, so are the new dates.
    QTest::newRow("renewed") << QStringLiteral(
        "UPDATE TSG_TSLT SET JSDATE = '2024-03-14', HSDATE = '2024-04-13', YHDATE = '2024-04-13'")
                             << true << QDate(2024, 4, 14);
}

void TestRenewal::loanChangedSinceLookup()
{
    QFETCH(QString, between);
    QFETCH(bool, renewed);
    QFETCH(QDate, dueAfter);
    CirculationFixture f;
    const QString key = oneLoan(f, QDate(2024, 3, 1), QDate(2024, 3, 31));
    RenewalService service(f.db, f.state());
    const RenewalLoan found = service.lookupByBarcode(QStringLiteral("1"));
    QVERIFY(found.ok);
    execSql(f.db, between);
    const RenewalOutcome outcome = service.renew(found.loan);
    QCOMPARE(outcome.ok, renewed);
    QCOMPARE(outcome.loan.found, renewed);
    QCOMPARE(outcome.message, renewed ? QString() : QStringLiteral("这笔借阅已在别处还回。"));
    QCOMPARE(findLoan(f.db, key).HSDATE, dueAfter);
    QCOMPARE(findLoan(f.db, key).HSBJ, !renewed);
}

void TestRenewal::readerWithoutLoans()
{
    CirculationFixture f;
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    RenewalService service(f.db, f.state());
    QCOMPARE(service.lookupReader(QStringLiteral("7")).message, QStringLiteral("该借书证不存在！"));
    const auto found = service.lookupReader(QStringLiteral("1"));
    QVERIFY(found.ok);
    QVERIFY(found.loans.isEmpty());
}

// F5, the card number and Enter bring up the reader's first open loan; Enter renews it,
// shows the new dates and says so, and an overdue loan is refused with nothing written.
void TestRenewal::counterRenewsByReader()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = oneLoan(f, QDate(2024, 3, 1), QDate(2024, 3, 31));
    RenewalWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(window.cardEdit->hasFocus());
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("请输入借书证号，按回车继续"));
    QTest::keyClicks(window.cardEdit, QStringLiteral("1"));
    QTest::keyClick(window.cardEdit, Qt::Key_Return);
    QCOMPARE(window.cardEdit->text(), QStringLiteral("0000000001"));
    QCOMPARE(window.readerNameEdit->text(), QStringLiteral("李四"));
    QCOMPARE(window.barcodeEdit->text(), QStringLiteral("000000000000001"));
    QVERIFY(window.confirmButton->hasFocus());
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("续借书成功！") });
    QCOMPARE(window.renewDateEdit->text(), QStringLiteral("2024-03-15"));
    QCOMPARE(window.newDueDateEdit->text(), QStringLiteral("2024-04-14"));
    QCOMPARE(findLoan(f.db, key).HSDATE, QDate(2024, 4, 14));

    // The same reader a week after the new due date: refused, the loan stays as it was.
    ui.clear();
    f.state().WorkDate = QDate(2024, 4, 21);
    RenewalWindow later(f.state(), f.db);
    // Refused as his card is typed, or as 确认 is pressed.
    QVERIFY(typedAtTheCounter(later, Qt::Key_F5, later.cardEdit, QStringLiteral("1")));
    if (later.confirmButton->isEnabled())
        QTest::keyClick(later.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("该读者借书已超期，不能续借！") });
    QCOMPARE(findLoan(f.db, key).HSDATE, QDate(2024, 4, 14));
    QCOMPARE(findLoan(f.db, key).JSDATE, QDate(2024, 3, 15));
}

// The loan on the screen returned at another desk, over its own connection to the
// library, before the operator here confirms: nothing is renewed and the counter tells
// why in its own message, as the return counter does.
void TestRenewal::returnedAtAnotherDeskBeforeTheConfirm()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = oneLoan(f, QDate(2024, 3, 1), QDate(2024, 3, 31));
    RenewalWindow window(f.state(), f.db);
    QVERIFY(typedAtTheCounter(window, Qt::Key_F5, window.cardEdit, QStringLiteral("1")));
    QVERIFY(window.confirmButton->hasFocus());

    {
        OtherDesk desk(f.db);
        QVERIFY(ReturningService(desk.db, f.state(), MoneyRate::fen(0))
                    .returnLoan(key, ReturnMode::ByCopy, {})
                    .done);
    }
    ui.clear();
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("这笔借阅已在别处还回。") });
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Information);
    QVERIFY(window.renewDateEdit->text().isEmpty());
    const LoanRecord loan = findLoan(f.db, key);
    QVERIFY(loan.HSBJ);
    QCOMPARE(loan.JSDATE, QDate(2024, 3, 1));
    QCOMPARE(loan.HSDATE, f.workDate);
}

// "查书" has no key of its own: Tab reaches it and Enter presses it. A copy with no open
// loan is refused naming the code read; the lent copy scanned next is renewed.
void TestRenewal::counterRenewsByCopyFromTheKeys()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = oneLoan(f, QDate(2024, 3, 1), QDate(2024, 3, 31));
    installKeyboardRules(); // Enter presses the focused button, as in the program
    RenewalWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (int step = 0; step < 20 && !window.byCopyButton->hasFocus(); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(window.byCopyButton->hasFocus());
    QTest::keyClick(window.byCopyButton, Qt::Key_Return);
    QVERIFY(window.barcodeEdit->hasFocus());

    QTest::keyClicks(window.barcodeEdit, QStringLiteral("2"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QCOMPARE(ui.texts(),
        QStringList {
            QStringLiteral("该书不存在！\n条码号“000000000000002”没有未还的借书记录。") });
    QVERIFY(window.barcodeEdit->text().isEmpty());
    QVERIFY(window.barcodeEdit->hasFocus());

    ui.clear();
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("1"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QVERIFY(window.confirmButton->hasFocus());
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(findLoan(f.db, key).JSDATE, f.state().WorkDate);
}

QTEST_MAIN(TestRenewal)
#include "tst_renewal.moc"
