#include "shell/work_folder.h"

#include "platform/library_files.h"
#include "shell/shared_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lectora {

namespace {

// The folder is its own lock: a running task holds it, the kernel frees it when the
// process ends, also after a kill.
int lockedFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

WorkFolder::WorkFolder(const QString &tempDir)
{
    removeLeftoverWorkFolders(tempDir);
    for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
        const QString path
            = QDir(tempDir).filePath(QStringLiteral("S") + RightStr(NewRecordKey(), 7));
        if (QFileInfo::exists(path) || !makeLibraryFolder(path))
            continue;
        m_fd = lockedFolder(path);
        if (m_fd >= 0)
            m_path = path + QLatin1Char('/');
    }
}

WorkFolder::~WorkFolder()
{
    if (m_fd < 0)
        return;
    QDir(m_path).removeRecursively();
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
        const int fd = lockedFolder(path);
        if (fd < 0)
            continue; // a task of another run is using it
        QDir(path).removeRecursively();
        ::close(fd);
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
