// The actions that run one long statement on a large library, as the operator starts them,
// each with its time, the longest stall of the main thread (the longest wait of an event
// posted to it from another thread every few milliseconds: the longest stretch without a
// pass through the event loop) and, where there is one, the same statement in the sqlite3
// shell on the same file:
//   stall_bench --db FILE [--rounds N]
// FILE is a library made by lectora-generate (the figures of the issue came from
// --titles 200000 --readers 20000 --loans 600000); it is only read. Run it on a display
// with a window manager to see the wait box drawn; one JSON line per figure.
// The print dialog is opened by 打印 over the longest holdings list and the list of every
// loan, and its 全选, 清除 and 预览 pressed: beside the first rows of the list read in the
// shell ("_print_open", "_print_select_all", "_print_clear") and the whole list
// ("_print_preview": the pages counted, the first laid out and shown). The query builder's preview
// of every title with copies ("query_builder_preview") tells the rows it holds and the memory it
// grew by. 图书流通查询's three tabs list every reader, title and lent copy
// ("circulation_queries_*"), the lent copies printed as above.
#include "bench_library.h"
#include "circulation/circulation_queries_window.h"
#include "circulation/computed_grid_model.h"
#include "circulation/lent_copies_condition.h"
#include "maintenance/backup_window.h"
#include "maintenance/data_reorganisation_window.h"
#include "maintenance/integrity_check.h"
#include "maintenance/integrity_repair_window.h"
#include "maintenance/table_files.h"
#include "peak_memory.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/report/paper_sizes.h"
#include "platform/sql_query.h"
#include "platform/statement_progress.h"
#include "shell/app_state.h"
#include "shell/keyed_list_model.h"
#include "shell/print_settings_dialog.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_navigator.h"
#include "shell/wait_box.h"
#include "sqlite_floor.h"
#include "statistics/circulation_statistics.h"
#include "statistics/holdings_class_statistics.h"
#include "statistics/holdings_search.h"
#include "statistics/holdings_search_window.h"
#include "statistics/reader_loan_statistics.h"
#include "statistics/statistics_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lectora;

