#include "shell/text_routines.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace lectora {

namespace {

QChar base36Digit(quint32 d)
{
    return d < 10 ? QChar(char16_t(u'0' + d)) : QChar(char16_t(d + 55));
}

void requireDigits(const QString &s)
{
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw ConversionError { s };
    }
}

// Adds one with the carry running leftwards; the carry out of the first digit is kept
// as a leading "1" only when asked.
QString plusOne(QString s, bool keepCarry)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s.at(i) != QLatin1Char('9')) {
            s[i] = QChar(char16_t(s.at(i).unicode() + 1));
            return s;
        }
        s[i] = QLatin1Char('0');
    }
    return keepCarry ? QLatin1Char('1') + s : s;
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

QString LeftStr(const QString &s, int n)
{
    return n <= 0 ? QString() : s.left(n);
}

QString RightStr(const QString &s, int n)
{
    return n <= 0 ? QString() : s.right(n);
}

QString Blanks(int n)
{
    return n <= 0 ? QString() : QString(n, QLatin1Char(' '));
}

QString RepeatStr(const QString &s, int n)
{
    return n <= 0 ? QString() : s.repeated(n);
}

QString ReplaceAll(const QString &s, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return s;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(oldText, from);
        if (at < 0)
            break;
        result += QStringView(s).mid(from, at - from);
        result += newText;
        from = at + oldText.size();
    }
    result += QStringView(s).mid(from);
    return result;
}

int CountChar(const QString &s, QChar ch)
{
    return int(s.count(ch));
}

QString StripLeadingZeros(const QString &s)
{
    const QString t = s.trimmed();
    qsizetype i = 0;
    while (i < t.size() && t.at(i) == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

QString IncNumberString(const QString &s)
{
    // An empty text has no last digit to add to, which is a conversion error too.
    if (s.isEmpty())
        throw ConversionError { s };
    requireDigits(s);
    return plusOne(s, false);
}

int CompareNumberStrings(const QString &a, const QString &b)
{
    const QString x = StripLeadingZeros(a);
    const QString y = StripLeadingZeros(b);
    requireDigits(x);
    requireDigits(y);
    if (y.size() > x.size())
        return 3;
    if (y.size() < x.size())
        return -1;
    return plusOne(x, true) == y ? 1 : 2;
}

qint64 FileSizeOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

int DeleteFilesByMask(const QString &mask)
{
    const QFileInfo maskInfo(mask);
    QString pattern = maskInfo.fileName();
    // "*.*" means every entry, also those without an extension.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    if (pattern.isEmpty())
        return 0;
    // Without QDir::CaseSensitive the wildcard is matched case-blind.
    const QDir dir(maskInfo.path(), pattern, QDir::NoSort,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        QFile::remove(entry.filePath());
    }
    return int(entries.size());
}

qint64 DiskFreeBytes(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

QString PadNumber(const QString &typed, int length)
{
    return typed.size() >= length ? typed : typed.rightJustified(length, QLatin1Char('0'));
}

} // namespace lectora
