#pragma once

#include "desktop_entries.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace lectora {

struct InstallOptions
{
    QString target; // the installation root
    QString adminPassword; // empty: a random one is made
    QString programDir; // where the programs to install are found
    QString setupProgram; // this installer, installed again as the uninstall program
    int sampleTitles = 200;
    // The menu folder of the program, its help and the uninstall program.
    QString menuFolder = kDefaultMenuFolder;
    DesktopPlaces places; // empty: no menu entries, icons or desktop shortcut
    // For an installation for all users: the operators' group, which owns the data
    // folders and may write into them. Empty: the installing user's own tree.
    QString sharedGroup;
    // Called before each step with what is being installed and how far the work is.
    std::function<void(const QString &item, int done, int total)> progress;
};

struct InstallResult
{
    bool ok = false;
    QString error;
    QStringList notes;
    QString adminCode;
    QString adminPassword; // empty when an existing library was kept
};

// Lays out the tree, installs the programs, the uninstall program and help pages, writes
// the default settings and the table password, makes the start and sample databases and
// the desktop entries, and lists all it wrote in the install log. An existing library
// database, settings file or table password is never overwritten. The wizard and the
// unattended installation both run this.
InstallResult installTree(const InstallOptions &options);

// Writes the settings file of a new installation into `file`: empty when written, else
// why not, naming the file.
QString writeDefaultSettings(const QString &file);

// The default root: a folder for all users when run by root, else one in the home folder.
QString defaultInstallRoot(bool allUsers);
inline const QString kOperatorsGroup = QStringLiteral("lectora");
// Makes the operators' group of an installation for all users when it is missing (needs
// root). Returns an error text, or empty.
QString ensureOperatorsGroup();

} // namespace lectora
