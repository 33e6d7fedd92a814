#pragma once

#include <QIODevice>
#include <QString>

class QFile;

namespace lectora {

// Files that hold library data (the databases and every copy of them, backup volumes,
// exports, work files and folders, the lock) are the installation's alone, whatever the
// umask: files 0640 and folders 0750 in one operator's own tree; 0660 and 0770 in a tree
// shared by an operators' group, which also owns them. Whoever is outside the group
// reads none of them.

// Takes the installation's group and sharing from its data folder: a group-writable data
// folder is a tree shared by its group. Until this is called, each file follows the
// folder it is written in.
void setLibraryDataFolder(const QString &dataDir);

// Creates `path` empty with the library's mode and group when it is missing (an existing
// file gets them), so its contents never pass through wider rights. Where the group
// cannot be given, the group gets no rights at all; where the file system keeps no modes,
// the file keeps what it has. False when it can be neither made nor opened for writing.
bool createLibraryFile(const QString &path);

// createLibraryFile, then opens `file` (its name set) with `mode`.
bool openLibraryFile(QFile &file, QIODevice::OpenMode mode);

// Gives the file open as `fd`, to be named `path`, the library's mode and group: the new
// contents of a file written whole (safe_file.h) get them before data goes in. Renaming
// keeps the new file's own group, so giving the old one its group would not do.
void giveLibraryMode(int fd, const QString &path);

// Makes `path` and any missing parents, giving each folder it makes the library's mode.
bool makeLibraryFolder(const QString &path);

} // namespace lectora
