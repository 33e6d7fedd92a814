#include "shell/text_routines.h"

namespace lectora {

namespace {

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

QString RightStr(const QString &s, int n)
{
    return n <= 0 ? QString() : s.right(n);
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

QString PadNumber(const QString &typed, int length)
{
    return typed.size() >= length ? typed : typed.rightJustified(length, QLatin1Char('0'));
}

} // namespace lectora
