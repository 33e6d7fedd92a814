#pragma once

#include "shell/browse_row_source.h"

#include <functional>

class QSqlQueryModel;

namespace lectora {

class PagedTableModel;

// What a window gives for rows its own query reads: it fills the rows, shows the current
// one in its own fields and deletes one; an edit is written by the controller's row writer.
struct QueryRowSetup
{
    // The field that names a row.
    QString keyField;
    // The table that field keys, for the check that an edited row still exists (empty:
    // no check).
    QString homeTable;
    // Fills the rows model again.
    std::function<void()> read;
    // Shows row `row` of the rows model (-1: none) in the window's fields, whenever the
    // current row changes while browsing and when an edit is cancelled.
    std::function<void(int row)> show;
    // Deletes the row with this key; false when it was not deleted (it tells why). An
    // engine failure is thrown as DbError.
    std::function<bool(const QVariant &key)> remove;
};

// Rows read by the window's own query, over a join or a view: the window shows the
// current row in its fields and writes an edit itself, while the controller keeps the
// same states, commands, keys and checks.
class QueryRowSource : public BrowseRowSource
{
public:
    QueryRowSource(QSqlDatabase db, QAbstractItemModel *rows, QueryRowSetup setup);

    QAbstractItemModel *rows() const override { return m_rows; }
    void read() override;
    void show(int row) override;
    bool editedRowExists(int row) const override;
    bool keepsEditWhileReading(const QString &field) const override;
    Removal remove(int row) override;

private:
    QAbstractItemModel *m_rows;
    QueryRowSetup m_setup;
};

// Query rows over a query model, read whole.
class QueryModelRowSource : public QueryRowSource
{
public:
    QueryModelRowSource(QSqlDatabase db, QSqlQueryModel *rows, QueryRowSetup setup);

    QSqlRecord record(int row) const override;
    void read() override;
    int find(const QString &field, const QVariant &value, const QTableView *grid) const override;

private:
    QSqlQueryModel *m_queryModel;
};

// Query rows over a paged model that the window's reader refreshes: the wanted row is
// found by SQL instead of by reading every row.
class PagedQueryRowSource : public QueryRowSource
{
public:
    PagedQueryRowSource(QSqlDatabase db, PagedTableModel *rows, QueryRowSetup setup);

    QSqlRecord record(int row) const override;
    int find(const QString &field, const QVariant &value, const QTableView *grid) const override;

private:
    PagedTableModel *m_pagedRows;
};

} // namespace lectora
