#include "table_schema.h"

#include "database_error.h"
#include "sql_query.h"

#include <QSqlQuery>

namespace lectora {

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
    // One at a time: an index the rows refuse (a key twice) stays to be made, so the
    // caller may mend the rows and call again.
    while (!m_statements.isEmpty()) {
        execSql(m_db, m_statements.constFirst());
        m_statements.removeFirst();
    }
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
        throw DbError(
            EngineError::NotFound, QStringLiteral("表 %2 中没有字段 %1。").arg(field, m_table));
    return quotedName(name);
}

QString insertStatement(
    QSqlDatabase db, const QString &table, const QStringList &fields, const QString &schema)
{
    Q_ASSERT(!fields.isEmpty());
    const TableColumns columns(db, table, schema);
    if (columns.names().isEmpty())
        throw DbError(EngineError::NotFound, QStringLiteral("没有数据表 %1。").arg(table));
    QStringList names;
    for (const QString &field : fields)
        names << columns.quoted(field);
    const QString target = schema.isEmpty()
        ? quotedName(table)
        : quotedName(schema) + QLatin1Char('.') + quotedName(table);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(target, names.join(QStringLiteral(", ")),
            QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

void insertRow(QSqlDatabase db, const QString &table, const QStringList &fields,
    const QVariantList &values, const QString &schema)
{
    Q_ASSERT(fields.size() == values.size());
    execSql(db, insertStatement(db, table, fields, schema), values);
}

QHash<QString, qint64> tableSizes(QSqlDatabase db, const QStringList &tables)
{
    QHash<QString, QString> asked; // the name as stored, upper-cased, to the name asked
    for (const QString &table : tables)
        asked.insert(table.toUpper(), table);
    QStringList stored;
    QSqlQuery names
        = execSql(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (names.next()) {
        const QString name = names.value(QStringLiteral("name")).toString();
        if (asked.contains(name.toUpper()))
            stored << name;
    }
    QHash<QString, qint64> sizes;
    if (stored.isEmpty())
        return sizes;
    // dbstat reads only the pages of the b-trees named exactly as stored, one after the
    // other in this one statement; any other condition on the name (a collation, an OR)
    // makes it read the whole file. Its own sums are the fastest way through them, but each
    // walks a whole table inside one step of the statement: a caller in the windows' thread
    // runs it on a connection of its own (own_connection.h).
    QStringList marks;
    QVariantList values;
    for (const QString &name : std::as_const(stored)) {
        marks << QStringLiteral("?");
        values << name;
    }
    QSqlQuery pages = execSql(db,
        QStringLiteral("SELECT name, pgsize FROM dbstat WHERE name IN (%1) AND aggregate = TRUE")
            .arg(marks.join(QStringLiteral(", "))),
        values);
    while (pages.next())
        sizes.insert(asked.value(pages.value(QStringLiteral("name")).toString().toUpper()),
            pages.value(QStringLiteral("pgsize")).toLongLong());
    return sizes;
}

qint64 tableSize(QSqlDatabase db, const QString &table)
{
    return tableSizes(db, { table }).value(table);
}

} // namespace lectora
