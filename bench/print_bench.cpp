// A list print of every reader of a large library to PDF, as the list print family runs
// it (the rows read whole from the window's query model, laid out, every page written),
// with the program's wait box for long work:
//   print_bench --db FILE [--titles N] [--rounds N]
// Prints the time, the longest the event loop went without turning (a 20 ms timer that
// misses its beat while the print runs; the floor is that beat), the resident memory
// before, at the peak and after, and after `rounds` print-and-close cycles; beside it the
// sqlite3 shell's time for the same rows.
#include "bench_library.h"
#include "peak_memory.h"
#include "platform/database_error.h"
#include "platform/report/report.h"
#include "platform/sql_query.h"
#include "shell/wait_box.h"
#include "sqlite_floor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQueryModel>
#include <QTimer>

using namespace lectora;

namespace {

const QString kReaders = QStringLiteral(
    "SELECT ZJNO, READNAME, BMNAME, READLX, SENDDATE FROM TSG_READER ORDER BY ZJNO");

report::Report readerList()
{
    report::Report r;
    r.columnHeader.height = 22;
    r.detail.height = 18;
    qreal left = 0;
    for (const auto &[field, width] : { std::pair { "ZJNO", 110 }, { "READNAME", 90 },
             { "BMNAME", 140 }, { "READLX", 80 }, { "SENDDATE", 90 } }) {
        r.columnHeader.add(
            report::Element::label(QRectF(left, 2, width, 18), QString::fromLatin1(field)));
        r.detail.add(report::Element::dataField(QRectF(left, 0, width, 18), field));
        left += width;
    }
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless a display is asked for, to watch the wait box.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchCommandLine options(
        app, { titlesOption(QStringLiteral("40000")), roundsOption(QStringLiteral("10")) });
    try {
        const QString file = options.libraryFile();
        QSqlDatabase db
            = openBenchLibrary(QStringLiteral("TSG"), file, SampleLibrarySize { options.titles() });
        showWaitBoxForLongWork();
        const QString pdf = options.temporaryPath(QStringLiteral("readers.pdf"));

        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer beat;
        beat.setInterval(20);
        QObject::connect(&beat, &QTimer::timeout,
            [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });
        auto printOnce = [&] {
            QSqlQueryModel model;
            model.setQuery(execScrollableSql(db, kReaders));
            const report::QueryModelRows rows(model);
            const report::Document document = report::layout(readerList(), rows);
            if (!report::writePdf(document, pdf))
                throw DbError(EngineError::General, QStringLiteral("cannot write ") + pdf);
            return document.pageCount();
        };

        // The program has its fonts loaded by its windows before anything is printed.
        report::writePdf(
            report::layout(readerList(),
                report::TableRows(
                    { QStringLiteral("ZJNO"), QStringLiteral("READNAME"), QStringLiteral("BMNAME"),
                        QStringLiteral("READLX"), QStringLiteral("SENDDATE") },
                    { { 1, QStringLiteral("读者"), QStringLiteral("部门"), 2, 3 } })),
            pdf);
        QApplication::processEvents();
        const long before = residentKb();
        restartPeak();
        sinceTick.start();
        beat.start();
        QElapsedTimer timer;
        timer.start();
        const int pages = printOnce();
        const double seconds = timer.nsecsElapsed() / 1e9;
        QApplication::processEvents();
        beat.stop();
        const long peak = peakKbSinceRestart();
        const long after = residentKb();
        for (int i = 1; i < options.rounds(); ++i) {
            printOnce();
            QApplication::processEvents();
        }
        const long afterRounds = residentKb();
        const int readers = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_READER")).toInt();
        FigureLine(QStringLiteral("reader_list_print_pdf"))
            .number(QStringLiteral("readers"), readers)
            .number(QStringLiteral("pages"), pages)
            .decimal(QStringLiteral("seconds"), seconds, 3)
            .number(QStringLiteral("longest_freeze_ms"), longestGapMs)
            .number(QStringLiteral("beat_ms"), beat.interval())
            .number(QStringLiteral("resident_before_kb"), before)
            .number(QStringLiteral("peak_kb"), peak)
            .number(QStringLiteral("resident_after_kb"), after)
            .number(QStringLiteral("rounds"), options.rounds())
            .number(QStringLiteral("resident_after_rounds_kb"), afterRounds)
            .decimal(QStringLiteral("sqlite3_rows_ms"), shellMedianMs(3, file, kReaders), 1)
            .print();
    } catch (const DbError &error) {
        qWarning("%s", qPrintable(error.text()));
        return 1;
    }
    return 0;
}
