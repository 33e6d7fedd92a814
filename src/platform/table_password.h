#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// The installation's table password guards a library database against being opened by
// another installation's program. It is not encryption. The value lives in
// PubDir/tablepass (owner-only); each library database keeps a salted hash of it.
QString tablePasswordFile(const QString &pubDir);
QString readTablePassword(const QString &pubDir);
// Writes the setting with mode 0600; false on failure.
bool writeTablePassword(const QString &pubDir, const QString &password);
QString newTablePassword();

void storeTablePasswordHash(QSqlDatabase db, const QString &password);
// True when the database's stored hash matches (or it stores none). Throws DbError.
bool tablePasswordMatches(QSqlDatabase db, const QString &password);

} // namespace lectora
