#include "transaction.h"

#include "connection_state.h"
#include "database_error.h"
#include "sql_statement.h"

#include <QDebug>
#include <QHash>

#include <sqlite3.h>

namespace lectora {

namespace {
QHash<QString, int> &transactionDepths()
{
    static QHash<QString, int> depths;
    return depths;
}

// A rollback the engine refused: nothing is left to undo when the engine has ended the
// transaction itself (as after a full disk); one still open is for the log.
void logRefusedRollback(const QSqlDatabase &db, const DbError &error)
{
    if (sqlite3 *engine = openEngine(db); engine && sqlite3_get_autocommit(engine) == 0)
        qWarning().noquote() << QStringLiteral("lectora: 数据库 %1 的事务没有撤销：%2")
                                    .arg(db.databaseName(), error.text());
}

// The savepoint of a guard opened at `depth` (1 for the first one inside the transaction).
QString savepointName(int depth)
{
    return QStringLiteral("lectora_%1").arg(depth);
}
} // namespace

void dropTransactionDepth(const QString &connectionName)
{
    transactionDepths().remove(connectionName);
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    int &depth = transactionDepths()[m_db.connectionName()];
    if (depth == 0) {
        // Kept prepared like the counter's own statements: a lend or a return is one
        // short transaction.
        runCached(m_db, QStringLiteral("BEGIN"));
        m_owner = true;
    } else {
        // A guard inside another one undoes only its own writes: a step that gives up and
        // returns leaves nothing behind for the outer guard to commit.
        runCached(m_db, QStringLiteral("SAVEPOINT ") + savepointName(depth));
        m_savepoint = depth;
    }
    ++depth;
}

Transaction::~Transaction()
{
    int &depth = transactionDepths()[m_db.connectionName()];
    --depth;
    if (!m_done) {
        try {
            if (m_owner) {
                runCached(m_db, QStringLiteral("ROLLBACK"));
            } else {
                runCached(m_db, QStringLiteral("ROLLBACK TO ") + savepointName(m_savepoint));
                runCached(m_db, QStringLiteral("RELEASE ") + savepointName(m_savepoint));
            }
        } catch (const DbError &error) {
            // A destructor cannot throw.
            logRefusedRollback(m_db, error);
        }
    }
    if (depth <= 0)
        transactionDepths().remove(m_db.connectionName());
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (!m_owner) {
        // Should the release fail, the guard is still open and its end undoes its writes.
        runCached(m_db, QStringLiteral("RELEASE ") + savepointName(m_savepoint));
        m_done = true;
        return;
    }
    m_done = true;
    try {
        runCached(m_db, QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        try {
            runCached(m_db, QStringLiteral("ROLLBACK"));
        } catch (const DbError &error) {
            // The commit's failure is the one told.
            logRefusedRollback(m_db, error);
        }
        throw;
    }
}

} // namespace lectora
