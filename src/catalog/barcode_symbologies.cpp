/*
 * Turns code text into lists of bars and spaces for Code 39, Interleaved 2 of 5 and ITF-14, Code
 * 128 and EAN-128, POSTNET, FIM and EAN-8/13. encodeBarcode picks the encoder by TBarCodeType.
 * Each encoder starts from a BarcodeSymbol that carries only the type and fills encodedText, the
 * elements and, for Code 128, the symbol values. A failing encoder goes through invalid(), which
 * clears what was built. Elements count modules or set a wide flag, and barcodeModules flattens
 * them into a '1'/'0' string. barcodeFieldText pads a field's text before encoding, and
 * barcodeScans combines padding, encoding and the EAN check-digit test.
 */
#include "catalog/barcode_symbologies.h"

#include "shell/printed_code.h"

#include <array>

namespace lectora {

namespace {

// Code 39: bar, space, bar ... (9 elements), 'w' wide and 'n' narrow.
struct Code39Entry
{
    // Looked up by exact character, so lower-case letters find no entry.
    char ch;
    // Nine characters, one per element, starting with a bar.
    const char *pattern;
};

// Searched linearly by code39Pattern; the '*' entry serves as both start and stop.
constexpr std::array<Code39Entry, 44> kCode39 = { {
    { '0', "nnnwwnwnn" },
    { '1', "wnnwnnnnw" },
    { '2', "nnwwnnnnw" },
    { '3', "wnwwnnnnn" },
    { '4', "nnnwwnnnw" },
    { '5', "wnnwwnnnn" },
    { '6', "nnwwwnnnn" },
    { '7', "nnnwnnwnw" },
    { '8', "wnnwnnwnn" },
    { '9', "nnwwnnwnn" },
    { 'A', "wnnnnwnnw" },
    { 'B', "nnwnnwnnw" },
    { 'C', "wnwnnwnnn" },
    { 'D', "nnnnwwnnw" },
    { 'E', "wnnnwwnnn" },
    { 'F', "nnwnwwnnn" },
    { 'G', "nnnnnwwnw" },
    { 'H', "wnnnnwwnn" },
    { 'I', "nnwnnwwnn" },
    { 'J', "nnnnwwwnn" },
    { 'K', "wnnnnnnww" },
    { 'L', "nnwnnnnww" },
    { 'M', "wnwnnnnwn" },
    { 'N', "nnnnwnnww" },
    { 'O', "wnnnwnnwn" },
    { 'P', "nnwnwnnwn" },
    { 'Q', "nnnnnnwww" },
    { 'R', "wnnnnnwwn" },
    { 'S', "nnwnnnwwn" },
    { 'T', "nnnnwnwwn" },
    { 'U', "wwnnnnnnw" },
    { 'V', "nwwnnnnnw" },
    { 'W', "wwwnnnnnn" },
    { 'X', "nwnnwnnnw" },
    { 'Y', "wwnnwnnnn" },
    { 'Z', "nwwnwnnnn" },
    { '-', "nwnnnnwnw" },
    { '.', "wwnnnnwnn" },
    { ' ', "nwwnnnwnn" },
    { '$', "nwnwnwnnn" },
    { '/', "nwnwnnnwn" },
    { '+', "nwnnnwnwn" },
    { '%', "nnnwnwnwn" },
    { '*', "nwnnwnwnn" },
} };

// Interleaved 2 of 5: five elements per digit, two of them wide.
constexpr std::array<const char *, 10> kTwoOfFive = {
    "nnwwn",
    "wnnnw",
    "nwnnw",
    "wwnnn",
    "nnwnw",
    "wnwnn",
    "nwwnn",
    "nnnww",
    "wnnwn",
    "nwnwn",
};

// Code 128 values 0..105: widths of bar, space, bar, space, bar, space in modules.
constexpr std::array<const char *, 106> kCode128 = {
    "212222",
    "222122",
    "222221",
    "121223",
    "121322",
    "131222",
    "122213",
    "122312",
    "132212",
    "221213",
    "221312",
    "231212",
    "112232",
    "122132",
    "122231",
    "113222",
    "123122",
    "123221",
    "223211",
    "221132",
    "221231",
    "213212",
    "223112",
    "312131",
    "311222",
    "321122",
    "321221",
    "312212",
    "322112",
    "322211",
    "212123",
    "212321",
    "232121",
    "111323",
    "131123",
    "131321",
    "112313",
    "132113",
    "132311",
    "211313",
    "231113",
    "231311",
    "112133",
    "112331",
    "132131",
    "113123",
    "113321",
    "133121",
    "313121",
    "211331",
    "231131",
    "213113",
    "213311",
    "213131",
    "311123",
    "311321",
    "331121",
    "312113",
    "312311",
    "332111",
    "314111",
    "221411",
    "431111",
    "111224",
    "111422",
    "121124",
    "121421",
    "141122",
    "141221",
    "112214",
    "112412",
    "122114",
    "122411",
    "142112",
    "142211",
    "241211",
    "221114",
    "413111",
    "241112",
    "134111",
    "111242",
    "121142",
    "121241",
    "114212",
    "124112",
    "124211",
    "411212",
    "421112",
    "421211",
    "212141",
    "214121",
    "412121",
    "111143",
    "111341",
    "131141",
    "114113",
    "114311",
    "411113",
    "411311",
    "113141",
    "114131",
    "311141",
    "411131",
    "211412",
    "211214",
    "211232",
};
// Seven widths, one more than a symbol value, so the symbol ends on a bar.
constexpr const char *kCode128Stop = "2331112";

// Symbol values that code128Values writes for shifts, set changes, FNC1 and the three start
// characters.
constexpr int kShift = 98;
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kFnc1 = 102;
constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;

// POSTNET: five bars per digit, '1' full and '0' half.
constexpr std::array<const char *, 10> kPostnet = {
    "11000",
    "00011",
    "00101",
    "00110",
    "01001",
    "01010",
    "01100",
    "10001",
    "10010",
    "10100",
};

// The facing identification marks: bar ('1') or space at each of the nine positions.
constexpr const char *kFimA = "110010011";
constexpr const char *kFimB = "101100101";
constexpr const char *kFimC = "110101011";

// EAN number set A; set C is its complement and set B the mirror image of set C.
constexpr std::array<const char *, 10> kEanSetA = {
    "0001101",
    "0011001",
    "0010011",
    "0111101",
    "0100011",
    "0110001",
    "0101111",
    "0111011",
    "0110111",
    "0001011",
};
// Number sets of EAN-13 digits 2 to 7 after the first digit ('A' or 'B').
constexpr std::array<const char *, 10> kEanParity = {
    "AAAAAA",
    "AABABB",
    "AABBAB",
    "AABBBA",
    "ABAABB",
    "ABBAAB",
    "ABBBAA",
    "ABABAB",
    "ABABBA",
    "ABBABA",
};

// Only '0' to '9' count, unlike QChar::isDigit, which also accepts other Unicode digits.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Empty text counts as all digits, so callers test emptiness on their own.
bool isAllDigits(const QString &text)
{
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// Gives a table index only for an ASCII digit, so callers validate the text before indexing with
// it.
int digitOf(QChar c)
{
    return c.unicode() - '0';
}

// Elements alternate bar and space; 'w' sets the wide flag and leaves the module count at 1, which
// barcodeModules then replaces with the wide width.
void appendTwoWidth(QList<BarElement> &out, const char *pattern, bool barFirst = true)
{
    bool bar = barFirst;
    for (const char *p = pattern; *p; ++p) {
        out.append({ bar ? BarKind::Bar : BarKind::Space, 1, *p == 'w' });
        bar = !bar;
    }
}

// Each digit is a module count, so "212222" gives bar 2, space 1, bar 2, space 2, bar 2 and space
// 2.
void appendWidths(QList<BarElement> &out, const char *widths)
{
    bool bar = true;
    for (const char *p = widths; *p; ++p) {
        out.append({ bar ? BarKind::Bar : BarKind::Space, *p - '0', false });
        bar = !bar;
    }
}

// Appends modules ('1' bar, '0' space), merging runs.
void appendModules(QList<BarElement> &out, const QString &modules, BarKind barKind)
{
    for (QChar m : modules) {
        const BarKind kind = m == QLatin1Char('1') ? barKind : BarKind::Space;
        // Runs also merge across calls. Guard bars and data bars are different kinds, so they stay
        // separate elements, while adjacent spaces join into one.
        if (!out.isEmpty() && out.last().kind == kind)
            ++out.last().modules;
        else
            out.append({ kind, 1, false });
    }
}

const char *code39Pattern(QChar c)
{
    for (const Code39Entry &entry : kCode39) {
        if (c == QLatin1Char(entry.ch))
            return entry.pattern;
    }
    return nullptr;
}

// Keeps type and encodedText, so a caller can still see which text failed.
BarcodeSymbol invalid(BarcodeSymbol symbol)
{
    symbol.status = BarcodeStatus::Invalid;
    symbol.elements.clear();
    symbol.values.clear();
    return symbol;
}

BarcodeSymbol encodeCode39(BarcodeSymbol symbol, const QString &text)
{
    // Empty text is returned without elements and without being marked valid.
    if (text.isEmpty())
        return symbol;
    symbol.encodedText = text;
    const auto appendCharacter = [&symbol](const char *pattern) {
        appendTwoWidth(symbol.elements, pattern);
        // A narrow one-module gap separates each character from the next one, and also follows the
        // stop character.
        symbol.elements.append({ BarKind::Space, 1, false });
    };
    appendCharacter(code39Pattern(QLatin1Char('*')));
    for (QChar c : text) {
        // "*" is the start and stop character and would end the symbol early.
        const char *pattern = c == QLatin1Char('*') ? nullptr : code39Pattern(c);
        if (!pattern)
            return invalid(symbol);
        appendCharacter(pattern);
    }
    appendCharacter(code39Pattern(QLatin1Char('*')));
    symbol.status = BarcodeStatus::Valid;
    return symbol;
}

BarcodeSymbol encodeInterleaved(BarcodeSymbol symbol, QString digits)
{
    if (digits.isEmpty())
        return symbol;
    digits = interleavedDigits(digits);
    symbol.encodedText = digits;
    // Checked after interleavedDigits, so the test applies to the digits that will actually be
    // drawn.
    if (!isAllDigits(digits))
        return invalid(symbol);
    appendTwoWidth(symbol.elements, "nnnn");
    // Each step takes two digits: the first sets the widths of five bars, and the second the
    // widths of the five spaces between them.
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const char *bars = kTwoOfFive[digitOf(digits[i])];
        const char *spaces = kTwoOfFive[digitOf(digits[i + 1])];
        for (int k = 0; k < 5; ++k) {
            symbol.elements.append({ BarKind::Bar, 1, bars[k] == 'w' });
            symbol.elements.append({ BarKind::Space, 1, spaces[k] == 'w' });
        }
    }
    appendTwoWidth(symbol.elements, "wnn");
    symbol.status = BarcodeStatus::Valid;
    return symbol;
}

BarcodeSymbol encodeItf14(BarcodeSymbol symbol, QString digits)
{
    symbol.encodedText = digits;
    // Needs at least 12 digits, so unlike the other encoders, empty text fails here.
    if (digits.size() <= 11 || !isAllDigits(digits))
        return invalid(symbol);
    return encodeInterleaved(symbol, itf14Digits(digits));
}

BarcodeSymbol encodeCode128(BarcodeSymbol symbol, const QString &text, bool withFnc1)
{
    symbol.encodedText = text;
    // An empty value list means the text held a non-ASCII character.
    symbol.values = code128Values(text, withFnc1);
    if (symbol.values.isEmpty())
        return invalid(symbol);
    // The values include the start character, any FNC1 and the check value, so the stop pattern is
    // the only thing added after the loop.
    for (int value : symbol.values)
        appendWidths(symbol.elements, kCode128[value]);
    appendWidths(symbol.elements, kCode128Stop);
    symbol.status = BarcodeStatus::Valid;
    return symbol;
}

// Explicit types fix the length; PostNet picks the nearest of 5, 9 or 11 digits, so 4 gives 5, 7
// gives 9, and 10 or 12 give 11.
int postnetDigits(TBarCodeType type, qsizetype length)
{
    switch (type) {
    case TBarCodeType::PostnetZip:
        return 5;
    case TBarCodeType::PostNetZipPlus4:
        return 9;
    case TBarCodeType::Postnet11:
        return 11;
    default:
        return length <= 5 ? 5 : length <= 9 ? 9 : 11;
    }
}

BarcodeSymbol encodePostnet(BarcodeSymbol symbol, QString digits)
{
    if (digits.isEmpty())
        return symbol;
    symbol.encodedText = digits;
    if (!isAllDigits(digits))
        return invalid(symbol);
    // A check digit is appended only when the text is no longer than the target length. "12345" as
    // a ZIP becomes "123455", since the digit sum 15 gives (10 - 5) % 10 = 5; longer text is drawn
    // as given.
    if (digits.size() <= postnetDigits(symbol.type, digits.size()))
        digits.append(QChar(QLatin1Char('0' + postnetCheckDigit(digits))));
    symbol.encodedText = digits;
    // Every bar is followed by a one-module space, and short bars are drawn as half bars.
    const auto appendBar = [&symbol](BarKind kind) {
        symbol.elements.append({ kind, 1, false });
        symbol.elements.append({ BarKind::Space, 1, false });
    };
    appendBar(BarKind::Bar);
    for (QChar c : digits) {
        for (const char *p = kPostnet[digitOf(c)]; *p; ++p)
            appendBar(*p == '1' ? BarKind::Bar : BarKind::HalfBar);
    }
    // The closing frame bar has no space after it.
    symbol.elements.append({ BarKind::Bar, 1, false });
    symbol.status = BarcodeStatus::Valid;
    return symbol;
}

// The input text is ignored, because each FIM is a fixed pattern of nine positions, each followed
// by a space.
BarcodeSymbol encodeFim(BarcodeSymbol symbol, const char *positions)
{
    for (const char *p = positions; *p; ++p) {
        symbol.elements.append({ *p == '1' ? BarKind::Bar : BarKind::Space, 1, false });
        symbol.elements.append({ BarKind::Space, 1, false });
    }
    symbol.status = BarcodeStatus::Valid;
    return symbol;
}

QString eanSetModules(int digit, QChar set)
{
    QString modules = QString::fromLatin1(kEanSetA[digit]);
    if (set == QLatin1Char('A'))
        return modules;
    // The complement is taken for both 'B' and 'C'; only 'B' is then reversed.
    for (QChar &m : modules)
        m = m == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
    if (set == QLatin1Char('B'))
        std::reverse(modules.begin(), modules.end());
    return modules;
}

BarcodeSymbol encodeEan(BarcodeSymbol symbol, QString digits)
{
    symbol.encodedText = digits;
    const qsizetype length = digits.size();
    // Accepts 7, 8, 12 or 13 digits, checked before eanDigits produces the full digit string that
    // is drawn.
    if (!isAllDigits(digits) || (length != 7 && length != 8 && length != 12 && length != 13))
        return invalid(symbol);
    digits = eanDigits(digits);
    symbol.encodedText = digits;
    symbol.eanLength = int(digits.size());

    const QString guard = QStringLiteral("101");
    const QString centre = QStringLiteral("01010");
    QList<BarElement> &out = symbol.elements;
    appendModules(out, guard, BarKind::GuardBar);
    if (symbol.eanLength == 13) {
        // The first EAN-13 digit draws no bars of its own; it only chooses between set A and set B
        // for digits 2 to 7.
        const char *parity = kEanParity[digitOf(digits[0])];
        for (int i = 1; i <= 6; ++i)
            appendModules(
                out, eanSetModules(digitOf(digits[i]), QLatin1Char(parity[i - 1])), BarKind::Bar);
        appendModules(out, centre, BarKind::GuardBar);
        for (int i = 7; i <= 12; ++i)
            appendModules(out, eanSetModules(digitOf(digits[i]), QLatin1Char('C')), BarKind::Bar);
    } else {
        for (int i = 0; i <= 3; ++i)
            appendModules(out, eanSetModules(digitOf(digits[i]), QLatin1Char('A')), BarKind::Bar);
        appendModules(out, centre, BarKind::GuardBar);
        for (int i = 4; i <= 7; ++i)
            appendModules(out, eanSetModules(digitOf(digits[i]), QLatin1Char('C')), BarKind::Bar);
    }
    appendModules(out, guard, BarKind::GuardBar);
    symbol.status = BarcodeStatus::Valid;
    return symbol;
}

// Length of the run of digits starting at `from`.
qsizetype digitRun(const QString &text, qsizetype from)
{
    qsizetype end = from;
    // For "AB12345" from index 2 the run is 5 digits long; from a letter it is 0.
    while (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    return end - from;
}

// Start of the next run of four or more digits at or after `from`, or the end of the text.
qsizetype nextDigitRun(const QString &text, qsizetype from)
{
    // Marks the end of the stretch that set A or set B encodes before set C takes over.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (digitRun(text, i) >= 4)
            return i;
    }
    return text.size();
}

// Set B serves the text from `from` on unless a control character comes before any
// lower-case character.
bool prefersSetB(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        // Codes from 96 up count as lower case here, and that includes '`', '{' to '~' and DEL.
        if (c >= 96)
            return true;
        if (c < 32)
            return false;
    }
    // "\x01ab" gives false and "ab\x01" gives true; with nothing left to encode, the answer is
    // true.
    return true;
}

} // namespace

