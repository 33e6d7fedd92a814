#pragma once

#include <QDateTime>
#include <QString>

#include <stdexcept>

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

QString LeftStr(const QString &s, int n);
QString RightStr(const QString &s, int n);
QString Blanks(int n);
QString RepeatStr(const QString &s, int n);
QString ReplaceAll(const QString &s, const QString &oldText, const QString &newText);
int CountChar(const QString &s, QChar ch);
QString StripLeadingZeros(const QString &s);

// Raised by the digit-string routines on a character that is not a decimal digit.
struct ConversionError : std::runtime_error
{
    explicit ConversionError(const QString &digits)
        : std::runtime_error(QStringLiteral("不是数字：%1").arg(digits).toStdString())
        , text(digits)
    { }
    QString text;
};

// S plus one, same width, carry out of the first digit dropped ("999" gives "000").
// Throws ConversionError when S is empty or holds anything but the digits 0-9.
QString IncNumberString(const QString &s);
// After StripLeadingZeros on both: 3: B has more digits than A; -1: fewer; 1: B is A
// plus one; 2: otherwise. Throws ConversionError on a character other than 0-9.
int CompareNumberStrings(const QString &a, const QString &b);

// Size in bytes; 0 when the file does not exist.
qint64 FileSizeOf(const QString &fileName);
// Deletes the entries of a directory that match the wildcard mask ("dir/*.tmp");
// returns how many matched (matching sub-directories are counted, not removed). Hidden
// entries are included; the wildcard is matched case-blind, and "*.*" takes every name.
int DeleteFilesByMask(const QString &mask);
// Bytes this program may still write on the file system that holds `path`, in full
// (no 32-bit limit); -1 when it cannot be queried.
qint64 DiskFreeBytes(const QString &path);

// Barcodes and card numbers are left-padded with "0" to the configured length; a longer
// text stays as typed. The caller trims what was typed.
QString PadNumber(const QString &typed, int length);

} // namespace lectora
