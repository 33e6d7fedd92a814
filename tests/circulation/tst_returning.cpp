/*
 * Tests the return counter, both the ReturningService that looks up and closes loans and the
 * ReturningWindow that drives it from the keyboard, against a fresh CirculationFixture database in
 * each test. Each test builds a reader, copies and loans through the fixture, looks the loan up by
 * barcode or by card, then returns it and reads TSG_TSLT (the loan) and TSG_DZFK (the fee
 * register) back to check what was written. Prompts go through a ScriptedInteraction that records
 * each text and icon and hands out queued answers in the order the questions come. Two subclasses
 * extend it: one checks that no transaction is open while the operator is asked, the other runs
 * another desk's work during the booking question. Settings such as the fee per day are read from
 * the state's settings file, so helpers write that file before the service or window reads it.
 */
#include "admin/open_day_calendar.h"
#include "circulation/circulation_records.h"
#include "circulation/returning.h"
#include "circulation/returning_window.h"
#include "circulation_fixture.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/operator_error.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/record_navigator.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <utility>

using namespace lectora;
using namespace lectora::test;

namespace {

// Records, with every prompt, whether a transaction was open on the library database
// while the operator was asked.
class TransactionWatch : public ScriptedInteraction
{
public:
    // Keeps the connection the service under test uses, so each prompt can probe that same
    // connection's transaction state.
    explicit TransactionWatch(QSqlDatabase db)
        : m_db(db)
    { }
    // The probe leaves nothing behind: a transaction that can be begun is rolled back at once.
    // Only a failed begin sets the flag. The call is then passed on, so texts are recorded and
    // scripted answers given as with a plain ScriptedInteraction.
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        // BEGIN fails while a transaction is already open.
        if (m_db.transaction())
            m_db.rollback();
        else
            askedInTransaction = true;
        return ScriptedInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
    // Set by any prompt asked inside a transaction and never cleared again; returnCharges checks
    // it is still false after the whole return.
    bool askedInTransaction = false;

private:
    // A copy of the handle to the database that was passed in, not a new connection.
    QSqlDatabase m_db;
};

// Runs `meanwhile` once, as the operator reads the booking question: another desk at
// work while this one waits for him.
class MeanwhileAsked : public ScriptedInteraction
{
public:
    // The callback is taken out of the member before it runs. A nested booking question, such as
    // one the other desk's return asks through this same interaction, therefore finds it empty and
    // does not run it a second time.
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        // Only the booking question triggers it; the other prompts, such as the completion
        // message, pass straight through.
        if (meanwhile && text == QStringLiteral("有借阅费用发生，是否转入费用登记表？"))
            std::exchange(meanwhile, {})();
        return ScriptedInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
    // Empty again after it has run. Tests check !meanwhile to prove the booking question was
    // really asked.
    std::function<void()> meanwhile;
};

// Ten digits. Tests type "123" and expect the window to show this number, so short card numbers
// are padded with leading zeros.
const QString kCard = QStringLiteral("0000000123");
// Fifteen digits; a typed "777" is padded the same way to this barcode.
const QString kBarcode = QStringLiteral("000000000000777");

// A small 40×50 JPEG stored as the reader's ZP. It gives the window's photo label a pixmap, so
// tests can check that it is shown and later cleared.
QByteArray photoJpeg()
{
    QImage picture(40, 50, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return jpeg;
}

// The counter's reader 张三, a student, at a fine of 0.1 a day.
void addFinedStudent(CirculationFixture &f)
{
    // Writes the fee per day where readFineRate looks for it (section tsgcs, key cqfk). The value
    // is read from this file, not from the fixture's tables.
    IniFile(f.state().settingsFile())
        .writeString(QStringLiteral("tsgcs"), QStringLiteral("cqfk"), QStringLiteral("0.1"));
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
}

// 张三 fined 0.125 a day, counted in the open days of March 2024 (its weekdays).
void addStudentOnOpenDays(CirculationFixture &f)
{
    // "1" switches the overdue count to open days. addMonth then marks the weekdays of March 2024
    // as open, so that month has a calendar to count on.
    f.state().OverdueDayMode = QStringLiteral("1");
    f.addMonth(2024, 3, CirculationFixture::weekdays(2024, 3));
    addFinedStudent(f);
    // This must come after addFinedStudent, which writes 0.1 to the same key; the later write
    // leaves the rate at 0.125.
    IniFile(f.state().settingsFile())
        .writeString(QStringLiteral("tsgcs"), QStringLiteral("cqfk"), QStringLiteral("0.125"));
}

// 张三, a student, holding the copy kBarcode (class K81) lent on `lent` and due on `due`;
// answers the loan's key.
QString addStudentLoan(CirculationFixture &f, const QDate &lent, const QDate &due)
{
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    // The copy is added under class K81 and the loan repeats that class, so both rows agree.
    return f.addLoan(kCard, kBarcode, QStringLiteral("K81"), lent, due);
}

// 张三 fined 0.1 a day, holding kBarcode ten days past its due date; the loan's key.
QString addOverdueLoan(CirculationFixture &f)
{
    // Rate 0.1 and due ten days before the work date: a return on the work date finds 10 days and
    // 1.00, as scannerReturnsByCopy expects.
    addFinedStudent(f);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    return f.addLoan(
        kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), f.workDate.addDays(-10));
}

} // namespace

