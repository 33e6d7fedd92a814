#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <sys/mount.h>

namespace lectora::test {

enum class FullDisk { Ready, CannotMount, Failed };

// Moves `file` onto a small disk (an 8 MB tmpfs mounted over its folder, as root only) and
// fills that disk, as a library on a disk that has run full. The file itself is kept
// whole (copied from `kept`, where it is moved first). `undo` unmounts the disk.
inline FullDisk moveOntoFullDisk(
    const QString &file, const QString &kept, std::function<void()> &undo)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFile::rename(file, kept))
        return FullDisk::Failed;
    const QByteArray where = QFile::encodeName(folder);
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=8m") != 0)
        return FullDisk::CannotMount;
    undo = [where] { ::umount2(where.constData(), MNT_DETACH); };
    if (!QFile::copy(kept, file))
        return FullDisk::Failed;
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return FullDisk::Failed;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
    return FullDisk::Ready;
}

} // namespace lectora::test
