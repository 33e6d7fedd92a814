#pragma once

#include "shell/computed_columns.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace lectora {

// A read-only query model whose result carries empty placeholder columns named "JSZS",
// "SHRQ" or "GCSY"; their cells are looked up when first shown, a block of rows at a
// time in one query, and kept until the next query or invalidate().
class ComputedGridModel : public QSqlQueryModel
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

private:
    void fillBlock(int row) const;

    ComputedColumns m_computed;
    mutable QHash<int, QHash<QString, QString>> m_values; // row -> column -> text
    mutable QHash<QString, int> m_cardYears;
    mutable bool m_cardYearsRead = false;
    mutable int m_lookups = 0;
};

} // namespace lectora
