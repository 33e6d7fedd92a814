#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <sys/mount.h>

namespace lectora::test {

enum class FullDisk { Ready, CannotMount, Failed };

// Mounts an empty disk of `size` (a tmpfs, "64k" or "8m" as mount takes it) over `folder`,
// as root only; false when it cannot. `undo` unmounts it.
inline bool mountSmallDisk(const QString &folder, const char *size, std::function<void()> &undo)
{
    const QByteArray where = QFile::encodeName(folder);
    const QByteArray options = QByteArray("size=") + size;
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) != 0)
        return false;
    undo = [where] { ::umount2(where.constData(), MNT_DETACH); };
    return true;
}

// Fills the disk `folder` is on until a write is refused.
inline FullDisk fillDisk(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return FullDisk::Failed;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
    return FullDisk::Ready;
}

// Makes the 8 MB disk mounted over `folder` read-only, as a disk write-protected.
inline FullDisk makeDiskReadOnly(const QString &folder)
{
    const QByteArray where = QFile::encodeName(folder);
    return ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m") == 0
        ? FullDisk::Ready
        : FullDisk::Failed;
}

// Moves `file` onto a small disk (an 8 MB tmpfs mounted over its folder, as root only) and
// fills that disk, as a library on a disk that has run full. The file itself is kept
// whole (copied from `kept`, where it is moved first). `undo` unmounts the disk.
inline FullDisk moveOntoFullDisk(
    const QString &file, const QString &kept, std::function<void()> &undo)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFile::rename(file, kept))
        return FullDisk::Failed;
    if (!mountSmallDisk(folder, "8m", undo))
        return FullDisk::CannotMount;
    if (!QFile::copy(kept, file))
        return FullDisk::Failed;
    return fillDisk(folder);
}

} // namespace lectora::test
