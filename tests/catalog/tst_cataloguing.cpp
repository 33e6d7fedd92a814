/*
 * Qt tests for cataloguing, run against a fresh library database made by TestTree for each test
 * function, opened as the super user, with a FixedClock and a work date of 2026-12-14. Some tests
 * check pure rules such as class numbers and ISBN checks, with the ISBN publisher split also
 * compared to python-stdnum. The rest drive the save, delete, locate and cleanup calls on the
 * database. Refusals and engine failures are checked by comparing a snapshot of the touched tables
 * before and after. Engine failures are forced with SQLite triggers that RAISE(ABORT, 'disk
 * full').
 */
#include "catalog/accession_numbers.h"
#include "catalog/cataloguing.h"
#include "catalog/unsaved_titles.h"

#include "admin/publishers.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "sample_library.h"
#include "test_tree.h"

#include <QProcess>
#include <QSqlRecord>
#include <QtTest>

using namespace lectora;

namespace {

// Inserts one register row whose catalogued flag goes into BMYN; 0 and a null QVariant both leave
// the row offered as a new book, and 1 keeps it out. Author, ISBN, publisher, place, class TP393,
// price 39.8 and extent are the same for every row, so searches can only tell rows apart by key or
// title.
void addRegisterRow(
    QSqlDatabase db, const QString &key, const QString &title, const QVariant &catalogued)
{
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TSDJ (SJHRK, TITLE, DYZRZ, ISBN, CBS, CBD, FLH, YDJG, "
                       "YSJS, DGRQ, BMYN, ZKYN) VALUES (?, ?, '谢希仁', '7-121-12345-6', "
                       "'电子工业出版社', '北京', 'TP393', 39.8, '350页', '2026-11-30', ?, 0)"),
        { key, title, catalogued });
}

// Everything a save may touch, to compare before and after.
QStringList snapshot(QSqlDatabase db)
{
    // Each table is flattened to sorted strings so two snapshots compare with QCOMPARE. IFNULL is
    // needed because in SQLite a NULL joined with || makes the whole string NULL, so a title with
    // no SSH would otherwise drop out of the compared text.
    return stringColumn(db,
               "SELECT SJHRK || '|' || IFNULL(TITLE,'') || '|' || IFNULL(SSH,'') FROM TSG_TSGC "
               "ORDER BY SJHRK")
        + stringColumn(db, "SELECT FLH || '|' || XH || '|' || ZCBZ FROM TSG_ZCHK ORDER BY FLH, XH")
        + stringColumn(db, "SELECT SJHRK || '|' || IFNULL(BMYN,'') FROM TSG_TSDJ ORDER BY SJHRK");
}

// Runs a built search and returns its first row, or an empty QSqlRecord when nothing matches,
// whose values then read as invalid QVariants.
QSqlRecord firstRow(QSqlDatabase db, const SearchStatement &statement)
{
    QSqlQuery q = execSql(db, statement.sql, statement.values);
    return q.next() ? q.record() : QSqlRecord();
}

} // namespace

namespace {

// Group and publisher of an ISBN as python-stdnum hyphenates it by the ISBN agency's
// range table: an oracle independent of our own ranges.
QString agencyPublisherPrefix(const QString &isbn)
{
    // The ISBN goes in as argv[1] rather than into the script text, so the script stays fixed
    // whatever is tested.
    QProcess python;
    python.start(lectora::test::outsideTool(QStringLiteral("python3")),
        { QStringLiteral("-c"),
            QStringLiteral("import sys; from stdnum import isbn; "
                           "print(isbn.format(sys.argv[1], convert=False))"),
            isbn });
    // A failure returns python's error output as the prefix, so the QCOMPARE in isbn() fails and
    // shows why.
    if (!python.waitForFinished() || python.exitCode() != 0)
        return QStringLiteral("python3-stdnum failed: ") + python.readAllStandardError();
    // For example, output "978-7-04-039626-3" splits into five parts; dropping "978" leaves group
    // "7" and publisher "04", giving "7-04", while an ISBN-10 such as "7-5053-3940-0" already has
    // four parts.
    QStringList parts = QString::fromLatin1(python.readAllStandardOutput().trimmed()).split('-');
    if (parts.size() == 5)
        parts.removeFirst(); // 978
    // Any other part count yields an empty string, which never equals a group-7 prefix and so
    // fails the comparison.
    return parts.size() == 4 ? parts.at(0) + QLatin1Char('-') + parts.at(1) : QString();
}

} // namespace

// Test functions run in declaration order; init and cleanup wrap each one, so no rows carry over
// from one test to the next.
class TestCataloguing : public QObject
{
    Q_OBJECT

private:
    // Replaced in every init, so each test sees a new database.
    std::unique_ptr<test::TestTree> m_tree;
    // Created before the tree in init and destroyed after it in cleanup, so the clock outlives
    // everything the tree opens.
    std::unique_ptr<test::FixedClock> m_clock;
    QSqlDatabase db() const { return m_tree->db(); }
    AppState &state() { return m_tree->state(); }

