#pragma once

#include <QString>

namespace lectora {

// What a label carries besides the code it was printed for, and a scanned label read back
// to that code. The label maker draws by these rules and every field that takes a code
// reads by them, so a label always scans back to its own code and to no other.

// The GS1 check digit (EAN-13, EAN-8, ITF-14) of a text of digits: weights 3 and 1
// alternating from the last digit backwards. -1 when `digits` holds anything but digits.
int gs1CheckDigit(const QString &digits);

// Interleaved 2 of 5 draws digits in pairs: an odd count gets a leading "0".
QString interleavedDigits(const QString &digits);
// ITF-14: 12 digits get their check digit, and 13 (also after that) a leading "0".
QString itf14Digits(const QString &digits);
// EAN: 12 digits (EAN-13) or 7 (EAN-8) get their check digit; 13 or 8 are drawn as given.
QString eanDigits(const QString &digits);
// A code shorter than the least length of a symbol, made up with leading zeros.
QString zeroPadded(const QString &code, int minimum);

// What a label of the library scans as, besides the code itself: the form of the kind the
// library prints its labels in (chosen in 制作条码). Only that form is read back: a form
// without a check digit (Interleaved 2 of 5's leading "0") is also a code typed with one
// digit too many, and a check digit passes one such slip in ten, so a form the library does
// not print would post another copy for a slip of the hand. Interleaved 2 of 5 puts its "0"
// before codes of odd length only, so its form is read only where the library makes codes
// of odd length (制作条码's 条码长度).
enum class LabelForm {
    AsItself, // Code 39, Code 128, EAN-128 and the rest: the scan is the code
    Interleaved, // Interleaved 2 of 5: a code of odd length gets a leading "0"
    Itf14, // ITF-14: leading zeros up to 12 digits, a check digit and a leading "0"
    Ean, // EAN-13 and EAN-8: leading zeros up to 12 (7) digits and a check digit
};

// The form of the labels of the kind stored at `kind`, the position in 制作条码's list of
// kinds (the order of the symbologies, which never changes).
constexpr LabelForm labelFormOfKind(int kind)
{
    switch (kind) {
    case 1:
        return LabelForm::Interleaved;
    case 7: // EAN, EAN8, EAN13
    case 8:
    case 9:
        return LabelForm::Ean;
    case 10:
        return LabelForm::Itf14;
    default:
        return LabelForm::AsItself;
    }
}

// The form of the labels of the kind at `kind` made for codes of `codeLength` characters.
constexpr LabelForm labelFormOf(int kind, int codeLength)
{
    const LabelForm form = labelFormOfKind(kind);
    return form == LabelForm::Interleaved && codeLength % 2 == 0 ? LabelForm::AsItself : form;
}

// Where 制作条码 keeps the kind the library prints and the length of the codes it makes, in
// the library's settings file, and those of a fresh installation (Interleaved 2 of 5 of
// 8-digit codes, which it draws as they are).
inline const QString kLabelKindSection = QStringLiteral("formtsgtmgl");
inline const QString kLabelKindKey = QStringLiteral("TXMBZ");
inline const QString kLabelLengthKey = QStringLiteral("TXMCD");
constexpr int kDefaultLabelKind = 1;
constexpr int kDefaultLabelLength = 8;

// The form of the labels the library prints, as stored in `settingsFile`: read again whenever
// the file has changed since it was last read (a look at its size, time and identity, not
// its text), so that a kind chosen at one desk holds at every counter from its next scan on.
LabelForm libraryLabelForm(const QString &settingsFile);

// The code whose label, in `form`, reads as `scanned`, longer than a code of `length`
// characters: Interleaved 2 of 5's leading "0", ITF-14's "0" and check digit, an EAN's
// leading zeros and check digit (only where the check digit verifies). The code comes
// left-padded with "0" to `length`, as a counter pads a typed one. Empty when `scanned` is
// no label of that form.
QString codeOfPrintedForm(const QString &scanned, int length, LabelForm form);

} // namespace lectora