TBarCodeType barCodeTypeFromInt(int position, TBarCodeType fallback)
{
    // A position outside the enum's range gives the caller's fallback instead of an undefined
    // value.
    if (position < 0 || position >= kBarCodeTypeCount)
        return fallback;
    return static_cast<TBarCodeType>(position);
}

QString barCodeTypeName(TBarCodeType type)
{
    // Indexed by the enum's value, so the order of this array must follow the order of the enum.
    static const char *const names[kBarCodeTypeCount]
        = { "Code39", "Interleaved2of5", "Code128", "Postnet", "Postnetzip", "PostnetZipPlus4",
              "Postnet11", "EAN", "EAN8", "EAN13", "ITF14", "FIMA", "FIMB", "FIMC", "EAN128" };
    return QString::fromLatin1(names[int(type)]);
}

BarcodeGeometry barcodeGeometry(TBarCodeType type)
{
    switch (type) {
    case TBarCodeType::Code39:
        return BarcodeGeometry::Code39;
    case TBarCodeType::Interleaved2Of5:
    case TBarCodeType::ITF14:
        return BarcodeGeometry::Interleaved2Of5;
    case TBarCodeType::Code128:
    case TBarCodeType::EAN128:
        return BarcodeGeometry::Code128;
    case TBarCodeType::PostNet:
    case TBarCodeType::PostnetZip:
    case TBarCodeType::PostNetZipPlus4:
    case TBarCodeType::Postnet11:
        return BarcodeGeometry::Postnet;
    case TBarCodeType::EAN:
    case TBarCodeType::EAN8:
    case TBarCodeType::EAN13:
        return BarcodeGeometry::Ean;
    case TBarCodeType::FIMA:
    case TBarCodeType::FIMB:
    case TBarCodeType::FIMC:
        return BarcodeGeometry::Fim;
    }
    // Reached only by a value outside the enumerators listed above.
    return BarcodeGeometry::Code39;
}