namespace {

// Posts an event to the main thread every few milliseconds from a thread of its own and
// keeps the longest time one waited to be delivered.
class StallProbe : public QObject
{
public:
    StallProbe()
        : m_thread([this] {
            while (!m_stop) {
                QCoreApplication::postEvent(this, new Posted(Clock::now()));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    { }
    ~StallProbe() override
    {
        m_stop = true;
        m_thread.join();
        QCoreApplication::removePostedEvents(this);
    }
    void reset() { m_longest = {}; }
    double longestMs() const
    {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != kType)
            return QObject::event(event);
        m_longest = std::max(m_longest, Clock::now() - static_cast<Posted *>(event)->at);
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 81);
    struct Posted : QEvent
    {
        explicit Posted(Clock::time_point t)
            : QEvent(kType)
            , at(t)
        { }
        Clock::time_point at;
    };
    std::atomic<bool> m_stop { false };
    Clock::duration m_longest {};
    std::thread m_thread;
};

struct ActionFigure
{
    double ms = 0;
    double stallMs = 0;
    double peakMb = -1; // the resident peak while it ran
};

// Runs `action` from the event loop, as a click would, and lets the loop run a moment
// after it so the last stretch is measured too.
ActionFigure runFromLoop(StallProbe &probe, const std::function<void()> &action)
{
    ActionFigure figure;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        restartPeak();
        probe.reset();
        QElapsedTimer t;
        t.start();
        action();
        figure.ms = double(t.nsecsElapsed()) / 1e6;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
    });
    loop.exec();
    figure.stallMs = probe.longestMs();
    const long peak = peakKbSinceRestart();
    figure.peakMb = peak < 0 ? -1 : double(peak) / 1024.0;
    return figure;
}

// The statements of `script` once in the sqlite3 shell on `file` (writing only to what
// the script attaches): the sum of their times, -1 without the shell.
double scriptMs(const QString &file, const QString &script)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return -1;
    QProcess p;
    p.start(shell, { file });
    p.write((QStringLiteral(".output /dev/null\nSELECT COUNT(*) FROM sqlite_master;\n"
                            ".timer on\n")
        + script + QLatin1Char('\n'))
                .toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    double seconds = 0;
    for (qsizetype at = out.indexOf("Run Time: real "); at >= 0;
         at = out.indexOf("Run Time: real ", at + 1))
        seconds += out.mid(at + 15).split(' ').value(0).trimmed().toDouble();
    return seconds * 1000.0;
}

void print(const QString &name, const ActionFigure &figure, double shellMs = -1, int rows = -1)
{
    FigureLine line(name);
    line.decimal(QStringLiteral("ms"), figure.ms, 1)
        .decimal(QStringLiteral("longest_stall_ms"), figure.stallMs, 1);
    if (figure.peakMb >= 0)
        line.decimal(QStringLiteral("peak_mb"), figure.peakMb, 0);
    if (shellMs >= 0)
        line.decimal(QStringLiteral("sqlite3_ms"), shellMs, 1)
            .decimal(QStringLiteral("ratio"), figure.ms / shellMs, 2);
    if (rows >= 0)
        line.number(QStringLiteral("rows"), rows);
    line.print();
}

// Closes a window as its 退出 does and lets it go at once: the rows it holds are freed
// inside the action, as they would be in the next pass of the event loop.
void closeNow(QWidget *window)
{
    QPointer<QWidget> alive(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete alive.data();
}

// Ctrl+End in a grid, as the operator goes to its last row.
void goToEnd(QTableView *grid)
{
    grid->setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(grid, &end);
}

// 馆藏图书检索 shown with its search for ISBNs holding `isbn`, and that search's statement.
// The window keeps `memory`, which must outlive it.
HoldingsSearchWindow *holdingsByIsbn(const AppState &state, QSqlDatabase db, const QString &isbn,
    HoldingsSearchMemory &memory, BuiltStatement &statement)
{
    HoldingsConditions conditions;
    conditions.isbn = isbn;
    conditions.exact = false;
    memory.condition = holdingsCondition(conditions);
    auto *window = new HoldingsSearchWindow(state, db, memory);
    window->show();
    statement = holdingsSearchStatement(*memory.condition, {});
    return window;
}

// Answers the modal dialogs an action opens: `answer` is given each one as it would be
// shown, and its return is the dialog's result.
class BenchInteraction : public SilentInteraction
{
public:
    std::function<int(QDialog &)> answer;
    int exec(QDialog &dialog) override { return answer ? answer(dialog) : 0; }
    // What the program tells goes to the error output: a figure of an action that failed
    // is no figure.
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        QTextStream(stderr) << "message: " << text << "\n";
        return SilentInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
};

// The first `rows` rows of `sql` read in the shell: what a dialog that measures its
// columns over the first rows of a list cannot do faster.
QString firstRows(const BuiltStatement &statement, int rows)
{
    return QStringLiteral("SELECT * FROM (%1) LIMIT %2")
        .arg(inlined(statement.sql, statement.values))
        .arg(rows);
}

// "打印" of a list window (`print`), then in its print dialog "全选", "清除", "全选" again
// and "预览": the dialog's opening until it is shown, each button, and the preview of the
// whole list. `firstFloor` is the first rows read in the shell, `listFloor` the whole list.
void printDialogFigures(StallProbe &probe, BenchInteraction &ui, const QString &name,
    const std::function<void()> &print, double firstFloor, double listFloor, int rows)
{
    QElapsedTimer clicked;
    ui.answer = [&](QDialog &d) {
        // The opening's last stretch is delivered before it is read.
        QCoreApplication::processEvents();
        ::print(name + QStringLiteral("_print_open"),
            ActionFigure { double(clicked.nsecsElapsed()) / 1e6, probe.longestMs() }, firstFloor);
        auto *dialog = dynamic_cast<PrintSettingsDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->show();
        ::print(name + QStringLiteral("_print_select_all"),
            runFromLoop(probe, [&] { dialog->ButtonAll->click(); }), firstFloor);
        ::print(name + QStringLiteral("_print_clear"),
            runFromLoop(probe, [&] { dialog->ButtonClear->click(); }), firstFloor);
        dialog->ButtonAll->click();
        // Paper wide enough for every column: what passes the page is refused.
        dialog->ComboBoxzz->setCurrentIndex(report::Paper::Custom);
        dialog->MaskEditkd->setText(QStringLiteral("1200"));
        ::print(name + QStringLiteral("_print_preview"),
            runFromLoop(probe, [&] { dialog->ButtonPreview->click(); }), listFloor, rows);
        return int(QDialog::Rejected);
    };
    runFromLoop(probe, [&] {
        clicked.start();
        print();
    });
    ui.answer = {};
}

// 图书流通查询 → 书目信息 → 查询 with 复本数 > 0: the builder's search (its preview), its
// "确定" and the window's list after it, with the resident memory each leaves.
void queryBuilderFigures(StallProbe &probe, BenchInteraction &ui, const AppState &state,
    QSqlDatabase db, const QString &file)
{
    auto *window = new CirculationQueriesWindow(state, db);
    window->PageControl1->setCurrentIndex(CirculationQueriesWindow::Titles);
    window->show();
    const double floor
        = shellMedianMs(1, file, QStringLiteral("SELECT * FROM TSG_TSGC WHERE FBS > 0"));
    const double firstFloor
        = shellMedianMs(1, file, QStringLiteral("SELECT * FROM TSG_TSGC WHERE FBS > 0 LIMIT 256"));
    const long before = residentKb();
    ui.answer = [&](QDialog &d) {
        auto &dialog = static_cast<QueryBuilderDialog &>(d);
        dialog.show();
        dialog.dbcomboboxzd->setCurrentIndex(
            dialog.dbcomboboxzd->findText(QStringLiteral("复本数")));
        dialog.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Greater));
        dialog.editint->setText(QStringLiteral("0"));
        dialog.Buttonzj->click();
        const ActionFigure search = runFromLoop(probe, [&] { dialog.search(); });
        FigureLine(QStringLiteral("query_builder_preview"))
            .decimal(QStringLiteral("ms"), search.ms, 1)
            .decimal(QStringLiteral("longest_stall_ms"), search.stallMs, 1)
            .decimal(QStringLiteral("peak_mb"), search.peakMb, 0)
            .decimal(QStringLiteral("rss_growth_mb"), double(residentKb() - before) / 1024.0, 1)
            .decimal(QStringLiteral("sqlite3_first_rows_ms"), firstFloor, 1)
            .decimal(QStringLiteral("sqlite3_ms"), floor, 1)
            .number(QStringLiteral("rows_held"), window->Querytsgc()->cachedRows())
            .number(QStringLiteral("rows"), window->Querytsgc()->rowCount())
            .print();
        const ActionFigure confirm = runFromLoop(probe, [&] { dialog.Button1->click(); });
        ::print(QStringLiteral("query_builder_confirm"), confirm, firstFloor);
        return dialog.result();
    };
    const ActionFigure whole = runFromLoop(probe, [&] { window->SpeedButtonzx->click(); });
    ui.answer = {};
    FigureLine(QStringLiteral("query_builder_list"))
        .decimal(QStringLiteral("ms"), whole.ms, 1)
        .decimal(QStringLiteral("longest_stall_ms"), whole.stallMs, 1)
        .decimal(QStringLiteral("rss_growth_mb"), double(residentKb() - before) / 1024.0, 1)
        .number(QStringLiteral("rows_held"), window->Querytsgc()->cachedRows())
        .number(QStringLiteral("rows"), window->Querytsgc()->rowCount())
        .print();
    print(QStringLiteral("query_builder_close"), runFromLoop(probe, [&] { closeNow(window); }));
}

