#pragma once

// A small banded report engine: a report is a page setup and bands holding elements
// placed in report units (1/96 inch); layout() runs it over rows and gives a Document of
// positioned items, which render() paints on a printer, a PDF or a preview image.

#include "platform/operator_error.h"
#include "platform/report/document.h"
#include "platform/report/number_format.h"
#include "platform/report/paper_sizes.h"
#include "platform/report/row_source.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lectora::report {

// A report that cannot be run, such as a data field naming a column the rows lack: the
// operator's failure like any other, no caller tells it apart.
using ReportError = OperatorError;

// Where a band is being printed: the row it belongs to and the page.
struct RowContext
{
    const RowSource *source = nullptr;
    int row = -1; // index into the source; -1 when the band has no row
    int pageNumber = 0; // from 1
    int rowNumber = 0; // detail rows printed so far in the report, this one included
    int rowOnPage = 0; // detail rows printed so far on this page, this one included

    bool hasRow() const { return source && row >= 0 && row < source->rowCount(); }
    // The row's value of `field` (case-blind); invalid when there is no row or no field.
    QVariant value(const QString &field) const;
};

using ComputeText = std::function<QString(const RowContext &)>;

enum class ElementKind {
    Text, // fixed text
    DataField, // the value of a field of the current row
    Aggregate, // sum, count or average of a field over rows (see Element::aggregate)
    Computed, // text computed per print by a function
    SystemData, // page number, page count, date or time
    Line,
    Shape, // a rectangle
    Image, // a fixed image, or one read from a field
    Barcode, // a barcode painted by a BarcodePainter
};

enum class AggregateFunction { Sum, Count, Average };

enum class SystemDataKind {
    PageNumber, // %1: the page number
    PageCount, // %1: the number of pages
    PageNumberOfCount, // %1: the page number, %2: the number of pages
    Date, // %1: the print date, "yyyy-MM-dd" or the element's format
    Time, // %1: "HH:mm:ss" or the element's format
    DateTime, // %1: "yyyy-MM-dd HH:mm:ss" or the element's format
};

// Lines drawn on the edges of an element or a band.
struct Frame
{
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    qreal width = 1;
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
};

// One thing on a band. Build it with the factories below and adjust members as needed.
struct Element
{
    ElementKind kind = ElementKind::Text;
    QString name; // free: for hooks, tests and dumps
    QRectF rect; // on the band, report units

    QString text; // Text: the text; SystemData: the pattern; Barcode: data when no field
    QString field; // DataField, Aggregate, Image, Barcode: the column (case-blind)
    QString format; // number picture (formatNumeric) or date/time format
    AggregateFunction function = AggregateFunction::Sum;
    SystemDataKind systemData = SystemDataKind::PageNumber;
    ComputeText compute;

    std::optional<QFont> font; // none: the band's, else the report's
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool autoSize = false; // width and height follow the text (the aligned edge stays)
    bool wordWrap = false;
    // A single-line text wider than the element ends at the last whole character that
    // fits (the text is cut, not the glyph).
    bool cutToWidth = false;
    // Lines of a text broken by "\n" stand this far apart, top-aligned, each line drawn
    // on its own (0: the device lays the text out). Layout and drawing share the one
    // pitch, so a band sized by lines * pitch holds every line at any resolution.
    qreal linePitch = 0;
    QColor color = Qt::black;
    Frame frame;

    QLineF line; // Line, on the band
    qreal penWidth = 1; // Line, Shape
    QColor fill; // Shape: invalid means not filled

    QImage image; // Image without a field
    ImageFit fit = ImageFit::Stretch;
    BarcodePainter barcode;

    bool visible = true;

