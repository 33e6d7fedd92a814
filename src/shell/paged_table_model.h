#pragma once

#include "platform/database_error.h"
#include "shell/row_pages.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace lectora {

class DbError;

// A read-only grid model over one table that reads what is shown, a page at a time,
// instead of the whole table: the row count comes from COUNT(*), a page of rows from an
// ordered window on the table (by key after a neighbouring page, else by offset from the
// nearer end), and only a few pages stay in memory, so opening and scrolling cost the
// same on a table of a hundred rows or of a million. The order is the sort field's with
// the rowid breaking ties, so equal values keep one order between pages.
class PagedTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;
    static constexpr int kCachedPages = 8;

    explicit PagedTableModel(QSqlDatabase db, QObject *parent = nullptr);

    // What the rows are: `fields` of `table` (those named in `notRead` read as NULL),
    // restricted by `where` (SQL with ? placeholders bound to `values`; empty for all
    // rows), ordered by `sortField` (empty: by rowid). Takes effect on refresh().
    struct Source
    {
        QString table;
        QSqlRecord fields;
        QStringList notRead;
        QString where;
        QVariantList values;
        QString sortField;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    void setSource(const Source &source);
    const Source &source() const { return m_source; }
    // Counts the rows again, drops the pages read (a model reset) and reads the first
    // page. Throws DbError naming the table and its file when they cannot be read.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
        int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The fields without values, and the values of row `row` (empty when out of range).
    QSqlRecord record() const { return m_source.fields; }
    QSqlRecord record(int row) const;
    int fieldIndex(const QString &field) const { return m_source.fields.indexOf(field); }
    // The rowid of row `row` (null when out of range).
    QVariant rowId(int row) const;
    // Where the row with this rowid stands in the order; -1 when it is not among the rows.
    int rowOfRowId(const QVariant &rowId) const;
    // The first row, in the order, whose `field` equals `value`; -1 when there is none.
    int findRow(const QString &field, const QVariant &value) const;
    // The first row, in the order, that meets `condition` (SQL with ? placeholders bound
    // to `values`, over the table's fields); -1 when there is none. Throws DbError.
    int findFirst(const QString &condition, const QVariantList &values) const;
    // The field escaped for use in a condition.
    QString escapedField(const QString &field) const;
    // Rows held in memory now (at most kCachedPages pages).
    int cachedRows() const;

    // What a cell of a row that could not be read shows.
    static inline const QString kUnreadableCell = QStringLiteral("（读不出）");

signals:
    // A page of rows could not be read while the grid was drawn (a damaged table): its
    // cells show kUnreadableCell; `message` names the table, its file and the engine's
    // message. Told once per refresh().
    void pagesUnreadable(const QString &message);

private:
    // The sort value and rowid that place a row in the order.
    struct Position
    {
        QVariant sortValue;
        QVariant rowId;
    };

    // The fields, then the rowid, of each row of the page.
    const RowPages::Rows *page(int number) const;
    DbError readFailure(const DbError &error) const;
    QList<QVariantList> readPage(int number) const;
    QString columnList() const;
    QString orderBy(bool reversed) const;
    struct Segment
    {
        QString condition;
        QVariantList values;
    };
    // The rows beyond `at` in the order (towards the end when `towardEnd`, else before
    // it), as conditions that follow each other going that way.
    QList<Segment> beyond(const Position &at, bool towardEnd) const;
    QString whereOf(const QStringList &conditions) const;
    Position positionOf(const QVariantList &row) const;
    int countBefore(const Position &at) const;

    QSqlDatabase m_db;
    Source m_source;
    int m_sortColumn = -1;
    int m_count = 0;
    QHash<int, QVariant> m_headers;
    mutable RowPages m_pages { kCachedPages };
};

// The fields of a grid model: a query model's record or a paged model's; empty for
// another model.
QSqlRecord modelFields(const QAbstractItemModel *model);

} // namespace lectora
