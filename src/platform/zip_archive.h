#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace lectora {

struct ZipEntry
{
    QString name; // path inside the archive, "/" between folders
    QByteArray bytes;
};

// A ZIP archive (deflated entries, UTF-8 names) of `entries`, each stamped with `stamp`
// (local time, as the format keeps it). Empty when zlib fails.
QByteArray zipArchive(const QList<ZipEntry> &entries, const QDateTime &stamp);

} // namespace lectora
