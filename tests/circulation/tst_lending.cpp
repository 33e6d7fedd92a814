/*
 * Tests lending at the circulation counter with Qt Test, at two levels: the LendingService and
 * CardLossService calls directly, and LendingWindow driven by simulated keys. Each test builds a
 * fresh CirculationFixture, seeds reader types, readers, copies and loans, then checks messages,
 * posted rows and lent flags. The service tests follow the counter's required order: checkReader,
 * then checkCopy with that reader, then lend with both results, and the same LendingReader object
 * carries the open-loan count between the calls. Window tests read shown texts and prompt icons
 * through ScriptedInteraction and run changes by other stations over OtherDesk connections.
 */
#include "circulation/card_loss.h"
#include "circulation/lending.h"
#include "circulation/lending_window.h"
#include "circulation/loan_class.h"
#include "circulation_fixture.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
// The counter's reader: 张三, card 0000000123, a student who may borrow.
void addStudent(CirculationFixture &f)
{
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(
        QStringLiteral("0000000123"), QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
}
} // namespace

// Each private slot is one test; a slot named with _data supplies the rows of the test of the same
// name.
class TestLending : public QObject
{
    Q_OBJECT

private slots:
    void loanClass_data();
    void loanClass();
    void walkThrough_data();
    void walkThrough();
    void limitReachedEndsTheReader();
    void classLimitCountsEachLoanByItsOwnClass();
    void missingTypeCannotBorrow();
    void failedPostingChangesNothing_data();
    void failedPostingChangesNothing();
    void lossAndRecovery();
    void titlePickTakesTextAsTyped();
    void scannerAtTheCounter();
    void untitledCopyAndFailedLoanAtTheCounter();
    void copyTakenAtAnotherDeskBeforeTheConfirm_data();
    void copyTakenAtAnotherDeskBeforeTheConfirm();
    void tabAfterARefusedCardChecksTheNext();
    void engineFailureOfTheTabCheckIsTold();
    void cardOverTheLimitLeavesTheCounterIdle();
    void refusedCopyClearsItsFields_data();
    void refusedCopyClearsItsFields();
};

// Rows map call numbers to loan classes: K, T and Z name their own class, while L, W, a digit,
// lower-case "kt" and an empty call number all fall back to KT.
void TestLending::loanClass_data()
{
    // Input column: a copy's call number.
    QTest::addColumn<QString>("flh");
    // Expected class for that call number.
    QTest::addColumn<QString>("loanClass");
    QTest::newRow("KT prefix") << "KT123"
                               << "KT";
    QTest::newRow("K letter") << "K81"
                              << "K";
    // L is not a class of its own, so it is counted as KT like any other fallback.
    QTest::newRow("L is no class") << "L23"
                                   << "KT";
    QTest::newRow("digit") << "9"
                           << "KT";
    QTest::newRow("W is no class") << "W1"
                                   << "KT";
    QTest::newRow("empty") << ""
                           << "KT";
    QTest::newRow("T") << "TP311"
                       << "T";
    // Matching is case-sensitive: lower-case "kt" does not match the KT prefix and falls back to
    // KT.
    QTest::newRow("lower-case kt") << "kt5"
                                   << "KT";
    QTest::newRow("Z") << "Z228"
                       << "Z";
}

// Checks the C++ classifier and the SQL expression from loanClassSql against each other, so the
// class limit counted in the database agrees with the class shown at the counter.
void TestLending::loanClass()
{
    QFETCH(QString, flh);
    QFETCH(QString, loanClass);
    QCOMPARE(loanClassOf(flh), loanClass);
    // The SQL form the class limit counts with must say the same.
    CirculationFixture f;
    // An empty call number is bound as a null string rather than an empty one, so the SQL form
    // must also map NULL to KT.
    const QVariant bound = flh.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(flh);
    QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM (SELECT ? AS F)")
                         .arg(loanClassSql(QStringLiteral("F"))),
                  { bound })
                 .toString(),
        loanClass);
}