// Each slot builds its own CirculationFixture, so no database state carries over from one test to
// the next.
class TestReturning : public QObject
{
    Q_OBJECT

private slots:
    void returnCharges_data();
    void returnCharges();
    void chargeIsNotWrittenOnDisplay();
    void failedPostingChangesNothing();
    void counterTellsAFailedReturn();
    void copyMissingFromHoldings();
    void returnedElsewhereIsTold();
    void returnedAtAnotherDeskWhileAsked();
    void readerLookup();
    void fineRateSetting_data();
    void fineRateSetting();
    void scannerReturnsByCopy();
    void counterCountsOnTheCalendarAsItStands();
    void whatIsStoredIsWhatWasShown_data();
    void whatIsStoredIsWhatWasShown();
    void returnBeforeItsLoanIsRefused_data();
    void returnBeforeItsLoanIsRefused();
    void readerReturnsOneLoanAfterAnother();
    void popupMenuRunsTheButtons();
};

// All rows use a rate of 0.15 a day. feeMode 0 charges nothing, 1 charges for overdue days, and 2
// charges from the day of lending. feePayTime 0 asks whether to book the fee; nonzero asks for
// payment at once and books the fee as paid.
void TestReturning::returnCharges_data()
{
    QTest::addColumn<QString>("feeMode");
    QTest::addColumn<QString>("dayMode");
    QTest::addColumn<int>("feePayTime");
    QTest::addColumn<bool>("byCopy");
    QTest::addColumn<int>("dueOffset"); // due date relative to WorkDate 2024-03-15 (a Friday)
    QTest::addColumn<int>("answer"); // to the booking question; 0: none asked
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("feeReason"); // empty: no fee row
    QTest::addColumn<QString>("payed");

    // The answers as ints, because the column type is int. 0 in the answer column means no
    // question is asked and nothing is queued.
    const int yes = QMessageBox::Yes, no = QMessageBox::No;
    // Lent 2024-03-01 (Friday); fee 0.15 per day.
    QTest::newRow("due today, not overdue") << "1"
                                            << "0" << 0 << true << 0 << 0 << 0 << "0"
                                            << ""
                                            << "";
    // In open-day mode the due day counts once the loan is past it, never on the day itself.
    QTest::newRow("due today, open days, not overdue") << "1"
                                                       << "1" << 0 << true << 0 << 0 << 0 << "0"
                                                       << ""
                                                       << "";
    // Due 2024-03-05, returned 2024-03-15: 10 calendar days, 10 × 0.15 = 1.50, booked because the
    // answer is Yes.
    QTest::newRow("overdue, calendar days, booked")
        << "1"
        << "0" << 0 << true << -10 << yes << 10 << "1.50"
        << "借阅超期"
        << "0";
    // The weekdays from 03-05 to 03-15 are 5–8 and 11–15, nine in all with the due day counted; 9
    // × 0.15 = 1.35.
    QTest::newRow("overdue, open days") << "1"
                                        << "1" << 0 << true << -10 << yes << 9 << "1.35"
                                        << "借阅超期"
                                        << "0";
    // Found by reader, 3 days late, 3 × 0.15 = 0.45. The loan still records the amount, but No
    // leaves the fee register empty.
    QTest::newRow("overdue, not booked") << "1"
                                         << "0" << 0 << false << -3 << no << 3 << "0.45"
                                         << ""
                                         << "";
    // Not overdue, yet mode 2 charges from lending: 03-01 to 03-15 is 14 days, 14 × 0.15 = 2.10,
    // booked as 借阅费用.
    QTest::newRow("fee on lending, not overdue") << "2"
                                                 << "0" << 0 << true << 20 << yes << 14 << "2.10"
                                                 << "借阅费用"
                                                 << "0";
    // The weekdays in 03-01 … 03-15 are the 1st, 4–8 and 11–15, eleven in all; 11 × 0.15 = 1.65.
    QTest::newRow("fee on lending, open days") << "2"
                                               << "1" << 0 << false << 20 << yes << 11 << "1.65"
                                               << "借阅费用"
                                               << "0";
    // With feePayTime 1 no booking question is asked, so the answer is 0. The fee row is written
    // as paid, with PAYED 1 and reason 借阅超期支付.
    QTest::newRow("paid at return, by copy") << "1"
                                             << "0" << 1 << true << -10 << 0 << 10 << "1.50"
                                             << "借阅超期支付"
                                             << "1";
    QTest::newRow("paid at return, by reader") << "1"
                                               << "1" << 1 << false << -10 << 0 << 9 << "1.35"
                                               << "借阅超期支付"
                                               << "1";
    // Fee mode 0: ten days late, yet 0 days and 0 amount are recorded and no fee row is written.
    QTest::newRow("no fee mode") << "0"
                                 << "0" << 0 << true << -10 << 0 << 0 << "0"
                                 << ""
                                 << "";
}

