/*
 * Paints a chart of labelled values into a rectangle: a pie, vertical bars, horizontal bars or an
 * area, each optionally in a 3D view. chartLayout() splits the area into the title, a legend at
 * the right and the plot, and scales the plot about its centre by the zoom percent into the series
 * rectangle. paintChart() fills the area white, draws the title and the legend, clips to the plot
 * and dispatches on the kind. Within one series, value marks and category labels share a Placed
 * that drops any box overlapping an earlier one or leaving the frame, so drawing order decides
 * which survive. A colour is a point's own valid colour, or else the palette entry by index, taken
 * cyclically.
 */
#include "platform/chart/chart.h"

#include "platform/report/number_format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lectora::chart {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPieTilt = 0.55; // the height of the tilted pie against its width
// Scaled by the arc's share of a half circle: a 90° wall gets 24 segments, and no wall gets fewer
// than 2.
constexpr int kArcSteps = 48; // segments of a half circle along a side wall

const QList<QColor> &palette()
{
    // colorOf() takes the index modulo the list size, so colours repeat only from the 39th point
    // on.
    static const QList<QColor> colors {
        QColor(255, 0, 0),
        QColor(0, 160, 0),
        QColor(255, 230, 0),
        QColor(0, 0, 255),
        QColor(128, 128, 128),
        QColor(255, 0, 255),
        QColor(0, 128, 128),
        QColor(0, 0, 128),
        QColor(128, 0, 0),
        QColor(0, 255, 0),
        QColor(128, 128, 0),
        QColor(128, 0, 128),
        QColor(192, 192, 192),
        QColor(0, 255, 255),
        QColor(255, 128, 0),
        QColor(64, 64, 64),
        // Past the first sixteen, as far from each other and from those as they can be,
        // so that no two classes of the class list share a colour.
        QColor(128, 224, 64),
        QColor(224, 96, 224),
        QColor(96, 64, 224),
        QColor(224, 64, 96),
        QColor(64, 160, 224),
        QColor(0, 224, 128),
        QColor(224, 160, 96),
        QColor(160, 0, 224),
        QColor(0, 96, 224),
        QColor(96, 224, 160),
        QColor(192, 64, 0),
        QColor(32, 0, 32),
        QColor(0, 64, 0),
        QColor(64, 160, 64),
        QColor(160, 64, 160),
        QColor(224, 0, 160),
        QColor(64, 0, 192),
        QColor(192, 0, 64),
        QColor(32, 64, 160),
        QColor(192, 192, 0),
        QColor(96, 192, 0),
        QColor(224, 224, 96),
    };
    return colors;
}

// Sized in pixels of the chart's own 96 per inch, so that the chart scaled onto a printer
// or a metafile keeps its proportions; point sizes would follow the device's resolution.
QFont chartFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // 8 points give qRound(8 × 96 / 72) = qRound(10.67) = 11 pixels; a size never falls below 1
    // pixel.
    font.setPixelSize(qMax(1, qRound(points * 96 / 72)));
    font.setBold(bold);
    return font;
}

// Marks and labels already drawn: one that would overlap them is left out.
// So are those that would stand partly outside the series' frame: a mark is read whole
// or not at all.
class Placed
{
public:
    explicit Placed(const QRectF &frame)
        : m_frame(frame)
    { }
    bool free(const QRectF &box) const
    {
        // A box must lie wholly inside the frame and meet no box added before it.
        return m_frame.contains(box)
            && std::none_of(m_boxes.cbegin(), m_boxes.cend(),
                [&](const QRectF &b) { return b.intersects(box); });
    }
    void add(const QRectF &box) { m_boxes << box; }

private:
    QRectF m_frame;
    QList<QRectF> m_boxes;
};

QPointF onEllipse(const QPointF &center, qreal rx, qreal ry, qreal degrees)
{
    // Degrees run counterclockwise from three o'clock, and y is subtracted because screen y grows
    // downward: 90° is the top of the ellipse.
    const qreal a = degrees * kPi / 180.0;
    return { center.x() + rx * std::cos(a), center.y() - ry * std::sin(a) };
}

void drawPolygon(QPainter &p, const QPolygonF &polygon, const QColor &fill)
{
    p.setBrush(fill);
    p.drawPolygon(polygon);
}