// One row per step of the counter: the card typed, the copy named, the posting.
void TestLending::walkThrough_data()
{
    // The number the reader types, before it is padded to the stored card.
    QTest::addColumn<QString>("typedCard");
    // Zero puts the issue date exactly two years before the work date, which is still valid; minus
    // one puts it one day earlier, which is refused as expired.
    QTest::addColumn<int>("sentDaysAfterLimit"); // issue date relative to WorkDate - 2 years
    QTest::addColumn<bool>("lost");
    // Each entry becomes one copy and one open loan, so the list's size is the reader's held
    // count.
    QTest::addColumn<QStringList>("openLoanClasses"); // class numbers of loans already held
    QTest::addColumn<QString>("copyFlh");
    // "untitled" stores the copy and then deletes its title record; "missing" stores no copy at
    // all.
    QTest::addColumn<QString>("copyState"); // shelf, lent, withdrawn, missing
    QTest::addColumn<bool>("unpaidFee");
    // Copied into the fixture state's FeePayTime; with an unpaid fee, zero refuses the loan and
    // one lends anyway.
    QTest::addColumn<int>("feePayTime");
    QTest::addColumn<QString>("readerMessage");
    QTest::addColumn<QString>("copyMessage");
    QTest::addColumn<QString>("lendMessage");
    // Days from the work date to the due date; zero where no loan is posted.
    QTest::addColumn<int>("loanDays");

    // Empty list and empty message used by rows that expect no open loans or no refusal at a step.
    const QStringList none;
    const QString ok;
    QTest::newRow("card typed without zeros")
        << "123" << 0 << false << none << "K81"
        << "shelf" << false << 0 << ok << ok << "借书成功！" << 30;
    QTest::newRow("unknown card") << "999" << 0 << false << none << "K81"
                                  << "shelf" << false << 0 << "图书证号错误，没找到！" << ok << ok
                                  << 0;
    QTest::newRow("lost card") << "123" << 0 << true << none << "K81"
                               << "shelf" << false << 0 << "图书证已挂失！" << ok << ok << 0;
    QTest::newRow("valid until the working date")
        << "123" << 0 << false << none << "TP3"
        << "shelf" << false << 0 << ok << ok << "借书成功！" << 20;
    QTest::newRow("expired one day before")
        << "123" << -1 << false << none << "K81"
        << "shelf" << false << 0 << "  该证件已超过有效期，不能使用，请换清借书！" << ok << ok << 0;
    QTest::newRow("total limit held")
        << "123" << 0 << false << QStringList { "A1", "B1", "C1" } << "K81"
        << "shelf" << false << 0 << "读者借书已超过允许借书册数，不能借书!" << ok << ok << 0;
    QTest::newRow("class limit held")
        << "123" << 0 << false << QStringList { "K82" } << "K81"
        << "shelf" << false << 0 << ok << "该读者不能借这本书，已超过该类图书流通限制！" << ok << 0;
    QTest::newRow("other class still lendable")
        << "123" << 0 << false << QStringList { "K82" } << "KT12"
        << "shelf" << false << 0 << ok << ok << "借书成功！" << 14;
    QTest::newRow("lent copy") << "123" << 0 << false << none << "K81"
                               << "lent" << false << 0 << ok << "该书已借出！" << ok << 0;
    QTest::newRow("written-off copy")
        << "123" << 0 << false << none << "K81"
        << "withdrawn" << false << 0 << ok << "该书已注销！" << ok << 0;
    QTest::newRow("unknown copy") << "123" << 0 << false << none << "K81"
                                  << "missing" << false << 0 << ok << "该书不存在！" << ok << 0;
    // Copies written for a new title whose record was never stored.
    QTest::newRow("copy without its title")
        << "123" << 0 << false << none << "K81"
        << "untitled" << false << 0 << ok << "条码000000000000777没有编目记录，不能借出" << ok << 0;
    QTest::newRow("unpaid fee, paid at next loan")
        << "123" << 0 << false << none << "K81"
        << "shelf" << true << 0 << ok << ok << "请先支付借清阅费用，然后借书！" << 0;
    QTest::newRow("unpaid fee, paid at return")
        << "123" << 0 << false << none << "K81"
        << "shelf" << true << 1 << ok << ok << "借书成功！" << 30;
    QTest::newRow("digit class lent as KT")
        << "123" << 0 << false << none << "9"
        << "shelf" << false << 0 << ok << ok << "借书成功！" << 14;
}

