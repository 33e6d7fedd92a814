#include "shell/file_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace lectora {

qint64 FileSizeOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

int DeleteFilesByMask(const QString &mask)
{
    const QFileInfo maskInfo(mask);
    QString pattern = maskInfo.fileName();
    // "*.*" means every entry, also those without an extension.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    if (pattern.isEmpty())
        return 0;
    // Without QDir::CaseSensitive the wildcard is matched case-blind.
    const QDir dir(maskInfo.path(), pattern, QDir::NoSort,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        QFile::remove(entry.filePath());
    }
    return int(entries.size());
}

qint64 DiskFreeBytes(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

} // namespace lectora
