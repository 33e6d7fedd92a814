// Lays out and renders to PDF the catalogue cards of a number of titles with their
// copies, in the batches of the card print dialog:
//   card_bench [--titles N]
// Runs N/4, N/2 and N titles of a generated library and prints one JSON line each, so
// the time per title can be seen to stay flat as the number of titles grows.
#include "peak_memory.h"
#include "platform/database.h"
#include "platform/library_database.h"
#include "platform/report/report.h"
#include "printing/card_batch.h"
#include "printing/card_report.h"
#include "sample_library.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

using namespace lectora;
using namespace lectora::printing;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("titles"), QStringLiteral("Titles."), QStringLiteral("n"),
        QStringLiteral("1000") });
    parser.process(app);
    const int titles = qMax(4, parser.value(QStringLiteral("titles")).toInt());
    QTextStream out(stdout);
    QTemporaryDir dir;
    try {
        QSqlDatabase db = openDatabaseFile(kTsg, dir.filePath(QStringLiteral("tsg.sqlite")), true);
        createLibraryDatabase(db, QStringLiteral("bench"));
        generateSampleLibrary(db, SampleLibrarySize { titles });
        attachDatabase(db, dir.filePath(QStringLiteral("tsgtmp.sqlite")), kTsgTmp);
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
                    document, dir.filePath(QStringLiteral("cards%1.pdf").arg(++batch)));
            };
            QElapsedTimer timer;
            timer.start();
            driver.run(1, n);
            const double seconds = timer.nsecsElapsed() / 1e9;
            out << QStringLiteral("{\"name\":\"catalogue cards to PDF\",\"titles\":%1,\"cards\":%2,"
                                  "\"seconds\":%3,\"cards_per_second\":%4,\"ms_per_title\":%5,"
                                  "\"peak_kb\":%6}\n")
                       .arg(n)
                       .arg(cards)
                       .arg(seconds, 0, 'f', 3)
                       .arg(cards / seconds, 0, 'f', 1)
                       .arg(seconds * 1000 / n, 0, 'f', 2)
                       .arg(peakKb());
            out.flush();
        }
    } catch (const DbError &error) {
        out << "error: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
