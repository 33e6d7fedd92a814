/*
 * Names the two files of a backup volume, finds them in a folder whatever their case, and brings a
 * folder left by a broken-off backup back to one volume under its own names. volumeFiles() prefers
 * a staged manifest, paired with the staged slice or, once that is renamed, the slice in place.
 * putStagedVolumeInPlace() removes other-case copies, then renames the slice and then the
 * manifest, flushing the folder after each step. removeUnfinishedStaging() deletes leftover staged
 * and partial files. settleVolume() runs the first only when a staged manifest exists, and the
 * second in every case that gets that far.
 */
#include "backup_volume_files.h"

#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace lectora {

// Volume 3 gives "disk3"; the number is written without padding.
QString manifestFileName(int volume)
{
    return QStringLiteral("disk%1").arg(volume);
}

QString sliceFileName(int volume)
{
    // Volume 3 gives "TRBACK3.TSB".
    return QStringLiteral("TRBACK%1.TSB").arg(volume);
}

QString stagedName(const QString &name)
{
    return name + QStringLiteral(".new");
}

QString partialName(const QString &name)
{
    return name + QStringLiteral(".part");
}

QString findFileCaseBlind(const QString &folder, const QString &name)
{
    // Only a regular file: opening a pipe or a device would wait for a writer for ever,
    // and neither is part of a set.
    const QDir dir(folder);
    // The exact name is tried first, so the folder is listed only when the name in its own case is
    // absent.
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Hidden and system files are listed too; when several cases of the name exist, the first in
    // listing order wins.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.isFile() && entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    return {};
}

VolumeFiles volumeFiles(const QString &folder, int volume)
{
    // A staged manifest stands only beside a whole staged slice: a backup broken off
    // while it put them in place left the new volume whole, half under the new names.
    const QString staged = findFileCaseBlind(folder, stagedName(manifestFileName(volume)));
    // With a staged manifest but no staged slice, the slice has already been renamed over the old
    // one (the slice goes before the manifest), so the slice in place is the new one.
    if (!staged.isEmpty()) {
        const QString slice = findFileCaseBlind(folder, stagedName(sliceFileName(volume)));
        return { staged,
            slice.isEmpty() ? findFileCaseBlind(folder, sliceFileName(volume)) : slice };
    }
    return { findFileCaseBlind(folder, manifestFileName(volume)),
        findFileCaseBlind(folder, sliceFileName(volume)) };
}

int highestVolumeIn(const QString &folder)
{
    // Matches the start of a name, so staged and partial names count too: "TRBACK12.TSB.new" gives
    // 12. At most four digits are read.
    static const QRegularExpression name(QStringLiteral("^(?:disk|trback)(\\d{1,4})(?:\\.tsb)?"),
        QRegularExpression::CaseInsensitiveOption);
    int highest = 0;
    for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (const QRegularExpressionMatch match = name.match(entry); match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    return highest;
}

namespace {

// Removes `path` (nothing when empty); 0 or the error number.
int removeFile(const QString &path, QString *failed)
{
    // A file already gone counts as removed. errno is read right after unlink fails.
    if (path.isEmpty() || ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return 0;
    *failed = path;
    return errno;
}

int renameFile(const QString &from, const QString &to, QString *failed)
{
    // On the same folder, rename replaces an existing target in one step, so the old file is never
    // missing before the new one stands there.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return 0;
    *failed = to;
    return errno;
}

// Every file of `folder` named `name` in any case but exactly `name` itself.
int removeOtherCases(const QString &folder, const QString &name, QString *failed)
{
    // The file in exactly `name`'s case is kept, because the rename that follows replaces it.
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (entry.fileName() != name && entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            if (const int error = removeFile(entry.filePath(), failed))
                return error;
    return 0;
}

} // namespace

int putStagedVolumeInPlace(const QString &folder, int volume, QString *failed)
{
    const QString manifest = manifestFileName(volume);
    const QString slice = sliceFileName(volume);
    const QDir dir(folder);
    // Other-case copies go first, so after the renames each name has one file and a case-blind
    // lookup cannot find a stale one.
    int error = removeOtherCases(folder, manifest, failed);
    if (!error)
        error = removeOtherCases(folder, slice, failed);
    if (!error)
        error = flushFolder(folder);
    if (error)
        return error;
    // The slice is renamed before the manifest. While the staged manifest remains, volumeFiles()
    // resolves to the new slice whether or not this rename has happened.
    if (const QString staged = findFileCaseBlind(folder, stagedName(slice)); !staged.isEmpty())
        if ((error = renameFile(staged, dir.filePath(slice), failed))
            || (error = flushFolder(folder)))
            return error;
    // settleVolume() calls this only after it finds a staged manifest. Renaming that manifest is
    // the last step that makes the new volume the one under its own names.
    if ((error = renameFile(
             findFileCaseBlind(folder, stagedName(manifest)), dir.filePath(manifest), failed)))
        return error;
    return flushFolder(folder);
}

int removeUnfinishedStaging(const QString &folder, int volume, QString *failed)
{
    // The staged manifest is not in this list: after settleVolume() either it is gone, or there
    // was none and a staged slice alone belongs to a volume that was never whole.
    for (const QString &name :
        { stagedName(sliceFileName(volume)), partialName(stagedName(sliceFileName(volume))),
            partialName(stagedName(manifestFileName(volume))),
            partialName(manifestFileName(volume)), partialName(sliceFileName(volume)) })
        if (const int error = removeFile(findFileCaseBlind(folder, name), failed))
            return error;
    return flushFolder(folder);
}

int settleVolume(const QString &folder, int volume, QString *failed)
{
    if (!findFileCaseBlind(folder, stagedName(manifestFileName(volume))).isEmpty())
        if (const int error = putStagedVolumeInPlace(folder, volume, failed))
            return error;
    // Runs after a successful put in place as well, to clear any partial files that remain.
    return removeUnfinishedStaging(folder, volume, failed);
}

} // namespace lectora
