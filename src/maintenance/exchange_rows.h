#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lectora {
class DbError;
}

namespace lectora {
struct TableDef;
}

namespace lectora::maintenance {

// True when the engine turned one row down by the table's rules (a duplicate key, a
// required field, a value of the wrong kind); anything else is the database failing.
bool isRefusedRow(int sqliteCode);
// A failure of the library database while rows went in, told in Chinese: the disk is
// full, it cannot be read or written, another program holds it, or the engine's text.
QString storageFailureText(const DbError &error);

// The columns of each unique index of `table` (those made from the dictionary, not the
// engine's own).
QList<QStringList> uniqueKeys(QSqlDatabase db, const QString &table);
// The fields of the primary index of `table` (its first), which every row needs to be
// found by.
QStringList primaryKeyFields(const TableDef &table);
// "关键字段ZJNO的值“0001”" (several fields and values joined with "、").
QString keyText(const QStringList &columns, const QVariantList &values);

} // namespace lectora::maintenance
