#pragma once

#include "statistics/statistics_frame.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace lectora {

// One row of the circulation detail: a class entry ("code name") or, indented by two
// blanks, a reader type under it. Empty counts are invalid QVariants.
struct CirculationDetailRow
{
    QString label;
    QVariant lent; // N1 "借出量"
    QVariant returned; // N2 "还书量"
    QVariant out; // N3 "未还量"
};

// For every class-table entry whose number begins with `classCode` (all of them when it
// is empty), in number order: its loans made and returned in `period` over its whole
// prefix, then the same by reader type. Counted with one grouped statement for the loans
// and one for the returns, whatever the number of entries. Throws DbError.
QList<CirculationDetailRow> circulationDetail(
    QSqlDatabase db, const QString &classCode, const StatPeriod &period);

} // namespace lectora
