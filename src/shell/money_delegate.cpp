#include "money_delegate.h"

#include "platform/report/number_format.h"

namespace lectora {

QString MoneyDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull() || value.toString().isEmpty())
        return {};
    return QLocale(QLocale::English).toString(value.toDouble(), 'f', 2);
}

QString NumberDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull() || value.toString().isEmpty())
        return {};
    return report::formatNumeric(m_picture, value.toDouble());
}

void MoneyDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

} // namespace lectora
