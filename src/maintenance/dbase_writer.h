#pragma once

#include "platform/dictionary.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>

namespace lectora::maintenance {

// The rows of `table` in `db` as a dBASE III table file (".dbf"), in row order: text
// fields as GBK text of the field's length (at most 254 bytes), numbers, dates and
// logicals in dBASE's own forms; memo and picture fields are left out. `today` is the
// file's date of last change. Throws DbError.
QByteArray dbaseTableFile(QSqlDatabase db, const TableDef &table, const QDate &today);

} // namespace lectora::maintenance
