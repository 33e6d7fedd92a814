#pragma once

#include "shell/browse_row_source.h"

#include <QStringList>
#include <QVariantList>

#include <memory>

namespace lectora {

class LibraryTableModel;
class PagedTableModel;

// The rows of one table: the grid pages through them (PagedTableModel) and the edit
// fields are bound to a table model that holds the current or edited row only, so a
// window opens, moves and locates as fast on a large table as on a small one. The
// condition and order the window sets apply when the rows are read again.
class TableRowSource : public BrowseRowSource
{
public:
    TableRowSource(QSqlDatabase db, const QString &table);
    ~TableRowSource() override;

    // Fields read as NULL, for the grid and for the edit fields: large values (a photo)
    // the window reads for its current row only. Set before the first read.
    void setFieldsNotRead(const QStringList &fields);

    QDataWidgetMapper *mapper() const override { return m_mapper.get(); }

    QAbstractItemModel *rows() const override;
    QSqlRecord record(int row) const override;
    void setUpGrid(QTableView *grid) override;
    // The field must be one of the table's; the value is bound.
    bool setFilterEquals(const QString &field, const QVariant &value) override;
    bool setFilter(const QString &condition) override;
    bool setSort(const QString &field, Qt::SortOrder order) override;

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
    // The table's own spelling of `field`; throws DbError when the table has no such field.
    QString tableField(const QString &field) const;

    std::unique_ptr<LibraryTableModel> m_model;
    std::unique_ptr<PagedTableModel> m_paged;
    std::unique_ptr<QDataWidgetMapper> m_mapper; // over m_model
    QString m_where; // the window's condition, with its bound values
    QVariantList m_whereValues;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QVariant m_editRowId; // the rowid of the edited row (null while inserting)
    QVariant m_shownRowId; // the rowid the edit model holds
    bool m_shownValid = false;
};

} // namespace lectora
