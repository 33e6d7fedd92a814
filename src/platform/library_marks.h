#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// Named values the program keeps in a library database beside the library's tables
// (table lectora_meta): the table password's hash, the mark of the last restore. Written
// inside the caller's transaction, so a mark stands exactly when the change it marks does.

// Sets `name` to `value`, making the table when the database has none. Throws DbError.
void writeLibraryMark(QSqlDatabase db, const QString &name, const QString &value);
// The value of `name`; empty when there is none. Throws DbError.
QString libraryMark(QSqlDatabase db, const QString &name);

} // namespace lectora
