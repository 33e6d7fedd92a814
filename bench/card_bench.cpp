// Lays out and renders to PDF the catalogue cards of a number of titles with their
// copies, in the batches of the card print dialog:
//   card_bench [--titles N]
// Runs N/4, N/2 and N titles of a generated library and prints one JSON line each, so
// the time per title can be seen to stay flat as the number of titles grows.
#include "bench_library.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/report/report.h"
#include "platform/sql_query.h"
#include "printing/card_batch.h"
#include "printing/card_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTextStream>

using namespace lectora;
using namespace lectora::printing;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchCommandLine options(app, { titlesOption(QStringLiteral("1000")) },
        BenchCommandLine::LibraryFile::TemporaryOnly);
    const int titles = qMax(4, options.titles());
    QTextStream out(stdout);
    try {
        QSqlDatabase db
            = openBenchLibrary(kTsg, options.libraryFile(), SampleLibrarySize { titles });
        attachDatabase(db, options.temporaryPath(QStringLiteral("tsgtmp.sqlite")), kTsgTmp);
        for (const int n : { titles / 4, titles / 2, titles }) {
            QSqlQueryModel selection;
            selection.setQuery(execScrollableSql(
                db, QStringLiteral("SELECT * FROM TSG_TSGC ORDER BY SSH LIMIT ?"), { n }));
            CardBatchTable table(db, selection.record(), QStringLiteral("TSG_TSGC"));
            int cards = 0;
            int batch = 0;
            CardBatchDriver driver;
            driver.selection = &selection;
            driver.table = &table;
            driver.layoutBatch = [](const CardBatchTable &t) {
                return layoutCards(bookCardForm(BookCardKind::General), {},
                    bookCardTexts(t, BookCardKind::General));
            };
            driver.output = [&](const report::Document &document) {
                cards += document.pageCount();
                return report::writePdf(
                    document, options.temporaryPath(QStringLiteral("cards%1.pdf").arg(++batch)));
            };
            QElapsedTimer timer;
            timer.start();
            driver.run(1, n);
            const double seconds = timer.nsecsElapsed() / 1e9;
            FigureLine(QStringLiteral("catalogue cards to PDF"))
                .number(QStringLiteral("titles"), n)
                .number(QStringLiteral("cards"), cards)
                .decimal(QStringLiteral("seconds"), seconds, 3)
                .decimal(QStringLiteral("cards_per_second"), cards / seconds, 1)
                .decimal(QStringLiteral("ms_per_title"), seconds * 1000 / n, 2)
                .withPeakKb()
                .print();
        }
    } catch (const DbError &error) {
        out << "error: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