// A value label in a small framed box, as the points' marks are shown; left out where it
// would cover another one.
bool drawMark(QPainter &p, const QPointF &anchor, const QString &text, Qt::Alignment side,
    Placed &placed, const QRectF &bounds = {})
{
    const QFontMetricsF fm(p.font());
    // 3 pixels of padding on each side and 1 above and below the text.
    const QSizeF size(fm.horizontalAdvance(text) + 6, fm.height() + 2);
    // With no side flag, or with AlignTop, the box is centred above the anchor with its bottom on
    // it; the flags below override this.
    QPointF topLeft(anchor.x() - size.width() / 2, anchor.y() - size.height());
    if (side & Qt::AlignRight)
        topLeft = QPointF(anchor.x() + 3, anchor.y() - size.height() / 2);
    else if (side & Qt::AlignLeft)
        topLeft = QPointF(anchor.x() - 3 - size.width(), anchor.y() - size.height() / 2);
    else if (side & Qt::AlignBottom)
        topLeft = QPointF(anchor.x() - size.width() / 2, anchor.y());
    // Kept beside the frame's edges rather than cut by them.
    if (!bounds.isEmpty())
        topLeft.setX(qBound(bounds.left(), topLeft.x(), bounds.right() - size.width()));
    const QRectF box(topLeft, size);
    // A rejected box is not added, so it blocks no later mark. The false result tells the caller
    // to skip the mark's leader line.
    if (!placed.free(box))
        return false;
    placed.add(box);
    p.setPen(QPen(Qt::gray, 0));
    p.setBrush(QColor(255, 255, 225));
    p.drawRect(box);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
    return true;
}

double maxValue(const Chart &chart)
{
    double m = 0;
    for (const ChartPoint &pt : chart.points)
        m = qMax(m, pt.value);
    // 1 when no value is positive, so dividing by the maximum never divides by zero and every
    // length comes out zero.
    return m > 0 ? m : 1;
}

void paintPie(QPainter &p, const QRectF &plot, const QRectF &frame, const Chart &chart)
{
    double total = 0;
    // Negative values count as zero in the total.
    for (const ChartPoint &pt : chart.points)
        total += qMax(0.0, pt.value);
    const qreal diameter
        = qMin(plot.width() * 0.8, plot.height() * 0.8 / (chart.view3D ? kPieTilt + 0.15 : 1));
    const qreal rx = diameter / 2;
    const qreal ry = chart.view3D ? rx * kPieTilt : rx;
    const qreal depth = chart.view3D ? diameter * 0.08 : 0;
    // Raised by half the wall depth so that the pie and its walls together sit centred in the
    // plot.
    const QPointF center(plot.center().x(), plot.center().y() - depth / 2);
    const QRectF ellipse(center.x() - rx, center.y() - ry, 2 * rx, 2 * ry);
    p.setPen(QPen(Qt::black, 0));
    // With nothing positive, an empty outline is drawn, with no slices and no marks.
    if (total <= 0) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ellipse);
        return;
    }
    struct Slice
    {
        qreal start;
        qreal sweep;
        int index;
    };
    QList<Slice> slices;
    // Slices start at twelve o'clock and run counterclockwise, since Qt arc angles grow
    // counterclockwise.
    qreal angle = 90;
    for (int i = 0; i < chart.points.size(); ++i) {
        const double v = chart.points[i].value;
        // Points of zero or less get no slice, but later slices keep their own point index for
        // colour and value.
        if (v <= 0)
            continue;
        const qreal sweep = 360.0 * v / total;
        slices << Slice { angle, sweep, i };
        angle += sweep;
    }
    if (chart.view3D) {
        // The side walls show where a slice's edge lies on the front half (180° to 360°).
        for (const Slice &s : slices) {
            // Each slice's span is cut to a front-half range. The wall is that arc, followed by
            // the same arc shifted down by the depth in reverse order: a slice from 150° to 250°
            // gets a wall from 180° to 250°.
            for (qreal base : { 180.0, 540.0 }) {
                const qreal from = qMax(s.start, base);
                const qreal to = qMin(s.start + s.sweep, base + 180.0);
                if (to <= from)
                    continue;
                const int steps = qMax(2, int(kArcSteps * (to - from) / 180.0));
                QPolygonF wall;
                for (int k = 0; k <= steps; ++k)
                    wall << onEllipse(center, rx, ry, from + (to - from) * k / steps);
                for (int k = steps; k >= 0; --k)
                    wall << onEllipse(center, rx, ry, from + (to - from) * k / steps)
                            + QPointF(0, depth);
                // Walls are drawn before the tops, so each top covers the upper edge of its wall.
                drawPolygon(p, wall, chart.colorOf(s.index).darker(140));
            }
        }
    }
    for (const Slice &s : slices) {
        QPainterPath path(center);
        // arcTo from the centre draws a line to the arc's start and then the arc; closeSubpath
        // returns to the centre, which makes a wedge.
        path.arcTo(ellipse, s.start, s.sweep);
        path.closeSubpath();
        p.setBrush(chart.colorOf(s.index));
        p.drawPath(path);
    }
    Placed placed(frame);
    for (const Slice &s : slices) {
        const qreal mid = s.start + s.sweep / 2;
        const QPointF edge = onEllipse(center, rx, ry, mid);
        // The anchor stands 14 pixels outside the rim, on the slice's middle angle.
        QPointF anchor = onEllipse(center, rx + 14, ry + 14, mid);
        // On the lower half the mark moves down by the wall depth, so it clears the wall.
        if (std::sin(mid * kPi / 180.0) < 0)
            anchor += QPointF(0, depth);
        const qreal c = std::cos(mid * kPi / 180.0);
        // A cosine above 0.3 (within about 72° of three o'clock) puts the box right of the anchor,
        // and below −0.3 puts it left. Near the top or the bottom, the box goes above or below the
        // anchor.
        const Qt::Alignment side = c > 0.3    ? Qt::AlignRight
            : c < -0.3                        ? Qt::AlignLeft
            : std::sin(mid * kPi / 180.0) > 0 ? Qt::AlignTop
                                              : Qt::AlignBottom;
        // The leader only to a mark that is shown.
        if (drawMark(p, anchor, valueText(chart.points[s.index].value), side, placed)) {
            p.setPen(QPen(Qt::black, 0));
            p.drawLine(edge, anchor);
        }
    }
}

