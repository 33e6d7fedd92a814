#pragma once

#include "statistics/statistics_frame.h"

#include <QSqlDatabase>
#include <QStringList>

#include <memory>

namespace lectora {

struct AppState;
struct StatExtraCommand;

// The codes of the classes to subdivide, kept as "*" before each code: "*K*T" is K and
// T. Empty parts are ignored.
QStringList subdividedCodes(const QString &secclass);

// The holdings by first-level class of the class table (all of class T under "T"), the
// books of "KT", and the subclasses of the classes `secclass` subdivides; ordered by
// code, "合计" last. Throws DbError.
QList<StatResultRow> holdingsClassRows(QSqlDatabase db, const QString &secclass);

// The first-level classes of the class table, each with its second-level classes when
// `secclass` subdivides it.
QList<StatTreeNode> holdingsClassTree(QSqlDatabase db, const QString &secclass);

// The statistic and its "设置" command; both follow `secclass`, which the settings dialog
// changes.
StatFrameConfig holdingsClassStatisticsConfig(std::shared_ptr<QString> secclass);
QList<StatExtraCommand> holdingsClassStatisticsCommands(std::shared_ptr<QString> secclass);

} // namespace lectora
