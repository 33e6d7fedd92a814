#include "maintenance/backup_plan.h"

#include "platform/clock.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

namespace lectora::maintenance {

namespace {
// A disk that cannot take this much is too small even for one volume of a set.
constexpr qint64 kSmallestVolume = 1048576;

QString setTooLarge()
{
    return QStringLiteral("备份数据超过 2,147,483,647 字节，不能备份！");
}
} // namespace

QString byteCount(qint64 bytes)
{
    return QLocale(QLocale::English).toString(bytes);
}

BackupPlan::BackupPlan(const QList<TableFile> &files, const AppState &state)
{
    m_manifest.CZY = state.OperatorCode + QLatin1Char('-') + state.OperatorName;
    m_manifest.BACKUPTIME = dateText(state.WorkDate) + QLatin1Char(' ')
        + Clock::current().nowLocal().time().toString(QStringLiteral("HH:mm:ss"));
    for (const TableFile &f : files) {
        m_manifest.files << BackupFileEntry { f.table.toUpper() + QStringLiteral(".DB"),
            f.description, f.length };
        m_manifest.TOTALSIZE += f.length;
        m_sources << f.path;
    }
    m_manifest.FILECOUNT = m_manifest.files.size();
}

qint64 BackupPlan::compressionRoom() const
{
    // Level 1 never grows data by more than a thousandth, plus its block headers.
    return m_manifest.TOTALSIZE + m_manifest.TOTALSIZE / 1000 + (1 << 16);
}

QString BackupPlan::refusalBeforeCompressing(qint64 workFreeBytes) const
{
    if (m_manifest.TOTALSIZE > kMaxSetBytes)
        return setTooLarge();
    if (workFreeBytes >= 0 && workFreeBytes < compressionRoom())
        return QStringLiteral("临时目录空间不足 %1 字节，不能压缩备份数据！")
            .arg(byteCount(compressionRoom()));
    return {};
}

QString BackupPlan::setCompressedSize(qint64 bytes)
{
    m_manifest.COMPSIZE = bytes;
    return bytes > kMaxSetBytes ? setTooLarge() : QString();
}

QString BackupPlan::targetRefusal(const QString &folder, qint64 freeBytes, bool network) const
{
    // A folder typed into the dialog that is not there has no disk to measure: it is
    // named, not given a free space of its own.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("目标文件夹\"%1\"不存在!").arg(QDir::toNativeSeparators(folder));
    const qint64 usable = usableBytes(freeBytes);
    if (network || usable >= m_manifest.COMPSIZE || usable >= kSmallestVolume)
        return {};
    return QStorageInfo(folder).rootPath()
        + QStringLiteral("盘空间\"%1\"小于\"1050624\"字节!").arg(freeBytes);
}

} // namespace lectora::maintenance