void TestReturning::returnCharges()
{
    QFETCH(QString, feeMode);
    QFETCH(QString, dayMode);
    QFETCH(int, feePayTime);
    QFETCH(bool, byCopy);
    QFETCH(int, dueOffset);
    QFETCH(int, answer);
    QFETCH(int, days);
    QFETCH(QString, amount);
    QFETCH(QString, feeReason);
    QFETCH(QString, payed);

    CirculationFixture f;
    TransactionWatch ui(f.db);
    f.state().FeeChargeMode = feeMode;
    f.state().OverdueDayMode = dayMode;
    f.state().FeePayTime = quint8(feePayTime);
    // Both months get their weekdays marked open, since some rows lend in March and count back
    // toward February; counting needs an entry for each month it touches.
    f.addMonth(2024, 2, CirculationFixture::weekdays(2024, 2));
    f.addMonth(2024, 3, CirculationFixture::weekdays(2024, 3));
    const QString key = addStudentLoan(f, QDate(2024, 3, 1), f.workDate.addDays(dueOffset));

    // The rate is passed in directly as 15 fen a day here, so the settings file plays no part in
    // these rows.
    ReturningService service(f.db, f.state(), MoneyRate::fen(15));
    QString loanKey;
    if (byCopy) {
        // By copy the lookup already computes the charge, so the days can be checked before
        // anything is written.
        const LoanToReturn found = service.lookupByBarcode(QStringLiteral("777"));
        QVERIFY(found.ok);
        QCOMPARE(found.charge.days, days);
        QCOMPARE(found.openLoanCount, 1);
        QCOMPARE(found.CBZ, QStringLiteral("高等教育出版社"));
        // HDFS comes back in fen here (2550), while the fee row further down holds the same price
        // as 25.5.
        QCOMPARE(found.HDFS, 2550);
        loanKey = found.loan.LTSJH;
    } else {
        const auto found = service.lookupReader(QStringLiteral("123"));
        QVERIFY(found.ok);
        QCOMPARE(found.loans.size(), 1);
        loanKey = found.loans.first().LTSJH;
    }
    QCOMPARE(loanKey, key);
    if (answer)
        ui.answer(QMessageBox::StandardButton(answer));

    // The empty last argument is passed the same way in every test in this file.
    const ReturnOutcome outcome
        = service.returnLoan(loanKey, byCopy ? ReturnMode::ByCopy : ReturnMode::ByReader, {});
    QVERIFY(outcome.done);
    // Every prompt of the return, including the booking question, must come while no transaction
    // is open on the connection.
    QVERIFY(!ui.askedInTransaction);
    QStringList expected;
    // The booking question comes first, then the completion message. By reader the message has a
    // space on each side, while the status below has only the trailing one.
    if (days > 0 && feePayTime == 0)
        expected << QStringLiteral("有借阅费用发生，是否转入费用登记表？");
    if (days > 0 && feePayTime != 0)
        expected << QStringLiteral("有借阅费用发生，请马上支付！");
    expected << (byCopy ? QStringLiteral("还该书完毕，请继续...")
                        : QStringLiteral(" 还该书完毕，请继续... "));
    QCOMPARE(ui.texts(), expected);
    QCOMPARE(outcome.status,
        byCopy ? QStringLiteral("还该书完毕，请继续...")
               : QStringLiteral("还该书完毕，请继续... "));

    // The loan must be closed with the work date as its return date, and the days and amount
    // stored must match the lookup.
    QSqlQuery loan = execSql(f.db,
        QStringLiteral("SELECT HSBJ, HSDATE, CQTS, FKJE FROM TSG_TSLT WHERE LTSJH = ?"), { key });
    QVERIFY(loan.next());
    QCOMPARE(loan.value(0).toInt(), 1);
    QCOMPARE(loan.value(1).toString(), QStringLiteral("2024-03-15"));
    QCOMPARE(loan.value(2).toInt(), days);
    // Both sides go through moneyText, so "0" and "0.00" compare equal.
    QCOMPARE(moneyText(fenFromField(loan.value(3))), QString::number(amount.toDouble(), 'f', 2));
    QVERIFY(!f.copyLent(kBarcode));

    QSqlQuery fee = execSql(f.db,
        QStringLiteral("SELECT SJHFK, BMNM, ZJNO, DZXM, TXMBH, TITLE, HDFS, CBZ, JSRQ, FKRQ, CQTS, "
                       "FKJE, FKYY, "
                       "PAYED FROM TSG_DZFK"));
    // Rows with no fee reason stop here, once the register is known to be empty.
    if (feeReason.isEmpty()) {
        QVERIFY(!fee.next());
        return;
    }
    QVERIFY(fee.next());
    // Only the FY prefix of the generated key is stable, so only the prefix is checked.
    QVERIFY(fee.value(0).toString().startsWith(QLatin1String("FY")));
    QCOMPARE(fee.value(1).toString(), QStringLiteral("信息系"));
    QCOMPARE(fee.value(2).toString(), kCard);
    QCOMPARE(fee.value(3).toString(), QStringLiteral("张三"));
    QCOMPARE(fee.value(4).toString(), kBarcode);
    QCOMPARE(fee.value(5).toString(), QStringLiteral("数据库原理"));
    // The copy's price as stored in the fee row, in yuan; it is the same as the 2550 fen seen in
    // the lookup.
    QCOMPARE(fee.value(6).toDouble(), 25.5);
    QCOMPARE(fee.value(7).toString(), QStringLiteral("高等教育出版社"));
    QCOMPARE(fee.value(8).toString(), QStringLiteral("2024-03-01"));
    QCOMPARE(fee.value(9).toString(), QStringLiteral("2024-03-15"));
    QCOMPARE(fee.value(10).toInt(), days);
    // The amount column is compared in fen after fenFromField, so rounding a double to text plays
    // no part.
    QCOMPARE(fenFromField(fee.value(11)), qRound64(amount.toDouble() * 100));
    QCOMPARE(fee.value(12).toString(), feeReason);
    QCOMPARE(fee.value(13).toString(), payed);
    QVERIFY(!fee.next());
}

