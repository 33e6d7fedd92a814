/*
 * Computes a card's validity limit and its expiry date as the lists show it; the two can differ,
 * since validity adds 365 days per card year while the shown date moves the calendar year.
 */
#include "shell/card_validity.h"

#include "platform/money_dates.h"

namespace lectora {

namespace {

QDate expiryDate(const QDate &sendDate, int years)
{
    return sendDate.isValid() ? sendDate.addYears(years) : QDate();
}

} // namespace

QDate cardValidUntil(const QDate &sendDate, int years)
{
    // Example: issued 2020-01-01 for 1 year gives 2020-12-31, since 2020 has 366 days, one day
    // before the shown 2021-1-1.
    return sendDate.isValid() ? sendDate.addDays(qint64(365) * years) : QDate();
}

bool isCardValid(const QDate &sendDate, int years, const QDate &workDate)
{
    const QDate until = cardValidUntil(sendDate, years);
    return until.isValid() && until >= workDate;
}

QString cardEndDateText(const QDate &sendDate, int years)
{
    const QDate until = expiryDate(sendDate, years);
    if (!until.isValid())
        return {};
    return QStringLiteral("%1-%2-%3").arg(until.year()).arg(until.month()).arg(until.day());
}

QString cardEndDateIso(const QDate &sendDate, int years)
{
    const QDate until = expiryDate(sendDate, years);
    return until.isValid() ? dateText(until) : QString();
}

} // namespace lectora