// Walks one row through the three steps and stops at the first step that is expected to refuse.
void TestLending::walkThrough()
{
    QFETCH(QString, typedCard);
    QFETCH(int, sentDaysAfterLimit);
    QFETCH(bool, lost);
    QFETCH(QStringList, openLoanClasses);
    QFETCH(QString, copyFlh);
    QFETCH(QString, copyState);
    QFETCH(bool, unpaidFee);
    QFETCH(int, feePayTime);
    QFETCH(QString, readerMessage);
    QFETCH(QString, copyMessage);
    QFETCH(QString, lendMessage);
    QFETCH(int, loanDays);

    CirculationFixture f;
    // Written before LendingService is built from the same state below.
    f.state().FeePayTime = quint8(feePayTime);
    // Type with total limit three and per-class entries: K and KT each allow one loan, for 30 and
    // 14 days.
    f.addType(QStringLiteral("学生"), 2, 3, { { "K", { 1, 30 } }, { "KT", { 1, 14 } } });
    const QString card = QStringLiteral("0000000123");
    f.addReader(card, QStringLiteral("张三"), QStringLiteral("学生"),
        f.workDate.addDays(-2 * 365 + sentDaysAfterLimit), lost);
    int n = 0;
    for (const QString &flh : openLoanClasses) {
        // Pads the running number to 15 digits, for example 1 becomes 000000000000001, which keeps
        // these barcodes clear of 000000000000777.
        const QString barcode = QStringLiteral("%1").arg(++n, 15, 10, QLatin1Char('0'));
        f.addCopy(barcode, flh);
        f.addLoan(card, barcode, flh, f.workDate.addDays(-3), f.workDate.addDays(10));
    }
    // An unpaid charge row for the card, which the fee rule finds at posting time.
    if (unpaidFee)
        execSql(f.db,
            QStringLiteral(
                "INSERT INTO TSG_DZFK (SJHFK, ZJNO, FKJE, PAYED) VALUES ('FYX', ?, 1.5, '0')"),
            { card });
    const QString barcode = QStringLiteral("000000000000777");
    // For "missing" no copy is inserted; "lent" sets the lent flag and "withdrawn" gives the copy
    // a write-off number.
    if (copyState != QLatin1String("missing"))
        f.addCopy(barcode, copyFlh, QStringLiteral("数据库原理"),
            copyState == QLatin1String("lent"),
            copyState == QLatin1String("withdrawn") ? QStringLiteral("12") : QString());
    // Removes the title record keyed by "RK" followed by the barcode, leaving a copy with no
    // catalogue entry.
    if (copyState == QLatin1String("untitled"))
        execSql(f.db, QStringLiteral("DELETE FROM TSG_TSGC WHERE SJHRK = ?"),
            { QStringLiteral("RK") + barcode });

    LendingService lending(f.db, f.state());
    LendingReader reader = lending.checkReader(typedCard);
    QCOMPARE(reader.message, readerMessage);
    // A reader is accepted exactly when no refusal message is set.
    QCOMPARE(reader.ok, readerMessage.isEmpty());
    if (!reader.ok)
        return;
    QCOMPARE(reader.card, card);
    // The count comes from the open loans found for the card, one per loan added above.
    QCOMPARE(reader.openLoanCount, openLoanClasses.size());

    // The short barcode "777" is expanded to the full 15-digit barcode.
    const LendingCopy copy = lending.checkCopy(reader, QStringLiteral("777"));
    QCOMPARE(copy.message, copyMessage);
    if (!copy.ok)
        return;
    QCOMPARE(copy.barcode, barcode);
    const int loansBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT"));

    const LendOutcome outcome = lending.lend(reader, copy);
    QCOMPARE(outcome.message, lendMessage);
    // In this table, the only refusal at posting is the unpaid fee; it must leave no loan row and
    // no lent flag.
    if (!outcome.ok) {
        QVERIFY(outcome.blockedByFees);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), loansBefore);
        QVERIFY(!f.copyLent(barcode));
        return;
    }
    // The status line combines the posting's result with the copy's title.
    QCOMPARE(outcome.status, QStringLiteral("借阅成功: 数据库原理"));
    QVERIFY(f.copyLent(barcode));
    QSqlQuery q = execSql(f.db,
        QStringLiteral(
            "SELECT LTSJH, ZJNO, READNAME, READLX, BMNAME, TITLE, SSH, TSFLH, JSDATE, YHDATE, "
            "HSDATE, HSBJ FROM TSG_TSLT WHERE TXMBH = ?"),
        { barcode });
    QVERIFY(q.next());
    // The loan's key starts with "LT"; the remaining columns copy the reader, the type, the
    // department and the call number.
    QVERIFY(q.value(0).toString().startsWith(QLatin1String("LT")));
    QCOMPARE(q.value(1).toString(), card);
    QCOMPARE(q.value(2).toString(), QStringLiteral("张三"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("学生"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("信息系"));
    QCOMPARE(q.value(7).toString(), copyFlh);
    // The loan date is the fixture's work date.
    QCOMPARE(q.value(8).toString(), QStringLiteral("2024-03-15"));
    const QString due = f.workDate.addDays(loanDays).toString(Qt::ISODate);
    QCOMPARE(q.value(9).toString(), due);
    // The due date and the return-by date start out equal, and HSBJ is 0, meaning not yet
    // returned.
    QCOMPARE(q.value(10).toString(), due);
    QCOMPARE(q.value(11).toInt(), 0);
    // lend raises the held count on the same reader object, so later checks in the same session
    // see the new loan.
    QCOMPARE(reader.openLoanCount, openLoanClasses.size() + 1);
}

// With a total limit of two, the second loan is posted but reports the limit, and the card is then
// refused.
void TestLending::limitReachedEndsTheReader()
{
    CirculationFixture f;
    f.addType(QStringLiteral("学生"), 2, 2);
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    f.addCopy(QStringLiteral("000000000000001"), QStringLiteral("A1"));
    f.addCopy(QStringLiteral("000000000000002"), QStringLiteral("B1"));
    f.addCopy(QStringLiteral("000000000000003"), QStringLiteral("C1"));
    LendingService lending(f.db, f.state());
    LendingReader reader = lending.checkReader(QStringLiteral("1"));
    QVERIFY(reader.ok);
    // The copy check's result goes straight into lend, with no check of its own.
    LendOutcome first = lending.lend(reader, lending.checkCopy(reader, QStringLiteral("1")));
    QCOMPARE(first.message, QStringLiteral("借书成功！"));
    // One of two allowed loans held, so the limit is not yet reached.
    QVERIFY(!first.limitReached);
    LendOutcome second = lending.lend(reader, lending.checkCopy(reader, QStringLiteral("2")));
    QVERIFY(second.ok);
    QVERIFY(second.limitReached);
    QCOMPARE(
        second.message, QStringLiteral("借书成功！,读者借书已达到允许借书册数，不能继续借其它书!"));
    // Entered again, the reader is refused at the card.
    QCOMPARE(lending.checkReader(QStringLiteral("1")).message,
        QStringLiteral("读者借书已超过允许借书册数，不能借书!"));
}

// The class limit counts each held loan by the class of its own call number, not by the text at
// the front of the call number.
void TestLending::classLimitCountsEachLoanByItsOwnClass()
{
    CirculationFixture f;
    // Total limit ten, so only the class limits of one for K and one for KT can refuse here.
    f.addType(QStringLiteral("学生"), 2, 10, { { "K", { 1, 30 } }, { "KT", { 1, 14 } } });
    const QString card = QStringLiteral("0000000001");
    f.addReader(card, QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    // A "KT" loan is no "K" loan, though its call number begins with "K".
    f.addCopy(QStringLiteral("000000000000001"), QStringLiteral("KT10"));
    f.addLoan(card, QStringLiteral("000000000000001"), QStringLiteral("KT10"), f.workDate,
        f.workDate.addDays(14));
    f.addCopy(QStringLiteral("000000000000002"), QStringLiteral("K81"));
    // A copy of a digit class is a "KT" copy, and so is its loan.
    f.addCopy(QStringLiteral("000000000000003"), QStringLiteral("9"));

    LendingService lending(f.db, f.state());
    LendingReader reader = lending.checkReader(card);
    QVERIFY(reader.ok);
    // The KT10 loan leaves K free, so the K81 copy passes.
    QVERIFY(lending.checkCopy(reader, QStringLiteral("2")).ok);
    // The digit copy falls under KT, already filled by KT10.
    QCOMPARE(lending.checkCopy(reader, QStringLiteral("3")).message,
        QStringLiteral("该读者不能借这本书，已超过该类图书流通限制！"));

    // The other way round: a held digit-class loan fills "KT".
    execSql(f.db, QStringLiteral("DELETE FROM TSG_TSLT"));
    execSql(f.db, QStringLiteral("UPDATE TSG_TXM SET JCYES = 0"));
    f.addLoan(card, QStringLiteral("000000000000003"), QStringLiteral("9"), f.workDate,
        f.workDate.addDays(14));
    // Checks the reader again so its held count is read afresh after the table was rewritten.
    reader = lending.checkReader(card);
    QCOMPARE(lending.checkCopy(reader, QStringLiteral("1")).message,
        QStringLiteral("该读者不能借这本书，已超过该类图书流通限制！"));
    // The KT class is full, but K is still empty.
    QVERIFY(lending.checkCopy(reader, QStringLiteral("2")).ok);
}

// A type name with no stored type, and an empty type, both refuse the card with the same message.
void TestLending::missingTypeCannotBorrow()
{
    CirculationFixture f;
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("教师"), f.workDate);
    f.addReader(QStringLiteral("0000000002"), QStringLiteral("王五"), QString(), f.workDate);
    LendingService lending(f.db, f.state());
    for (const char *card : { "1", "2" }) {
        const LendingReader reader = lending.checkReader(QString::fromLatin1(card));
        QVERIFY(!reader.ok);
        QCOMPARE(reader.message, QStringLiteral("该读者的读者类型不存在，不能借书！"));
    }
}

// Each row is a way the posting can fail after the copy passed its check.
void TestLending::failedPostingChangesNothing_data()
{
    // What happens to the copy between its check and the loan; the refusal the counter
    // shows (empty: an engine failure, thrown with its reason after the counter's words);
    // the copy's lent flag afterwards.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("lentAfter");
    const QString gone = QStringLiteral("这册书已在别处借出、注销或删除。");
    // Empty meanwhile means no other station acts; instead, updates of TSG_TXM are made to fail,
    // so lend throws.
    QTest::newRow("the engine refuses to mark the copy lent") << QString() << QString() << false;
    // Deleted at another station: a loan of a copy the library no longer has must not be
    // recorded.
    QTest::newRow("the copy deleted since it was checked")
        << "DELETE FROM TSG_TXM WHERE TXMBH = '000000000000001'" << gone << false;
    // Lent at another counter: one copy is never out on two loans.
    QTest::newRow("the copy lent elsewhere since it was checked")
        << "UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = '000000000000001'" << gone << true;
    QTest::newRow("the copy written off since it was checked")
        << "UPDATE TSG_TXM SET ZXNO = 'Z001' WHERE TXMBH = '000000000000001'" << gone << false;
}

// Whatever the failure, no loan row is written, no copy row is added or lost, and the held count
// is not raised.
void TestLending::failedPostingChangesNothing()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, refusal);
    QFETCH(bool, lentAfter);
    CirculationFixture f;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    f.addCopy(QStringLiteral("000000000000001"), QStringLiteral("A1"));
    if (meanwhile.isEmpty())
        f.breakWrites(QStringLiteral("TSG_TXM"), QStringLiteral("UPDATE"));
    LendingService lending(f.db, f.state());
    LendingReader reader = lending.checkReader(QStringLiteral("1"));
    const LendingCopy copy = lending.checkCopy(reader, QStringLiteral("1"));
    QVERIFY(copy.ok);
    // Another station writes between the check and the posting, over its own connection.
    if (!meanwhile.isEmpty()) {
        OtherDesk desk(f.db);
        // Runs on a second connection, so this service's connection sees the change only through
        // the database.
        execSql(desk.db, meanwhile);
    }
    // Taken after the other station's change, so a deletion there is already in this baseline.
    const int copies = f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM"));
    if (refusal.isEmpty()) {
        // The counter's own words come first, the engine's reason after them.
        try {
            lending.lend(reader, copy);
            QFAIL("a failed posting must throw");
        } catch (const DbError &error) {
            // The message starts with the counter's failure line, then a line break, then the
            // engine's reason.
            QVERIFY2(error.text().startsWith(QStringLiteral("借阅失败: 数据库原理\n")),
                qPrintable(error.text()));
        }
    } else {
        // A refusal the counter tells in its own words; no engine text, no failure.
        const LendOutcome outcome = lending.lend(reader, copy);
        QVERIFY(!outcome.ok);
        // copyTaken tells the counter that the copy changed elsewhere, as opposed to a fee block.
        QVERIFY(outcome.copyTaken);
        QCOMPARE(outcome.message, refusal);
        QCOMPARE(outcome.status, QStringLiteral("借阅失败: 数据库原理"));
    }
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), 0);
    QCOMPARE(f.copyLent(QStringLiteral("000000000000001")), lentAfter);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM")), copies);
    QCOMPARE(reader.openLoanCount, 0);
}

