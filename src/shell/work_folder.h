#pragma once

#include <QString>

namespace lectora {

// A work folder of one long task (a backup, a restore) in the temp folder: "S" and seven
// key characters, made with the library's mode and locked while the task runs; it goes
// with its contents when the task ends. A run that is killed leaves it unlocked, and the
// next task or start takes it away.
class WorkFolder
{
public:
    // Removes the leftovers of earlier runs first. path() is empty when the folder could
    // not be made.
    explicit WorkFolder(const QString &tempDir);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // With a trailing "/".
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

// Removes the work folders in `tempDir` that no running task holds.
void removeLeftoverWorkFolders(const QString &tempDir);

// Removes the half-written safety copies ("tsg.sqlite.before-….new" and the engine's
// files beside them) a killed restore or conversion leaves in `dataDir`. Only while this
// run holds the data folder's lock.
void removeLeftoverSafetyCopies(const QString &dataDir);

} // namespace lectora
