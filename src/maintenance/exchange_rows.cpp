#include "maintenance/exchange_rows.h"

#include "maintenance/exchange_values.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"

#include <sqlite3.h>

namespace lectora::maintenance {

bool isRefusedRow(int sqliteCode)
{
    // Extended result codes keep the primary code in their low 8 bits; for example,
    // SQLITE_CONSTRAINT_UNIQUE (2067) & 0xff is 19, which is SQLITE_CONSTRAINT.
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH;
}

QString storageFailureText(const DbError &error)
{
    switch (error.sqliteCode() & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，数据未能写入，数据表保持原样。请腾出磁盘空间后重做。");
    case SQLITE_IOERR:
        return QStringLiteral("读写磁盘出错，数据未能写入，数据表保持原样。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序占用，数据未能写入，数据表保持原样。");
    default:
        return QStringLiteral("数据库出错（%1），数据未能写入，数据表保持原样。").arg(error.text());
    }
}

// The columns of each unique index of `table` (those made from the dictionary, not the
// engine's own).
QList<QStringList> uniqueKeys(QSqlDatabase db, const QString &table)
{
    // origin 'c' keeps only indexes made by CREATE INDEX and leaves out the automatic ones for
    // UNIQUE constraints and primary keys.
    const QStringList names = stringColumn(db,
        QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 "
                       "AND origin = 'c' ORDER BY name"),
        { table });
    QList<QStringList> keys;
    for (const QString &name : names)
        keys << stringColumn(
            db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), { name });
    return keys;
}

// "关键字段ZJNO的值“0001”" (several fields and values joined with "、").
QString keyText(const QStringList &columns, const QVariantList &values)
{
    QStringList shown;
    for (const QVariant &value : values)
        shown << shownValue(value);
    return QStringLiteral("关键字段%1的值%2")
        .arg(columns.join(QStringLiteral("、")), shown.join(QStringLiteral("、")));
}

QStringList primaryKeyFields(const TableDef &table)
{
    if (table.indexes.isEmpty())
        return {};
    QString primary = table.indexes.first();
    // A leading '!' is dropped, parts split on ';' are trimmed, and names the dictionary lacks are
    // dropped. The dictionary's own spelling is used, so "!zjno; NAME" gives the defined names of
    // both fields.
    if (primary.startsWith(QLatin1Char('!')))
        primary.remove(0, 1);
    QStringList fields;
    for (const QString &field : primary.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const FieldDef *def = table.field(field.trimmed()))
            fields << def->field;
    return fields;
}

} // namespace lectora::maintenance
