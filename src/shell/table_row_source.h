#pragma once

#include "shell/browse_row_source.h"
#include "shell/library_table_model.h"
#include "shell/paged_table_model.h"

namespace lectora {

// The rows of one table: the grid pages through them (PagedTableModel) and the edit
// fields are bound to a table model that holds the current or edited row only, so a
// window opens, moves and locates as fast on a large table as on a small one. The edit
// model's filter, sort and fields not read, as the window sets them, apply to the grid
// when the rows are read again.
class TableRowSource : public BrowseRowSource
{
public:
    TableRowSource(QSqlDatabase db, const QString &table);

    PagedTableModel *gridModel() const { return m_paged; }

    QAbstractItemModel *rows() const override { return m_paged; }
    QSqlRecord record(int row) const override { return m_paged->record(row); }
    void setUpGrid(QTableView *grid) override;
    // The field must be one of the table's; the grid binds the value, and the edit model
    // keeps the filter as text, which is what a window reads back.
    bool setFilterEquals(const QString &field, const QVariant &value) override;

    void read() override;
    // By "rowid", the row with that rowid.
    int find(const QString &field, const QVariant &value, const QTableView *grid) const override;
    void show(int row) override;

    bool startInsert() override;
    bool startEdit(int row) override;
    QVariant editedValue(int row, const QString &field) const override;
    void setEditedValue(const QString &field, const QVariant &value) override;
    bool editedRowExists(int row) const override;
    // Names the written row by its rowid.
    std::optional<RowKey> write(bool inserting) override;
    void discardEdit() override;
    Removal remove(int row) override;

private:
    // Posts the edit model's changes in one transaction. Throws DbError.
    void submitInTransaction();

    LibraryTableModel *m_model;
    PagedTableModel *m_paged;
    QString m_filterText; // setFilterEquals(): the filter as text, and bound
    QString m_filterBound;
    QVariant m_filterValue;
    QVariant m_editRowId; // the rowid of the edited row (null while inserting)
    QVariant m_shownRowId; // the rowid the edit model holds
    bool m_shownValid = false;
};

} // namespace lectora