// The category label of a bar: its label when it fits `room`, else its first word (the
// class letter of a class), else as much of it as fits.
QString categoryText(const QString &label, const QFontMetricsF &fm, qreal room)
{
    // Tries the whole label, then the first space-separated word, then an elided form.
    if (fm.horizontalAdvance(label) <= room)
        return label;
    const QString code = label.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!code.isEmpty() && fm.horizontalAdvance(code) <= room)
        return code;
    // Nothing but the ellipsis tells nothing: then no label.
    const QString elided = fm.elidedText(label, Qt::ElideRight, room);
    // An elided result of one character or less is only the ellipsis, or nothing at all.
    return elided.size() > 1 ? elided : QString();
}

// A bar's category label, where it does not cover one already drawn.
void drawCategory(QPainter &p, const QRectF &label, Qt::Alignment alignment,
    const QString &category, bool horizontal, const QFontMetricsF &fm, Placed &placed)
{
    if (category.isEmpty())
        return;
    const qreal w = fm.horizontalAdvance(category);
    // Only the inked width is tested, not the whole label rectangle: right-aligned for horizontal
    // bars and centred for vertical ones. Short labels in neighbouring slots therefore do not
    // block each other.
    const QRectF inked = horizontal
        ? QRectF(label.right() - w, label.top(), w, label.height())
        : QRectF(label.center().x() - w / 2, label.top(), w, label.height());
    if (!placed.free(inked))
        return;
    placed.add(inked);
    p.setPen(Qt::black);
    p.drawText(label, alignment, category);
    // Puts back the zero-width outline pen that the bars are drawn with.
    p.setPen(QPen(Qt::black, 0));
}

// The top and side faces of a bar in the 3D view.
void drawBarFaces(
    QPainter &p, const QRectF &front, qreal depth, bool horizontal, const QColor &color)
{
    // Shallow enough that a bar's top never covers the next one.
    const qreal d = qMin(depth, (horizontal ? front.height() : front.width()) * 0.5);
    // The faces recede up and to the right.
    const QPointF o(d, -d);
    drawPolygon(p, { front.topLeft(), front.topLeft() + o, front.topRight() + o, front.topRight() },
        color.lighter(130));
    drawPolygon(p,
        { front.topRight(), front.topRight() + o, front.bottomRight() + o, front.bottomRight() },
        color.darker(140));
}

