#include "platform/report/report.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <cmath>

namespace lectora::report {

namespace {

// Tried in this order after a font's own families; the first also names the default font.
const QStringList &chineseFamilies()
{
    static const QStringList families { QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Droid Sans Fallback") };
    return families;
}

// Fonts are measured at the report's own resolution, 96 dots per inch.
const QImage &measuringDevice()
{
    // Built once on first use; the single pixel only carries the resolution, 96 / 0.0254, about
    // 3780 dots per metre.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(kUnitsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(kUnitsPerInch / 0.0254));
        return image;
    }();
    return device;
}

} // namespace

QSizeF measureText(const QString &text, const QFont &font)
{
    QFont f = font;
    // A pixel size becomes the matching point size at 96 per inch: 12 px gives 9 pt.
    if (f.pixelSize() > 0)
        f.setPointSizeF(f.pixelSize() * 72.0 / kUnitsPerInch);
    const QFontMetricsF metrics(withChineseFallback(f), &measuringDevice());
    // Empty text has no width but still a line's height.
    return { text.isEmpty() ? 0.0 : metrics.horizontalAdvance(text), metrics.height() };
}

qreal lineHeight(const QFont &font)
{
    // The report's 96 per inch rounds ascent and descent to whole pixels; a fine printer
    // does not. The larger of the two holds a line drawn at either.
    constexpr qreal scale = 16;
    QFont large = font;
    if (large.pixelSize() > 0)
        large.setPixelSize(large.pixelSize() * int(scale));
    else
        large.setPointSizeF(large.pointSizeF() * scale);
    const qreal fine = measureText(QStringLiteral("国g"), large).height() / scale;
    // Rounded up to whole units: 15.2 at 96 per inch and 15.6 measured fine give 16.
    return std::ceil(qMax(measureText(QStringLiteral("国g"), font).height(), fine));
}

qreal printedTextWidth(const QString &text, const QFont &font)
{
    // Measured large, so the advances are those of a fine printer rather than those
    // rounded to the pixels of a screen.
    constexpr qreal scale = 16;
    QFont large = font;
    if (large.pixelSize() > 0)
        large.setPixelSize(large.pixelSize() * int(scale));
    else
        large.setPointSizeF(large.pointSizeF() * scale);
    // A width of 1600 measured at sixteen times reads as 100 units.
    return measureText(text, large).width() / scale;
}

QString cutTextToWidth(const QString &text, const QFont &font, qreal width)
{
    // Fitting is judged by the fine-printer width, not the screen one.
    const auto fits = [&](const QString &start) { return printedTextWidth(start, font) <= width; };
    if (text.isEmpty() || fits(text))
        return text;
    // Cut between characters (a surrogate pair or a combining mark stays whole) and
    // search for the longest start that fits.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each boundary after position 0 is the end of one more grapheme; the last equals the text's
    // length.
    while (finder.toNextBoundary() > 0)
        ends << finder.position();
    qsizetype low = 0; // this many characters fit
    // The whole text is known not to fit, so the search stops one short of it.
    qsizetype high = ends.size() - 1; // at most this many can (all of them do not)
    while (low < high) {
        // Rounded up so that low = mid always moves: low 0 and high 1 test mid 1.
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(text.left(ends.at(mid - 1))))
            low = mid;
        else
            high = mid - 1;
    }
    // Low 0 means not even the first character fits, and the answer is empty.
    return low == 0 ? QString() : text.left(ends.at(low - 1));
}

QStringList breakTextToWidth(const QString &text, const QFont &font, qreal width)
{
    // Lines are measured 2 units short, at least 1: width 100 gives room 98.
    const qreal room = qMax<qreal>(1, width - 2);
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        QString line = cutTextToWidth(rest, font, room);
        if (line.isEmpty()) // not even one character fits: it stands alone on its line
            line = rest.left(rest.at(0).isHighSurrogate() && rest.size() > 1 ? 2 : 1);
        lines << line;
        rest = rest.mid(line.size());
    }
    // Lines stay empty only for empty text, which still gives one empty line.
    return lines.isEmpty() ? QStringList { text } : lines;
}

