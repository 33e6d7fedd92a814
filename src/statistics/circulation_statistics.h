#pragma once

#include "statistics/statistics_frame.h"

namespace lectora {

// Loans made and loans returned in a period, grouped by the class part of the call
// number; "明细" opens the detail of a result row by class entry and reader type.
StatFrameConfig circulationStatisticsConfig();

// The groups of a run: N1 the loans made in the period, N3 the loans returned in it.
// Each pass is one grouped statement. Throws DbError.
QList<StatGroup> circulationGroups(QSqlDatabase db, const StatPeriod &period);

// The class code the detail of a result row covers: A1 up to its first blank, empty when
// it has none (the total, or a group outside the class list).
QString detailClassCode(const QString &caption);

struct StatExtraCommand;
// "明细" on the tool bar, enabled once a run has filled the result.
QList<StatExtraCommand> circulationStatisticsCommands();

} // namespace lectora
