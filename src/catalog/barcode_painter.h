#pragma once

#include "catalog/barcode_symbologies.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

class QPainter;

namespace lectora {

// Which of the two barcode components draws: the on-screen control sizes some
// symbologies itself; the printable element always fits the box it is given.
enum class BarcodeComponent { Control, Printable };

// What to draw and how.
struct BarcodeSpec
{
    TBarCodeType barCodeType = TBarCodeType::Code39;
    QString text;
    bool clearZone = true;
    // Control only: size factor of Code 128, EAN-128 and EAN, EAN sized from it, and the
    // FIM marks placed at the top right of a foreign canvas.
    double magnification = 1.0;
    bool autoSizing = false;
    bool autoPosition = false;
    QColor barColor = Qt::black;
    QColor color = Qt::white; // background
    BarcodeComponent component = BarcodeComponent::Printable;
    // Device pixels per inch of the page; 0 takes the painter's device resolution. The
    // printable barcode scales its layout to it (paintBarcode).
    int resolution = 0;
};

// Where to draw, in device pixels of the target.
struct BarcodeTarget
{
    int dpiX = 96;
    int dpiY = 96;
    int left = 0;
    int top = 0;
    int boxW = 0;
    int boxH = 0;
    // The component's own canvas: only there the invalid marker is visible, and only
    // there the control takes the size a symbology asks for.
    bool ownCanvas = false;
    // Clipping box of the canvas; the FIM marks place themselves against its right edge.
    QRect clipBox;
};

// One drawing step, in device pixels.
struct BarcodeOp
{
    enum Kind {
        Bar, // rectangle in the bar colour
        Background, // rectangle in the background colour
        Text, // `text` in `rect` (a text cell), on the background colour
        Outline, // one-pixel outline of `rect` in the bar colour
    };
    Kind kind = Bar;
    QRect rect;
    QString text;
};

enum class BarcodeOutcome {
    Nothing, // nothing to draw (empty text, no room for a module)
    Drawn,
    Invalid, // the invalid marker (visible on the component's own canvas only)
};

struct BarcodeLayout
{
    BarcodeOutcome outcome = BarcodeOutcome::Nothing;
    BarcodeSymbol symbol;
    QList<BarcodeOp> ops;
    // Size the control takes on its own canvas; -1 keeps that dimension.
    int ownWidth = -1;
    int ownHeight = -1;
    // Element sizes chosen, in device pixels: narrow and wide (Code 39, 2 of 5), module
    // (Code 128, EAN, POSTNET pitch, FIM bar).
    int narrow = 0;
    int wide = 0;
    int module = 0;
    // Quiet zone before the symbol: narrow spaces (Code 39, 2 of 5) or pixels (others).
    int margin = 0;
    // The drawn symbol, start of the first bar to end of the last bar.
    QRect symbolRect;
};

BarcodeLayout layoutBarcode(const BarcodeSpec &spec, const BarcodeTarget &target);

// Runs the steps of `layout` on `painter` in the coordinates the layout was made for.
void drawBarcodeLayout(QPainter &painter, const BarcodeLayout &layout, const BarcodeSpec &spec);

// Lays out and draws; returns the layout.
BarcodeLayout drawBarcode(QPainter &painter, const BarcodeSpec &spec, const BarcodeTarget &target);

// Draws the barcode into `rect` (the painter's own coordinates, e.g. report units); the
// printable barcode of the report engine calls this for each band it prints. The symbol
// is laid out at 96 pixels per inch and scaled to the painter's device, so it prints as
// the preview shows it at any device resolution. An invalid text draws nothing there.
void paintBarcode(QPainter &painter, const QRectF &rect, const BarcodeSpec &spec);

// Whether a code makes a label a scanner reads when the printable barcode draws it in a
// box of `labelMm` (the making window's 条码宽度 by 条码高度): the one question the making
// window's box and the sheet both ask, so both name the same codes for the same reason.
struct LabelBarcodeCheck
{
    enum Problem {
        None,
        Characters, // a character the symbology has no pattern for
        Length, // a number of digits the symbology cannot take
        CheckDigit, // an EAN whose given last digit is not its check digit
        NoCode, // a mark that carries no characters at all (FIM)
        TooWide, // the symbol needs a wider label
        TooShort, // the symbol needs a taller label
        ReadsAsAnother, // the label does not scan back to its code at the library's fields
    };
    Problem problem = None;
    // What is wrong, to follow the code or codes it names ("用 Code39 画需要 63.3 毫米宽，
    // 条码宽度只有 40 毫米"); empty when nothing is.
    QString reason;
    // What the operator can change so the code prints: a sentence.
    QString advice;

    bool ok() const { return problem == None; }
};

// Millimetres as the barcode windows say them: whole, or to a tenth.
QString mmText(double mm);

LabelBarcodeCheck checkLabelBarcode(TBarCodeType type, const QString &code, const QSizeF &labelMm);

// An image of `size` pixels at `dpi` in the background colour with the barcode drawn
// into the whole image (as the printable element does; `ownCanvas` shows the invalid
// marker).
QImage renderBarcode(const BarcodeSpec &spec, const QSize &size, int dpi, bool ownCanvas = false);

} // namespace lectora
