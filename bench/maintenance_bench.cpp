// Backup, restore, reorganisation and text exchange on a large library:
//   maintenance_bench --db FILE [--titles N]
// FILE is a library database, e.g. the one `circulation_bench --db FILE` leaves (1,000,000
// copies, 100,000 readers, 5,000,000 loans by default); when it does not exist a sample
// library of N titles is made there. The library is copied first; FILE is not changed.
// Prints one JSON line per figure; "gzip -1" of the same table files is the yardstick for
// the compression and the sqlite3 shell for the rebuild of TSG_TXM and, as CSV, for the
// text export of TSG_TSLT.
#include "bench_library.h"
#include "maintenance/backup_set.h"
#include "maintenance/data_exchange.h"
#include "maintenance/table_files.h"
#include "maintenance/table_rebuild.h"
#include "platform/database.h"
#include "platform/dictionary.h"
#include "platform/library_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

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
        const double gzipSeconds = timed([&] {
            QProcess gzip;
            gzip.setStandardOutputFile(QProcess::nullDevice());
            gzip.start(QStringLiteral("gzip"),
                QStringList { QStringLiteral("-1"), QStringLiteral("-c") } + paths);
            gzip.waitForFinished(-1);
        });
        report(QStringLiteral("gzip_1_same_files"), gzipSeconds, total);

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
        for (int i = 0; i < files.size(); ++i)
            files[i].path = restored.at(i);
        seconds = timed([&] {
            for (const TableFile &f : files)
                isSoundTableFile(f.path, f.table);
        });
        report(QStringLiteral("restore_check_files"), seconds, total);
        seconds = timed([&] {
            restoreTableFiles(library, files,
                options.temporaryPath(QStringLiteral("staging.sqlite")),
                options.temporaryPath(QStringLiteral("safety.sqlite")));
        });
        report(QStringLiteral("restore_into_library"), seconds, total, files.size());

        const Dictionary dictionary = Dictionary::fromDatabase(db);
        const TableDef *txm = dictionary.table(QStringLiteral("TSG_TXM"));
        const qint64 rows = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TXM")).toLongLong();
        seconds = timed([&] {
            Transaction transaction(db);
            rebuildTable(db, *txm, copyList(*txm, columnNames(db, QStringLiteral("TSG_TXM"))));
            transaction.commit();
        });
        report(QStringLiteral("reorganise_TSG_TXM"), seconds, 0, rows);

        // The loans through the fixed-width text exchange, and back.
        const TableDef *tslt = dictionary.table(QStringLiteral("TSG_TSLT"));
        const qint64 loans
            = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")).toLongLong();
        const QString loanText = options.temporaryPath(QStringLiteral("TSG_TSLT.txt"));
        {
            DataExchange exchange(db);
            seconds = timed([&] { exchange.exportTable(*tslt, loanText); });
            const qint64 loanTextSize = QFileInfo(loanText).size();
            report(QStringLiteral("exchange_export_TSG_TSLT"), seconds, loanTextSize, loans);
            seconds = timed([&] { exchange.importTextTable(*tslt, loanText); });
            report(QStringLiteral("exchange_import_TSG_TSLT"), seconds, loanTextSize, loans);
        }
        db = QSqlDatabase();
        closeDatabase(QStringLiteral("TSG"));

        // The same statements in the sqlite3 shell, when it is installed.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (!shell.isEmpty()) {
            QStringList statements { QStringLiteral("BEGIN;"),
                QStringLiteral("DROP INDEX \"TSG_TXM_Index1\";"),
                QStringLiteral("DROP INDEX \"TSG_TXM_Index2\";"),
                QStringLiteral("ALTER TABLE TSG_TXM RENAME TO OLD_TXM;") };
            for (const QString &sql : createTableStatements(*txm))
                statements << sql + QLatin1Char(';');
            QStringList names;
            for (const FieldDef &f : txm->fields)
                names << quotedName(f.field);
            statements << QStringLiteral(
                "INSERT INTO TSG_TXM (%1) SELECT %1 FROM OLD_TXM ORDER BY rowid;")
                              .arg(names.join(QLatin1Char(',')))
                       << QStringLiteral("DROP TABLE OLD_TXM;") << QStringLiteral("COMMIT;");
            seconds = timed([&] {
                QProcess sqlite;
                sqlite.start(shell, { library });
                sqlite.waitForStarted();
                sqlite.write(statements.join(QLatin1Char('\n')).toUtf8());
                sqlite.closeWriteChannel();
                sqlite.waitForFinished(-1);
            });
            report(QStringLiteral("sqlite3_shell_same_rebuild"), seconds, 0, rows);

            const QString csv = options.temporaryPath(QStringLiteral("TSG_TSLT.csv"));
            seconds = timed([&] {
                QProcess sqlite;
                sqlite.setStandardOutputFile(csv);
                sqlite.start(shell,
                    { QStringLiteral("-csv"), library, QStringLiteral("SELECT * FROM TSG_TSLT;") });
                sqlite.waitForFinished(-1);
            });
            report(QStringLiteral("sqlite3_shell_csv_TSG_TSLT"), seconds, QFileInfo(csv).size(),
                loans);
        }
    } catch (const DbError &error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    } catch (const BackupError &error) {
        QTextStream(stderr) << error.text << '\n';
        return 1;
    }
    return 0;
}
