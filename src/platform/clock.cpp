#include "platform/clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace lectora {

namespace {

std::atomic<Clock *> g_installedClock { nullptr };

} // namespace

QDateTime Clock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 Clock::msTick() const
{
    // Started once; QElapsedTimer uses the monotonic clock, so the tick never goes back
    // when the wall clock is set.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

Clock &Clock::current()
{
    static Clock systemClock;
    Clock *installed = g_installedClock.load();
    return installed ? *installed : systemClock;
}

void Clock::install(Clock *clock)
{
    g_installedClock.store(clock);
}

QDateTime Clock::nextKeyMoment() const
{
    qint64 ms = nowUtc().toMSecsSinceEpoch();
    if (ms <= m_lastKeyMs)
        ms = m_lastKeyMs + 1;
    m_lastKeyMs = ms;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace lectora
