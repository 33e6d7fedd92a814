#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <sys/mount.h>

namespace lectora::test {

enum class FullDisk { Ready, CannotMount, Failed };

// Mounts a small empty disk (an 8 MB tmpfs, as root only) over `folder`; `undo` unmounts it.
inline FullDisk mountSmallDisk(const QString &folder, std::function<void()> &undo)
{
    const QByteArray where = QFile::encodeName(folder);
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=8m") != 0)
        return FullDisk::CannotMount;
    undo = [where] { ::umount2(where.constData(), MNT_DETACH); };
    return FullDisk::Ready;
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

// Makes the small disk mounted over `folder` read-only, as a disk write-protected.
inline FullDisk makeDiskReadOnly(const QString &folder)
{
    const QByteArray where = QFile::encodeName(folder);
    return ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m") == 0
        ? FullDisk::Ready
        : FullDisk::Failed;
}

// Moves `file` onto a small disk mounted over its folder and fills that disk, as a library
// on a disk that has run full. The file itself is kept whole (copied from `kept`, where it
// is moved first). `undo` unmounts the disk.
inline FullDisk moveOntoFullDisk(
    const QString &file, const QString &kept, std::function<void()> &undo)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFile::rename(file, kept))
        return FullDisk::Failed;
    if (const FullDisk mounted = mountSmallDisk(folder, undo); mounted != FullDisk::Ready)
        return mounted;
    if (!QFile::copy(kept, file))
        return FullDisk::Failed;
    return fillDisk(folder);
}

} // namespace lectora::test
