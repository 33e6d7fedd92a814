// Opening the cataloguing and staging windows, locating a title near the end and going
// to the last row, on a large library; each figure beside its floor, the same reads run
// by the sqlite3 shell on the same file. Then the resident memory while the operator
// opens the cataloguing window from the main window's menu and closes it with "退出",
// 400 times (its floor: no growth after the first cycles have filled the caches):
//   title_window_bench [--db FILE] [--titles N] [--rounds N]
// Builds the sample library in FILE (a temporary file by default; an existing FILE is
// reused), then opens each window offscreen and prints one JSON line per figure.
#include "bench_library.h"
#include "catalog/catalog_windows.h"
#include "catalog/cataloguing_window.h"
#include "catalog/retro_conversion_window.h"
#include "peak_memory.h"
#include "platform/clock.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/locate_dialog.h"
#include "shell/main_window.h"
#include "shell/program_icon.h"
#include "shell/window_registry.h"
#include "sqlite_floor.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>
#include <QToolButton>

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

// An installed tree around the benchmark's library file: the program's folders, the
// table password the library was made with, and the file linked in as the data folder's
// library. The program directory.
QString installedTree(const QString &folder, const QString &libraryFile)
{
    const QString root = folder + QStringLiteral("/LIB/");
    for (const char *sub : { "BIN", "userDB", "syspub", "temp" })
        QDir().mkpath(root + QLatin1String(sub));
    writeTablePassword(root + QStringLiteral("syspub/"), QStringLiteral("bench"));
    QFile::link(
        QFileInfo(libraryFile).absoluteFilePath(), tsgFile(root + QStringLiteral("userDB/")));
    return root + QStringLiteral("BIN/");
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless a display is asked for: the memory figure is best taken on the
    // operator's own platform (QT_QPA_PLATFORM=xcb under Xvfb).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchCommandLine options(app,
        { titlesOption(QStringLiteral("1000000")),
            roundsOption(QStringLiteral("5"), QStringLiteral("Openings of each window.")) });
    const int titles = options.titles();
    const int rounds = options.rounds();
    const QString file = options.libraryFile();
    QTextStream out(stdout);

    try {
        SampleLibrarySize size { titles };
        size.stagedRecords = titles / 25;
        QSqlDatabase db = openBenchLibrary(QStringLiteral("TSG"), file, size);
        AppState state;
        state.PubDir = options.temporaryFolder() + QLatin1Char('/');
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
            FigureLine(name)
                .number(QStringLiteral("rows"), count)
                .number(QStringLiteral("count"), ms.size())
                .decimal(QStringLiteral("median_ms"), median(ms), 1)
                .decimal(QStringLiteral("max_ms"), *std::max_element(ms.begin(), ms.end()), 1)
                .decimal(
                    QStringLiteral("sqlite3_median_ms"), shellMedianMs(rounds, file, floorSql), 1)
                .withPeakKb()
                .print();
        };
        QList<double> openMs, keyMs, titleMs, endMs, middleMs, stagedMs;
        int cachedRows = 0;
        int staged = 0;
        bool right = true;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            {
                CataloguingWindow window(state, db, Clock::current());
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
            RetroConversionWindow window(state, db);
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
        FigureLine(QStringLiteral("cataloguing_rows_in_memory_after_sweep"))
            .number(QStringLiteral("rows"), rows)
            .number(QStringLiteral("cached_rows"), cachedRows)
            .print();
        report(QStringLiteral("staging_open"), stagedMs, staged,
            firstPage.arg(QStringLiteral("TSG_SMYB")));

        // The cataloguing window opened from its menu command in the main window (the
        // right checked, the wait box, the subwindow, the activity log) and closed with
        // its "退出" button, 400 times: whatever one opening keeps shows as resident
        // memory that goes on rising after the first cycles have filled the engine's and
        // Qt's caches.
        db = QSqlDatabase();
        closeDatabase(kTsg);
        const QString programDir = installedTree(options.temporaryFolder(), file);
        SilentInteraction quiet;
        Interaction::install(&quiet);
        AppState &running = appState();
        TDtsgData &data = TDtsgData::instance();
        TDtsgData::deriveDirectories(running, programDir);
        data.openActivityLog(running.PubDir);
        data.openDatabases(running);
        running.OperatorCode = QStringLiteral("SYS");
        running.OperatorName = QStringLiteral("系统管理员");
        running.IsSuperUser = true;
        running.LoginOk = true;
        running.WorkDate = state.WorkDate;
        running.BarcodeLength = state.BarcodeLength;
        WindowRegistry registry;
        catalog::registerWindows(registry);
        QApplication::setWindowIcon(programIcon()); // as the program starts
        FigureLine memory(QStringLiteral("cataloguing_open_close_resident"));
        memory.number(QStringLiteral("rows"), rows);
        {
            MainWindow mainWindow(running, data, registry);
            mainWindow.resize(1280, 900);
            mainWindow.show();
            settle();
            QAction *command = nullptr;
            for (QAction *action : mainWindow.findChildren<QAction *>())
                if (action->data().toString() == QLatin1String("FORMTSGTSBM")) {
                    command = action;
                    break;
                }
            if (!command)
                throw DbError(EngineError::General, QStringLiteral("no menu command 图书编目"));
            qint64 kbAfter50 = 0;
            qint64 heapAfter50 = 0;
            for (int cycle = 1; cycle <= 400; ++cycle) {
                command->trigger();
                settle();
                auto *window = mainWindow.findChild<CataloguingWindow *>();
                if (!window)
                    throw DbError(EngineError::General, QStringLiteral("图书编目 did not open"));
                window->SpeedButtonClose->click();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                settle();
                if (mainWindow.findChild<CataloguingWindow *>())
                    throw DbError(EngineError::General, QStringLiteral("图书编目 did not close"));
                if (cycle == 1 || cycle % 50 == 0)
                    memory.number(QStringLiteral("kb_after_%1").arg(cycle), residentKb())
                        .number(QStringLiteral("heap_kb_after_%1").arg(cycle), heapInUseKb());
                if (cycle == 50) {
                    kbAfter50 = residentKb();
                    heapAfter50 = heapInUseKb();
                }
            }
            memory.number(QStringLiteral("kb_growth_50_to_400"), residentKb() - kbAfter50)
                .number(QStringLiteral("heap_kb_growth_50_to_400"), heapInUseKb() - heapAfter50);
        }
        memory.withPeakKb().print();
        data.shutdown();
        Interaction::install(nullptr);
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
