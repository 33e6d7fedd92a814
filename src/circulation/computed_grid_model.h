#pragma once

#include "shell/computed_columns.h"
#include "shell/keyed_list_model.h"
#include "shell/unreadable_parts.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace lectora {

// A read-only list (keyed: a long one holds only the rows drawn) whose result carries empty
// placeholder columns named "JSZS", "SHRQ" or "GCSY"; their cells are looked up when first shown, a
// block of rows at a time in one query, and kept until the next query or invalidate(). A lookup
// that fails marks its block's cells unreadable (never an empty cell or a count of nought), logs
// the reason and tells it once, after the painting, through lookupsUnreadable().
class ComputedGridModel : public KeyedListModel
{
    Q_OBJECT
public:
    explicit ComputedGridModel(QSqlDatabase db, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Forgets the looked-up values, so the next painting asks again.
    void invalidate();
    // Lookup statements run so far (each covers a block of rows).
    int lookups() const { return m_lookups; }

    static constexpr int kBlockRows = 64;

signals:
    // The lookups could not be read: `message` is the engine's reason. Sent once until the
    // values are forgotten.
    void lookupsUnreadable(const QString &message);

private:
    void fillBlock(int row) const;

    ComputedColumns m_computed;
    mutable QHash<int, QHash<QString, QString>> m_values; // row -> column -> text
    mutable QHash<QString, int> m_cardYears;
    mutable bool m_cardYearsRead = false;
    mutable UnreadableParts m_unreadableBlocks; // by the first row of each block
    mutable int m_lookups = 0;
};

} // namespace lectora