void paintBars(
    QPainter &p, const QRectF &plot, const QRectF &frame, const Chart &chart, bool horizontal)
{
    const int n = int(chart.points.size());
    if (n == 0)
        return;
    const double top = maxValue(chart);
    const QFontMetricsF fm(p.font());
    // The category labels: under the bars, or left of the horizontal ones.
    qreal labelRoom = fm.height() + 4;
    if (horizontal) {
        qreal widest = 0;
        for (const ChartPoint &pt : chart.points)
            widest = qMax(widest, fm.horizontalAdvance(pt.label));
        labelRoom = qMin(widest, plot.width() * 0.3) + 6;
    }
    const QRectF bars
        = horizontal ? plot.adjusted(labelRoom, 0, 0, 0) : plot.adjusted(0, 0, 0, -labelRoom);
    const qreal along = horizontal ? bars.height() : bars.width();
    // With 400 pixels along the axis and 10 bars: min(24, 32) = 24.
    const qreal depth = chart.view3D ? qMin(along / n * 0.6, along * 0.08) : 0;
    // The 3D faces stand out by `depth` past the last bar: it stays inside too.
    const qreal slot = (along - depth) / n;
    const QPointF off(depth, -depth);
    // Space left past the longest bar for its mark: the width of the highest value's text plus 12
    // pixels, or one line plus 8 pixels.
    const qreal markRoom = horizontal ? fm.horizontalAdvance(valueText(top)) + 12 : fm.height() + 8;
    // Room is reduced by the depth and the mark, so the highest value's bar, its 3D face and its
    // mark all fit.
    const qreal room = (horizontal ? bars.width() : bars.height()) - depth - markRoom;
    // 30 % of each slot is left as the gap between bars.
    const qreal thickness = slot * 0.7;
    Placed placed(frame);
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(horizontal ? QLineF(bars.topLeft(), bars.bottomLeft())
                          : QLineF(bars.bottomLeft(), bars.bottomRight()));
    for (int i = 0; i < n; ++i) {
        const double v = qMax(0.0, chart.points[i].value);
        // The highest value fills the whole room; the others are in proportion to it.
        const qreal length = room * v / top;
        QRectF front;
        QRectF label;
        Qt::Alignment labelAlignment;
        if (horizontal) {
            // The first point on top, as the rows read.
            const qreal y = bars.top() + depth + i * slot + (slot - thickness) / 2;
            // In 3D the front is 80 % of the thickness, which leaves room for the receding face
            // within the slot.
            front = QRectF(bars.left(), y, length, thickness * (chart.view3D ? 0.8 : 1));
            label = QRectF(
                plot.left(), y + front.height() / 2 - fm.height() / 2, labelRoom - 6, fm.height());
            labelAlignment = Qt::AlignRight | Qt::AlignVCenter;
        } else {
            const qreal x = bars.left() + i * slot + (slot - thickness) / 2;
            front = QRectF(x, bars.bottom() - length, thickness * (chart.view3D ? 0.8 : 1), length);
            label = QRectF(bars.left() + i * slot, bars.bottom() + 2, slot, fm.height());
            labelAlignment = Qt::AlignHCenter | Qt::AlignTop;
        }
        // Each label is placed before its bar's mark, so labels claim their space first. A label
        // is drawn even for a value of zero or less.
        drawCategory(p, label, labelAlignment,
            categoryText(chart.points[i].label, fm, horizontal ? label.width() : slot - 2),
            horizontal, fm, placed);
        // Values of zero or less get no bar and no mark.
        if (v <= 0)
            continue;
        const QColor color = chart.colorOf(i);
        if (chart.view3D)
            drawBarFaces(p, front, depth, horizontal, color);
        p.setBrush(color);
        p.drawRect(front);
        if (horizontal)
            drawMark(p,
                QPointF(front.right() + qMin(off.x(), front.height() * 0.5), front.center().y()),
                valueText(chart.points[i].value), Qt::AlignRight, placed);
        else
            drawMark(p, QPointF(front.center().x(), front.top() + off.y() - 2),
                valueText(chart.points[i].value), Qt::AlignTop, placed, plot.intersected(frame));
    }
}

