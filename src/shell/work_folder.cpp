#include "shell/work_folder.h"

#include "platform/library_files.h"
#include "shell/record_keys.h"
#include "shell/text_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectora {

namespace {

// The folder is its own lock: a running task holds it, the kernel frees it when the
// process ends, also after a kill. A file system that locks nothing (some network
// shares) leaves the folder usable but never taken for a leftover.
struct FolderLock
{
    int fd = -1;
    bool held = false;
};

FolderLock lockFolder(const QString &path)
{
    FolderLock lock;
    lock.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd >= 0)
        lock.held = ::flock(lock.fd, LOCK_EX | LOCK_NB) == 0;
    return lock;
}

} // namespace

WorkFolder::WorkFolder(const QString &tempDir)
{
    removeLeftoverWorkFolders(tempDir);
    for (int attempt = 0; attempt < 3 && m_path.isEmpty(); ++attempt) {
        const QString path
            = QDir(tempDir).filePath(QStringLiteral("S") + RightStr(NewRecordKey(), 7));
        if (QFileInfo::exists(path) || !makeLibraryFolder(path))
            continue;
        // Another run may take a folder for a leftover in the moment before it is locked:
        // the folder is used only when the locked one is still the one of that name.
        const FolderLock lock = lockFolder(path);
        struct stat locked
        {
        };
        struct stat named
        {
        };
        if (lock.fd < 0 || ::fstat(lock.fd, &locked) != 0
            || ::stat(QFile::encodeName(path).constData(), &named) != 0
            || locked.st_ino != named.st_ino) {
            if (lock.fd >= 0)
                ::close(lock.fd);
            continue;
        }
        m_fd = lock.fd;
        m_path = path + QLatin1Char('/');
    }
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_fd >= 0)
        ::close(m_fd);
}

void removeLeftoverWorkFolders(const QString &tempDir)
{
    if (tempDir.isEmpty())
        return;
    static const QRegularExpression name(QStringLiteral("^S[0-9A-Z]{7}$"));
    const QDir dir(tempDir);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.match(entry).hasMatch())
            continue;
        const QString path = dir.filePath(entry);
        const FolderLock lock = lockFolder(path);
        // Held by a task of another run, or not known: it stays.
        if (lock.held)
            QDir(path).removeRecursively();
        if (lock.fd >= 0)
            ::close(lock.fd);
    }
}

void removeLeftoverSafetyCopies(const QString &dataDir)
{
    if (dataDir.isEmpty())
        return;
    const QDir dir(dataDir);
    for (const QString &entry :
        dir.entryList({ QStringLiteral("tsg.sqlite.before-*.new*") }, QDir::Files))
        QFile::remove(dir.filePath(entry));
}

} // namespace lectora
