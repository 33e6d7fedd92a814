/*
 * Turns a laid-out Document into output: a line-per-item text dump, painting of one page's items
 * on any QPainter, a page as an image, and pages written to PDF or a printer. Item geometry in
 * report units is scaled by DeviceMap to device pixels, and render is the one painting path that
 * images, PDFs and printing all use through paintPages. PDF output goes through writeWholePdf,
 * which paints into a temporary file and lets it replace the target only when painting succeeded
 * and the file checks out as a whole PDF.
 */
#include "platform/report/document.h"

#include "platform/file_failure.h"
#include "platform/library_files.h"
#include "platform/safe_file.h"
#include "platform/work_progress.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <functional>

namespace lectora::report {

namespace {

// Maps report units to the device's pixels; no painter transform is used so fonts are
// sized and hinted by the device itself.
class DeviceMap
{
public:
    // Separate horizontal and vertical scales, taken from the device's logical dots per inch.
    explicit DeviceMap(const QPaintDevice &device)
        : m_sx(device.logicalDpiX() / kUnitsPerInch)
        , m_sy(device.logicalDpiY() / kUnitsPerInch)
    { }

    QPointF point(const QPointF &p) const { return { p.x() * m_sx, p.y() * m_sy }; }
    QRectF rect(const QRectF &r) const
    {
        return { r.x() * m_sx, r.y() * m_sy, r.width() * m_sx, r.height() * m_sy };
    }
    // A pen width uses the mean of both scales, so on a device with unequal dpi, lines in either
    // direction keep one thickness.
    qreal width(qreal w) const { return w * (m_sx + m_sy) / 2; }
    qreal sx() const { return m_sx; }
    qreal sy() const { return m_sy; }

private:
    qreal m_sx;
    qreal m_sy;
};

QRectF fitted(const QRectF &box, const QImage &image, ImageFit fit, const DeviceMap &map)
{
    // An image's natural size is its pixels at the report's 96 per inch.
    const QSizeF natural(image.width() * map.sx(), image.height() * map.sy());
    switch (fit) {
    case ImageFit::Stretch:
        return box;
    case ImageFit::KeepAspect: {
        // The image keeps its aspect ratio and is scaled up or down to fit inside the box, then
        // centred.
        const QSizeF size = natural.scaled(box.size(), Qt::KeepAspectRatio);
        QRectF r(QPointF(), size);
        r.moveCenter(box.center());
        return r;
    }
    case ImageFit::Center: {
        QRectF r(QPointF(), natural);
        r.moveCenter(box.center());
        return r;
    }
    case ImageFit::TopLeft:
        // Natural size anchored at the top-left; clipping to the band keeps an image larger than
        // the box inside the band.
        return QRectF(box.topLeft(), natural);
    }
    return box;
}

// Two decimals with trailing zeros and a bare point removed: 12.50 gives "12.5", 3.00 gives "3",
// and -0.001 rounds to "-0.00", trims to "-0" and prints "0".
QString number(qreal v)
{
    QString text = QString::number(v, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString geometry(const QRectF &r)
{
    // Written as "x,y wxh", for example "10,20 30x40".
    return number(r.x()) + QLatin1Char(',') + number(r.y()) + QLatin1Char(' ') + number(r.width())
        + QLatin1Char('x') + number(r.height());
}

const char *bandName(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return "title";
    case BandKind::PageHeader:
        return "page-header";
    case BandKind::ColumnHeader:
        return "column-header";
    case BandKind::GroupHeader:
        return "group-header";
    case BandKind::Detail:
        return "detail";
    case BandKind::GroupFooter:
        return "group-footer";
    case BandKind::Summary:
        return "summary";
    case BandKind::PageFooter:
        return "page-footer";
    }
    return "?";
}

QString alignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

QString escapedText(QString text)
{
    // Backslashes are escaped first, so the backslashes added for quotes and newlines are not
    // doubled.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString dumpText(const Document &document)
{
    QString out;
    // Every page is reported with the document's one page size.
    const QSizeF size = document.page.pageSizeMm();
    const int count = document.pageCount();
    for (int p = 0; p < count; ++p) {
        // Each page is fetched through pageAt, so an on-demand document is laid out page by page
        // as the dump goes.
        const DocPage page = document.pageAt(p);
        out += QStringLiteral("page %1/%2 %3x%4mm\n")
                   .arg(p + 1)
                   .arg(count)
                   .arg(number(size.width()), number(size.height()));
        for (const DocItem &item : page.items) {
            QString line = QStringLiteral("  ") + QLatin1String(bandName(item.band));
            if (item.row >= 0)
                line += QLatin1Char('[') + QString::number(item.row) + QLatin1Char(']');
            if (!item.name.isEmpty())
                line += QLatin1Char(' ') + item.name;
            switch (item.kind) {
            case DocItem::Kind::Text:
                line += QStringLiteral(" text ") + geometry(item.rect) + QLatin1Char(' ')
                    + alignmentName(item.alignment) + QLatin1Char(' ') + escapedText(item.text);
                break;
            case DocItem::Kind::Line:
                line += QStringLiteral(" line ") + number(item.line.x1()) + QLatin1Char(',')
                    + number(item.line.y1()) + QStringLiteral(" - ") + number(item.line.x2())
                    + QLatin1Char(',') + number(item.line.y2()) + QStringLiteral(" w")
                    + number(item.penWidth);
                break;
            case DocItem::Kind::Rect:
                line += QStringLiteral(" rect ") + geometry(item.rect);
                break;
            case DocItem::Kind::Image:
                line += QStringLiteral(" image ") + geometry(item.rect)
                    + QStringLiteral(" %1x%2px").arg(item.image.width()).arg(item.image.height());
                break;
            case DocItem::Kind::Barcode:
                line += QStringLiteral(" barcode ") + geometry(item.rect) + QLatin1Char(' ')
                    + escapedText(item.text);
                break;
            case DocItem::Kind::Drawing:
                line += QStringLiteral(" drawing ") + geometry(item.rect);
                break;
            }
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

void render(const Document &document, QPainter &painter, int pageIndex)
{
    // A page out of range, or a painter with no device, paints nothing.
    if (pageIndex < 0 || pageIndex >= document.pageCount() || !painter.device())
        return;
    const DeviceMap map(*painter.device());
    const DocPage page = document.pageAt(pageIndex);
    for (const DocItem &item : page.items) {
        // Saving and restoring around each item keeps its clip, pen, brush and hints from reaching
        // the next item.
        painter.save();
        if (!item.clip.isEmpty())
            painter.setClipRect(map.rect(item.clip), Qt::IntersectClip);
        switch (item.kind) {
        case DocItem::Kind::Text: {
            if (item.text.isEmpty())
                break;
            painter.setFont(item.font);
            painter.setPen(item.color);
            // Each line is painted single-line at the top of its own slot: with pitch 20, the
            // third line's slot starts at top + 40. Vertical alignment flags are dropped.
            if (item.linePitch > 0) {
                // Each line in its own slot of the pitch the layout gave the item.
                const int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop
                    | Qt::TextSingleLine;
                const QStringList lines = item.text.split(QLatin1Char('\n'));
                for (int i = 0; i < lines.size(); ++i) {
                    const QRectF slot(item.rect.left(), item.rect.top() + i * item.linePitch,
                        item.rect.width(), item.linePitch);
                    painter.drawText(map.rect(slot), flags, lines.at(i));
                }
                break;
            }
            int flags = int(item.alignment);
            flags |= item.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
            painter.drawText(map.rect(item.rect), flags, item.text);
            break;
        }
        case DocItem::Kind::Line: {
            // Flat caps end a line exactly at its endpoints.
            QPen pen(item.color, map.width(item.penWidth), Qt::SolidLine, Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QLineF(map.point(item.line.p1()), map.point(item.line.p2())));
            break;
        }
        case DocItem::Kind::Rect: {
            QPen pen(
                item.color, map.width(item.penWidth), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            // A pen width of 0 draws no outline, and an invalid fill colour leaves the shape
            // unfilled.
            painter.setPen(item.penWidth > 0 ? pen : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(map.rect(item.rect));
            break;
        }
        case DocItem::Kind::Image:
            if (!item.image.isNull()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(
                    fitted(map.rect(item.rect), item.image, item.fit, map), item.image);
            }
            break;
        case DocItem::Kind::Barcode:
        case DocItem::Kind::Drawing:
            // Barcode and Drawing items are painted by their callback into the device rect;
            // without one, nothing is drawn.
            if (item.barcode)
                item.barcode(painter, map.rect(item.rect).toRect(), item.text);
            break;
        }
        painter.restore();
    }
}

QImage renderPageImage(const Document &document, int pageIndex, qreal dpi)
{
    const QSizeF units = document.page.pageSizeUnits();
    // The page in pixels at the given dpi, at least 1 by 1.
    const QSize size(qMax(1, qRound(units.width() * dpi / kUnitsPerInch)),
        qMax(1, qRound(units.height() * dpi / kUnitsPerInch)));
    QImage image(size, QImage::Format_RGB32);
    // Dots per metre are dpi divided by 0.0254 metres per inch, so DeviceMap reads back the dpi
    // and draws to scale.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // The image format has no alpha, so the page starts white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    render(document, painter, pageIndex);
    return image;
}

namespace {

// Paints pages `from` to `to` (from 1) on `device`, one after another.
template <typename Device>
bool paintPages(const Document &document, Device &device, int from, int to)
{
    QPainter painter;
    // Returns false when painting cannot begin, before any page is drawn.
    if (!painter.begin(&device))
        return false;
    WorkProgress work(QStringLiteral("正在打印，第%1/%2页..."));
    for (int page = from; page <= to; ++page) {
        work.step(page - from + 1, to - from + 1);
        // A page break comes between pages, never before the first.
        if (page > from)
            device.newPage();
        render(document, painter, page - 1);
    }
    // The result of end() is returned, so a failure while finishing the output counts as a failed
    // paint.
    return painter.end();
}

// The PDF file `fileName` written whole by `paint` onto the temporary file beside it, or
// the reason it was not: the painter's end says nothing of a disk that took only part of
// the file, so the file itself is checked before it takes the old one's place.
bool writeWholePdf(const QString &fileName, QString *errorText,
    const std::function<bool(WholeFileWriter &file)> &paint)
{
    WholeFileWriter file(fileName);
    int error = file.open();
    // A nonzero error from open() skips painting, and the target is left as it was.
    if (!error) {
        // A printed report holds library data: it gets the library's mode, as every export,
        // before the pages go in.
        giveLibraryMode(file.handle(), fileName);
        const bool painted = paint(file);
        // The temporary file replaces the target only when painting succeeded and isWholePdf
        // accepts the file.
        error = file.commit(
            [painted](const QString &temporary) { return painted && isWholePdf(temporary); });
    }
    // errorText is optional; when given, it receives the failure text only on error.
    if (error && errorText)
        *errorText = fileFailureText(fileName, error, true);
    return error == 0;
}

} // namespace

bool writePdf(const Document &document, const QString &fileName, QString *errorText)
{
    // An empty document writes no file and gives a reason.
    if (document.pageCount() == 0) {
        if (errorText)
            *errorText = QStringLiteral("报表没有一页可以写出。");
        return false;
    }
    return writeWholePdf(fileName, errorText, [&](WholeFileWriter &file) {
        // The writer paints into the temporary file's device with the report's page layout.
        QPdfWriter writer(&file.device());
        writer.setCreator(QStringLiteral("lectora"));
        writer.setPageLayout(document.page.pageLayout());
        return paintPages(document, writer, 1, document.pageCount());
    });
}

bool printDocument(const Document &document, QPrinter &printer, QString *errorText)
{
    if (document.pageCount() == 0)
        return true;
    // Full-page mode measures from the paper edge, matching the margins the layout already
    // applied.
    printer.setFullPage(true);
    printer.setPageLayout(document.page.pageLayout());
    int from = 1;
    int to = document.pageCount();
    // A page range is clamped to the document: with 5 pages, 3 to 9 prints 3 to 5, and a toPage of
    // 0 prints to the end.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    // A range starting past the end, such as from 7 on 5 pages, prints nothing and still returns
    // true.
    if (from > to)
        return true;
    const QString target = printer.outputFileName();
    // On a real printer, or PDF output with no file name, the pages go straight to the printer and
    // errorText is never set.
    if (printer.outputFormat() != QPrinter::PdfFormat || target.isEmpty())
        return paintPages(document, printer, from, to);
    // Printed to a file: the printer writes the temporary one, which replaces the file only
    // when it is whole.
    return writeWholePdf(target, errorText, [&](WholeFileWriter &file) {
        printer.setOutputFileName(file.temporaryName());
        const bool painted = paintPages(document, printer, from, to);
        // The printer's file name is set back to the target whether or not painting succeeded.
        printer.setOutputFileName(target);
        return painted;
    });
}

} // namespace lectora::report
