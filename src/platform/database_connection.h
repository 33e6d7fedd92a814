#pragma once

#include "database_error.h"

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// The connection names of the program's databases.
inline const QString kTsg = QStringLiteral("TSG");
inline const QString kTsgTmp = QStringLiteral("TSGTMP");
inline const QString kTsgLogin = QStringLiteral("TSGLOGIN");

// Database files of the tree.
QString tsgFile(const QString &dataDir);
QString tsgTmpFile(const QString &tempDir);
QString activityLogFile(const QString &pubDir);

// Opens (creating when `create`) an SQLite file under `connectionName`, with WAL,
// synchronous NORMAL, a busy timeout and foreign keys off. Throws DbError; a file that
// does not exist and may not be created is 10024, a damaged one 8961.
QSqlDatabase openDatabaseFile(const QString &connectionName, const QString &fileName, bool create);
// What the operator is told when a database file fails: a Chinese message that names the
// file and says what is wrong with it (the engine's own text only where nothing better
// is known).
QString databaseFileMessage(const QString &fileName, const DbError &error);
// What the operator is told of a file that is not a database or too damaged to be opened.
QString notADatabaseMessage(const QString &fileName);
// True when the engine could open `db`'s main file for reading only (the file, its folder
// or its disk may not be written): every posting on it would fail.
bool isReadOnlyDatabase(const QSqlDatabase &db);
// What the operator is told at the start about such a library file.
QString readOnlyDatabaseMessage(const QString &fileName);
// Closes and removes the connection (no-op when absent).
void closeDatabase(const QString &connectionName);

// Attaches `fileName` as schema `schema` of `db` ("TSGTMP" on "TSG").
void attachDatabase(QSqlDatabase db, const QString &fileName, const QString &schema);

// How many more database files `db` can attach: the engine's limit less those attached.
int attachRoom(QSqlDatabase db);

} // namespace lectora
