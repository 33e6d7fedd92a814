/*
 * Caches pages of rows keyed by page number, evicting the least recently used once m_kept pages
 * are held. Each page() call stamps its page with an increasing counter, and eviction removes the
 * lowest stamp. While insideStatement() is true no read happens; one queued timer repaints the
 * whole model later so the grid asks again. A read that throws DbError marks the page in
 * m_unreadable, after which it is never read again until clear().
 */
#include "shell/row_pages.h"

#include "platform/database_error.h"
#include "platform/statement_progress.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace lectora {

const RowPages::Rows *RowPages::page(int number, QAbstractItemModel *model,
    const std::function<Rows()> &read, const std::function<QString(const DbError &)> &reason,
    const std::function<void(const QString &)> &tell)
{
    auto it = m_pages.find(number);
    if (it == m_pages.end()) {
        if (m_unreadable.contains(number))
            return nullptr;
        if (insideStatement()) {
            // std::exchange returns the old flag and sets it, so however many cells ask during one
            // statement only one timer is queued.
            if (!std::exchange(m_paintLater, true)) {
                QTimer::singleShot(1, model, [this, model] {
                    m_paintLater = false;
                    if (model->rowCount() > 0)
                        emit model->dataChanged(model->index(0, 0),
                            model->index(model->rowCount() - 1, model->columnCount() - 1));
                });
            }
            return nullptr;
        }
        Page fresh;
        try {
            fresh.rows = read();
        } catch (const DbError &error) {
            m_unreadable.mark(number, reason(error), model, tell);
            return nullptr;
        }
        // Eviction happens only when a page is read here; insert() adds pages without dropping
        // any, so the cache can exceed m_kept.
        if (m_pages.size() >= m_kept) {
            auto oldest = std::min_element(m_pages.begin(), m_pages.end(),
                [](const Page &a, const Page &b) { return a.used < b.used; });
            m_pages.erase(oldest);
        }
        it = m_pages.insert(number, std::move(fresh));
    }
    // A page found in the cache is stamped too, so pages drawn often stay while rarely drawn ones
    // are dropped first.
    it->used = ++m_clock;
    return &it->rows;
}

const RowPages::Rows *RowPages::held(int number) const
{
    const auto it = m_pages.constFind(number);
    return it == m_pages.constEnd() ? nullptr : &it->rows;
}

void RowPages::insert(int number, Rows rows)
{
    m_pages.insert(number, Page { std::move(rows), ++m_clock });
}

void RowPages::clear()
{
    m_pages.clear();
    m_unreadable.clear();
}

int RowPages::rows() const
{
    int rows = 0;
    for (const Page &p : std::as_const(m_pages))
        rows += int(p.rows.size());
    return rows;
}

QSqlRecord RowPages::recordOf(QSqlRecord fields, const Rows *page, int at)
{
    // Example: at equal to the page's size, or a null page, returns fields unchanged, while a row
    // shorter than fields gets null QVariants for the columns it lacks.
    if (!page || at < 0 || at >= page->size())
        return fields;
    const QVariantList &values = page->at(at);
    for (int i = 0; i < fields.count(); ++i)
        fields.setValue(i, values.value(i));
    return fields;
}

} // namespace lectora
