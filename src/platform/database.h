#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>

class QSqlError;
class QSqlQueryModel;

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

// Runs a statement with bound positional values; throws DbError on failure.
QSqlQuery execSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The same for a grid's model: the query can move back and forth over its rows (a model
// given a forward-only query shows none).
QSqlQuery execScrollableSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The first column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The first column of every row, as text.
QStringList stringColumn(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// A statement kept prepared on its connection, for lookups and writes that run on every
// operation at a counter (preparing anew costs more than running them). The cache is
// keyed by connection and statement text and is dropped when the connection closes.
// The guard resets the statement when it goes, so no read snapshot outlives the call; a
// text already in use further up the stack gets a statement of its own. Throws DbError.
struct CachedStatement;
class CachedSql
{
public:
    CachedSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
    ~CachedSql();
    CachedSql(const CachedSql &) = delete;
    CachedSql &operator=(const CachedSql &) = delete;

    bool next() { return m_query->next(); }
    // By the field's name; the row's names are indexed once per run of the statement.
    QVariant value(const QString &field) const;
    int numRowsAffected() const { return m_query->numRowsAffected(); }
    const QSqlQuery &query() const { return *m_query; }

private:
    QSqlQuery *m_query = nullptr;
    QSqlQuery m_own; // when the cached one is busy or had to be prepared anew
    std::shared_ptr<CachedStatement> m_statement;
    mutable QHash<QString, int> m_columns;
};
// The first column of the first row of a cached statement, or an invalid QVariant.
QVariant cachedScalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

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

// Rolls back unless committed. Nested guards on one connection share the outer
// transaction.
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
    bool m_done = false;
};

} // namespace lectora
