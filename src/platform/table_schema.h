#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lectora {

bool tableExists(
    QSqlDatabase db, const QString &table, const QString &schema = QStringLiteral("main"));

// A name as an identifier of a statement: in double quotes, a quote in it doubled.
QString quotedName(const QString &name);

// The indexes of a table put aside while its rows are replaced: dropped when the guard is
// made and made again, as they were, by remake(). Inside the caller's transaction, so a
// rollback brings them back too. Throws DbError; after a unique index the rows refuse,
// remake() may be called again to make it and those after it.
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

// The one statement that inserts a row: INSERT INTO `table` (`fields`) VALUES (?, ...). The
// table (in `schema`, default main) and each field are checked against the engine's table
// info, case-blind, and go in quoted; the values are bound by the caller in the order of
// `fields`. Throws DbError (10024) when there is no such table or a field is no column of it,
// so a name from a file, a setting or the dictionary cannot change what the statement does.
QString insertStatement(
    QSqlDatabase db, const QString &table, const QStringList &fields, const QString &schema = {});
// Inserts one row through that statement, `values` bound in the order of `fields`.
void insertRow(QSqlDatabase db, const QString &table, const QStringList &fields,
    const QVariantList &values, const QString &schema = {});

// Bytes the table's own pages (its rows and their overflow, not its indexes) take in the
// database file; 0 when there is no such table. Reads only those pages.
qint64 tableSize(QSqlDatabase db, const QString &table);
// The same for each of `tables`, by the name as given, in one statement; a table that does
// not exist is left out.
QHash<QString, qint64> tableSizes(QSqlDatabase db, const QStringList &tables);

} // namespace lectora