    // A title with one copy, ready to save.
    CatalogueRecord title(const QString &name, const QString &classNumber, const QString &shelf)
    {
        // Starts from a blank record with no previous title and sets only the fields the save
        // checks need. FBS is set to 1 copy, so a test that wants the copies check to fire must
        // overwrite FBS, as saveChecks does.
        CatalogueRecord record = newTitleRecord(state(), {}, false);
        record.insert("TITLE", name);
        record.insert("FLH", classNumber);
        record.insert("PJH", shelf);
        record.insert("FBS", 1);
        return record;
    }

private slots:
    // The work date matches the fixed clock's day, which is why dates such as BMRQ come out as
    // "2026-12-14" below.
    void init()
    {
        m_clock
            = std::make_unique<test::FixedClock>(QDateTime({ 2026, 12, 14 }, { 9, 30 }, Qt::UTC));
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        state().WorkDate = QDate(2026, 12, 14);
        // The shelf-number mode is set per test because the tree starts without it; the SSH values
        // expected below, such as "TP393/1", are made under this mode.
        state().ShelfNoMode = "1";
    }
    // Reverses init's order: tree first, then clock.
    void cleanup()
    {
        m_tree.reset();
        m_clock.reset();
    }

    // Letters L, M, W and Y are refused even with digits after them; a leading digit, lower case
    // and the empty string are refused too.
    void classNumber_data()
    {
        QTest::addColumn<QString>("classNumber");
        QTest::addColumn<bool>("valid");
        for (const char *ok : { "A", "K825", "N", "TP311.13", "V", "X", "Z" })
            QTest::newRow(ok) << ok << true;
        for (const char *bad : { "L1", "M", "W2", "Y", "1A", "tp311", "" })
            QTest::newRow(*bad ? bad : "empty") << bad << false;
    }
    void classNumber()
    {
        QFETCH(QString, classNumber);
        QFETCH(bool, valid);
        QCOMPARE(isValidClassNumber(classNumber), valid);
    }

