/*
 * Adapts rows that a window reads with its own query to the browse controller. QueryRowSource
 * hands reading, showing and deleting to the callbacks in QueryRowSetup and checks an edited row's
 * key against the home table. Its two subclasses add reading a record and finding a row: one over
 * a query model that is read whole and searched row by row, the other over a paged model that does
 * the search itself.
 */
#include "query_row_source.h"
#include "paged_table_model.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"

#include <QSqlDriver>
#include <QSqlQueryModel>
#include <QTableView>

namespace lectora {

QueryRowSource::QueryRowSource(QSqlDatabase db, QAbstractItemModel *rows, QueryRowSetup setup)
    : BrowseRowSource(db, setup.homeTable)
    , m_rows(rows)
    , m_setup(std::move(setup))
{ }

void QueryRowSource::read()
{
    if (m_setup.read)
        m_setup.read();
}

void QueryRowSource::show(int row)
{
    if (m_setup.show)
        m_setup.show(row);
}

bool QueryRowSource::editedRowExists(int row) const
{
    // With no key field there is nothing to look up, so an edited row always counts as still
    // there.
    if (m_setup.keyField.isEmpty())
        return true;
    // Looks the row's key value up in the home table under the quoted key field name.
    return tableHasRow(quotedName(m_setup.keyField), rowValue(row, m_setup.keyField));
}

bool QueryRowSource::keepsEditWhileReading(const QString &field) const
{
    // The edit's fields are the window's own: reading the rows leaves them alone.
    return field == m_setup.keyField;
}

BrowseRowSource::Removal QueryRowSource::remove(int row)
{
    // A missing remove callback or a refused deletion gives a default Removal; a DbError thrown by
    // the callback passes through.
    if (!m_setup.remove || !m_setup.remove(rowValue(row, m_setup.keyField)))
        return {};
    // After a deletion the rows are read again before the removal is reported.
    read();
    return Removal { true, true, -1 };
}

QueryModelRowSource::QueryModelRowSource(QSqlDatabase db, QSqlQueryModel *rows, QueryRowSetup setup)
    : QueryRowSource(db, rows, std::move(setup))
    , m_queryModel(rows)
{ }

QSqlRecord QueryModelRowSource::record(int row) const
{
    return m_queryModel->record(row);
}

void QueryModelRowSource::read()
{
    QueryRowSource::read();
    // Fetches every row after the window's read, so rowCount and find cover the whole result and
    // not just the first batch.
    fetchAllRows(*m_queryModel);
}

int QueryModelRowSource::find(
    const QString &field, const QVariant &value, const QTableView *grid) const
{
    const int column = m_queryModel->record().indexOf(field);
    // A field that is not in the result finds no row.
    if (column < 0)
        return -1;
    for (int row = 0; row < m_queryModel->rowCount(); ++row) {
        if (grid && grid->isRowHidden(row))
            continue;
        // A key the window holds as text finds the row whose key the engine gives as a
        // number.
        const QVariant stored = m_queryModel->data(m_queryModel->index(row, column));
        // Example: a stored integer 42 and a value "42" differ as variants but match as text; a
        // null never matches by text.
        if (stored == value
            || (!stored.isNull() && !value.isNull() && stored.toString() == value.toString()))
            return row;
    }
    return -1;
}

PagedQueryRowSource::PagedQueryRowSource(
    QSqlDatabase db, PagedTableModel *rows, QueryRowSetup setup)
    : QueryRowSource(db, rows, std::move(setup))
    , m_pagedRows(rows)
{ }

QSqlRecord PagedQueryRowSource::record(int row) const
{
    return m_pagedRows->record(row);
}

int PagedQueryRowSource::find(const QString &field, const QVariant &value, const QTableView *) const
{
    // A search that fails is told, never taken for a row not there.
    return m_pagedRows->findRow(field, value);
}

} // namespace lectora
