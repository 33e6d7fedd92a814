#pragma once

#include <QString>
#include <QStringList>

namespace lectora {

struct InstallOptions
{
    QString target; // the installation root
    QString adminPassword; // empty: a random one is made
    QString programDir; // where the programs to install are found
    int sampleTitles = 200;
};

struct InstallResult
{
    bool ok = false;
    QString error;
    QStringList notes;
    QString adminCode;
    QString adminPassword; // empty when an existing library was kept
};

// Lays out the tree, installs the programs and help pages, writes the default settings
// and the table password, and makes the start and sample databases. An existing
// library database, settings file or table password is never overwritten.
InstallResult installTree(const InstallOptions &options);

} // namespace lectora
