#include "statement_progress.h"

#include "connection_state.h"
#include "work_progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

namespace lectora {

namespace {

// Steps of a statement's program between two calls of the progress callback: a few
// hundred microseconds of work, so the callback costs nothing measurable and the watcher
// still sees the time often enough to repaint every tenth of a second.
constexpr int kStepsBetweenCalls = 4000;

struct RunningStatement
{
    const void *statement = nullptr;
    QElapsedTimer started;
};

RunningStatement g_running;
bool g_inside = false;
std::function<void(QStringView)> g_listener;

// Only the statements of the thread the windows live in are watched.
bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int onTrace(unsigned type, void *, void *statement, void *text)
{
    if (type != SQLITE_TRACE_STMT || !onMainThread())
        return 0;
    const char *sql = static_cast<const char *>(text);
    // A trigger's program is told with its name as a comment: it is part of the statement
    // already running.
    if (sql && sql[0] == '-' && sql[1] == '-')
        return 0;
    g_running.statement = statement;
    g_running.started.start();
    if (g_listener)
        g_listener(QString::fromUtf8(sql));
    return 0;
}

int onProgress(void *)
{
    if (g_inside || !g_running.started.isValid())
        return 0;
    WorkWatcher *watcher = workWatcher();
    if (!watcher || !onMainThread())
        return 0;
    g_inside = true;
    watcher->statementRunning(g_running.started.elapsed());
    g_inside = false;
    return 0; // never interrupts the statement
}

} // namespace

void watchStatements(const QSqlDatabase &db)
{
    sqlite3 *const engine = engineHandle(db);
    sqlite3_trace_v2(engine, SQLITE_TRACE_STMT, onTrace, nullptr);
    sqlite3_progress_handler(engine, kStepsBetweenCalls, onProgress, nullptr);
}

bool insideStatement()
{
    return g_inside;
}

void setStatementListener(std::function<void(QStringView sql)> listener)
{
    g_listener = std::move(listener);
}

} // namespace lectora
