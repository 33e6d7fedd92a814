#pragma once

#include "platform/report/paper_sizes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

namespace lectora::report {

enum class BandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter,
};

enum class ImageFit {
    Stretch, // fill the box
    KeepAspect, // as large as fits, centred
    Center, // natural size (at 96 pixels per inch), centred
    TopLeft, // natural size at the box's top left corner
};

// Paints a barcode of `text` into `deviceRect`. The painter is at device resolution
// (one unit a device pixel, painter.device() tells the dots per inch), so an encoder can
// place whole modules on device pixels.
using BarcodePainter
    = std::function<void(QPainter &painter, const QRect &deviceRect, const QString &text)>;

// One thing placed on a page. Positions are in report units (1/96 inch) from the top
// left corner of the page.
struct DocItem
{
    enum class Kind { Text, Line, Rect, Image, Barcode, Drawing };

    Kind kind = Kind::Text;
    BandKind band = BandKind::Detail;
    QString name; // the element's name, for finding it again
    int row = -1; // the row of the band that placed it; -1 for none

    QRectF rect; // Text, Rect, Image, Barcode
    QRectF clip; // Text, Image, Barcode are cut to their band; empty: not cut
    QString text; // Text: what is printed; Barcode: the data
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    qreal linePitch = 0; // Text: lines broken by "\n" drawn this far apart (0: by the device)
    QColor color = Qt::black; // text, line or outline colour
    QLineF line; // Line
    qreal penWidth = 1; // Line, Rect
    QColor fill; // Rect: invalid means not filled
    QImage image; // Image
    ImageFit fit = ImageFit::Stretch;
    BarcodePainter barcode; // Barcode; Drawing: paints the drawing (the text is empty)
};

struct DocPage
{
    QList<DocItem> items;
    QList<int> rows; // the detail rows printed on the page, in order
};

// The pages of a report laid out one at a time when they are asked for: a long list
// keeps where each page starts, not every page with everything on it.
class PagesOnDemand
{
public:
    virtual ~PagesOnDemand() = default;
    virtual int pageCount() const = 0;
    // Page `index` (from 0), laid out now unless it was one of the last few asked for.
    virtual DocPage page(int index) const = 0;
    // How many laid-out pages are held now.
    virtual int heldPages() const = 0;
};

// A laid-out report: every page with everything on it, or (`onDemand` set, `pages` empty)
// pages laid out as they are painted.
struct Document
{
    PageSetup page;
    QList<DocPage> pages;
    std::shared_ptr<const PagesOnDemand> onDemand;

    int pageCount() const { return onDemand ? onDemand->pageCount() : int(pages.size()); }
    // Page `index` (from 0), whichever way the document holds it.
    DocPage pageAt(int index) const { return onDemand ? onDemand->page(index) : pages.at(index); }
    // Every page, laid out now when the document lays them out on demand.
    QList<DocPage> allPages() const
    {
        if (!onDemand)
            return pages;
        QList<DocPage> all;
        for (int i = 0; i < pageCount(); ++i)
            all.append(pageAt(i));
        return all;
    }
};

// Per page the items in order, with their band, kind, position, size and text; for tests
// and for looking at a layout.
QString dumpText(const Document &document);

// Paints one page (from 0) with its top left corner at the painter's origin, at the
// resolution of the painter's device.
void render(const Document &document, QPainter &painter, int pageIndex);

// One page as an image at `dpi` dots per inch, on white.
QImage renderPageImage(const Document &document, int pageIndex, qreal dpi);

// Writes every page to a PDF file, whole: the older file of the name stays as it was until
// the new one is on the disk and checked. False with `errorText` when the file cannot be
// written or there is no page.
bool writePdf(const Document &document, const QString &fileName, QString *errorText = nullptr);

// Prints on `printer`, the page range chosen there included; sets the printer's page to
// the document's. Printed to a PDF file, the file is written whole or not at all, as
// writePdf() writes it. False when the printer cannot be started or the file was not
// written (with `errorText` naming the file and why).
bool printDocument(const Document &document, QPrinter &printer, QString *errorText = nullptr);

} // namespace lectora::report
