// The text import of the loans at a tenth of the rows and at all of them, each with its
// peak of resident memory beside the sqlite3 shell's for the same rows:
//   exchange_bench [--loans N]
// Makes a library of N loans (3,000,000 by default) in a temporary folder and writes
// TSG_TSLT to its exchange text file. Each file imported ends with ten lines that repeat
// the record numbers of its first ten loans: the import refuses them after the rows, as it
// makes the unique index, and names each with its line. An import's peak is counted from
// what was resident before it ("import_peak_kb" minus "resident_before_kb"); it grows with
// the rows only up to the page cache the import takes while it runs (as the reorganisation
// and the restore do, 256 MB): nothing else of the rows is kept. The floor is the shell's peak
// ("sqlite3_peak_kb") importing the same rows as CSV, its indexes made after the rows as ours are;
// the time beside the shell's time for that import ("ratio").
#include "bench_library.h"
#include "maintenance/data_exchange.h"
#include "peak_memory.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/table_schema.h"
#include "platform/text_lines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <malloc.h>

using namespace lectora;
using namespace lectora::maintenance;

namespace {

constexpr int kRepeated = 10;

void fillLoans(QSqlDatabase db, qint64 loans)
{
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
            "TSFLH, JSDATE, YHDATE, HSDATE, HSBJ, CQTS, FKJE) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "SELECT printf('%012d', i), printf('R%08d', i % 100000), '读者' || (i % 997), "
            "'学生', '计算机系', printf('B%09d', i % 1000000), "
            "'图书馆管理与信息服务 第' || (i % 50000) || '册', 'TP311/' || (i % 1000), "
            "'TP311', date('2020-01-01', '+' || (i % 2500) || ' days'), "
            "date('2020-01-01', '+' || (i % 2500 + 30) || ' days'), "
            "CASE WHEN i % 3 = 0 THEN NULL ELSE date('2020-01-01', '+' || (i % 2500 + 20) "
            "|| ' days') END, i % 3 <> 0, i % 7, (i % 5) * 0.5 FROM n"),
        { loans });
}

// The header and the first `records` lines of `from`, then its first lines again.
void writeImportFile(const QString &from, const QString &to, qint64 records)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        throw DbError(0, QStringLiteral("cannot copy %1").arg(from));
    TextLineReader lines(in);
    QByteArray line;
    QList<QByteArray> first;
    for (qint64 n = 0; n <= records && lines.next(line); ++n) {
        out.write(line + "\r\n");
        if (n > 0 && first.size() < kRepeated)
            first << line;
    }
    for (const QByteArray &again : std::as_const(first))
        out.write(again + "\r\n");
}

void writeCsv(QSqlDatabase db, const QString &path, qint64 records)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw DbError(0, QStringLiteral("cannot write %1").arg(path));
    SqlStatement rows(db,
        QStringLiteral(
            "SELECT Mey, LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, TSFLH, "
            "JSDATE, YHDATE, HSDATE, HSBJ, CQTS, FKJE FROM TSG_TSLT ORDER BY rowid "
            "LIMIT ?"));
    rows.exec({ records });
    QByteArray chunk;
    while (rows.next()) {
        for (int i = 0; i < 16; ++i) {
            if (i > 0)
                chunk += ',';
            chunk += rows.utf8(i);
        }
        chunk += '\n';
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
}

