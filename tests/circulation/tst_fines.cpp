#include "circulation/fines.h"
#include "circulation/lending.h"
#include "circulation_fixture.h"

#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
const QString kCard = QStringLiteral("0000000123");
const QString kBarcode = QStringLiteral("000000000000777");
} // namespace

class TestFines : public QObject
{
    Q_OBJECT

private slots:
    void init() { FineTotal::current() = FineTotal(); }
    void computeFine_data();
    void computeFine();
    void fineClosesTheLoanAndFreesTheCopy();
    void fineFindsTheLoanOfThisReader();
    void failedSaveChangesNothing();
    void bookedFeeIsSettled();
    void runningTotalPerCard();
    void pickListTakesTextAsTyped();
};

void TestFines::computeFine_data()
{
    QTest::addColumn<int>("dueOffset");
    QTest::addColumn<QString>("dayMode");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<int>("days");
    QTest::addColumn<qint64>("fen");
    QTest::newRow("ten days late") << -10 << "0" << true << 10 << qint64(100);
    QTest::newRow("due today") << 0 << "0" << false << 0 << qint64(0);
    // 2024-03-05 .. 2024-03-15 holds 9 weekdays.
    QTest::newRow("open days only") << -10 << "1" << true << 9 << qint64(90);
}

void TestFines::computeFine()
{
    QFETCH(int, dueOffset);
    QFETCH(QString, dayMode);
    QFETCH(bool, overdue);
    QFETCH(int, days);
    QFETCH(qint64, fen);
    CirculationFixture f;
    f.state().OverdueDayMode = dayMode;
    f.addMonth(2024, 3, CirculationFixture::weekdays(2024, 3));
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    f.addLoan(
        kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), f.workDate.addDays(dueOffset));
    FinesService service(f.db, f.state(), 10);
    FineRow row = service.newRow();
    QCOMPARE(row.FKRQ, f.workDate);
    const auto reader = service.fillReader(row, QStringLiteral("123"));
    QVERIFY(reader.found);
    QCOMPARE(row.ZJNO, kCard);
    QCOMPARE(row.DZXM, QStringLiteral("张三"));
    QCOMPARE(row.BMNM, QStringLiteral("信息系"));
    const auto copy = service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(copy.loanFound);
    QCOMPARE(row.TXMBH, kBarcode);
    QCOMPARE(row.TITLE, QStringLiteral("数据库原理"));
    QCOMPARE(row.YHRQ, f.workDate.addDays(dueOffset));
    QString message;
    QCOMPARE(service.computeFine(row, &message), overdue);
    if (!overdue) {
        QCOMPARE(message, QStringLiteral("图书《数据库原理》还没超期! "));
        return;
    }
    QCOMPARE(row.CQTS, days);
    QCOMPARE(row.FKJE, fen);
    QCOMPARE(row.FKYY, QStringLiteral("借阅超期"));
}

