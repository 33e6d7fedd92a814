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

    static Clock &current();
    // Installs `clock` (not owned) as the current clock; nullptr restores the system one.
    static void install(Clock *clock);
};

} // namespace lectora
