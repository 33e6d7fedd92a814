/*
 * Exercises the periodical desk end to end: subscription, transfer into arrivals, issue check-in,
 * pre-cataloguing, transfer into the catalogue, bound volumes, the article index and deletion. It
 * also covers the price and field-entry rules, the sample library's consistency and the duplicate
 * search. Database failures are simulated by a temporary BEFORE trigger named refuse that aborts
 * the statement. Each refused step is then checked against a snapshot of every periodical table
 * taken just before it, showing that the whole step rolled back. The subscribe and pickedTitle
 * helpers produce the rows that the later steps work on.
 */
#include "periodicals/checkin.h"
#include "periodicals/periodical_cataloguing.h"
#include "periodicals/periodical_tables.h"
#include "periodicals/subscription.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "sample_library.h"
#include "test_tree.h"

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QtTest>

using namespace lectora;
using namespace lectora::periodicals;
using namespace lectora::test;

namespace {

// Returns the first column of the first row as an int. It serves both COUNT(*) queries and reads
// of a single flag such as ZKBJ.
int count(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    return scalar(db, sql, values).toInt();
}

// The rows of every periodical table, to compare before and after a refused posting.
QStringList snapshot(QSqlDatabase db)
{
    // Each row becomes "table:v1|v2|…" ordered by Mey, so two snapshots compare equal only if
    // every value and row order match.
    QStringList rows;
    for (const QString &table : { kSubscriptions, kArrivals, kIssues, kPreCatalogue, kCatalogue,
             kBoundVolumes, kArticleIndex }) {
        QSqlQuery q = execSql(db, QStringLiteral("SELECT * FROM %1 ORDER BY Mey").arg(table));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.record().value(i).toString();
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Only one trigger named refuse can exist at a time, so each refuse must be paired with allow
// before the next one. RAISE(ABORT) fails the statement, which the services surface as DbError.
void refuse(QSqlDatabase db, const QString &event, const QString &table)
{
    execSql(db,
        QStringLiteral(
            "CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
            .arg(event, table));
}

void allow(QSqlDatabase db)
{
    execSql(db, QStringLiteral("DROP TRIGGER refuse"));
}

QString subscribe(QSqlDatabase db, const AppState &state)
{
    SubscriptionService service(db, state);
    QVariantMap row = service.newRowDefaults();
    row.insert(QStringLiteral("TITLE"), QStringLiteral("读者"));
    row.insert(QStringLiteral("ZRZ"), QStringLiteral("读者杂志社"));
    row.insert(QStringLiteral("ISSN"), QStringLiteral("1005-1805"));
    row.insert(QStringLiteral("CN"), QStringLiteral("CN62-1118/Z"));
    row.insert(QStringLiteral("QKLX"), QStringLiteral("半月刊"));
    row.insert(QStringLiteral("DGDJ"), 3.0);
    row.insert(QStringLiteral("DGZJ"), 72.0);
    row.insert(QStringLiteral("DJCS"), 2);
    row.insert(QStringLiteral("BJB"), QStringLiteral("读者杂志社编辑部"));
    insertRow(db, kSubscriptions, row);
    return row.value(QStringLiteral("CGSJH")).toString();
}

// Returns an empty map unless the search finds exactly one arrival. The new-row defaults are then
// laid over the arrival's fields, replacing any key both share.
QVariantMap pickedTitle(PeriodicalCatalogueService &service, const QString &title)
{
    QSqlQueryModel arrivals;
    service.searchArrivals(title, {}, {}, &arrivals);
    if (arrivals.rowCount() != 1)
        return {};
    QVariantMap row = service.rowFromArrival(arrivals.record(0));
    const QVariantMap defaults = service.newRowDefaults(false);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

} // namespace

class TestPeriodicalDesk : public QObject
{
    Q_OBJECT

private slots:
    // Prices are in fen. For example, 2.5 is 250 fen × 36 = 9000, and 0.5 is 50 × 365 = 18250. For
    // 0.1, 10 fen × 52 gives exactly 520 because integer fen avoid rounding. An empty or unknown
    // frequency yields 0.
    void annualPrice_data()
    {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<qint64>("annualFen");
        QTest::newRow("旬报 at 2.50")
            << QStringLiteral("旬报") << QStringLiteral("2.5") << qint64(9000);
        QTest::newRow("双月刊 at 3.00")
            << QStringLiteral("双月刊") << QStringLiteral("3.00") << qint64(1800);
        QTest::newRow("日报 at 0.50")
            << QStringLiteral("日报") << QStringLiteral("0.5") << qint64(18250);
        QTest::newRow("周刊 at 0.10 without float drift")
            << QStringLiteral("周刊") << QStringLiteral("0.1") << qint64(520);
        QTest::newRow("no frequency") << QString() << QStringLiteral("5") << qint64(0);
        QTest::newRow("a text outside the list")
            << QStringLiteral("年刊") << QStringLiteral("5") << qint64(0);
    }
    void annualPrice()
    {
        QFETCH(QString, frequency);
        QFETCH(QString, unitPrice);
        QFETCH(qint64, annualFen);
        // Every row's price parses, so dereferencing the parse result is valid here.
        QCOMPARE(annualPriceFen(*parseMoneyFen(unitPrice), frequency), annualFen);
    }

    void fieldRules()
    {
        QCOMPARE(periodicalFrequencies().size(), 10);
        // The CN prefix is added only when the text lacks it.
        QCOMPARE(withCnPrefix(QStringLiteral("1234")), QStringLiteral("CN1234"));
        QCOMPARE(withCnPrefix(QStringLiteral("CN11-1234")), QStringLiteral("CN11-1234"));
        QVERIFY(!issnAccepts(QStringLiteral("1005-180"), QLatin1Char('X')));
        QVERIFY(issnAccepts(QStringLiteral("1005-1805-12"), QLatin1Char('x')));
        QVERIFY(!issnAccepts(QStringLiteral("1005"), QLatin1Char('A')));
        // A copy count must be a positive whole number: zero, fractions and negatives are refused.
        QVERIFY(isCopyCount(QStringLiteral("1")));
        QVERIFY(!isCopyCount(QStringLiteral("0")));
        QVERIFY(!isCopyCount(QStringLiteral("1.5")));
        QVERIFY(!isCopyCount(QStringLiteral("-2")));
        // The call number is the class number and shelf number joined by a slash.
        QCOMPARE(periodicalCallNumber(QStringLiteral("I207"), QStringLiteral("12")),
            QStringLiteral("I207/12"));
    }

    // A row deleted at another station before its transfer: the window's own refusal, no
    // failure thrown, nothing written.
    void transferOfARowDeletedElsewhere_data()
    {
        // Chooses which of the two transfers is tried on the vanished row.
        QTest::addColumn<bool>("subscription");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("subscription to arrivals") << true << "期刊征订记录 %1 已在别处被删除。";
        QTest::newRow("pre-catalogue to catalogue") << false << "期刊预编记录 %1 已在别处被删除。";
    }
    void transferOfARowDeletedElsewhere()
    {
        QFETCH(bool, subscription);
        QFETCH(QString, refusal);
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        const QString order = subscribe(db, tree.state());
        // Removes every subscription, so the returned order key no longer exists when the transfer
        // runs.
        execSql(db, QStringLiteral("DELETE FROM TSG_QKZD"));
        const QStringList before = snapshot(db);
        // The subscription transfer reports in message, the catalogue transfer in goneMessage. The
        // latter is given the order key with confirmation already set.
        const QString told = subscription
            ? SubscriptionService(db, tree.state()).transfer(order).message
            : PeriodicalCatalogueService(db, tree.state(), CatalogueKind::PreCatalogue)
                  .transferToCatalogue(order, true)
                  .goneMessage;
        QCOMPARE(told, refusal.arg(order));
        QCOMPARE(snapshot(db), before);
    }

    // A subscription travels the whole desk: transferred once, checked in issue by issue,
    // pre-catalogued and transferred into the catalogue. Each transfer refused by the
    // database leaves every table as it was.
    void subscriptionToCatalogue()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        // Set before any service is created from the state.
        tree.state().WorkDate = QDate(2026, 3, 2);
        const QString order = subscribe(db, tree.state());
        SubscriptionService subscriptions(db, tree.state());

        QStringList before = snapshot(db);
        // Refusing the subscription's update must also undo the arrival insert of the same
        // transfer, which the snapshot comparison proves.
        refuse(db, QStringLiteral("UPDATE"), kSubscriptions);
        QVERIFY_THROWS_EXCEPTION(DbError, subscriptions.transfer(order));
        allow(db);
        QCOMPARE(snapshot(db), before);

        // The arrival gets a new DL-prefixed key, with no year, no class number and ZKBJ 0. The
        // subscription's own ZKBJ becomes 1.
        const SubscriptionTransfer first = subscriptions.transfer(order);
        QVERIFY(first.ok);
        QCOMPARE(first.message, QStringLiteral("  该记录成功转入期刊登记库!   "));
        QVERIFY(first.DJSJH.startsWith(QLatin1String("DL")));
        QSqlQuery arrival = execSql(db, QStringLiteral("SELECT * FROM TSG_QKDL"));
        QVERIFY(arrival.next());
        QCOMPARE(arrival.value(QStringLiteral("CGSJH")).toString(), order);
        QVERIFY(arrival.value(QStringLiteral("DGYEAR")).isNull());
        QCOMPARE(arrival.value(QStringLiteral("DGDJ")).toDouble(), 3.0);
        QVERIFY(arrival.value(QStringLiteral("FLH")).isNull());
        QCOMPARE(arrival.value(QStringLiteral("ZKBJ")).toInt(), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT ZKBJ FROM TSG_QKZD")), 1);

        // A repeated transfer is refused with a message, not an exception, and adds no arrival.
        const SubscriptionTransfer second = subscriptions.transfer(order);
        QVERIFY(!second.ok);
        QCOMPARE(second.message, QStringLiteral("  该记录已转入期刊登记库!     "));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKDL")), 1);

        // Check-in: issues take the title's price; a missing issue number or copy count
        // is refused.
        CheckinService checkin(db, tree.state());
        // The title's price of 3.0 becomes 300 fen on the new issue.
        IssueRecord issue = checkin.newIssue(first.DJSJH);
        QCOMPARE(issue.DGDJ, qint64(300));
        // Checks run in order: issue number, then copy count presence, then copy count validity.
        // The field member names the failing input.
        QCOMPARE(CheckinService::checkIssue(issue).message, QStringLiteral("  期为空！    "));
        issue.QH = QStringLiteral("1");
        QCOMPARE(CheckinService::checkIssue(issue).message, QStringLiteral("  复本数为空！    "));
        issue.FBS = QStringLiteral("0");
        QCOMPARE(CheckinService::checkIssue(issue).field, IssueField::Copies);
        issue.FBS = QStringLiteral("2");
        QVERIFY(CheckinService::checkIssue(issue).ok());
        checkin.saveIssue(issue);
        for (int n = 2; n <= 5; ++n) {
            IssueRecord next = checkin.newIssue(first.DJSJH);
            next.QH = QString::number(n);
            next.FBS = QStringLiteral("1");
            checkin.saveIssue(next);
        }
        issue.FBS = QStringLiteral("3");
        // Saving the first issue again updates it in place. The count stays at 5, and the stored
        // copies read back as 3.
        checkin.saveIssue(issue);
        QCOMPARE(checkin.issueCount(first.DJSJH), 5);
        QCOMPARE(checkin.issue(issue.FQSJH).FBS, QStringLiteral("3"));

        // The check-in gives the title its year; pre-cataloguing picks the arrival record.
        execSql(db, QStringLiteral("UPDATE TSG_QKDL SET DGYEAR = 2026"));
        PeriodicalCatalogueService pre(db, tree.state(), CatalogueKind::PreCatalogue);
        // A partial title finds the single arrival.
        QVariantMap title = pickedTitle(pre, QStringLiteral("读"));
        QCOMPARE(title.value(QStringLiteral("CGSJH")).toString(), order);
        QCOMPARE(title.value(QStringLiteral("DGYEAR")).toInt(), 2026);
        QVERIFY(title.value(QStringLiteral("RKSJH")).toString().startsWith(QLatin1String("RK")));
        // Class number is checked before shelf number.
        QCOMPARE(pre.checkTitle(title).field, TitleField::ClassNumber);
        title.insert(QStringLiteral("FLH"), QStringLiteral("I207"));
        QCOMPARE(pre.checkTitle(title).message,
            QStringLiteral("  期刊编目时期刊的期刊排架号不能为空， 请输入！  "));
        title.insert(QStringLiteral("PJH"), QStringLiteral("12"));
        QVERIFY(pre.checkTitle(title).ok());
        // alreadyDescribed is keyed by order and year, and turns true only after the save.
        QVERIFY(!pre.alreadyDescribed(order, 2026));
        pre.saveTitle(title, true);
        QVERIFY(pre.alreadyDescribed(order, 2026));
        const QString key = title.value(QStringLiteral("RKSJH")).toString();
        // The save composes the call number: I207 and 12 give I207/12.
        QCOMPARE(scalar(db, QStringLiteral("SELECT SKH FROM TSG_QKYB")).toString(),
            QStringLiteral("I207/12"));
        // A bound volume added under the pre-catalogue key, to follow it through the transfer and
        // the deletes below.
        execSql(db,
            QStringLiteral(
                "INSERT INTO TSG_QKBIND (BINDBH, RKSJH, HDXH) VALUES ('000000000000001', ?, 1)"),
            { key });

        before = snapshot(db);
        // Refusing the pre-catalogue flag update must also roll back the catalogue insert.
        refuse(db, QStringLiteral("UPDATE"), kPreCatalogue);
        QVERIFY_THROWS_EXCEPTION(DbError, pre.transferToCatalogue(key, false));
        allow(db);
        QCOMPARE(snapshot(db), before);

        // With confirmation false, the first transfer proceeds without asking.
        QVERIFY(pre.transferToCatalogue(key, false).ok);
        QCOMPARE(
            count(db,
                QStringLiteral("SELECT COUNT(*) FROM TSG_QKBM WHERE RKSJH = ? AND SKH = 'I207/12'"),
                { key }),
            1);
        // The pre-catalogue row is flagged as transferred.
        QCOMPARE(count(db, QStringLiteral("SELECT XKZR FROM TSG_QKYB")), 1);

        // Again: asked first; a refused re-transfer keeps the earlier catalogue row.
        QVERIFY(pre.transferToCatalogue(key, false).needsConfirmation);
        before = snapshot(db);
        refuse(db, QStringLiteral("INSERT"), kCatalogue);
        QVERIFY_THROWS_EXCEPTION(DbError, pre.transferToCatalogue(key, true));
        allow(db);
        QCOMPARE(snapshot(db), before);
        // The confirmed re-transfer replaces the catalogue row instead of adding one.
        QVERIFY(pre.transferToCatalogue(key, true).ok);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBM")), 1);

        // The catalogued title, found by the windows of the next step, keeps its volume.
        PeriodicalCatalogueService catalogue(db, tree.state(), CatalogueKind::Catalogue);
        // The volume, keyed by RKSJH, still belongs to the catalogued title.
        QCOMPARE(
            count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBIND WHERE RKSJH = ?"), { key }),
            1);

        // A changed call number reaches the article index in the same save.
        execSql(db,
            QStringLiteral("INSERT INTO TSG_QKZTC (SJH, RKSJH, SKH) VALUES ('A1', ?, 'I207/12')"),
            { key });
        // Loads every column of the stored catalogue row so the save sends a complete record with
        // only PJH changed.
        QSqlQuery stored = execSql(db, QStringLiteral("SELECT * FROM TSG_QKBM"));
        QVERIFY(stored.next());
        QVariantMap edited;
        for (int i = 0; i < stored.record().count(); ++i)
            edited.insert(stored.record().fieldName(i), stored.record().value(i));
        edited.insert(QStringLiteral("PJH"), QStringLiteral("13"));
        before = snapshot(db);
        // Refusing the article index update must also undo the catalogue update of the same save.
        refuse(db, QStringLiteral("UPDATE"), kArticleIndex);
        QVERIFY_THROWS_EXCEPTION(DbError, catalogue.saveTitle(edited, false));
        allow(db);
        QCOMPARE(snapshot(db), before);
        catalogue.saveTitle(edited, false);
        QCOMPARE(scalar(db, QStringLiteral("SELECT SKH FROM TSG_QKZTC")).toString(),
            QStringLiteral("I207/13"));

        // Deleting the transferred pre-catalogue row leaves the catalogued title its volume.
        pre.deleteTitle(key);
        // The pre-catalogue delete leaves the volume alone.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKYB")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBIND")), 1);
        // Deleting the catalogued title takes its volumes; its articles stay.
        catalogue.deleteTitle(key);
        // The catalogue delete removes the volume but keeps the article row.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBIND")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKZTC")), 1);

        // Deleting an arrival record takes its five issues with it, or nothing at all.
        before = snapshot(db);
        // Refusing the arrival delete must bring back its issues, deleted in the same transaction.
        refuse(db, QStringLiteral("DELETE"), kArrivals);
        QVERIFY_THROWS_EXCEPTION(DbError, checkin.deleteArrival(first.DJSJH));
        allow(db);
        QCOMPARE(snapshot(db), before);
        checkin.deleteArrival(first.DJSJH);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKDL")), 0);
    }

    // The sample library's periodicals hang together as the windows expect them.
    void sampleLibraryPeriodicals()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        // 200 titles, enough for the minimum counts below.
        generateSampleLibrary(db, SampleLibrarySize { .titles = 200 });
        QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKZD")) >= 10);
        QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ")) > 0);
        QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBM")) > 0);
        QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBIND")) > 0);
        // Each query counts violations and must return 0. They cover arrivals without a
        // transferred subscription and the reverse, issues without an arrival, and volumes without
        // a catalogue title. They also cover wrong call numbers or volume counts, transferred
        // pre-catalogue rows missing from the catalogue, and annual totals off from price ×
        // issues. Frequencies outside the CASE give NULL, so those rows are never counted.
        const char *const broken[] = {
            "SELECT COUNT(*) FROM TSG_QKDL d WHERE NOT EXISTS (SELECT 1 FROM TSG_QKZD z WHERE "
            "z.CGSJH = d.CGSJH AND z.ZKBJ = 1)",
            "SELECT COUNT(*) FROM TSG_QKZD z WHERE z.ZKBJ = 1 AND NOT EXISTS (SELECT 1 FROM "
            "TSG_QKDL d WHERE d.CGSJH = z.CGSJH)",
            "SELECT COUNT(*) FROM TSG_QKFQ f WHERE NOT EXISTS (SELECT 1 FROM TSG_QKDL d WHERE "
            "d.DJSJH = f.DJSJH)",
            "SELECT COUNT(*) FROM TSG_QKBIND b WHERE NOT EXISTS (SELECT 1 FROM TSG_QKBM m WHERE "
            "m.RKSJH = b.RKSJH)",
            "SELECT COUNT(*) FROM TSG_QKBM WHERE SKH <> FLH || '/' || PJH OR HDCS <> (SELECT "
            "COUNT(*) FROM TSG_QKBIND b WHERE b.RKSJH = TSG_QKBM.RKSJH)",
            "SELECT COUNT(*) FROM TSG_QKYB y WHERE y.XKZR = 1 AND NOT EXISTS (SELECT 1 FROM "
            "TSG_QKBM m WHERE m.RKSJH = y.RKSJH)",
            "SELECT COUNT(*) FROM TSG_QKDL WHERE ABS(DGZJ - DGDJ * CASE QKLX WHEN '日报' THEN 365 "
            "WHEN '周刊' THEN 52 WHEN '半月刊' THEN 24 WHEN '月刊' THEN 12 WHEN '双月刊' THEN 6 "
            "WHEN '季刊' THEN 4 END) > 0.005",
        };
        // The failing statement itself becomes the test message.
        for (const char *sql : broken)
            QVERIFY2(count(db, QLatin1String(sql)) == 0, sql);
    }

    void duplicateCheck()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        subscribe(db, tree.state());
        SubscriptionService service(db, tree.state());
        QSqlQueryModel found;
        // Found only among the subscriptions; a typed "%" is no wildcard.
        QCOMPARE(service.findDuplicates(QStringLiteral("读"), {}, {}, &found),
            DuplicateSource::Subscriptions);
        QCOMPARE(found.rowCount(), 1);
        service.findDuplicates(QStringLiteral("%"), {}, {}, &found);
        QCOMPARE(found.rowCount(), 0);
        execSql(db,
            QStringLiteral("INSERT INTO TSG_QKBM (RKSJH, TITLE, ZRZ, FLH, ISSN, CGSJH, PJH) "
                           "VALUES ('RK1', '读者', '读者杂志社', 'Z228', '1005-1805', 'X', '7')"));
        // Once a catalogue row matches, the search reports holdings as its source.
        QCOMPARE(service.findDuplicates(QStringLiteral("读者"), QStringLiteral("读者"),
                     QStringLiteral("1005"), &found),
            DuplicateSource::Holdings);
        // The row built from the hit keeps the class number and takes a fresh order key instead of
        // X. It drops the shelf number and starts untransferred.
        const QVariantMap row = service.rowFromDuplicate(found.record(0));
        QCOMPARE(row.value(QStringLiteral("FLH")).toString(), QStringLiteral("Z228"));
        QVERIFY(row.value(QStringLiteral("CGSJH")).toString() != QLatin1String("X"));
        QVERIFY(!row.contains(QStringLiteral("PJH")));
        QCOMPARE(row.value(QStringLiteral("ZKBJ")).toInt(), 0);
    }
};

QTEST_MAIN(TestPeriodicalDesk)
#include "tst_periodical_desk.moc"
