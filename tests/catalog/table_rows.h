#pragma once

// Reads rows back for the catalogue tests to compare.

#include "platform/sql_query.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace lectora::test {

// Each row of `sql` as its cells joined by "|".
inline QStringList tableRows(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QStringList result;
    QSqlQuery q = execSql(db, sql, values);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

} // namespace lectora::test