// Lookups alone must not write. Due 03-01 and returned 03-15 gives 14 days at 10 fen, 140 fen, yet
// CQTS and FKJE stay null.
void TestReturning::chargeIsNotWrittenOnDisplay()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = addStudentLoan(f, QDate(2024, 2, 1), QDate(2024, 3, 1));
    ReturningService service(f.db, f.state(), MoneyRate::fen(10));
    QCOMPARE(service.lookupByBarcode(QStringLiteral("777")).charge.amount, 140);
    QCOMPARE(service.lookupReader(QStringLiteral("123")).loans.size(), 1);
    // Looked at and left: the loan is as it was.
    QSqlQuery q
        = execSql(f.db, QStringLiteral("SELECT CQTS, FKJE FROM TSG_TSLT WHERE LTSJH = ?"), { key });
    QVERIFY(q.next());
    QVERIFY(q.value(0).isNull());
    QVERIFY(q.value(1).isNull());
    QVERIFY(ui.texts().isEmpty());
}

void TestReturning::failedPostingChangesNothing()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = addStudentLoan(f, QDate(2024, 2, 1), QDate(2024, 3, 1));
    // Writes to the fee register fail, so the Yes queued next makes the return fail at the booking
    // step.
    f.breakWrites(QStringLiteral("TSG_DZFK"));
    ReturningService service(f.db, f.state(), MoneyRate::fen(10));
    ui.answer(QMessageBox::Yes);
    // The counter's own words come first, the engine's reason after them.
    try {
        service.returnLoan(key, ReturnMode::ByCopy, {});
        QFAIL("a failed posting must throw");
    } catch (const DbError &error) {
        // The message is the counter's text, a newline, then the text of the failure that
        // breakWrites injects.
        QCOMPARE(error.text(), QStringLiteral("还该书失败，请重试...\nbroken"));
    }
    QCOMPARE(returnFailedStatus(ReturnMode::ByCopy), QStringLiteral("还该书失败，请继续..."));
    // IFNULL makes this read 0 whether HSBJ is 0 or null. Together with the null CQTS and the lent
    // copy, this shows the loan update was undone along with the failed fee insert.
    QCOMPARE(
        f.count(QStringLiteral("SELECT IFNULL(HSBJ, 0) FROM TSG_TSLT WHERE LTSJH = ?"), { key }),
        0);
    QVERIFY(f.value(QStringLiteral("SELECT CQTS FROM TSG_TSLT WHERE LTSJH = ?"), { key }).isNull());
    QVERIFY(f.copyLent(kBarcode));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
}

// At the counter the failure is told with the counter's words and the engine's reason,
// the status bar keeps its own text and the loan stays open.
void TestReturning::counterTellsAFailedReturn()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = addOverdueLoan(f);
    // This time it is the loan's UPDATE that fails, after the operator has agreed to book the fee.
    f.breakWrites(QStringLiteral("TSG_TSLT"), QStringLiteral("UPDATE"));
    ReturningWindow window(f.state(), f.db);
    QVERIFY(typedAtTheCounter(window, Qt::Key_F12, window.barcodeEdit, QStringLiteral("777")));
    QVERIFY(window.confirmButton->hasFocus());
    ui.answer(QMessageBox::Yes);
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(),
        (QStringList { QStringLiteral("有借阅费用发生，是否转入费用登记表？"),
            QStringLiteral("还该书失败，请重试...\nbroken") }));
    // Only the last prompt, the failure, carries the error icon; the booking question came before
    // it.
    QCOMPARE(ui.prompts().last().icon, MessageIcon::Error);
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("还该书失败，请继续..."));
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QVERIFY(f.copyLent(kBarcode));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    // The barcode stays in the field, so the operator can confirm again once the fault is cleared.
    QCOMPARE(window.barcodeEdit->text(), kBarcode);
}

void TestReturning::copyMissingFromHoldings()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = addStudentLoan(f, f.workDate, f.workDate);
    // The holdings barcode rows are removed and the loan is kept, so the loan points at a copy
    // that cannot be found.
    execSql(f.db, QStringLiteral("DELETE FROM TSG_TXM"));
    ReturningService service(f.db, f.state(), MoneyRate::fen(10));
    // By copy the return stops; by reader it goes on without the copy.
    QVERIFY(!service.returnLoan(key, ReturnMode::ByCopy, {}).done);
    QCOMPARE(ui.texts(),
        QStringList {
            QStringLiteral("未找到该书在财产库中的条码号，请在系统异常模块中查找出错原因！") });
    QCOMPARE(openLoanCount(f.db, kCard), 1);
    ui.clear();
    // By reader the return still completes, after a message that names the cataloguing module, not
    // the error module.
    QVERIFY(service.returnLoan(key, ReturnMode::ByReader, {}).done);
    QCOMPARE(ui.texts().first(),
        QStringLiteral("未找到该书在财产库中的条码号，请在图书编目中查找此书！"));
    QCOMPARE(openLoanCount(f.db, kCard), 0);
}

