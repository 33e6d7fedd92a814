#include "database.h"

#include "library_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <QMutex>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectora {

struct CachedStatement
{
    QSqlQuery query;
    bool busy = false;
    // The result's columns by name, read once: building the record on every run costs
    // more than the lookup it serves. Only for a statement that names its columns: "*"
    // follows the table, which a rebuild may change while the statement is kept.
    bool namedColumns = false;
    QHash<QString, int> columns;
};

namespace {
// SQLite primary result codes that matter here.
constexpr int kSqliteError = 1;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteNotADb = 26;

// Connection name -> statement text -> prepared statement. Each connection is used by
// one thread, but the map itself is shared, so it is guarded.
using StatementMap = QHash<QString, QHash<QString, std::shared_ptr<CachedStatement>>>;
StatementMap &cachedStatements()
{
    static StatementMap statements;
    return statements;
}
QMutex &cachedStatementsMutex()
{
    static QMutex mutex;
    return mutex;
}
void dropCachedStatements(const QString &connectionName)
{
    const QMutexLocker lock(&cachedStatementsMutex());
    cachedStatements().remove(connectionName);
}

QHash<QString, int> &transactionDepths()
{
    static QHash<QString, int> depths;
    return depths;
}
// The failure of a statement prepared on a connection that has since been closed: no
// result code of the engine, or the engine's "schema changed" and "misuse".
bool isStaleStatement(const DbError &error)
{
    constexpr int kSqliteSchema = 17;
    constexpr int kSqliteMisuse = 21;
    const int code = error.sqliteCode() & 0xff;
    return code == 0 || code == kSqliteSchema || code == kSqliteMisuse;
}

} // namespace

DbError::DbError(int engineCode, QString text)
    : m_engineCode(engineCode)
    , m_text(std::move(text))
    , m_what(m_text.toUtf8())
{ }

DbError::DbError(const QSqlError &error)
    : DbError(
        engineCodeOf(error), error.databaseText().isEmpty() ? error.text() : error.databaseText())
{
    m_sqliteCode = error.nativeErrorCode().toInt();
}