    // Rows follow the order the checks fire: "no copies first" has an empty title and class, yet
    // reports FBS, so copies are checked first. Zero copies count as none, and a title of only a
    // space counts as empty.
    void saveChecks_data()
    {
        QTest::addColumn<QVariant>("copies");
        QTest::addColumn<QString>("titleText");
        QTest::addColumn<QString>("classNumber");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no copies first") << QVariant() << ""
                                         << ""
                                         << "复本数不能为空,请输入登记号!"
                                         << "FBS";
        QTest::newRow("zero copies") << QVariant(0) << "书"
                                     << "TP"
                                     << "复本数不能为空,请输入登记号!"
                                     << "FBS";
        QTest::newRow("no title") << QVariant(2) << " "
                                  << ""
                                  << "正题名不能为空!"
                                  << "TITLE";
        QTest::newRow("no class") << QVariant(2) << "书"
                                  << ""
                                  << "分类号不能为空!"
                                  << "FLH";
        QTest::newRow("class starts with M") << QVariant(2) << "书"
                                             << "M1"
                                             << "分类号号错误，请重新输入。按ESC键取消！"
                                             << "FLH";
        QTest::newRow("all good") << QVariant(2) << "书"
                                  << "TP311"
                                  << ""
                                  << "";
    }
    void saveChecks()
    {
        QFETCH(QVariant, copies);
        QFETCH(QString, titleText);
        QFETCH(QString, classNumber);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        CatalogueRecord record = title(titleText, classNumber, "");
        // Overwrites the single copy set by title(), including with an invalid QVariant for the
        // first row.
        record.insert("FBS", copies);
        const QStringList before = snapshot(db());
        const CatalogueSaveOutcome outcome
            = saveTitleRecord(db(), state(), TitleTables::catalogue(), { record, {}, false });
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.focusField, focus);
        // Saved status and an empty message must go together; any message means a refusal.
        QCOMPARE(outcome.status == CatalogueSaveOutcome::Status::Saved, message.isEmpty());
        // A refused save must change no row in any of the three snapshot tables.
        if (!message.isEmpty())
            QCOMPARE(snapshot(db()), before);
    }

    // Hyphenated input is split where the hyphens are, so a prefix is reported even for an invalid
    // ISBN, as with "7-5053-3940-1" and "X-111". Unhyphenated input is split only by group 7's
    // publisher ranges, so other groups and other EAN prefixes give an empty prefix.
    void isbn_data()
    {
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ISBN-10 hyphenated") << "7-5053-3940-0" << true << "7-5053";
        QTest::newRow("check character X") << "7-111-12345-X" << true << "7-111";
        QTest::newRow("lower-case x") << "0-201-61622-x" << true << "0-201";
        QTest::newRow("wrong check digit") << "7-5053-3940-1" << false << "7-5053";
        QTest::newRow("ISBN-13 hyphenated") << "978-7-111-12345-3" << true << "7-111";
        // Without hyphens (as a scanner sends them) group 7's publisher ranges split them.
        QTest::newRow("two-digit publisher") << "9787040396263" << true << "7-04";
        QTest::newRow("two-digit publisher, ISBN-10") << "702000220X" << true << "7-02";
        QTest::newRow("three-digit publisher") << "9787302224464" << true << "7-302";
        QTest::newRow("four-digit publisher, ISBN-10") << "7505339400" << true << "7-5053";
        QTest::newRow("four-digit publisher") << "9787532731084" << true << "7-5327";
        QTest::newRow("five-digit publisher") << "9787806234563" << true << "7-80623";
        QTest::newRow("six-digit publisher") << "9787900000125" << true << "7-900000";
        QTest::newRow("hyphen after 978 only") << "978-7040396263" << true << "7-04";
        QTest::newRow("ISBN-13 wrong check digit") << "9787505339409" << false << "7-5053";
        // Ranges not known: no prefix, so no publisher is looked up.
        QTest::newRow("other group without hyphens") << "9780201616224" << true << "";
        QTest::newRow("ISBN-13 other prefix") << "9777505339408" << false << "";
        QTest::newRow("letter in a part") << "7-111-1234A-X" << false << "7-111";
        QTest::newRow("X not last") << "X-111-12345-7" << false << "X-111";
        QTest::newRow("too short") << "7-111-123-4" << false << "7-111";
    }
    // Only valid ISBNs with a group-7 prefix are sent to python-stdnum; the test needs that
    // module, and other rows never start python.
    void isbn()
    {
        QFETCH(QString, isbn);
        QFETCH(bool, valid);
        QFETCH(QString, prefix);
        const IsbnCheck check = checkIsbn(isbn);
        QCOMPARE(check.valid, valid);
        QCOMPARE(check.publisherPrefix, prefix);
        if (valid && prefix.startsWith(QLatin1String("7-"))) {
            LECTORA_REQUIRE_PYTHON_MODULE("stdnum");
            QCOMPARE(prefix, agencyPublisherPrefix(isbn));
        }
    }

    // Each row checks that the typed text is matched as plain text. "0%" finds only "100%纯棉"; if %
    // were a wildcard it would also find "1000种纯棉". "_" finds only "a_b" where a wildcard would
    // also find "axb". The title and author boxes combine with AND: "纯棉" fits two titles, but "鲁"
    // leaves only the one by 鲁迅.
    void duplicateCheck_data()
    {
        QTest::addColumn<QString>("titleText");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all boxes empty")
            << ""
            << ""
            << "" << QStringList { "100%纯棉", "1000种纯棉", "a_b", "axb" };
        QTest::newRow("percent taken literally") << "0%"
                                                 << ""
                                                 << "" << QStringList { "100%纯棉" };
        QTest::newRow("underscore taken literally") << "_"
                                                    << ""
                                                    << "" << QStringList { "a_b" };
        QTest::newRow("backslash taken literally") << "\\"
                                                   << ""
                                                   << "" << QStringList();
        QTest::newRow("quote is a value") << "' OR '1'='1"
                                          << ""
                                          << "" << QStringList();
        QTest::newRow("boxes joined with AND") << "纯棉"
                                               << "鲁"
                                               << "" << QStringList { "1000种纯棉" };
        // A lower-case x finds the ISBN stored with an upper-case X, so the ISBN box ignores
        // letter case.
        QTest::newRow("ISBN upper case") << ""
                                         << ""
                                         << "x" << QStringList { "a_b" };
    }
    void duplicateCheck()
    {
        QFETCH(QString, titleText);
        QFETCH(QString, author);
        QFETCH(QString, isbn);
        QFETCH(QStringList, found);
        // Key, title, author and ISBN per row; RK3 and RK4 have empty author, and RK4 an empty
        // ISBN, passed through textValue.
        const char *rows[][4] = { { "RK1", "100%纯棉", "巴金", "7-111-1" },
            { "RK2", "1000种纯棉", "鲁迅", "7-111-2" }, { "RK3", "a_b", "", "7-111-12345-X" },
            { "RK4", "axb", "", "" } };
        for (const auto &r : rows)
            execSql(db(),
                "INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, ISBN, FLH) VALUES (?, ?, ?, ?, 'I')",
                { r[0], QString::fromUtf8(r[1]), textValue(QString::fromUtf8(r[2])),
                    textValue(r[3]) });
        // The fourth search field is left empty, so only the three boxes of each row filter.
        SearchStatement statement = duplicateCheckStatement({ titleText, author, isbn, {} });
        // replace changes statement.sql in place, which is why statement is not const; it expects
        // the built SQL to start with "SELECT *" so only the titles are compared.
        QCOMPARE(
            stringColumn(db(), statement.sql.replace("SELECT *", "SELECT TITLE"), statement.values),
            found);
    }

    void newBookPickAndTakeOver()
    {
        // Two waiting rows, one with BMYN 0 and one with BMYN null, and one already catalogued.
        addRegisterRow(db(), "RKNEW1", "计算机网络", 0);
        addRegisterRow(db(), "RKNEW2", "操作系统", QVariant());
        addRegisterRow(db(), "RKOLD", "数据结构", 1);
        const auto offered = [this] {
            SearchStatement s = newBookStatement({});
            return stringColumn(db(), s.sql.replace("SELECT *", "SELECT SJHRK"), s.values);
        };
        QCOMPARE(offered(), (QStringList { "RKNEW1", "RKNEW2" }));
        // Author "谢" and ISBN "121" fit every row made by addRegisterRow, so only the title part
        // "网络" singles out RKNEW1.
        const SearchStatement byTitle = newBookStatement({ "网络", "谢", "121", "" });
        const QSqlRecord row = firstRow(db(), byTitle);
        QCOMPARE(row.value("SJHRK").toString(), QStringLiteral("RKNEW1"));

        // The register row is mapped into catalogue fields: publisher CBS becomes CBZ, extent YSJS
        // becomes YJCS, price YDJG becomes HDFS, the order date is kept, and BMRQ takes the work
        // date.
        CatalogueRecord record = recordFromNewBook(state(), row);
        QCOMPARE(record.value("SJHRK").toString(), QStringLiteral("RKNEW1"));
        QCOMPARE(record.value("CBZ").toString(), QStringLiteral("电子工业出版社"));
        QCOMPARE(record.value("YJCS").toString(), QStringLiteral("350页"));
        QCOMPARE(record.value("HDFS").toDouble(), 39.8);
        QCOMPARE(record.value("BMRQ").toString(), QStringLiteral("2026-12-14"));
        QCOMPARE(record.value("DGRQ").toString(), QStringLiteral("2026-11-30"));
        QCOMPARE(record.value("XSZR").toBool(), true);

        // A refused save leaves the register row offered.
        CatalogueSaveRequest request { record, {}, true };
        // The taken-over record has not yet been given the PJH and FBS values added below, and the
        // save is refused.
        QCOMPARE(saveTitleRecord(db(), state(), TitleTables::catalogue(), request).status,
            CatalogueSaveOutcome::Status::Refused);
        // A refused save must not mark the register row, so both rows are still offered.
        QCOMPARE(offered(), (QStringList { "RKNEW1", "RKNEW2" }));

        request.record.insert("PJH", "1");
        request.record.insert("FBS", 1);
        const CatalogueSaveOutcome saved
            = saveTitleRecord(db(), state(), TitleTables::catalogue(), request);
        // A successful save from a register row reports newBookMarked and sets its BMYN, so only
        // RKNEW2 stays offered.
        QCOMPARE(saved.status, CatalogueSaveOutcome::Status::Saved);
        QVERIFY(saved.newBookMarked);
        QCOMPARE(offered(), QStringList { "RKNEW2" });
        // SSH joins class and shelf as "TP393/1"; BMR is filled with the super user's name.
        QCOMPARE(stringColumn(db(),
                     "SELECT SSH || '|' || BMR || '|' || XSZR || '|' || HDFS FROM TSG_TSGC WHERE "
                     "SJHRK = 'RKNEW1'"),
            QStringList { "TP393/1|系统管理员|1|39.8" });

        // A register row offered again by mistake never overwrites the title stored from it.
        execSql(db(), "UPDATE TSG_TSDJ SET BMYN = 0 WHERE SJHRK = 'RKNEW1'");
        // The copy keeps the key RKNEW1, which now has a stored title, so adding it again must be
        // refused however the register row reads.
        CatalogueSaveRequest again = request;
        again.record.insert("TITLE", "另一本书");
        again.adding = true;
        const QStringList before = snapshot(db());
        const CatalogueSaveOutcome refused
            = saveTitleRecord(db(), state(), TitleTables::catalogue(), again);
        QCOMPARE(refused.status, CatalogueSaveOutcome::Status::Refused);
        QCOMPARE(refused.message, QStringLiteral("该记录的关键字已被其他图书使用，不能保存！"));
        QCOMPARE(snapshot(db()), before);
        QCOMPARE(stringColumn(db(), "SELECT TITLE FROM TSG_TSGC WHERE SJHRK = 'RKNEW1'"),
            QStringList { "计算机网络" });
    }

    // Each row names a table and event where a trigger aborts, covering the three writes a save
    // from the register makes.
    void failingSaveLeavesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("storing the shelf number") << "TSG_ZCHK"
                                                  << "INSERT";
        QTest::newRow("storing the title") << "TSG_TSGC"
                                           << "INSERT";
        QTest::newRow("marking the register row") << "TSG_TSDJ"
                                                  << "UPDATE";
    }
    void failingSaveLeavesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        addRegisterRow(db(), "RKNEW1", "计算机网络", 0);
        // A shelf-register row already present must survive the rolled-back save unchanged.
        execSql(db(), "INSERT INTO TSG_ZCHK (FLH, XH, ZCBZ) VALUES ('TP393', 4, '1')");
        execSql(db(),
            QStringLiteral(
                "CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                .arg(event, table));
        const QStringList before = snapshot(db());

        // Shelf 5 differs from the stored 4, so the save inserts a new TSG_ZCHK row and the INSERT
        // trigger is reached.
        CatalogueRecord record = recordFromNewBook(state(), firstRow(db(), newBookStatement({})));
        record.insert("PJH", "5");
        record.insert("FBS", 1);
        // The engine's message must come out as a DbError, and the snapshot must equal the one
        // before, so earlier writes were undone too.
        try {
            saveTitleRecord(db(), state(), TitleTables::catalogue(), { record, {}, true });
            QFAIL("a failed save must throw");
        } catch (const DbError &error) {
            QCOMPARE(error.text(), QStringLiteral("disk full"));
        }
        QCOMPARE(snapshot(db()), before);
    }

    void editMovesTheShelfNumber()
    {
        // Saving registers TP311 shelf 1 in TSG_ZCHK; the returned record carries the stored key,
        // so the edit below updates that title.
        const CatalogueRecord first = saveTitleRecord(
            db(), state(), TitleTables::catalogue(), { title("书一", "TP311", "1"), {}, false })
                                          .record;
        CatalogueRecord edited = first;
        edited.insert("FLH", "TP312");
        edited.insert("PJH", "1");
        edited.insert("JS", "2");
        // The ShelfRegistration names the class and shelf held before the edit. The save must drop
        // TP311|1 and register TP312|1, leaving one register row and one title.
        const CatalogueSaveOutcome outcome = saveTitleRecord(db(), state(),
            TitleTables::catalogue(), { edited, ShelfRegistration { "TP311", "1" }, false });
        QCOMPARE(outcome.status, CatalogueSaveOutcome::Status::Saved);
        QCOMPARE(
            stringColumn(db(), "SELECT FLH || '|' || XH FROM TSG_ZCHK"), QStringList { "TP312|1" });
        // With JS set, SSH gains a third part: "TP312/1/2".
        QCOMPARE(stringColumn(db(), "SELECT SSH FROM TSG_TSGC"), QStringList { "TP312/1/2" });
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 1);
    }

    void shelfNumberNotANumberIsRefused()
    {
        // A shelf number "3a-1" is refused before anything is written, focus goes to PJH, and the
        // message quotes the "3a" part.
        const QStringList before = snapshot(db());
        const CatalogueSaveOutcome outcome = saveTitleRecord(
            db(), state(), TitleTables::catalogue(), { title("书", "TP311", "3a-1"), {}, false });
        QCOMPARE(outcome.status, CatalogueSaveOutcome::Status::Refused);
        QCOMPARE(outcome.focusField, QStringLiteral("PJH"));
        QVERIFY(outcome.message.contains(QStringLiteral("3a")));
        QCOMPARE(snapshot(db()), before);
    }

    void startingRecords()
    {
        CatalogueRecord previous = title("前一本", "TP311", "7");
        previous.insert("DGRQ", "2026-01-05");
        previous.insert("KB", "16");
        previous.insert("WXLX", "专著");
        // Copying from a previous record keeps DGRQ and PJH and gets a fresh "RK" key and the work
        // date as BMRQ. KB is not copied: it comes out as "32", not the previous "16". WXLX and
        // FBS are left out.
        const CatalogueRecord copied = newTitleRecord(state(), previous, true);
        QVERIFY(copied.value("SJHRK").toString().startsWith(QStringLiteral("RK")));
        QCOMPARE(copied.value("DGRQ").toString(), QStringLiteral("2026-01-05"));
        QCOMPARE(copied.value("BMRQ").toString(), QStringLiteral("2026-12-14"));
        QCOMPARE(copied.value("KB").toString(), QStringLiteral("32"));
        QCOMPARE(copied.value("PJH").toString(), QStringLiteral("7"));
        QVERIFY(!copied.contains("WXLX"));
        QVERIFY(!copied.contains("FBS"));
        // Without copying, DGRQ falls back to the work date.
        QCOMPARE(newTitleRecord(state(), previous, false).value("DGRQ").toString(),
            QStringLiteral("2026-12-14"));

        // A record started from typed search text gets a key without the "RK" start, and the
        // fourth text goes into CBM.
        const CatalogueRecord typed = typedTitleRecord(state(), { "新书", "鲁迅", "7-1", "丛书" });
        QVERIFY(!typed.value("SJHRK").toString().startsWith(QStringLiteral("RK")));
        QCOMPARE(typed.value("CBM").toString(), QStringLiteral("丛书"));

        saveTitleRecord(
            db(), state(), TitleTables::catalogue(), { title("原书", "TP311", "1"), {}, false });
        // An empty duplicate search matches every title, and only the one just saved exists, so it
        // is the first row.
        const CatalogueRecord duplicate
            = recordFromDuplicate(state(), firstRow(db(), duplicateCheckStatement({})));
        QVERIFY(duplicate.value("SJHRK").toString().startsWith(QStringLiteral("RK")));
        QCOMPARE(duplicate.value("TITLE").toString(), QStringLiteral("原书"));
        QCOMPARE(duplicate.value("PJH").toString(), QStringLiteral("1"));
        // Taken from a duplicate, the price starts at 0 and ZD gets "平装本", while title and shelf
        // are copied.
        QCOMPARE(duplicate.value("HDFS").toDouble(), 0.0);
        QCOMPARE(duplicate.value("ZD").toString(), QStringLiteral("平装本"));
    }

    // Typed text is trimmed and zero-padded on the left to 15 characters, so " 1234 " and
    // "000000000001234" find the same copy. An exact-case match wins ("Ab123" finds RKAB2);
    // otherwise case is ignored ("ab123" finds RKAB). An unknown barcode falls back to the given
    // field with the padded text, so "99" becomes "000000000000099" under TITLE.
    void locateByPaddedBarcode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("short barcode of a copy") << " 1234 "
                                                 << "SJHRK"
                                                 << "RKLOC";
        QTest::newRow("full barcode") << "000000000001234"
                                      << "SJHRK"
                                      << "RKLOC";
        QTest::newRow("lower case finds its copy") << "ab123"
                                                   << "SJHRK"
                                                   << "RKAB";
        QTest::newRow("exact case first") << "Ab123"
                                          << "SJHRK"
                                          << "RKAB2";
        QTest::newRow("unknown barcode") << "99"
                                         << "TITLE"
                                         << "000000000000099";
    }
    void locateByPaddedBarcode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, value);
        execSql(db(),
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH) VALUES ('RKLOC', 1, '000000000001234'), "
            "('RKAB', 1, '0000000000AB123'), ('RKAB2', 1, '0000000000Ab123')");
        // The last argument is the field to search when no copy has that barcode.
        const LocateTarget target = locateByBarcode(db(), state(), typed, "TITLE");
        QCOMPARE(target.field, field);
        QCOMPARE(target.value, value);
    }

    void deleteAndCancel()
    {
        CatalogueRecord record = title("围城", "I246", "");
        record.insert("PJH", "1");
        record = saveTitleRecord(db(), state(), TitleTables::catalogue(), { record, {}, false })
                     .record;
        const QString key = record.value("SJHRK").toString();
        // Each copy entry is barcode, location and lent flag; both copies start not lent.
        QCOMPARE(
            saveCopies(db(), key, { { "001", "基本书库", false }, { "002", "基本书库", false } })
                .status,
            SaveCopiesOutcome::Status::Saved);
        QCOMPARE(deleteTitleQuestion("围城"), QStringLiteral("确认删除图书《围城》的记录吗?"));

        // A stored title keeps its copies when an edit is cancelled.
        discardUnsavedTitle(db(), TitleTables::catalogue(), key);
        QCOMPARE(readCopies(db(), key).size(), 2);

        // With copy 002 on loan, the delete stops with status Lent and a message naming that copy,
        // and the title stays.
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = '002'");
        DeleteTitleOutcome outcome = deleteCatalogueRecord(db(), state(), key);
        QCOMPARE(outcome.status, DeleteTitleOutcome::Status::Lent);
        QCOMPARE(outcome.message, QStringLiteral("  图书《围城》002已经借出， 不能删除！  "));
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 1);

        // A delete the engine refuses is told after the window's words; nothing goes.
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 0");
        // The trigger makes the engine refuse the title's delete after the lent-copy check has
        // passed.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE DELETE ON TSG_TSGC BEGIN SELECT RAISE(ABORT, 'disk "
            "full'); END");
        try {
            deleteCatalogueRecord(db(), state(), key);
            QFAIL("a failed delete must throw");
        } catch (const DbError &error) {
            // The window's failure text comes first, then a newline, then the engine's text.
            QCOMPARE(error.text(), QStringLiteral("    馆藏数据删除失败！  \ndisk full"));
        }
        // Copies and title are both still there, so the delete was undone as one unit.
        QCOMPARE(readCopies(db(), key).size(), 2);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 1);
        execSql(db(), "DROP TRIGGER refuse");
        // A successful delete also clears the title's copies, their TSG_TXMCK rows and its shelf
        // registration, so all four tables sum to 0.
        outcome = deleteCatalogueRecord(db(), state(), key);
        QCOMPARE(outcome.status, DeleteTitleOutcome::Status::Deleted);
        QCOMPARE(scalar(db(),
                     "SELECT (SELECT COUNT(*) FROM TSG_TSGC) + (SELECT COUNT(*) FROM TSG_TXM) + "
                     "(SELECT COUNT(*) FROM TSG_TXMCK) + (SELECT COUNT(*) FROM TSG_ZCHK)")
                     .toInt(),
            0);

        // A new title never stored loses the copies entered for it.
        QCOMPARE(saveCopies(db(), "RKNEVER", { { "003", "基本书库", false } }).status,
            SaveCopiesOutcome::Status::Saved);
        // A removal the engine refuses throws and leaves the copies as they were.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE DELETE ON TSG_TXM BEGIN SELECT RAISE(ABORT, 'disk "
            "full'); END");
        // Discarding an unsaved title's copies must throw and keep its TSG_TXMCK row when the
        // engine refuses.
        QVERIFY_THROWS_EXCEPTION(
            DbError, discardUnsavedTitle(db(), TitleTables::catalogue(), "RKNEVER"));
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TXMCK WHERE SJHRK = 'RKNEVER'").toInt(), 1);
        execSql(db(), "DROP TRIGGER refuse");
        // After the trigger is gone the same discard removes the copy from both TSG_TXM and
        // TSG_TXMCK.
        discardUnsavedTitle(db(), TitleTables::catalogue(), "RKNEVER");
        QCOMPARE(
            scalar(db(), "SELECT (SELECT COUNT(*) FROM TSG_TXM) + (SELECT COUNT(*) FROM TSG_TXMCK)")
                .toInt(),
            0);
    }
    // The copies of a title never saved go when the cleanup runs, except one a reader holds:
    // it stays with its number and its loan, and its title stays noted, so that the copy
    // goes once it is back.
    void cleanupKeepsALentCopyOfATitleNeverSaved()
    {
        // RKNEVER has three copies but no title in TSG_TSGC.
        QCOMPARE(saveCopies(db(), "RKNEVER",
                     { { "001", "基本书库", false }, { "002", "基本书库", false },
                         { "003", "基本书库", false } })
                     .status,
            SaveCopiesOutcome::Status::Saved);
        // An open loan (HSBJ 0) plus JCYES 1 marks copy 002 as held by a reader.
        execSql(db(),
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, JSDATE, HSDATE, HSBJ) VALUES ('LT1', "
            "'0000000123', '002', '2026-12-01', '2026-12-31', 0)");
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = '002'");

        // QTest fails the test if this info message is not logged, so its exact text is checked as
        // well.
        QTest::ignoreMessage(QtInfoMsg,
            "lectora: 删除了从未保存的新书目 RKNEVER 留下的复本 001,003；已借出的 002 留待归还");
        UnsavedCopiesRemoval removal = removeCopiesOfUnsavedTitles(db());
        QCOMPARE(removal.copies, (QStringList { "001", "003" }));
        QCOMPARE(removal.lentKept, QStringList { "002" });
        // The kept copy now reads back as lent; its TSG_TXMCK row and its open loan are left
        // untouched.
        QCOMPARE(readCopies(db(), "RKNEVER"), (QList<CopyEntry> { { "002", "基本书库", true } }));
        QCOMPARE(stringColumn(db(), "SELECT TXMBH FROM TSG_TXMCK WHERE SJHRK = 'RKNEVER'"),
            QStringList { "002" });
        QCOMPARE(
            stringColumn(db(), "SELECT TXMBH FROM TSG_TSLT WHERE HSBJ = 0"), QStringList { "002" });

        // Returned, it goes at the next cleanup, and the title's note with it.
        execSql(db(), "UPDATE TSG_TSLT SET HSBJ = 1");
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 0");
        // Once the loan is closed and the lent flag cleared, the next run removes 002.
        QTest::ignoreMessage(QtInfoMsg, "lectora: 删除了从未保存的新书目 RKNEVER 留下的复本 002");
        removal = removeCopiesOfUnsavedTitles(db());
        QCOMPARE(removal.copies, QStringList { "002" });
        QVERIFY(readCopies(db(), "RKNEVER").isEmpty());
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TXMCK WHERE SJHRK = 'RKNEVER'").toInt(), 0);
        // With no copies left, the title is also gone from TSG_UNSAVEDTITLE.
        QCOMPARE(stringColumn(db(), "SELECT SJHRK FROM TSG_UNSAVEDTITLE"), QStringList());
    }

    void sampleLibraryKeepsTheRules()
    {
        // The generated library must have 150 titles, the count checked next.
        generateSampleLibrary(db(), SampleLibrarySize { 150, 7 });
        const auto count
            = [this](const char *sql) { return scalar(db(), QString::fromUtf8(sql)).toInt(); };
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TSGC"), 150);
        // No copy may point at a title that does not exist.
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TXM T LEFT JOIN TSG_TSGC C ON C.SJHRK = T.SJHRK "
                       "WHERE C.SJHRK IS NULL"),
            0);
        // Every copy needs a TSG_TXMCK row matching on barcode, key and sequence; the count check
        // after it rules out extra check rows.
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TXM T LEFT JOIN TSG_TXMCK K ON K.TXMBH = T.TXMBH "
                       "AND K.SJHRK = T.SJHRK "
                       "AND K.XH = T.XH WHERE K.Mey IS NULL"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TXMCK"), count("SELECT COUNT(*) FROM TSG_TXM"));
        // Each title's FBS must equal the number of its copies.
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TSGC C WHERE FBS <> (SELECT COUNT(*) FROM TSG_TXM "
                       "T WHERE T.SJHRK = C.SJHRK)"),
            0);
        // Barcodes must be exactly 15 characters, all digits; GLOB '*[^0-9]*' matches any barcode
        // with a non-digit.
        QCOMPARE(
            count(
                "SELECT COUNT(*) FROM TSG_TXM WHERE LENGTH(TXMBH) <> 15 OR TXMBH GLOB '*[^0-9]*'"),
            0);
        // SSH must be FLH/PJH, and each title must hold at least one character outside printable
        // ASCII, space to tilde; a title of plain ASCII counts as a break.
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TSGC WHERE SSH <> FLH || '/' || PJH OR NOT TITLE "
                       "GLOB '*[^ -~]*'"),
            0);
        // Cataloguing finds each title's publisher by its ISBN.
        QSqlQuery titles = execSql(db(), "SELECT ISBN, CBZ, CBD FROM TSG_TSGC");
        while (titles.next()) {
            const IsbnCheck isbn = checkIsbn(titles.value(0).toString());
            QVERIFY(isbn.valid);
            const std::optional<Publisher> publisher
                = findPublisherByPrefix(db(), isbn.publisherPrefix);
            QVERIFY(publisher);
            QCOMPARE(publisher->name, titles.value(1).toString());
            QCOMPARE(publisher->place, titles.value(2).toString());
        }

        // The shelf-number register is what the titles hold.
        const QString classNumber
            = scalar(db(), "SELECT FLH FROM TSG_TSGC ORDER BY Mey LIMIT 1").toString();
        const int highest = scalar(
            db(), "SELECT MAX(CAST(PJH AS INTEGER)) FROM TSG_TSGC WHERE FLH = ?", { classNumber })
                                .toInt();
        QCOMPARE(NextSequenceNo(db(), state(), classNumber), QString::number(highest + 1));

        // Repeats the validity check with the ISBN as the failure text, so a bad one is named.
        QSqlQuery isbns = execSql(db(), "SELECT ISBN FROM TSG_TSGC");
        while (isbns.next())
            QVERIFY2(
                checkIsbn(isbns.value(0).toString()).valid, qPrintable(isbns.value(0).toString()));

        // Waiting new books are offered; those already catalogued are not.
        SearchStatement waiting = newBookStatement({});
        const QStringList offered
            = stringColumn(db(), waiting.sql.replace("SELECT *", "SELECT SJHRK"), waiting.values);
        // At least three register rows must still be waiting.
        QVERIFY(offered.size() >= 3);
        // No register row that still reads as waiting may have a catalogued title with its key.
        QCOMPARE(count("SELECT COUNT(*) FROM TSG_TSDJ D JOIN TSG_TSGC C ON C.SJHRK = D.SJHRK WHERE "
                       "IFNULL(D.BMYN, 0) = 0"),
            0);
        // At least one register row must be marked catalogued and its title carry XSZR 1.
        QVERIFY(count("SELECT COUNT(*) FROM TSG_TSDJ D JOIN TSG_TSGC C ON C.SJHRK = D.SJHRK AND "
                      "C.XSZR = 1 WHERE D.BMYN = 1")
            > 0);

        // The same seed makes the same library.
        const QString other = m_tree->root() + QStringLiteral("temp/again.sqlite");
        {
            // A second database under the tree's temp folder, on its own connection name,
            // generated with the same size.
            QSqlDatabase again = openDatabaseFile(QStringLiteral("again"), other, true);
            createLibraryDatabase(again, QStringLiteral("x"));
            generateSampleLibrary(again, SampleLibrarySize { 150, 7 });
            const char *sql
                = "SELECT SJHRK || TITLE || ISBN || FLH || FBS FROM TSG_TSGC ORDER BY Mey";
            // Key, title, ISBN, class and copy count per title must be the same in both databases.
            QCOMPARE(stringColumn(again, sql), stringColumn(db(), sql));
        }
        // The block has already destroyed the local handle, so no QSqlDatabase copy of it is alive
        // when this connection name is closed.
        closeDatabase(QStringLiteral("again"));
    }
};

// Runs the tests with a QCoreApplication and no GUI; the .moc include supplies the Q_OBJECT code
// for this class, declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCataloguing)
#include "tst_cataloguing.moc"
