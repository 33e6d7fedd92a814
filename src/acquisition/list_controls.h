#pragma once

// Controls and work-table chores the acquisition lists, pickers and statistics share.

#include "shell/read_only_grid.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QDateEdit;
class QWidget;

namespace lectora {

// A date picker of a range ("YYYY-MM-DD" with a calendar).
QDateEdit *rangeDateEdit(QWidget *parent, const QString &objectName, const QDate &date);

// Drops the work tables a window made in TSGTMP (our own record-key names, never typed);
// a table that cannot be dropped is left to the clearing of the work database.
void dropWorkTables(QSqlDatabase db, const QStringList &tables);

} // namespace lectora
