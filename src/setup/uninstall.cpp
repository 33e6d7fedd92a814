#include "uninstall.h"

#include "desktop_entries.h"
#include "install_log.h"
#include "platform/interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace lectora {

namespace {

// The log decides what is deleted, so only paths an installation of this root can have
// written are taken: inside the root, or our own entries and icons elsewhere.
bool belongsToInstallation(const QString &path, const QString &rootPath, const QString &id)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    return path == QDir::cleanPath(rootPath) || path.startsWith(rootPath)
        || QFileInfo(path).fileName().startsWith(id);
}

// A folder the installation made outside its root (for the menus and icons) is taken only
// when it held one of the installation's own files.
bool heldOwnFile(const QString &folder, const QList<InstallLog::Entry> &entries,
    const QString &rootPath, const QString &id)
{
    if (!QDir::isAbsolutePath(folder) || QDir::cleanPath(folder) != folder)
        return false;
    return std::any_of(entries.begin(), entries.end(), [&](const InstallLog::Entry &entry) {
        return entry.kind == InstallLog::Kind::File && !entry.path.startsWith(rootPath)
            && belongsToInstallation(entry.path, rootPath, id)
            && entry.path.startsWith(folder + QLatin1Char('/'));
    });
}

} // namespace

UninstallOutcome uninstallTree(const QString &root, bool removeData)
{
    UninstallOutcome outcome;
    const QString rootPath = QDir::cleanPath(QDir(root).absolutePath()) + QLatin1Char('/');
    const InstallLog log = InstallLog::load(rootPath);
    if (log.entries().isEmpty()) {
        outcome.error = kMsgNoInstallLog.arg(QDir::cleanPath(rootPath));
        return outcome;
    }
    const QString id = desktopEntryId(rootPath);
    QList<InstallLog::Entry> entries;
    for (const InstallLog::Entry &entry : log.entries()) {
        if (belongsToInstallation(entry.path, rootPath, id)
            || (entry.kind == InstallLog::Kind::Folder
                && heldOwnFile(entry.path, log.entries(), rootPath, id)))
            entries << entry;
        else
            outcome.notRemoved << entry.path;
    }
    auto isFolder = [](const InstallLog::Entry &entry) {
        return QFileInfo(entry.path).isDir() && !QFileInfo(entry.path).isSymLink();
    };
    using Kind = InstallLog::Kind;

    // Files first, then the folders that hold anything, then the folders made, deepest
    // first, each only once it is empty.
    for (const InstallLog::Entry &entry : entries) {
        const QFileInfo info(entry.path);
        if (isFolder(entry) || (!info.exists() && !info.isSymLink()))
            continue;
        if (entry.kind == Kind::File || (entry.kind == Kind::Data && removeData))
            if (!QFile::remove(entry.path))
                outcome.notRemoved << entry.path;
    }
    for (const InstallLog::Entry &entry : entries) {
        if (!isFolder(entry) || !entry.path.startsWith(rootPath))
            continue;
        if (entry.kind == Kind::Scratch || (entry.kind == Kind::Data && removeData)) {
            if (!QDir(entry.path).removeRecursively())
                outcome.notRemoved << entry.path;
        } else if (entry.kind == Kind::Data)
            outcome.keptData << entry.path;
    }
    QStringList made;
    for (const InstallLog::Entry &entry : entries)
        if (entry.kind == Kind::Folder && isFolder(entry))
            made << entry.path;
    std::sort(made.begin(), made.end(),
        [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : made) {
        if (QDir().rmdir(folder))
            continue;
        // A shared folder of the desktop (the system's menus, the icon theme) stays while
        // other programs have their entries in it.
        if (!folder.startsWith(rootPath) && folder != QDir::cleanPath(rootPath))
            continue;
        // The root stays as long as it holds the kept data.
        const bool holdsData = std::any_of(outcome.keptData.begin(), outcome.keptData.end(),
            [&](const QString &kept) { return kept.startsWith(folder + QLatin1Char('/')); });
        if (!holdsData)
            outcome.notRemoved << folder;
    }
    outcome.ok = outcome.notRemoved.isEmpty();
    return outcome;
}

int runUninstall(QWidget *parent, const QString &root)
{
    const QString rootPath = QDir::cleanPath(QDir(root).absolutePath());
    if (!QFileInfo::exists(InstallLog::fileIn(rootPath))) {
        showMessage(parent, kMsgNoInstallLog.arg(rootPath), MessageIcon::Error);
        return 1;
    }
    if (!askYesNo(parent, kMsgConfirmUninstall.arg(rootPath)))
        return 0;
    QStringList dataFolders;
    const InstallLog log = InstallLog::load(rootPath);
    for (const InstallLog::Entry &entry : log.entries())
        if (entry.kind == InstallLog::Kind::Data && QFileInfo(entry.path).isDir())
            dataFolders << entry.path;
    const bool removeData = !dataFolders.isEmpty()
        && askYesNo(parent, kMsgAskRemoveData.arg(dataFolders.join(QLatin1Char('\n'))),
            MessageIcon::Warning, false);
    const UninstallOutcome outcome = uninstallTree(rootPath, removeData);
    if (!outcome.ok) {
        showMessage(parent,
            outcome.error.isEmpty() ? kMsgNotRemoved.arg(outcome.notRemoved.join(QLatin1Char('\n')))
                                    : outcome.error,
            MessageIcon::Error);
        return 1;
    }
    QString text = kMsgUninstalled;
    if (!outcome.keptData.isEmpty())
        text += QLatin1Char('\n') + kMsgDataKept.arg(outcome.keptData.join(QLatin1Char('\n')));
    showMessage(parent, text, MessageIcon::Information);
    return 0;
}

} // namespace lectora
