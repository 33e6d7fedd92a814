#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class QComboBox;
class QWidget;

namespace lectora {

// What a value typed into an edit field becomes when it is stored. Every field stores
// exactly what the operator typed or is refused with a message naming it; nothing is
// blanked or replaced on the way.

// Shows a stored value in a drop-down list, by item text or, with `byCode`, by item data.
// A value none of the items carries is shown as it stands: in the text of an editable
// list, as an item of its own in a fixed one (removed again when the list shows another
// value), so what is shown is what is stored and a save writes it back unchanged.
void showListValue(QComboBox *list, const QString &value, bool byCode = false);

// A typed date: empty (or a date mask with nothing typed) is NULL text; a whole valid
// date, year-month-day with a four-digit year, is "YYYY-MM-DD"; anything else nothing.
std::optional<QVariant> storedDate(const QString &typed);
// A typed whole number: empty is NULL; digits with an optional sign are the number;
// anything else nothing.
std::optional<QVariant> storedWholeNumber(const QString &typed);

// "预订日期不是有效日期：2026-02-30", "数量不是有效数字：2x0".
QString invalidDateMessage(const QString &caption, const QString &typed);
QString invalidNumberMessage(const QString &caption, const QString &typed);

// Refuses a typed value: shows `message` and puts the focus back on `field`, whose
// typing stays. Returns false, for `return refuseTyped(...)`.
bool refuseTyped(QWidget *field, const QString &message);

// The date typed in `field` as it is stored, or nothing after refusing it with a message
// naming `caption`; for windows that save their own fields.
std::optional<QVariant> checkedDate(QWidget *field, const QString &caption, const QString &typed);

} // namespace lectora
