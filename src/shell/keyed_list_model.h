#pragma once

#include "shell/query_builder.h"
#include "shell/row_pages.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace lectora {

// Whether `sql` orders its rows itself: an ORDER BY of the statement, not one inside
// brackets (a subquery, a window), quotes or a comment.
bool hasOwnOrderBy(QStringView sql);

// A read-only list over a statement that may find a million rows, holding only what names
// each row: the statement is read once for the keys of its rows (a few values a row, in
// its order), and the rows drawn are read a page at a time by those keys, a few pages kept.
// Reaching the end of a long list then holds the keys alone, and letting the list go (a new
// search, the window closed) frees a few arrays instead of every value read.
//
// It is a query model, so whatever prints, exports or reads a query model reads it the
// same; a query set on it with setQuery() (the query builder's preview) is read whole, as
// by a plain query model, until the next setStatement().
class KeyedListModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;
    static constexpr int kCachedPages = 8;
    // Keys read at a time, as the view or a reader asks for more rows.
    static constexpr int kKeysPerFetch = 4096;

    explicit KeyedListModel(QSqlDatabase db, QObject *parent = nullptr);

    // Lists the rows of `statement`, a SELECT with the list of its columns before its
    // first FROM outside brackets and no ? among them. `keys` are expressions of its tables
    // that together tell its rows apart: the rowid of each table joined; for a grouped
    // statement, one of its GROUP BY terms and, of each table whose columns it groups by,
    // the least rowid of the group. The first finds the rows of a page (the engine looks
    // it up through the statement, a grouping's term included), so it is never null; it
    // orders a statement that has no ORDER BY of its own. The first keys are read now; the
    // rest as rows are asked for (canFetchMore()/fetchMore()).
    // `columnsKnown` runs once the columns are set, before the statement runs (a long one
    // shows its captions meanwhile). Throws DbError.
    void setStatement(const BuiltStatement &statement, const QStringList &keys,
        const std::function<void()> &columnsKnown = {});
    // Whether the rows are those of setStatement() (not a query set on the model).
    bool keyed() const { return m_keyed; }

    void clear() override;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // The fields without values, and the values of row `row` (empty when out of range).
    QSqlRecord record() const { return QSqlQueryModel::record(); }
    QSqlRecord record(int row) const;

    // Drops the pages read: what is drawn next is read again (values that others change,
    // such as counts of copies on the shelf), while the rows and the current row stay.
    void rereadPages();
    // Rows held in memory now (at most kCachedPages pages).
    int cachedRows() const;

    // What a cell of a row that could not be read shows.
    static inline const QString kUnreadableCell = QStringLiteral("（读不出）");

signals:
    // A page of rows could not be read while the grid was drawn: its cells show
    // kUnreadableCell; `message` says why. Told once per setStatement() or rereadPages().
    void pagesUnreadable(const QString &message);

protected:
    void queryChange() override;

private:
    const RowPages::Rows *page(int number) const;
    QList<QVariantList> readPage(int number) const;
    void fetchKeys(int wanted);
    void dropKeys();

    QSqlDatabase m_db;
    bool m_keyed = false;
    bool m_settingStatement = false;
    QString m_columns; // the statement's select list
    QString m_rest; // the statement from its FROM on
    QVariantList m_values;
    QStringList m_keyExpressions;
    QSqlQuery m_keyQuery; // the keys not read yet
    bool m_keysAtEnd = true;
    // One key of every row read: whole numbers while every value read is one (a rowid),
    // else the values as read (a group's text).
    struct KeyColumn
    {
        QList<qint64> numbers;
        QVariantList values;
        bool asValues = false;
        void append(const QVariant &value);
        QVariant at(qsizetype row) const;
    };
    QList<KeyColumn> m_keys;
    int m_rows = 0;
    mutable RowPages m_pages { kCachedPages };
};

} // namespace lectora
