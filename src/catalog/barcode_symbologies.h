#pragma once

#include <QList>
#include <QString>

namespace lectora {

// The symbologies the barcode components draw. The position is stored in the barcode
// making settings, so the order must never change.
enum class TBarCodeType : int {
    Code39 = 0,
    Interleaved2Of5 = 1,
    Code128 = 2,
    PostNet = 3,
    PostnetZip = 4,
    PostNetZipPlus4 = 5,
    Postnet11 = 6,
    EAN = 7,
    EAN8 = 8,
    EAN13 = 9,
    ITF14 = 10,
    FIMA = 11,
    FIMB = 12,
    FIMC = 13,
    EAN128 = 14,
};

constexpr int kBarCodeTypeCount = 15;

// Stored position back to a symbology; out-of-range positions give `fallback`.
TBarCodeType barCodeTypeFromInt(int position, TBarCodeType fallback = TBarCodeType::Code39);

// The symbology as the barcode making window lists it ("Code39", "Interleaved2of5", ...).
QString barCodeTypeName(TBarCodeType type);

// How the drawing step sizes the elements of a symbology.
enum class BarcodeGeometry {
    Code39, // narrow and wide elements, quiet zone from the box
    Interleaved2Of5, // the same, with bearer bars (also ITF-14)
    Code128, // modules of a fixed width (also EAN-128)
    Postnet, // full and half bars at 22 to the inch
    Ean, // modules, guard bars and the digits under them
    Fim, // nine positions of 1/32 inch
};

BarcodeGeometry barcodeGeometry(TBarCodeType type);

enum class BarKind : quint8 {
    Space,
    Bar,
    HalfBar, // the short bar of POSTNET
    GuardBar, // the long guard bar of EAN
};

// One bar or space. Two-width symbologies mark wide elements with `wide` (modules is
// then 1); all others give the width in modules.
struct BarElement
{
    BarKind kind = BarKind::Space;
    int modules = 1;
    bool wide = false;

    bool isBar() const { return kind != BarKind::Space; }
    friend bool operator==(const BarElement &, const BarElement &) = default;
};

enum class BarcodeStatus {
    Empty, // nothing to draw
    Valid, // elements hold the symbol
    Invalid, // the text cannot be encoded; the invalid marker is drawn instead
};

// A text encoded for one symbology: the elements from the first bar of the start
// pattern to the stop pattern, without quiet zones.
struct BarcodeSymbol
{
    TBarCodeType type = TBarCodeType::Code39;
    BarcodeStatus status = BarcodeStatus::Empty;
    // The characters the symbol carries, leading zeros and check digits included.
    QString encodedText;
    // Code 128 and EAN-128: start value, data values and check value (stop excluded).
    QList<int> values;
    QList<BarElement> elements;
    // EAN: 13 or 8.
    int eanLength = 0;

    bool isValid() const { return status == BarcodeStatus::Valid; }
};

BarcodeSymbol encodeBarcode(TBarCodeType type, const QString &text);

// The symbol as '1' (bar) and '0' (space) per module; a wide element counts
// `wideModules` modules.
QString barcodeModules(const BarcodeSymbol &symbol, int wideModules = 2);

// Code 128 symbol values for `text` (start, optional FNC1, data, check), empty when a
// character is outside 0..127.
QList<int> code128Values(const QString &text, bool withFnc1);
// The eleven modules ('1' bar, '0' space) of a Code 128 value 0..105; empty otherwise.
QString code128ValueModules(int value);

// Check digit of a text of digits: EAN-13 (12 digits), EAN-8 (7) and ITF-14 (12), -1 when
// `digits` holds anything but digits.
int eanCheckDigit(const QString &digits);
// POSTNET check digit of a text of digits, -1 when it holds anything but digits.
int postnetCheckDigit(const QString &digits);

// A field's text made ready for the symbology: EAN-13 and ITF-14 want at least 12
// characters, EAN-8 at least 7; leading zeros make up the difference.
QString barcodeFieldText(TBarCodeType type, const QString &fieldText);

// Whether the symbol drawn for a code (made up by barcodeFieldText) is one a scanner reads
// back: a text the symbology cannot hold, or an EAN whose given last digit is not its
// check digit, draws bars no scanner takes.
bool barcodeScans(TBarCodeType type, const QString &code);

} // namespace lectora
