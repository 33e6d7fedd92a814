/*
 * Writes the freedesktop files that put one installation into the desktop's menus: PNG icons in
 * six sizes, four application entries, two menu-folder entries, a merged menu file and, where the
 * places name a desktop folder, a launcher there. writeDesktopEntries drives every write through
 * one lambda that makes the folder with makeRecordedPath, replaces the file whole and records both
 * in the InstallLog, so the uninstall program can remove them. Each file name starts with the id
 * that desktopEntryId hashes from the root. Texts pass through entryValue, and Exec arguments
 * first through desktopExecArgument.
 */
#include "desktop_entries.h"

#include "install_log.h"
#include "platform/file_failure.h"
#include "platform/safe_file.h"
#include "shell/program_icon.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <cerrno>

namespace lectora {

namespace {

// Owner reads and writes, group and others only read (0644).
const QFileDevice::Permissions kReadable
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
// A launcher on the desktop runs only when it may be executed.
const QFileDevice::Permissions kLauncher
    = kReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// A value of a desktop entry: one line, backslashes and line breaks escaped.
QString entryValue(QString text)
{
    // Backslashes go first, so the ones added for the line breaks and tabs below are not doubled
    // again: a tab becomes \t, not \\t.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

// One application entry: exec is an Exec line already escaped by its builder, name is plain text,
// and an empty tryExec leaves the TryExec key out.
struct Entry
{
    QString name;
    QString exec;
    QString tryExec;
};

QByteArray desktopEntry(const Entry &entry, const QString &icon)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n");
    text += QStringLiteral("Name=%1\n").arg(entryValue(entry.name));
    if (!entry.tryExec.isEmpty())
        text += QStringLiteral("TryExec=%1\n").arg(entryValue(entry.tryExec));
    // Exec skips entryValue because desktopExecArgument already escaped it as a string value;
    // escaping again would double its backslashes.
    text += QStringLiteral("Exec=%1\n").arg(entry.exec);
    // The icon is a theme name, the id, which finds the id.png files written under
    // icons/hicolor/<size>/apps.
    text += QStringLiteral("Icon=%1\nTerminal=false\n").arg(icon);
    return text.toUtf8();
}

QByteArray directoryEntry(const QString &name, const QString &icon)
{
    return QStringLiteral("[Desktop Entry]\nType=Directory\nVersion=1.4\nName=%1\nIcon=%2\n")
        .arg(entryValue(name), icon)
        .toUtf8();
}

// An Applications menu holding the installation's submenu named id, which includes the given
// entries and one nested submenu id-library with subEntry alone; each submenu takes its shown name
// from the matching .directory file.
QByteArray menuFile(const QString &id, const QStringList &entries, const QString &subEntry)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(
        QStringLiteral("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("Menu"));
    xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Applications"));
    xml.writeStartElement(QStringLiteral("Menu"));
    xml.writeTextElement(QStringLiteral("Name"), id);
    xml.writeTextElement(QStringLiteral("Directory"), id + QStringLiteral(".directory"));
    xml.writeStartElement(QStringLiteral("Include"));
    for (const QString &entry : entries)
        xml.writeTextElement(QStringLiteral("Filename"), entry);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Menu"));
    xml.writeTextElement(QStringLiteral("Name"), id + QStringLiteral("-library"));
    xml.writeTextElement(QStringLiteral("Directory"), id + QStringLiteral("-library.directory"));
    xml.writeStartElement(QStringLiteral("Include"));
    xml.writeTextElement(QStringLiteral("Filename"), subEntry);
    // Closing the document closes every element still open: the last Include and all three Menu
    // elements.
    xml.writeEndDocument();
    return bytes;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Makes `dir` with its missing parents and lists each folder made in `log`, so the
// uninstall program takes them away again once nothing else is in them.
bool makeRecordedPath(const QString &dir, InstallLog &log)
{
    QStringList made;
    // Walks up from the cleaned absolute path until a folder exists, prepending each missing one,
    // so made lists the outermost first: for /a/b/c with only /a there, made is /a/b then /a/b/c.
    for (QString path = QDir::cleanPath(QDir(dir).absolutePath()); !QFileInfo::exists(path);) {
        made.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        // At the file system's root the parent is the path itself; stopping there ends the walk.
        if (parent == path)
            break;
        path = parent;
    }
    // Folders go on the log only once mkpath reported success.
    if (!QDir().mkpath(dir))
        return false;
    for (const QString &folder : std::as_const(made))
        log.record(InstallLog::Kind::Folder, folder);
    return true;
}

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

QString userDesktopFolder()
{
    // The desktop names its folder in the user's own language ("桌面", "Desktop" ...);
    // xdg-user-dir tells which. It answers the home folder itself when the desktop has
    // none, and a shortcut there would not be on any desktop.
    QString desktop;
    QProcess ask;
    ask.start(QStringLiteral("xdg-user-dir"), { QStringLiteral("DESKTOP") });
    // Waits at most five seconds; a tool that is missing, crashes or exits with an error falls
    // back to Qt's desktop location.
    if (ask.waitForFinished(5000) && ask.exitStatus() == QProcess::NormalExit
        && ask.exitCode() == 0)
        desktop = QString::fromLocal8Bit(ask.readAllStandardOutput()).trimmed();
    else
        desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // An answer that is not an existing absolute folder means no desktop as well.
    if (desktop.isEmpty() || !QDir::isAbsolutePath(desktop) || !QFileInfo(desktop).isDir()
        || QDir(desktop) == QDir::home())
        return {};
    return QDir::cleanPath(desktop);
}

DesktopPlaces placesForUser()
{
    const QString data = dataHome();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A user without a desktop folder has no desktop to put a shortcut on.
    const QString desktop = userDesktopFolder();
    // The user's places lie under Qt's generic data and config locations.
    return { data + QStringLiteral("/applications"), data + QStringLiteral("/desktop-directories"),
        config + QStringLiteral("/menus/applications-merged"),
        data + QStringLiteral("/icons/hicolor"), desktop };
}

DesktopPlaces placesForAllUsers()
{
    // Fixed system paths; the empty desktop makes writeDesktopEntries write no launcher.
    const QString data = QStringLiteral("/usr/local/share");
    return { data + QStringLiteral("/applications"), data + QStringLiteral("/desktop-directories"),
        QStringLiteral("/etc/xdg/menus/applications-merged"),
        data + QStringLiteral("/icons/hicolor"), QString() };
}

QString desktopEntryId(const QString &root)
{
    // The cleaned absolute path is hashed, so a trailing slash or a relative spelling of the same
    // root gives the same id: lectora- and the first eight hex digits of the SHA-256.
    const QByteArray hash = QCryptographicHash::hash(
        QDir::cleanPath(QDir(root).absolutePath()).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lectora-") + QString::fromLatin1(hash.toHex().left(8));
}

QString desktopExecArgument(const QString &argument)
{
    // Inside double quotes the Exec syntax reserves the quote, backquote, dollar and
    // backslash; "%" starts a field code everywhere. The whole line is then a string
    // value, which escapes its backslashes once more.
    QString quoted = QStringLiteral("\"");
    // Example: the path a"b$c becomes "a\"b\$c".
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The percent sign is doubled after quoting, as quotes do not protect it: 50% becomes 50%%.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The backslashes added above are doubled once more, so "a\"b" is stored as "a\\"b".
    return entryValue(quoted);
}

QString writeDesktopEntries(
    const QString &root, const QString &menuFolder, const DesktopPlaces &places, InstallLog &log)
{
    // The trailing slash lets the program paths below be appended directly.
    const QString rootPath = QDir::cleanPath(QDir(root).absolutePath()) + QLatin1Char('/');
    const QString id = desktopEntryId(root);
    QString error;
    // Once one write fails, error holds its text and every later call returns at once, so the
    // first failure is the one reported and the calls below need no checks.
    auto write = [&](const QString &dir, const QString &name, const QByteArray &bytes,
                     QFileDevice::Permissions permissions = kReadable) {
        if (!error.isEmpty())
            return;
        const QString file = dir + QLatin1Char('/') + name;
        if (!makeRecordedPath(dir, log))
            error = folderFailureText(dir, errno);
        else if (const int failed = replaceFileContentsOrError(file, bytes, permissions))
            error = fileFailureText(file, failed, true);
        else
            log.record(InstallLog::Kind::File, file);
    };

    const QIcon icon = programIcon();
    // Drawn at device pixel ratio 1.0, so the picture's size follows the folder's name rather than
    // the screen's scaling.
    for (int size : { 16, 24, 32, 48, 64, 128 })
        write(places.icons + QStringLiteral("/%1x%1/apps").arg(size), id + QStringLiteral(".png"),
            pngOf(icon.pixmap(QSize(size, size), 1.0).toImage()));

    const QString uninstaller
        = desktopExecArgument(rootPath + QStringLiteral("Uninstall/uninstall"));
    const Entry program { kProductName,
        desktopExecArgument(rootPath + QStringLiteral("BIN/lectora")), QString() };
    // Help opens its page through xdg-open, and TryExec names it, so a menu may hide the entry
    // where xdg-open is missing.
    const Entry help { kHelpEntryName,
        QStringLiteral("xdg-open ")
            + desktopExecArgument(rootPath + QStringLiteral("help/index.html")),
        QStringLiteral("xdg-open") };
    // Both uninstall entries run the same program; the second goes into the nested library
    // submenu.
    const Entry uninstall { kUninstallEntryName, uninstaller, QString() };
    const Entry uninstallLibrary { kUninstallLibraryEntryName, uninstaller, QString() };

    const QString programFile = id + QStringLiteral(".desktop");
    const QString helpFile = id + QStringLiteral("-help.desktop");
    const QString uninstallFile = id + QStringLiteral("-uninstall.desktop");
    const QString uninstallLibraryFile = id + QStringLiteral("-uninstall-library.desktop");
    write(places.applications, programFile, desktopEntry(program, id));
    write(places.applications, helpFile, desktopEntry(help, id));
    write(places.applications, uninstallFile, desktopEntry(uninstall, id));
    write(places.applications, uninstallLibraryFile, desktopEntry(uninstallLibrary, id));
    // simplified trims and collapses white space, so a name of only blanks falls back to the
    // default folder.
    QString folder = menuFolder.simplified();
    if (folder.isEmpty())
        folder = kDefaultMenuFolder;
    write(places.directories, id + QStringLiteral(".directory"), directoryEntry(folder, id));
    write(places.directories, id + QStringLiteral("-library.directory"),
        directoryEntry(kProductName, id));
    // The menu file names the entries by the same file names written above; a different name here
    // would leave that entry out of the submenu.
    write(places.menus, id + QStringLiteral(".menu"),
        menuFile(id, { programFile, helpFile, uninstallFile }, uninstallLibraryFile));
    // Only the desktop copy of the program entry gets execute bits.
    if (!places.desktop.isEmpty())
        write(places.desktop, programFile, desktopEntry(program, id), kLauncher);
    // Empty when every file was written; otherwise the first failure's text, with the files
    // written before it already on the log.
    return error;
}

} // namespace lectora
