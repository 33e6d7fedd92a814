#pragma once

#include <sys/resource.h>

namespace lectora {

// The process's peak resident memory so far, in kilobytes.
inline long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace lectora
