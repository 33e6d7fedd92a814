#include "shell/record_keys.h"

#include "platform/clock.h"

namespace lectora {

namespace {

QChar base36Digit(quint32 d)
{
    return d < 10 ? QChar(char16_t(u'0' + d)) : QChar(char16_t(d + 55));
}

} // namespace

QString NewRecordKey()
{
    return NewRecordKey(Clock::current());
}

QString NewRecordKey(const Clock &clock)
{
    // Waiting for the next tick paces callers that make keys in a loop. The key itself is
    // taken from the UTC moment to the millisecond, kept later than the last key's, so a
    // key never repeats (a tick counter and the wall-clock seconds need not turn over
    // together, which could give one key twice across a second boundary).
    const qint64 start = clock.msTick();
    while (clock.msTick() == start) { }
    return UnpacedRecordKey(clock);
}

QString UnpacedRecordKey(const Clock &clock)
{
    const QDateTime moment = clock.nextKeyMoment();
    return RecordKeyAt(moment, moment.time().msec());
}

QString RecordKeyAt(const QDateTime &utc, qint64 tick)
{
    const QDateTime t = utc.toUTC();
    const QDate date = t.date();
    const QTime time = t.time();
    const quint32 ms = quint32(((tick % 1000) + 1000) % 1000);
    quint32 v = quint32(time.hour() * 3600 + time.minute() * 60 + time.second()) * 1000u + ms;
    QString key;
    while (v > 36) {
        key.prepend(base36Digit(v % 36));
        v /= 36;
    }
    v += (quint32(date.year() * 12 + date.month()) * 31u + quint32(date.day())) * 100u;
    while (v > 0) {
        key.prepend(base36Digit(v % 36));
        v /= 36;
    }
    return key.right(10);
}

} // namespace lectora
