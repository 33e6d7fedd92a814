/*
 * Queries the free space open to this program on the volume holding a path.
 */
#include "shell/file_routines.h"

#include <QStorageInfo>

namespace lectora {

qint64 DiskFreeBytes(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

} // namespace lectora
