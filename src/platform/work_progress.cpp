/*
 * Keeps the installed watcher in one file-level pointer. Each WorkProgress takes the watcher
 * installed when it is made, begins on it, and ends on that same watcher, so a later
 * setWorkWatcher() does not touch work already running.
 */
#include "platform/work_progress.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lectora {

namespace {
WorkWatcher *g_watcher = nullptr;
} // namespace

void setWorkWatcher(WorkWatcher *watcher)
{
    g_watcher = watcher;
}

WorkWatcher *workWatcher()
{
    return g_watcher;
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

WorkProgress::WorkProgress(QString pattern)
    : m_pattern(std::move(pattern))
    , m_watcher(g_watcher)
{
    if (m_watcher)
        m_watcher->begin();
}

WorkProgress::~WorkProgress()
{
    if (m_watcher)
        m_watcher->end();
}

void WorkProgress::step(qint64 done, qint64 total)
{
    if (!m_watcher || !m_watcher->due())
        return;
    QString text = m_pattern;
    text.replace(QLatin1String("%1"), QString::number(done));
    // With the default total of -1, a "%2" in the pattern stays as written.
    if (total >= 0)
        text.replace(QLatin1String("%2"), QString::number(total));
    m_watcher->progress(text);
}

} // namespace lectora
