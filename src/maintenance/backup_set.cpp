#include "maintenance/backup_set.h"

#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/library_files.h"
#include "platform/safe_file.h"
#include "shell/file_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace lectora::maintenance {

namespace {
constexpr int kBlock = 1 << 16;
const QByteArray kCrLf("\r\n");

QByteArray entry(const QString &key, const QString &value)
{
    return toGbk(key + QLatin1Char('=') + value) + kCrLf;
}

// A number of the manifest: decimal digits within the format's range, else -1.
qint64 sizeValue(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 && value <= kMaxSetBytes ? value : -1;
}

void syncFolder(const QString &folder)
{
    // The new names must reach the disk too, before the operator takes it out.
    flushFolder(folder);
}

QString inFolder(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}
} // namespace

QByteArray BackupManifest::text() const
{
    QByteArray out = toGbk(QStringLiteral("[TSGBACK]")) + kCrLf;
    out += entry(QStringLiteral("CZY"), CZY);
    out += entry(QStringLiteral("BACKUPTIME"), BACKUPTIME);
    for (int k = 0; k < files.size(); ++k) {
        const BackupFileEntry &f = files.at(k);
        // The reader splits at commas; a description keeps its own as full-width ones.
        QString description = f.description;
        description.replace(QLatin1Char(','), QStringLiteral("，"));
        out += entry(QStringLiteral("FILE%1").arg(k + 1),
            f.name + QLatin1Char(',') + description + QLatin1Char(',') + QString::number(f.length));
    }
    out += entry(QStringLiteral("FILECOUNT"), QString::number(FILECOUNT));
    out += entry(QStringLiteral("TOTALSIZE"), QString::number(TOTALSIZE));
    out += entry(QStringLiteral("COMPSIZE"), QString::number(COMPSIZE));
    return out;
}

BackupManifest BackupManifest::parse(const QByteArray &text)
{
    QHash<QString, QString> values;
    bool inSection = false;
    for (QString line : fromGbk(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QLatin1String("[TSGBACK]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    BackupManifest m;
    m.CZY = values.value(QStringLiteral("CZY"));
    m.BACKUPTIME = values.value(QStringLiteral("BACKUPTIME"));
    for (int k = 1; values.contains(QStringLiteral("FILE%1").arg(k)); ++k) {
        const QString value = values.value(QStringLiteral("FILE%1").arg(k));
        const int first = value.indexOf(QLatin1Char(','));
        const int second = first < 0 ? -1 : value.indexOf(QLatin1Char(','), first + 1);
        BackupFileEntry f;
        f.name = first < 0 ? value : value.left(first);
        f.description = first < 0 ? QString()
            : second < 0          ? value.mid(first + 1)
                                  : value.mid(first + 1, second - first - 1);
        f.length = second < 0 ? -1 : sizeValue(value.mid(second + 1));
        m.files << f;
    }
    m.FILECOUNT = sizeValue(values.value(QStringLiteral("FILECOUNT")));
    m.TOTALSIZE = sizeValue(values.value(QStringLiteral("TOTALSIZE")));
    m.COMPSIZE = sizeValue(values.value(QStringLiteral("COMPSIZE")));
    return m;
}

bool CheckBackupTime(const BackupManifest &manifest)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)-(\\d+)-(\\d+) "));
    const QRegularExpressionMatch match = pattern.match(manifest.BACKUPTIME);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 3; ++i)
        if (match.captured(i).toLongLong() <= 0)
            return false;
    return true;
}

bool CheckSameBackupSet(const BackupManifest &first, const BackupManifest &other)
{
    return !other.BACKUPTIME.isEmpty() && other.FILECOUNT == first.FILECOUNT
        && other.TOTALSIZE == first.TOTALSIZE && other.COMPSIZE == first.COMPSIZE;
}