int engineCodeOf(const QSqlError &error)
{
    const int native = error.nativeErrorCode().toInt() & 0xff;
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    switch (native) {
    case kSqliteConstraint:
        if (text.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
            return EngineError::RequiredField;
        if (text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
            return EngineError::KeyViolation;
        return EngineError::General;
    case kSqliteBusy:
    case kSqliteLocked:
        return EngineError::Locked;
    case kSqliteCorrupt:
    case kSqliteNotADb:
        return EngineError::Corrupt;
    case kSqliteCantOpen:
        return EngineError::NotFound;
    case kSqliteError:
        if (text.contains(QLatin1String("no such table"), Qt::CaseInsensitive))
            return EngineError::NotFound;
        return EngineError::General;
    default:
        return EngineError::General;
    }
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
    return ::access(QFile::encodeName(fileName).constData(), R_OK) != 0 && errno == EACCES;
}
DbError accessDenied(const QString &fileName)
{
    return DbError(EngineError::NoAccess, QStringLiteral("%1: permission denied").arg(fileName));
}
} // namespace

QSqlDatabase openDatabaseFile(const QString &connectionName, const QString &fileName, bool create)
{
    closeDatabase(connectionName);
    const QFileInfo info(fileName);
    if (!info.exists() && deniedToThisAccount(fileName))
        throw accessDenied(fileName);
    if (!create && !info.exists())
        throw DbError(EngineError::NotFound, QStringLiteral("%1: no such file").arg(fileName));
    if (!info.dir().exists())
        throw DbError(EngineError::NotFound,
            QStringLiteral("%1: no such directory").arg(info.absolutePath()));

    // A new database file is made with the library's mode before the engine opens it, so
    // it never exists with wider rights: operators' password hashes and readers' records
    // are in it. The engine gives its -wal and -shm files the same rights.
    if (create && !info.exists() && !createLibraryFile(fileName)) {
        const int error = errno;
        if (error == EACCES)
            throw accessDenied(fileName);
        throw DbError(EngineError::NotFound,
            QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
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
        execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        execSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        execSql(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        if (deniedToThisAccount(fileName))
            throw accessDenied(fileName);
        throw;
    }
    return db;
}

namespace {
// The group of the folder that holds `fileName`, in quotes; empty when unknown.
QString groupOfFolder(const QString &fileName)
{
    struct stat folder
    {
    };
    const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    if (::stat(dir.constData(), &folder) != 0)
        return {};
    const struct group *entry = ::getgrgid(folder.st_gid);
    return entry ? QStringLiteral("“%1”").arg(QString::fromLocal8Bit(entry->gr_name)) : QString();
}
} // namespace

QString databaseFileMessage(const QString &fileName, const DbError &error)
{
    switch (error.engineCode()) {
    case EngineError::Corrupt:
        return QStringLiteral("数据库文件 %1 已损坏或不是数据库文件，请做数据整理或从备份恢复。")
            .arg(fileName);
    case EngineError::NotFound:
        return QStringLiteral("找不到数据库文件 %1 或其所在的文件夹。").arg(fileName);
    case EngineError::Locked:
        return QStringLiteral("数据库文件 %1 正被其他程序占用，请稍后再试。").arg(fileName);
    case EngineError::NoAccess:
        return QStringLiteral("不能打开数据库文件 %1：本账户没有读写它的权限。请系统管理员把本账户"
                              "加入本系统的用户组%2，然后重新启动程序。")
            .arg(fileName, groupOfFolder(fileName));
    default:
        return QStringLiteral("不能打开数据库文件 %1（%2）。").arg(fileName, error.text());
    }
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
    transactionDepths().remove(connectionName);
}

void attachDatabase(QSqlDatabase db, const QString &fileName, const QString &schema)
{
    // The schema name is ours, never the operator's; the file is a bound value.
    execSql(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema), { fileName });
    execSql(db, QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(schema));
}

namespace {

void bindAndExec(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw DbError(query.lastError());
}

QSqlQuery runSql(QSqlDatabase db, const QString &sql, const QVariantList &values, bool forwardOnly)
{
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        throw DbError(query.lastError());
    bindAndExec(query, values);
    return query;
}

} // namespace

CachedSql::CachedSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    std::shared_ptr<CachedStatement> statement;
    {
        const QMutexLocker lock(&cachedStatementsMutex());
        auto &mine = cachedStatements()[db.connectionName()];
        statement = mine.value(sql);
        if (!statement) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(sql))
                throw DbError(query.lastError());
            statement = std::make_shared<CachedStatement>(
                CachedStatement { std::move(query), false, !sql.contains(QLatin1Char('*')), {} });
            mine.insert(sql, statement);
        }
    }
    if (statement->busy) {
        m_own = runSql(db, sql, values, true);
        m_query = &m_own;
        return;
    }
    // The map may drop the entry (the connection closing) while the guard lives; the
    // statement stays alive through the guard's own reference.
    statement->busy = true;
    try {
        bindAndExec(statement->query, values);
    } catch (const DbError &error) {
        // A statement that failed changed nothing; it may have gone stale with its
        // connection (closed and opened again), so it is dropped and run once afresh. An
        // answer of the engine itself is final: after a full disk it has rolled the
        // transaction back, and the statement run again would go in on its own.
        statement->query.finish();
        statement->busy = false;
        {
            const QMutexLocker lock(&cachedStatementsMutex());
            cachedStatements()[db.connectionName()].remove(sql);
        }
        if (!isStaleStatement(error))
            throw;
        m_own = runSql(db, sql, values, true);
        m_query = &m_own;
        return;
    }
    m_statement = statement;
    m_query = &statement->query;
}

CachedSql::~CachedSql()
{
    if (!m_statement)
        return;
    m_query->finish();
    m_statement->busy = false;
}

QVariant CachedSql::value(const QString &field) const
{
    QHash<QString, int> &columns
        = m_statement && m_statement->namedColumns ? m_statement->columns : m_columns;
    if (columns.isEmpty()) {
        const QSqlRecord record = m_query->record();
        for (int i = 0; i < record.count(); ++i)
            columns.insert(record.fieldName(i), i);
    }
    const auto column = columns.constFind(field);
    // A name written in another case is still the field's, as the engine sees it.
    return column != columns.cend() ? m_query->value(*column) : m_query->value(field);
}

QVariant cachedScalar(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    CachedSql query(db, sql, values);
    return query.next() ? query.query().value(0) : QVariant();
}

