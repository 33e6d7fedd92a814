#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace lectora {

// A value for a statement's "?", bound from its own type: text (a null QString is NULL,
// an empty one is ''), whole numbers, reals, bytes (a blob), or a QVariant bound as Qt's
// own queries bind it. It holds its own copy (Qt's text and bytes share their data, so
// the copy is a count, not the characters): a value kept past the expression that made
// it binds what it was given.
class SqlValue
{
public:
    SqlValue(QString text)
        : m_value(std::move(text))
    { }
    SqlValue(QByteArray bytes)
        : m_value(std::move(bytes))
    { }
    SqlValue(QVariant value)
        : m_value(std::move(value))
    { }
    template <typename Number>
    requires std::is_arithmetic_v<Number> SqlValue(Number number)
    {
        if constexpr (std::is_floating_point_v<Number>)
            m_value = double(number);
        else
            m_value = qint64(number);
    }
    // A C string would turn into a flag; text is passed as QString.
    SqlValue(const char *) = delete;

private:
    friend class SqlStatement;
    std::variant<QString, QByteArray, QVariant, qint64, double> m_value;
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

    // A write run once for each of many rows, as a long import does: the values bound one
    // by one (`at` from 1), no list of them built for each row, then run() runs it whole,
    // lets go of the values and makes it ready for the next row's. Throws DbError.
    void bind(int at, const SqlValue &value);
    // Text given as its UTF-8 bytes (ASCII is its own), neither converted nor copied: the
    // bytes must stay as they are until run().
    void bindUtf8(int at, QByteArrayView utf8);
    void run();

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
    // Kept by name, to read its rows; a statement run for its effect alone goes through
    // runCached.
    [[nodiscard]] CachedSql(
        QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values = {});
    ~CachedSql();
    CachedSql(const CachedSql &) = delete;
    CachedSql &operator=(const CachedSql &) = delete;

    bool next() { return m_statement->next(); }
    int columnCount() const { return m_statement->columnCount(); }
    QString fieldName(int column) const { return m_statement->fieldName(column); }
    bool isNull(int column) const { return m_statement->isNull(column); }
    QString text(int column) const { return m_statement->text(column); }
    qint64 integer(int column) const { return m_statement->integer(column); }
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
// Runs a statement kept prepared as CachedSql does, for its effect alone (a write, a
// transaction's BEGIN or COMMIT), and lets it go. Returns the rows it changed. Throws
// DbError.
int runCached(QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values = {});
// The first column of the first row of a cached statement, or an invalid QVariant.
QVariant cachedScalar(
    QSqlDatabase db, const QString &sql, std::initializer_list<SqlValue> values = {});

} // namespace lectora
