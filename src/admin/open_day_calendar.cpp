/*
 * Keeps the library's open days in TSG_KGRL, one row of 31 day columns D01 to D31 per year and
 * month, and switches days between open and closed. Readers get the stored row or, for a month
 * without one, a generated month of closed days. toggleOpenDays first inserts a missing row with
 * those generated cells, then updates only the toggled columns, all inside one transaction.
 */
#include "open_day_calendar.h"

#include "platform/sql_query.h"
#include "platform/transaction.h"

#include <QDate>
#include <QSqlQuery>

namespace lectora {

namespace {
// isOpenDayCell looks for this mark anywhere in the cell, so "5 ." is open and "5" is closed.
const QString kOpenMark = QStringLiteral(" .");

QString dayField(int day)
{
    // Zero-padded to two digits, so day 7 is column D07.
    return QStringLiteral("D%1").arg(day, 2, 10, QLatin1Char('0'));
}

QString dayFieldList()
{
    QStringList fields;
    for (int d = 1; d <= 31; ++d)
        fields << dayField(d);
    return fields.join(QLatin1Char(','));
}
} // namespace

QString calendarYearKey(int year)
{
    // Zero-padded as the stored keys are: year 987 gives "0987", and month 3 gives "03".
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString calendarMonthKey(int month)
{
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

QString dayCellText(int day, bool open)
{
    return QString::number(day) + (open ? kOpenMark : QString());
}

bool isOpenDayCell(const QString &cell)
{
    return cell.contains(kOpenMark);
}

std::optional<QStringList> readCalendarMonth(QSqlDatabase db, int year, int month)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 FROM TSG_KGRL WHERE TYEAR = ? AND TMONTH = ? "
                       "ORDER BY Mey LIMIT 1")
            .arg(dayFieldList()),
        { calendarYearKey(year), calendarMonthKey(month) });
    if (!q.next())
        return std::nullopt;
    QStringList cells;
    for (int d = 0; d < 31; ++d)
        cells << q.value(d).toString();
    return cells;
}

QStringList calendarMonthCells(QSqlDatabase db, int year, int month)
{
    if (auto stored = readCalendarMonth(db, year, month))
        return *stored;
    QStringList cells;
    // Days past the month's end stay empty strings. February 2023 has 28 days, so cells 29 to 31
    // are empty.
    const int days = QDate(year, month, 1).daysInMonth();
    for (int d = 1; d <= 31; ++d)
        cells << (d <= days ? dayCellText(d, false) : QString());
    return cells;
}

QStringList toggleOpenDays(QSqlDatabase db, int year, int month, const QList<int> &days)
{
    Transaction transaction(db);
    QStringList cells = calendarMonthCells(db, year, month);
    if (!readCalendarMonth(db, year, month)) {
        QVariantList values { calendarYearKey(year), calendarMonthKey(month) };
        for (const QString &cell : std::as_const(cells))
            values << textValue(cell);
        execSql(db,
            QStringLiteral("INSERT INTO TSG_KGRL (TYEAR, TMONTH, %1) VALUES (?, ?%2)")
                .arg(dayFieldList(), QStringLiteral(", ?").repeated(31)),
            values);
    }
    QStringList assignments;
    QVariantList values;
    for (int day : days) {
        // Skips days outside 1 to 31 and empty cells, the days the month lacks, so a toggle never
        // creates a day.
        if (day < 1 || day > 31 || cells.at(day - 1).trimmed().isEmpty())
            continue;
        QString &cell = cells[day - 1];
        // Flips the state: "12" becomes "12 ." and "12 ." becomes "12". Only flipped columns join
        // the UPDATE.
        cell = dayCellText(day, !isOpenDayCell(cell));
        assignments << dayField(day) + QStringLiteral(" = ?");
        values << cell;
    }
    if (!assignments.isEmpty()) {
        values << calendarYearKey(year) << calendarMonthKey(month);
        execSql(db,
            QStringLiteral("UPDATE TSG_KGRL SET %1 WHERE TYEAR = ? AND TMONTH = ?")
                .arg(assignments.join(QStringLiteral(", "))),
            values);
    }
    transaction.commit();
    return cells;
}

} // namespace lectora