// A loan returned at another counter while it was shown here: the confirm says so in
// either mode, and nothing is written twice.
void TestReturning::returnedElsewhereIsTold()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    const QString key = addStudentLoan(f, f.workDate, f.workDate);
    // Closed with a date unlike the work date, so the final check can tell the row was not written
    // a second time.
    execSql(f.db,
        QStringLiteral("UPDATE TSG_TSLT SET HSBJ = 1, HSDATE = '2026-01-01' WHERE LTSJH = ?"),
        { key });
    ReturningService service(f.db, f.state(), MoneyRate::fen(10));
    // Both modes give the same message and neither writes; only the status differs, one for each
    // mode.
    for (const ReturnMode mode : { ReturnMode::ByCopy, ReturnMode::ByReader }) {
        ui.clear();
        const ReturnOutcome outcome = service.returnLoan(key, mode, {});
        QVERIFY(!outcome.done);
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("这笔借阅已在别处还回。") });
        QCOMPARE(outcome.status, returnFailedStatus(mode));
    }
    QCOMPARE(findLoan(f.db, key).HSDATE, QDate(2026, 1, 1));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
}

// The same loan returned at another desk, over its own connection to the library, while
// the operator here reads the booking question: his answer closes nothing, the counter
// tells why in its own message, and the loan and fee stay as the other desk wrote them.
void TestReturning::returnedAtAnotherDeskWhileAsked()
{
    CirculationFixture f;
    MeanwhileAsked ui;
    const QString key = addOverdueLoan(f);
    OtherDesk desk(f.db);
    // A copy of the state one day earlier. The other desk's fee row gets FKRQ 2024-03-14, which
    // tells it apart from anything this desk would write on the 15th.
    AppState otherState = f.state();
    otherState.WorkDate = f.workDate.addDays(-1);
    ui.meanwhile = [&] {
        QVERIFY(ReturningService(desk.db, otherState, MoneyRate::fen(10))
                    .returnLoan(key, ReturnMode::ByCopy, {})
                    .done);
    };
    ReturningWindow window(f.state(), f.db);
    QVERIFY(typedAtTheCounter(window, Qt::Key_F12, window.barcodeEdit, QStringLiteral("777")));
    QVERIFY(window.confirmButton->hasFocus());

    // The answers are taken in order. The other desk's return runs inside this desk's booking
    // question and uses the first two answers; the third answers this desk's own question.
    ui.answer(QMessageBox::Yes); // the other desk books its fee
    ui.answer(QMessageBox::Ok); // and tells its return
    ui.answer(QMessageBox::Yes); // this one would book it again
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QVERIFY(!ui.meanwhile);
    QCOMPARE(ui.texts().last(), QStringLiteral("这笔借阅已在别处还回。"));
    QCOMPARE(ui.prompts().last().icon, MessageIcon::Information);
    // Only one completion message appears, and the comment at the end of the line says whose it
    // is.
    QCOMPARE(ui.texts().count(QStringLiteral("还该书完毕，请继续...")), 1); // the other desk's
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("还该书失败，请继续..."));
    const LoanRecord loan = findLoan(f.db, key);
    QVERIFY(loan.HSBJ);
    QCOMPARE(loan.HSDATE, otherState.WorkDate);
    // This desk's Yes wrote no second fee row; the single row is the one with the other desk's
    // date.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 1);
    QCOMPARE(f.value(QStringLiteral("SELECT FKRQ FROM TSG_DZFK")).toString(),
        QStringLiteral("2024-03-14"));
    QVERIFY(!f.copyLent(kBarcode));
}

void TestReturning::readerLookup()
{
    CirculationFixture f;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    ReturningService service(f.db, f.state(), MoneyRate::fen(10));
    // A card with no reader, a reader with no loans and a barcode with no copy each have their own
    // message.
    QCOMPARE(service.lookupReader(QStringLiteral("9")).message, QStringLiteral("该借书证不存在！"));
    QCOMPARE(
        service.lookupReader(QStringLiteral("123")).message, QStringLiteral("该读者没有借书！"));
    QCOMPARE(
        service.lookupByBarcode(QStringLiteral("5")).message, QStringLiteral("该书籍不存在！"));
}

// The fee for 10 and for 3 days at the rate the line gives. 0.1 × 10 = 1.00, 100 fen, and × 3 =
// 30. 1.25 gives 1250 and 375. A missing line still opens, at a rate of zero.
void TestReturning::fineRateSetting_data()
{
    QTest::addColumn<QString>("line"); // the [tsgcs] line, or none
    QTest::addColumn<bool>("opens");
    QTest::addColumn<qint64>("tenDays"); // fen
    QTest::addColumn<qint64>("threeDays");
    QTest::newRow("missing") << "" << true << qint64(0) << qint64(0);
    QTest::newRow("decimal") << "cqfk=0.1" << true << qint64(100) << qint64(30);
    QTest::newRow("upper-case key") << "CQFK=1.25" << true << qint64(1250) << qint64(375);
    // Kept as written, the product rounded once: 1.25 and 0.375 up to 0.38.
    QTest::newRow("three decimals") << "cqfk=0.125" << true << qint64(125) << qint64(38);
    QTest::newRow("empty") << "cqfk=" << false << qint64(0) << qint64(0);
    QTest::newRow("no number") << "cqfk=abc" << false << qint64(0) << qint64(0);
}