QList<int> code128Values(const QString &text, bool withFnc1)
{
    for (QChar c : text) {
        if (c.unicode() > 127)
            return {};
    }
    enum class Set { A, B, C };
    QList<int> values;
    Set set;
    // Set C starts when the text opens with at least four digits. Otherwise set A starts if a
    // control character comes before any lower case, and set B starts in the remaining case.
    if (digitRun(text, 0) >= 4) {
        values.append(kStartC);
        set = Set::C;
    } else if (!prefersSetB(text, 0)) {
        values.append(kStartA);
        set = Set::A;
    } else {
        values.append(kStartB);
        set = Set::B;
    }
    // FNC1 sits right after the start character and is counted in the check sum at position 1.
    if (withFnc1)
        values.append(kFnc1);

    qsizetype i = 0;
    while (i < text.size()) {
        if (digitRun(text, i) >= 4) {
            if (set != Set::C) {
                values.append(kCodeC);
                set = Set::C;
            }
            // Pairs are taken only while two digits remain, so an odd last digit of a run falls
            // through to set A or set B.
            while (i + 1 < text.size() && isAsciiDigit(text[i]) && isAsciiDigit(text[i + 1])) {
                values.append(10 * digitOf(text[i]) + digitOf(text[i + 1]));
                i += 2;
            }
            continue;
        }
        const qsizetype runStart = nextDigitRun(text, i);
        const Set wanted = prefersSetB(text, i) ? Set::B : Set::A;
        if (set != wanted) {
            values.append(wanted == Set::B ? kCodeB : kCodeA);
            set = wanted;
        }
        while (i < runStart) {
            const int c = text[i].unicode();
            if (set == Set::B) {
                if (c < 32) {
                    // A control character gets a one-character shift, unless set A suits the rest
                    // of the text, in which case the loop breaks and set A is switched in.
                    if (!prefersSetB(text, i + 1))
                        break; // set A takes over from here
                    values.append(kShift);
                    values.append(c + 64);
                } else {
                    values.append(c - 32);
                }
            } else {
                if (c >= 96) {
                    if (prefersSetB(text, i + 1))
                        break; // set B takes over from here
                    values.append(kShift);
                    values.append(c - 32);
                } else {
                    values.append(c < 32 ? c + 64 : c - 32);
                }
            }
            ++i;
        }
    }

    // The start value has weight 1, and each later value is weighted by its position. "12345"
    // gives values 105, 12, 34, 100, 21, so the sum is 105 + 12 + 68 + 300 + 84 = 569 and the
    // check value is 569 % 103 = 54.
    int sum = values.first();
    for (qsizetype pos = 1; pos < values.size(); ++pos)
        sum += int(pos) * values[pos];
    values.append(sum % 103);
    return values;
}

