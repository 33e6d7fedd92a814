/*
 * Writes one row of a table by its key field: it counts the rows that hold the key, then either
 * updates every other field of those rows or hands the whole row to insertRow. Table and field
 * names go into the SQL text as they stand; only the values are bound.
 */
#include "acquisition/row_writer.h"

#include "platform/sql_query.h"
#include "platform/table_schema.h"

namespace lectora {

void writeRowByKey(QSqlDatabase db, const QString &table, const QString &keyField,
    const QStringList &fields, const QVariantList &values)
{
    const QVariant key = values.value(fields.indexOf(keyField));
    // Any count above zero counts as existing, so when a key is held by several rows the UPDATE
    // below rewrites all of them.
    const bool exists
        = scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, keyField),
              { key })
              .toInt()
        > 0;
    if (exists) {
        QStringList sets;
        QVariantList bound;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (fields.at(i) == keyField)
                continue;
            sets << fields.at(i) + QStringLiteral(" = ?");
            bound << values.value(i);
        }
        // The key is bound last because the WHERE placeholder follows every SET placeholder in the
        // statement text.
        bound << key;
        execSql(db,
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                .arg(table, sets.join(QStringLiteral(", ")), keyField),
            bound);
        return;
    }
    insertRow(db, table, fields, values);
}

} // namespace lectora
