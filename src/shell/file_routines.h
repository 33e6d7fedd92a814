#pragma once

#include <QString>

namespace lectora {

// Size in bytes; 0 when the file does not exist.
qint64 FileSizeOf(const QString &fileName);
// Deletes the entries of a directory that match the wildcard mask ("dir/*.tmp");
// returns how many matched (matching sub-directories are counted, not removed). Hidden
// entries are included; the wildcard is matched case-blind, and "*.*" takes every name.
int DeleteFilesByMask(const QString &mask);
// Bytes this program may still write on the file system that holds `path`, in full
// (no 32-bit limit); -1 when it cannot be queried.
qint64 DiskFreeBytes(const QString &path);

} // namespace lectora
