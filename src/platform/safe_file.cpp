#include "platform/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectora {

namespace {

mode_t modeOf(QFileDevice::Permissions permissions)
{
    static const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        { QFileDevice::ReadOwner, S_IRUSR },
        { QFileDevice::WriteOwner, S_IWUSR },
        { QFileDevice::ExeOwner, S_IXUSR },
        { QFileDevice::ReadGroup, S_IRGRP },
        { QFileDevice::WriteGroup, S_IWGRP },
        { QFileDevice::ExeGroup, S_IXGRP },
        { QFileDevice::ReadOther, S_IROTH },
        { QFileDevice::WriteOther, S_IWOTH },
        { QFileDevice::ExeOther, S_IXOTH },
    };
    mode_t mode = 0;
    for (const auto &[permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return mode;
}

// Writes all of `bytes` to `fd`; 0 or the error number.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

bool replaceFileContents(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    return replaceFileContentsOrError(fileName, bytes, permissions) == 0;
}

int replaceFileContentsOrError(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // A link is followed: the file it names is the one replaced.
    const QFileInfo info(fileName);
    const QByteArray path = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : fileName);
    struct stat old = {};
    const bool exists = ::stat(path.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return EISDIR;
        if (::access(path.constData(), W_OK) != 0)
            return errno;
        // Marked read-only: kept as it is, by every account, as the operator meant it.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return EPERM;
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            return errno;
    }
    const auto failed = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return error;
    };
    if (permissions) {
        if (::fchmod(fd, modeOf(permissions)) != 0)
            return failed(errno);
    } else if (exists) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return failed(errno);
        // Kept when this account may give it (the superuser's copy of another's file).
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    // Every byte and the flush to the disk are checked before the old file goes.
    if (const int error = writeAll(fd, bytes))
        return failed(error);
    if (::fsync(fd) != 0)
        return failed(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return error;
    }
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return error;
    }
    return 0;
}

int readFileContents(const QString &fileName, QByteArray *bytes)
{
    bytes->clear();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            bytes->clear();
            return error;
        }
        bytes->append(buffer, got);
    }
    ::close(fd);
    return 0;
}

} // namespace lectora
