#pragma once

// Controls and work-table chores the acquisition lists, pickers and statistics share.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QDateEdit;
class QTableView;
class QWidget;

namespace lectora {

// The read-only grids of the acquisition lists and pickers: whole rows selected one at
// a time, rows 22 pixels high.
QTableView *readOnlyGrid(QWidget *parent, const QString &objectName = QStringLiteral("DBGrid1"));

// A date picker of a range ("YYYY-MM-DD" with a calendar).
QDateEdit *rangeDateEdit(QWidget *parent, const QString &objectName, const QDate &date);

// Drops the work tables a window made in TSGTMP (our own record-key names, never typed);
// a table that cannot be dropped is left to the clearing of the work database.
void dropWorkTables(QSqlDatabase db, const QStringList &tables);

} // namespace lectora
