#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace lectora::report {

// Report units: screen pixels of 1/96 inch at 100 % zoom.
constexpr qreal kUnitsPerInch = 96.0;
constexpr qreal kMmPerInch = 25.4;
constexpr qreal mmToUnits(qreal mm)
{
    return mm * kUnitsPerInch / kMmPerInch;
}
constexpr qreal unitsToMm(qreal units)
{
    return units * kMmPerInch / kUnitsPerInch;
}

enum class Orientation { Portrait, Landscape };

// The page of a report: the paper as it is named (width x length, in millimetres), how
// it is turned, and the margins in millimetres.
struct PageSetup
{
    QSizeF paperMm { 182, 257 }; // B5, the list reports' own paper
    Orientation orientation = Orientation::Portrait;
    QMarginsF marginsMm { 10, 10, 10, 10 }; // left, top, right, bottom

    // The page as printed: the paper turned by the orientation.
    QSizeF pageSizeMm() const;
    QSizeF pageSizeUnits() const;
    // What the report may print on: the page within its margins.
    QSizeF printableSizeUnits() const;
    // For QPrinter and QPdfWriter: the physical page, no margins (the report draws its
    // own margins).
    QPageLayout pageLayout() const;

    bool operator==(const PageSetup &) const = default;
};

// The paper list of the print dialogs. Its position is the paper number handed to the
// report: 0 keeps the report's own paper, 1 to 26 are the Windows paper codes of the same
// number, 27 is a size of the operator's, and a last blank entry follows.
namespace Paper {
constexpr int Default = 0;
constexpr int B5 = 13; // the print settings' default
constexpr int Custom = 27;
constexpr int Blank = 28;
constexpr int Count = 29;
} // namespace Paper

// Envelopes are named in Chinese in most lists; the barcode sheet names them in English.
enum class EnvelopeNames { Chinese, English };

// The first `count` captions of the list (at most Paper::Count).
QStringList paperCaptions(
    int count = Paper::Count, EnvelopeNames envelopes = EnvelopeNames::Chinese);

// The paper size in millimetres of positions 1 to 26; an empty size otherwise.
QSizeF paperSizeMm(int index);

// Applies a choice of the paper list to `page`: 1 to 26 set that paper, Custom sets
// `customMm` (a size with a side of 0 or less is no paper and leaves the page alone), the
// Default entry, the blank entry and anything out of range keep the report's own paper.
void applyPaperChoice(PageSetup &page, int index, const QSizeF &customMm = {});

} // namespace lectora::report
