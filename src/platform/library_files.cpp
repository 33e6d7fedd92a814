#include "platform/library_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectora {

namespace {

struct LibraryInstallation
{
    bool known = false;
    bool shared = false;
    gid_t group = 0;
};

LibraryInstallation &installationOfLibraryFiles()
{
    static LibraryInstallation installation;
    return installation;
}

struct ModePolicy
{
    bool shared = false;
    bool setGroup = false;
    gid_t group = 0;
};

ModePolicy modePolicyFor(const QString &path)
{
    const LibraryInstallation &installation = installationOfLibraryFiles();
    if (installation.known)
        return { installation.shared, true, installation.group };
    // A folder everyone may write into (/tmp) shares nothing with a group.
    struct stat folder
    {
    };
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const bool shared = ::stat(dir.constData(), &folder) == 0 && (folder.st_mode & S_IWGRP)
        && !(folder.st_mode & S_IWOTH);
    return { shared, false, 0 };
}

void applyModeToOpenFile(int fd, const ModePolicy &policy)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return;
    const bool folder = S_ISDIR(st.st_mode);
    bool grouped = true;
    if (policy.setGroup && st.st_gid != policy.group)
        grouped = ::fchown(fd, uid_t(-1), policy.group) == 0;
    mode_t mode = folder ? (policy.shared ? 0770 : 0750) : (policy.shared ? 0660 : 0640);
    if (!grouped)
        mode &= 0700; // the file's group is not the installation's: it gets nothing
    if (folder)
        mode |= st.st_mode & S_ISGID; // what is made inside keeps the folder's group
    // Where the mode cannot be set (a stick formatted without modes for the backup
    // volumes, another operator's file in a shared tree) the file keeps what it has:
    // refusing to write there would stop the work and protect nothing.
    if ((st.st_mode & 07777) != mode)
        (void)::fchmod(fd, mode);
}

bool applyModeAt(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    applyModeToOpenFile(fd, modePolicyFor(path));
    ::close(fd);
    return true;
}

} // namespace

void setLibraryDataFolder(const QString &dataDir)
{
    LibraryInstallation &installation = installationOfLibraryFiles();
    struct stat folder
    {
    };
    if (dataDir.isEmpty() || ::stat(QFile::encodeName(dataDir).constData(), &folder) != 0) {
        installation = {};
        return;
    }
    installation.known = true;
    installation.shared = (folder.st_mode & S_IWGRP) != 0;
    installation.group = folder.st_gid;
}

bool createLibraryFile(const QString &path)
{
    return applyModeAt(path, O_WRONLY | O_CREAT | O_NONBLOCK);
}

bool openLibraryFile(QFile &file, QIODevice::OpenMode mode)
{
    return createLibraryFile(file.fileName()) && file.open(mode);
}

void giveLibraryMode(int fd, const QString &path)
{
    if (fd >= 0)
        applyModeToOpenFile(fd, modePolicyFor(path));
}

bool makeLibraryFolder(const QString &path)
{
    const QString full = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(full).isDir())
        return true;
    const QString parent = QFileInfo(full).absolutePath();
    if (parent != full && !makeLibraryFolder(parent))
        return false;
    if (::mkdir(QFile::encodeName(full).constData(), 0700) != 0 && !QFileInfo(full).isDir())
        return false;
    return applyModeAt(full, O_RDONLY | O_DIRECTORY);
}

} // namespace lectora