void TestReturning::fineRateSetting()
{
    QFETCH(QString, line);
    QFETCH(bool, opens);
    QFETCH(qint64, tenDays);
    QFETCH(qint64, threeDays);
    CirculationFixture f;
    // The whole settings file is replaced, so it holds only the [tsgcs] section with the one line
    // under test.
    QFile file(f.state().settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[tsgcs]\n%1\n").arg(line).toUtf8());
    file.close();
    // readFineRate answers empty when the value is present but unreadable. fineRateOrThrow reads
    // the same setting and throws in that case.
    const std::optional<MoneyRate> rate = readFineRate(f.state());
    QCOMPARE(rate.has_value(), opens);
    if (opens) {
        QCOMPARE(feeForDays(10, *rate), tenDays);
        QCOMPARE(feeForDays(3, fineRateOrThrow(f.state(), QStringLiteral("cqfk"))), threeDays);
        return;
    }
    // The window that needs the rate does not open, and says why in Chinese.
    try {
        fineRateOrThrow(f.state(), QStringLiteral("cqfk"));
        QFAIL("an unreadable fee per day must stop the window");
    } catch (const OperatorError &error) {
        // The message quotes the file path and the raw text after '='. For "cqfk=" that text is
        // empty.
        QCOMPARE(error.text(),
            QStringLiteral("设置文件“%1”中的 [tsgcs] cqfk不是有效数字：%2")
                .arg(f.state().settingsFile(), line.section(QLatin1Char('='), 1)));
    }
}

// The counter's usual return: F12, the scanned barcode and Enter show the loan with its
// charge, Enter again returns it and books the fee the operator agreed to.
void TestReturning::scannerReturnsByCopy()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    addFinedStudent(f);
    // A photo is stored, so the lookup can show it and a later reset can be seen clearing it.
    execSql(f.db, QStringLiteral("UPDATE TSG_READER SET ZP = ? WHERE ZJNO = ?"),
        { photoJpeg(), kCard });
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key = f.addLoan(
        kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), f.workDate.addDays(-10));
    ReturningWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F12);
    QVERIFY(window.barcodeEdit->hasFocus());
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("请输入条码号或书名，按回车继续"));
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("777"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QCOMPARE(window.barcodeEdit->text(), kBarcode);
    QCOMPARE(window.readerNameEdit->text(), QStringLiteral("张三"));
    // Ten days at 0.1 a day gives 100 fen, shown through moneyText as in the charge field.
    QCOMPARE(window.overdueDaysEdit->text(), QStringLiteral("10"));
    QCOMPARE(window.chargeEdit->text(), moneyText(100));
    QCOMPARE(window.heldCountEdit->text(), QStringLiteral("1"));
    QCOMPARE(window.statusWork->text(), QString()); // the fee is worked out and shown
    QVERIFY(!window.photo->pixmap().isNull());
    QVERIFY(window.confirmButton->hasFocus());
    QVERIFY(ui.texts().isEmpty());

    ui.answer(QMessageBox::Yes);
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(),
        (QStringList { QStringLiteral("有借阅费用发生，是否转入费用登记表？"),
            QStringLiteral("还该书完毕，请继续...") }));
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("还该书完毕，请继续..."));
    QVERIFY(findLoan(f.db, key).HSBJ);
    QVERIFY(!f.copyLent(kBarcode));
    QCOMPARE(
        f.value(QStringLiteral("SELECT PAYED FROM TSG_DZFK WHERE ZJNO = ?"), { kCard }).toString(),
        QStringLiteral("0"));
    // After a completed return the barcode field is empty and focused, ready for the next scan.
    QVERIFY(window.barcodeEdit->text().isEmpty());
    QVERIFY(window.barcodeEdit->hasFocus());
    // The reader went with the returned loan: his photo and counts with his card number,
    // also when the operator goes on by reader.
    for (const int key : { 0, int(Qt::Key_F11) }) {
        if (key)
            QTest::keyClick(&window, Qt::Key(key));
        QVERIFY(window.cardEdit->text().isEmpty());
        QVERIFY(window.readerNameEdit->text().isEmpty());
        QVERIFY(window.photo->pixmap().isNull());
        QVERIFY(window.heldCountEdit->text().isEmpty());
        QVERIFY(window.allowedCountEdit->text().isEmpty());
    }
}

// Days closed in the open-day calendar while the return counter stays open count at its
// next return: the counter reads the calendar as it stands, and the fee per day of 0.125
// is charged exactly, the fine rounded once to the fen.
void TestReturning::counterCountsOnTheCalendarAsItStands()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    addStudentOnOpenDays(f);
    const QString first = QStringLiteral("000000000000701");
    const QString second = QStringLiteral("000000000000702");
    QStringList keys;
    for (const QString &barcode : { first, second }) {
        f.addCopy(barcode, QStringLiteral("K81"));
        keys << f.addLoan(
            kCard, barcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    }
    ReturningWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // One full return: F12, the scan, the shown day count, Yes to the booking question, then Enter
    // on the confirm button.
    const auto returnScanned = [&](const QString &barcode, const QString &days) {
        QTest::keyClick(&window, Qt::Key_F12);
        QTest::keyClicks(window.barcodeEdit, barcode);
        QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
        QCOMPARE(window.overdueDaysEdit->text(), days);
        ui.answer(QMessageBox::Yes);
        QTest::keyClick(window.confirmButton, Qt::Key_Return);
    };
    // 2024-03-05 .. 2024-03-15: nine weekdays, 9 × 0.125 = 1.125.
    returnScanned(first, QStringLiteral("9"));
    // Meanwhile the library closes on the 11th to the 13th, as the calendar window saves it.
    toggleOpenDays(f.db, 2024, 3, { 11, 12, 13 });
    // Six open days now, 6 × 0.125 = 0.75.
    returnScanned(second, QStringLiteral("6"));

    // Fees in fen: 9 × 0.125 = 1.125 rounds to 113, and 6 × 0.125 = 0.75 is 75.
    const QList<std::pair<int, qint64>> charged { { 9, 113 }, { 6, 75 } };
    for (int i = 0; i < 2; ++i) {
        const LoanRecord loan = findLoan(f.db, keys.at(i));
        QVERIFY(loan.HSBJ);
        QCOMPARE(loan.CQTS, charged.at(i).first);
        QCOMPARE(loan.FKJE, charged.at(i).second);
        const QString barcode = i == 0 ? first : second;
        QCOMPARE(f.value(QStringLiteral("SELECT CQTS FROM TSG_DZFK WHERE TXMBH = ?"), { barcode })
                     .toInt(),
            charged.at(i).first);
        // The fee register keeps yuan, so the fen are divided by 100 before the comparison.
        QCOMPARE(f.value(QStringLiteral("SELECT FKJE FROM TSG_DZFK WHERE TXMBH = ?"), { barcode })
                     .toDouble(),
            charged.at(i).second / 100.0);
    }
}

