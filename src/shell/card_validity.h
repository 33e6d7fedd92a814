#pragma once

#include <QDate>
#include <QString>

namespace lectora {

// Lending accepts a card while its issue date plus the card years of the reader's type,
// counted as 365 days each, is on or after the working date.
QDate cardValidUntil(const QDate &sendDate, int years);
bool isCardValid(const QDate &sendDate, int years, const QDate &workDate);

// The expiry date as the readers' lists show it: the issue date's year moved on by the
// card years, same month and day ("2004-3-15" printed, "2004-03-15" in the grids); a card
// issued on 29 February ends on 28 February of a common year, so it is always a real
// date. Empty for a card without an issue date.
QString cardEndDateText(const QDate &sendDate, int years);
QString cardEndDateIso(const QDate &sendDate, int years);

} // namespace lectora
