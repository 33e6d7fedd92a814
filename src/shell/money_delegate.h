#pragma once

#include <QSqlDatabase>
#include <QStyledItemDelegate>

class QTableView;

namespace lectora {

// The picture money is shown by, in a grid and on a printed page alike.
inline const QString kMoneyPicture = QStringLiteral(",0.00");

// Money in a grid: thousands grouped, two decimals, right-aligned; an empty value stays
// empty.
class MoneyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // The display picture of the numbers (a report prints the column by it too).
    virtual QString picture() const { return kMoneyPicture; }
};

// A number in a grid by a display picture (",0" for counts, ",0.00" for amounts),
// right-aligned; an empty value stays empty.
class NumberDelegate : public MoneyDelegate
{
public:
    NumberDelegate(QString picture, QObject *parent)
        : MoneyDelegate(parent)
        , m_picture(std::move(picture))
    { }
    QString picture() const override { return m_picture; }

private:
    QString m_picture;
};

// Shows as money every column of `grid` whose field the dictionary types "$" in `table`
// ("25.50", not the engine's "25.5"). A column already shown as money keeps its delegate.
void showMoneyColumns(QTableView *grid, QSqlDatabase db, const QString &table);

} // namespace lectora
