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

// The code whose label reads as `scanned`, longer than a code of `length` characters, in
// one of the kinds above: Interleaved 2 of 5's leading "0", ITF-14's "0" and check digit,
// an EAN's leading zeros and check digit (only where the check digit verifies). The code
// comes left-padded with "0" to `length`, as a counter pads a typed one. Empty when
// `scanned` is the printed form of no such code, or of two different ones.
QString codeOfPrintedForm(const QString &scanned, int length);

} // namespace lectora