void paintArea(QPainter &p, const QRectF &plot, const Chart &chart)
{
    const int n = int(chart.points.size());
    if (n == 0)
        return;
    const double top = maxValue(chart);
    // The area's 3D depth is 6 % of the plot width.
    const qreal depth = chart.view3D ? plot.width() * 0.06 : 0;
    const QPointF off(depth, -depth);
    const qreal width = plot.width() - depth;
    const qreal height = plot.height() - depth;
    QPolygonF line;
    for (int i = 0; i < n; ++i) {
        // Points are spread evenly from the left edge to the width less the depth; a single point
        // is centred.
        const qreal x = plot.left() + (n == 1 ? width / 2 : width * i / (n - 1));
        // Zero and negative values sit on the plot's bottom edge.
        line << QPointF(x, plot.bottom() - height * qMax(0.0, chart.points[i].value) / top);
    }
    const QColor blue(0, 0, 255);
    p.setPen(QPen(blue.darker(150), 0));
    if (chart.view3D) {
        // The top face between each pair of neighbouring points, joined to the same points shifted
        // by the offset.
        for (int i = 0; i + 1 < n; ++i)
            drawPolygon(
                p, { line[i], line[i + 1], line[i + 1] + off, line[i] + off }, blue.lighter(150));
        const QPointF last = line.last();
        // The wall at the right end, from the last point down to the bottom.
        drawPolygon(p,
            { last, last + off, QPointF(last.x(), plot.bottom()) + off,
                QPointF(last.x(), plot.bottom()) },
            blue.darker(140));
    }
    QPolygonF area = line;
    // Closes the line down to the bottom at both ends.
    area << QPointF(line.last().x(), plot.bottom()) << QPointF(line.first().x(), plot.bottom());
    drawPolygon(p, area, blue);
}

QString legendEntry(const Chart &chart, int i)
{
    const ChartPoint &pt = chart.points[i];
    return chart.legend == LegendStyle::LabelsAndValues
        ? pt.label + QStringLiteral(" ") + valueText(pt.value)
        : pt.label;
}

// The legend at the right, its top 2 % of the height below the title: its font, line
// height, swatch and box (empty without points).
struct LegendGeometry
{
    QFont font = chartFont(8);
    qreal lineHeight = 0;
    qreal swatch = 0;
    qreal textWidth = 0;
    QRectF box;
};

LegendGeometry legendGeometry(const QRectF &area, qreal top, const Chart &chart)
{
    LegendGeometry g;
    const int n = int(chart.points.size());
    if (n == 0)
        return g;
    // The height from the legend's top to 8 pixels above the area's bottom.
    const qreal available = area.bottom() - top - 8;
    g.lineHeight = QFontMetricsF(g.font).height() + 2;
    if (g.lineHeight * n > available) {
        // A long class list: a smaller font, down to a legible least.
        const int pixels = g.font.pixelSize();
        // The font shrinks in proportion to the overflow. If 11-pixel lines need 600 pixels of 300
        // available, the font becomes int(5.5) = 5 pixels, which is also the floor.
        g.font.setPixelSize(qMax(5, int(pixels * available / (g.lineHeight * n))));
        // Lines never shrink below 0.8 of the font's height, so a very long list can run past the
        // available height.
        g.lineHeight = qMax(available / n, QFontMetricsF(g.font).height() * 0.8);
    }
    const QFontMetricsF fm(g.font);
    for (int i = 0; i < n; ++i)
        g.textWidth = qMax(g.textWidth, fm.horizontalAdvance(legendEntry(chart, i)));
    // The swatch is kept 2 pixels shorter than a line.
    g.swatch = qMin(g.lineHeight - 2, fm.height() * 0.8);
    const qreal width = g.textWidth + g.swatch + 16;
    // The box's right edge sits 6 pixels inside the area; its height is n lines plus 6 pixels.
    g.box = QRectF(area.right() - width - 6, top, width, g.lineHeight * n + 6);
    return g;
}