void checkManifestConsistent(const BackupManifest &manifest)
{
    static const QRegularExpression plainName(
        QStringLiteral("^[A-Za-z0-9_]+\\.DB$"), QRegularExpression::CaseInsensitiveOption);
    if (manifest.FILECOUNT < 0 || manifest.TOTALSIZE < 0 || manifest.COMPSIZE <= 0)
        throw BackupError { QStringLiteral("备份清单中的大小缺失或超出格式的范围") };
    if (manifest.FILECOUNT != manifest.files.size())
        throw BackupError { QStringLiteral("备份清单的文件数 FILECOUNT 与所列的文件不符") };
    qint64 total = 0;
    QSet<QString> names;
    for (const BackupFileEntry &f : manifest.files) {
        if (!plainName.match(f.name).hasMatch())
            throw BackupError { QStringLiteral("备份清单中的\"%1\"不是数据表文件名").arg(f.name) };
        // Both copies would be written to the one file, and the second would win unseen.
        if (names.contains(f.name.toUpper()))
            throw BackupError { QStringLiteral("备份清单中的\"%1\"列了两次").arg(f.name) };
        names.insert(f.name.toUpper());
        if (f.length < 0)
            throw BackupError { QStringLiteral("备份清单中没有\"%1\"的长度").arg(f.name) };
        total += f.length;
    }
    if (total != manifest.TOTALSIZE)
        throw BackupError { QStringLiteral("备份清单中各文件的长度之和与 TOTALSIZE 不符") };
}

QByteArray compressBytes(const QByteArray &bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
            reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uLong>(bytes.size()), 1)
        != Z_OK)
        throw BackupError { QStringLiteral("数据压缩失败") };
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray expandBytes(const QByteArray &stream, qint64 limit)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        throw BackupError { QStringLiteral("压缩程序不能启动") };
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = static_cast<uInt>(stream.size());
    QByteArray out;
    char buffer[4096];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        if (out.size() > limit)
            rc = Z_BUF_ERROR;
    }
    const bool clean = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!clean)
        throw BackupError { QStringLiteral("压缩数据已损坏") };
    return out;
}

BackupManifest readVolumeManifest(const QString &folder, int volume)
{
    QFile file(volumeFiles(folder, volume).manifest);
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        throw BackupError { QStringLiteral("%1 中没有第%2号盘的备份清单").arg(folder).arg(volume) };
    // A manifest is a few lines per file; anything far larger is not one.
    if (file.size() > (1 << 20))
        throw BackupError { QStringLiteral("%1 太大，不是备份清单").arg(file.fileName()) };
    try {
        return BackupManifest::parse(expandBytes(file.readAll()));
    } catch (const BackupError &error) {
        throw BackupError { QStringLiteral("备份清单文件 %1 不能读：%2")
                                .arg(QDir::toNativeSeparators(file.fileName()), error.text()) };
    }
}

qint64 compressFiles(const QStringList &sources, const QString &target)
{
    QFile out(target);
    if (!openLibraryFile(out, QIODevice::WriteOnly | QIODevice::Truncate))
        throw BackupError { fileFailureText(out, true, errno) };
    z_stream z {};
    if (deflateInit(&z, 1) != Z_OK)
        throw BackupError { QStringLiteral("压缩程序不能启动") };
    QByteArray in(kBlock, Qt::Uninitialized);
    QByteArray buffer(kBlock, Qt::Uninitialized);
    auto pump = [&](int flush) {
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, flush);
            const qint64 made = buffer.size() - z.avail_out;
            if (made > 0 && out.write(buffer.constData(), made) != made) {
                const int error = errno;
                deflateEnd(&z);
                throw BackupError { fileFailureText(out, true, error) };
            }
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    for (const QString &source : sources) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            const int error = errno;
            deflateEnd(&z);
            throw BackupError { fileFailureText(file, false, error) };
        }
        qint64 got;
        while ((got = file.read(in.data(), in.size())) > 0) {
            z.next_in = reinterpret_cast<Bytef *>(in.data());
            z.avail_in = static_cast<uInt>(got);
            pump(Z_NO_FLUSH);
        }
        if (got < 0) {
            const int error = errno;
            deflateEnd(&z);
            throw BackupError { fileFailureText(file, false, error) };
        }
    }
    z.next_in = nullptr;
    z.avail_in = 0;
    pump(Z_FINISH);
    deflateEnd(&z);
    if (!out.flush())
        throw BackupError { fileFailureText(out, true, errno) };
    return out.size();
}

