#include "shell/work_folder.h"

#include "platform/backup_volume_files.h"
#include "platform/clock.h"
#include "platform/database_error.h"
#include "platform/file_failure.h"
#include "platform/library_files.h"
#include "platform/library_marks.h"
#include "platform/operator_error.h"
#include "platform/safe_file.h"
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
// A backup's target folder and the length of its new set's stream, one a line, and the
// set's compressed manifest, as a volume of it carries it.
const QString kTargetNote = QStringLiteral("target");
const QString kSetManifest = QStringLiteral("manifest");
// The library's mark of the last restore that went in.
const QString kRestoreMark = QStringLiteral("last_restore");

// Writes the note `file` whole, on the disk before it is taken as written, with the
// library's mode; 0 or the error number.
int writeNote(const QString &file, const QByteArray &bytes)
{
    WholeFileWriter note(file);
    int error = note.open();
    if (!error) {
        giveLibraryMode(note.handle(), file);
        error = note.write(bytes);
    }
    return error ? error : note.commit();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the target of a killed backup holds: of the new set (its volumes there, whole or
// not), and whether a volume of another set stands there too.
QString backupTargetState(const QString &workFolder)
{
    const QStringList target
        = QString::fromUtf8(fileBytes(QDir(workFolder).filePath(kTargetNote))).split(u'\n');
    const QString folder = target.value(0);
    const QByteArray manifest = fileBytes(QDir(workFolder).filePath(kSetManifest));
    if (folder.isEmpty() || manifest.isEmpty())
        return QStringLiteral("这次备份没有写成，请重新备份。");
    const QString shown = QDir::toNativeSeparators(folder);
    // A volume whose new files were whole but not yet all under their names is put in
    // place now, as the backup would have; one a disk will not let change stays, and is
    // read as the restore reads it.
    for (int volume = 1; volume <= highestVolumeIn(folder); ++volume) {
        QString failed;
        settleVolume(folder, volume, &failed);
    }
    QList<int> ours;
    qint64 written = 0;
    bool another = false;
    for (int volume = 1; volume <= highestVolumeIn(folder); ++volume) {
        const VolumeFiles files = volumeFiles(folder, volume);
        if (!files.whole())
            continue;
        if (fileBytes(files.manifest) == manifest) {
            ours << volume;
            written += QFileInfo(files.slice).size();
        } else {
            another = true;
        }
    }
    const qint64 compSize = target.value(1).toLongLong();
    if (!ours.isEmpty() && ours.first() == 1 && ours.size() == ours.last() && written == compSize)
        return QStringLiteral("这次备份已经写成，在\"%1\"中。").arg(shown);
    QString text;
    if (ours.isEmpty()) {
        text = QStringLiteral("这次备份没有写成，请重新备份。");
    } else {
        QStringList numbers;
        for (const int volume : std::as_const(ours))
            numbers << QStringLiteral("%1号盘").arg(volume);
        text = QStringLiteral("\"%1\"中只有这次备份的第%2，这次备份的其余各盘不在这里，"
                              "不能确定它已写完，请重新备份。")
                   .arg(shown, numbers.join(QStringLiteral("、")));
    }
    if (another)
        text += QStringLiteral("\"%1\"中原有的备份没有改动。").arg(shown);
    return text;
}

QString unfinishedTaskText(const QString &folder, QSqlDatabase library)
{
    const QStringList lines
        = QString::fromUtf8(fileBytes(QDir(folder).filePath(kTaskNote))).split(QLatin1Char('\n'));
    const QString began = lines.value(1).trimmed();
    if (lines.value(0) == QLatin1String("backup"))
        // A backup only reads the library.
        return QStringLiteral("上次的数据备份（%1 开始）没有做完，程序就中断了：").arg(began)
            + backupTargetState(folder)
            + QStringLiteral("图书馆的数据与备份开始前一样，没有改动。");
    if (lines.value(0) != QLatin1String("restore"))
        return {};
    QString mark;
    bool known = library.isOpen();
    try {
        if (known)
            mark = libraryMark(library, kRestoreMark);
    } catch (const DbError &) {
        known = false;
    }
    const QString before
        = QStringLiteral("上次的数据恢复（%1 开始）没有做完，程序就中断了：").arg(began);
    if (!known)
        return before + QStringLiteral("图书馆的数据读不出来，不能确定备份的数据是否已经装入。");
    if (mark == QFileInfo(folder).fileName() + QLatin1Char(' ') + began)
        return before
            + QStringLiteral("要恢复的数据已经全部装入图书馆，只是收尾的工作没有做完。"
                             "请运行\"系统维护 → 整理数据\"。");
    return before + QStringLiteral("备份的数据没有装入，图书馆的数据与恢复开始前一样。");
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
        m_began = Clock::current().nowLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The note is on the disk, and the folder's name in the temp folder, before the
        // task begins: a run killed or cut off from now on is told at the next start.
        const QString note = QDir(path).filePath(kTaskNote);
        int error = writeNote(note,
            (QLatin1String(task == WorkTask::Backup ? "backup" : "restore") + '\n' + m_began + '\n')
                .toUtf8());
        if (!error)
            error = flushFolder(tempDir);
        if (error) {
            m_failure = fileFailureText(note, error, true);
            QDir(path).removeRecursively();
            ::close(lock.fd);
            return;
        }
        m_fd = lock.fd;
        m_path = path + QLatin1Char('/');
    }
}

void WorkFolder::finished()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path + kTaskNote);
}

void WorkFolder::markDoneIn(QSqlDatabase library) const
{
    if (!m_path.isEmpty())
        writeLibraryMark(library, kRestoreMark,
            QFileInfo(m_path.chopped(1)).fileName() + QLatin1Char(' ') + m_began);
}

void WorkFolder::noteBackupTarget(
    const QString &folder, const QByteArray &compressedManifest, qint64 compSize) const
{
    if (m_path.isEmpty())
        return;
    // Written before the first volume is, each whole or not at all: without them the next
    // start could not tell what the target holds.
    const QList<std::pair<QString, QByteArray>> notes {
        { m_path + kSetManifest, compressedManifest },
        { m_path + kTargetNote, (folder + QLatin1Char('\n') + QString::number(compSize)).toUtf8() }
    };
    for (const auto &[file, bytes] : notes)
        if (const int error = writeNote(file, bytes); error != 0)
            throw OperatorError(fileFailureText(file, error, true));
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList removeLeftoverWorkFolders(const QString &tempDir, QSqlDatabase library)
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
            if (const QString text = unfinishedTaskText(path, library); !text.isEmpty())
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
