#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <initializer_list>
#include <memory>
#include <type_traits>

class QSqlError;
class QSqlQueryModel;
struct sqlite3;
struct sqlite3_stmt;

namespace lectora {

// Engine error numbers the windows tell apart.
namespace EngineError {
constexpr int KeyViolation = 9729; // unique or primary key
constexpr int RequiredField = 9732; // NOT NULL
constexpr int Corrupt = 8961; // damaged or not a database
constexpr int NotFound = 10024; // missing table or file
constexpr int Locked = 10245; // busy or held by another process
constexpr int NoAccess = 10498; // the account may not read or write the file
constexpr int General = 0;
} // namespace EngineError

class DbError : public std::exception
{
public:
    DbError(int engineCode, QString text);
    explicit DbError(const QSqlError &error);
    // The failure the engine reports with result code `sqliteCode` (extended) and `text`.
    static DbError fromEngine(int sqliteCode, const QString &text);

    int engineCode() const { return m_engineCode; }
    // SQLite's own result code (extended), or 0 when the error did not come from it.
    int sqliteCode() const { return m_sqliteCode; }
    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_engineCode;
    int m_sqliteCode = 0;
    QString m_text;
    QByteArray m_what;
};

int engineCodeOf(const QSqlError &error);
int engineCodeOf(int sqliteCode, const QString &text);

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
// Closes and removes the connection (no-op when absent).
void closeDatabase(const QString &connectionName);

// Attaches `fileName` as schema `schema` of `db` ("TSGTMP" on "TSG").
void attachDatabase(QSqlDatabase db, const QString &fileName, const QString &schema);

// How many more database files `db` can attach: the engine's limit less those attached.
int attachRoom(QSqlDatabase db);

// Copies the main database of `db` page by page into `targetFile` (an existing empty file,
// made with the mode the copy should have), as one read of `db`, and syncs it to the disk
// before returning. Nothing is built again: tables and indexes come as they stand. A
// failed copy removes `targetFile`. Throws DbError.
void copyDatabasePages(QSqlDatabase db, const QString &targetFile);

// Runs a statement with bound positional values; throws DbError on failure.
QSqlQuery execSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The same for a grid's model: the query can move back and forth over its rows (a model
// given a forward-only query shows none).
QSqlQuery execScrollableSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The first column of the first row, or an invalid QVariant when there is no row. A row the
// engine could not read throws DbError.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The first column of every row, as text. A row the engine could not read throws DbError.
QStringList stringColumn(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// A value for a statement's "?", bound from its own type: text (a null QString is NULL,
// an empty one is ''), whole numbers, reals, bytes (a blob), or a QVariant bound as Qt's
// own queries bind it. It refers to its argument, so it lives only as an argument.
class SqlValue
{
public:
    SqlValue(const QString &text)
        : m_kind(Kind::Text)
        , m_text(&text)
    { }
    SqlValue(const QByteArray &bytes)
        : m_kind(Kind::Bytes)
        , m_bytes(&bytes)
    { }
    SqlValue(const QVariant &value)
        : m_kind(Kind::Variant)
        , m_variant(&value)
    { }
    template <typename Number>
    requires std::is_arithmetic_v<Number> SqlValue(Number number)
    {
        if constexpr (std::is_floating_point_v<Number>) {
            m_kind = Kind::Real;
            m_real = double(number);
        } else {
            m_kind = Kind::Integer;
            m_integer = qint64(number);
        }
    }
    // A C string would turn into a flag; text is passed as QString.
    SqlValue(const char *) = delete;

private:
    friend class SqlStatement;
    enum class Kind { Text, Bytes, Variant, Integer, Real };
    Kind m_kind;
    union {
        const QString *m_text;
        const QByteArray *m_bytes;
        const QVariant *m_variant;
        qint64 m_integer;
        double m_real;
    };
};

// One prepared statement of the engine, on the connection's own handle: values bound
// from their types, rows read forward, columns read as text or numbers without building a
// QVariant for each. Every failure of the engine is a DbError with its code. The
// statements run on every operation at a counter go through CachedSql; a long forward
// read (a whole table written out) uses one directly. Everything else uses execSql.
class SqlStatement
{
public:
    // Prepares `sql` on the open connection `db`. Throws DbError.
    SqlStatement(QSqlDatabase db, const QString &sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    // Binds `values` to the "?" in order and runs the statement up to its first row (a
    // write runs whole). Throws DbError.
    void exec(std::initializer_list<SqlValue> values = {});
    // The next row; false after the last. A row the engine cannot read throws DbError,
    // so a short read never passes for the whole.
    bool next();
    // Ends the run: the statement keeps no read snapshot and no lock.
    void reset();

    int columnCount() const;
    QString fieldName(int column) const;
    // How the engine holds the column's value in this row.
    enum class Storage { Integer, Real, Text, Blob, Null };
    Storage storage(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    // The column's text as the engine holds it (UTF-8), valid until the next row.
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // As Qt's own queries give it: whole numbers as qint64, reals as double, text as
    // QString, blobs as QByteArray, NULL as a null QString.
    QVariant value(int column) const;
    // Rows the last write changed.
    int numRowsAffected() const { return m_changes; }

private:
    friend class CachedSql;
    friend struct CachedStatement;
    SqlStatement(sqlite3 *db, const QString &sql);
    void bind(int at, const SqlValue &value);
    void step();
    [[noreturn]] void fail(int result) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    bool m_onRow = false; // the engine holds a row not yet handed out by next()
    bool m_started = false; // next() has handed out a row of this run
    int m_changes = 0;
};

// A statement kept prepared on its connection, for lookups and writes that run on every
// operation at a counter (preparing anew costs more than running them). The cache is
// keyed by connection and statement text; its statements are dropped when the connection
// closes (and found stale when it was opened again under the same name). The guard
// resets the statement when it goes, so no read snapshot outlives the call; a text
// already in use further up the stack gets a statement of its own. Throws DbError.
struct CachedStatement;
class CachedSql
{
public:
    CachedSql(QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values = {});
    ~CachedSql();
    CachedSql(const CachedSql &) = delete;
    CachedSql &operator=(const CachedSql &) = delete;

    bool next() { return m_statement->next(); }
    int columnCount() const { return m_statement->columnCount(); }
    QString fieldName(int column) const { return m_statement->fieldName(column); }
    bool isNull(int column) const { return m_statement->isNull(column); }
    QString text(int column) const { return m_statement->text(column); }
    qint64 integer(int column) const { return m_statement->integer(column); }
    double real(int column) const { return m_statement->real(column); }
    QVariant value(int column) const { return m_statement->value(column); }
    // By the field's name (any case); the row's names are indexed once per statement.
    // -1 when the row has no such field.
    int column(const QString &field) const;
    QVariant value(const QString &field) const;
    int numRowsAffected() const { return m_statement->numRowsAffected(); }

private:
    SqlStatement *m_statement = nullptr;
    std::unique_ptr<SqlStatement> m_own; // when the cached one is busy
    std::shared_ptr<CachedStatement> m_cached;
    mutable QHash<QString, int> m_columns;
};
// The first column of the first row of a cached statement, or an invalid QVariant.
QVariant cachedScalar(
    QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values = {});

// What a library table stores for a text: empty text is NULL, as the old engine kept it.
QVariant textValue(const QString &text);

// Patterns for "LIKE ? ESCAPE '\'": the operator's "%", "_" and "\" are matched as
// typed, never as wildcards.
// Finds `text` anywhere in the value.
QString likeContaining(const QString &text);
// Finds values that begin with `text`.
QString likeStartingWith(const QString &text);

// Reads every row of a model's query into the model. A statement or a row the engine
// could not read throws DbError: a short or empty list must never pass for the whole one.
void fetchAllRows(QSqlQueryModel &model);

bool tableExists(
    QSqlDatabase db, const QString &table, const QString &schema = QStringLiteral("main"));

// A name as an identifier of a statement: in double quotes, a quote in it doubled.
QString quotedName(const QString &name);

// The indexes of a table put aside while its rows are replaced: dropped when the guard is
// made and made again, as they were, by remake(). Inside the caller's transaction, so a
// rollback brings them back too. Throws DbError.
class IndexesAfterRows
{
public:
    IndexesAfterRows(QSqlDatabase db, const QString &table);
    void remake();

private:
    QSqlDatabase m_db;
    QStringList m_statements;
};

// The columns of a table as the engine has them. A field name that comes from the
// dictionary or the settings goes into a statement only through quoted(), so a name that
// is no column of the table is refused instead of changing what the statement does.
class TableColumns
{
public:
    TableColumns(QSqlDatabase db, const QString &table, const QString &schema = {});
    const QStringList &names() const { return m_names; }
    // The engine's spelling of `field` (case-blind), or empty when it is no column.
    QString column(const QString &field) const;
    bool contains(const QString &field) const { return !column(field).isEmpty(); }
    // The column quoted; throws DbError (10024) when it is no column of the table.
    QString quoted(const QString &field) const;

private:
    QString m_table;
    QStringList m_names;
};
void dropTable(QSqlDatabase db, const QString &table);
// Bytes the table (with its indexes) takes in the database file.
qint64 tableSize(QSqlDatabase db, const QString &table);

// Rolls back unless committed. The outermost guard on a connection begins and commits the
// transaction; a guard opened inside it is a savepoint: committing it keeps its writes for
// the outer guard to commit, leaving it without commit undoes its writes alone.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_owner = false;
    int m_savepoint = 0; // depth of an inner guard's savepoint
    bool m_done = false;
};

} // namespace lectora
