/*
 * Tests of DataReorganisation and its window, run against a TestTree opened as super user and
 * usually filled with a sample library. Each test dumps tables, index names, statistics or
 * sequences before a run, changes or damages something, runs the reorganisation and compares the
 * same dumps and the run's log lines afterwards. The damage cases write straight into the library
 * file between closing and reopening the tree's databases. The window cases watch messages through
 * ScriptedInteraction and the window's deletion through a QPointer.
 */
#include "maintenance/data_reorganisation.h"
#include "maintenance/data_reorganisation_window.h"
#include "maintenance_fixture.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/statement_progress.h"
#include "platform/table_schema.h"
#include "sample_library.h"
#include "test_tree.h"

#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;
using maintenance::DataReorganisation;

class TestReorganisation : public QObject
{
    Q_OBJECT

private:
    // Names of the table's indexes, sorted so lists taken before and after a run compare equal
    // whatever order they were made in; "sql IS NOT NULL" leaves out the indexes SQLite makes by
    // itself for constraints, whose sql is null.
    QStringList indexesOf(QSqlDatabase db, const QString &table)
    {
        return stringColumn(db,
            "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
            "AND sql IS NOT NULL ORDER BY name",
            { table });
    }

    // The pages of `name` (a table or an index) in the library file, root first.
    QList<qint64> pagesOf(QSqlDatabase db, const QString &name, const QString &pageType)
    {
        QList<qint64> pages;
        // Page numbers in dbstat count from 1, which is why the caller seeks to (pageno - 1) *
        // page_size to reach a page in the file.
        QSqlQuery query = execSql(db,
            "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = ? ORDER BY pageno",
            { name, pageType });
        while (query.next())
            pages << query.value(QStringLiteral("pageno")).toLongLong();
        return pages;
    }