namespace {
// A file of a volume is written under another name (partialName()) and renamed once
// whole and on the disk: a backup broken off while it writes leaves no file a restore
// could take for one of the set's.

// The set's file that a file being written (partial, staged) stands for. A failure names
// it: the operator chose it and sees it on the disk; the names a file has while it is
// written are the program's own.
QString setFileOf(const QString &path)
{
    QString name = path;
    for (const QString &suffix : { partialName({}), stagedName({}) })
        if (name.endsWith(suffix))
            name.chop(suffix.size());
    return name;
}

// A write through `file` failed with the system's error number `error`.
BackupError writeFailure(const QFile &file, int error)
{
    return BackupError { fileFailureText(
        setFileOf(file.fileName()), fileFailureReason(file, true, error), true) };
}

void syncFile(QFile &file)
{
    if (!file.flush())
        throw writeFailure(file, errno);
    if (::fsync(file.handle()) != 0)
        throw BackupError { fileFailureText(setFileOf(file.fileName()), errno, true) };
}

void renameWhole(const QString &partial, const QString &target)
{
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData())
        != 0)
        throw BackupError { fileFailureText(setFileOf(target), errno, true) };
}
} // namespace

void writeFileSynced(const QString &fileName, const QByteArray &data)
{
    const QString partial = partialName(fileName);
    QFile file(partial);
    if (!openLibraryFile(file, QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(data) != data.size())
        throw writeFailure(file, errno);
    syncFile(file);
    file.close();
    renameWhole(partial, fileName);
}

void writeSliceSynced(const QString &source, qint64 offset, qint64 count, const QString &target)
{
    const QString partial = partialName(target);
    QFile in(source);
    QFile out(partial);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(offset))
        throw BackupError { fileFailureText(in, false, errno) };
    if (!openLibraryFile(out, QIODevice::WriteOnly | QIODevice::Truncate))
        throw writeFailure(out, errno);
    QByteArray buffer(kBlock, Qt::Uninitialized);
    while (count > 0) {
        const qint64 got = in.read(buffer.data(), std::min<qint64>(count, buffer.size()));
        if (got <= 0)
            throw BackupError { fileFailureText(in, false, errno) };
        if (out.write(buffer.constData(), got) != got)
            throw writeFailure(out, errno);
        count -= got;
    }
    syncFile(out);
    out.close();
    renameWhole(partial, target);
}

namespace {
// The steps of backup_volume_files.h, a failure thrown naming the set's file.
void settled(int error, const QString &failed)
{
    if (error)
        throw BackupError { fileFailureText(setFileOf(failed), error, true) };
}

void putStagedVolumeInPlace(const QString &folder, int volume)
{
    QString failed;
    settled(lectora::putStagedVolumeInPlace(folder, volume, &failed), failed);
}

void removeUnfinishedStaging(const QString &folder, int volume)
{
    QString failed;
    settled(lectora::removeUnfinishedStaging(folder, volume, &failed), failed);
}

void settleVolume(const QString &folder, int volume)
{
    QString failed;
    settled(lectora::settleVolume(folder, volume, &failed), failed);
}

// A volume from its first file to its last, written beside the volume of the same number
// an earlier backup left in the folder, which stays whole until the new one is: one that
// fails while it is written (a full disk, a write error) is taken back, so the disk
// keeps the old volume and has its room back.
class VolumeInWriting
{
public:
    VolumeInWriting(const QString &folder, int volume)
        : m_folder(folder)
        , m_volume(volume)
    {
        settleVolume(folder, volume);
    }
    ~VolumeInWriting()
    {
        if (m_whole)
            return;
        try {
            removeUnfinishedStaging(m_folder, m_volume);
            if (const QString staged
                = findFileCaseBlind(m_folder, stagedName(manifestFileName(m_volume)));
                !staged.isEmpty())
                QFile::remove(staged);
        } catch (const BackupError &) {
            // The failure that broke the volume off is the one the caller hears of.
        }
    }
    VolumeInWriting(const VolumeInWriting &) = delete;
    VolumeInWriting &operator=(const VolumeInWriting &) = delete;
    void whole() { m_whole = true; }

private:
    QString m_folder;
    int m_volume;
    bool m_whole = false;
};
} // namespace

FreeSpaceProbe diskFreeProbe()
{
    return [](const QString &folder) { return DiskFreeBytes(folder); };
}

bool isNetworkFolder(const QString &folder)
{
    if (folder.startsWith(QLatin1String("//")) || folder.startsWith(QLatin1String("\\\\")))
        return true;
    const QByteArray type = QStorageInfo(folder).fileSystemType().toLower();
    for (const char *network :
        { "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs", "sshfs", "davfs", "afs" })
        if (type == network)
            return true;
    return false;
}