qreal wrapFieldToWidth(Element &element, const RowContext &context, const QFont &font)
{
    // Other kinds, and bands without a row, are left unchanged and add no height.
    if (element.kind != ElementKind::DataField || !context.hasRow())
        return 0;
    const QString text = displayText(context.value(element.field), element.format);
    // Measured in the font passed in, which the element takes on below.
    if (text.isEmpty() || printedTextWidth(text, font) <= element.rect.width())
        return 0;
    const QStringList lines = breakTextToWidth(text, font, element.rect.width());
    // Turned into fixed text, so the broken lines are printed rather than the field read again.
    element.kind = ElementKind::Text;
    element.text = lines.join(QLatin1Char('\n'));
    element.wordWrap = true; // keeps the breaks made here
    element.cutToWidth = false;
    // Horizontal alignment is kept; lines go from the top at the line pitch.
    element.alignment = (element.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    element.font = font;
    element.linePitch = lineHeight(font);
    // The element only grows: 3 lines at pitch 16 in a 20-unit rect give 48 and answer 28.
    const qreal height = qMax(element.rect.height(), lines.size() * element.linePitch);
    const qreal added = height - element.rect.height();
    element.rect.setHeight(height);
    return added;
}

QVariant RowContext::value(const QString &field) const
{
    if (!hasRow())
        return {};
    // A negative column means the rows lack that field, giving an invalid value.
    const int column = source->columnIndex(field);
    return column < 0 ? QVariant() : source->value(row, column);
}

Element Element::label(const QRectF &rect, const QString &text, Qt::Alignment alignment)
{
    Element e;
    e.kind = ElementKind::Text;
    e.rect = rect;
    e.text = text;
    e.alignment = alignment;
    return e;
}

Element Element::dataField(
    const QRectF &rect, const QString &field, Qt::Alignment alignment, const QString &format)
{
    Element e;
    e.kind = ElementKind::DataField;
    e.rect = rect;
    e.field = field;
    e.alignment = alignment;
    e.format = format;
    return e;
}

Element Element::aggregate(const QRectF &rect, AggregateFunction function, const QString &field,
    const QString &format, Qt::Alignment alignment)
{
    Element e;
    e.kind = ElementKind::Aggregate;
    e.rect = rect;
    e.function = function;
    e.field = field;
    e.format = format;
    e.alignment = alignment;
    return e;
}

Element Element::computed(const QRectF &rect, ComputeText compute, Qt::Alignment alignment)
{
    Element e;
    e.kind = ElementKind::Computed;
    e.rect = rect;
    e.compute = std::move(compute);
    e.alignment = alignment;
    return e;
}

Element Element::system(
    const QRectF &rect, SystemDataKind what, const QString &pattern, Qt::Alignment alignment)
{
    Element e;
    e.kind = ElementKind::SystemData;
    e.rect = rect;
    e.systemData = what;
    e.text = pattern;
    e.alignment = alignment;
    return e;
}

Element Element::rule(const QPointF &from, const QPointF &to, qreal width)
{
    Element e;
    e.kind = ElementKind::Line;
    e.line = QLineF(from, to);
    e.penWidth = width;
    // The bounding box of the two ends, normalized so a line drawn leftwards or upwards still has
    // a positive extent; a horizontal line's box has no height.
    e.rect = QRectF(from, to).normalized();
    return e;
}

Element Element::hrule(qreal left, qreal top, qreal length, qreal width)
{
    // The path runs half the width below `top`, so the stroke's top edge lies on it: top 10 and
    // width 2 give y 11, a stroke from 10 to 12.
    const qreal y = top + width / 2;
    return rule(QPointF(left, y), QPointF(left + length, y), width);
}

Element Element::vrule(qreal left, qreal top, qreal length, qreal width)
{
    // As in hrule: left 10 and width 2 put the path at x 11.
    const qreal x = left + width / 2;
    return rule(QPointF(x, top), QPointF(x, top + length), width);
}

Element Element::rectangle(const QRectF &rect, qreal penWidth, const QColor &fill)
{
    Element e;
    e.kind = ElementKind::Shape;
    e.rect = rect;
    e.penWidth = penWidth;
    e.fill = fill;
    return e;
}

Element Element::pictureField(const QRectF &rect, const QString &field, ImageFit fit)
{
    Element e;
    e.kind = ElementKind::Image;
    e.rect = rect;
    e.field = field;
    e.fit = fit;
    return e;
}

Element Element::barcodeOf(
    const QRectF &rect, BarcodePainter painter, const QString &field, const QString &text)
{
    Element e;
    e.kind = ElementKind::Barcode;
    e.rect = rect;
    e.barcode = std::move(painter);
    e.field = field;
    e.text = text;
    return e;
}

Element &Band::add(const Element &element)
{
    elements.append(element);
    // The reference points into the list and holds only until the list next grows.
    return elements.last();
}

Element *Band::find(const QString &name)
{
    // The first match wins; an empty name matches the first unnamed element.
    for (Element &e : elements) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

QFont withChineseFallback(const QFont &font)
{
    QFont result = font;
    QStringList families = font.families();
    // A font whose family list is empty contributes its single family.
    if (families.isEmpty() && !font.family().isEmpty())
        families << font.family();
    for (const QString &family : chineseFamilies()) {
        // Compared case-blind, so a family the font already names keeps its place rather than
        // repeating.
        if (!families.contains(family, Qt::CaseInsensitive))
            families << family;
    }
    result.setFamilies(families);
    return result;
}

QFont Report::defaultFont()
{
    // The first fallback family at 10 pt, carrying the rest of the list as fallbacks.
    QFont font(chineseFamilies().first());
    font.setPointSizeF(10);
    return withChineseFallback(font);
}

} // namespace lectora::report
