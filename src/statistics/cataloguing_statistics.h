#pragma once

#include "statistics/statistics_frame.h"

namespace lectora {

// What each cataloguer catalogued in a period: value, kinds and copies of his titles.
StatFrameConfig cataloguingStatisticsConfig();

// The rows of that statistic: one per cataloguer with copies, in name order, then
// "合计". Throws DbError.
QList<StatResultRow> cataloguingRows(QSqlDatabase db, const StatPeriod &period);

} // namespace lectora
