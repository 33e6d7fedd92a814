#pragma once

#include "platform/operator_error.h"

#include <QString>

namespace lectora {

QString RightStr(const QString &s, int n);
QString StripLeadingZeros(const QString &s);

// Raised by the digit-string routines on a character that is not a decimal digit; its
// callers tell it apart to refuse the number they were given.
struct ConversionError : OperatorError
{
    explicit ConversionError(const QString &digits)
        : OperatorError(QStringLiteral("不是数字：%1").arg(digits))
        , digits(digits)
    { }
    QString digits;
};

// S plus one, same width, carry out of the first digit dropped ("999" gives "000").
// Throws ConversionError when S is empty or holds anything but the digits 0-9.
QString IncNumberString(const QString &s);
// After StripLeadingZeros on both: 3: B has more digits than A; -1: fewer; 1: B is A
// plus one; 2: otherwise. Throws ConversionError on a character other than 0-9.
int CompareNumberStrings(const QString &a, const QString &b);

// Barcodes and card numbers are left-padded with "0" to the configured length; a longer
// text stays as typed. The caller trims what was typed.
QString PadNumber(const QString &typed, int length);

} // namespace lectora