void TestReturning::whatIsStoredIsWhatWasShown_data()
{
    QTest::addColumn<bool>("whileAsked");
    QTest::newRow("days closed between the look-up and 确定") << false;
    QTest::newRow("days closed while the fee question is up") << true;
}

// The calendar changes after the operator has seen the days and the fee: nothing is
// stored, the window shows the new figures, and his next 确定 stores those.
void TestReturning::whatIsStoredIsWhatWasShown()
{
    QFETCH(bool, whileAsked);
    CirculationFixture f;
    MeanwhileAsked ui;
    addStudentOnOpenDays(f);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    ReturningWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F12);
    QTest::keyClicks(window.barcodeEdit, kBarcode);
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    // 2024-03-05 .. 2024-03-15: nine weekdays, 9 × 0.125 = 1.125.
    QCOMPARE(window.overdueDaysEdit->text(), QStringLiteral("9"));
    // 9 × 0.125 = 1.125, shown rounded to 1.13.
    QCOMPARE(window.chargeEdit->text(), QStringLiteral("1.13"));

    const auto closeDays = [&f] { toggleOpenDays(f.db, 2024, 3, { 11, 12, 13 }); };
    // With whileAsked, the Yes answers the booking question, and the days close while it is up.
    // Otherwise they close before 确定 and only the Ok is queued, for the notice.
    if (whileAsked) {
        ui.meanwhile = closeDays;
        ui.answer(QMessageBox::Yes);
    } else {
        closeDays();
    }
    // The Ok answers the notice that the calendar changed.
    ui.answer(QMessageBox::Ok);
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts().last(),
        QStringLiteral("开馆日历已有改动，该书的超期天数和费用现为6天、0.75元，"
                       "未还书。请核对后重新确认。"));
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    QVERIFY(f.copyLent(kBarcode));
    // The window now shows the recounted six days and 0.75, with the focus back on confirm.
    QCOMPARE(window.overdueDaysEdit->text(), QStringLiteral("6"));
    QCOMPARE(window.chargeEdit->text(), QStringLiteral("0.75"));
    QVERIFY(window.confirmButton->hasFocus());

    // Seen, and confirmed again: stored as shown.
    ui.answer(QMessageBox::Yes);
    ui.answer(QMessageBox::Ok);
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    const LoanRecord loan = findLoan(f.db, key);
    QVERIFY(loan.HSBJ);
    QCOMPARE(loan.CQTS, 6);
    // What is stored is the 0.75 the window showed after the recount, not the 1.13 shown first.
    QCOMPARE(loan.FKJE, qint64(75));
    QCOMPARE(f.value(QStringLiteral("SELECT CQTS FROM TSG_DZFK")).toInt(), 6);
    QCOMPARE(f.value(QStringLiteral("SELECT FKJE FROM TSG_DZFK")).toDouble(), 0.75);
}

// A working date set before the loan's date: the loan, the copy and the fees stay as they
// were, whichever way the loan was found.
void TestReturning::returnBeforeItsLoanIsRefused_data()
{
    QTest::addColumn<bool>("byReader");
    QTest::addColumn<QString>("status");
    // Each mode keeps its own failure status: "请继续" by copy, "请重试" by reader.
    QTest::newRow("by copy") << false << QStringLiteral("还该书失败，请继续...");
    QTest::newRow("by reader") << true << QStringLiteral("还该书失败，请重试...");
}

