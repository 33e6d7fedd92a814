// Backup, restore, reorganisation and text exchange on a large library:
//   maintenance_bench --db FILE [--titles N]
// FILE is a library database, e.g. the one `circulation_bench --db FILE` leaves (1,000,000
// copies, 100,000 readers, 5,000,000 loans by default); when it does not exist a sample
// library of N titles is made there. The library is copied first; FILE is not changed.
// Prints one JSON line per figure, each followed by its peers in the same run: "gzip -1"
// and "gunzip" of the same table files for the compression and the expansion, the sqlite3
// shell's ".restore" of the same library, and the restore's floor in the shell (below),
// for the restore, the same rebuild of TSG_TXM in
// the shell for the reorganisation, and for the text exchange of TSG_TSLT the shell's CSV
// output and its ".import" of that CSV (indexes made after the rows, as ours are).
// The backup window's list of table lengths beside one dbstat pass over the file in the
// shell, and the integrity check of lent copies without a loan at 20,000 and 60,000 lent
// copies (fewer on a small library) beside the same statements in the shell.
#include "bench_library.h"
#include "maintenance/backup_set.h"
#include "maintenance/data_exchange.h"
#include "maintenance/integrity_check.h"
#include "maintenance/table_files.h"
#include "maintenance/table_rebuild.h"
#include "peak_memory.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <malloc.h>

using namespace lectora;
using namespace lectora::maintenance;

