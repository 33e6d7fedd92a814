#include "shell/work_folder.h"

#include "platform/clock.h"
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

// The note of the folder's task: its kind and the local time it began, one a line.
const QString kTaskNote = QStringLiteral("task");

QString unfinishedTaskText(const QString &folder)
{
    QFile note(QDir(folder).filePath(kTaskNote));
    if (!note.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'));
    const QString began = lines.value(1).trimmed();
    if (lines.value(0) == QLatin1String("backup"))
        return QStringLiteral("上次的数据备份（%1 开始）没有做完，程序就中断了：这次备份没有写成，"
                              "请重新备份。图书馆的数据与备份开始前一样，没有改动。")
            .arg(began);
    if (lines.value(0) == QLatin1String("restore"))
        return QStringLiteral(
            "上次的数据恢复（%1 开始）没有做完，程序就中断了：备份的数据没有装入，"
            "图书馆的数据与恢复开始前一样。")
            .arg(began);
    return {};
}

} // namespace

WorkFolder::WorkFolder(const QString &tempDir, WorkTask task)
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
        QFile note(m_path + kTaskNote);
        if (openLibraryFile(note, QIODevice::WriteOnly))
            note.write((QLatin1String(task == WorkTask::Backup ? "backup" : "restore") + '\n'
                + Clock::current().nowLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                + '\n')
                           .toUtf8());
    }
}

void WorkFolder::finished()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path + kTaskNote);
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList removeLeftoverWorkFolders(const QString &tempDir)
{
    QStringList unfinished;
    if (tempDir.isEmpty())
        return unfinished;
    static const QRegularExpression name(QStringLiteral("^S[0-9A-Z]{7}$"));
    const QDir dir(tempDir);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.match(entry).hasMatch())
            continue;
        const QString path = dir.filePath(entry);
        const FolderLock lock = lockFolder(path);
        // Held by a task of another run, or not known: it stays.
        if (lock.held) {
            if (const QString text = unfinishedTaskText(path); !text.isEmpty())
                unfinished << text;
            QDir(path).removeRecursively();
        }
        if (lock.fd >= 0)
            ::close(lock.fd);
    }
    return unfinished;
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
