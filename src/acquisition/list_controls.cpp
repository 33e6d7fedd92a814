/*
 * Supplies the calendar date picker used for date ranges and the dropping of work tables in
 * TSGTMP, both shared by the acquisition windows.
 */
#include "acquisition/list_controls.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "shell/date_picker.h"

#include <QDateEdit>

namespace lectora {

QDateEdit *rangeDateEdit(QWidget *parent, const QString &objectName, const QDate &date)
{
    auto *edit = new DatePicker(parent);
    edit->setObjectName(objectName);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setDate(date);
    return edit;
}

void dropWorkTables(QSqlDatabase db, const QStringList &tables)
{
    // Each table is dropped on its own, so one failure does not stop the others from being
    // dropped.
    for (const QString &table : tables) {
        try {
            execSql(db, QStringLiteral("DROP TABLE IF EXISTS TSGTMP.") + table);
        } catch (const DbError &) {
            // Closing goes on; the work database is emptied with the temporary files.
        }
    }
}

} // namespace lectora
