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

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectora {

struct CachedStatement
{
    CachedStatement(sqlite3 *db, const QString &sql)
        : statement(db, sql)
        , namedColumns(!sql.contains(QLatin1Char('*')))
    { }
    SqlStatement statement;
    bool busy = false;
    // The result's columns by name, read once: looking names up on every run costs more
    // than the lookup it serves. Only for a statement that names its columns: "*" follows
    // the table, which a rebuild may change while the statement is kept.
    bool namedColumns;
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

// The statements kept on one connection, with the engine handle they were prepared on.
struct ConnectionStatements
{
    sqlite3 *handle = nullptr;
    QHash<QString, std::shared_ptr<CachedStatement>> bySql;
};

// Connection name -> its statements. Each connection is used by one thread, but the map
// itself is shared, so it is guarded.
using StatementMap = QHash<QString, ConnectionStatements>;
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

// The engine's own handle of an open connection of the QSQLITE driver.
sqlite3 *engineHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(EngineError::General,
            QStringLiteral("%1: the database is not open").arg(db.connectionName()));
    sqlite3 *const engine = *static_cast<sqlite3 *const *>(handle.constData());
    if (!engine)
        throw DbError(EngineError::General,
            QStringLiteral("%1: the database is not open").arg(db.connectionName()));
    return engine;
}

QHash<QString, int> &transactionDepths()
{
    static QHash<QString, int> depths;
    return depths;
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

DbError DbError::fromEngine(int sqliteCode, const QString &text)
{
    DbError error(engineCodeOf(sqliteCode, text), text);
    error.m_sqliteCode = sqliteCode;
    return error;
}

int engineCodeOf(const QSqlError &error)
{
    return engineCodeOf(error.nativeErrorCode().toInt(),
        error.databaseText() + QLatin1Char(' ') + error.driverText());
}

int engineCodeOf(int sqliteCode, const QString &text)
{
    switch (sqliteCode & 0xff) {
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

int attachRoom(QSqlDatabase db)
{
    const int attached = scalar(db,
        QStringLiteral(
            "SELECT COUNT(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp')"))
                             .toInt();
    return sqlite3_limit(engineHandle(db), SQLITE_LIMIT_ATTACHED, -1) - attached;
}

void copyDatabasePages(QSqlDatabase db, const QString &targetFile)
{
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(
        QFile::encodeName(targetFile).constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
    // The copy is new and whole or removed: a journal beside it would only cost writes.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(target, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *copy = sqlite3_backup_init(target, "main", engineHandle(db), "main");
        // All pages in one step: one read transaction, so the copy is one moment.
        rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(target);
        const int finished = copy ? sqlite3_backup_finish(copy) : rc;
        if (rc == SQLITE_DONE)
            rc = finished;
    }
    const QString failure = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(target));
    sqlite3_close(target);
    if (rc == SQLITE_OK) {
        // The engine syncs what it commits; the copy is checked on the disk all the same,
        // since the library is replaced only once it stands there.
        const int fd = ::open(QFile::encodeName(targetFile).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            rc = SQLITE_IOERR;
        if (fd >= 0)
            ::close(fd);
    }
    if (rc != SQLITE_OK) {
        QFile::remove(targetFile);
        throw DbError::fromEngine(rc,
            QStringLiteral("cannot copy the database to %1: %2")
                .arg(targetFile, failure.isEmpty() ? QStringLiteral("sync failed") : failure));
    }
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

SqlStatement::SqlStatement(QSqlDatabase db, const QString &sql)
    : SqlStatement(engineHandle(db), sql)
{ }

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    const int result = sqlite3_prepare_v3(
        m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        fail(result);
    }
    if (!m_statement) // only blanks or a comment
        throw DbError(EngineError::General, QStringLiteral("no statement in \"%1\"").arg(sql));
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

void SqlStatement::fail(int result) const
{
    const int code = sqlite3_extended_errcode(m_db);
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (m_statement)
        sqlite3_reset(m_statement);
    throw DbError::fromEngine(code != SQLITE_OK ? code : result, text);
}

void SqlStatement::bind(int at, const SqlValue &value)
{
    int result = SQLITE_OK;
    auto bindText = [&](const QString &text) {
        if (text.isNull()) {
            result = sqlite3_bind_null(m_statement, at);
            return;
        }
        // Short plain text goes to the engine as it is; the rest through UTF-8.
        char ascii[128];
        const qsizetype size = text.size();
        if (size <= qsizetype(sizeof ascii)) {
            const QChar *units = text.constData();
            qsizetype i = 0;
            for (; i < size && units[i].unicode() < 0x80; ++i)
                ascii[i] = char(units[i].unicode());
            if (i == size) {
                result = sqlite3_bind_text(m_statement, at, ascii, int(size), SQLITE_TRANSIENT);
                return;
            }
        }
        const QByteArray utf8 = text.toUtf8();
        result = sqlite3_bind_text(
            m_statement, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    auto bindBytes = [&](const QByteArray &bytes) {
        result = bytes.isNull() ? sqlite3_bind_null(m_statement, at)
                                : sqlite3_bind_blob(m_statement, at, bytes.constData(),
                                    int(bytes.size()), SQLITE_TRANSIENT);
    };
    switch (value.m_kind) {
    case SqlValue::Kind::Text:
        bindText(*value.m_text);
        break;
    case SqlValue::Kind::Bytes:
        bindBytes(*value.m_bytes);
        break;
    case SqlValue::Kind::Integer:
        result = sqlite3_bind_int64(m_statement, at, value.m_integer);
        break;
    case SqlValue::Kind::Real:
        result = sqlite3_bind_double(m_statement, at, value.m_real);
        break;
    case SqlValue::Kind::Variant: {
        // As Qt's own queries bind a value, so a statement gives the same rows either way.
        const QVariant &v = *value.m_variant;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            result = sqlite3_bind_null(m_statement, at);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            result = sqlite3_bind_int64(m_statement, at, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            result = sqlite3_bind_double(m_statement, at, v.toDouble());
            break;
        case QMetaType::QString:
            bindText(*static_cast<const QString *>(v.constData()));
            break;
        case QMetaType::QByteArray:
            bindBytes(*static_cast<const QByteArray *>(v.constData()));
            break;
        case QMetaType::QDateTime: {
            const QDateTime stamp = v.toDateTime();
            bindText(stamp.isValid() ? stamp.toString(Qt::ISODateWithMs) : QString());
            break;
        }
        case QMetaType::QTime: {
            const QTime time = v.toTime();
            bindText(time.isValid() ? time.toString(QStringLiteral("hh:mm:ss.zzz")) : QString());
            break;
        }
        case QMetaType::QDate: {
            const QDate date = v.toDate();
            bindText(date.isValid() ? v.toString() : QString());
            break;
        }
        default:
            bindText(v.toString());
            break;
        }
        break;
    }
    }
    if (result != SQLITE_OK)
        fail(result);
}

void SqlStatement::exec(std::initializer_list<SqlValue> values)
{
    reset();
    m_changes = 0;
    if (int(values.size()) != sqlite3_bind_parameter_count(m_statement))
        throw DbError(EngineError::General,
            QStringLiteral("%1 values for the %2 parameters of \"%3\"")
                .arg(values.size())
                .arg(sqlite3_bind_parameter_count(m_statement))
                .arg(QString::fromUtf8(sqlite3_sql(m_statement))));
    int at = 0;
    for (const SqlValue &value : values)
        bind(++at, value);
    step();
    if (!m_onRow)
        m_changes = sqlite3_changes(m_db);
}

void SqlStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        m_onRow = true;
        return;
    }
    m_onRow = false;
    if (result != SQLITE_DONE)
        fail(result);
}

bool SqlStatement::next()
{
    if (!m_started) {
        m_started = true;
        return m_onRow;
    }
    if (!m_onRow)
        return false;
    step();
    return m_onRow;
}

void SqlStatement::reset()
{
    sqlite3_reset(m_statement);
    m_onRow = false;
    m_started = false;
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqlStatement::fieldName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

SqlStatement::Storage SqlStatement::storage(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Storage::Integer;
    case SQLITE_FLOAT:
        return Storage::Real;
    case SQLITE_BLOB:
        return Storage::Blob;
    case SQLITE_NULL:
        return Storage::Null;
    default:
        return Storage::Text;
    }
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QByteArrayView SqlStatement::utf8(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(m_statement, column) : 0);
}

QString SqlStatement::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.data() ? QString::fromUtf8(bytes) : QString();
}

qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QVariant SqlStatement::value(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
    }
    default:
        return text(column);
    }
}

CachedSql::CachedSql(QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values)
{
    sqlite3 *const handle = engineHandle(db);
    std::shared_ptr<CachedStatement> statement;
    sqlite3 *abandoned = nullptr;
    {
        const QMutexLocker lock(&cachedStatementsMutex());
        ConnectionStatements &mine = cachedStatements()[db.connectionName()];
        if (mine.handle != handle) {
            // The connection was closed and opened again under its name without
            // closeDatabase(): the statements belong to the old handle, which the driver
            // could not close while they were prepared on it.
            if (!mine.bySql.isEmpty())
                abandoned = mine.handle;
            mine.bySql.clear();
            mine.handle = handle;
        }
        statement = mine.bySql.value(sql);
        if (!statement) {
            statement = std::make_shared<CachedStatement>(handle, sql);
            mine.bySql.insert(sql, statement);
        }
    }
    // Its last statement gone, the old handle is closed: nothing else holds it.
    if (abandoned && !sqlite3_next_stmt(abandoned, nullptr))
        sqlite3_close(abandoned);
    if (statement->busy) {
        m_own.reset(new SqlStatement(handle, sql));
        m_own->exec(values);
        m_statement = m_own.get();
        return;
    }
    // The map may drop the entry (the connection closing) while the guard lives; the
    // statement stays alive through the guard's own reference. A statement that failed
    // has been reset and is used again: the engine's answer is final (after a full disk
    // it has rolled the transaction back, and a second run would go in on its own).
    statement->busy = true;
    try {
        statement->statement.exec(values);
    } catch (const DbError &) {
        statement->busy = false;
        throw;
    }
    m_cached = statement;
    m_statement = &statement->statement;
}

CachedSql::~CachedSql()
{
    if (!m_cached)
        return;
    m_statement->reset();
    m_cached->busy = false;
}

int CachedSql::column(const QString &field) const
{
    QHash<QString, int> &columns
        = m_cached && m_cached->namedColumns ? m_cached->columns : m_columns;
    if (columns.isEmpty())
        for (int i = 0; i < m_statement->columnCount(); ++i)
            columns.insert(m_statement->fieldName(i), i);
    const auto found = columns.constFind(field);
    if (found != columns.cend())
        return *found;
    // A name written in another case is still the field's, as the engine sees it.
    for (auto i = columns.cbegin(); i != columns.cend(); ++i)
        if (i.key().compare(field, Qt::CaseInsensitive) == 0)
            return i.value();
    return -1;
}

QVariant CachedSql::value(const QString &field) const
{
    return m_statement->value(column(field));
}

QVariant cachedScalar(QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values)
{
    CachedSql query(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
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
    if (query.next())
        return query.value(0);
    // No row, or a step that failed (a damaged page): only the latter is an error.
    if (query.lastError().isValid())
        throw DbError(query.lastError());
    return {};
}

QStringList stringColumn(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QStringList texts;
    QSqlQuery query = execSql(db, sql, values);
    while (query.next())
        texts << query.value(0).toString();
    if (query.lastError().isValid())
        throw DbError(query.lastError());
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

namespace {
// The savepoint of a guard opened at `depth` (1 for the first one inside the transaction).
QString savepointName(int depth)
{
    return QStringLiteral("lectora_%1").arg(depth);
}
} // namespace

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    int &depth = transactionDepths()[m_db.connectionName()];
    if (depth == 0) {
        // Kept prepared like the counter's own statements: a lend or a return is one
        // short transaction.
        CachedSql(m_db, QStringLiteral("BEGIN"));
        m_owner = true;
    } else {
        // A guard inside another one undoes only its own writes: a step that gives up and
        // returns leaves nothing behind for the outer guard to commit.
        CachedSql(m_db, QStringLiteral("SAVEPOINT ") + savepointName(depth));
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
                CachedSql(m_db, QStringLiteral("ROLLBACK"));
            } else {
                CachedSql(m_db, QStringLiteral("ROLLBACK TO ") + savepointName(m_savepoint));
                CachedSql(m_db, QStringLiteral("RELEASE ") + savepointName(m_savepoint));
            }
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
    if (!m_owner) {
        // Should the release fail, the guard is still open and its end undoes its writes.
        CachedSql(m_db, QStringLiteral("RELEASE ") + savepointName(m_savepoint));
        m_done = true;
        return;
    }
    m_done = true;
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
