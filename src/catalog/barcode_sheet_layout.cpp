/*
 * Reads and writes the sheet layout as one fixed-width digit string in tsgprint.cfg. parse slices
 * the string into fields at fixed offsets, returns the defaults when any field is malformed, and
 * otherwise clamps each number to the range of its dialog control. format writes the fields back
 * in the same order and widths. readSheetLayout and writeSheetLayout apply the two around the ini
 * file under pubDir.
 */
#include "barcode_sheet_layout.h"

#include "catalog/barcode_pool.h"
#include "platform/ini_file.h"
#include "platform/report/paper_sizes.h"

#include <algorithm>
#include <optional>

namespace lectora {

namespace {

// A field of the value: digits, or blank when `blankIsZero`; nullopt when malformed.
std::optional<int> field(const QString &value, int from, int width, bool blankIsZero)
{
    // Surrounding blanks are trimmed and a slice past the end is empty; for example, offset 10,
    // width 2 of "0405100505010" gives "01", which reads as 1.
    const QString part = value.mid(from, width).trimmed();
    if (part.isEmpty())
        return blankIsZero ? std::optional<int>(0) : std::nullopt;
    if (!decimal::isNumber(part))
        return std::nullopt;
    return part.toInt();
}

} // namespace

BarcodeSheetLayout BarcodeSheetLayout::parse(const QString &value)
{
    const BarcodeSheetLayout defaults;
    std::optional<int> numbers[5];
    for (int i = 0; i < 5; ++i) {
        // In the first five fields a blank counts as malformed, so "  05100505010" gives the
        // defaults.
        numbers[i] = field(value, i * 2, 2, false);
        if (!numbers[i])
            return defaults;
    }
    // A blank paper or orientation reads as zero, so the 10-character value "0405100505" gives
    // paper 0 and portrait.
    const std::optional<int> paper = field(value, 10, 2, true);
    const std::optional<int> orientation = field(value, 12, 1, true);
    // An orientation digit above 1, such as "2", rejects the whole value.
    if (!paper || !orientation || *orientation > 1)
        return defaults;

    BarcodeSheetLayout layout;
    // Out-of-range numbers are pulled in, not rejected: "00" labels per row becomes 1, and "99"
    // becomes 20.
    layout.perRow = std::clamp(*numbers[0], 1, 20);
    layout.columnGapMm = std::clamp(*numbers[1], 1, 50);
    layout.rowGapMm = std::clamp(*numbers[2], 1, 99);
    layout.topMm = std::clamp(*numbers[3], 0, 99);
    layout.leftMm = std::clamp(*numbers[4], 0, 99);
    layout.paper = std::clamp(*paper, 0, 26);
    layout.landscape = *orientation == 1;
    return layout;
}

QString BarcodeSheetLayout::format() const
{
    // The defaults format as "04" "05" "10" "05" "05" "01" "0", which is exactly
    // kDefaultSheetLayout.
    auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    return two(perRow) + two(columnGapMm) + two(rowGapMm) + two(topMm) + two(leftMm) + two(paper)
        + (landscape ? QLatin1Char('1') : QLatin1Char('0'));
}

BarcodeSheetLayout readSheetLayout(const QString &pubDir)
{
    // pubDir is joined with no separator added, so it has to end in one.
    const IniFile ini(pubDir + kSheetLayoutFile);
    return BarcodeSheetLayout::parse(
        ini.readString(kSheetLayoutSection, kSheetLayoutKey, kDefaultSheetLayout));
}

void writeSheetLayout(const QString &pubDir, const BarcodeSheetLayout &layout)
{
    IniFile ini(pubDir + kSheetLayoutFile);
    ini.writeString(kSheetLayoutSection, kSheetLayoutKey, layout.format());
}

QStringList sheetPaperCaptions()
{
    // The 27 captions are positions 0 to 26, the range parse clamps the paper field to.
    return report::paperCaptions(27, report::EnvelopeNames::English);
}

QStringList sheetOrientationCaptions()
{
    return { QStringLiteral("  纵 向"), QStringLiteral("  横 向") };
}

} // namespace lectora
