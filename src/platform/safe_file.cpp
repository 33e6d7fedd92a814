#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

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

// Writes all of `size` bytes at `data` to `fd`, adding what the disk took to `written`;
// 0 or the error number.
int writeAll(int fd, const char *data, qint64 size, qint64 *written = nullptr)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size_t(size));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return ENOSPC;
        data += done;
        size -= done;
        if (written)
            *written += done;
    }
    return 0;
}

// The path a name stands for: a link is followed, the file it names is the one written.
QByteArray targetPath(const QString &fileName)
{
    const QFileInfo info(fileName);
    return QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : fileName);
}

// Why an existing file `path` may not be written over or extended; 0 when it may. A
// missing file is left to the making of the new one.
int refusalOfExisting(const QByteArray &path, struct stat *old, bool *exists)
{
    *exists = ::stat(path.constData(), old) == 0;
    if (!*exists)
        return 0;
    if (S_ISDIR(old->st_mode))
        return EISDIR;
    if (::access(path.constData(), W_OK) != 0)
        return errno;
    // Marked read-only: kept as it is, by every account, as the operator meant it.
    if ((old->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EPERM;
    return 0;
}

// Flushes the folder holding `path`, so that a name just given survives a power cut.
int flushFolderOf(const QByteArray &path)
{
    return flushFolder(QFileInfo(QFile::decodeName(path)).absolutePath());
}

// The mark of a temporary file of the whole-file writer: "<its file's name>.unfinished-"
// and eight letters or digits. Nothing else is ever taken for one.
const QLatin1String kUnfinishedMark(".unfinished-");
constexpr int kUnfinishedTail = 8;

QByteArray unfinishedName(const QByteArray &target)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray name = target + QByteArray(kUnfinishedMark.data(), kUnfinishedMark.size());
    for (int i = 0; i < kUnfinishedTail; ++i)
        name += digits[QRandomGenerator::global()->bounded(36)];
    return name;
}

// Removes the temporary `path` when no running writer holds it.
void removeIfLeftOver(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened = {};
    struct stat named = {};
    // Held, or on a file system that cannot say: it stays.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.constData(), &named) == 0 && named.st_ino == opened.st_ino
        && named.st_dev == opened.st_dev)
        ::unlink(path.constData());
    ::close(fd);
}

// Why a writer that reported nothing left a file that is not whole: a disk without room
// for more, else the disk failed.
int whyNotWhole(const QByteArray &path)
{
    struct statvfs disk = {};
    constexpr qint64 kNearlyFull = 64 * 1024;
    if (::statvfs(path.constData(), &disk) == 0
        && qint64(disk.f_bavail) * qint64(disk.f_frsize) < kNearlyFull)
        return ENOSPC;
    return EIO;
}

// `size` bytes of `file` from `at` (negative: counted from the end); fewer at its ends.
QByteArray bytesAt(QFile &file, qint64 at, qint64 size)
{
    if (at < 0)
        at = qMax<qint64>(0, file.size() + at);
    return file.seek(at) ? file.read(size) : QByteArray();
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

} // namespace

// The temporary file as a device: writes gather in a buffer that goes to the disk in large
// pieces, each checked; the first failure is the writer's error.
class WholeFileWriter::Device : public QIODevice
{
public:
    explicit Device(WholeFileWriter &owner)
        : m_owner(owner)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Sends what is gathered to the disk; false when the writer has failed.
    bool drain()
    {
        if (!m_pending.isEmpty() && !m_owner.m_error)
            m_owner.m_error = m_owner.writeCounted(m_pending.constData(), m_pending.size());
        m_pending.clear();
        return m_owner.m_error == 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        constexpr qsizetype kPiece = 1 << 16;
        if (m_owner.m_error)
            return -1;
        if (m_pending.size() + size > kPiece && !drain())
            return -1;
        if (size >= kPiece) {
            if ((m_owner.m_error = m_owner.writeCounted(data, size)))
                return -1;
        } else {
            m_pending.append(data, size);
        }
        return size;
    }

private:
    WholeFileWriter &m_owner;
    QByteArray m_pending;
};

WholeFileWriter::WholeFileWriter(const QString &fileName, QFileDevice::Permissions permissions)
    : m_fileName(fileName)
    , m_permissions(permissions)
{ }

WholeFileWriter::~WholeFileWriter()
{
    cancel();
}

