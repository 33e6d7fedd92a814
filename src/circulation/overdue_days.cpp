/*
 * Counts how many days a loan is overdue, either as plain calendar days or as open days read from
 * the TSG_KGRL calendar through an OpenDayCalendar that caches each month it reads. OverdueDays
 * picks the mode. It then checks with CalendarCoversRange that every month of the range has a row,
 * and only then counts with CountOpenDays.
 */
#include "circulation/overdue_days.h"

#include "platform/sql_query.h"

#include <QSqlQuery>

namespace lectora {

namespace {
const QString kOpenSign = QStringLiteral(" .");

// Months of the range in calendar order, as (year, month) pairs; empty when ToDate's
// year comes before FromDate's.
QList<QPair<int, int>> monthsOf(const QDate &from, const QDate &to)
{
    QList<QPair<int, int>> months;
    if (to.year() < from.year())
        return months;
    // From 2023-11-20 to 2024-02-03 this gives (2023,11), (2023,12), (2024,1), (2024,2).
    for (int y = from.year(); y <= to.year(); ++y) {
        const int first = y == from.year() ? from.month() : 1;
        const int last = y == to.year() ? to.month() : 12;
        for (int m = first; m <= last; ++m)
            months.append({ y, m });
    }
    return months;
}
} // namespace

const std::optional<QStringList> &OpenDayCalendar::month(int year, int month) const
{
    // March 2024 is key 202403; months with no row are cached too, as nothing, so each month is
    // queried at most once per object.
    const int key = year * 100 + month;
    auto it = m_months.find(key);
    if (it != m_months.end())
        return *it;
    QString sql = QStringLiteral("SELECT ");
    for (int d = 1; d <= 31; ++d)
        sql += QStringLiteral("D%1%2")
                   .arg(d, 2, 10, QLatin1Char('0'))
                   .arg(d < 31 ? QStringLiteral(",") : QString());
    sql += QStringLiteral(" FROM TSG_KGRL WHERE TYEAR = ? AND TMONTH = ?");
    // Year and month are bound as zero-padded text, such as "2024" and "03".
    QSqlQuery query = execSql(m_db, sql,
        { QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) });
    std::optional<QStringList> cells;
    if (query.next()) {
        QStringList days;
        for (int d = 0; d < 31; ++d)
            days << query.value(d).toString();
        cells = days;
    }
    return *m_months.insert(key, cells);
}

bool CalendarCoversRange(
    const OpenDayCalendar &calendar, const QDate &fromDate, const QDate &toDate)
{
    if (toDate.year() < fromDate.year())
        return false;
    for (const auto &[y, m] : monthsOf(fromDate, toDate))
        if (!calendar.hasMonth(y, m))
            return false;
    return true;
}

int CountOpenDays(const OpenDayCalendar &calendar, const QDate &fromDate, const QDate &toDate)
{
    int count = 0;
    const auto months = monthsOf(fromDate, toDate);
    for (const auto &[y, m] : months) {
        const auto &cells = calendar.month(y, m);
        if (!cells)
            continue;
        const bool firstMonth = y == fromDate.year() && m == fromDate.month();
        const bool lastMonth = y == toDate.year() && m == toDate.month();
        const int firstDay = firstMonth ? fromDate.day() : 1;
        // Every month but the last reads all 31 cells whatever its length; a day counts when its
        // cell contains " ." anywhere in its text.
        const int lastDay = lastMonth ? toDate.day() : 31;
        for (int d = firstDay; d <= lastDay; ++d)
            if (cells->at(d - 1).contains(kOpenSign))
                ++count;
    }
    return count;
}

int OverdueDays(const OpenDayCalendar &calendar, const QDate &dueDate, const QDate &workDate,
    const QString &overdueDayMode)
{
    if (workDate < dueDate)
        return 0;
    // daysTo leaves out the due date while CountOpenDays includes it: with due date and working
    // date both 2024-05-06, mode "0" gives 0 but the open-day count gives 1 when that day is open.
    const int calendarDays = int(dueDate.daysTo(workDate));
    if (overdueDayMode == QLatin1String("0"))
        return calendarDays;
    if (CalendarCoversRange(calendar, dueDate, workDate))
        return CountOpenDays(calendar, dueDate, workDate);
    return calendarDays;
}

} // namespace lectora