QString code128ValueModules(int value)
{
    // An out-of-range value gives an empty string; value 0 flattens to the 11 modules
    // "11011001100".
    if (value < 0 || value >= int(kCode128.size()))
        return {};
    BarcodeSymbol symbol;
    appendWidths(symbol.elements, kCode128[value]);
    return barcodeModules(symbol);
}

int eanCheckDigit(const QString &digits)
{
    return gs1CheckDigit(digits);
}

int postnetCheckDigit(const QString &digits)
{
    // Returns -1 for any non-digit; empty text sums to 0 and gives 0.
    if (!isAllDigits(digits))
        return -1;
    int sum = 0;
    for (QChar c : digits)
        sum += digitOf(c);
    return (10 - sum % 10) % 10;
}

BarcodeSymbol encodeBarcode(TBarCodeType type, const QString &text)
{
    BarcodeSymbol symbol;
    symbol.type = type;
    switch (type) {
    case TBarCodeType::Code39:
        return encodeCode39(symbol, text);
    case TBarCodeType::Interleaved2Of5:
        return encodeInterleaved(symbol, text);
    case TBarCodeType::ITF14:
        return encodeItf14(symbol, text);
    case TBarCodeType::Code128:
        return encodeCode128(symbol, text, false);
    case TBarCodeType::EAN128:
        return encodeCode128(symbol, text, true);
    case TBarCodeType::PostNet:
    case TBarCodeType::PostnetZip:
    case TBarCodeType::PostNetZipPlus4:
    case TBarCodeType::Postnet11:
        return encodePostnet(symbol, text);
    case TBarCodeType::EAN:
    case TBarCodeType::EAN8:
    case TBarCodeType::EAN13:
        return encodeEan(symbol, text);
    case TBarCodeType::FIMA:
        return encodeFim(symbol, kFimA);
    case TBarCodeType::FIMB:
        return encodeFim(symbol, kFimB);
    case TBarCodeType::FIMC:
        return encodeFim(symbol, kFimC);
    }
    // Reached only for a value outside the enum, and that symbol has no elements.
    return symbol;
}

