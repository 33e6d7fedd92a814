/*
 * Tests the retro-conversion functions on a fresh TestTree per test: saving staged records,
 * transferring them with their copies into the catalogue, deleting and discarding staged records,
 * counting records per cataloguer, and the rules the sample library keeps. init builds a new tree
 * and clock before each test and cleanup destroys both, so no test sees another's rows. Engine
 * failures are forced with SQLite triggers that RAISE(ABORT), and each such test then checks that
 * no table changed. Rows are read back with scalar and stringColumn queries.
 */
#include "catalog/retro_conversion.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "sample_library.h"
#include "shell/app_state.h"
#include "test_tree.h"

#include <QSqlRecord>
#include <QtTest>

using namespace lectora;

namespace {

QString barcode(int n)
{
    // Zero-padded to 15 digits: barcode(42) gives "000000000000042".
    return QString::number(n).rightJustified(15, u'0');
}

// What the staging copies dialog writes for a copy: the staged row and its number.
void addStagedCopy(QSqlDatabase db, const QString &key, int position, const QString &number,
    const QString &location)
{
    // The copy goes into TSG_YBTXM at the given position with JCYES 0, and its number into
    // TSG_TXMCK under the same key and position.
    execSql(db, "INSERT INTO TSG_YBTXM (SJHRK, XH, TXMBH, CFD, JCYES) VALUES (?, ?, ?, ?, 0)",
        { key, position, number, location });
    execSql(
        db, "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES (?, ?, ?)", { key, position, number });
    // FBS is recounted from TSG_YBTXM after each copy, so the second copy of a record sets it to
    // 2.
    execSql(db,
        "UPDATE TSG_SMYB SET FBS = (SELECT COUNT(*) FROM TSG_YBTXM WHERE SJHRK = ?) "
        "WHERE SJHRK = ?",
        { key, key });
}

} // namespace

class TestRetroConversion : public QObject
{
    Q_OBJECT

private:
    // Held by unique_ptr so init and cleanup can create and destroy the tree and clock around
    // every test.
    std::unique_ptr<test::TestTree> m_tree;
    std::unique_ptr<test::FixedClock> m_clock;
    QSqlDatabase db() const { return m_tree->db(); }
    AppState &state() { return m_tree->state(); }

    // A staged record with every descriptive field filled, saved as the window saves it.
    QString stage(const QString &title, const QString &shelf = {})
    {
        // Each text field is filled with its own name in lower case, so a catalogue value such as
        // "ztc" proves it was carried over from the staged ZTC field.
        CatalogueRecord record = newStagedRecord(state(), {}, false);
        const QStringList texts { "BLTITLE", "FTITLE", "DYZRZ", "QTZRZ", "BBBC", "CBD", "CBZ",
            "CBRQ", "YJCS", "TB", "KB", "FJ", "CBM", "CBBZ", "BLCBM", "FCBM", "ISBN", "ZPYZ",
            "WXLX", "FLMC", "ZTC", "JS", "PH", "FYZ", "CONTFILE" };
        for (const QString &field : texts)
            record.insert(field, field.toLower());
        record.insert("TITLE", title);
        record.insert("FLH", "TP311");
        record.insert("PJH", shelf);
        // Three decimals on purpose: the transfer test expects 23.46 in the catalogue and an equal
        // value in the staged row.
        record.insert("HDFS", 23.456);
        record.insert("FBS", 1);
        const CatalogueSaveOutcome saved
            = saveTitleRecord(db(), state(), TitleTables::staged(), { record, {}, false });
        // qFatal ends the whole run, since every caller's later queries depend on the key this
        // returns.
        if (saved.status != CatalogueSaveOutcome::Status::Saved)
            qFatal("stage: %s", qPrintable(saved.message));
        // SJHRK is the key every later query filters by.
        return record.value("SJHRK").toString();
    }

private slots:
    void init()
    {
        m_clock
            = std::make_unique<test::FixedClock>(QDateTime({ 2026, 12, 14 }, { 9, 30 }, Qt::UTC));
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        state().WorkDate = QDate(2026, 12, 14);
    }
    void cleanup()
    {
        m_tree.reset();
        m_clock.reset();
    }

