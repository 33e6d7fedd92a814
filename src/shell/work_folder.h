#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// A work folder of one long task (a backup, a restore) in the temp folder: "S" and seven
// key characters, made with the library's mode and locked while the task runs; it goes
// with its contents when the task ends. A run that is killed leaves it unlocked, and the
// next task or start takes it away.
//
// The folder notes its task and when it began: a run killed in it is told at the next
// start (removeLeftoverWorkFolders()), from what the task changed: the library (a restore
// marks it in the transaction that replaces its tables) and the backup's target folder.
enum class WorkTask { Backup, Restore };

class WorkFolder
{
public:
    // Removes the leftovers of earlier runs first. path() is empty when the folder could
    // not be made, or its note (what the next start tells of a killed run) not written
    // to the disk.
    WorkFolder(const QString &tempDir, WorkTask task);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // With a trailing "/".
    QString path() const { return m_path; }
    // Why the folder could not be made ready, when its note could not be written.
    QString failure() const { return m_failure; }
    // The task has done what it changes: a kill from now on leaves nothing to tell.
    void finished();

    // Marks the library, inside the caller's transaction on `library`, as holding what
    // this task put in: a run killed after that commit is told at the next start as done,
    // one killed before it as not begun. Throws DbError.
    void markDoneIn(QSqlDatabase library) const;
    // A backup's target, once chosen, and the manifest of its new set: the next start
    // looks there for what was written. Throws OperatorError when the note cannot be made.
    void noteBackupTarget(
        const QString &folder, const QByteArray &compressedManifest, qint64 compSize) const;

private:
    QString m_path;
    QString m_failure;
    QString m_began;
    int m_fd = -1;
};

// Removes the work folders in `tempDir` that no running task holds. Returns what the
// operator is told of each task a killed run left unfinished: which, when it began, and
// what it left: whether `library` (the library it worked on) holds the restored data,
// what the backup's target holds of the new set and of the one there before.
QStringList removeLeftoverWorkFolders(const QString &tempDir, QSqlDatabase library = {});

// Removes the half-written safety copies ("tsg.sqlite.before-….new" and the engine's
// files beside them) a killed restore or conversion leaves in `dataDir`. Only while this
// run holds the data folder's lock.
void removeLeftoverSafetyCopies(const QString &dataDir);

} // namespace lectora
