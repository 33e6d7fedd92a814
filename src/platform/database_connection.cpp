#include "database_connection.h"

#include "connection_state.h"
#include "file_failure.h"
#include "library_files.h"
#include "sql_query.h"
#include "statement_progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectora {

sqlite3 *openEngine(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

DbError connectionNotOpen(const QSqlDatabase &db)
{
    return DbError(
        EngineError::General, QStringLiteral("数据库连接 %1 没有打开。").arg(db.connectionName()));
}

sqlite3 *engineHandle(const QSqlDatabase &db)
{
    sqlite3 *const engine = openEngine(db);
    if (!engine)
        throw connectionNotOpen(db);
    return engine;
}

namespace {
// A failure of the file under the database, or a file damaged: the operator is told which.
bool namesItsFile(const DbError &error)
{
    return isStorageFailure(error.sqliteCode()) || error.engineCode() == EngineError::Corrupt;
}

// True when the engine opened database `schema` for reading only, or its file may not be
// written: every write to it fails.
bool mayNotBeWritten(sqlite3 *engine, const char *schema)
{
    const char *file = sqlite3_db_filename(engine, schema);
    return sqlite3_db_readonly(engine, schema) == 1 || (file && *file && ::access(file, W_OK) != 0);
}
} // namespace

DbError &namingFile(DbError &error, sqlite3 *engine)
{
    if (!engine || !namesItsFile(error))
        return error;
    QString named;
    for (int i = 0; const char *schema = sqlite3_db_name(engine, i); ++i) {
        const char *file = sqlite3_db_filename(engine, schema);
        if (!file || !*file)
            continue;
        const QString path = QString::fromUtf8(file);
        if (named.isEmpty())
            named = path;
        if ((error.sqliteCode() & 0xff) == SQLITE_READONLY && mayNotBeWritten(engine, schema)) {
            named = path;
            break;
        }
    }
    return error.inFile(named);
}

DbError &namingFile(DbError &error, const QSqlDatabase &db)
{
    if (!namesItsFile(error))
        return error;
    if (sqlite3 *engine = openEngine(db))
        return namingFile(error, engine);
    // A connection closed since names its file by the name it was opened with.
    return error.inFile(db.databaseName());
}

QString tsgFile(const QString &dataDir)
{
    return dataDir + QStringLiteral("tsg.sqlite");
}

QString tsgTmpFile(const QString &tempDir)
{
    return tempDir + QStringLiteral("tsgtmp.sqlite");
}

QString activityLogFile(const QString &pubDir)
{
    return pubDir + QStringLiteral("tsglogin.sqlite");
}

namespace {
// A file the account may not read, or one in a folder it may not enter (an installation
// shared by a group the account is not in): there, not missing.
bool deniedToThisAccount(const QString &fileName)
{
    // By the account's effective rights, which the engine opens the file with.
    return ::faccessat(AT_FDCWD, QFile::encodeName(fileName).constData(), R_OK, AT_EACCESS) != 0
        && errno == EACCES;
}
DbError accessDenied(const QString &fileName)
{
    return DbError(
        EngineError::NoAccess, QStringLiteral("本账户无权读写数据库文件“%1”。").arg(fileName));
}
} // namespace

QSqlDatabase openDatabaseFile(const QString &connectionName, const QString &fileName, bool create)
{
    closeDatabase(connectionName);
    const QFileInfo info(fileName);
    if (!info.exists() && deniedToThisAccount(fileName))
        throw accessDenied(fileName);
    if (!create && !info.exists())
        throw DbError(
            EngineError::NotFound, QStringLiteral("数据库文件 %1 不存在。").arg(fileName));
    if (!info.dir().exists())
        throw DbError(
            EngineError::NotFound, QStringLiteral("文件夹 %1 不存在。").arg(info.absolutePath()));

    // A new database file is made with the library's mode before the engine opens it, so
    // it never exists with wider rights: operators' password hashes and readers' records
    // are in it. The engine gives its -wal and -shm files the same rights.
    if (create && !info.exists() && !createLibraryFile(fileName)) {
        const int error = errno;
        if (error == EACCES)
            throw accessDenied(fileName);
        throw DbError(EngineError::NotFound,
            QStringLiteral("不能建立数据库文件 %1：%2。")
                .arg(fileName, fileFailureReason(error, true)));
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(fileName);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const DbError error
            = deniedToThisAccount(fileName) ? accessDenied(fileName) : DbError(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw error;
    }
    try {
        // Reading the schema is what finds a file that is not a database.
        execSql(db, QStringLiteral("PRAGMA schema_version"));
        // A file the engine could open for reading only is read in the journal mode it
        // has: turning it to WAL would be a write, and the start is to say that the file
        // is read-only, not fail on it.
        if (sqlite3_db_readonly(engineHandle(db), "main") != 1)
            execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        execSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        execSql(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
        watchStatements(db);
    } catch (const DbError &) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        if (deniedToThisAccount(fileName))
            throw accessDenied(fileName);
        throw;
    }
    return db;
}

QString notADatabaseMessage(const QString &fileName)
{
    // The data reorganisation runs inside the program: a file the program cannot open is
    // beyond it.
    return QStringLiteral("数据库文件 %1 已损坏或不是数据库文件，程序不能打开它，只能从备份恢复。")
        .arg(fileName);
}

QString databaseFileMessage(const QString &fileName, const DbError &error)
{
    switch (error.engineCode()) {
    case EngineError::Corrupt:
        return notADatabaseMessage(fileName);
    case EngineError::NotFound:
        // A library on a disk mounted read-only is there, but its journal cannot be made.
        if (QFileInfo::exists(fileName)
            && ::access(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), W_OK)
                != 0)
            return QStringLiteral("不能打开数据库文件“%1”：它所在的磁盘或文件夹是只读的，"
                                  "连日志文件也建不起来。请系统管理员解除只读后重新启动程序。")
                .arg(fileName);
        return QStringLiteral("找不到数据库文件 %1 或其所在的文件夹。").arg(fileName);
    case EngineError::Locked:
        return QStringLiteral("数据库文件 %1 正被其他程序占用，请稍后再试。").arg(fileName);
    case EngineError::NoAccess:
        return QStringLiteral("不能打开数据库文件 %1：%2").arg(fileName, accessAdvice(fileName));
    default:
        // A full or read-only disk is told in full by the error itself, naming the file.
        if (isStorageFailure(error.sqliteCode()))
            return error.text();
        return QStringLiteral("不能打开数据库文件 %1（%2）。").arg(fileName, error.text());
    }
}

bool isReadOnlyDatabase(const QSqlDatabase &db)
{
    return mayNotBeWritten(engineHandle(db), "main");
}

QString readOnlyDatabaseMessage(const QString &fileName)
{
    return QStringLiteral("数据库文件“%1”是只读的（文件或它所在的磁盘不许写入）：可以查阅，"
                          "但借还、编目等一切登记都不能保存。请系统管理员解除只读后重新启动程序。")
        .arg(fileName);
}

void closeDatabase(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    dropCachedStatements(connectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    dropTransactionDepth(connectionName);
}

void attachDatabase(QSqlDatabase db, const QString &fileName, const QString &schema)
{
    // The schema name is ours, never the operator's; the file is a bound value.
    execSql(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema), { fileName });
    execSql(db, QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(schema));
}

int attachRoom(QSqlDatabase db)
{
    const int attached = scalar(db,
        QStringLiteral(
            "SELECT COUNT(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp')"))
                             .toInt();
    return sqlite3_limit(engineHandle(db), SQLITE_LIMIT_ATTACHED, -1) - attached;
}

} // namespace lectora
