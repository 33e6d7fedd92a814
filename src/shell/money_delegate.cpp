/*
 * Shows numeric grid cells by a display picture, right-aligned, and attaches that delegate to a
 * table's money columns. displayText formats through the report number formatter with the picture
 * a subclass supplies. showMoneyColumns looks up the fields the dictionary types "$" and installs
 * a MoneyDelegate on each matching model column.
 */
#include "money_delegate.h"

#include "paged_table_model.h"
#include "platform/report/number_format.h"
#include "platform/sql_query.h"

#include <QSqlRecord>
#include <QTableView>

namespace lectora {

QString MoneyDelegate::displayText(const QVariant &value, const QLocale &) const
{
    if (value.isNull() || value.toString().isEmpty())
        return {};
    return report::formatNumeric(picture(), value.toDouble());
}

void MoneyDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

void showMoneyColumns(QTableView *grid, QSqlDatabase db, const QString &table)
{
    const QSqlRecord fields = modelFields(grid->model());
    const QStringList moneyFields = stringColumn(db,
        QStringLiteral("SELECT Ffield FROM fsysdata WHERE Ftable = ? AND Ftype = '$'"), { table });
    for (const QString &name : moneyFields) {
        const int column = fields.indexOf(name); // case-blind
        // A field absent from the model gives -1 and is skipped. A column that already holds a
        // MoneyDelegate, or a NumberDelegate derived from it, is also skipped, so a repeated call
        // adds no second delegate.
        if (column >= 0 && !dynamic_cast<MoneyDelegate *>(grid->itemDelegateForColumn(column)))
            grid->setItemDelegateForColumn(column, new MoneyDelegate(grid));
    }
}

} // namespace lectora
