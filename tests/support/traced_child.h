#pragma once

// This test program run again as a child under strace, doing the task its environment
// variable `variable` names (its lines): killed at a chosen system call, or traced.

#include <QString>
#include <QStringList>

namespace lectora::test {

// Runs the child doing `task`, killed at the `killAt`-th call of `syscall` (none when 0).
// Returns the child's exit code, 128 + 9 when it was killed, -1 when it did not end.
int runChild(const QString &variable, const QStringList &task, const QString &syscall, int killAt);

// Runs the child doing `task`, strace writing to `trace` every call in `calls` it makes,
// each descriptor shown with its file's path. Returns the child's exit code, -1 when it
// did not end.
int traceChild(
    const QString &variable, const QStringList &task, const QString &calls, const QString &trace);

// What a trace shows of the files in `folder`: each file's bytes reach the disk (fsync)
// after its last write and before it takes a name there, and each name given is followed
// by a flush of the folder. The faults found, one a line.
QStringList unsyncedRenames(const QString &trace, const QString &folder);

} // namespace lectora::test
