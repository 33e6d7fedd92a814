#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace lectora {

// The library's open days, one TSG_KGRL row per month. A day cell holds the day number
// for a closed day and the number followed by " ." for an open one; days the month does
// not have stay null. Year and month are kept as the texts "YYYY" and "MM", and every
// reader looks them up in that form.

QString calendarYearKey(int year);
QString calendarMonthKey(int month);

// A day's cell text.
QString dayCellText(int day, bool open);
bool isOpenDayCell(const QString &cell);

// The 31 day cells of a stored month (empty for the days it does not have), or nothing
// when the month has no row.
std::optional<QStringList> readCalendarMonth(QSqlDatabase db, int year, int month);
// The month's cells as the calendar shows them: stored, or all closed.
QStringList calendarMonthCells(QSqlDatabase db, int year, int month);

// Opens the closed days and closes the open ones among `days` of the month, making its
// row first when it has none, in one transaction. Returns the stored cells afterwards.
// Throws DbError.
QStringList toggleOpenDays(QSqlDatabase db, int year, int month, const QList<int> &days);

} // namespace lectora