QSqlQuery execSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    return runSql(db, sql, values, true);
}

QSqlQuery execScrollableSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    return runSql(db, sql, values, false);
}

QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = execSql(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

QStringList stringColumn(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QStringList texts;
    QSqlQuery query = execSql(db, sql, values);
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

QVariant textValue(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

namespace {
QString likeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}
} // namespace

QString likeContaining(const QString &text)
{
    return QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%');
}

QString likeStartingWith(const QString &text)
{
    return likeEscaped(text) + QLatin1Char('%');
}

void fetchAllRows(QSqlQueryModel &model)
{
    // The model takes a failed step for the end of the rows; only the query knows better.
    while (model.canFetchMore())
        model.fetchMore();
    if (model.lastError().isValid())
        throw DbError(model.lastError());
    const QSqlError stepError = model.query().lastError();
    if (stepError.isValid())
        throw DbError(stepError);
}

bool tableExists(QSqlDatabase db, const QString &table, const QString &schema)
{
    const QString sql = QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' "
                                       "AND name = ? COLLATE NOCASE")
                            .arg(schema);
    return scalar(db, sql, { table }).isValid();
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

IndexesAfterRows::IndexesAfterRows(QSqlDatabase db, const QString &table)
    : m_db(std::move(db))
{
    QStringList names;
    QSqlQuery indexes = execSql(m_db,
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                       "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid"),
        { table });
    while (indexes.next()) {
        names << indexes.value(QStringLiteral("name")).toString();
        m_statements << indexes.value(QStringLiteral("sql")).toString();
    }
    indexes = QSqlQuery();
    for (const QString &name : std::as_const(names))
        execSql(m_db, QStringLiteral("DROP INDEX %1").arg(quotedName(name)));
}

void IndexesAfterRows::remake()
{
    for (const QString &sql : std::as_const(m_statements))
        execSql(m_db, sql);
    m_statements.clear();
}

TableColumns::TableColumns(QSqlDatabase db, const QString &table, const QString &schema)
    : m_table(table)
{
    QSqlQuery info = execSql(db, QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"),
        { table, schema.isEmpty() ? QStringLiteral("main") : schema });
    while (info.next())
        m_names << info.value(QStringLiteral("name")).toString();
}

QString TableColumns::column(const QString &field) const
{
    for (const QString &name : m_names)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

QString TableColumns::quoted(const QString &field) const
{
    const QString name = column(field);
    if (name.isEmpty())
        throw DbError(EngineError::NotFound,
            QStringLiteral("Field '%1' of table '%2' not found").arg(field, m_table));
    return quotedName(name);
}

void dropTable(QSqlDatabase db, const QString &table)
{
    if (!tableExists(db, table))
        return;
    // The name was found in the schema, so quoting it is all it needs.
    execSql(db, QStringLiteral("DROP TABLE %1").arg(quotedName(table)));
}

qint64 tableSize(QSqlDatabase db, const QString &table)
{
    const QVariant size = scalar(db,
        QStringLiteral("SELECT SUM(pgsize) FROM dbstat WHERE name = ? COLLATE NOCASE "
                       "OR name IN (SELECT name FROM sqlite_master WHERE type = 'index' "
                       "AND tbl_name = ? COLLATE NOCASE)"),
        { table, table });
    return size.isValid() ? size.toLongLong() : 0;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    int &depth = transactionDepths()[m_db.connectionName()];
    if (depth == 0) {
        // Kept prepared like the counter's own statements: a lend or a return is one
        // short transaction.
        CachedSql(m_db, QStringLiteral("BEGIN"));
        m_owner = true;
    }
    ++depth;
}

Transaction::~Transaction()
{
    int &depth = transactionDepths()[m_db.connectionName()];
    --depth;
    if (m_owner && !m_done) {
        try {
            CachedSql(m_db, QStringLiteral("ROLLBACK"));
        } catch (const DbError &) {
            // Nothing was begun that is still open.
        }
    }
    if (depth <= 0)
        transactionDepths().remove(m_db.connectionName());
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_owner)
        return;
    try {
        CachedSql(m_db, QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        try {
            CachedSql(m_db, QStringLiteral("ROLLBACK"));
        } catch (const DbError &) { }
        throw;
    }
}

} // namespace lectora
