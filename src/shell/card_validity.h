#pragma once

#include <QDate>
#include <QString>

namespace lectora {

// The last day a library card is valid: its issue date moved on by the card years of the
// reader's type. A card issued on 29 February ends on 28 February of a common year, so
// the end date is always a real date. Lending, the circulation queries and the printed
// lists all use this one rule.
QDate cardValidUntil(const QDate &sendDate, int years);
bool isCardValid(const QDate &sendDate, int years, const QDate &workDate);

// The end date as the printed lists show it ("2004-3-15") and as the grids show it
// ("2004-03-15"); empty for a card without an issue date.
QString cardEndDateText(const QDate &sendDate, int years);
QString cardEndDateIso(const QDate &sendDate, int years);

} // namespace lectora