    // Saving stages the record, registers no shelf number and stamps the cataloguer; a
    // title from the new-book register stays untransferred and marks its row.
    void saveStagesRecord()
    {
        // A volume without a shelf number gives no call number (the rule is the catalogue's).
        const QString key = stage("数据结构");
        // IFNULL turns a NULL call number into "(none)", so the check tells NULL apart from an
        // empty string.
        QCOMPARE(scalar(db(), "SELECT IFNULL(SSH, '(none)') FROM TSG_SMYB WHERE SJHRK = ?", { key })
                     .toString(),
            "(none)");
        QCOMPARE(scalar(db(), "SELECT BMR FROM TSG_SMYB WHERE SJHRK = ?", { key }).toString(),
            state().OperatorName);
        // Neither the shelf-number table nor the catalogue gets a row from staging.
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_ZCHK").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 0);

        execSql(db(),
            "INSERT INTO TSG_TSDJ (SJHRK, TITLE, FLH, DGRQ, BMYN) VALUES ('RKNEW', "
            "'操作系统', 'TP316', '2026-11-30', 0)");
        QSqlQuery row = execSql(db(), "SELECT * FROM TSG_TSDJ WHERE SJHRK = 'RKNEW'");
        QVERIFY(row.next());
        CatalogueRecord record = stagedRecordFromNewBook(state(), row.record());
        // A record built from the new-book register starts untransferred.
        QCOMPARE(record.value("XSZR").toBool(), false);
        record.insert("FBS", 1);
        // A mark the register cannot take fails the save whole, told: the record is not
        // left staged with its register row still offered.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE UPDATE ON TSG_TSDJ "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        // The trigger aborts the update that marks the register row; the save throws DbError and
        // the staged insert is gone too, as the count of 0 below shows.
        QVERIFY_THROWS_EXCEPTION(
            DbError, saveTitleRecord(db(), state(), TitleTables::staged(), { record, {}, true }));
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_SMYB WHERE SJHRK = 'RKNEW'").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT BMYN FROM TSG_TSDJ WHERE SJHRK = 'RKNEW'").toInt(), 0);
        execSql(db(), "DROP TRIGGER refuse");
        const CatalogueSaveOutcome saved
            = saveTitleRecord(db(), state(), TitleTables::staged(), { record, {}, true });
        // With the trigger dropped the same save marks the register row (BMYN 1) and leaves the
        // staged record untransferred.
        QVERIFY(saved.newBookMarked);
        QCOMPARE(scalar(db(), "SELECT BMYN FROM TSG_TSDJ WHERE SJHRK = 'RKNEW'").toInt(), 1);
        QCOMPARE(scalar(db(), "SELECT XSZR FROM TSG_SMYB WHERE SJHRK = 'RKNEW'").toInt(), 0);

        // The register row offered again by mistake: a new record never overwrites the one
        // stored under its key, and is refused in the window's words.
        CatalogueRecord again = record;
        again.insert("TITLE", "另一本书");
        const CatalogueSaveOutcome refused
            = saveTitleRecord(db(), state(), TitleTables::staged(), { again, {}, false, true });
        QCOMPARE(refused.status, CatalogueSaveOutcome::Status::Refused);
        QCOMPARE(refused.message, QStringLiteral("该记录的关键字已被其他图书使用，不能保存！"));
        // The stored TITLE is still the first one, not "另一本书".
        QCOMPARE(stringColumn(db(), "SELECT TITLE FROM TSG_SMYB WHERE SJHRK = 'RKNEW'"),
            QStringList { "操作系统" });
    }

    // The first transfer moves the record and its copies at once, with every field the
    // catalogue has and each copy's location; the staged record is marked transferred.
    // A repeat adds only copies entered since, and touches no other title.
    void transferMovesTitleWithCopies()
    {
        const QString key = stage("数据结构");
        addStagedCopy(db(), key, 1, barcode(1), "基本书库");
        addStagedCopy(db(), key, 2, barcode(2), "阅览室");
        execSql(db(),
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, FBS) VALUES ('RKOTHER', '别的书', "
            "'A', 1)");
        execSql(db(), "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES ('RKOTHER', 1, ?, 0)",
            { barcode(9) });

        // false: no confirmation given. The first transfer needs none and moves both copies.
        TransferOutcome outcome = transferStagedRecord(db(), key, false);
        QCOMPARE(outcome.status, TransferOutcome::Status::Transferred);
        QCOMPARE(outcome.message, QStringLiteral("转库成功!"));
        QCOMPARE(outcome.copiesAdded, 2);

        QSqlQuery staged = execSql(db(), "SELECT * FROM TSG_SMYB WHERE SJHRK = ?", { key });
        QSqlQuery catalogued = execSql(db(), "SELECT * FROM TSG_TSGC WHERE SJHRK = ?", { key });
        QVERIFY(staged.next());
        QVERIFY(catalogued.next());
        const QSqlRecord from = staged.record();
        for (int i = 0; i < from.count(); ++i) {
            const QString field = from.fieldName(i);
            // Mey is left out of the comparison, and XSZR is expected to differ: 0 in the
            // catalogue, 1 in the staged row.
            if (field == "Mey" || field == "XSZR")
                continue;
            QVERIFY2(catalogued.value(field) == staged.value(field), qPrintable(field));
        }
        QCOMPARE(catalogued.value("ZTC").toString(), "ztc");
        QCOMPARE(catalogued.value("CONTFILE").toString(), "contfile");
        QCOMPARE(catalogued.value("HDFS").toDouble(), 23.46);
        QCOMPARE(catalogued.value("XSZR").toInt(), 0);
        QCOMPARE(staged.value("XSZR").toInt(), 1);
        // Two copies were staged, so FBS is 2 in the catalogue.
        QCOMPARE(catalogued.value("FBS").toInt(), 2);
        // Releasing both queries before the next statements run on the same connection.
        staged.finish();
        catalogued.finish();
        QCOMPARE(stringColumn(db(),
                     "SELECT XH || '|' || TXMBH || '|' || CFD FROM TSG_TXM WHERE SJHRK = ? "
                     "ORDER BY XH",
                     { key }),
            QStringList({ "1|" + barcode(1) + "|基本书库", "2|" + barcode(2) + "|阅览室" }));

        // A repeat without confirmation moves nothing and asks; confirmed after a third copy is
        // staged, it adds only that copy, FBS becomes 3 and RKOTHER keeps its FBS of 1.
        outcome = transferStagedRecord(db(), key, false);
        QCOMPARE(outcome.status, TransferOutcome::Status::NeedsConfirmation);
        QCOMPARE(outcome.message, QStringLiteral("该书已转库，是否重复转库？"));
        addStagedCopy(db(), key, 3, barcode(3), "基本书库");
        outcome = transferStagedRecord(db(), key, true);
        QCOMPARE(outcome.status, TransferOutcome::Status::Transferred);
        QCOMPARE(outcome.copiesAdded, 1);
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSGC WHERE SJHRK = ?", { key }).toInt(), 3);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 2);
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSGC WHERE SJHRK = 'RKOTHER'").toInt(), 1);
    }

    // A record without a date is refused with its message and nothing is written.
    void transferNeedsDates_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("cataloguing date")
            << "BMRQ" << QStringLiteral("  当前记录的编目日期为空，系统无法转库，请补上！");
        QTest::newRow("arrival date")
            << "DGRQ" << QStringLiteral("  当前记录的到馆日期为空，系统无法转库，请补上！");
    }
    void transferNeedsDates()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        const QString key = stage("数据结构");
        addStagedCopy(db(), key, 1, barcode(1), "基本书库");
        // No WHERE clause: the one staged row has the date cleared.
        execSql(db(), QStringLiteral("UPDATE TSG_SMYB SET %1 = NULL").arg(field));
        const TransferOutcome outcome = transferStagedRecord(db(), key, false);
        QCOMPARE(outcome.status, TransferOutcome::Status::Refused);
        QCOMPARE(outcome.message, message);
        // focusField names the emptied column.
        QCOMPARE(outcome.focusField, field);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TXM").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT XSZR FROM TSG_SMYB").toInt(), 0);
    }

    // A transfer the engine refuses throws with its reason and moves nothing.
    void failedTransferMovesNothing()
    {
        const QString key = stage("数据结构");
        addStagedCopy(db(), key, 1, barcode(1), "基本书库");
        // The trigger lets the title insert through but aborts the copy insert; the catalogue
        // title must be rolled back with it.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE INSERT ON TSG_TXM BEGIN SELECT RAISE(ABORT, 'disk "
            "full'); END");
        QVERIFY_THROWS_EXCEPTION(DbError, transferStagedRecord(db(), key, false));
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TXM").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT XSZR FROM TSG_SMYB").toInt(), 0);
    }

    // Deleting a transferred staged record keeps the numbers of the catalogued copies;
    // numbers only the staged record held are given back.
    void deleteKeepsCatalogueNumbers()
    {
        const QString key = stage("数据结构");
        addStagedCopy(db(), key, 1, barcode(1), "基本书库");
        // Copy 1 reaches the catalogue; copy 2, staged afterwards, exists only in the staged
        // tables.
        QCOMPARE(
            transferStagedRecord(db(), key, false).status, TransferOutcome::Status::Transferred);
        addStagedCopy(db(), key, 2, barcode(2), "基本书库");

        // A delete the engine refuses is told after the window's words; nothing goes.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE DELETE ON TSG_SMYB BEGIN SELECT RAISE(ABORT, 'disk "
            "full'); END");
        try {
            deleteStagedRecord(db(), key);
            QFAIL("a failed delete must throw");
        } catch (const DbError &error) {
            // The error text is the window's message, a newline, then the engine's reason.
            QCOMPARE(error.text(), QStringLiteral("    预编数据删除失败！  \ndisk full"));
        }
        // Both staged copies survive the refused delete.
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_YBTXM").toInt(), 2);
        execSql(db(), "DROP TRIGGER refuse");

        deleteStagedRecord(db(), key);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_SMYB").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_YBTXM").toInt(), 0);
        // Only barcode(1) stays registered: it belongs to a catalogued copy, while barcode(2),
        // held only by the staged record, is given back.
        QCOMPARE(stringColumn(db(), "SELECT TXMBH FROM TSG_TXMCK"), QStringList { barcode(1) });
        QCOMPARE(stringColumn(db(), "SELECT TXMBH FROM TSG_TXM WHERE SJHRK = ?", { key }),
            QStringList { barcode(1) });
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC WHERE SJHRK = ?", { key }).toInt(), 1);
    }

    // Cancelling a record never saved drops the numbers entered for it; a saved one keeps
    // them.
    void cancelDiscardsOnlyUnsavedCopies()
    {
        const QString saved = stage("数据结构");
        addStagedCopy(db(), saved, 1, barcode(1), "基本书库");
        // RKNEVER has copy rows but no TSG_SMYB row, standing for a record never saved.
        execSql(db(), "INSERT INTO TSG_YBTXM (SJHRK, XH, TXMBH) VALUES ('RKNEVER', 1, ?)",
            { barcode(2) });
        execSql(db(), "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('RKNEVER', 1, ?)",
            { barcode(2) });
        // Discarding the saved key keeps its copy; discarding RKNEVER removes its rows from both
        // tables.
        discardUnsavedTitle(db(), TitleTables::staged(), saved);
        discardUnsavedTitle(db(), TitleTables::staged(), "RKNEVER");
        QCOMPARE(stringColumn(db(), "SELECT TXMBH FROM TSG_TXMCK"), QStringList { barcode(1) });
        QCOMPARE(stringColumn(db(), "SELECT TXMBH FROM TSG_YBTXM"), QStringList { barcode(1) });
    }

    // The count of a period: records with a title catalogued in it, per operator.
    void countsPerCataloguer()
    {
        // Only ZL has a user row here; 离职者 has a record but no user row and is not expected among
        // cataloguerNames.
        execSql(db(), "INSERT INTO tsgyh (BJ, USERNAME, MENUCODE) VALUES ('1', 'ZL', '张丽')");
        auto add = [&](const char *key, const char *who, const char *day, const QVariant &title) {
            execSql(db(),
                "INSERT INTO TSG_SMYB (SJHRK, TITLE, BMR, BMRQ, FLH) VALUES (?, ?, ?, ?, 'A')",
                { QString::fromLatin1(key), title, QString::fromUtf8(who),
                    QString::fromLatin1(day) });
        };
        add("K1", "张丽", "2026-12-01", "一");
        add("K2", "张丽", "2026-12-10", "二");
        add("K3", "张丽", "2026-12-11", "三");
        add("K4", "系统管理员", "2026-12-05", "四");
        add("K5", "离职者", "2026-12-05", "五");
        add("K6", "系统管理员", "2026-12-06", QVariant(QMetaType(QMetaType::QString)));
        QCOMPARE(cataloguerNames(db()), QStringList({ "系统管理员", "张丽" }));
        QStringList counts;
        // In the period 张丽 has K1 and K2, with K3 after its end; 系统管理员 has K4, while K6 has a NULL
        // title and is not counted; 离职者's K5 gives no entry at all.
        for (const CataloguerCount &c :
            countByCataloguer(db(), QDate(2026, 12, 1), QDate(2026, 12, 10)))
            counts << c.cataloguer + "=" + QString::number(c.records);
        counts.sort();
        QCOMPARE(counts, QStringList({ "张丽=2", "系统管理员=1" }));

        const SearchStatement mine = stagedRecordsCondition("张丽", true);
        // With K1 marked transferred, the condition built for 张丽 with true matches only K2 and K3.
        execSql(db(), "UPDATE TSG_SMYB SET XSZR = 1 WHERE SJHRK = 'K1'");
        QCOMPARE(
            stringColumn(db(), "SELECT SJHRK FROM TSG_SMYB WHERE " + mine.sql + " ORDER BY SJHRK",
                mine.values),
            QStringList({ "K2", "K3" }));
    }

    // The sample library's conversion under way and its written-off copies keep the
    // rules the program relies on.
    void sampleLibraryStagingAndWriteOffs()
    {
        generateSampleLibrary(db(), SampleLibrarySize { 120, 5, 12 });
        const auto count = [this](const char *sql) { return scalar(db(), sql).toInt(); };
        // The counts expected below are the ones this SampleLibrarySize produces.
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_SMYB"), 12);
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_SMYB WHERE XSZR = 1"), 4);
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TSGC"), 124);
        // Every staged number is registered once, under its record.
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_YBTXM Y LEFT JOIN TSG_TXMCK K ON K.TXMBH = "
                       "Y.TXMBH AND K.SJHRK = Y.SJHRK WHERE K.Mey IS NULL"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM (SELECT TXMBH FROM TSG_TXMCK GROUP BY TXMBH HAVING "
                       "COUNT(*) > 1)"),
            0);
        // A transferred record is in the catalogue with all its copies; a repeat adds none.
        const QString key
            = scalar(db(), "SELECT SJHRK FROM TSG_SMYB WHERE XSZR = 1 ORDER BY Mey").toString();
        const TransferOutcome again = transferStagedRecord(db(), key, true);
        QCOMPARE(again.status, TransferOutcome::Status::Transferred);
        QCOMPARE(again.copiesAdded, 0);
        // The first untransferred record transfers without confirmation.
        const QString open
            = scalar(db(), "SELECT SJHRK FROM TSG_SMYB WHERE XSZR = 0 ORDER BY Mey").toString();
        QCOMPARE(
            transferStagedRecord(db(), open, false).status, TransferOutcome::Status::Transferred);

        // Written-off copies (ZXNO set) exist, and none has JCYES = 1 or lacks a ZXDATE.
        QVERIFY(count("SELECT COUNT(*) FROM TSG_TXM WHERE IFNULL(ZXNO, '') <> ''") > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TXM WHERE IFNULL(ZXNO, '') <> '' AND (JCYES = 1 "
                       "OR ZXDATE IS NULL)"),
            0);
    }
};

QTEST_MAIN(TestRetroConversion)
#include "tst_retro_conversion.moc"
