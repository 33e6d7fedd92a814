#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

namespace lectora {

// Writes one row of an acquisition table by its key: `values` stand in the order of
// `fields`, which hold `keyField`; the row with that key is updated, or one is appended.
// Table and field names are the program's own. Throws DbError.
void writeRowByKey(QSqlDatabase db, const QString &table, const QString &keyField,
    const QStringList &fields, const QVariantList &values);

} // namespace lectora