int WholeFileWriter::open()
{
    m_target = targetPath(m_fileName);
    struct stat old = {};
    bool exists = false;
    if ((m_error = refusalOfExisting(m_target, &old, &exists)))
        return m_error;
    // What an earlier writer of this file left when it was killed goes first.
    removeUnfinishedFiles(QFileInfo(QFile::decodeName(m_target)).absolutePath(),
        QFileInfo(QFile::decodeName(m_target)).fileName());
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temporary = unfinishedName(m_target);
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt > 100))
            return m_error = errno;
        if (m_fd < 0)
            continue;
        // Held as long as the temporary is this writer's: one that no writer holds is
        // a leftover. Taken by a descriptor of its own, kept across the rename, so that
        // closing the written one leaves no moment without it.
        m_lockFd = ::open(m_temporary.constData(), O_RDONLY | O_CLOEXEC);
        if (m_lockFd < 0) {
            const int error = errno;
            ::close(std::exchange(m_fd, -1));
            ::unlink(m_temporary.constData());
            return m_error = error;
        }
        if (::flock(m_lockFd, LOCK_EX) == 0) {
            // A cleaner may have taken it for a leftover in the moment before it was held.
            struct stat held = {};
            if (::fstat(m_lockFd, &held) == 0 && held.st_nlink == 0) {
                ::close(std::exchange(m_fd, -1));
                ::close(std::exchange(m_lockFd, -1));
            }
        }
        // A file system that locks nothing: no cleaner takes a temporary there either.
    }
    m_open = true;
    if (m_permissions) {
        if (::fchmod(m_fd, modeOf(m_permissions)) != 0)
            m_error = errno;
    } else if (exists) {
        if (::fchmod(m_fd, old.st_mode & 07777) != 0)
            m_error = errno;
        // Kept when this account may give it (the superuser's copy of another's file).
        [[maybe_unused]] const int owned = ::fchown(m_fd, old.st_uid, old.st_gid);
    }
    if (m_error) {
        const int error = m_error;
        cancel();
        return m_error = error;
    }
    return 0;
}

QString WholeFileWriter::temporaryName() const
{
    return QFile::decodeName(m_temporary);
}

int WholeFileWriter::handle() const
{
    return m_fd;
}

QIODevice &WholeFileWriter::device()
{
    if (!m_device)
        m_device = std::make_unique<Device>(*this);
    return *m_device;
}

int WholeFileWriter::write(const QByteArray &bytes)
{
    if (!m_open)
        return m_error ? m_error : EBADF;
    if (m_device && !m_device->drain())
        return m_error;
    if (!m_error)
        m_error = writeCounted(bytes.constData(), bytes.size());
    return m_error;
}

int WholeFileWriter::writeCounted(const char *data, qint64 size)
{
    m_counted = true;
    return writeAll(m_fd, data, size, &m_written);
}

int WholeFileWriter::commit(const std::function<bool(const QString &)> &whole)
{
    if (!m_open)
        return m_error ? m_error : EBADF;
    if (m_device)
        m_device->drain();
    const auto failed = [this](int error) {
        cancel();
        return m_error = error;
    };
    if (m_error)
        return failed(m_error);
    // Every byte and the flush to the disk are checked before the old file goes.
    if (::fsync(m_fd) != 0)
        return failed(errno);
    struct stat written = {};
    if (::fstat(m_fd, &written) != 0)
        return failed(errno);
    if (m_counted && written.st_size != m_written)
        return failed(whyNotWhole(m_temporary));
    if (whole && !whole(temporaryName()))
        return failed(whyNotWhole(m_temporary));
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return failed(errno);
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        return failed(errno);
    m_open = false;
    ::close(std::exchange(m_lockFd, -1));
    return m_error = flushFolderOf(m_target);
}

void WholeFileWriter::cancel()
{
    if (m_device)
        m_device->close();
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (m_open)
        ::unlink(m_temporary.constData());
    if (m_lockFd >= 0)
        ::close(std::exchange(m_lockFd, -1));
    m_open = false;
}

AppendingFile::AppendingFile(const QString &fileName)
    : m_fileName(fileName)
{ }

AppendingFile::~AppendingFile()
{
    if (!m_done && m_fd >= 0)
        takeBack();
    if (m_fd >= 0)
        ::close(m_fd);
}

