#pragma once

#include <QFileDevice>
#include <QString>

namespace lectora {

// Every reason the operator reads for a file that failed is made here, in Chinese, whatever
// the locale of the machine: the system's own texts would be English on most of them.

// The reason for the system's error number `error` of a read (`writing` false) or a write
// of a file: "磁盘已满", "文件是只读的", "本账户无权读它"…
QString fileFailureReason(int error, bool writing);

// The reason for a failure of kind `kind` that the system gave no number for.
QString fileFailureReason(QFileDevice::FileError kind, bool writing);

// The reason a read or a write through `file` failed. `error` is the system's error number
// read at once after the failing call (0 when none was read); it is taken where it agrees
// with the kind of failure the device reports, else the kind says why, and for a file that
// would not open the file and its folder are looked at again.
QString fileFailureReason(const QFileDevice &file, bool writing, int error = 0);

// The sentence naming the file: "文件“/库/a.txt”写不进去，磁盘已满。"
QString fileFailureText(const QString &fileName, const QString &reason, bool writing);
QString fileFailureText(const QString &fileName, int error, bool writing);
QString fileFailureText(const QFileDevice &file, bool writing, int error = 0);
// What keeps this account from reading and writing `fileName` (its rights, or those of a
// folder on its way) and who may let it in, in a sentence or two: the owner where the
// rights shut out the owner itself (this account), a group where joining it is the way in,
// else the administrator giving the right (also where nothing is seen to be in the way:
// rights kept beyond the modes).
QString accessAdvice(const QString &fileName);

// The sentence for a folder that could not be made: "文件夹“/opt/x”建不起来，磁盘已满。"
QString folderFailureText(const QString &folder, int error);

} // namespace lectora
