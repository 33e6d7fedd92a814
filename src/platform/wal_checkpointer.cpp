#include "wal_checkpointer.h"

#include "sql_query.h"

#include <QSqlQuery>

#include <atomic>
#include <chrono>

namespace lectora {

namespace {
// A backstop far above what a counter writes between two background checkpoints.
constexpr int kBackstopPages = 10000;
} // namespace

WalCheckpointer::WalCheckpointer(QSqlDatabase db, int intervalMs)
    : m_intervalMs(intervalMs)
{
    static std::atomic<int> serial { 0 };
    execSql(db, QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kBackstopPages));
    const QString connectionName
        = db.connectionName() + QStringLiteral("-checkpoint-") + QString::number(++serial);
    m_thread = std::thread(&WalCheckpointer::run, this, db.databaseName(), connectionName);
}

WalCheckpointer::~WalCheckpointer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void WalCheckpointer::run(const QString &fileName, const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(fileName);
        if (db.open()) {
            std::unique_lock lock(m_mutex);
            while (!m_wake.wait_for(
                lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_stop; })) {
                lock.unlock();
                // Passive: it copies what no reader still needs and never blocks anyone;
                // whatever it cannot do now, it does on a later round, so its answer is
                // not read.
                QSqlQuery checkpoint(db);
                checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                lock.lock();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace lectora
