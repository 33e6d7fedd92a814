/*
 * Formats numbers by a picture of up to three sections split at ";" outside quotes (positive,
 * negative, zero), made of quoted or plain literals, "0" and "#" placeholders, "." and ",". A
 * number is first turned into digit strings, and rounding and padding work on that text, so no
 * binary error shows. displayText picks by the variant's type between these and the date and time
 * formats.
 */
#include "platform/report/number_format.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <limits>

namespace lectora::report {

namespace {

// A non-negative decimal number as digit strings: no leading zeros in `whole` (empty for
// zero), no trailing zeros in `fraction`.
struct Decimal
{
    QString whole;
    QString fraction;

    bool isZero() const { return whole.isEmpty() && fraction.isEmpty(); }

    // Keeps the invariant isZero() relies on: zero has an empty whole and an empty fraction.
    void normalise()
    {
        int lead = 0;
        while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
            ++lead;
        whole.remove(0, lead);
        int end = fraction.size();
        while (end > 0 && fraction.at(end - 1) == QLatin1Char('0'))
            --end;
        fraction.truncate(end);
    }

    // Rounds half away from zero to `decimals` fraction digits.
    void round(int decimals)
    {
        if (fraction.size() <= decimals)
            return;
        // Example: whole "12", fraction "995", decimals 2: "12"+"99" carries to "1300", giving
        // whole "13" and fraction "00", which normalise empties.
        const bool up = fraction.at(decimals) >= QLatin1Char('5');
        fraction.truncate(decimals);
        if (up) {
            QString digits = whole + fraction;
            int i = digits.size() - 1;
            for (; i >= 0; --i) {
                if (digits.at(i) == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                } else {
                    digits[i] = QChar(digits.at(i).unicode() + 1);
                    break;
                }
            }
            // A carry past every digit adds one: "99.96" to 1 decimal gives "999", then "1000",
            // whole "100".
            if (i < 0)
                digits.prepend(QLatin1Char('1'));
            whole = digits.left(digits.size() - decimals);
            fraction = digits.right(decimals);
        }
        normalise();
    }
};

Decimal decimalOf(double magnitude)
{
    // 15 significant digits: what a double holds reliably, so binary noise is gone
    // before any rounding to the picture's decimals.
    const QString text = QString::number(magnitude, 'e', 14);
    const int e = text.indexOf(QLatin1Char('e'));
    QString digits = text.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = text.mid(e + 1).toInt();
    Decimal d;
    if (exponent >= 0) {
        // Example: 1e20 has 15 digits but needs 21 before the point, so zeros are appended.
        if (digits.size() < exponent + 1)
            digits += QString(exponent + 1 - digits.size(), QLatin1Char('0'));
        d.whole = digits.left(exponent + 1);
        d.fraction = digits.mid(exponent + 1);
    } else {
        // Example: 0.05 has exponent -2, so one zero goes before the digits: fraction "05".
        d.fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    d.normalise();
    return d;
}

Decimal decimalOf(quint64 magnitude)
{
    Decimal d;
    d.whole = QString::number(magnitude);
    d.normalise();
    return d;
}

struct Picture
{
    QString prefix;
    QString suffix;
    bool thousands = false;
    int minWhole = 0; // integer digits always written
    int maxDecimals = 0;
    int minDecimals = 0;
};

// Splits at ";" outside quotes.
QStringList sections(const QString &picture)
{
    QStringList result;
    QString current;
    QChar quote;
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            result << current;
            current.clear();
            continue;
        }
        current += c;
    }
    result << current;
    return result;
}

Picture parse(const QString &section)
{
    Picture p;
    bool seenDigit = false;
    bool afterPoint = false;
    bool seenZero = false;
    // Whole placeholders count from the first "0" on, so "#0#" requires two digits and "##0" one.
    int wholePlaceholdersFromZero = 0;
    int decimalIndex = 0;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = section.indexOf(c, i + 1);
            const int end = close < 0 ? section.size() : close;
            (seenDigit ? p.suffix : p.prefix) += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (afterPoint) {
                ++decimalIndex;
                p.maxDecimals = decimalIndex;
                if (c == QLatin1Char('0'))
                    p.minDecimals = decimalIndex;
            } else {
                if (c == QLatin1Char('0'))
                    seenZero = true;
                if (seenZero)
                    ++wholePlaceholdersFromZero;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            seenDigit = true;
        } else if (c == QLatin1Char(',')) {
            p.thousands = true;
        } else {
            (seenDigit ? p.suffix : p.prefix) += c;
        }
    }
    // Example: "#,#00.0#" gives thousands, minWhole 2, minDecimals 1, maxDecimals 2.
    p.minWhole = wholePlaceholdersFromZero;
    return p;
}

QString apply(const Picture &p, Decimal d, bool minus)
{
    d.round(p.maxDecimals);
    QString whole = d.whole;
    if (whole.size() < p.minWhole)
        whole.prepend(QString(p.minWhole - whole.size(), QLatin1Char('0')));
    if (p.thousands) {
        // Example: "1234567" takes commas at 4 and then at 1: "1,234,567".
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    }
    QString fraction = d.fraction;
    if (fraction.size() < p.minDecimals)
        fraction += QString(p.minDecimals - fraction.size(), QLatin1Char('0'));
    QString number = whole;
    if (!fraction.isEmpty())
        number += QLatin1Char('.') + fraction;
    // Tested after rounding, so -0.004 with "0.00" comes out "0.00", without a minus.
    const bool writtenAsZero = d.isZero();
    return (minus && !writtenAsZero ? QStringLiteral("-") : QString()) + p.prefix + number
        + p.suffix;
}

QString format(const QString &picture, const Decimal &magnitude, bool negative)
{
    const QStringList parts = sections(picture);
    // The zero section is taken only when the magnitude itself is zero, not when it merely rounds
    // to zero.
    if (magnitude.isZero() && parts.size() >= 3 && !parts.at(2).isEmpty())
        return apply(parse(parts.at(2)), magnitude, false);
    // A negative section writes its own sign, so "0;(0)" turns -5 into "(5)".
    if (negative && parts.size() >= 2 && !parts.at(1).isEmpty())
        return apply(parse(parts.at(1)), magnitude, false);
    // With no negative section the minus goes before the prefix.
    return apply(parse(parts.at(0)), magnitude, negative);
}

} // namespace

QString formatNumeric(const QString &picture, double value)
{
    // NaN and infinities take no picture.
    if (!std::isfinite(value))
        return QString::number(value);
    if (picture.isEmpty())
        return QString::number(value, 'g', 15);
    return format(picture, decimalOf(std::fabs(value)), value < 0);
}

QString formatNumeric(const QString &picture, qint64 value)
{
    if (picture.isEmpty())
        return QString::number(value);
    const quint64 magnitude
        = value < 0 ? quint64(0) - quint64(value) : quint64(value); // safe for the minimum
    return format(picture, decimalOf(magnitude), value < 0);
}

QString displayText(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return formatNumeric(format, value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        // Values above the qint64 range go through double, exact only to about 15 digits.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return formatNumeric(format, value.toLongLong());
        return formatNumeric(format, value.toDouble());
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumeric(format, value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    case QMetaType::QTime:
        return value.toTime().toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(
            format.isEmpty() ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : format);
    // Byte arrays show as empty text.
    case QMetaType::QByteArray:
        return {};
    default:
        return value.toString();
    }
}

} // namespace lectora::report
