#pragma once

#include "statistics/statistics_frame.h"

namespace lectora {

// The loans of a period per reader type or reader unit: still out, returned and all,
// for all classes or one class letter, with the loans behind each group.
StatFrameConfig readerLoanStatisticsConfig();

// The groupings offered and the class entries of "图书类型" (an empty first entry: all).
const QStringList &readerLoanGroupings();
const QStringList &readerLoanClasses();

// The statement of a count: per group, all loans, those out and those returned.
BuiltStatement readerLoanCountStatement(
    const StatPeriod &period, const QString &grouping, const QString &classEntry);

// The rows of a count: the groups in the order the loans gave them, then "总计".
// `grouping` is one of readerLoanGroupings(); `classEntry` an entry of
// readerLoanClasses(). Throws DbError.
QList<StatResultRow> readerLoanRows(
    QSqlDatabase db, const StatPeriod &period, const QString &grouping, const QString &classEntry);

} // namespace lectora
