/*
 * Turns text typed into edit fields into the values stored, and shows stored values in drop-down
 * lists. For empty input, storedDate and storedWholeNumber return a NULL QVariant of their type;
 * for valid input, the value; otherwise nothing. checkedDate pairs storedDate with refuseTyped,
 * which shows the message from invalidDateMessage and puts focus back on the field. showListValue
 * first removes the item it added on its previous call, then adds a new one if needed.
 */
#include "typed_values.h"

#include "platform/interaction.h"
#include "platform/money_dates.h"

#include <QComboBox>
#include <QDate>
#include <QRegularExpression>
#include <QWidget>

namespace lectora {

namespace {
// Dynamic property on the list that holds the value of the item showListValue added, so the next
// call can find and remove it.
constexpr char kStrayItem[] = "lectoraStrayItem";
} // namespace

void showListValue(QComboBox *list, const QString &value, bool byCode)
{
    const QVariant stray = list->property(kStrayItem);
    if (stray.isValid()) {
        // The added item is looked up the same way it was added: by data when `byCode`, else by
        // text.
        const int at = byCode ? list->findData(stray) : list->findText(stray.toString());
        if (at >= 0)
            list->removeItem(at);
        list->setProperty(kStrayItem, QVariant());
    }
    int index = byCode ? list->findData(value) : list->findText(value);
    // An empty value leaves index -1, so no item is selected. For example, "X" missing from a
    // fixed list is appended and becomes index count()-1.
    if (index < 0 && !value.isEmpty() && !list->isEditable()) {
        list->addItem(value, byCode ? QVariant(value) : QVariant());
        list->setProperty(kStrayItem, value);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
    if (list->isEditable())
        list->setEditText(value);
}

std::optional<QVariant> storedDate(const QString &typed)
{
    const QString text = typed.trimmed();
    QString rest = text;
    // A date mask with nothing typed, such as "____-__-__", strips to empty and is stored as NULL
    // text.
    rest.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (rest.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    static const QRegularExpression whole(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch match = whole.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(
        match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // "2026-02-30" passes the pattern but fails here.
    if (!date.isValid())
        return std::nullopt;
    return QVariant(dateText(date));
}

std::optional<QVariant> storedWholeNumber(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QVariant(QMetaType::fromType<qlonglong>());
    // At most 18 digits keeps toLongLong within qlonglong's 19-digit range, so it cannot overflow.
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d{1,18}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return QVariant(text.toLongLong());
}

QString invalidDateMessage(const QString &caption, const QString &typed)
{
    return QStringLiteral("%1不是有效日期：%2").arg(caption, typed.trimmed());
}

QString invalidNumberMessage(const QString &caption, const QString &typed)
{
    return QStringLiteral("%1不是有效数字：%2").arg(caption, typed.trimmed());
}

bool refuseTyped(QWidget *field, const QString &message)
{
    showMessage(field ? field->window() : nullptr, message, MessageIcon::Warning);
    if (field && field->isEnabled())
        field->setFocus();
    return false;
}

std::optional<QVariant> checkedDate(QWidget *field, const QString &caption, const QString &typed)
{
    const std::optional<QVariant> stored = storedDate(typed);
    if (!stored)
        refuseTyped(field, invalidDateMessage(caption, typed));
    return stored;
}

} // namespace lectora