void TestReturning::returnBeforeItsLoanIsRefused()
{
    QFETCH(bool, byReader);
    QFETCH(QString, status);
    CirculationFixture f;
    ScriptedInteraction ui;
    addFinedStudent(f);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    // Lent 2024-04-29, after the work date 2024-03-15, so the return date would come before the
    // loan.
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 4, 29), QDate(2024, 5, 29));
    ReturningWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (byReader) {
        QTest::keyClick(&window, Qt::Key_F11);
        QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
        QTest::keyClick(window.cardEdit, Qt::Key_Return);
    } else {
        QTest::keyClick(&window, Qt::Key_F12);
        QTest::keyClicks(window.barcodeEdit, QStringLiteral("777"));
        QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    }
    QCOMPARE(window.readerNameEdit->text(), QStringLiteral("张三"));
    QVERIFY(window.confirmButton->isEnabled());
    // A mouse click confirms here, so the refusal does not depend on how 确定 is pressed.
    QTest::mouseClick(window.confirmButton, Qt::LeftButton);
    QCOMPARE(ui.texts(),
        QStringList { QStringLiteral(
            "还书日期2024-03-15早于借书日期2024-04-29，不能还书！请核对工作日期。") });
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Warning);
    QCOMPARE(window.statusBar->currentMessage(), status);
    // The loan is still open with its due date unchanged, the copy is still lent and no fee is
    // written.
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QCOMPARE(findLoan(f.db, key).HSDATE, QDate(2024, 5, 29));
    QVERIFY(f.copyLent(kBarcode));
    QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")).toInt(), 0);
}

// By reader: F11 and the card number show his first open loan; each return moves on to
// the next, and after the last nothing is left to confirm.
void TestReturning::readerReturnsOneLoanAfterAnother()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    execSql(f.db, QStringLiteral("UPDATE TSG_READER SET ZP = ? WHERE ZJNO = ?"),
        { photoJpeg(), kCard });
    f.addCopy(kBarcode, QStringLiteral("K81"));
    f.addCopy(QStringLiteral("000000000000778"), QStringLiteral("K82"), QStringLiteral("编译原理"));
    // Both loans are due 20 days ahead, so neither is overdue and no fee question is asked.
    f.addLoan(kCard, kBarcode, QStringLiteral("K81"), f.workDate, f.workDate.addDays(20));
    f.addLoan(kCard, QStringLiteral("000000000000778"), QStringLiteral("K82"), f.workDate,
        f.workDate.addDays(20), QStringLiteral("编译原理"));
    ReturningWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F11);
    QVERIFY(window.cardEdit->hasFocus());
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("请输入借书证号，按回车继续"));
    QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
    QTest::keyClick(window.cardEdit, Qt::Key_Return);
    QCOMPARE(window.cardEdit->text(), kCard);
    QCOMPARE(window.heldCountEdit->text(), QStringLiteral("2"));
    QVERIFY(!window.photo->pixmap().isNull());
    // The navigator moves over the reader's loans.
    RecordNavigator *navigator = window.navigator;
    // On the first of the reader's two loans Prior is disabled; Last, then First, move between
    // them.
    QVERIFY(!navigator->button(RecordNavigator::Prior)->isEnabled());
    const QString first = window.barcodeEdit->text();
    QTest::mouseClick(navigator->button(RecordNavigator::Last), Qt::LeftButton);
    QVERIFY(window.barcodeEdit->text() != first);
    QVERIFY(!navigator->button(RecordNavigator::Next)->isEnabled());
    QTest::mouseClick(navigator->button(RecordNavigator::First), Qt::LeftButton);
    QCOMPARE(window.barcodeEdit->text(), first);
    // The focus is set by hand, since clicking the navigator buttons moved it off confirm.
    window.confirmButton->setFocus();
    QVERIFY(window.confirmButton->hasFocus());
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("还该书完毕，请继续... "));
    QCOMPARE(window.heldCountEdit->text(), QStringLiteral("1"));
    QVERIFY(window.confirmButton->isEnabled());
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(window.heldCountEdit->text(), QStringLiteral("0"));
    // With no loans left, confirm is disabled and the navigator has nothing to move over.
    QVERIFY(!window.confirmButton->isEnabled());
    // Nothing left of him to show but his card number and count.
    QVERIFY(window.readerNameEdit->text().isEmpty());
    QVERIFY(window.photo->pixmap().isNull());
    QVERIFY(!navigator->button(RecordNavigator::First)->isEnabled());
    QCOMPARE(ui.texts(), QStringList(2, QStringLiteral(" 还该书完毕，请继续... ")));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 0")), 0);
}

void TestReturning::popupMenuRunsTheButtons()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    ReturningWindow window(f.state(), f.db);
    window.QWidget::show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList items;
    for (const QAction *a : window.popupMenu->actions())
        items << (a->isSeparator() ? QStringLiteral("-")
                                   : a->text() + QLatin1Char(' ') + a->shortcut().toString());
    // Each item is its text, a space and its shortcut; items without a shortcut end in a bare
    // space.
    QCOMPARE(items, QStringList({ "查证 F11", "查书 F12", "IC卡还书 ", "-", "帮助 F1", "退出 " }));

    // Each item is enabled as its button is, and runs its command.
    window.icCardButton->setEnabled(false);
    // The signal is emitted by hand, so the menu syncs each item's enabled state without being
    // shown.
    emit window.popupMenu->aboutToShow();
    // Items are found by object name: NIC follows the disabled IC-card button, NCS the by-copy
    // button.
    QVERIFY(!window.popupMenu->findChild<QAction *>(QStringLiteral("NIC"))->isEnabled());
    QAction *byCopy = window.popupMenu->findChild<QAction *>(QStringLiteral("NCS"));
    QVERIFY(byCopy->isEnabled());
    // Triggering the item works as pressing F12 does: by-copy mode is checked and the barcode
    // field has the focus.
    byCopy->trigger();
    QVERIFY(window.byCopyButton->isChecked());
    QVERIFY(window.barcodeEdit->hasFocus());
    QVERIFY(ui.texts().isEmpty());
}

QTEST_MAIN(TestReturning)
#include "tst_returning.moc"
