/*
 * Gives the benchmarks a shared command line, a library file that is built only when it is new,
 * timings set beside the sqlite3 shell, and JSON output lines. BenchCommandLine parses everything
 * in its constructor and falls back to files in its own temporary folder. openBenchLibrary fills a
 * library only when the file did not exist before. FigureLine collects comma-led "key":value
 * pairs, and print turns them into one JSON object per line.
 */
#include "bench_library.h"

#include "peak_memory.h"
#include "platform/database_connection.h"
#include "platform/library_database.h"
#include "sqlite_floor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace lectora {

BenchOption titlesOption(const QString &defaultValue, const QString &help)
{
    return { QStringLiteral("titles"), help, defaultValue };
}

BenchOption roundsOption(const QString &defaultValue, const QString &help)
{
    return { QStringLiteral("rounds"), help, defaultValue };
}

BenchCommandLine::BenchCommandLine(QCoreApplication &app, const QList<BenchOption> &options,
    LibraryFile libraryFile, const QString &libraryHelp)
    : m_libraryOption(libraryFile == LibraryFile::Option)
{
    m_parser.addHelpOption();
    if (m_libraryOption)
        m_parser.addOption({ QStringLiteral("db"), libraryHelp, QStringLiteral("file") });
    for (const BenchOption &option : options)
        m_parser.addOption({ option.name, option.help, QStringLiteral("n"), option.defaultValue });
    // process() deals with --help and parse errors itself, so every value can be read once the
    // constructor returns.
    m_parser.process(app);
}

QString BenchCommandLine::text(const QString &name) const
{
    return m_parser.value(name);
}

qint64 BenchCommandLine::number(const QString &name) const
{
    // Text that is not a number reads as 0, so "--rounds x" gives 0, which rounds() then raises to
    // 1.
    return m_parser.value(name).toLongLong();
}

QString BenchCommandLine::libraryFile(const QString &fallbackName) const
{
    const QString file = m_libraryOption ? text(QStringLiteral("db")) : QString();
    // An empty or absent --db, or a command line built with LibraryFile::TemporaryOnly, falls back
    // to the temporary folder.
    return file.isEmpty() ? temporaryPath(fallbackName) : file;
}

QString BenchCommandLine::temporaryPath(const QString &name) const
{
    return m_dir.filePath(name);
}

QSqlDatabase openBenchLibrary(const QString &connection, const QString &file,
    const std::optional<SampleLibrarySize> &sample,
    const std::function<void(QSqlDatabase)> &extraRows, bool *made)
{
    // Existence is checked before opening, so only a file that was absent gets the schema, sample
    // and extra rows; an existing file is reused as it is.
    const bool exists = QFile::exists(file);
    QSqlDatabase db = openDatabaseFile(connection, file, true);
    if (!exists) {
        createLibraryDatabase(db, QStringLiteral("bench"));
        if (sample)
            generateSampleLibrary(db, *sample);
        if (extraRows)
            extraRows(db);
    }
    if (made)
        *made = !exists;
    return db;
}

namespace {

QString sqliteShell()
{
    // The search runs once per process and gives an empty path when sqlite3 is not found, which
    // makes the shell figures -1.
    static const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    return shell;
}

} // namespace

BesideShell timeBesideShell(
    int rounds, const QString &file, const QString &floorSql, const std::function<int()> &ours)
{
    QList<double> oursMs, floorMs;
    BesideShell figure;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // Each round overwrites the count, so rows is the count from the last round.
        figure.rows = ours();
        oursMs << double(t.nsecsElapsed()) / 1e6;
        // The shell runs right after our own run in each round, so both see the file in the same
        // state.
        if (!sqliteShell().isEmpty())
            floorMs << shellMs(sqliteShell(), file, floorSql);
    }
    figure.medianMs = median(oursMs);
    figure.shellMedianMs = floorMs.isEmpty() ? -1.0 : median(floorMs);
    return figure;
}

double shellMedianMs(int rounds, const QString &file, const QString &sql)
{
    QList<double> floorMs;
    // The condition stops the loop before the first round when no shell is installed.
    for (int r = 0; r < rounds && !sqliteShell().isEmpty(); ++r)
        floorMs << shellMs(sqliteShell(), file, sql);
    return floorMs.isEmpty() ? -1.0 : median(floorMs);
}

FigureLine::FigureLine(const QString &name)
{
    text(QStringLiteral("name"), name);
}

FigureLine &FigureLine::number(const QString &key, qint64 value)
{
    m_line += QStringLiteral(",\"%1\":%2").arg(key).arg(value);
    return *this;
}

FigureLine &FigureLine::decimal(const QString &key, double value, int decimals)
{
    // With decimals at -1, 0.1 prints as "0.1"; with 1, 1.234 prints as "1.2" and a -1 shell
    // median prints as "-1.0".
    m_line += QStringLiteral(",\"%1\":%2")
                  .arg(key,
                      decimals < 0 ? QString::number(value, 'g', -1)
                                   : QString::number(value, 'f', decimals));
    return *this;
}

FigureLine &FigureLine::text(const QString &key, const QString &value)
{
    QString quoted = value;
    // Backslashes are doubled first, so the ones added before quotes are not doubled again: a"b
    // becomes a\"b.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    m_line += QStringLiteral(",\"%1\":\"%2\"").arg(key, quoted);
    return *this;
}

FigureLine &FigureLine::besideShell(const BesideShell &figure)
{
    return number(QStringLiteral("rows"), figure.rows)
        .decimal(QStringLiteral("median_ms"), figure.medianMs, 1)
        .decimal(QStringLiteral("sqlite3_median_ms"), figure.shellMedianMs, 1)
        .withPeakKb();
}

FigureLine &FigureLine::withPeakKb()
{
    return number(QStringLiteral("peak_kb"), peakKb());
}

void FigureLine::print() const
{
    // mid(1) drops the comma before the first pair, the name, which gives {"name":"…",…}.
    QTextStream(stdout) << QLatin1Char('{') << QStringView(m_line).mid(1) << QStringLiteral("}\n");
}

} // namespace lectora
