// The counter's lookups: which loans count as open, and barcodes found case-blind.
#include "circulation/circulation_records.h"
#include "circulation/lending.h"
#include "circulation/renewal.h"
#include "circulation/returning.h"
#include "circulation_fixture.h"
#include "platform/sql_query.h"

#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
// The one reader card every row lends to, counts and looks up by.
const QString kCard = QStringLiteral("0000000123");
} // namespace

class TestCounterLookups : public QObject
{
    Q_OBJECT

private slots:
    void nullReturnFlagIsAnOpenLoan();
    void barcodeFoundCaseBlind_data();
    void barcodeFoundCaseBlind();
};

// Clears the return flag on every loan row, then checks that counting, listing, looking up, the
// lending limit, renewing and returning all still take the row as an open loan.
void TestCounterLookups::nullReturnFlagIsAnOpenLoan()
{
    CirculationFixture f;
    ScriptedInteraction prompts;
    // The "T" class entry is set so that a single open loan fills it, which the refusal further
    // down relies on.
    f.addType(QStringLiteral("学生"), 2, 5, { { "T", { 1, 30 } } });
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    const QString held = f.addCopy(QStringLiteral("000000000000001"), QStringLiteral("TP311"));
    const QString key
        = f.addLoan(kCard, held, QStringLiteral("TP311"), f.workDate, f.workDate.addDays(30));
    // A second copy of class "T", typed below as "2", kept free so that only the class limit can
    // refuse it.
    f.addCopy(QStringLiteral("000000000000002"), QStringLiteral("TP312"));
    // Rows of older versions and imports leave the flag empty.
    execSql(f.db, QStringLiteral("UPDATE TSG_TSLT SET HSBJ = NULL"));

    QCOMPARE(openLoanCount(f.db, kCard), 1);
    QCOMPARE(openLoansOfReader(f.db, kCard).size(), 1);
    // The copy's open loan is found by its copy barcode and must be the very row that addLoan
    // returned.
    QCOMPARE(findOpenLoanOfCopy(f.db, held).LTSJH, key);
    // It fills its class: a second "T" copy is refused.
    LendingService lending(f.db, f.state());
    LendingReader reader = lending.checkReader(kCard);
    QCOMPARE(reader.openLoanCount, 1);
    QCOMPARE(lending.checkCopy(reader, QStringLiteral("2")).message,
        QStringLiteral("该读者不能借这本书，已超过该类图书流通限制！"));

    // It can be renewed and returned, and is closed afterwards.
    RenewalService renewal(f.db, f.state());
    // Renewal takes the loan row read back by its key, so a NULL flag must not block it.
    QVERIFY(renewal.renew(findLoan(f.db, key)).ok);
    ReturningService returning(f.db, f.state(), MoneyRate::fen(0));
    QVERIFY(returning.returnLoan(key, ReturnMode::ByCopy, {}).done);
    // Reads the row's HSBJ and expects 1: the return writes over the NULL.
    QCOMPARE(f.count(QStringLiteral("SELECT HSBJ FROM TSG_TSLT WHERE LTSJH = ?"), { key }), 1);
    QCOMPARE(openLoanCount(f.db, kCard), 0);
    QVERIFY(!findOpenLoanOfCopy(f.db, held).found);
}

// Each row gives what the operator types and the barcode of the loan it must find; an empty loanOf
// means no loan is found.
void TestCounterLookups::barcodeFoundCaseBlind_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("loanOf");
    QTest::newRow("lower case finds the upper-case loan") << "ab12"
                                                          << "00000000000AB12";
    QTest::newRow("mixed case") << "aB12"
                                << "00000000000AB12";
    // Both "00000000000cd34" and "00000000000CD34" are open loans, so only an exact-case match
    // picks a single row.
    QTest::newRow("an exact match comes first") << "cd34"
                                                << "00000000000cd34";
    QTest::newRow("exact, upper case") << "CD34"
                                       << "00000000000CD34";
    QTest::newRow("digits") << "77"
                            << "000000000000077";
    QTest::newRow("no such barcode") << "ef56"
                                     << "";
}

// Four copies are each lent to the same reader, and one returned loan is inserted directly.
void TestCounterLookups::barcodeFoundCaseBlind()
{
    QFETCH(QString, typed);
    QFETCH(QString, loanOf);
    CirculationFixture f;
    f.addType(QStringLiteral("学生"), 2, 9);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    for (const QString &barcode :
        { QStringLiteral("00000000000AB12"), QStringLiteral("00000000000cd34"),
            QStringLiteral("00000000000CD34"), QStringLiteral("000000000000077") }) {
        f.addCopy(barcode, QStringLiteral("TP311"));
        f.addLoan(kCard, barcode, QStringLiteral("TP311"), f.workDate, f.workDate.addDays(30));
    }
    // A returned loan of another case is never found.
    execSql(f.db,
        QStringLiteral("INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, HSBJ) "
                       "VALUES ('OLD', ?, '00000000000EF56', 1)"),
        { kCard });

    ReturningService returning(f.db, f.state(), MoneyRate::fen(0));
    const LoanToReturn back = returning.lookupByBarcode(typed);
    // ok must be true exactly when a loan is expected.
    QCOMPARE(back.ok, !loanOf.isEmpty());
    QCOMPARE(back.loan.TXMBH, loanOf);
    RenewalService renewal(f.db, f.state());
    // Renewal's lookup must pick the same loan as returning's.
    QCOMPARE(renewal.lookupByBarcode(typed).loan.TXMBH, loanOf);
}

QTEST_MAIN(TestCounterLookups)
#include "tst_counter_lookups.moc"