// Loss and recovery of a card through CardLossService, and how each flag shows in lending.
void TestLending::lossAndRecovery()
{
    CirculationFixture f;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    CardLossService cards(f.db, f.state());
    LendingService lending(f.db, f.state());

    // An unknown card is refused for either action, and recovering a card not reported lost is
    // refused.
    QCOMPARE(cards.checkCard(QStringLiteral("77"), CardAction::Loss).message,
        QStringLiteral("读者不存在！"));
    QCOMPARE(cards.checkCard(QStringLiteral("1"), CardAction::Recovery).message,
        QStringLiteral("该读者未挂失！"));
    const CardCheck loss = cards.checkCard(QStringLiteral("1"), CardAction::Loss);
    QVERIFY(loss.ok);
    // The second argument is stored in the reader's YXNO column.
    QCOMPARE(cards.writeFlag(loss.card, CardAction::Loss, QStringLiteral("身份证110")),
        QStringLiteral("  挂失成功!"));
    QCOMPARE(f.value(QStringLiteral("SELECT YXNO FROM TSG_READER")).toString(),
        QStringLiteral("身份证110"));
    QCOMPARE(lending.checkReader(QStringLiteral("1")).message, QStringLiteral("图书证已挂失！"));
    QCOMPARE(cards.checkCard(QStringLiteral("1"), CardAction::Loss).message,
        QStringLiteral("该读者已挂失！"));

    QVERIFY(cards.checkCard(QStringLiteral("1"), CardAction::Recovery).ok);
    // Makes the recovery write fail, to check its error text and that the flag stays.
    f.breakWrites(QStringLiteral("TSG_READER"), QStringLiteral("UPDATE"));
    // A failed recovery is told with the words of a failed loss, then why.
    try {
        cards.writeFlag(loss.card, CardAction::Recovery, {});
        QFAIL("a failed write must throw");
    } catch (const DbError &error) {
        // The recovery failure uses the loss failure's words, then a line break, then the
        // trigger's reason.
        QCOMPARE(error.text(), QStringLiteral("  挂失失败!\nbroken"));
    }
    // LOSEBJ is still 1, so the failed write left the card marked lost.
    QCOMPARE(f.count(QStringLiteral("SELECT LOSEBJ FROM TSG_READER")), 1);
    // The trigger's name follows from the table and the operation given to breakWrites.
    execSql(f.db, QStringLiteral("DROP TRIGGER break_TSG_READER_UPDATE"));
    QCOMPARE(cards.writeFlag(loss.card, CardAction::Recovery, QStringLiteral("身份证110")),
        QStringLiteral("  恢复成功."));
    QVERIFY(lending.checkReader(QStringLiteral("1")).ok);
}

