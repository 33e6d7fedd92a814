#pragma once

#include <QDateTime>
#include <QString>

namespace lectora {

class Clock;

// A new record key: up to 10 base-36 characters from the UTC time of day and date.
// Waits for the next tick of the millisecond counter, so two calls never return the
// same key. Shorter than 10 characters only in the first half hour of a UTC day.
QString NewRecordKey();
QString NewRecordKey(const Clock &clock);
// A record key for a single write at a counter: unique like NewRecordKey's (each key is
// later than the last one made), without waiting for the tick, which only paces callers
// that make keys in a loop.
QString UnpacedRecordKey(const Clock &clock);
// The key for a given UTC moment (the tick supplies the milliseconds); pure.
QString RecordKeyAt(const QDateTime &utc, qint64 tick);

} // namespace lectora
