#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace lectora {

// Replaces the file with `bytes` in one step. Every write and the final flush are
// checked before the new file takes the old one's place, so a full disk or a failing
// device keeps the old file and reports failure. `permissions`, when given, are set on
// the new file before anything is written into it; otherwise it keeps the old file's.
// A file whose permissions let nobody write it is read-only and is not replaced.
bool replaceFileContents(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

// As replaceFileContents(); 0 when the file was replaced, else the system's error number
// of the step that failed (ENOSPC for a full disk, EROFS for a read-only disk, EPERM for a
// read-only or immutable file, EACCES for no right to it or its folder), which
// fileFailureReason() (file_failure.h) tells the operator.
int replaceFileContentsOrError(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

// Reads the whole file; 0 when it was read, else the system's error number (ENOENT when
// there is no such file, EACCES when the account may not read it, EISDIR for a folder).
int readFileContents(const QString &fileName, QByteArray *bytes);

} // namespace lectora