bool holdsAnotherSet(const QString &folder, const QByteArray &compressedManifest)
{
    for (int volume = highestVolumeIn(folder); volume > 0; --volume) {
        const VolumeFiles files = volumeFiles(folder, volume);
        if (!files.whole())
            continue;
        QFile manifest(files.manifest);
        // A manifest that cannot be read may still be a good set's: it is kept all the same.
        if (!manifest.open(QIODevice::ReadOnly) || manifest.size() != compressedManifest.size()
            || manifest.readAll() != compressedManifest)
            return true;
    }
    return false;
}

qint64 usableBytes(qint64 freeBytes)
{
    return freeBytes - 2048;
}

int writeVolumes(const QString &folder, const QByteArray &compressedManifest,
    const QString &streamFile, qint64 compSize, bool network, const VolumeWriting &writing)
{
    auto status = [&](const QString &text) {
        if (writing.status)
            writing.status(text);
    };
    // The manifest of a volume is written after its slice: a folder holds a manifest only
    // beside a whole slice, wherever a backup is broken off. Both are staged beside the
    // old volume and put in its place once whole.
    auto writeVolume = [&](int volume, qint64 offset, qint64 count) {
        VolumeInWriting writingVolume(folder, volume);
        writeSliceSynced(
            streamFile, offset, count, inFolder(folder, stagedName(sliceFileName(volume))));
        syncFolder(folder);
        writeFileSynced(inFolder(folder, stagedName(manifestFileName(volume))), compressedManifest);
        syncFolder(folder);
        writingVolume.whole();
        putStagedVolumeInPlace(folder, volume);
    };
    // What of the stream the disk in the folder takes now: its usable space in whole
    // blocks, as the file system hands them out, with the manifest's blocks kept back. A
    // slice measured against the free space alone may take the blocks its manifest needs.
    auto sliceRoom = [&] {
        const qint64 block = std::max<qint64>(QStorageInfo(folder).blockSize(), 1);
        const qint64 manifestRoom = (compressedManifest.size() + block - 1) / block * block;
        qint64 room = usableBytes(writing.freeBytes(folder)) - manifestRoom;
        if (room > block)
            room -= room % block;
        return room;
    };
    if (network || compSize <= sliceRoom()) {
        status(QStringLiteral("正在备份...请稍侯..."));
        writeVolume(1, 0, compSize);
        return 1;
    }
    const auto ask = [&](const QString &why) {
        if (!writing.askNextDisk || !writing.askNextDisk(why))
            throw BackupError { QStringLiteral("换盘时放弃了备份") };
    };
    qint64 offset = 0;
    int volume = 1;
    for (;;) {
        status(QStringLiteral("正在备份 #%1号盘 ...").arg(volume));
        settleVolume(folder, volume);
        // The set the disk holds stays whole until the new one is: a volume goes beside
        // it only when it is the new set's last.
        if (holdsAnotherSet(folder, compressedManifest) && sliceRoom() < compSize - offset) {
            ask(QStringLiteral("目标盘\"%1\"上有另一次的备份，这次备份的其余部分放在它旁边放不下；"
                               "为保住它，这次备份不写在这张盘上。")
                    .arg(QDir::toNativeSeparators(folder)));
            continue;
        }
        const qint64 count = std::min(compSize - offset, sliceRoom());
        if (count <= 0)
            throw BackupError { QStringLiteral("目标盘上没有空间") };
        writeVolume(volume, offset, count);
        offset += count;
        const qint64 remaining = compSize - offset;
        if (remaining <= 0)
            return volume;
        status(QStringLiteral("换盘 ..."));
        // A disk of 1 MB or more goes on taking slices; a smaller one only when the rest
        // fits on it beside its manifest.
        while (sliceRoom() < remaining && usableBytes(writing.freeBytes(folder)) < 1048576)
            ask({});
        ++volume;
    }
}

struct SetExpander::Private
{
    Private()
    {
        if (inflateInit(&z) != Z_OK)
            throw BackupError { QStringLiteral("压缩程序不能启动") };
    }
    ~Private() { inflateEnd(&z); }

    z_stream z {};
    QFile out;
    int index = -1;
    qint64 left = 0;
};

SetExpander::SetExpander(const BackupManifest &manifest, const QString &targetDir)
    : m_manifest(manifest)
{
    checkManifestConsistent(manifest);
    for (const BackupFileEntry &f : manifest.files)
        m_paths << inFolder(targetDir, f.name.toUpper());
    d = std::make_unique<Private>();
    openNext();
}

SetExpander::~SetExpander() = default;

