#pragma once

#include <QString>
#include <QStringList>

namespace lectora {

// A work folder of one long task (a backup, a restore) in the temp folder: "S" and seven
// key characters, made with the library's mode and locked while the task runs; it goes
// with its contents when the task ends. A run that is killed leaves it unlocked, and the
// next task or start takes it away.
//
// The folder notes its task and when it began: a run killed in it is told at the next
// start (removeLeftoverWorkFolders()).
enum class WorkTask { Backup, Restore };

class WorkFolder
{
public:
    // Removes the leftovers of earlier runs first. path() is empty when the folder could
    // not be made.
    WorkFolder(const QString &tempDir, WorkTask task);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // With a trailing "/".
    QString path() const { return m_path; }
    // The task has done what it changes: a kill from now on leaves nothing to tell.
    void finished();

private:
    QString m_path;
    int m_fd = -1;
};

// Removes the work folders in `tempDir` that no running task holds. Returns what the
// operator is told of each task a killed run left unfinished: which, when it began, and
// that the library is as it was before it.
QStringList removeLeftoverWorkFolders(const QString &tempDir);

// Removes the half-written safety copies ("tsg.sqlite.before-….new" and the engine's
// files beside them) a killed restore or conversion leaves in `dataDir`. Only while this
// run holds the data folder's lock.
void removeLeftoverSafetyCopies(const QString &dataDir);

} // namespace lectora