    static Element label(const QRectF &rect, const QString &text,
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    static Element dataField(const QRectF &rect, const QString &field,
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, const QString &format = {});
    // A sum, count or average of `field` over the rows the band closes: a group footer's
    // group, a page footer's page, any other band's rows printed so far. NULL values are
    // left out; a count without a field counts rows.
    static Element aggregate(const QRectF &rect, AggregateFunction function, const QString &field,
        const QString &format = {}, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignTop);
    static Element computed(const QRectF &rect, ComputeText compute,
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    static Element system(const QRectF &rect, SystemDataKind what,
        const QString &pattern = QStringLiteral("%1"),
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    // A line from `from` to `to`, centred on that path.
    static Element rule(const QPointF &from, const QPointF &to, qreal width = 1);
    // A horizontal rule `width` thick whose top edge is at `top`.
    static Element hrule(qreal left, qreal top, qreal length, qreal width = 1);
    // A vertical rule `width` thick whose left edge is at `left`.
    static Element vrule(qreal left, qreal top, qreal length, qreal width = 1);
    static Element rectangle(const QRectF &rect, qreal penWidth = 1, const QColor &fill = {});
    // An image read from a field holding the bytes of an image file (JPEG, PNG, BMP).
    static Element pictureField(
        const QRectF &rect, const QString &field, ImageFit fit = ImageFit::Stretch);
    // A barcode of the field's text, or of `text` when `field` is empty.
    static Element barcodeOf(
        const QRectF &rect, BarcodePainter painter, const QString &field, const QString &text = {});
};

// A band as it is about to be printed: a hook may change its elements (texts, places,
// visibility; add or remove some) and its height for this print only.
struct BandPrint
{
    const RowContext &context;
    QList<Element> elements;
    qreal height;
};

// Returns false to leave the band out this time.
using BeforePrint = std::function<bool(BandPrint &)>;

struct Band
{
    qreal height = 0; // report units; a band of no height and no elements prints nothing
    QList<Element> elements;
    Frame frame;
    std::optional<QFont> font;
    // Start a new page before this band unless nothing but the page's headers is on it
    // yet (a detail band with it prints one row per page).
    bool newPageBefore = false;
    BeforePrint beforePrint;

    Element &add(const Element &element);
    // The first element of that name, or nullptr.
    Element *find(const QString &name);
    bool isEmpty() const { return height <= 0 && elements.isEmpty(); }
};

// A group: rows with the same key in a run share a header before and a footer after.
// Groups nest in list order, the first the outermost.
struct Group
{
    QString field; // the key is this column's value, or
    std::function<QVariant(const RowContext &)> key; // this function's, when set
    Band header;
    Band footer;
};

struct Report
{
    PageSetup page;
    QFont font = defaultFont();
    bool printFirstPageHeader = true; // the page header on page 1 too
    bool printLastPageFooter = true; // the page footer on the last page too
    bool printIfEmpty = true; // no rows still give a page with headers and summary
    // A page takes at most this many detail rows (0: as many as fit); no page is started
    // for rows that are not there.
    int rowsPerPage = 0;
    QDateTime printTime; // for dates and times printed; invalid: the program's clock

    // On each page: the page header, on page 1 the title, then the column header; the
    // detail rows with their group headers and footers; after the last row the summary;
    // the page footer at the bottom of the page.
    Band title;
    Band pageHeader;
    Band columnHeader;
    Band detail;
    Band summary;
    Band pageFooter;
    QList<Group> groups;

    // "WenQuanYi Micro Hei" 10 pt, with fallbacks that carry Chinese glyphs.
    static QFont defaultFont();
};

// Every font the report prints with gets these fallbacks after its own family, so Chinese
// text shows whatever font a report names.
QFont withChineseFallback(const QFont &font);

// The size in report units of `text` on one line in `font`: what an auto-sized element
// becomes, for builders that place things around such a text.
QSizeF measureText(const QString &text, const QFont &font);

// The pitch in report units of lines printed one under another in `font`: room for
// every glyph of the font at the report's resolution and at a fine printer's.
qreal lineHeight(const QFont &font);

// The width in report units `text` prints at in `font` on a fine printer (advances not
// rounded to a screen's pixels): what decides whether it fits a box on paper.
qreal printedTextWidth(const QString &text, const QFont &font);

// The longest start of `text`, in whole characters, that is at most `width` report units
// wide in `font`.
QString cutTextToWidth(const QString &text, const QFont &font, qreal width);

// `text` broken into lines of whole characters, each at most `width` report units wide in
// `font` (one line when it fits; a character wider than `width` stands alone on its line).
// Lines are measured a little short of `width`, so a line painted at another resolution
// is never broken again.
QStringList breakTextToWidth(const QString &text, const QFont &font, qreal width);

// For a band's before-print hook: a data field whose value in `context` is wider than the
// element becomes that value broken into lines (breakTextToWidth) in `font`, drawn
// lineHeight(font) apart, the element growing downwards to hold them. Answers the height
// it grew by (0: the value fits and the element is left as it is).
qreal wrapFieldToWidth(Element &element, const RowContext &context, const QFont &font);

// Lays the report out over `rows`. Needs a QGuiApplication (fonts are measured). Throws
// ReportError when an element names a column the rows lack; exceptions of hooks and
// compute functions pass through.
Document layout(const Report &report, const RowSource &rows);

// A report over no rows.
Document layout(const Report &report);

// Lays the report out as layout() does, page for page the same, but keeps only where each
// page starts (a run of the rows with nothing placed): a page is laid out again when it is
// painted, so a list of any length holds a few pages. The document keeps the report and
// the rows; hooks and compute functions run again for each page laid out, so they must
// give the same each time, and whatever they use must outlive the document.
Document layoutOnDemand(Report report, std::shared_ptr<const RowSource> rows);

} // namespace lectora::report
