#pragma once

#include <QString>

namespace lectora {

// Bytes this program may still write on the file system that holds `path`, in full
// (no 32-bit limit); -1 when it cannot be queried.
qint64 DiskFreeBytes(const QString &path);

} // namespace lectora
