#pragma once

#include "platform/backup_volume_files.h"
#include "platform/operator_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lectora::maintenance {

// A backup set: per volume n the manifest "disk" + n (a zlib stream of the GBK manifest
// text) and "TRBACK" + n + ".TSB", the n-th slice of one zlib stream (level 1) of the
// backed-up files concatenated in manifest order.

// A fault of a set or of writing one: the operator's failure, in Chinese, naming the file
// or the value. Its own type because the backup window tells a damaged set apart from a
// failure of the library.
struct BackupError : OperatorError
{
    using OperatorError::OperatorError;
};

// Sizes are signed 32-bit numbers in the manifest: a set holds at most this many bytes
// before and after compression.
constexpr qint64 kMaxSetBytes = 2147483647;

struct BackupFileEntry
{
    QString name; // table name + ".DB"
    QString description;
    qint64 length = 0;
};

struct BackupManifest
{
    QString CZY; // operator code "-" operator name
    QString BACKUPTIME; // "YYYY-MM-DD HH:MM:SS"
    QList<BackupFileEntry> files;
    qint64 FILECOUNT = 0;
    qint64 TOTALSIZE = 0;
    qint64 COMPSIZE = 0;

    // The manifest text: GBK, lines ending in CR LF, entries in their fixed order.
    QByteArray text() const;
    // Reads a manifest text the way a profile file is read (case-blind section and keys).
    // FILE entries are read from FILE1 on while they exist.
    static BackupManifest parse(const QByteArray &text);
};

// BACKUPTIME begins with three positive whole numbers separated by "-", "-" and a blank.
bool CheckBackupTime(const BackupManifest &manifest);
// A later volume: BACKUPTIME not empty, FILECOUNT, TOTALSIZE and COMPSIZE as the first.
bool CheckSameBackupSet(const BackupManifest &first, const BackupManifest &other);
// Everything a restore relies on before it expands a byte: the sizes within the format,
// FILECOUNT entries of plain table-file names ("NAME.DB"), no table named twice, whose
// lengths add up to TOTALSIZE. Throws BackupError.
void checkManifestConsistent(const BackupManifest &manifest);

// zlib (RFC 1950) at level 1, and its expansion; expansion throws BackupError on a
// damaged stream or one that would expand beyond `limit` bytes.
QByteArray compressBytes(const QByteArray &bytes);
QByteArray expandBytes(const QByteArray &stream, qint64 limit = 1 << 20);

// Reads and expands the manifest of volume `volume` in `folder`; throws BackupError.
BackupManifest readVolumeManifest(const QString &folder, int volume);

// Compresses the files in order into one zlib stream at level 1 written to `target`;
// returns the stream's length. Throws BackupError.
qint64 compressFiles(const QStringList &sources, const QString &target);

// Writes `data` to `fileName` (replacing it) and flushes it to the disk; the file gets its
// name only once it is whole.
void writeFileSynced(const QString &fileName, const QByteArray &data);
// Writes bytes [offset, offset + count) of `source` to `target` (replacing it) and
// flushes it to the disk; the file gets its name only once it is whole.
void writeSliceSynced(const QString &source, qint64 offset, qint64 count, const QString &target);

// The folder `folder` holds a whole volume of a set other than the one whose manifest is
// `compressedManifest`.
bool holdsAnotherSet(const QString &folder, const QByteArray &compressedManifest);

// Bytes that may be written to `folder`, measured as the program measures a disk.
using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
FreeSpaceProbe diskFreeProbe();
// Network folders take the set as one volume without a space check.
bool isNetworkFolder(const QString &folder);

// What writing the volumes needs of the operator.
struct VolumeWriting
{
    FreeSpaceProbe freeBytes;
    // "请换盘！": true when the operator put in the next disk, false to give up. `why` is
    // empty for a full disk, else what keeps the set off the disk in the folder.
    std::function<bool(const QString &why)> askNextDisk;
    std::function<void(const QString &)> status;
};

// The room a disk leaves for a slice: its free bytes less 2048.
qint64 usableBytes(qint64 freeBytes);
// Writes the set's volumes to `folder`; `network` takes it as one volume. Each volume is
// written beside the one of its number already there, which it replaces only once it is
// whole and on the disk. A disk that holds another set takes a volume only when all the
// rest of the set fits beside that set: the last good set is never split up before the new
// one is whole; else the next disk is asked for. Returns the number of volumes written;
// throws BackupError on a write error or when the operator gives up at a disk change (the
// volumes written stay).
int writeVolumes(const QString &folder, const QByteArray &compressedManifest,
    const QString &streamFile, qint64 compSize, bool network, const VolumeWriting &writing);

// Expands a set's stream as its slices arrive and writes the files of its manifest into
// a folder. The manifest must be consistent; anything beyond it (more bytes, a stream
// that ends early or late, a bad checksum) throws BackupError.
class SetExpander
{
public:
    SetExpander(const BackupManifest &manifest, const QString &targetDir);
    ~SetExpander();
    SetExpander(const SetExpander &) = delete;
    SetExpander &operator=(const SetExpander &) = delete;

    void feed(const char *data, qint64 size);
    // After the last slice: the stream ended with its checksum, COMPSIZE bytes were read
    // and TOTALSIZE bytes written.
    void finish();
    qint64 consumed() const { return m_consumed; }
    // The expanded files, in manifest order.
    QStringList files() const { return m_paths; }

private:
    void write(const char *data, qint64 size);
    void openNext();

    struct Private;
    std::unique_ptr<Private> d;
    BackupManifest m_manifest;
    QStringList m_paths;
    qint64 m_consumed = 0;
    qint64 m_produced = 0;
    bool m_ended = false;
};

// What reading the volumes needs of the operator.
struct VolumeReading
{
    // Asked for volume n (2, 3, ...): the folder holding it once the operator put in a
    // fitting disk, or empty to give up. The callback checks the volume belongs to the set.
    std::function<QString(int volume)> nextVolume;
    std::function<void(const QString &)> status;
};

// Joins the slices of the set whose first volume is in `folder` and expands them into
// `targetDir`; returns the expanded files in manifest order. Throws BackupError.
QStringList readVolumes(const QString &folder, const BackupManifest &manifest,
    const QString &targetDir, const VolumeReading &reading);

} // namespace lectora::maintenance
