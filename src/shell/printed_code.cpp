#include "shell/printed_code.h"

#include "platform/ini_file.h"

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

LabelForm libraryLabelForm(const QString &settingsFile)
{
    const IniFile ini(settingsFile);
    return labelFormOf(ini.readInteger(kLabelKindSection, kLabelKindKey, kDefaultLabelKind),
        ini.readInteger(kLabelKindSection, kLabelLengthKey, kDefaultLabelLength));
}

QString codeOfPrintedForm(const QString &scanned, int length, LabelForm form)
{
    if (!isAllDigits(scanned) || length <= 0 || scanned.size() <= length)
        return {};
    // The body read off the scan is taken only where drawing it again gives back exactly
    // what was scanned. The label maker makes a code up to an EAN's or ITF-14's least
    // length with zeros, which are dropped again; Interleaved 2 of 5 draws the code as it
    // is, so its body is a whole code.
    QString body;
    switch (form) {
    case LabelForm::AsItself:
        return {};
    case LabelForm::Interleaved:
        if (scanned.size() != length + 1 || interleavedDigits(scanned.mid(1)) != scanned)
            return {};
        body = scanned.mid(1);
        break;
    case LabelForm::Itf14:
        if (scanned.size() != 14 || itf14Digits(scanned.mid(1, 12)) != scanned)
            return {};
        body = scanned.mid(1, 12);
        break;
    case LabelForm::Ean:
        if ((scanned.size() != 13 && scanned.size() != 8)
            || eanDigits(scanned.left(scanned.size() - 1)) != scanned)
            return {};
        body = scanned.left(scanned.size() - 1);
        break;
    }
    const QString code = withoutPadding(body, length);
    return code.isEmpty() ? QString() : zeroPadded(code, length);
}

} // namespace lectora
