/*
 * Runs the caller's work on a separate thread with a connection of its own to the same database
 * file, while the calling thread waits in a nested event loop that skips user input. The worker
 * keeps what it throws, closes its connection and posts a quit; the waiting thread joins it and
 * then throws that again.
 */
#include "platform/own_connection.h"

#include "platform/database_connection.h"
#include "platform/work_progress.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

namespace lectora {

void runOnOwnConnection(
    const QSqlDatabase &db, const QString &waitText, const std::function<void(QSqlDatabase)> &work)
{
    static std::atomic<int> serial { 0 };
    // The counter keeps each name unique even for nested calls, e.g. "main-own-1" and then
    // "main-own-2".
    const QString connection
        = db.connectionName() + QStringLiteral("-own-") + QString::number(++serial);
    const QString file = db.databaseName();
    std::exception_ptr failure;
    QEventLoop wait;
    std::thread worker([&] {
        try {
            work(openDatabaseFile(connection, file, false));
        } catch (...) {
            failure = std::current_exception();
        }
        closeDatabase(connection);
        // Queued, the quit waits in the event queue, so it still ends exec() if the worker
        // finishes before the loop has started.
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        std::optional<WorkProgress> progress;
        QTimer tick;
        if (!waitText.isEmpty()) {
            progress.emplace(waitText);
            QObject::connect(&tick, &QTimer::timeout, &wait, [&] { progress->step(0); });
            tick.start(50);
        }
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace lectora