void paintLegend(QPainter &p, const LegendGeometry &g, const Chart &chart)
{
    const int n = int(chart.points.size());
    if (n == 0)
        return;
    p.setFont(g.font);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    p.drawRect(g.box);
    for (int i = 0; i < n; ++i) {
        const qreal y = g.box.top() + 3 + i * g.lineHeight;
        // An area chart is drawn in blue only, so its swatches are blue too.
        const QColor color = chart.kind == SeriesKind::Area ? QColor(0, 0, 255) : chart.colorOf(i);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(color);
        p.drawRect(QRectF(g.box.left() + 4, y + (g.lineHeight - g.swatch) / 2, g.swatch, g.swatch));
        p.drawText(QRectF(g.box.left() + g.swatch + 10, y, g.textWidth + 4, g.lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, legendEntry(chart, i));
    }
}

QFont titleFont()
{
    return chartFont(11, true);
}

} // namespace

QColor Chart::colorOf(int index) const
{
    // A point's own colour wins when it is valid and the index is in range; otherwise the palette
    // entry is used.
    if (index >= 0 && index < points.size() && points[index].color.isValid())
        return points[index].color;
    return palette().at(index % palette().size());
}

const QList<int> &zoomSteps()
{
    static const QList<int> steps { 20, 50, 75, 100, 125, 200 };
    return steps;
}

int zoomFromHint(const QString &hint)
{
    bool ok = false;
    const int value = hint.trimmed().toInt(&ok);
    // " 150 " gives 150, "500" gives 200, and an empty or non-numeric hint gives 100.
    return ok ? qBound(20, value, 200) : 100;
}

QString valueText(double value)
{
    return report::formatNumeric(QStringLiteral("#,##0.##"), value);
}

ChartLayout chartLayout(const Chart &chart, const QRectF &area)
{
    ChartLayout l;
    // The title's line height plus 6 pixels.
    const qreal titleHeight = QFontMetricsF(titleFont()).height() + 6;
    l.title = QRectF(area.left(), area.top() + 4, area.width(), titleHeight);
    // The legend's top is 2 % of the area height below the title.
    const qreal legendTop = l.title.bottom() + area.height() * 0.02;
    l.legend = legendGeometry(area, legendTop, chart).box;
    // The legend takes its width plus a 12-pixel gap; without points it takes nothing.
    const qreal legendWidth = l.legend.isEmpty() ? 0 : l.legend.width() + 12;
    // 16 pixels of margin at the left and at the right of the remaining width. The plot starts 8
    // pixels below the legend's top and ends 16 pixels above the area's bottom.
    l.plot = QRectF(area.left() + 16, legendTop + 8, area.width() - legendWidth - 32,
        area.bottom() - legendTop - 24);
    // The zoom is bounded to 20–200 %. A 400 × 300 plot at 50 % gives a 200 × 150 series rectangle
    // centred in it.
    const qreal zoom = qBound(20, chart.zoomPercent, 200) / 100.0;
    const QPointF c = l.plot.center();
    l.series = QRectF(c.x() - l.plot.width() * zoom / 2, c.y() - l.plot.height() * zoom / 2,
        l.plot.width() * zoom, l.plot.height() * zoom);
    return l;
}

void paintChart(QPainter &painter, const QRectF &area, const Chart &chart)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(area);

    const ChartLayout l = chartLayout(chart, area);
    painter.setFont(titleFont());
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(l.title, Qt::AlignHCenter | Qt::AlignTop, chart.title);
    // The legend is computed again from the same inputs, so it lands where the layout put it.
    // Without points its box is empty and nothing is drawn.
    paintLegend(painter, legendGeometry(area, l.legend.top(), chart), chart);

    // A plot of 10 pixels or less either way gets only the title and the legend.
    if (l.plot.width() <= 10 || l.plot.height() <= 10) {
        painter.restore();
        return;
    }
    // Zoomed past the frame, the series are cut at its edge rather than drawn over the
    // title and the legend.
    painter.setClipRect(l.plot);
    painter.setFont(chartFont(8));
    switch (chart.kind) {
    case SeriesKind::Pie:
        // The zoomed rectangle sets the sizes, and the unzoomed plot is the frame marks must stay
        // within. Area charts take no frame because they draw no marks.
        paintPie(painter, l.series, l.plot, chart);
        break;
    case SeriesKind::Bar:
        paintBars(painter, l.series, l.plot, chart, false);
        break;
    case SeriesKind::HorizontalBar:
        paintBars(painter, l.series, l.plot, chart, true);
        break;
    case SeriesKind::Area:
        paintArea(painter, l.series, chart);
        break;
    }
    painter.restore();
}

} // namespace lectora::chart
