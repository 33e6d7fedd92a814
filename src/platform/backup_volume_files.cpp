#include "backup_volume_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace lectora {

QString manifestFileName(int volume)
{
    return QStringLiteral("disk%1").arg(volume);
}

QString sliceFileName(int volume)
{
    return QStringLiteral("TRBACK%1.TSB").arg(volume);
}

QString stagedName(const QString &name)
{
    return name + QStringLiteral(".new");
}

QString findFileCaseBlind(const QString &folder, const QString &name)
{
    // Only a regular file: opening a pipe or a device would wait for a writer for ever,
    // and neither is part of a set.
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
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
    static const QRegularExpression name(QStringLiteral("^(?:disk|trback)(\\d{1,4})(?:\\.tsb)?"),
        QRegularExpression::CaseInsensitiveOption);
    int highest = 0;
    for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (const QRegularExpressionMatch match = name.match(entry); match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    return highest;
}

} // namespace lectora
