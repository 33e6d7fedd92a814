#pragma once

// The checks the acquisition windows make on typed numbers and money, and the outcome
// of a check as the windows show it.

#include "platform/money_dates.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace lectora {

// A row of an acquisition table as the edit fields hold it, by field name.
using AcquisitionRecord = QVariantMap;

struct EntryCheck
{
    bool ok = true;
    QString message; // shown with an information icon
    QString focusField; // the field the focus goes to
};

inline EntryCheck entryRefused(const QString &message, const QString &field)
{
    return { false, message, field };
}

// A field left empty: no value, or only blanks.
bool isBlank(const QVariant &value);

// A typed number as text without its blanks and the grouping commas the grids show
// ("1,234.5" is "1234.5"); a number read from a table as its decimal text. Amounts are
// parsed from it with parseMoneyFen.
QString typedNumber(const QVariant &value);

// A typed count of copies or titles: a whole number (blanks and grouping commas
// ignored); nothing for text that is no whole number.
std::optional<qint64> wholeNumber(const QVariant &value);

} // namespace lectora
