#include "platform/file_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lectora {

namespace {

// True when the system's error number `error` can be the cause of a failure of kind `kind`:
// a number left over from an earlier call that has nothing to do with it is not taken.
bool agrees(int error, QFileDevice::FileError kind)
{
    switch (kind) {
    case QFileDevice::OpenError:
        return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM
            || error == EROFS || error == EISDIR || error == ENOSPC || error == EDQUOT
            || error == EMFILE || error == ENFILE || error == ENAMETOOLONG || error == ELOOP
            || error == ETXTBSY;
    case QFileDevice::ResourceError:
        return error == ENOSPC || error == EDQUOT || error == ENOMEM || error == EMFILE
            || error == ENFILE || error == EFBIG;
    case QFileDevice::WriteError:
        return error == EIO || error == ENOSPC || error == EDQUOT || error == EROFS
            || error == EFBIG || error == EPERM || error == EACCES;
    case QFileDevice::ReadError:
        return error == EIO || error == EISDIR;
    case QFileDevice::PermissionsError:
    case QFileDevice::RemoveError:
    case QFileDevice::RenameError:
        return error == EACCES || error == EPERM || error == EROFS || error == ENOENT
            || error == EBUSY || error == EXDEV || error == EISDIR || error == ENOTEMPTY;
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::FatalError:
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError:
        return error != 0;
    default:
        return false;
    }
}

// Why `fileName` cannot be opened, found by looking at it and its folder again; 0 when
// nothing is seen to be wrong.
int whyNotOpened(const QString &fileName, bool writing)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        const int missing = errno;
        if (!writing)
            return missing;
        const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
        if (::access(folder.constData(), W_OK | X_OK) != 0)
            return errno;
        return 0;
    }
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    // Marked read-only: so for every account, as the operator meant it.
    if (writing && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EPERM;
    if (::access(path.constData(), writing ? W_OK : R_OK) != 0)
        return errno;
    struct statvfs disk = {};
    if (writing && ::statvfs(path.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
        return EROFS;
    return 0;
}

constexpr int kRead = 4;
constexpr int kWrite = 2;
constexpr int kEnter = 1;

bool inGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    QList<gid_t> groups(qMax(count, 0));
    const int got = ::getgroups(int(groups.size()), groups.data());
    return got > 0 && groups.mid(0, got).contains(group);
}

// Whether this account may use a file or folder of `info` as `need` says (kRead, kWrite,
// kEnter together), by the rights the system applies to it: the owner's when it is the
// owner, else its group's when it is in the group (or would be in `joined`), else the
// others'. The superuser may.
bool mayUse(const struct stat &info, int need, gid_t joined = gid_t(-1))
{
    const uid_t account = ::geteuid();
    if (account == 0)
        return true;
    int rights = int(info.st_mode) & 7;
    if (info.st_uid == account)
        rights = int(info.st_mode) >> 6 & 7;
    else if (info.st_gid == joined || inGroup(info.st_gid))
        rights = int(info.st_mode) >> 3 & 7;
    return (rights & need) == need;
}

// One step of the way to a file: a folder to enter, or the file to read and write.
struct Step
{
    QString path;
    struct stat info;
    int need;
};

} // namespace

QString accessAdvice(const QString &fileName)
{
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    QList<Step> way;
    QString path;
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = -1; i < parts.size(); ++i) {
        path = i < 0 ? QStringLiteral("/") : QDir(path).filePath(parts.at(i));
        Step step { path, {}, i + 1 == parts.size() ? kRead | kWrite : kEnter };
        if (::stat(QFile::encodeName(path).constData(), &step.info) != 0)
            break;
        way << step;
    }
    const auto blocked = std::find_if(
        way.cbegin(), way.cend(), [](const Step &s) { return !mayUse(s.info, s.need); });
    const bool file = blocked == way.cend() || blocked->need != kEnter;
    const QString folder = file ? QString() : QDir::toNativeSeparators(blocked->path);
    if (blocked != way.cend() && blocked->info.st_uid == ::geteuid())
        return file ? QStringLiteral("它的权限连它的主人（本账户）也不许读写。"
                                     "请把读写的权限还给它的主人（本账户），然后重新启动程序。")
                    : QStringLiteral("它所在的文件夹“%1”的权限连它的主人（本账户）也不许进入。"
                                     "请把进入的权限还给文件夹的主人（本账户），然后重新启动程序。")
                          .arg(folder);
    const QString denied = file ? QStringLiteral("本账户没有读写它的权限。")
                                : QStringLiteral("本账户无权进入它所在的文件夹“%1”。").arg(folder);
    // A group is the way in only when its rights open every step for a member.
    const gid_t group = blocked == way.cend() ? gid_t(-1) : blocked->info.st_gid;
    const struct group *entry = blocked == way.cend() ? nullptr : ::getgrgid(group);
    if (entry && !inGroup(group) && std::all_of(way.cbegin(), way.cend(), [group](const Step &s) {
            return mayUse(s.info, s.need, group);
        }))
        return denied
            + QStringLiteral("请系统管理员把本账户加入用户组“%1”，然后重新启动程序。")
                  .arg(QString::fromLocal8Bit(entry->gr_name));
    return denied
        + (file ? QStringLiteral("请系统管理员给本账户读写它的权限，然后重新启动程序。")
                : QStringLiteral("请系统管理员给本账户进入这个文件夹的权限，然后重新启动程序。"));
}

