#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// Copies the main database of `db` page by page into `targetFile` (an existing empty file,
// made with the mode the copy should have), as one read of `db`, and syncs it to the disk
// before returning. Nothing is built again: tables and indexes come as they stand. The copy
// is left in the rollback-journal mode, a single file that opening leaves alone. A failed
// copy removes `targetFile`. Throws DbError.
void copyDatabasePages(QSqlDatabase db, const QString &targetFile);

} // namespace lectora
