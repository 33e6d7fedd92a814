#pragma once

#include "shell/unreadable_parts.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QVariant>

#include <functional>

namespace lectora {

class DbError;

// The pages of rows a grid model holds of a long list, read as they are drawn: a few are
// kept, the one drawn longest ago dropped first. While a long statement runs nothing may be
// read: the page is read, and the rows shown, once it has ended. A page that cannot be read
// is marked, its cells say so, and the failure is told once after the painting.
class RowPages
{
public:
    using Rows = QList<QVariantList>;

    explicit RowPages(int kept)
        : m_kept(kept)
    { }

    // The rows of page `number`, read by `read` when not held (it throws DbError); null
    // while a statement runs or when the page could not be read. `model` is repainted
    // when the statement has ended; `reason` words a failure, `tell` tells it.
    const Rows *page(int number, QAbstractItemModel *model, const std::function<Rows()> &read,
        const std::function<QString(const DbError &)> &reason,
        const std::function<void(const QString &)> &tell);
    // A page held, without reading it or counting it as drawn; null when not held.
    const Rows *held(int number) const;
    void insert(int number, Rows rows);
    bool unreadable(int number) const { return m_unreadable.contains(number); }
    // Drops every page and every mark.
    void clear();
    // Rows held now.
    int rows() const;
    // `fields` with the values of row `at` of `page` (as they are when there is no such row).
    static QSqlRecord recordOf(QSqlRecord fields, const Rows *page, int at);

private:
    struct Page
    {
        Rows rows;
        quint64 used = 0;
    };
    int m_kept;
    QHash<int, Page> m_pages;
    UnreadableParts m_unreadable;
    quint64 m_clock = 0;
    bool m_paintLater = false;
};

} // namespace lectora