QString fileFailureReason(QFileDevice::FileError kind, bool writing)
{
    switch (kind) {
    case QFileDevice::ReadError:
        return QStringLiteral("读磁盘时出错");
    case QFileDevice::WriteError:
        return QStringLiteral("写磁盘时出错");
    case QFileDevice::FatalError:
        return QStringLiteral("磁盘出了无法恢复的错误");
    case QFileDevice::ResourceError:
        return QStringLiteral("磁盘已满或系统资源不足");
    case QFileDevice::OpenError:
        return QStringLiteral("打不开它");
    case QFileDevice::AbortError:
        return QStringLiteral("操作被中止");
    case QFileDevice::TimeOutError:
        return QStringLiteral("等待磁盘超时");
    case QFileDevice::RemoveError:
        return QStringLiteral("删不掉它");
    case QFileDevice::RenameError:
        return QStringLiteral("改不了它的名字");
    case QFileDevice::PositionError:
        return QStringLiteral("在文件中定位时出错");
    case QFileDevice::ResizeError:
        return QStringLiteral("改不了它的大小");
    case QFileDevice::PermissionsError:
        return QStringLiteral("改不了它的权限");
    case QFileDevice::CopyError:
        return QStringLiteral("复制它时出错");
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError:
        break;
    }
    return writing ? QStringLiteral("写磁盘时出错") : QStringLiteral("读磁盘时出错");
}

QString fileFailureReason(int error, bool writing)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满");
    case EFBIG:
        return QStringLiteral("文件超过了磁盘允许的大小");
    case EROFS:
        return QStringLiteral("它所在的磁盘是只读的");
    case EPERM:
        return QStringLiteral("文件是只读的");
    case EACCES:
        return writing ? QStringLiteral("本账户无权写它或它所在的文件夹")
                       : QStringLiteral("本账户无权读它");
    case EIO:
        return writing ? QStringLiteral("写磁盘时出错") : QStringLiteral("读磁盘时出错");
    case ENOENT:
        return writing ? QStringLiteral("它所在的文件夹不存在") : QStringLiteral("文件不存在");
    case ENOTDIR:
        return QStringLiteral("它所在的文件夹不存在");
    case EISDIR:
        return QStringLiteral("这个名字是一个文件夹，不是文件");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("同时打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case ELOOP:
        return QStringLiteral("文件的链接绕成了圈");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("文件正被其他程序使用");
    case EXDEV:
        return QStringLiteral("它不能移到另一个磁盘上");
    case ENOTEMPTY:
        return QStringLiteral("文件夹不是空的");
    case EEXIST:
        return QStringLiteral("同名的文件已经存在");
    case 0:
        // The system said nothing: a step of the program's own refused it.
        return writing ? QStringLiteral("写磁盘时出错") : QStringLiteral("读磁盘时出错");
    default:
        return QStringLiteral("系统错误号 %1").arg(error);
    }
}

QString fileFailureReason(const QFileDevice &file, bool writing, int error)
{
    const QFileDevice::FileError kind = file.error();
    // A file that never opened (also when a step before the open refused it) is looked at.
    const bool unopened
        = kind == QFileDevice::OpenError || (kind == QFileDevice::NoError && !file.isOpen());
    if (unopened && !file.fileName().isEmpty())
        if (const int seen = whyNotOpened(file.fileName(), writing))
            return fileFailureReason(seen, writing);
    if (error != 0 && agrees(error, kind))
        return fileFailureReason(error, writing);
    return fileFailureReason(kind, writing);
}

QString fileFailureText(const QString &fileName, const QString &reason, bool writing)
{
    return (writing ? QStringLiteral("文件“%1”写不进去，%2。")
                    : QStringLiteral("文件“%1”读不出来，%2。"))
        .arg(QDir::toNativeSeparators(fileName), reason);
}

QString fileFailureText(const QString &fileName, int error, bool writing)
{
    return fileFailureText(fileName, fileFailureReason(error, writing), writing);
}

QString folderFailureText(const QString &folder, int error)
{
    return QStringLiteral("文件夹“%1”建不起来，%2。")
        .arg(QDir::toNativeSeparators(folder), fileFailureReason(error, true));
}

QString fileFailureText(const QFileDevice &file, bool writing, int error)
{
    return fileFailureText(file.fileName(), fileFailureReason(file, writing, error), writing);
}

} // namespace lectora
