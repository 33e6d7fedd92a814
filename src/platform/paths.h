#pragma once

#include <QString>

namespace lectora {

// The installation tree follows from where the program lives: the root is the text of
// the program's directory up to and including the "/" that begins the first "/BIN"
// (found case-blind; the real case of the path is kept, since Linux paths are
// case-sensitive). Empty when the path holds no "/BIN".
QString rootDirFromProgramDir(const QString &programDir);

// The sub-folder `name` of `root`, found case-blind ("USERDB" serves for "userDB"),
// with a trailing "/". When none exists the name is used as given; empty when `root` is.
QString subDirCaseBlind(const QString &root, const QString &name);

struct TreeDirs
{
    QString RootDir;
    QString DataDir;
    QString TempDir;
    QString PubDir;
    QString PhotoDir;
    QString HelpDir;
    QString SampleDir;
};

// All directories of the tree below `root`; DataDir is "SAMPDATA/" in sample-data
// mode, else "userDB/". Every member is empty when `root` is empty.
TreeDirs treeDirs(const QString &root, bool sampleDataMode);

// Joins a directory that ends with "/" (or is empty) and a file name.
QString inDir(const QString &dir, const QString &fileName);

} // namespace lectora