// The search text is matched as typed, with % and the quotes taken literally rather than as
// pattern characters.
void TestLending::titlePickTakesTextAsTyped()
{
    CirculationFixture f;
    f.addCopy(
        QStringLiteral("000000000000001"), QStringLiteral("A1"), QStringLiteral("100%纯\"C\"语言"));
    f.addCopy(
        QStringLiteral("000000000000002"), QStringLiteral("A1"), QStringLiteral("1000纯C语言"));
    f.addCopy(QStringLiteral("000000000000003"), QStringLiteral("A1"),
        QStringLiteral("100%纯\"C\"语言 续"), true);
    LendingService lending(f.db, f.state());
    const QList<TitlePick> picks = lending.titlePicks(QStringLiteral("0%纯\"C"));
    QCOMPARE(picks.size(), 1);
    QCOMPARE(picks.first().TXMBH, QStringLiteral("000000000000001"));
}

// The counter window driven by keys only: card, Enter, barcode, Enter, Enter.
void TestLending::scannerAtTheCounter()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    addStudent(f);
    f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
    LendingWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // F5 starts a loan and puts the focus in the card field.
    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(window.cardEdit->hasFocus());
    QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
    QTest::keyClick(window.cardEdit, Qt::Key_Return);
    // Enter pads the card and fills the reader, then moves the focus to the barcode field.
    QCOMPARE(window.cardEdit->text(), QStringLiteral("0000000123"));
    QCOMPARE(window.readerNameEdit->text(), QStringLiteral("张三"));
    QVERIFY(window.barcodeEdit->hasFocus());
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("777"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QCOMPARE(window.barcodeEdit->text(), QStringLiteral("000000000000777"));
    QVERIFY(window.confirmButton->hasFocus());
    // The copy check fills the due date: the work date plus 20 days, since addStudent's type has
    // no K entry.
    QCOMPARE(window.dueDateEdit->text(), QStringLiteral("2024-04-04"));
    // "出版者" shows the publisher, not the first author.
    QCOMPARE(window.publisherEdit->text(), QStringLiteral("高等教育出版社"));
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    // Exactly one message is shown, the success text.
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("借书成功！") });
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("借阅成功: 数据库原理"));
    QCOMPARE(window.heldCountEdit->text(), QStringLiteral("1"));
    QVERIFY(f.copyLent(QStringLiteral("000000000000777")));
    // After the loan the focus goes back to the barcode field for the same reader's next copy.
    QVERIFY(window.barcodeEdit->hasFocus());
}

