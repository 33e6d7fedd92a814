/*
 * Fills the placeholder columns JSZS, SHRQ and GCSY of a keyed list with looked-up values, a block
 * of kBlockRows rows at a time. data() answers from the m_values cache, calls fillBlock() for a
 * row not yet cached, and returns the unreadable marker for a block whose lookup threw.
 * fillBlock() gathers the block's ZJNO and SJHRK texts, runs one batched lookup per kind through
 * m_computed, reads the card-year table once, and stores every computed cell of each row in the
 * block. The modelReset connection clears all of this, so a new query reads everything again.
 */
#include "circulation/computed_grid_model.h"

#include "circulation/circulation_records.h"
#include "platform/database_error.h"
#include "shell/card_validity.h"
#include "shell/paged_table_model.h"

#include <QSqlError>
#include <QSqlRecord>

namespace lectora {

namespace {

const QString kJszs = QStringLiteral("JSZS");
const QString kShrq = QStringLiteral("SHRQ");
const QString kGcsy = QStringLiteral("GCSY");

} // namespace

ComputedGridModel::ComputedGridModel(QSqlDatabase db, QObject *parent)
    : KeyedListModel(db, parent)
    , m_computed(db)
{
    // Ties the caches to the current result: without this, the rows of a new query would show the
    // previous query's values for the same row numbers.
    connect(this, &QAbstractItemModel::modelReset, this, &ComputedGridModel::invalidate);
}

void ComputedGridModel::invalidate()
{
    m_values.clear();
    m_cardYears.clear();
    m_cardYearsRead = false;
    m_unreadableBlocks.clear();
}

QVariant ComputedGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Field names are compared in upper case, so a placeholder column matches whatever case the
    // result gives it.
    const QString field = record().fieldName(index.column()).toUpper();
    const bool computed = field == kJszs || field == kShrq || field == kGcsy;
    if (!computed)
        return KeyedListModel::data(index, role);
    if (role == Qt::TextAlignmentRole)
        return field == kJszs ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Rounds down to the block's first row: with kBlockRows 64, row 130 belongs to the block that
    // starts at 128.
    const int block = index.row() / kBlockRows * kBlockRows;
    if (m_unreadableBlocks.contains(block))
        return PagedTableModel::kUnreadableCell;
    if (!m_values.contains(index.row())) {
        try {
            fillBlock(index.row());
        } catch (const DbError &error) {
            // Painting cannot report: the block is marked unreadable until the values are
            // read again, and the reason is logged and told once, after the painting.
            auto *self = const_cast<ComputedGridModel *>(this);
            // The const_cast is needed because data() is const while the signal is emitted from
            // the object; the callback captures the non-const pointer for that.
            m_unreadableBlocks.mark(block, error.text(), self,
                [self](const QString &text) { emit self->lookupsUnreadable(text); });
            return PagedTableModel::kUnreadableCell;
        }
    }
    return m_values.value(index.row()).value(field);
}

void ComputedGridModel::fillBlock(int row) const
{
    const QSqlRecord fields = record();
    const int first = row / kBlockRows * kBlockRows;
    // The last block may be short: with 150 rows, the block from 128 stops at 150 instead of 192.
    const int last = qMin(rowCount(), first + kBlockRows);
    // Reads a column by name from the underlying list; a column missing from the result gives an
    // empty QVariant instead of reading an invalid index.
    auto valueAt = [&](int r, const QString &name) {
        const int column = fields.indexOf(name);
        return column < 0 ? QVariant() : KeyedListModel::data(index(r, column), Qt::DisplayRole);
    };
    const bool loans = fields.indexOf(kJszs) >= 0;
    const bool card = fields.indexOf(kShrq) >= 0;
    const bool shelf = fields.indexOf(kGcsy) >= 0;

    QStringList cards;
    QStringList titles;
    for (int r = first; r < last; ++r) {
        if (loans)
            cards << valueAt(r, QStringLiteral("ZJNO")).toString();
        if (shelf)
            titles << valueAt(r, QStringLiteral("SJHRK")).toString();
    }
    // One statement per kind covers the whole block; a kind whose column is absent runs nothing
    // and yields an empty hash.
    const QHash<QString, int> loanCounts
        = loans ? m_computed.openLoansOf(cards) : QHash<QString, int>();
    const QHash<QString, int> shelfCounts
        = shelf ? m_computed.copiesOnShelfOf(titles) : QHash<QString, int>();
    // m_lookups grows by one per block, however many of the two counts ran.
    if (loans || shelf)
        ++m_lookups;
    // The card-year table does not depend on the rows, so it is read once, until invalidate()
    // clears m_cardYearsRead.
    if (card && !m_cardYearsRead) {
        m_cardYears = m_computed.cardYearsByType();
        m_cardYearsRead = true;
        ++m_lookups;
    }
    // A key the lookup did not return gives 0 from value(), so such a card or title shows "0".
    for (int r = first; r < last; ++r) {
        QHash<QString, QString> &cells = m_values[r];
        if (loans)
            cells.insert(kJszs,
                QString::number(loanCounts.value(valueAt(r, QStringLiteral("ZJNO")).toString())));
        if (shelf)
            cells.insert(kGcsy,
                QString::number(shelfCounts.value(valueAt(r, QStringLiteral("SJHRK")).toString())));
        // SHRQ combines SENDDATE with the year count of the row's READLX; a type missing from
        // m_cardYears passes 0 to cardEndDateIso().
        if (card)
            cells.insert(kShrq,
                cardEndDateIso(dateFromField(valueAt(r, QStringLiteral("SENDDATE"))),
                    m_cardYears.value(valueAt(r, QStringLiteral("READLX")).toString())));
    }
}

} // namespace lectora
