#pragma once

#include <QString>
#include <QStringList>

namespace lectora {

// The layout of barcode sheets, kept as one 13-character value under [TSGL] TSGTMGL in
// "tsgprint.cfg": labels per row, column gap, row gap, top, left (two digits each), the
// paper position (two digits) and the orientation ("0" portrait, "1" landscape).
struct BarcodeSheetLayout
{
    int perRow = 4; // 1-20
    int columnGapMm = 5; // 1-50
    int rowGapMm = 10; // 1-99
    int topMm = 5; // 0-99
    int leftMm = 5; // 0-99
    int paper = 1; // 0-26, a position of the paper list
    bool landscape = false;

    // A value that cannot be read gives the defaults; numbers are held within their ranges.
    static BarcodeSheetLayout parse(const QString &value);
    QString format() const;

    bool operator==(const BarcodeSheetLayout &) const = default;
};

inline const QString kSheetLayoutFile = QStringLiteral("tsgprint.cfg");
inline const QString kSheetLayoutSection = QStringLiteral("TSGL");
inline const QString kSheetLayoutKey = QStringLiteral("TSGTMGL");
// Four labels of the default 40 mm a row: a fifth would leave Letter and A4 portrait.
inline const QString kDefaultSheetLayout = QStringLiteral("0405100505010");

// Reads and writes the layout in `pubDir` + "tsgprint.cfg".
BarcodeSheetLayout readSheetLayout(const QString &pubDir);
// Writing throws OperatorError naming the file and the reason when it cannot.
void writeSheetLayout(const QString &pubDir, const BarcodeSheetLayout &layout);

// The paper list of the sheet dialog, positions 0 to 26.
QStringList sheetPaperCaptions();
// The captions of the orientation choice.
QStringList sheetOrientationCaptions();

} // namespace lectora
