#pragma once

#include <QStyledItemDelegate>

namespace lectora {

// Money in a grid: thousands grouped, two decimals, right-aligned; an empty value stays
// empty.
class MoneyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace lectora
