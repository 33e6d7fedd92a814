#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace lectora {

// What the database layer keeps for an open connection, within src/platform: its engine
// handle, the statements kept prepared on it and its depth of transaction guards. What is
// kept for a connection goes when closeDatabase() closes it.

// The engine's own handle of an open connection of the QSQLITE driver.
sqlite3 *engineHandle(const QSqlDatabase &db);
void dropCachedStatements(const QString &connectionName);
void dropTransactionDepth(const QString &connectionName);

} // namespace lectora
