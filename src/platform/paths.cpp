/*
 * Finds the installation root from the program's directory and the tree's folders under it,
 * matching folder names case-blind on a case-sensitive file system. withSlash keeps every
 * directory ending in "/", so joining is plain concatenation.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace lectora {

namespace {

QString withSlash(const QString &dir)
{
    // An empty directory stays empty rather than becoming "/", so an unknown root never points at
    // the file system's root.
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

} // namespace

QString rootDirFromProgramDir(const QString &programDir)
{
    // Compared as text, so "/BINS" also counts as the first "/BIN"; what follows the
    // separator is kept in its real case.
    const qsizetype at = programDir.indexOf(QLatin1String("/BIN"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // Example: "/opt/app/Bin/x" finds "/BIN" at 8 and keeps "/opt/app/".
    return programDir.left(at + 1);
}

QString subDirCaseBlind(const QString &root, const QString &name)
{
    if (root.isEmpty())
        return {};
    const QString base = withSlash(root);
    const QDir dir(base);
    // The exact spelling is tried first, so the listing is read only when it is not there.
    if (QFileInfo(base + name).isDir())
        return base + name + QLatin1Char('/');
    // Sorted, so that of several spellings the same one is always taken.
    const QStringList entries
        = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return base + entry + QLatin1Char('/');
    }
    // With no match the given spelling is returned, for a folder that may be made later.
    return base + name + QLatin1Char('/');
}

TreeDirs treeDirs(const QString &root, bool sampleDataMode)
{
    TreeDirs dirs;
    if (root.isEmpty())
        return dirs;
    dirs.RootDir = withSlash(root);
    dirs.SampleDir = subDirCaseBlind(dirs.RootDir, QStringLiteral("SAMPDATA"));
    // In sample-data mode DataDir and SampleDir are the same folder.
    dirs.DataDir
        = sampleDataMode ? dirs.SampleDir : subDirCaseBlind(dirs.RootDir, QStringLiteral("userDB"));
    dirs.TempDir = subDirCaseBlind(dirs.RootDir, QStringLiteral("temp"));
    dirs.PubDir = subDirCaseBlind(dirs.RootDir, QStringLiteral("syspub"));
    dirs.PhotoDir = subDirCaseBlind(dirs.RootDir, QStringLiteral("photo"));
    dirs.HelpDir = subDirCaseBlind(dirs.RootDir, QStringLiteral("help"));
    return dirs;
}

QString inDir(const QString &dir, const QString &fileName)
{
    return withSlash(dir) + fileName;
}

} // namespace lectora