void TestFines::fineClosesTheLoanAndFreesTheCopy()
{
    CirculationFixture f;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addReader(
        QStringLiteral("0000000456"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    FinesService service(f.db, f.state(), 10);
    FineRow row = service.newRow();
    service.fillReader(row, QStringLiteral("123"));
    service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(service.computeFine(row, nullptr));
    bool ok = false;
    QCOMPARE(service.save(row, &ok), QStringLiteral("登记成功，请继续。"));
    QVERIFY(ok);
    const LoanRecord loan = findLoan(f.db, key);
    QVERIFY(loan.HSBJ);
    QCOMPARE(loan.HSDATE, f.workDate);
    QCOMPARE(loan.CQTS, 10);
    QCOMPARE(loan.FKJE, 100);
    QCOMPARE(f.value(QStringLiteral("SELECT PAYED FROM TSG_DZFK WHERE SJHFK = ?"), { row.SJHFK })
                 .toString(),
        QStringLiteral("1"));
    // The copy is back on the shelf: another reader can borrow it.
    QVERIFY(!f.copyLent(kBarcode));
    LendingService lending(f.db, f.state());
    LendingReader other = lending.checkReader(QStringLiteral("456"));
    QVERIFY(lending.lend(other, lending.checkCopy(other, QStringLiteral("777"))).ok);
}

void TestFines::fineFindsTheLoanOfThisReader()
{
    CirculationFixture f;
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    FinesService service(f.db, f.state(), 10);
    FineRow row = service.newRow();
    service.fillReader(row, QStringLiteral("999"));
    const auto copy = service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(!copy.loanFound);
    QCOMPARE(copy.question, QStringLiteral("读者()没借图书《数据库原理》，是否继续进行？ "));
    // A fine typed in for another card leaves this reader's loan open.
    row.CQTS = 1;
    row.FKJE = 10;
    QCOMPARE(service.save(row), QStringLiteral("登记成功，请继续。"));
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QVERIFY(f.copyLent(kBarcode));
    FineRow unknown = service.newRow();
    QCOMPARE(service.fillCopy(unknown, QStringLiteral("5")).question,
        QStringLiteral("馆藏库中没有这本图书《000000000000005》，是否继续进行？ "));
}

void TestFines::failedSaveChangesNothing()
{
    CirculationFixture f;
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    f.breakWrites(QStringLiteral("TSG_DZFK"));
    FinesService service(f.db, f.state(), 10);
    FineRow row = service.newRow();
    service.fillReader(row, QStringLiteral("123"));
    service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(service.computeFine(row, nullptr));
    bool ok = true;
    QCOMPARE(service.save(row, &ok), QStringLiteral("登记失败，请检查！"));
    QVERIFY(!ok);
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QVERIFY(f.copyLent(kBarcode));
    QCOMPARE(FineTotal::current().total, 0);
}

void TestFines::bookedFeeIsSettled()
{
    CirculationFixture f;
    execSql(f.db,
        QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, ZJNO, DZXM, TXMBH, CQTS, FKJE, FKYY, PAYED) "
                       "VALUES ('FYABC', ?, '张三', ?, 3, 0.3, '借阅超期', '0')"),
        { kCard, kBarcode });
    FinesService service(f.db, f.state(), 10);
    FineRow row = service.loadRow(QStringLiteral("FYABC"));
    QVERIFY(!row.isNew);
    QCOMPARE(row.FKJE, 30);
    QCOMPARE(service.save(row), QStringLiteral("登记成功，请继续。"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 1);
    QCOMPARE(f.value(QStringLiteral("SELECT PAYED FROM TSG_DZFK")).toString(), QStringLiteral("1"));
    QCOMPARE(f.value(QStringLiteral("SELECT FKJE FROM TSG_DZFK")).toDouble(), 0.3);
}

void TestFines::runningTotalPerCard()
{
    CirculationFixture f;
    FinesService service(f.db, f.state(), 10);
    auto saveFine = [&](const QString &card, qint64 fen) {
        FineRow row = service.newRow();
        row.ZJNO = card;
        row.FKJE = fen;
        service.save(row);
    };
    saveFine(kCard, 150);
    saveFine(kCard, 25);
    QCOMPARE(FineTotal::current().total, 175);
    saveFine(QStringLiteral("0000000456"), 40);
    QCOMPARE(FineTotal::current().total, 40);
}

void TestFines::pickListTakesTextAsTyped()
{
    CirculationFixture f;
    f.addReader(kCard, QStringLiteral("张\"三%"), QStringLiteral("学生"), f.workDate);
    f.addReader(
        QStringLiteral("0000000456"), QStringLiteral("张三丰"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"), QStringLiteral("100%纯C"));
    f.addCopy(QStringLiteral("000000000000778"), QStringLiteral("K81"), QStringLiteral("1000纯C"));
    f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5),
        QStringLiteral("100%纯C"));
    f.addLoan(QStringLiteral("0000000456"), QStringLiteral("000000000000778"),
        QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5), QStringLiteral("1000纯C"));
    FinesService service(f.db, f.state(), 10);
    QCOMPARE(service.openLoans({}, QStringLiteral("张\"三%")).size(), 1);
    QCOMPARE(service.openLoans({}, QStringLiteral("张")).size(), 2);
    const QList<FinePick> byTitle = service.openLoans(QStringLiteral("100%"), {});
    QCOMPARE(byTitle.size(), 1);
    QCOMPARE(byTitle.first().ZJNO, kCard);
    QCOMPARE(byTitle.first().READNAME, QStringLiteral("张\"三%"));

    FineRow row = service.newRow();
    row.DZXM = QStringLiteral("张");
    service.applyPick(row, byTitle.first());
    QCOMPARE(row.ZJNO, kCard);
    QCOMPARE(row.DZXM, QStringLiteral("张"));
    QCOMPARE(row.YHRQ, QDate(2024, 3, 5));
    QVERIFY(row.BMNM.isEmpty());
}

QTEST_GUILESS_MAIN(TestFines)
#include "tst_fines.moc"