namespace {

void report(const QString &name, double seconds, qint64 bytes, qint64 items = 0)
{
    FigureLine(name)
        .decimal(QStringLiteral("seconds"), seconds, 3)
        .number(QStringLiteral("bytes"), bytes)
        .decimal(QStringLiteral("mb_per_second"), seconds > 0 ? bytes / seconds / 1e6 : 0, 1)
        .number(QStringLiteral("items"), items)
        .withPeakKb()
        .print();
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

double shellSeconds(const QString &shell, const QStringList &arguments, const QByteArray &input)
{
    return timed([&] {
        QProcess sqlite;
        sqlite.setStandardOutputFile(QProcess::nullDevice());
        sqlite.start(shell, arguments);
        sqlite.waitForStarted();
        sqlite.write(input);
        sqlite.closeWriteChannel();
        sqlite.waitForFinished(-1);
    });
}

void besideFloor(const QString &name, double seconds, double floorSeconds, qint64 items)
{
    FigureLine(name)
        .decimal(QStringLiteral("seconds"), seconds, 3)
        .number(QStringLiteral("items"), items)
        .decimal(QStringLiteral("sqlite3_floor_seconds"), floorSeconds, 3)
        .decimal(QStringLiteral("ratio"), floorSeconds > 0 ? seconds / floorSeconds : 0, 2)
        .withPeakKb()
        .print();
}

// Lends copies with open loans, or returns loans, until `lent` copies are lent, then runs the check
// of lent copies without a loan, and its statements in the shell beside it.
void integrityCheckAt(
    const QString &library, qint64 lent, const QString &shell, const QString &workFile)
{
    QSqlDatabase db = openDatabaseFile(QStringLiteral("lend"), library, false);
    const qint64 already
        = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE IFNULL(JCYES, 0) <> 0"))
              .toLongLong();
    if (lent > already) {
        Transaction transaction(db);
        execSql(db,
            QStringLiteral("CREATE TEMP TABLE more AS SELECT TXMBH FROM TSG_TXM "
                           "WHERE IFNULL(JCYES, 0) = 0 AND TXMBH IS NOT NULL LIMIT ?"),
            { lent - already });
        execSql(db,
            QStringLiteral("INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, JSDATE, HSBJ) "
                           "SELECT 'BENCH' || rowid, '0000000001', TXMBH, '2026-12-01', 0 "
                           "FROM temp.more"));
        execSql(db,
            QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH IN (SELECT TXMBH FROM "
                           "temp.more)"));
        execSql(db, QStringLiteral("DROP TABLE temp.more"));
        transaction.commit();
    } else if (lent < already) {
        // Fewer: the loans of the others are returned.
        Transaction transaction(db);
        execSql(db,
            QStringLiteral("CREATE TEMP TABLE back AS SELECT TXMBH FROM TSG_TXM "
                           "WHERE IFNULL(JCYES, 0) <> 0 LIMIT ?"),
            { already - lent });
        execSql(db,
            QStringLiteral("UPDATE TSG_TSLT SET HSBJ = 1 WHERE IFNULL(HSBJ, 0) = 0 AND TXMBH IN "
                           "(SELECT TXMBH FROM temp.back)"));
        execSql(db,
            QStringLiteral("UPDATE TSG_TXM SET JCYES = 0 WHERE TXMBH IN (SELECT TXMBH FROM "
                           "temp.back)"));
        execSql(db, QStringLiteral("DROP TABLE temp.back"));
        transaction.commit();
    }
    const qint64 nowLent
        = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE IFNULL(JCYES, 0) <> 0"))
              .toLongLong();
    QFile::remove(workFile);
    attachDatabase(db, workFile, kTsgTmp);
    int found = 0;
    const double seconds = timed([&] {
        maintenance::IntegrityCheck check(db);
        found = check.run(maintenance::IntegrityCheckKind::LentCopiesWithoutLoan).count;
    });
    db = QSqlDatabase();
    closeDatabase(QStringLiteral("lend"));
    double floorSeconds = -1;
    if (!shell.isEmpty()) {
        QFile::remove(workFile);
        const QStringList script { QStringLiteral("ATTACH '%1' AS W;").arg(workFile),
            QStringLiteral("CREATE TABLE W.o (TXMBH TEXT);"),
            QStringLiteral("INSERT INTO W.o SELECT DISTINCT t.TXMBH FROM TSG_TXM t JOIN TSG_TSLT "
                           "l ON l.TXMBH = t.TXMBH WHERE IFNULL(t.JCYES, 0) <> 0 AND "
                           "IFNULL(l.HSBJ, 0) = 0;"),
            QStringLiteral("CREATE INDEX W.o_TXMBH ON o (TXMBH);"),
            QStringLiteral("CREATE TABLE W.r (TXMBH TEXT, TITLE TEXT, SSH TEXT, ISBN TEXT, "
                           "PJH TEXT, JCYES INTEGER);"),
            QStringLiteral("INSERT INTO W.r SELECT t.TXMBH, c.TITLE, c.SSH, c.ISBN, c.PJH, "
                           "t.JCYES FROM TSG_TXM t LEFT JOIN TSG_TSGC c ON c.SJHRK = t.SJHRK "
                           "WHERE IFNULL(t.JCYES, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM W.o o "
                           "WHERE o.TXMBH = t.TXMBH) ORDER BY t.TXMBH;"),
            QStringLiteral("SELECT COUNT(*) FROM W.r;") };
        floorSeconds = shellSeconds(shell, { library }, script.join(QLatin1Char('\n')).toUtf8());
    }
    QFile::remove(workFile);
    FigureLine(QStringLiteral("integrity_lent_copies_without_loan"))
        .decimal(QStringLiteral("seconds"), seconds, 3)
        .number(QStringLiteral("lent_copies"), nowLent)
        .number(QStringLiteral("found"), found)
        .decimal(QStringLiteral("sqlite3_floor_seconds"), floorSeconds, 3)
        .decimal(QStringLiteral("ratio"), floorSeconds > 0 ? seconds / floorSeconds : 0, 2)
        .withPeakKb()
        .print();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine options(app,
        { titlesOption(QStringLiteral("2000"), QStringLiteral("Titles of a new sample library.")) },
        BenchCommandLine::LibraryFile::Option, QStringLiteral("Library file."));
    const QString source = options.libraryFile(QStringLiteral("source.sqlite"));
    try {
        openBenchLibrary(
            QStringLiteral("make"), source, SampleLibrarySize { options.titles(), 1, 0 });
        closeDatabase(QStringLiteral("make"));
        const QString library = options.temporaryPath(QStringLiteral("tsg.sqlite"));
        {
            QSqlDatabase db = openDatabaseFile(QStringLiteral("copy"), source, false);
            execSql(db, QStringLiteral("VACUUM INTO ?"), { library });
        }
        closeDatabase(QStringLiteral("copy"));
        QSqlDatabase db = openDatabaseFile(QStringLiteral("TSG"), library, false);
        const QList<BackupTable> tables = backupTables(db);
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));

        // The backup window's list as it opens: each table file's length.
        qint64 listed = 0;
        QStringList names;
        for (const BackupTable &t : tables)
            names << t.table;
        const double listSeconds = timed([&] {
            for (const qint64 length : tableFileLengths(db, names))
                listed += length;
        });
        besideFloor(QStringLiteral("backup_list_lengths"), listSeconds,
            shell.isEmpty() ? -1
                            : shellSeconds(shell, { library },
                                "SELECT name, SUM(pgsize) FROM dbstat GROUP BY name;"),
            tables.size());

        const QString filesDir = options.temporaryPath(QStringLiteral("files"));
        QDir().mkpath(filesDir);
        QList<TableFile> files;
        qint64 total = 0;
        double seconds = timed([&] { files = writeTableFiles(library, tables, filesDir); });
        QStringList paths;
        for (const TableFile &f : files) {
            total += f.length;
            paths << f.path;
        }
        report(QStringLiteral("backup_table_files"), seconds, total, files.size());

        const QString stream = options.temporaryPath(QStringLiteral("stream"));
        qint64 compSize = 0;
        seconds = timed([&] { compSize = compressFiles(paths, stream); });
        report(QStringLiteral("backup_compress"), seconds, total, compSize);
        const QString gzipped = options.temporaryPath(QStringLiteral("files.gz"));
        const double gzipSeconds = timed([&] {
            QProcess gzip;
            gzip.setStandardOutputFile(gzipped);
            gzip.start(QStringLiteral("gzip"),
                QStringList { QStringLiteral("-1"), QStringLiteral("-c") } + paths);
            gzip.waitForFinished(-1);
        });
        report(QStringLiteral("gzip_1_same_files"), gzipSeconds, total);
        const double gunzipSeconds = timed([&] {
            QProcess gunzip;
            gunzip.setStandardOutputFile(QProcess::nullDevice());
            gunzip.start(QStringLiteral("gunzip"), { QStringLiteral("-c"), gzipped });
            gunzip.waitForFinished(-1);
        });
        QFile::remove(gzipped);

        BackupManifest manifest;
        manifest.BACKUPTIME = QStringLiteral("2026-12-14 12:00:00");
        for (const TableFile &f : files)
            manifest.files << BackupFileEntry { f.table + QStringLiteral(".DB"), f.description,
                f.length };
        manifest.FILECOUNT = files.size();
        manifest.TOTALSIZE = total;
        manifest.COMPSIZE = compSize;
        const QString volume = options.temporaryPath(QStringLiteral("volume"));
        QDir().mkpath(volume);
        VolumeWriting writing;
        writing.freeBytes = diskFreeProbe();
        seconds = timed([&] {
            writeVolumes(volume, compressBytes(manifest.text()), stream, compSize, false, writing);
        });
        report(QStringLiteral("backup_write_volume"), seconds, compSize);
        for (const QString &path : paths)
            QFile::remove(path);

        const QString expanded = options.temporaryPath(QStringLiteral("expanded"));
        QDir().mkpath(expanded);
        QStringList restored;
        seconds
            = timed([&] { restored = readVolumes(volume, manifest, expanded, VolumeReading {}); });
        report(QStringLiteral("restore_expand"), seconds, total);
        report(QStringLiteral("gunzip_same_files"), gunzipSeconds, total);
        for (int i = 0; i < files.size(); ++i)
            files[i].path = restored.at(i);
        const Dictionary restoredDictionary = Dictionary::fromDatabase(db);
        seconds = timed([&] {
            for (const TableFile &f : files)
                isSoundTableFile(
                    f.path, f.table, columnsARestoreNeeds(*restoredDictionary.table(f.table)));
        });
        report(QStringLiteral("restore_check_files"), seconds, total);
        // The floor starts from the library as the restore finds it.
        const QString floorLibrary = options.temporaryPath(QStringLiteral("floor.sqlite"));
        execSql(db, QStringLiteral("VACUUM INTO ?"), { floorLibrary });
        // The sorter's threads as the operator's machine has them (its cores, or those
        // the run is pinned to).
        const int threads = QThread::idealThreadCount();
        // As the operator's restore runs it: told of each table and, for the large ones,
        // of their rows (counted first) as they go in.
        qint64 progressCalls = 0;
        const double restoreSeconds = timed([&] {
            restoreTableFiles(library, files,
                options.temporaryPath(QStringLiteral("staging.sqlite")),
                options.temporaryPath(QStringLiteral("safety.sqlite")),
                [&progressCalls](const RestoreStep &step) {
                    progressCalls += QStringLiteral("%1/%2 %3 %4 %5")
                                         .arg(step.table)
                                         .arg(step.tables)
                                         .arg(step.description)
                                         .arg(step.rows)
                                         .arg(step.copied)
                                         .isEmpty()
                        ? 0
                        : 1;
                });
        });
        double floorSeconds = -1;
        if (!shell.isEmpty()) {
            // The restore's floor, the same work in the sqlite3 shell with the same engine
            // settings (sorter threads, fast drops): the largest table files attached where
            // they lie and the rest gathered in a work file first, as the engine attaches
            // only ten files; the safety copy of the library as it stands, page by page
            // into a file of its own, synced, as the restore keeps one before it replaces
            // anything; then in one transaction, made durable at its commit, each table
            // dropped, made again as the restore made it, its rows copied and the same
            // indexes made after them.
            QList<int> bySize;
            for (int i = 0; i < files.size(); ++i)
                bySize << i;
            std::stable_sort(bySize.begin(), bySize.end(), [&files](int a, int b) {
                return QFileInfo(files.at(a).path).size() > QFileInfo(files.at(b).path).size();
            });
            const int room = 10;
            const int direct = files.size() <= room ? int(files.size()) : room - 1;
            const QString staging = options.temporaryPath(QStringLiteral("floor-staging.sqlite"));
            // The library as the program keeps it, in write-ahead log mode (its copy above
            // left that mode), with the restore's own commit: the log synced at the commit
            // and copied back into the file later, by the program's background checkpointer
            // (here by nobody: the shell leaves it at its exit).
            QStringList script { QStringLiteral("PRAGMA journal_mode = WAL;"),
                QStringLiteral("PRAGMA wal_autocheckpoint = 0;"),
                QStringLiteral(".dbconfig no_ckpt_on_close on"),
                QStringLiteral("PRAGMA threads = %1;").arg(threads),
                QStringLiteral("PRAGMA synchronous = FULL;"),
                QStringLiteral("PRAGMA trusted_schema = OFF;"),
                QStringLiteral("PRAGMA main.secure_delete = FAST;") };
            auto literal = [](QString text) {
                return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''"))
                    + QLatin1Char('\'');
            };
            auto tableSql = [&db](const QString &schema, const QString &table) {
                return scalar(db,
                    QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' "
                                   "AND name = ? COLLATE NOCASE")
                        .arg(schema),
                    { table })
                    .toString();
            };
            QStringList sourceOf(files.size());
            if (direct < files.size()) {
                script << QStringLiteral("ATTACH %1 AS RST;").arg(literal(staging))
                       << QStringLiteral("PRAGMA RST.journal_mode = OFF;")
                       << QStringLiteral("PRAGMA RST.synchronous = OFF;");
                for (int k = direct; k < files.size(); ++k) {
                    const TableFile &f = files.at(bySize.at(k));
                    execSql(db, QStringLiteral("ATTACH DATABASE ? AS src"), { f.path });
                    const QString create = tableSql(QStringLiteral("src"), f.table);
                    execSql(db, QStringLiteral("DETACH DATABASE src"));
                    script << QStringLiteral("ATTACH %1 AS src;").arg(literal(f.path))
                           << QString(create).replace(0,
                                  int(QStringLiteral("CREATE TABLE ").size()),
                                  QStringLiteral("CREATE TABLE RST."))
                            + QLatin1Char(';')
                           << QStringLiteral("INSERT INTO RST.%1 SELECT * FROM src.%1;")
                                  .arg(quotedName(f.table))
                           << QStringLiteral("DETACH src;");
                    sourceOf[bySize.at(k)] = QStringLiteral("RST");
                }
            }
            for (int k = 0; k < direct; ++k) {
                sourceOf[bySize.at(k)] = QStringLiteral("F%1").arg(k + 1);
                script << QStringLiteral("ATTACH %1 AS F%2;")
                              .arg(literal(files.at(bySize.at(k)).path))
                              .arg(k + 1);
            }
            const QString floorSafety
                = options.temporaryPath(QStringLiteral("floor-safety.sqlite"));
            script << QStringLiteral(".backup main %1").arg(literal(floorSafety))
                   << QStringLiteral("BEGIN;");
            for (int i = 0; i < files.size(); ++i) {
                const QString table = quotedName(files.at(i).table);
                script << QStringLiteral("DROP TABLE IF EXISTS main.%1;").arg(table)
                       << tableSql(QStringLiteral("main"), files.at(i).table) + QLatin1Char(';')
                       << QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2.%1;")
                              .arg(table, sourceOf.at(i));
                for (const QString &index : stringColumn(db,
                         QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                        "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"),
                         { files.at(i).table }))
                    script << index + QLatin1Char(';');
            }
            script << QStringLiteral("COMMIT;");
            floorSeconds = timed([&] {
                QProcess sqlite;
                sqlite.setStandardOutputFile(QProcess::nullDevice());
                sqlite.start(shell, { floorLibrary });
                sqlite.waitForStarted();
                sqlite.write(script.join(QLatin1Char('\n')).toUtf8());
                sqlite.closeWriteChannel();
                sqlite.waitForFinished(-1);
            });
            const qint64 floorRows = [&] {
                execSql(db, QStringLiteral("ATTACH DATABASE ? AS floor"), { floorLibrary });
                qint64 n = 0;
                for (const TableFile &f : files)
                    n += scalar(db,
                             QStringLiteral("SELECT COUNT(*) FROM floor.%1")
                                 .arg(quotedName(f.table)))
                             .toLongLong()
                        - scalar(db,
                            QStringLiteral("SELECT COUNT(*) FROM main.%1").arg(quotedName(f.table)))
                              .toLongLong();
                execSql(db, QStringLiteral("DETACH DATABASE floor"));
                return n;
            }();
            if (floorRows != 0)
                QTextStream(stderr)
                    << "restore floor: the shell's rows differ by " << floorRows << '\n';
            QFile::remove(staging);
            QFile::remove(floorSafety);
        }
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(floorLibrary + QLatin1String(suffix));
        FigureLine(QStringLiteral("restore_into_library"))
            .decimal(QStringLiteral("seconds"), restoreSeconds, 3)
            .number(QStringLiteral("bytes"), total)
            .number(QStringLiteral("items"), files.size())
            .number(QStringLiteral("threads"), threads)
            .number(QStringLiteral("progress_reports"), progressCalls)
            .decimal(QStringLiteral("sqlite3_floor_seconds"), floorSeconds, 3)
            .decimal(
                QStringLiteral("ratio"), floorSeconds > 0 ? restoreSeconds / floorSeconds : 0, 2)
            .withPeakKb()
            .print();
        auto runShell = [&shell](const QStringList &arguments, const QByteArray &input = {},
                            const QString &output = {}) {
            return timed([&] {
                QProcess sqlite;
                sqlite.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
                sqlite.start(shell, arguments);
                sqlite.waitForStarted();
                sqlite.write(input);
                sqlite.closeWriteChannel();
                sqlite.waitForFinished(-1);
            });
        };
        if (!shell.isEmpty()) {
            // The whole library, every table and index, copied page by page into a file.
            const QString target = options.temporaryPath(QStringLiteral("restored.sqlite"));
            seconds = runShell({ target, QStringLiteral(".restore '%1'").arg(library) });
            report(QStringLiteral("sqlite3_shell_restore_same_library"), seconds,
                QFileInfo(target).size());
            QFile::remove(target);
        }

        const Dictionary dictionary = Dictionary::fromDatabase(db);
        const TableDef *txm = dictionary.table(QStringLiteral("TSG_TXM"));
        const qint64 rows = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TXM")).toLongLong();
        seconds = timed([&] {
            Transaction transaction(db);
            rebuildTable(db, *txm, copyList(*txm, TableColumns(db, QStringLiteral("TSG_TXM"))));
            transaction.commit();
        });
        report(QStringLiteral("reorganise_TSG_TXM"), seconds, 0, rows);

        // The loans through the fixed-width text exchange, and back.
        const TableDef *tslt = dictionary.table(QStringLiteral("TSG_TSLT"));
        const qint64 loans
            = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")).toLongLong();
        const QString loanText = options.temporaryPath(QStringLiteral("TSG_TSLT.txt"));
        {
            seconds = timed([&] { DataExchange(db).exportTable(*tslt, loanText); });
            const qint64 loanTextSize = QFileInfo(loanText).size();
            report(QStringLiteral("exchange_export_TSG_TSLT"), seconds, loanTextSize, loans);
            const QString csv = options.temporaryPath(QStringLiteral("TSG_TSLT.csv"));
            if (!shell.isEmpty()) {
                seconds = runShell(
                    { QStringLiteral("-csv"), library, QStringLiteral("SELECT * FROM TSG_TSLT;") },
                    {}, csv);
                report(QStringLiteral("sqlite3_shell_csv_TSG_TSLT"), seconds, QFileInfo(csv).size(),
                    loans);
            }

            // The import starts from a connection of its own, as in the program, with the
            // pages the steps before kept in memory given back.
            db = QSqlDatabase();
            closeDatabase(QStringLiteral("TSG"));
            malloc_trim(0);
            db = openDatabaseFile(QStringLiteral("TSG"), library, false);
            DataExchange exchange(db);
            const bool peakApart = restartPeak();
            const long residentBefore = peakKbSinceRestart();
            seconds = timed([&] { exchange.importTextTable(*tslt, loanText); });
            FigureLine(QStringLiteral("exchange_import_TSG_TSLT"))
                .decimal(QStringLiteral("seconds"), seconds, 3)
                .number(QStringLiteral("bytes"), loanTextSize)
                .decimal(QStringLiteral("mb_per_second"),
                    seconds > 0 ? loanTextSize / seconds / 1e6 : 0, 1)
                .number(QStringLiteral("items"), loans)
                .number(QStringLiteral("resident_before_kb"), peakApart ? residentBefore : -1)
                .number(QStringLiteral("import_peak_kb"), peakApart ? peakKbSinceRestart() : -1)
                .withPeakKb()
                .print();
            const QStringList log = exchange.log();
            if (!log.isEmpty() && !log.last().endsWith(QStringLiteral("Ok")))
                QTextStream(stderr) << "import: " << log.last() << '\n';
            QFile::remove(loanText);

            if (!shell.isEmpty()) {
                // The same rows from the shell's CSV into the same table, its indexes made
                // after the rows.
                QStringList indexNames, indexSql;
                QSqlQuery indexes = execSql(db,
                    QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name = 'TSG_TSLT' AND sql IS NOT NULL"));
                while (indexes.next()) {
                    indexNames << indexes.value(0).toString();
                    indexSql << indexes.value(1).toString() + QLatin1Char(';');
                }
                indexes = QSqlQuery();
                QStringList script { QStringLiteral("BEGIN;"),
                    QStringLiteral("DELETE FROM TSG_TSLT;") };
                for (const QString &name : std::as_const(indexNames))
                    script << QStringLiteral("DROP INDEX %1;").arg(quotedName(name));
                script << QStringLiteral(".import --csv '%1' TSG_TSLT").arg(csv) << indexSql
                       << QStringLiteral("COMMIT;");
                seconds = runShell({ library }, script.join(QLatin1Char('\n')).toUtf8());
                report(QStringLiteral("sqlite3_shell_import_csv_TSG_TSLT"), seconds,
                    QFileInfo(csv).size(), loans);
            }
            QFile::remove(csv);
        }
        db = QSqlDatabase();
        closeDatabase(QStringLiteral("TSG"));

        // The same rebuild of TSG_TXM in the sqlite3 shell.
        if (!shell.isEmpty()) {
            QStringList statements { QStringLiteral("PRAGMA cache_size = -262144;"),
                QStringLiteral("BEGIN;"), QStringLiteral("DROP INDEX \"TSG_TXM_Index1\";"),
                QStringLiteral("DROP INDEX \"TSG_TXM_Index2\";"),
                QStringLiteral("DROP INDEX \"TSG_TXM_BarcodeNocase\";"),
                QStringLiteral("ALTER TABLE TSG_TXM RENAME TO OLD_TXM;") };
            const QStringList create = createTableStatements(*txm);
            statements << create.first() + QLatin1Char(';');
            QStringList names;
            for (const FieldDef &f : txm->fields)
                names << quotedName(f.field);
            statements << QStringLiteral(
                "INSERT INTO TSG_TXM (%1) SELECT %1 FROM OLD_TXM ORDER BY rowid;")
                              .arg(names.join(QLatin1Char(',')))
                       << QStringLiteral("DROP TABLE OLD_TXM;");
            for (qsizetype i = 1; i < create.size(); ++i)
                statements << create.at(i) + QLatin1Char(';');
            statements << QStringLiteral(
                "CREATE INDEX TSG_TXM_BarcodeNocase ON TSG_TXM (TXMBH COLLATE NOCASE);")
                       << QStringLiteral("COMMIT;");
            seconds = runShell({ library }, statements.join(QLatin1Char('\n')).toUtf8());
            report(QStringLiteral("sqlite3_shell_same_rebuild"), seconds, 0, rows);
        }
        // The integrity check as lent copies grow: it must grow with them, not with
        // their square.
        const QString shellPath = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        const qint64 copies = [&] {
            QSqlDatabase count = openDatabaseFile(QStringLiteral("count"), library, false);
            const qint64 n
                = scalar(count, QStringLiteral("SELECT COUNT(*) FROM TSG_TXM")).toLongLong();
            count = QSqlDatabase();
            closeDatabase(QStringLiteral("count"));
            return n;
        }();
        for (const qint64 lent : { qint64(20000), qint64(60000) })
            integrityCheckAt(library, qMin(lent, copies / 3), shellPath,
                options.temporaryPath(QStringLiteral("work.sqlite")));
    } catch (const DbError &error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    } catch (const BackupError &error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    }
    return 0;
}
