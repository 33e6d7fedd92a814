#include "sql_statement.h"

#include "connection_state.h"
#include "database_error.h"

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QScopeGuard>
#include <QTime>

#include <sqlite3.h>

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
} // namespace

void dropCachedStatements(const QString &connectionName)
{
    const QMutexLocker lock(&cachedStatementsMutex());
    cachedStatements().remove(connectionName);
}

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
    // Only blanks or a comment: the program's own statement text is wrong. A release build
    // refuses it rather than run nothing and report success.
    Q_ASSERT_X(m_statement, "SqlStatement", "a statement text without a statement");
    if (!m_statement)
        throw DbError(EngineError::General, QStringLiteral("程序内部错误：数据库语句中没有语句。"));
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
    DbError error = DbError::fromEngine(code != SQLITE_OK ? code : result, text);
    throw namingFile(error, m_db);
}

namespace {

// Binds text, a null string as NULL.
int bindText(sqlite3_stmt *statement, int at, const QString &text)
{
    if (text.isNull())
        return sqlite3_bind_null(statement, at);
    // Short plain text goes to the engine as it is; the rest through UTF-8.
    char ascii[128];
    const qsizetype size = text.size();
    if (size <= qsizetype(sizeof ascii)) {
        const QChar *units = text.constData();
        qsizetype i = 0;
        for (; i < size && units[i].unicode() < 0x80; ++i)
            ascii[i] = char(units[i].unicode());
        if (i == size)
            return sqlite3_bind_text(statement, at, ascii, int(size), SQLITE_TRANSIENT);
    }
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(statement, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Binds bytes, a null array as NULL.
int bindBytes(sqlite3_stmt *statement, int at, const QByteArray &bytes)
{
    return bytes.isNull()
        ? sqlite3_bind_null(statement, at)
        : sqlite3_bind_blob(statement, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// Binds a variant as Qt's own queries bind it, so a statement gives the same rows either way.
int bindVariant(sqlite3_stmt *statement, int at, const QVariant &v)
{
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::UnknownType:
        return sqlite3_bind_null(statement, at);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, at, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, at, v.toDouble());
    case QMetaType::QString:
        return bindText(statement, at, *static_cast<const QString *>(v.constData()));
    case QMetaType::QByteArray:
        return bindBytes(statement, at, *static_cast<const QByteArray *>(v.constData()));
    case QMetaType::QDateTime: {
        const QDateTime stamp = v.toDateTime();
        return bindText(
            statement, at, stamp.isValid() ? stamp.toString(Qt::ISODateWithMs) : QString());
    }
    case QMetaType::QTime: {
        const QTime time = v.toTime();
        return bindText(statement, at,
            time.isValid() ? time.toString(QStringLiteral("hh:mm:ss.zzz")) : QString());
    }
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        return bindText(statement, at, date.isValid() ? v.toString() : QString());
    }
    default:
        return bindText(statement, at, v.toString());
    }
}

} // namespace

void SqlStatement::bind(int at, const SqlValue &value)
{
    int result = SQLITE_OK;
    if (const auto *text = std::get_if<QString>(&value.m_value))
        result = bindText(m_statement, at, *text);
    else if (const auto *bytes = std::get_if<QByteArray>(&value.m_value))
        result = bindBytes(m_statement, at, *bytes);
    else if (const auto *integer = std::get_if<qint64>(&value.m_value))
        result = sqlite3_bind_int64(m_statement, at, *integer);
    else if (const auto *real = std::get_if<double>(&value.m_value))
        result = sqlite3_bind_double(m_statement, at, *real);
    else
        result = bindVariant(m_statement, at, std::get<QVariant>(value.m_value));
    if (result != SQLITE_OK)
        fail(result);
}

void SqlStatement::bindUtf8(int at, QByteArrayView utf8)
{
    // A null view would bind NULL: text, even empty, stays text.
    const int result = sqlite3_bind_text(
        m_statement, at, utf8.data() ? utf8.data() : "", int(utf8.size()), SQLITE_STATIC);
    if (result != SQLITE_OK)
        fail(result);
}

void SqlStatement::run()
{
    // Whatever happens, no value bound outlives the run: bytes bound without a copy may be
    // gone by the next.
    const auto unbind = qScopeGuard([this] { sqlite3_clear_bindings(m_statement); });
    m_started = false;
    step();
    m_changes = m_onRow ? 0 : sqlite3_changes(m_db);
    reset();
}

void SqlStatement::exec(std::initializer_list<SqlValue> values)
{
    reset();
    m_changes = 0;
    // As many values as the statement has parameters is the caller's part; a release build
    // refuses a mismatch rather than run the statement with a value missing.
    Q_ASSERT_X(int(values.size()) == sqlite3_bind_parameter_count(m_statement), "SqlStatement",
        "values and parameters differ in number");
    if (int(values.size()) != sqlite3_bind_parameter_count(m_statement))
        throw DbError(EngineError::General,
            QStringLiteral("程序内部错误：数据库语句有%1个参数，却给了%2个值。")
                .arg(sqlite3_bind_parameter_count(m_statement))
                .arg(values.size()));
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

int runCached(QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values)
{
    const CachedSql statement(db, sql, values);
    return statement.numRowsAffected();
}

QVariant cachedScalar(QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values)
{
    CachedSql query(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace lectora
