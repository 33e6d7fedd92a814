#pragma once

#include <QString>

namespace lectora {

class InstallLog;

// Where the freedesktop menus, icons and the desktop are. An installation for one user
// writes into the user's own folders; one for all users into the system's, and puts no
// shortcut on a desktop, as there is no desktop shared by all users.
struct DesktopPlaces
{
    QString applications; // desktop entries
    QString directories; // the menu folders' names ("desktop-directories")
    QString menus; // menu additions ("menus/applications-merged")
    QString icons; // the hicolor icon theme
    QString desktop; // empty: no shortcut on the desktop

    bool isEmpty() const { return applications.isEmpty(); }
};

DesktopPlaces placesForUser();
// The user's desktop folder as the desktop reports it, or empty when there is none.
QString userDesktopFolder();
DesktopPlaces placesForAllUsers();

// The names of the menu texts, as the operators know them.
inline const QString kProductName = QStringLiteral("图书馆管理系统");
inline const QString kHelpEntryName = QStringLiteral("图书馆管理系统帮助");
inline const QString kUninstallEntryName = QStringLiteral("卸载系统");
inline const QString kUninstallLibraryEntryName = QStringLiteral("卸载图书馆系统");
inline const QString kDefaultMenuFolder = QStringLiteral("Vantry软件");
inline const QString kMsgNoDesktopShortcut
    = QStringLiteral("桌面上没有放快捷方式：这个用户没有桌面文件夹（xdg-user-dir DESKTOP）。"
                     "请从程序菜单的“%1”文件夹中启动图书馆管理系统。");

// Entries and icons of one installation are named after its root, so two installations
// side by side keep their own and removing one leaves the other's alone.
QString desktopEntryId(const QString &root);

// An argument of an Exec line, quoted and escaped so that any path stays one argument.
QString desktopExecArgument(const QString &argument);

// Writes the program's icon into the theme, the menu folder `menuFolder` with the
// program, its help and the uninstall program (and a sub-folder with the uninstall
// program again), and the program's shortcut on the desktop. Every file written goes
// into `log`. Returns an error text, or empty.
QString writeDesktopEntries(
    const QString &root, const QString &menuFolder, const DesktopPlaces &places, InstallLog &log);

} // namespace lectora
