#pragma once

#include "platform/interaction.h"
#include "sample_library.h"

#include <QCommandLineParser>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class QCoreApplication;

namespace lectora {

// One option of a benchmark's command line, taking a value.
struct BenchOption
{
    QString name;
    QString help;
    QString defaultValue;
};

BenchOption titlesOption(
    const QString &defaultValue, const QString &help = QStringLiteral("Titles."));
BenchOption roundsOption(
    const QString &defaultValue, const QString &help = QStringLiteral("Runs of each statement."));

// The command line the benchmarks share: --db FILE, the library (made when missing; a
// file in a temporary folder by default), beside the benchmark's own options. The
// temporary folder lives as long as this object.
class BenchCommandLine
{
public:
    enum class LibraryFile { Option, TemporaryOnly };

    BenchCommandLine(QCoreApplication &app, const QList<BenchOption> &options,
        LibraryFile libraryFile = LibraryFile::Option,
        const QString &libraryHelp = QStringLiteral("Library file (made when missing)."));

    QString text(const QString &name) const;
    qint64 number(const QString &name) const;
    int titles() const { return int(number(QStringLiteral("titles"))); }
    // At least one.
    int rounds() const { return qMax(1, int(number(QStringLiteral("rounds")))); }
    // --db, or `fallbackName` in the temporary folder.
    QString libraryFile(const QString &fallbackName = QStringLiteral("tsg.sqlite")) const;
    QString temporaryPath(const QString &name) const;
    QString temporaryFolder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QCommandLineParser m_parser;
    bool m_libraryOption;
};

// Opens the library in `file` as `connection`. A missing file is made from the start
// data, filled with the sample library of `sample` (none when it is empty), then handed
// to `extraRows` for the benchmark's own rows; `made` tells whether that happened.
// Throws DbError.
QSqlDatabase openBenchLibrary(const QString &connection, const QString &file,
    const std::optional<SampleLibrarySize> &sample,
    const std::function<void(QSqlDatabase)> &extraRows = {}, bool *made = nullptr);

// A figure run `rounds` times, each run followed by the floor statement in the sqlite3
// shell on the same file: both medians (the shell's -1 when it is not installed) and the
// rows of the last run.
struct BesideShell
{
    int rows = 0;
    double medianMs = 0;
    double shellMedianMs = -1;
};
BesideShell timeBesideShell(
    int rounds, const QString &file, const QString &floorSql, const std::function<int()> &ours);
// The shell alone: the median of `rounds` runs of `sql`, -1 when it is not installed.
double shellMedianMs(int rounds, const QString &file, const QString &sql);

// Answers every prompt at once, as an operator pressing Enter would.
class SilentInteraction : public Interaction
{
public:
    QMessageBox::StandardButton message(QWidget *, const QString &, const QString &, MessageIcon,
        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        return QMessageBox::Yes;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    int exec(QDialog &) override { return 0; } // QDialog::Rejected
};

// One figure as a JSON line on standard output, its keys in the order they are added
// (other tools read them by name).
class FigureLine
{
public:
    explicit FigureLine(const QString &name);
    FigureLine &number(const QString &key, qint64 value);
    // With `decimals` after the point; the shortest form that reads back when negative.
    FigureLine &decimal(const QString &key, double value, int decimals = -1);
    FigureLine &text(const QString &key, const QString &value);
    // "rows", "median_ms", "sqlite3_median_ms" and "peak_kb".
    FigureLine &besideShell(const BesideShell &figure);
    FigureLine &withPeakKb();
    void print() const;

private:
    QString m_line;
};

} // namespace lectora