// The shell's peak, in kilobytes, importing `csv` into TSG_TSLT of `library` with the
// table's indexes made after the rows (and rolled back); -1 without the shell or GNU time,
// which reads the peak of the shell alone (a child's own count would start from the
// memory of this program, which it copies).
long shellImportPeakKb(
    const QString &library, const QString &csv, const QString &peakFile, double *seconds)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString time = QStandardPaths::findExecutable(QStringLiteral("time"));
    if (shell.isEmpty() || time.isEmpty())
        return -1;
    QStringList script { QStringLiteral("BEGIN;"), QStringLiteral("DELETE FROM TSG_TSLT;") };
    QStringList make;
    QSqlDatabase db = openDatabaseFile(QStringLiteral("indexes"), library, false);
    {
        QSqlQuery indexes = execSql(db,
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                           "AND tbl_name = 'TSG_TSLT' AND sql IS NOT NULL"));
        while (indexes.next()) {
            script << QStringLiteral("DROP INDEX %1;")
                          .arg(quotedName(indexes.value(QStringLiteral("name")).toString()));
            make << indexes.value(QStringLiteral("sql")).toString() + QLatin1Char(';');
        }
    }
    db = QSqlDatabase();
    closeDatabase(QStringLiteral("indexes"));
    script << QStringLiteral(".import --csv '%1' TSG_TSLT").arg(csv) << make
           << QStringLiteral("ROLLBACK;");
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sqlite.start(time,
        { QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), peakFile, shell,
            library });
    sqlite.waitForStarted();
    sqlite.write(script.join(QLatin1Char('\n')).toUtf8());
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    *seconds = timer.nsecsElapsed() / 1e9;
    QFile peak(peakFile);
    if (!peak.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The last line: before it GNU time tells a status other than 0.
    const long kb = peak.readAll().trimmed().split('\n').last().toLong(&ok);
    if (sqlite.exitCode() != 0)
        QTextStream(stderr) << "sqlite3: " << sqlite.readAllStandardError().right(1000) << '\n';
    return ok ? kb : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine options(app,
        { { QStringLiteral("loans"), QStringLiteral("Loans."), QStringLiteral("3000000") } },
        BenchCommandLine::LibraryFile::TemporaryOnly);
    const qint64 loans = qMax<qint64>(kRepeated, options.number(QStringLiteral("loans")));
    const QString library = options.libraryFile();
    const QString exported = options.temporaryPath(QStringLiteral("exported.txt"));
    const QString imported = options.temporaryPath(QStringLiteral("TSG_TSLT.txt"));
    try {
        QSqlDatabase db = openBenchLibrary(
            kTsg, library, std::nullopt, [&](QSqlDatabase db) { fillLoans(db, loans); });
        const TableDef table = *Dictionary::fromDatabase(db).table(QStringLiteral("TSG_TSLT"));
        DataExchange(db).exportTable(table, exported);
        const QList<qint64> sizes { loans / 10, loans };
        auto csvOf = [&](qint64 records) {
            return options.temporaryPath(QStringLiteral("TSG_TSLT_%1.csv").arg(records));
        };
        for (const qint64 records : sizes)
            writeCsv(db, csvOf(records), records);
        for (const qint64 records : sizes) {
            writeImportFile(exported, imported, records);
            const QString csv = csvOf(records);
            // Each import starts from a connection of its own, as in the program, with the
            // pages of the steps before given back.
            db = QSqlDatabase();
            closeDatabase(kTsg);
            malloc_trim(0);
            db = openDatabaseFile(kTsg, library, false);
            DataExchange exchange(db);
            const bool apart = restartPeak();
            const long before = peakKbSinceRestart();
            QElapsedTimer timer;
            timer.start();
            exchange.importTextTable(table, imported);
            const double seconds = timer.nsecsElapsed() / 1e9;
            const long peak = peakKbSinceRestart();
            const QStringList log = exchange.log();
            const QString refused = QStringLiteral("共%1条记录未能存入").arg(kRepeated);
            if (log.size() < 2 || !log.at(log.size() - 2).contains(refused)) {
                QTextStream(stderr) << "import: " << log.join(QLatin1Char('\n')) << '\n';
                return 1;
            }
            double shellSeconds = -1;
            const long shellPeak = shellImportPeakKb(
                library, csv, options.temporaryPath(QStringLiteral("peak.txt")), &shellSeconds);
            FigureLine(QStringLiteral("exchange_import_memory_TSG_TSLT"))
                .number(QStringLiteral("items"), records + kRepeated)
                .decimal(QStringLiteral("seconds"), seconds, 3)
                .number(QStringLiteral("resident_before_kb"), apart ? before : -1)
                .number(QStringLiteral("import_peak_kb"), apart ? peak : -1)
                .number(QStringLiteral("grown_kb"), apart ? peak - before : -1)
                .number(QStringLiteral("sqlite3_peak_kb"), shellPeak)
                // The shell's .import of the same rows as CSV, its indexes made after them
                // (the process's start and its rollback in it).
                .decimal(QStringLiteral("sqlite3_seconds"), shellSeconds, 3)
                .decimal(QStringLiteral("ratio"), shellSeconds > 0 ? seconds / shellSeconds : -1, 2)
                .print();
            QFile::remove(csv);
        }
    } catch (const DbError &error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    }
    return 0;
}
