#pragma once

#include "database_error.h"

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace lectora {

// What the database layer keeps for an open connection, within src/platform: its engine
// handle, the statements kept prepared on it and its depth of transaction guards. What is
// kept for a connection goes when closeDatabase() closes it.

// The engine's own handle of an open connection of the QSQLITE driver; throws DbError for
// a connection that is not open.
sqlite3 *engineHandle(const QSqlDatabase &db);
// The same, or nullptr where engineHandle() throws.
sqlite3 *openEngine(const QSqlDatabase &db);
// The failure of a statement on a connection that is not open.
DbError connectionNotOpen(const QSqlDatabase &db);
void dropCachedStatements(const QString &connectionName);
void dropTransactionDepth(const QString &connectionName);
// `error` naming the file of `engine` it happened on, when the disk or file failed: of a
// read-only failure the first of the connection's files that may not be written, else its
// main file.
DbError &namingFile(DbError &error, sqlite3 *engine);
DbError &namingFile(DbError &error, const QSqlDatabase &db);

} // namespace lectora
