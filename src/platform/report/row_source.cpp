/*
 * Gives reports one way to read named columns and values: an in-memory table filled by a caller or
 * copied from a SQL query, and a view onto a query model. Both answer the same four calls, and
 * lookup of a column by name works on either through those calls.
 */
#include "platform/report/row_source.h"

#include "platform/sql_query.h"
#include "platform/work_progress.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace lectora::report {

int RowSource::columnIndex(const QString &name) const
{
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        // "ID" and "id" match, and the first such column wins.
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TableRows::TableRows(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
{ }

QVariant TableRows::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // A short row or a column out of range gives an invalid QVariant through QList::value.
    return m_rows.at(row).value(column);
}

TableRows TableRows::fromQuery(QSqlQuery &query)
{
    TableRows rows;
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    rows.setColumns(columns);
    if (!query.isActive() || !query.isSelect())
        return rows;
    // A forward-only query cannot go back, so a row it already stands on is kept; otherwise the
    // next row is read.
    bool ok = query.isForwardOnly() ? (query.isValid() || query.next()) : query.first();
    WorkProgress work(kReadingRows);
    while (ok) {
        work.step(rows.rowCount());
        QVariantList values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            values << query.value(i);
        rows.addRow(values);
        ok = query.next();
    }
    return rows;
}

QueryModelRows::QueryModelRows(QSqlQueryModel &model)
    : m_model(model)
{
    fetchAllRows(m_model);
    const QSqlRecord record = m_model.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

int QueryModelRows::columnCount() const
{
    return int(m_columns.size());
}

QString QueryModelRows::columnName(int column) const
{
    return m_columns.value(column);
}

int QueryModelRows::rowCount() const
{
    return m_model.rowCount();
}

QVariant QueryModelRows::value(int row, int column) const
{
    return m_model.data(m_model.index(row, column), Qt::EditRole);
}

} // namespace lectora::report
