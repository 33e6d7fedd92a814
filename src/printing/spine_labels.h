#pragma once

// Spine labels: one label per copy of the chosen catalogue records, six to a row, each
// with the class number, the shelf number and, in brackets, the volume number and
// optionally the copy number.

#include "platform/report/report.h"
#include "printing/page_settings_box.h"
#include "shell/query_builder.h"

#include <QSqlDatabase>

namespace lectora::printing {

constexpr int kLabelsPerRow = 6;

struct SpineLabelRequest
{
    double labelWidthMm = 38;
    double labelHeightMm = 22;
    bool copyNumbers = false; // "复本数": the copy number in the third line
    LabelPageSettings page;
};

// The smallest label that holds its text: the class number's line (13 units down, 17
// high) and a class number of a few characters in Arial 10 pt.
constexpr int kMinLabelWidthMm = 10;
constexpr int kMinLabelHeightMm = 8;

// Why the request's label size cannot hold a label, or empty when it can.
QString spineLabelSizeProblem(const SpineLabelRequest &request);

// The copies of the records `selection` selects, one row per copy with SJHRK, SSH, FLH,
// PJH, JS and XH, ordered by SSH, record key and XH. The selection's statement is used
// as a whole, with its own bound values.
BuiltStatement spineLabelStatement(const BuiltStatement &selection);

// The third line of a label: "(JS/XH)", "(XH)", "(JS)" or nothing.
QString spineLabelVolumeLine(const QString &volume, const QString &copy);

// How many labels of the request stand in a row: six, or fewer when six are wider than
// the printable width of the chosen paper (a label is never cut at the paper's edge),
// and at least one.
int spineLabelsPerRow(const SpineLabelRequest &request);
// The width in millimetres a row of labels has on the chosen paper, within its margins.
double spineLabelPrintableWidthMm(const SpineLabelRequest &request);

// The widest text the labels of a selection print, in report units; with and without
// the copy numbers (the third line differs).
struct SpineLabelWidest
{
    QString text;
    qreal width = 0;
};
struct SpineLabelWidestTexts
{
    SpineLabelWidest plain;
    SpineLabelWidest withCopyNumbers;
};
// Reads the copies of `selection` and measures their labels' lines in the label font.
// Throws DbError.
SpineLabelWidestTexts widestSpineLabelTexts(QSqlDatabase db, const BuiltStatement &selection);
// Said in red in the dialog when the widest text is wider than the request's label (it
// would run into its neighbours and be cut), naming it; empty when every text fits.
QString spineLabelTextWarning(
    const SpineLabelRequest &request, const SpineLabelWidestTexts &widest);

// The labels of the copies in rows of `perRow` (1 to 6): columns FLH1..6, PJH1..6 and
// VOL1..6, those past `perRow` empty.
report::TableRows spineLabelRows(QSqlQuery &copies, bool copyNumbers, int perRow = kLabelsPerRow);

// The label sheet: A4 by default, one row of labels per detail band, as many a row as
// spineLabelsPerRow() gives.
report::Report spineLabelReport(const SpineLabelRequest &request);

// Reads the copies and lays the sheet out. Throws DbError.
report::Document buildSpineLabels(
    QSqlDatabase db, const BuiltStatement &selection, const SpineLabelRequest &request);

} // namespace lectora::printing
