#include "shell/read_only_grid.h"

#include "shell/paged_table_model.h"

#include <QHeaderView>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>

namespace lectora {

bool isIdentifierField(const QString &field)
{
    // Barcodes and accession numbers: long runs of digits with leading zeros, told
    // apart by their last digits.
    static const QStringList fields { QStringLiteral("TXMBH"), QStringLiteral("TXM"),
        QStringLiteral("BINDBH") };
    return fields.contains(field.trimmed(), Qt::CaseInsensitive);
}

namespace {

// Right-aligns identifier columns and drops their start rather than their end when the
// column is too narrow, so the digits that differ stay in sight.
class ReadOnlyGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (isIdentifierField(modelFields(index.model()).fieldName(index.column()))) {
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            option->textElideMode = Qt::ElideLeft;
        }
    }
};

} // namespace

QTableView *readOnlyGrid(QWidget *parent, const QString &objectName,
    QAbstractItemView::SelectionMode mode, int rowHeight)
{
    auto *grid = new QTableView(parent);
    if (!objectName.isEmpty())
        grid->setObjectName(objectName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(mode);
    grid->setItemDelegate(new ReadOnlyGridDelegate(grid));
    if (rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    return grid;
}

} // namespace lectora