// A copy left without its title is refused at the counter; a loan the engine refuses is
// told once, the counter's words first and the engine's reason after them, and the status
// bar keeps the short form.
void TestLending::untitledCopyAndFailedLoanAtTheCounter()
{
    // Copy 777 can be lent; copy 778 has lost its title record.
    CirculationFixture f;
    ScriptedInteraction ui;
    addStudent(f);
    f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
    f.addCopy(QStringLiteral("000000000000778"), QStringLiteral("K81"));
    execSql(f.db, QStringLiteral("DELETE FROM TSG_TSGC WHERE SJHRK = 'RK000000000000778'"));
    // Every UPDATE of the copies table fails, so confirming copy 777 fails in the engine.
    f.breakWrites(QStringLiteral("TSG_TXM"), QStringLiteral("UPDATE"));
    LendingWindow window(f.state(), f.db);
    // typedAtTheCounter presses F5, types the card and reports whether the reader was accepted.
    QVERIFY(typedAtTheCounter(window, Qt::Key_F5, window.cardEdit, QStringLiteral("123")));
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("778"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QCOMPARE(
        ui.texts(), QStringList { QStringLiteral("条码000000000000778没有编目记录，不能借出") });
    // The refused copy leaves nothing to confirm.
    QVERIFY(!window.confirmButton->isEnabled());

    // Drops the earlier message so only the next prompt is compared.
    ui.clear();
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("777"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QVERIFY(window.confirmButton->hasFocus());
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    // The dialog gets the full text with the engine's reason, but the status bar below keeps only
    // the first line.
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("借阅失败: 数据库原理\nbroken") });
    QCOMPARE(ui.prompts().at(0).icon, MessageIcon::Error);
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("借阅失败: 数据库原理"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), 0);
    QVERIFY(!f.copyLent(QStringLiteral("000000000000777")));
}

// Each row is something another station does to copy 777 while it is on this counter's screen.
void TestLending::copyTakenAtAnotherDeskBeforeTheConfirm_data()
{
    // What another desk does to the copy on the screen, over its own connection to the
    // library, before the operator here confirms; the loans the library then holds.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("loansAfter");
    // Empty means the other station lends the copy to another reader; that one loan then exists.
    QTest::newRow("lent there") << QString() << 1;
    QTest::newRow("written off there")
        << "UPDATE TSG_TXM SET ZXNO = 'Z001' WHERE TXMBH = '000000000000777'" << 0;
    QTest::newRow("deleted there") << "DELETE FROM TSG_TXM WHERE TXMBH = '000000000000777'" << 0;
}

