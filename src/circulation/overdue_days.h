#pragma once

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace lectora {

// The open-day calendar TSG_KGRL: one row per month, keyed by TYEAR and TMONTH, whose
// day cells D01..D31 carry " ." on the days the library is open. Months are looked up by
// key when first needed and kept for the life of the object, which is one count: the
// calendar window changes the table at any time, and every count reads it as it stands.
class OpenDayCalendar
{
public:
    explicit OpenDayCalendar(QSqlDatabase db)
        : m_db(db)
    { }

    // The day cells of a month, or nothing when the calendar has no row for it.
    const std::optional<QStringList> &month(int year, int month) const;
    bool hasMonth(int year, int month) const { return this->month(year, month).has_value(); }

private:
    QSqlDatabase m_db;
    mutable QHash<int, std::optional<QStringList>> m_months;
};

// True when the calendar has a row for every month from FromDate's through ToDate's.
bool CalendarCoversRange(
    const OpenDayCalendar &calendar, const QDate &fromDate, const QDate &toDate);
// Open days from FromDate through ToDate, both included; missing months add nothing.
int CountOpenDays(const OpenDayCalendar &calendar, const QDate &fromDate, const QDate &toDate);

// Days from DueDate up to the working date: 0 when the working date is before it;
// calendar days when `overdueDayMode` is "0"; else open days of the calendar, falling back
// to calendar days when a month of the range is missing from it.
int OverdueDays(const OpenDayCalendar &calendar, const QDate &dueDate, const QDate &workDate,
    const QString &overdueDayMode);

} // namespace lectora
