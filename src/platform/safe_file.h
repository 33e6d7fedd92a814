#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace lectora {

// The one way a file is written whole: the new contents go into a temporary file beside
// it, every write is checked, the temporary is flushed to the disk and checked whole, and
// only then does it take the old file's name, the folder flushed after it. Until then, and
// whenever a step fails, the old file stays as it was, byte for byte. A file whose
// permissions let nobody write it is read-only and is not replaced, by any account. The
// temporary is named as unfinished (isUnfinishedName()): one a killed writer left goes at
// the next write of its file.
//
// Errors are the system's error numbers (ENOSPC for a full disk, EROFS for a read-only
// disk, EPERM for a read-only file, EACCES for no right to it or its folder), which
// fileFailureReason() (file_failure.h) tells the operator; 0 is success.
class WholeFileWriter
{
public:
    // `permissions`, when given, are the new file's; otherwise it keeps the old file's.
    explicit WholeFileWriter(const QString &fileName, QFileDevice::Permissions permissions = {});
    // Removes the temporary file unless it was committed.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Makes the temporary file; 0 or why it cannot be made, or why the old file may not be
    // replaced.
    int open();
    // The temporary file's name, for a writer that opens a file by its name (a printer, the
    // workbook library): whatever it writes there is checked by commit().
    QString temporaryName() const;
    // The temporary file's descriptor (its mode or group may be set on it).
    int handle() const;
    // The temporary file as a device for a writer that writes to one: every write is
    // checked; the first that fails fails the commit with its reason.
    QIODevice &device();
    // Writes `bytes` to the temporary file; 0 or the error number.
    int write(const QByteArray &bytes);
    // Flushes the temporary to the disk, checks it with `whole` (given its name; a check
    // that fails is taken for a disk that took less than was written), puts it in the old
    // file's place and flushes the folder; 0 or the error number, the old file kept.
    int commit(const std::function<bool(const QString &temporary)> &whole = {});
    // Removes the temporary file; the old one stays.
    void cancel();

    const QString &fileName() const { return m_fileName; }

private:
    class Device;
    int writeCounted(const char *data, qint64 size);

    QString m_fileName;
    QFileDevice::Permissions m_permissions;
    QByteArray m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    // Holds the temporary while it is this writer's (removeUnfinishedFiles()).
    int m_lockFd = -1;
    int m_error = 0;
    bool m_open = false;
    // Bytes written through this writer, which the file on the disk must hold.
    bool m_counted = false;
    qint64 m_written = 0;
    std::unique_ptr<Device> m_device;
};

// Extends a file at its end, every write checked. Unless commit() has flushed what was
// added to the disk, it is taken back: the file is cut to its old length, or removed when
// this made it. A read-only file (no write permission for anyone) is not extended.
class AppendingFile
{
public:
    explicit AppendingFile(const QString &fileName);
    // Takes back what was added unless it was committed.
    ~AppendingFile();
    AppendingFile(const AppendingFile &) = delete;
    AppendingFile &operator=(const AppendingFile &) = delete;

    // Opens the file, or makes it; 0 or the error number.
    int open();
    int handle() const { return m_fd; }
    // Appends `bytes`; 0 or the error number (what the disk took of them stays until
    // takeBack()).
    int append(const QByteArray &bytes);
    // Flushes what was added to the disk; 0 or the error number.
    int commit();
    // Cuts the file back to its length before open() (removes it when open() made it);
    // 0 or the error number when it could not be, the added bytes then left in it.
    int takeBack();

    bool existed() const { return m_existed; }
    qint64 oldLength() const { return m_oldLength; }
    // The bytes added so far that the disk took.
    qint64 added() const { return m_added; }
    const QString &fileName() const { return m_fileName; }

private:
    QString m_fileName;
    int m_fd = -1;
    bool m_existed = false;
    bool m_done = false;
    // The length read when the file was opened: nothing is cut without it.
    bool m_lengthRead = false;
    qint64 m_oldLength = 0;
    qint64 m_added = 0;
};

// The temporary files of WholeFileWriter are named "<file>.unfinished-" and eight small
// letters or digits. True when `name` is one (of the file `fileName`, when not empty).
bool isUnfinishedName(const QString &name, const QString &fileName = {});
// Removes from `folder` the temporary files of WholeFileWriter (of the file `fileName`
// only, when not empty) that no running writer holds: those a killed writer left. Only
// names of that exact form are touched; one a file system cannot lock stays.
void removeUnfinishedFiles(const QString &folder, const QString &fileName = {});

// Flushes `folder` to the disk, so that the names just given or taken in it survive a
// power cut; 0 or the error number (none for a file system that cannot flush a folder).
int flushFolder(const QString &folder);

// Writes a whole file through WholeFileWriter in one step; 0 or the error number (left in
// errno too by the bool form).
bool replaceFileContents(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions = {});
int replaceFileContentsOrError(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

// Checks of a file written whole by an outside writer, which may report success for a file
// the disk took only part of: the structure a reader needs from its last byte back.
// A PDF: its header, the cross-reference table its trailer points at, "%%EOF" at the end.
bool isWholePdf(const QString &fileName);
// A ZIP archive (.xlsx, .odt): its end record and its central directory right before it.
bool isWholeZip(const QString &fileName);

// Reads the whole file; 0 when it was read, else the system's error number (ENOENT when
// there is no such file, EACCES when the account may not read it, EISDIR for a folder).
int readFileContents(const QString &fileName, QByteArray *bytes);

} // namespace lectora