// The copy is refused as the check refuses one off the shelf: the counter's own message
// and status, no loan of this reader, and the counter waits for the next copy of the same
// reader, which is lent.
void TestLending::copyTakenAtAnotherDeskBeforeTheConfirm()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, loansAfter);
    CirculationFixture f;
    ScriptedInteraction ui;
    addStudent(f);
    f.addReader(
        QStringLiteral("0000000456"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
    f.addCopy(QStringLiteral("000000000000778"), QStringLiteral("TP3"));
    LendingWindow window(f.state(), f.db);
    QVERIFY(typedAtTheCounter(window, Qt::Key_F5, window.cardEdit, QStringLiteral("123")));
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("777"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QVERIFY(window.confirmButton->hasFocus());
    // The title shown, kept to compare with the status bar after the refusal.
    const QString title = window.titleEdit->text();
    QVERIFY(!title.isEmpty());

    {
        OtherDesk desk(f.db);
        if (meanwhile.isEmpty()) {
            // Another service on the second connection, sharing the same state.
            const LendingService there(desk.db, f.state());
            LendingReader reader = there.checkReader(QStringLiteral("456"));
            QVERIFY(there.lend(reader, there.checkCopy(reader, QStringLiteral("777"))).ok);
        } else {
            execSql(desk.db, meanwhile);
        }
    }
    ui.clear();
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("这册书已在别处借出、注销或删除。") });
    // A copy taken elsewhere is told with an information icon, not as an engine error.
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Information);
    QCOMPARE(window.statusBar->currentMessage(), QStringLiteral("借阅失败: ") + title);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), loansAfter);
    // This reader got no loan, even in the row where the other reader did.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE ZJNO = '0000000123'")), 0);
    QVERIFY(!window.confirmButton->isEnabled());
    QVERIFY(window.barcodeEdit->text().isEmpty());
    QVERIFY(window.titleEdit->text().isEmpty());
    // The focus is returned later, so the test waits for it instead of checking at once.
    QTRY_VERIFY(window.barcodeEdit->hasFocus());
    QCOMPARE(window.cardEdit->text(), QStringLiteral("0000000123"));
    // The held count stays zero because the refused confirm posted nothing.
    QCOMPARE(window.heldCountEdit->text(), QStringLiteral("0"));

    ui.clear();
    // A TP3 copy of the same reader, lent without entering the card again.
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("778"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QVERIFY(window.confirmButton->hasFocus());
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("借书成功！") });
    QCOMPARE(
        stringColumn(f.db, QStringLiteral("SELECT TXMBH FROM TSG_TSLT WHERE ZJNO = '0000000123'")),
        QStringList { QStringLiteral("000000000000778") });
    QVERIFY(f.copyLent(QStringLiteral("000000000000778")));
}

// A card ended with Tab is checked when the field is left; after a refused one the next
// card typed and ended with Tab is checked too.
void TestLending::tabAfterARefusedCardChecksTheNext()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    addStudent(f);
    LendingWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClicks(window.cardEdit, QStringLiteral("999"));
    QTest::keyClick(window.cardEdit, Qt::Key_Tab);
    // The unknown card gives one message and clears the field for the next try.
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY(window.cardEdit->text().isEmpty());
    QTRY_VERIFY(window.cardEdit->hasFocus());

    QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
    QTest::keyClick(window.cardEdit, Qt::Key_Tab);
    QCOMPARE(window.cardEdit->text(), QStringLiteral("0000000123"));
    QCOMPARE(window.readerNameEdit->text(), QStringLiteral("张三"));
    // The second card is accepted without another message; the count is still the first refusal's
    // one.
    QCOMPARE(ui.texts().size(), 1);
}

// Tab in the card field checks the reader from the field's key handler; a failure of the
// engine there (the readers' table renamed away) is told once through the guarded path,
// and the counter goes on once the table is back.
void TestLending::engineFailureOfTheTabCheckIsTold()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    addStudent(f);
    LendingWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Renaming the readers' table makes the reader lookup fail in the engine.
    execSql(f.db, QStringLiteral("ALTER TABLE TSG_READER RENAME TO TSG_READER_AWAY"));
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
    QTest::keyClick(window.cardEdit, Qt::Key_Tab);
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY2(ui.texts().at(0).contains(QStringLiteral("TSG_READER")), qPrintable(ui.texts().at(0)));
    QCOMPARE(ui.prompts().at(0).icon, MessageIcon::Error);
    // The failed check shows no reader.
    QVERIFY(window.readerNameEdit->text().isEmpty());

    execSql(f.db, QStringLiteral("ALTER TABLE TSG_READER_AWAY RENAME TO TSG_READER"));
    // Escape leaves the failed entry, so F5 can start again once the table is restored.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
    QTest::keyClick(window.cardEdit, Qt::Key_Tab);
    QCOMPARE(window.readerNameEdit->text(), QStringLiteral("张三"));
    // The working check adds no message to the one from the failure.
    QCOMPARE(ui.texts().size(), 1);
}

