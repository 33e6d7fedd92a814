#pragma once

#include <QDateTime>

namespace lectora {

// Everything that reads the time (record keys, working-date defaults, time stamps)
// goes through the current clock, so tests can fix it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const;
    // A millisecond counter that only moves forward.
    virtual qint64 msTick() const;

    QDateTime nowLocal() const { return nowUtc().toLocalTime(); }
    QDate today() const { return nowLocal().date(); }

    // The moment of the next record key: now, but always later than the last key this
    // clock gave, so keys never repeat, also across a second boundary or a clock step.
    QDateTime nextKeyMoment() const;

    static Clock &current();
    // Installs `clock` (not owned) as the current clock; nullptr restores the system one.
    static void install(Clock *clock);

private:
    mutable qint64 m_lastKeyMs = 0;
};

} // namespace lectora