    // The engine's own check of the whole file; a page it cannot even read stops it.
    static QString integrity(QSqlDatabase db)
    {
        // Catching DbError turns a failed check into text, so a caller compares against "ok"
        // instead of being stopped by an exception.
        try {
            return stringColumn(db, "PRAGMA integrity_check").join('\n');
        } catch (const DbError &error) {
            return error.text();
        }
    }

private slots:
    void rebuildsEveryTableKeepingItsRows()
    {
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 30, 7, 0 });
        const QStringList tables = libraryTables(tree.db());
        const auto before = dumpTables(tree.db(), tables);
        // With this index gone beforehand, the rebuild has to make it again for the check below to
        // pass.
        execSql(tree.db(), "DROP INDEX \"TSG_TXM_Index2\"");

        DataReorganisation reorganisation(tree.db());
        QVERIFY(reorganisation.run());
        const QStringList log = reorganisation.log();
        QCOMPARE(log.first(), QStringLiteral("---------------正在整理---------------"));
        QCOMPARE(log.last(), QStringLiteral("---------------整理完毕---------------"));
        QVERIFY(log.contains(QStringLiteral("  图书条码 ... OK!")));
        QVERIFY(log.contains(QStringLiteral("  读者 ... OK!")));
        // No log line may mention 字段字典.
        QVERIFY(!log.join('\n').contains(QStringLiteral("字段字典")));
        QCOMPARE(dumpTables(tree.db(), tables), before);
        // The lost index is back.
        QVERIFY(indexesOf(tree.db(), "TSG_TXM").contains("TSG_TXM_Index2"));
        // New rows still take keys after the old ones.
        execSql(tree.db(), "INSERT INTO TSG_DZBM (BMDH, BMMC) VALUES ('ZZ', '新部门')");
        // The new row's key must exceed the old row count: if the table had 7 rows keyed 1 to 7,
        // the insert must get 8 or more, not a key counted again from 1.
        QVERIFY(scalar(tree.db(), "SELECT MAX(Mey) FROM TSG_DZBM").toInt()
            > before.value("TSG_DZBM").size());
    }

    // The planner's statistics and each table's last AUTOINCREMENT key are as they were
    // before the run: a key of a deleted row is not given again, and a table that never
    // had a row gets no sequence row.
    void statisticsAndSequencesAreKept()
    {
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 30, 7, 0 });
        // Deleting the row with the highest key leaves the sequence above MAX(Mey), so a rebuild
        // that took the sequence from the remaining rows would differ from seqBefore.
        execSql(tree.db(), "DELETE FROM TSG_TSLT WHERE Mey = (SELECT MAX(Mey) FROM TSG_TSLT)");
        // ANALYZE fills sqlite_stat1, giving the comparison something to lose.
        execSql(tree.db(), "ANALYZE");
        const char *statistics = "SELECT tbl, idx, stat FROM sqlite_stat1 ORDER BY tbl, idx";
        const char *sequences = "SELECT name, seq FROM sqlite_sequence ORDER BY name";
        // Joins the first three columns of each row; sqlite_sequence has only two, so value(2) is
        // invalid there and its lines end in '|'.
        const auto rows = [&](const char *sql) {
            QStringList lines;
            QSqlQuery q = execSql(tree.db(), sql);
            while (q.next())
                lines << q.value(0).toString() + '|' + q.value(1).toString() + '|'
                        + q.value(2).toString();
            return lines;
        };
        const QStringList statsBefore = rows(statistics);
        const QStringList seqBefore = rows(sequences);
        // These lower bounds keep the comparisons from passing on empty tables of statistics or
        // sequences.
        QVERIFY(statsBefore.size() > 20);
        QVERIFY(seqBefore.size() > 3);

        DataReorganisation reorganisation(tree.db());
        QVERIFY(reorganisation.run());
        QCOMPARE(rows(statistics), statsBefore);
        QCOMPARE(rows(sequences), seqBefore);
    }

    // The tables are rebuilt away from the window's thread and its connection: the window
    // goes on moving while one step of the engine takes seconds.
    void windowRebuildsOnAConnectionOfItsOwn()
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction ui;
        QPointer<DataReorganisationWindow> window = new DataReorganisationWindow(tree.db());
        window->show();
        QMutex guard;
        int copiesHere = 0;
        QThread *here = QThread::currentThread();
        // Counts INSERT statements run on the test's own thread; the mutex is needed because the
        // listener is also called from whatever thread the window's run uses.
        setStatementListener([&](QStringView sql) {
            const QMutexLocker lock(&guard);
            if (sql.startsWith(u"INSERT INTO") && QThread::currentThread() == here)
                ++copiesHere;
        });
        // Clears the listener when the test ends, so it never runs with the captured locals gone.
        const auto stop = qScopeGuard([] { setStatementListener({}); });
        QTest::mouseClick(window->BitBtnOk, Qt::LeftButton);
        // Delivers the window's pending deferred delete, so a window that closed itself after
        // success shows as a null QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        // A single message (the success text) shows the run had finished by the time the click
        // returned.
        QCOMPARE(ui.texts().size(), 1);
        QCOMPARE(copiesHere, 0);
        // The same rebuild on the window's connection is seen copying its tables.
        DataReorganisation(tree.db()).run();
        QVERIFY(copiesHere > 10);
    }

    void dictionaryThatGainedAndLostAFieldKeepsTheRows()
    {
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 20, 3, 0 });
        const auto before = dumpTable(tree.db(), "TSG_READER");
        QVERIFY(!before.isEmpty());
        // YXNO leaves the dictionary and DHHM joins it, so the rebuilt table must lose one column
        // and gain another.
        execSql(tree.db(), "DELETE FROM fsysdata WHERE Ftable = 'TSG_READER' AND Ffield = 'YXNO'");
        execSql(tree.db(),
            "INSERT INTO fsysdata (KEY, Fsystem, Ftable, Ffield, Ftype, Flength, Fdec, Fcname) "
            "VALUES (99999, 'TSG', 'TSG_READER', 'DHHM', 'A', 20, 0, '电话')");

        DataReorganisation reorganisation(tree.db());
        QVERIFY(reorganisation.run());
        const auto after = dumpTable(tree.db(), "TSG_READER");
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QStringList expected;
            for (const QString &cell : before.at(i))
                if (!cell.startsWith("YXNO="))
                    expected << cell;
            // Each row keeps its other "FIELD=value" cells in order, without YXNO, and ends with
            // the new field, which is empty.
            expected << "DHHM=<null>";
            QCOMPARE(after.at(i), expected);
        }
    }

    // A page of a table's index or of the table itself overwritten on the disk. A
    // damaged index is made anew from the rows, which the table still holds whole, and the
    // file passes the engine's integrity check; rows that cannot be read are told as
    // beyond the reorganisation, to be restored from a backup, and are left as they are.
    void damagedPageIsMendedOrToldTruly_data()
    {
        QTest::addColumn<QString>("object"); // what the damaged page belongs to
        QTest::addColumn<QString>("pageType"); // of dbstat: "leaf", "internal"
        QTest::addColumn<char>("fill"); // the bytes written over the page
        QTest::addColumn<bool>("mended");
        // Each row names the object to damage, its dbstat page type, the byte written over the
        // whole page and whether the run should repair it.
        QTest::newRow("leaf of an index, noise") << "TSG_DZBM_Index2"
                                                 << "leaf" << char(0x5A) << true;
        QTest::newRow("root of a unique index, zeros") << "TSG_DZBM_Index1"
                                                       << "internal" << char(0) << true;
        QTest::newRow("leaf of the table, noise") << "TSG_DZBM"
                                                  << "leaf" << char(0x5A) << false;
    }
    void damagedPageIsMendedOrToldTruly()
    {
        QFETCH(QString, object);
        QFETCH(QString, pageType);
        QFETCH(char, fill);
        QFETCH(bool, mended);
        TestTree tree;
        tree.openAsSuperUser();
        QList<QVariantList> rows;
        // 3000 rows make the table and its indexes span many pages, internal ones included; the
        // BMMC formula varies the names so their order is not that of BMDH.
        for (int i = 0; i < 3000; ++i)
            rows << QVariantList { QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')),
                QStringLiteral("部门名称%1").arg(i * 7919 % 3001) };
        insertRows(tree.db(), "TSG_DZBM", { "BMDH", "BMMC" }, rows);
        const auto before = dumpTable(tree.db(), "TSG_DZBM");
        const QStringList indexes = indexesOf(tree.db(), "TSG_DZBM");
        // The object must be one of the table's own indexes or the table itself.
        QVERIFY(indexes.contains(object) || object == "TSG_DZBM");
        const QList<qint64> pages = pagesOf(tree.db(), object, pageType);
        QVERIFY2(!pages.isEmpty(), qPrintable(object));
        const qint64 pageSize = scalar(tree.db(), "PRAGMA page_size").toLongLong();
        // The WAL is checkpointed and the connections closed so the page overwritten below is the
        // one the engine reads after reopening.
        checkpointIntoFile(tree.db());
        tree.data().closeDatabases();
        {
            QFile file(tsgFile(tree.state().DataDir));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Picks a middle page: with five pages found, pages.at(2) is overwritten.
            QVERIFY(file.seek((pages.at(pages.size() / 2) - 1) * pageSize));
            QCOMPARE(file.write(QByteArray(pageSize, fill)), pageSize);
        }
        tree.openAsSuperUser();
        // The damage must be visible to the engine before the run, or the test would prove
        // nothing.
        QVERIFY(integrity(tree.db()) != "ok");

        DataReorganisation reorganisation(tree.db());
        const bool ok = reorganisation.run();
        const QString log = reorganisation.log().join('\n');
        // A damaged TSG_DZBM must not stop the other tables from being rebuilt.
        QVERIFY2(log.contains(QStringLiteral("  读者 ... OK!")), qPrintable(log));
        if (mended) {
            QVERIFY2(ok, qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("  读者部门 ... OK!")), qPrintable(log));
            // The mended table counts as rebuilt, and the file is compacted after it.
            QCOMPARE(reorganisation.rebuiltTables(),
                int(log.count(QStringLiteral(" ... OK!"))) - 1); // less the compaction's line
            QVERIFY2(log.contains(QStringLiteral("\n  压缩数据库文件 ... OK!\n")), qPrintable(log));
            QCOMPARE(integrity(tree.db()), QStringLiteral("ok"));
            QCOMPARE(dumpTable(tree.db(), "TSG_DZBM"), before);
            QCOMPARE(indexesOf(tree.db(), "TSG_DZBM"), indexes);
            // The indexes find the rows again.
            QCOMPARE(
                scalar(tree.db(), "SELECT BMMC FROM TSG_DZBM WHERE BMDH = 'B02999'").toString(),
                QStringLiteral("部门名称%1").arg(2999 * 7919 % 3001));
            return;
        }
        // A damaged table page cannot be repaired: the run fails, says to restore the table from a
        // backup and does not pass it off as a bad index.
        QVERIFY(!ok);
        QVERIFY2(log.contains(
                     QStringLiteral("  TSG_DZBM 数据已损坏，整理数据修不好，请从备份恢复这个表!")),
            qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("  TSG_DZBM 索引无效!")), qPrintable(log));
    }

    void missingTableIsMadeEmpty()
    {
        TestTree tree;
        tree.openAsSuperUser();
        // With the table gone, the run must recreate it from the dictionary, empty.
        execSql(tree.db(), "DROP TABLE TSG_DZYY");
        DataReorganisation reorganisation(tree.db());
        QVERIFY(reorganisation.run());
        QVERIFY(tableExists(tree.db(), "TSG_DZYY"));
        QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM TSG_DZYY").toInt(), 0);
    }

    void failedTableKeepsItsRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("line");
        QTest::newRow("field of an unknown type holding data")
            << "UPDATE fsysdata SET Ftype = 'X' WHERE Ftable = 'TSG_TSGC' AND Ffield = 'TITLE'"
            << "TSG_TSGC"
            << "  TSG_TSGC 索引无效!";
        // By the row's name, the dictionary now asks for a unique index on LXMC, while the copy
        // made below gives every LXMC value twice.
        QTest::newRow("unique index over duplicate rows")
            << "UPDATE fsysinde SET findex1 = '!LXMC' WHERE ftable = 'TSG_LTCS'"
            << "TSG_LTCS"
            << "  TSG_LTCS 索引无效!";
        QTest::newRow("table without dictionary rows")
            << "DELETE FROM fsysdata WHERE Ftable = 'TSG_DZBM'"
            << "TSG_DZBM"
            << "  TSG_DZBM 缺数据字典!";
    }

    void failedTableKeepsItsRows()
    {
        QFETCH(QString, change);
        QFETCH(QString, table);
        QFETCH(QString, line);
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 20, 5, 0 });
        // Doubles TSG_LTCS: each copy gets a new LXBH starting with 'X' but keeps its LXMC.
        execSql(
            tree.db(), "INSERT INTO TSG_LTCS (LXBH, LXMC) SELECT 'X' || LXBH, LXMC FROM TSG_LTCS");
        const auto before = dumpTable(tree.db(), table);
        const QStringList indexes = indexesOf(tree.db(), table);
        QVERIFY(!before.isEmpty());
        execSql(tree.db(), change);

        DataReorganisation reorganisation(tree.db());
        QVERIFY(!reorganisation.run());
        const QStringList log = reorganisation.log();
        QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
        // The line before the closing frame counts the tables left untouched, here one.
        QCOMPARE(log.at(log.size() - 2), QStringLiteral("  1 个表没有整理，它们的数据保持原样。"));
        // Here every " ... OK!" line is a rebuilt table; unlike the mended case, no compaction
        // line is counted against it.
        QCOMPARE(
            reorganisation.rebuiltTables(), int(log.filter(QStringLiteral(" ... OK!")).size()));
        QCOMPARE(dumpTable(tree.db(), table), before);
        QCOMPARE(indexesOf(tree.db(), table), indexes);
        // The others were rebuilt all the same.
        QVERIFY(reorganisation.log().contains(QStringLiteral("  读者 ... OK!")));
    }

    // A full disk is told as such under the short text of every table it stops, the
    // tables keep their rows, and the end of the log counts what was left undone.
    void fullDiskIsToldUnderTheShortText()
    {
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 60, 20, 0 });
        checkpointIntoFile(tree.db());
        // FullDiskLibrary copies the library onto a small file system; when it cannot be set up,
        // the test is skipped.
        FullDiskLibrary full(tsgFile(tree.state().DataDir));
        if (!full.isReady())
            LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
        const auto before = dumpTable(full.db(), "TSG_READER");
        DataReorganisation reorganisation(full.db());
        QVERIFY(!reorganisation.run());
        const QStringList log = reorganisation.log();
        const qsizetype at = log.indexOf(QRegularExpression("^  \\S+ 索引无效!$"));
        QVERIFY2(at > 0, qPrintable(log.join('\n')));
        // The reason follows on the next line, deeper indented, naming the database file that
        // could not be written.
        QCOMPARE(log.at(at + 1),
            QStringLiteral("    磁盘已满，写不进数据库文件“%1”。请腾出磁盘空间后再做。")
                .arg(full.db().databaseName()));
        // Every table the full disk stopped must be counted in the summary line.
        const int failed = log.filter(QRegularExpression(" 索引无效!$")).size();
        QCOMPARE(log.at(log.size() - 2),
            QStringLiteral("  %1 个表没有整理，它们的数据保持原样。").arg(failed));
        QCOMPARE(log.last(), QStringLiteral("---------------整理完毕---------------"));
        QCOMPARE(dumpTable(full.db(), "TSG_READER"), before);
    }

    void tableInUseIsLeftAlone()
    {
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 10, 5, 0 });
        const auto before = dumpTable(tree.db(), "TSG_TSGC");
        // A fetched row keeps a read statement open on TSG_TSGC, and the run must report that
        // table as in use instead of rebuilding it.
        QSqlQuery reading(tree.db());
        QVERIFY(reading.exec("SELECT * FROM TSG_TSGC"));
        QVERIFY(reading.next());
        DataReorganisation reorganisation(tree.db());
        QVERIFY(!reorganisation.run());
        QVERIFY(reorganisation.log().contains(QStringLiteral("  TSG_TSGC 正在使用!")));
        // Assigning an empty query ends the open statement before the table is dumped.
        reading = QSqlQuery();
        QCOMPARE(dumpTable(tree.db(), "TSG_TSGC"), before);
    }

    void windowClosesAfterASuccessAndStaysAfterAFailure()
    {
        TestTree tree;
        tree.openAsSuperUser();
        // Same tree both times: the dictionary rows deleted for the failing pass stay deleted.
        for (bool fail : { false, true }) {
            if (fail)
                execSql(tree.db(), "DELETE FROM fsysdata WHERE Ftable = 'TSG_DZBM'");
            ScriptedInteraction ui;
            QPointer<DataReorganisationWindow> window = new DataReorganisationWindow(tree.db());
            window->show();
            QVERIFY(window->Memo1->toPlainText().isEmpty());
            // The window tells the tables its log shows rebuilt.
            qsizetype rebuilt = 0;
            // Counts lines ending in " OK!" followed by a newline each time the memo changes; the
            // success message must name that same number.
            connect(window->Memo1, &QPlainTextEdit::textChanged, window,
                [&] { rebuilt = window->Memo1->toPlainText().count(QStringLiteral(" OK!\n")); });
            QTest::mouseClick(window->BitBtnOk, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!fail) {
                QVERIFY(rebuilt > 10);
                QCOMPARE(ui.texts(),
                    QStringList {
                        QStringLiteral("整理数据成功结束！共整理了%1个数据表。").arg(rebuilt) });
                QVERIFY(window.isNull());
                continue;
            }
            // A failure is told by the log the window keeps open, without a message.
            QCOMPARE(ui.texts(), QStringList());
            // After a failure the window stays open and the test owns it, hence the explicit
            // delete below.
            QVERIFY(!window.isNull());
            QVERIFY(
                window->Memo1->toPlainText().contains(QStringLiteral("  TSG_DZBM 缺数据字典!")));
            QVERIFY(
                window->Memo1->toPlainText().endsWith(QStringLiteral("整理完毕---------------")));
            delete window;
        }
    }
};

QTEST_MAIN(TestReorganisation)
#include "tst_reorganisation.moc"