QString barcodeModules(const BarcodeSymbol &symbol, int wideModules)
{
    QString modules;
    for (const BarElement &element : symbol.elements) {
        // Only wide elements take wideModules, so Interleaved 2 of 5's narrow start "nnnn"
        // flattens to "1010".
        const int width = element.wide ? wideModules : element.modules;
        modules.append(QString(width, element.isBar() ? QLatin1Char('1') : QLatin1Char('0')));
    }
    return modules;
}

QString barcodeFieldText(TBarCodeType type, const QString &fieldText)
{
    // Each type is padded to its length without a check digit, 12 for EAN-13 and ITF-14 and 7 for
    // EAN-8.
    if (type == TBarCodeType::EAN13 || type == TBarCodeType::ITF14)
        return zeroPadded(fieldText, 12);
    if (type == TBarCodeType::EAN8)
        return zeroPadded(fieldText, 7);
    return fieldText;
}

bool barcodeScans(TBarCodeType type, const QString &code)
{
    // An empty code counts as scanning, which lets blank slots and empty fields through.
    if (code.isEmpty())
        return true;
    const QString text = barcodeFieldText(type, code);
    const BarcodeSymbol symbol = encodeBarcode(type, text);
    if (!symbol.isValid())
        return false;
    if (barcodeGeometry(type) == BarcodeGeometry::Ean) {
        // A 13th or 8th digit given is drawn as it is: it must be the check digit.
        const QString &digits = symbol.encodedText;
        // The check digit is recomputed from all the digits but the last and compared with the
        // last digit, so a 13-digit code with a wrong final digit fails.
        return eanCheckDigit(digits.left(digits.size() - 1)) == digitOf(digits.back());
    }
    return true;
}

} // namespace lectora