int AppendingFile::open()
{
    const QByteArray path = targetPath(m_fileName);
    struct stat old = {};
    if (const int refused = refusalOfExisting(path, &old, &m_existed))
        return refused;
    // A file this run makes is made by this very call (it was not there a moment ago);
    // only such a file is ever removed again.
    m_fd = ::open(path.constData(),
        O_WRONLY | O_APPEND | O_CLOEXEC | (m_existed ? 0 : O_CREAT | O_EXCL), 0666);
    if (m_fd < 0 && errno == EEXIST) {
        // Made by another in the moment since it was looked at: extended as one that was.
        if (const int refused = refusalOfExisting(path, &old, &m_existed))
            return refused;
        m_fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (m_fd < 0)
        return errno;
    struct stat opened = {};
    if (::fstat(m_fd, &opened) != 0) {
        // Its length unknown, the file is left as it was: what it held is the operator's.
        const int error = errno;
        ::close(std::exchange(m_fd, -1));
        if (!m_existed)
            ::unlink(path.constData());
        return error;
    }
    m_oldLength = opened.st_size;
    m_lengthRead = true;
    return 0;
}

int AppendingFile::append(const QByteArray &bytes)
{
    if (m_fd < 0)
        return EBADF;
    return writeAll(m_fd, bytes.constData(), bytes.size(), &m_added);
}

int AppendingFile::commit()
{
    if (m_fd < 0)
        return EBADF;
    if (::fsync(m_fd) != 0)
        return errno;
    if (!m_existed)
        if (const int error = flushFolderOf(targetPath(m_fileName)))
            return error;
    m_done = true;
    return 0;
}

int AppendingFile::takeBack()
{
    if (m_fd < 0)
        return EBADF;
    m_done = true;
    if (!m_existed) {
        const QByteArray path = targetPath(m_fileName);
        if (::unlink(path.constData()) != 0)
            return errno;
        m_added = 0;
        return flushFolderOf(path);
    }
    if (!m_lengthRead)
        return EBADF;
    if (::ftruncate(m_fd, m_oldLength) != 0 || ::fsync(m_fd) != 0)
        return errno;
    m_added = 0;
    return 0;
}

int flushFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A file system that cannot flush a folder has nothing to flush.
    if (fd < 0)
        return 0;
    const int error = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(fd);
    return error;
}

bool isUnfinishedName(const QString &name, const QString &fileName)
{
    const qsizetype mark = name.size() - kUnfinishedTail - kUnfinishedMark.size();
    if (mark <= 0 || QStringView(name).mid(mark, kUnfinishedMark.size()) != kUnfinishedMark
        || (!fileName.isEmpty() && QStringView(name).left(mark) != fileName))
        return false;
    for (const QChar c : QStringView(name).right(kUnfinishedTail))
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z'))
            return false;
    return true;
}

void removeUnfinishedFiles(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // Matched by the exact form below; a file's name may hold what a pattern would read.
    const QStringList filter { QStringLiteral("*") + kUnfinishedMark + u'*' };
    for (const QString &name : dir.entryList(filter, QDir::Files | QDir::Hidden | QDir::System))
        if (isUnfinishedName(name, fileName))
            removeIfLeftOver(QFile::encodeName(dir.filePath(name)));
}

bool replaceFileContents(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    const int error = replaceFileContentsOrError(fileName, bytes, permissions);
    // The caller may tell why from errno, as after any system call.
    if (error)
        errno = error;
    return error == 0;
}

int replaceFileContentsOrError(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    WholeFileWriter writer(fileName, permissions);
    if (const int error = writer.open())
        return error;
    if (const int error = writer.write(bytes))
        return error;
    return writer.commit();
}

bool isWholePdf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !bytesAt(file, 0, 5).startsWith("%PDF-"))
        return false;
    const QByteArray tail = bytesAt(file, -1024, 1024).trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    const qsizetype start = tail.lastIndexOf("startxref");
    if (start < 0)
        return false;
    bool number = false;
    const qint64 table
        = tail.mid(start + 9, tail.size() - 5 - start - 9).trimmed().toLongLong(&number);
    return number && table > 0 && table < file.size() && bytesAt(file, table, 4) == "xref";
}

bool isWholeZip(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || bytesAt(file, 0, 4) != QByteArray("PK\x03\x04", 4))
        return false;
    // The end record is the last 22 bytes, unless a comment follows it.
    constexpr qint64 kEndRecord = 22;
    const QByteArray tail = bytesAt(file, -(kEndRecord + 0xffff), kEndRecord + 0xffff);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || tail.size() - end < kEndRecord)
        return false;
    const qint64 endAt = file.size() - (tail.size() - end);
    const qint64 directorySize = littleEndian32(tail, end + 12);
    const qint64 directoryAt = littleEndian32(tail, end + 16);
    return directoryAt + directorySize == endAt
        && bytesAt(file, directoryAt, 4) == QByteArray("PK\x01\x02", 4);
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
