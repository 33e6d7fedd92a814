#pragma once

#include "platform/database_error.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

class QAbstractItemModel;
class QDataWidgetMapper;
class QTableView;

namespace lectora {

// Where the rows of a browse/edit window come from and where its edits go. The browse/edit
// controller keeps the states, commands, keys and checks; a source answers for what differs
// between a grid over one table (TableRowSource) and rows read by the window's own query
// (QueryModelRowSource, PagedQueryRowSource). Reading, writing and removing throw DbError
// on an engine failure, which the controller or the guarded action tells the operator; a
// source is owned by its controller.
class BrowseRowSource
{
public:
    // A row named by the value of one of its fields.
    struct RowKey
    {
        QString field;
        QVariant value;
    };
    // What removing a row did.
    struct Removal
    {
        bool removed = false;
        // The rows were read again (the row went, here or elsewhere).
        bool readAgain = false;
        // The row to go to then; -1: where reading them left the grid.
        int nextRow = -1;
    };
    // What the field dictionary says of a field of the table.
    struct FieldInfo
    {
        QString type;
        int length = 0;
        QString caption;
    };

    // `table` is the table the rows live in (empty when none is known).
    BrowseRowSource(QSqlDatabase db, const QString &table);
    virtual ~BrowseRowSource();
    BrowseRowSource(const BrowseRowSource &) = delete;
    BrowseRowSource &operator=(const BrowseRowSource &) = delete;

    QSqlDatabase database() const { return m_db; }
    QString table() const { return m_table; }
    FieldInfo fieldInfo(const QString &field) const { return m_dictionary.value(field.toUpper()); }
    bool inDictionary(const QString &field) const { return m_dictionary.contains(field.toUpper()); }
    // Binds the edit fields to the row being edited; null where the window shows and edits
    // a row in fields of its own.
    virtual QDataWidgetMapper *mapper() const { return nullptr; }

    // The rows the grid shows, and the fields and values of one of them.
    virtual QAbstractItemModel *rows() const = 0;
    virtual QSqlRecord record(int row) const = 0;
    // Sets the grid up over rows() for this source.
    virtual void setUpGrid(QTableView * /*grid*/) { }
    // Restricts the rows to `field` = `value`, or to a condition of the window's own (SQL
    // text, no outside input in it), and orders them by `field`; each is false where the
    // window's query decides, and takes effect at the next read().
    virtual bool setFilterEquals(const QString & /*field*/, const QVariant & /*value*/)
    {
        return false;
    }
    virtual bool setFilter(const QString & /*condition*/) { return false; }
    virtual bool setSort(const QString & /*field*/, Qt::SortOrder /*order*/) { return false; }

    // Reads the rows again. Throws DbError when they cannot be read, naming the table and
    // its file; the grid then shows no rows rather than blank ones.
    virtual void read() = 0;
    // The first row, in the grid's order and not hidden in `grid`, whose `field` equals
    // `value`; -1 when there is none.
    virtual int find(const QString &field, const QVariant &value, const QTableView *grid) const = 0;
    // Shows row `row` (-1: none) in the edit fields.
    virtual void show(int row) = 0;

    // A new row, or row `row`, is about to be edited; false when it cannot be.
    virtual bool startInsert() { return true; }
    virtual bool startEdit(int /*row*/) { return true; }
    // The value of `field` in the edited row `row` (-1 while inserting), and setting it.
    virtual QVariant editedValue(int row, const QString &field) const;
    virtual void setEditedValue(const QString & /*field*/, const QVariant & /*value*/) { }
    // Whether the edited row `row` is still in the table (true when that cannot be told).
    virtual bool editedRowExists(int row) const = 0;
    // Whether an open edit stays open while the rows are read again to go to a row by
    // `field`: where the window's own fields hold the edit and the field is the rows' key.
    virtual bool keepsEditWhileReading(const QString & /*field*/) const { return false; }
    // Writes the edit (a new row when `inserting`) and names the row written; nothing
    // where only the window's writer can write. Throws DbError.
    virtual std::optional<RowKey> write(bool /*inserting*/) { return std::nullopt; }
    // Gives the edit up.
    virtual void discardEdit() { }
    // Removes row `row`, as Removal tells. Throws DbError when the engine refuses it;
    // nothing is removed then and the row is shown as it stands.
    virtual Removal remove(int row) = 0;

    // The value of `field` in row `row` of rows() (null for no row).
    QVariant rowValue(int row, const QString &field) const;

protected:
    // Whether a row of the table has `keyExpression` = `key`; throws DbError when it
    // cannot be told (the controller reports it as a failed save).
    bool tableHasRow(const QString &keyExpression, const QVariant &key) const;

private:
    QSqlDatabase m_db;
    QString m_table;
    QHash<QString, FieldInfo> m_dictionary; // by upper field name
};

} // namespace lectora