// A card whose reader already holds his total is refused with the limit's message and the
// counter goes idle: both panels and buttons off, the reader's boxes and the card cleared.
void TestLending::cardOverTheLimitLeavesTheCounterIdle()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    // Total limit one, met by the loan added below.
    f.addType(QStringLiteral("学生"), 2, 1);
    f.addReader(
        QStringLiteral("0000000123"), QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
    f.addLoan(QStringLiteral("0000000123"), QStringLiteral("000000000000777"),
        QStringLiteral("K81"), f.workDate, f.workDate.addDays(20));
    LendingWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
    QTest::keyClick(window.cardEdit, Qt::Key_Tab);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("读者借书已超过允许借书册数，不能借书!") });
    QVERIFY(!window.readerPanel->isEnabled());
    QVERIFY(!window.copyPanel->isEnabled());
    QVERIFY(!window.confirmButton->isEnabled());
    QVERIFY(!window.cancelButton->isEnabled());
    // Each field is named in the failure text, so a field left filled can be identified.
    for (const QLineEdit *box :
        { window.cardEdit, window.readerNameEdit, window.readerTypeEdit, window.departmentEdit,
            window.allowedCountEdit, window.heldCountEdit, window.barcodeEdit })
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));

    // The card field turned off under the focus, the window takes the keys; "借书" starts
    // the next reader with the same card, which is refused again.
    QTRY_VERIFY(window.hasFocus());
    ui.clear();
    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(window.cardEdit->hasFocus());
    QTest::keyClicks(window.cardEdit, QStringLiteral("123"));
    // Enter refuses the card just like Tab did.
    QTest::keyClick(window.cardEdit, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("读者借书已超过允许借书册数，不能借书!") });
    QVERIFY(!window.readerPanel->isEnabled());
    // Only the loan added at the start exists; the refusals posted nothing.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), 1);
}

// A copy refused after another was shown: the field it was named in is cleared for the
// next scan, and the title of the copy shown before goes with it, whatever the refusal:
// no title of another copy stays on screen.
void TestLending::refusedCopyClearsItsFields_data()
{
    QTest::addColumn<bool>("lent");
    QTest::addColumn<QString>("message");
    QTest::newRow("over its class limit")
        << false << QStringLiteral("该读者不能借这本书，已超过该类图书流通限制！");
    // A TP3 copy is free of any class limit but is already lent.
    QTest::newRow("already lent") << true << QStringLiteral("该书已借出！");
}

// Copy 2 is shown first, then copy 3 is named and refused; no trace of copy 2 may stay.
void TestLending::refusedCopyClearsItsFields()
{
    QFETCH(bool, lent);
    QFETCH(QString, message);
    CirculationFixture f;
    ScriptedInteraction ui;
    // Only K has a class entry, with a limit of one loan for 30 days.
    f.addType(QStringLiteral("学生"), 2, 5, { { "K", { 1, 30 } } });
    f.addReader(
        QStringLiteral("0000000123"), QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(QStringLiteral("000000000000001"), QStringLiteral("K1"));
    f.addLoan(QStringLiteral("0000000123"), QStringLiteral("000000000000001"), QStringLiteral("K1"),
        f.workDate, f.workDate.addDays(20));
    f.addCopy(QStringLiteral("000000000000002"), QStringLiteral("TP3"));
    f.addCopy(QStringLiteral("000000000000003"),
        lent ? QStringLiteral("TP3") : QStringLiteral("K2"), QStringLiteral("明史"), lent);
    LendingWindow window(f.state(), f.db);
    QVERIFY(typedAtTheCounter(window, Qt::Key_F5, window.cardEdit, QStringLiteral("123")));
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("2"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    // Copy 2 uses the fixture's default title, which must be cleared by the refusal of copy 3.
    QCOMPARE(window.titleEdit->text(), QStringLiteral("数据库原理"));

    // The focus had moved to the confirm button and the field still held copy 2's barcode, so both
    // are reset by hand before scanning copy 3.
    window.barcodeEdit->setFocus();
    window.barcodeEdit->clear();
    QTest::keyClicks(window.barcodeEdit, QStringLiteral("3"));
    QTest::keyClick(window.barcodeEdit, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { message });
    QVERIFY(window.barcodeEdit->text().isEmpty());
    QVERIFY(window.titleEdit->text().isEmpty());
    QVERIFY(!window.confirmButton->isEnabled());
    QVERIFY(window.barcodeEdit->hasFocus());
}

// Creates the application the window tests need and runs every slot of TestLending.
QTEST_MAIN(TestLending)
#include "tst_lending.moc"
