#include "acquisition/list_controls.h"

#include "platform/database.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QTableView>

namespace lectora {

QTableView *readOnlyGrid(QWidget *parent, const QString &objectName)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(objectName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    return grid;
}

QDateEdit *rangeDateEdit(QWidget *parent, const QString &objectName, const QDate &date)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(objectName);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setDate(date);
    return edit;
}

void dropWorkTables(QSqlDatabase db, const QStringList &tables)
{
    for (const QString &table : tables) {
        try {
            execSql(db, QStringLiteral("DROP TABLE IF EXISTS TSGTMP.") + table);
        } catch (const DbError &) {
            // Closing goes on; the work database is emptied with the temporary files.
        }
    }
}

} // namespace lectora
