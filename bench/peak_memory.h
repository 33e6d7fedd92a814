#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>
#include <sys/resource.h>

namespace lectora {

// The process's peak resident memory so far, in kilobytes.
inline long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Starts the peak of resident memory over from what is resident now, so that the peak
// of one step can be read apart from the steps before (Linux only; false elsewhere).
inline bool restartPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The peak of resident memory since the last restartPeak(), in kilobytes; -1 when the
// system does not tell.
inline long peakKbSinceRestart()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The process's resident memory now, in kilobytes; -1 when the system does not tell.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The heap memory in use now (allocated and not freed), in kilobytes: unlike resident
// memory it grows with what is kept even while freed memory is still there to reuse.
inline long heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

} // namespace lectora
