#include "shell/printed_code.h"

#include <QSet>

#include <algorithm>

namespace lectora {

namespace {

bool isAllDigits(const QString &text)
{
    return !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString withCheckDigit(const QString &digits)
{
    return digits + QChar(u'0' + gs1CheckDigit(digits));
}

// A code drawn after leading zeros were put before it: the zeros beyond `length` dropped
// again; empty when something other than a zero stands there.
QString withoutPadding(const QString &body, int length)
{
    if (body.size() <= length)
        return body;
    const qsizetype extra = body.size() - length;
    for (qsizetype i = 0; i < extra; ++i)
        if (body.at(i) != u'0')
            return {};
    return body.mid(extra);
}

} // namespace

int gs1CheckDigit(const QString &digits)
{
    if (!isAllDigits(digits))
        return -1;
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += weight * (digits.at(i).unicode() - u'0');
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

QString interleavedDigits(const QString &digits)
{
    return digits.size() % 2 != 0 ? QLatin1Char('0') + digits : digits;
}

QString itf14Digits(const QString &digits)
{
    QString drawn = digits;
    if (drawn.size() == 12 && isAllDigits(drawn))
        drawn = withCheckDigit(drawn);
    if (drawn.size() == 13)
        drawn.prepend(QLatin1Char('0'));
    return drawn;
}

QString eanDigits(const QString &digits)
{
    if ((digits.size() == 12 || digits.size() == 7) && isAllDigits(digits))
        return withCheckDigit(digits);
    return digits;
}

QString zeroPadded(const QString &code, int minimum)
{
    if (code.size() >= minimum)
        return code;
    return QString(minimum - code.size(), QLatin1Char('0')) + code;
}

QString codeOfPrintedForm(const QString &scanned, int length)
{
    if (!isAllDigits(scanned) || length <= 0)
        return {};
    // Each kind's body read off the scan, taken only where drawing it again gives back
    // exactly what was scanned. The label maker makes a code up to an EAN's or ITF-14's
    // least length with zeros, which are dropped again; Interleaved 2 of 5 draws the code
    // as it is, so its body is a whole code.
    QSet<QString> codes;
    const auto take = [&](const QString &body, const QString &drawn) {
        if (drawn != scanned)
            return;
        const QString code = withoutPadding(body, length);
        if (!code.isEmpty())
            codes.insert(zeroPadded(code, length));
    };
    if (scanned.size() == length + 1 && scanned.startsWith(QLatin1Char('0')))
        take(scanned.mid(1), interleavedDigits(scanned.mid(1)));
    if (scanned.size() == 14)
        take(scanned.mid(1, 12), itf14Digits(scanned.mid(1, 12)));
    if (scanned.size() == 13 || scanned.size() == 8)
        take(scanned.left(scanned.size() - 1), eanDigits(scanned.left(scanned.size() - 1)));
    if (codes.size() != 1)
        return {};
    // A form no longer than the code itself is the code as typed, not a label's.
    return scanned.size() > length ? *codes.cbegin() : QString();
}

} // namespace lectora