void SetExpander::openNext()
{
    // Files of length 0 are made at once, in order.
    while (d->left == 0 && d->index + 1 < m_paths.size()) {
        d->out.close();
        ++d->index;
        d->out.setFileName(m_paths.at(d->index));
        if (!openLibraryFile(d->out, QIODevice::WriteOnly | QIODevice::Truncate))
            throw BackupError { fileFailureText(d->out, true, errno) };
        d->left = m_manifest.files.at(d->index).length;
    }
}

void SetExpander::write(const char *data, qint64 size)
{
    while (size > 0) {
        if (d->left == 0)
            throw BackupError { QStringLiteral("备份数据比清单中的 TOTALSIZE 长") };
        const qint64 part = std::min(size, d->left);
        if (d->out.write(data, part) != part)
            throw BackupError { fileFailureText(d->out, true, errno) };
        d->left -= part;
        data += part;
        size -= part;
        m_produced += part;
        openNext();
    }
}

void SetExpander::feed(const char *data, qint64 size)
{
    if (m_consumed + size > m_manifest.COMPSIZE)
        throw BackupError { QStringLiteral("各盘的数据比清单中的 COMPSIZE 多") };
    if (m_ended && size > 0)
        throw BackupError { QStringLiteral("压缩数据结束之后还有数据") };
    m_consumed += size;
    QByteArray buffer(kBlock, Qt::Uninitialized);
    d->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    d->z.avail_in = static_cast<uInt>(size);
    while (d->z.avail_in > 0 && !m_ended) {
        d->z.next_out = reinterpret_cast<Bytef *>(buffer.data());
        d->z.avail_out = static_cast<uInt>(buffer.size());
        const int rc = inflate(&d->z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw BackupError { QStringLiteral("压缩数据已损坏") };
        write(buffer.constData(), buffer.size() - d->z.avail_out);
        if (rc == Z_STREAM_END)
            m_ended = true;
    }
    if (m_ended && d->z.avail_in > 0)
        throw BackupError { QStringLiteral("压缩数据结束之后还有数据") };
}

void SetExpander::finish()
{
    // Whatever inflate still holds comes out before the end is judged.
    if (!m_ended && m_consumed == m_manifest.COMPSIZE) {
        QByteArray buffer(kBlock, Qt::Uninitialized);
        for (;;) {
            d->z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            d->z.avail_out = static_cast<uInt>(buffer.size());
            const int rc = inflate(&d->z, Z_NO_FLUSH);
            write(buffer.constData(), buffer.size() - d->z.avail_out);
            if (rc == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            if (rc != Z_OK || d->z.avail_out != 0)
                break;
        }
    }
    if (d->out.isOpen() && !d->out.flush())
        throw BackupError { fileFailureText(d->out, true, errno) };
    d->out.close();
    if (!m_ended || m_consumed != m_manifest.COMPSIZE || m_produced != m_manifest.TOTALSIZE)
        throw BackupError { QStringLiteral("压缩数据没有在备份清单所说之处结束") };
}

QStringList readVolumes(const QString &folder, const BackupManifest &manifest,
    const QString &targetDir, const VolumeReading &reading)
{
    SetExpander expander(manifest, targetDir);
    QString volumeFolder = folder;
    QByteArray buffer(4096, Qt::Uninitialized);
    for (int volume = 1;; ++volume) {
        if (reading.status)
            reading.status(QStringLiteral("正在装入#%1号盘数据.,请稍侯...").arg(volume));
        QFile slice(volumeFiles(volumeFolder, volume).slice);
        if (slice.fileName().isEmpty() || !slice.open(QIODevice::ReadOnly))
            throw BackupError { QStringLiteral("第%1号盘的数据不能读").arg(volume) };
        qint64 got;
        while ((got = slice.read(buffer.data(), buffer.size())) > 0)
            expander.feed(buffer.constData(), got);
        if (got < 0)
            throw BackupError { fileFailureText(slice, false, errno) };
        if (expander.consumed() >= manifest.COMPSIZE)
            break;
        if (reading.status)
            reading.status(QStringLiteral("换#%1号盘...").arg(volume + 1));
        volumeFolder = reading.nextVolume ? reading.nextVolume(volume + 1) : QString();
        if (volumeFolder.isEmpty())
            throw BackupError { QStringLiteral("换盘时放弃了恢复") };
    }
    expander.finish();
    return expander.files();
}

} // namespace lectora::maintenance
