// Time to open the cataloguing and staging windows, and to move to a record, on a large
// library:
//   title_window_bench [--db FILE] [--titles N] [--rounds N]
// Builds the sample library in FILE (a temporary file by default; an existing FILE is
// reused), then opens each window offscreen and prints one JSON line per figure.
#include "catalog/cataloguing_window.h"
#include "catalog/retro_conversion_window.h"
#include "peak_memory.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/library_database.h"
#include "sample_library.h"
#include "shell/app_state.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace lectora;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("db"), QStringLiteral("Library file (made when missing)."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("titles"), QStringLiteral("Titles."), QStringLiteral("n"),
        QStringLiteral("100000") });
    parser.addOption({ QStringLiteral("rounds"), QStringLiteral("Openings of each window."),
        QStringLiteral("n"), QStringLiteral("3") });
    parser.process(app);
    const int titles = parser.value(QStringLiteral("titles")).toInt();
    const int rounds = qMax(1, parser.value(QStringLiteral("rounds")).toInt());
    QTextStream out(stdout);

    QTemporaryDir dir;
    QString file = parser.value(QStringLiteral("db"));
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("tsg.sqlite"));
    try {
        const bool exists = QFile::exists(file);
        QSqlDatabase db = openDatabaseFile(QStringLiteral("TSG"), file, true);
        if (!exists) {
            createLibraryDatabase(db, QStringLiteral("bench"));
            SampleLibrarySize size { titles };
            size.stagedRecords = titles / 25;
            generateSampleLibrary(db, size);
        }
        AppState state;
        state.PubDir = dir.path() + QLatin1Char('/');
        state.WorkDate = QDate(2026, 12, 14);
        state.OperatorName = QStringLiteral("系统管理员");
        state.BarcodeLength = 15;

        auto report = [&](const QString &name, QList<double> ms, int rows) {
            std::sort(ms.begin(), ms.end());
            out << QStringLiteral("{\"name\":\"%1\",\"rows\":%2,\"count\":%3,\"median_ms\":%4,"
                                  "\"max_ms\":%5,\"peak_kb\":%6}\n")
                       .arg(name)
                       .arg(rows)
                       .arg(ms.size())
                       .arg(ms.at(ms.size() / 2), 0, 'f', 1)
                       .arg(ms.last(), 0, 'f', 1)
                       .arg(peakKb());
            out.flush();
        };
        QList<double> openMs, moveMs, stagedMs;
        int rows = 0;
        int staged = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            {
                TFormtsgtsbm window(state, db, Clock::current());
                window.show();
                openMs << t.nsecsElapsed() / 1e6;
                rows = window.Tabletsgc->rowCount();
                const QString middle
                    = window.Tabletsgc->record(rows / 2).value(QStringLiteral("SJHRK")).toString();
                t.restart();
                window.moveToKey(middle);
                moveMs << t.nsecsElapsed() / 1e6;
            }
            t.restart();
            TFormtsgsmyb window(state, db);
            window.show();
            stagedMs << t.nsecsElapsed() / 1e6;
            staged = window.Tabletsgc->rowCount();
        }
        report(QStringLiteral("cataloguing_open"), openMs, rows);
        report(QStringLiteral("cataloguing_move_to_key"), moveMs, rows);
        report(QStringLiteral("staging_open"), stagedMs, staged);
    } catch (const DbError &error) {
        out << "title_window_bench: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
