// Opening the cataloguing and staging windows, locating a title near the end and going
// to the last row, on a large library; each figure beside its floor, the same reads run
// by the sqlite3 shell on the same file:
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
#include "shell/locate_dialog.h"
#include "sqlite_floor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

using namespace lectora;

namespace {

// Lets the window lay itself out, then paints what its grid shows (offscreen, a paint
// is only made when asked for).
void settle(QTableView *grid = nullptr)
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    if (grid)
        grid->viewport()->grab();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("db"), QStringLiteral("Library file (made when missing)."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("titles"), QStringLiteral("Titles."), QStringLiteral("n"),
        QStringLiteral("1000000") });
    parser.addOption({ QStringLiteral("rounds"), QStringLiteral("Openings of each window."),
        QStringLiteral("n"), QStringLiteral("5") });
    parser.process(app);
    const int titles = parser.value(QStringLiteral("titles")).toInt();
    const int rounds = qMax(1, parser.value(QStringLiteral("rounds")).toInt());
    QTextStream out(stdout);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));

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

        const int rows = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSGC")).toInt();
        // A title near the end of the key order, and the first record that bears its title.
        QSqlQuery nearEnd = execSql(db,
            QStringLiteral(
                "SELECT SJHRK, TITLE FROM TSG_TSGC ORDER BY SJHRK DESC LIMIT 1 OFFSET 10"));
        nearEnd.next();
        const QString key = nearEnd.value(QStringLiteral("SJHRK")).toString();
        const QString title = nearEnd.value(QStringLiteral("TITLE")).toString();
        const QString firstWithTitle = scalar(db,
            QStringLiteral("SELECT SJHRK FROM TSG_TSGC WHERE TITLE = ? ORDER BY SJHRK LIMIT 1"),
            { title })
                                           .toString();

        auto report = [&](const QString &name, const QList<double> &ms, int count,
                          const QString &floorSql) {
            QList<double> floorMs;
            for (int r = 0; r < rounds && !sqlite3.isEmpty(); ++r)
                floorMs << shellMs(sqlite3, file, floorSql);
            out << QStringLiteral("{\"name\":\"%1\",\"rows\":%2,\"count\":%3,\"median_ms\":%4,"
                                  "\"max_ms\":%5,\"sqlite3_median_ms\":%6,\"peak_kb\":%7}\n")
                       .arg(name)
                       .arg(count)
                       .arg(ms.size())
                       .arg(median(ms), 0, 'f', 1)
                       .arg(*std::max_element(ms.begin(), ms.end()), 0, 'f', 1)
                       .arg(floorMs.isEmpty() ? -1.0 : median(floorMs), 0, 'f', 1)
                       .arg(peakKb());
            out.flush();
        };
        QList<double> openMs, keyMs, titleMs, endMs, middleMs, stagedMs;
        int cachedRows = 0;
        int staged = 0;
        bool right = true;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            {
                TFormtsgtsbm window(state, db, Clock::current());
                window.resize(1000, 700);
                window.show();
                settle(window.DBGrid1);
                openMs << t.nsecsElapsed() / 1e6;
                right = right && window.Tabletsgc->rowCount() == rows;

                t.restart();
                window.moveToKey(key);
                settle(window.DBGrid1);
                keyMs << t.nsecsElapsed() / 1e6;
                right = right && window.currentKey() == key;

                // The locate dialog's search on the title column, exact.
                t.restart();
                const int column = window.Tabletsgc->fieldIndex(QStringLiteral("TITLE"));
                const int row = findLocateRow(*window.Tabletsgc, column, title, LocateMatch::Exact);
                window.DBGrid1->selectRow(row);
                settle(window.DBGrid1);
                titleMs << t.nsecsElapsed() / 1e6;
                right = right && window.currentKey() == firstWithTitle;

                // Ctrl+End in the grid, then the rows shown painted.
                window.moveToKey(QString());
                window.DBGrid1->selectRow(0);
                settle(window.DBGrid1);
                t.restart();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
                QApplication::sendEvent(window.DBGrid1, &press);
                settle(window.DBGrid1);
                endMs << t.nsecsElapsed() / 1e6;
                right = right && window.DBGrid1->currentIndex().row() == rows - 1;

                // The scroll bar dragged to the middle, then across the whole table in a
                // hundred jumps: what is shown is read, memory stays where it was.
                QScrollBar *bar = window.DBGrid1->verticalScrollBar();
                t.restart();
                bar->setValue(bar->maximum() / 2);
                settle(window.DBGrid1);
                middleMs << t.nsecsElapsed() / 1e6;
                for (int step = 0; step <= 100; ++step) {
                    bar->setValue(int(qint64(bar->maximum()) * step / 100));
                    settle(window.DBGrid1);
                }
                cachedRows = qMax(cachedRows, window.Tabletsgc->cachedRows());
            }
            t.restart();
            TFormtsgsmyb window(state, db);
            window.show();
            settle(window.DBGrid1);
            stagedMs << t.nsecsElapsed() / 1e6;
            staged = window.Tabletsgc->rowCount();
        }
        const QString firstPage
            = QStringLiteral("SELECT COUNT(*) FROM %1; SELECT * FROM %1 ORDER BY SJHRK LIMIT 256");
        report(QStringLiteral("cataloguing_open"), openMs, rows,
            firstPage.arg(QStringLiteral("TSG_TSGC")));
        report(QStringLiteral("cataloguing_locate_key_near_end"), keyMs, rows,
            inlined(QStringLiteral("SELECT COUNT(*) FROM TSG_TSGC WHERE SJHRK < ?"), { key }));
        report(QStringLiteral("cataloguing_locate_title"), titleMs, rows,
            inlined(QStringLiteral("SELECT SJHRK FROM TSG_TSGC WHERE TITLE = ? ORDER BY SJHRK "
                                   "LIMIT 1; SELECT COUNT(*) FROM TSG_TSGC WHERE SJHRK < ?"),
                { title, firstWithTitle }));
        report(QStringLiteral("cataloguing_ctrl_end"), endMs, rows,
            QStringLiteral("SELECT * FROM TSG_TSGC ORDER BY SJHRK DESC LIMIT 256"));
        report(QStringLiteral("cataloguing_scroll_to_middle"), middleMs, rows,
            QStringLiteral("SELECT * FROM TSG_TSGC ORDER BY SJHRK LIMIT 256 OFFSET %1")
                .arg(rows / 2));
        out << QStringLiteral("{\"name\":\"cataloguing_rows_in_memory_after_sweep\",\"rows\":%1,"
                              "\"cached_rows\":%2}\n")
                   .arg(rows)
                   .arg(cachedRows);
        report(QStringLiteral("staging_open"), stagedMs, staged,
            firstPage.arg(QStringLiteral("TSG_SMYB")));
        if (!right) {
            out << "title_window_bench: a window went to the wrong row\n";
            return 1;
        }
    } catch (const DbError &error) {
        out << "title_window_bench: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
