#pragma once

#include "catalog/barcode_sheet_layout.h"
#include "catalog/barcode_symbologies.h"
#include "platform/report/report.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// Which codes of the pool a sheet prints.
enum class SheetCondition { Batch = 0, Current = 1, Range = 2 };

struct BarcodeSheetRequest
{
    BarcodeSheetLayout layout;
    SheetCondition condition = SheetCondition::Batch;
    QString batch; // Batch: the batch chosen
    QString currentCode; // Current: the code shown
    QString range; // Range: "first-last", as the range field holds it
    // From the making window: symbology, bar height and barcode width, and whether the
    // code is printed under the bars.
    TBarCodeType type = TBarCodeType::Interleaved2Of5;
    double heightMm = 25;
    double widthMm = 40;
    bool printCode = true;
    // The library's code length: a label must scan back, at every field that takes a
    // copy's code, to its own code.
    int barcodeLength = 15;
    // The length of the codes the making window makes: Interleaved 2 of 5's leading "0" is
    // read back only where it is odd.
    int codeLength = 8;
};

// The range field as it is written back when the operator leaves it: both ends trimmed
// and left-padded with "0" to the code length ("1-120" gives "00000001-00000120").
QString normalizeSheetRange(const QString &typed, int codeLength);

// The ends of a range, in order; false when either is no whole number.
bool parseSheetRange(const QString &range, QString *first, QString *last);

// The message when a typed range holds no two whole numbers.
QString badSheetRangeMessage();

// The codes the sheet prints, in the pool's order. Throws DbError.
QStringList sheetCodes(QSqlDatabase db, const BarcodeSheetRequest &request);

// Labels per row: the layout's for a batch or a range, one for the current code.
int sheetLabelsPerRow(const BarcodeSheetRequest &request);

// The sheet as a report: a detail band with one printable barcode "qrbarcode<n>" per
// label (and, when the code is printed, a text "qrlabel<n>" under it), fed by rows of
// the columns TXM<n> and CAP<n>.
report::Report barcodeSheetReport(const BarcodeSheetRequest &request);
// The codes split into rows of `perRow` labels; missing labels of the last row are empty.
report::TableRows barcodeSheetRows(const QStringList &codes, int perRow);

// What of the sheet would be cut at the edge of the page's printable area (the paper right
// of the left setting, below the top distance and above the page number): the labels of a
// row past the paper's right edge, or a row of labels taller than a page holds; empty when
// every label prints whole. Said in the sheet dialog while the layout is chosen.
QString sheetFitWarning(const BarcodeSheetRequest &request);

// Why a label of `code` in `type` does not scan back to that code at the fields that take a
// copy's code of a library of `barcodeLength`-character codes whose labels are of `type`
// made for codes of `codeLength` characters:
// a symbol no counter's scanner reads, a code longer than the library's, or a scan that
// reads as another number. Empty when it scans back.
QString labelReadBackProblem(
    TBarCodeType type, const QString &code, int barcodeLength, int codeLength);

// The note naming the codes of a sheet that cannot make a label a scanner reads in the
// chosen symbology at the chosen size (see checkLabelBarcode), or whose label does not
// scan back to its own code (labelReadBackProblem), each with its reason; empty when all
// can. Such a sheet is not printed.
QString sheetSymbolWarning(const BarcodeSheetRequest &request, const QStringList &codes);

struct SheetOutcome
{
    bool ok = false;
    QString error; // why there is nothing to print, when not ok
    int labels = 0; // codes printed
    report::Document document;
};

// Reads the codes and lays the sheet out; refuses (`error`) a sheet with a label that would
// be cut at the page's edge or would not scan back. A failure of the engine throws.
SheetOutcome buildBarcodeSheet(QSqlDatabase db, const BarcodeSheetRequest &request);

} // namespace lectora