// 图书流通查询: on each tab 查询 over the whole library (every reader, every title, every
// copy out on loan), the builder's search (its preview) and the whole action, the list's last
// row reached, beside the list read whole in the shell; then 打印 over the lent copies.
void circulationQueryTabFigures(StallProbe &probe, BenchInteraction &ui, const AppState &state,
    QSqlDatabase db, const QString &file)
{
    auto *window = new CirculationQueriesWindow(state, db);
    window->show();
    const BuiltStatement lent = lentCopiesStatement(db, QStringLiteral("TSG_TSGC"), {}, {});
    const QString statements[3] = { QStringLiteral("SELECT * FROM TSG_READER"),
        QStringLiteral("SELECT * FROM TSG_TSGC"), inlined(lent.sql, lent.values) };
    const char *const names[3] = { "circulation_queries_readers", "circulation_queries_titles",
        "circulation_queries_lent" };
    QTableView *const grids[3] = { window->DBGrid1, window->DBGrid2, window->DBGrid3 };
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = QString::fromLatin1(names[tab]);
        const double floor = shellMedianMs(1, file, statements[tab]);
        window->PageControl1->setCurrentIndex(tab);
        ui.answer = [&](QDialog &d) {
            auto &dialog = static_cast<QueryBuilderDialog &>(d);
            dialog.show();
            ::print(name + QStringLiteral("_preview"), runFromLoop(probe, [&] { dialog.search(); }),
                floor, grids[tab]->model()->rowCount());
            dialog.Button1->click();
            return dialog.result();
        };
        print(name, runFromLoop(probe, [&] { window->SpeedButtonzx->click(); }), floor,
            grids[tab]->model()->rowCount());
        ui.answer = {};
        // The window has no navigator: the operator drags the grid's scroll bar to its end
        // (each reach of the end reads more keys) and clicks the last row.
        print(name + QStringLiteral("_end"),
            runFromLoop(probe,
                [&] {
                    QTableView *grid = grids[tab];
                    QAbstractItemModel *model = grid->model();
                    while (model->canFetchMore({})) {
                        model->fetchMore({});
                        grid->scrollToBottom();
                        QCoreApplication::processEvents();
                    }
                    grid->setCurrentIndex(model->index(model->rowCount() - 1, 0));
                }),
            floor, grids[tab]->currentIndex().row() + 1);
        if (tab == CirculationQueriesWindow::LentCopies)
            printDialogFigures(
                probe, ui, name, [&] { window->print(); },
                shellMedianMs(1, file, firstRows(lent, kMeasuredRows)), floor,
                grids[tab]->model()->rowCount());
    }
    print(
        QStringLiteral("circulation_queries_close"), runFromLoop(probe, [&] { closeNow(window); }));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const BenchCommandLine options(
        app, { roundsOption(QStringLiteral("1"), QStringLiteral("Runs of each action.")) });
    const QString file = options.libraryFile();
    QTextStream out(stdout);
    BenchInteraction silent;
    Interaction::install(&silent);
    if (!QFile::exists(file)) {
        out << "no library: make one with lectora-generate and pass it with --db\n";
        return 1;
    }
    try {
        QSqlDatabase db = openDatabaseFile(kTsg, file, false);
        ensureLookupIndexes(db); // as the program's start does
        const QString workFile = options.temporaryPath(QStringLiteral("tsgtmp.sqlite"));
        attachDatabase(db, workFile, kTsgTmp);
        AppState state;
        state.PubDir = options.temporaryFolder() + QLatin1Char('/');
        state.WorkDate = QDate(2026, 12, 14);
        state.OperatorName = QStringLiteral("系统管理员");
        state.BarcodeLength = 15;
        showWaitBoxForLongWork();
        StallProbe probe;
        // The first window shown loads the fonts and the style: not a figure of any action.
        {
            QTableView first;
            first.show();
            runFromLoop(probe, [] {});
        }

        for (int round = 0; round < options.rounds(); ++round) {
            // 数据备份 opens: the length of every table's file, beside the one pass of the
            // engine's page statistics over those tables in the shell.
            {
                QStringList names;
                for (const maintenance::BackupTable &t : maintenance::backupTables(db))
                    names << QLatin1Char('\'') + t.table + QLatin1Char('\'');
                const double floor = shellMedianMs(1, file,
                    QStringLiteral("SELECT name, pgsize FROM dbstat WHERE name IN (%1) AND "
                                   "aggregate = TRUE")
                        .arg(names.join(QLatin1Char(','))));
                std::unique_ptr<BackupWindow> window;
                print(QStringLiteral("backup_window_open"),
                    runFromLoop(probe,
                        [&] {
                            window = std::make_unique<BackupWindow>(state, db);
                            window->show();
                        }),
                    floor);
            }

            // 系统异常维护 opens on its first check, then each tab, each beside its
            // statement read whole in the shell.
            {
                std::unique_ptr<IntegrityRepairWindow> window;
                print(QStringLiteral("integrity_window_open"), runFromLoop(probe, [&] {
                    window = std::make_unique<IntegrityRepairWindow>(state, db);
                    window->show();
                }));
                const char *const names[] = { "integrity_orphans", "integrity_duplicate_barcodes",
                    "integrity_copy_counts", "integrity_loans_of_copies_not_lent",
                    "integrity_lent_copies_without_loan" };
                for (int tab = 1; tab < 5; ++tab) {
                    QStringList statements;
                    setStatementListener([&](QStringView sql) { statements << sql.toString(); });
                    const ActionFigure figure
                        = runFromLoop(probe, [&] { window->PageControl1->setCurrentIndex(tab); });
                    setStatementListener({});
                    // The statements that make the work tables and the list, in the shell
                    // with a fresh work database of its own.
                    QStringList script { QStringLiteral("ATTACH '%1' AS TSGTMP;")
                                             .arg(options.temporaryPath(
                                                 QStringLiteral("shell-%1.sqlite").arg(tab))) };
                    for (const QString &sql : std::as_const(statements))
                        if (sql.startsWith(QLatin1String("CREATE"))
                            || sql.startsWith(QLatin1String("INSERT"))
                            || (sql.startsWith(QLatin1String("SELECT"))
                                && !sql.contains(QLatin1String("sqlite_master"))
                                && !sql.contains(QLatin1Char('?'))))
                            script << sql + QLatin1Char(';');
                    print(QString::fromLatin1(names[tab]), figure,
                        scriptMs(file, script.join(QLatin1Char('\n'))),
                        window->model(tab)->rowCount());
                }
            }

            // 馆藏图书分类统计 → 统计, beside its grouping.
            {
                auto secclass = std::make_shared<QString>();
                StatisticsWindow window(holdingsClassStatisticsConfig(secclass), state, db, nullptr,
                    holdingsClassStatisticsCommands(secclass));
                window.show();
                const QString grouping = QStringLiteral(
                    "SELECT a.FLH AS FLH, a.HDFS AS HDFS, SUM(FBS) AS CS FROM TSG_TSGC a "
                    "GROUP BY a.FLH, a.HDFS ORDER BY a.FLH, a.HDFS;");
                // The counting alone, beside its statement.
                int groups = 0;
                print(QStringLiteral("holdings_class_rows"),
                    runFromLoop(probe, [&] { groups = int(holdingsClassRows(db, {}).size()); }),
                    shellMedianMs(1, file, grouping), groups);
                const ActionFigure figure = runFromLoop(probe, [&] { window.runStatistic(); });
                print(QStringLiteral("holdings_class_statistics"), figure,
                    shellMedianMs(1, file, grouping), window.resultModel()->rowCount());
            }

            // 流通统计 → 统计 over the whole history of the loans.
            {
                StatisticsWindow window(circulationStatisticsConfig(), state, db, nullptr,
                    circulationStatisticsCommands());
                window.DateFrom->setDate(QDate(2000, 1, 1));
                window.DateTo->setDate(QDate(2026, 12, 31));
                window.show();
                const QString from = QStringLiteral("'2000-01-01'");
                const QString to = QStringLiteral("'2026-12-31'");
                const QString grouping = QStringLiteral(
                    "SELECT CASE WHEN SUBSTR(SSH, 1, 1) = 'T' OR SUBSTR(SSH, 1, 2) = "
                    "'KT' THEN SUBSTR(SSH, 1, 2) ELSE IFNULL(SUBSTR(SSH, 1, 1), '') END "
                    "AS G, SUM(JSDATE >= %1 AND JSDATE <= %2), SUM(HSDATE >= %1 AND "
                    "HSDATE <= %2 AND HSBJ = 1) FROM TSG_TSLT WHERE (JSDATE >= %1 AND "
                    "JSDATE <= %2) OR (HSDATE >= %1 AND HSDATE <= %2 AND HSBJ = 1) "
                    "GROUP BY G ORDER BY G;")
                                             .arg(from, to);
                int groups = 0;
                print(QStringLiteral("circulation_groups"),
                    runFromLoop(probe,
                        [&] { groups = int(circulationGroups(db, *window.period()).size()); }),
                    shellMedianMs(1, file, grouping), groups);
                const ActionFigure figure = runFromLoop(probe, [&] { window.runStatistic(); });
                print(QStringLiteral("circulation_statistics"), figure,
                    shellMedianMs(1, file, grouping), window.resultModel()->rowCount());
            }

            // 馆藏图书检索: every title, ">|", then the window brought back to the front.
            {
                HoldingsSearchMemory memory;
                HoldingsConditions every;
                every.callNumber = QStringLiteral("/");
                every.exact = false;
                memory.condition = holdingsCondition(every);
                HoldingsSearchWindow window(state, db, memory);
                window.show();
                print(QStringLiteral("holdings_search_all"),
                    runFromLoop(probe, [&] { window.search(); }), -1,
                    window.browseModel()->rowCount());
                print(QStringLiteral("holdings_search_last_row"),
                    runFromLoop(probe,
                        [&] {
                            window.DBGrid1->setFocus();
                            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
                            QApplication::sendEvent(window.DBGrid1, &end);
                        }),
                    -1, window.DBGrid1->currentIndex().row());
                const int row = window.DBGrid1->currentIndex().row();
                QStringList statements;
                setStatementListener([&](QStringView sql) { statements << sql.toString(); });
                print(QStringLiteral("holdings_search_reactivated"),
                    runFromLoop(probe, [&] { window.activated(); }), -1,
                    window.DBGrid1->currentIndex().row() == row ? int(statements.size()) : -1);
                setStatementListener({});
            }

            // The way out of a long list, in every window that can hold one: the list
            // read, its last row reached, a new search over it, the window closed. The
            // floor is the same rows read in the shell.
            {
                HoldingsSearchMemory memory;
                BuiltStatement statement;
                auto *window = holdingsByIsbn(state, db, QStringLiteral("7"), memory, statement);
                const double floor
                    = shellMedianMs(1, file, inlined(statement.sql, statement.values));
                print(QStringLiteral("holdings_search_long"),
                    runFromLoop(probe, [&] { window->search(); }), floor,
                    window->browseModel()->rowCount());
                auto end = [&] {
                    return runFromLoop(
                        probe, [&] { window->Navigator->go(RecordNavigator::Last); });
                };
                print(QStringLiteral("holdings_search_long_end"), end(), floor,
                    window->DBGrid1->currentIndex().row() + 1);
                print(QStringLiteral("holdings_search_long_new_search"),
                    runFromLoop(probe, [&] { window->search(); }), -1,
                    window->browseModel()->rowCount());
                end();
                print(QStringLiteral("holdings_search_long_close"),
                    runFromLoop(probe, [&] { closeNow(window); }));
            }
            // 打印 over the longest holdings list: every title with an ISBN holding "-".
            {
                HoldingsSearchMemory memory;
                BuiltStatement statement;
                auto *window = holdingsByIsbn(state, db, QStringLiteral("-"), memory, statement);
                runFromLoop(probe, [&] { window->search(); });
                const int rows = holdingsRowCount(db, statement);
                printDialogFigures(
                    probe, silent, QStringLiteral("holdings_search_long"), [&] { window->print(); },
                    shellMedianMs(1, file, firstRows(statement, kMeasuredRows)),
                    shellMedianMs(1, file, inlined(statement.sql, statement.values)), rows);
                closeNow(window);
            }

            // The query builder's preview over 200 k titles.
            queryBuilderFigures(probe, silent, state, db, file);
            circulationQueryTabFigures(probe, silent, state, db, file);

            // The statistics' lists of a class: the largest class, or the root of the
            // tree made by a run, which lists every loan.
            struct LongList
            {
                const char *name;
                StatFrameConfig config;
                QList<StatExtraCommand> commands;
                bool runFirst;
            };
            auto secclass = std::make_shared<QString>();
            for (const LongList &list :
                { LongList { "holdings_class_list", holdingsClassStatisticsConfig(secclass),
                      holdingsClassStatisticsCommands(secclass), false },
                    LongList { "circulation_list", circulationStatisticsConfig(),
                        circulationStatisticsCommands(), false },
                    LongList { "reader_loan_list", readerLoanStatisticsConfig(), {}, true } }) {
                auto *window = new StatisticsWindow(list.config, state, db, nullptr, list.commands);
                window->DateFrom->setDate(QDate(2000, 1, 1));
                window->DateTo->setDate(QDate(2026, 12, 31));
                window->show();
                if (list.runFirst)
                    runFromLoop(probe, [&] { window->runStatistic(); });
                window->PageControl1->setCurrentIndex(StatisticsWindow::Classes);
                // A large class (T where it is one node, else I), or the tree's root.
                QTreeWidgetItem *node = window->TreeClasses->topLevelItem(0);
                for (const char *wanted : { "T ", "I " }) {
                    if (list.runFirst)
                        break;
                    const auto found = window->TreeClasses->findItems(
                        QLatin1String(wanted), Qt::MatchStartsWith);
                    if (!found.isEmpty()) {
                        node = found.first();
                        break;
                    }
                }
                const QString name = QString::fromLatin1(list.name);
                // The list's statement as the node chooses it (the root of a tree made by
                // a run: no key), in the shell.
                const auto statement = list.config.classRows(
                    list.runFirst ? QString() : node->text(0).left(2).trimmed(), window->period());
                const double floor
                    = shellMedianMs(1, file, inlined(statement.sql, statement.values));
                const ActionFigure figure = runFromLoop(probe, [&] { window->showClass(node); });
                print(name, figure, floor, window->listModel()->rowCount());
                if (list.runFirst) {
                    // 打印 over the list of every loan.
                    window->PageControl1->setCurrentIndex(StatisticsWindow::Classes);
                    printDialogFigures(
                        probe, silent, name, [&] { window->print(); },
                        shellMedianMs(1, file, firstRows(statement, kMeasuredRows)), floor,
                        window->listModel()->rowCount());
                }
                print(name + QStringLiteral("_end"),
                    runFromLoop(probe, [&] { goToEnd(window->DBGridList); }), floor,
                    window->DBGridList->currentIndex().row() + 1);
                print(
                    name + QStringLiteral("_close"), runFromLoop(probe, [&] { closeNow(window); }));
            }
        }
        db = QSqlDatabase();
        closeDatabase(kTsg);

        // 数据整理 on a copy: it rebuilds every table.
        const QString copy = options.temporaryPath(QStringLiteral("reorganised.sqlite"));
        if (!QFile::copy(file, copy)) {
            out << "cannot copy the library for the reorganisation\n";
            return 1;
        }
        {
            QSqlDatabase reorganised = openDatabaseFile(QStringLiteral("REORG"), copy, false);
            auto *window = new DataReorganisationWindow(reorganised);
            QPointer<QWidget> alive(window);
            window->show();
            print(QStringLiteral("data_reorganisation"),
                runFromLoop(probe, [&] { window->BitBtnOk->click(); }));
            delete alive.data();
        }
        closeDatabase(QStringLiteral("REORG"));
    } catch (const DbError &error) {
        out << "error: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
