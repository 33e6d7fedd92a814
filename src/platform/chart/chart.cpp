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
constexpr int kArcSteps = 48; // segments of a half circle along a side wall

const QList<QColor> &palette()
{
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
    };
    return colors;
}

QFont chartFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QPointF onEllipse(const QPointF &center, qreal rx, qreal ry, qreal degrees)
{
    const qreal a = degrees * kPi / 180.0;
    return { center.x() + rx * std::cos(a), center.y() - ry * std::sin(a) };
}

void drawPolygon(QPainter &p, const QPolygonF &polygon, const QColor &fill)
{
    p.setBrush(fill);
    p.drawPolygon(polygon);
}

// A value label in a small framed box, as the points' marks are shown.
void drawMark(QPainter &p, const QPointF &anchor, const QString &text, Qt::Alignment side)
{
    const QFontMetricsF fm(p.font());
    const QSizeF size(fm.horizontalAdvance(text) + 6, fm.height() + 2);
    QPointF topLeft(anchor.x() - size.width() / 2, anchor.y() - size.height());
    if (side & Qt::AlignRight)
        topLeft = QPointF(anchor.x() + 3, anchor.y() - size.height() / 2);
    else if (side & Qt::AlignLeft)
        topLeft = QPointF(anchor.x() - 3 - size.width(), anchor.y() - size.height() / 2);
    else if (side & Qt::AlignBottom)
        topLeft = QPointF(anchor.x() - size.width() / 2, anchor.y());
    const QRectF box(topLeft, size);
    p.setPen(QPen(Qt::gray, 0));
    p.setBrush(QColor(255, 255, 225));
    p.drawRect(box);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
}

double maxValue(const Chart &chart)
{
    double m = 0;
    for (const ChartPoint &pt : chart.points)
        m = qMax(m, pt.value);
    return m > 0 ? m : 1;
}

void paintPie(QPainter &p, const QRectF &plot, const Chart &chart)
{
    double total = 0;
    for (const ChartPoint &pt : chart.points)
        total += qMax(0.0, pt.value);
    const qreal diameter
        = qMin(plot.width() * 0.8, plot.height() * 0.8 / (chart.view3D ? kPieTilt + 0.15 : 1));
    const qreal rx = diameter / 2;
    const qreal ry = chart.view3D ? rx * kPieTilt : rx;
    const qreal depth = chart.view3D ? diameter * 0.08 : 0;
    const QPointF center(plot.center().x(), plot.center().y() - depth / 2);
    const QRectF ellipse(center.x() - rx, center.y() - ry, 2 * rx, 2 * ry);
    p.setPen(QPen(Qt::black, 0));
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
    qreal angle = 90;
    for (int i = 0; i < chart.points.size(); ++i) {
        const double v = chart.points[i].value;
        if (v <= 0)
            continue;
        const qreal sweep = 360.0 * v / total;
        slices << Slice { angle, sweep, i };
        angle += sweep;
    }
    if (chart.view3D) {
        // The side walls show where a slice's edge lies on the front half (180° to 360°).
        for (const Slice &s : slices) {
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
                drawPolygon(p, wall, chart.colorOf(s.index).darker(140));
            }
        }
    }
    for (const Slice &s : slices) {
        QPainterPath path(center);
        path.arcTo(ellipse, s.start, s.sweep);
        path.closeSubpath();
        p.setBrush(chart.colorOf(s.index));
        p.drawPath(path);
    }
    for (const Slice &s : slices) {
        const qreal mid = s.start + s.sweep / 2;
        const QPointF edge = onEllipse(center, rx, ry, mid);
        QPointF anchor = onEllipse(center, rx + 14, ry + 14, mid);
        if (std::sin(mid * kPi / 180.0) < 0)
            anchor += QPointF(0, depth);
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(edge, anchor);
        const qreal c = std::cos(mid * kPi / 180.0);
        const Qt::Alignment side = c > 0.3    ? Qt::AlignRight
            : c < -0.3                        ? Qt::AlignLeft
            : std::sin(mid * kPi / 180.0) > 0 ? Qt::AlignTop
                                              : Qt::AlignBottom;
        drawMark(p, anchor, valueText(chart.points[s.index].value), side);
    }
}

void paintBars(QPainter &p, const QRectF &plot, const Chart &chart, bool horizontal)
{
    const int n = int(chart.points.size());
    if (n == 0)
        return;
    const double top = maxValue(chart);
    const QFontMetricsF fm(p.font());
    const qreal along = horizontal ? plot.height() : plot.width();
    const qreal slot = along / n;
    const qreal depth = chart.view3D ? qMin(slot * 0.6, along * 0.08) : 0;
    const QPointF off(depth, -depth);
    const qreal markRoom = horizontal ? fm.horizontalAdvance(valueText(top)) + 12 : fm.height() + 8;
    const qreal room = (horizontal ? plot.width() : plot.height()) - depth - markRoom;
    const qreal thickness = slot * 0.7;
    p.setPen(QPen(Qt::black, 0));
    for (int i = 0; i < n; ++i) {
        const double v = qMax(0.0, chart.points[i].value);
        const qreal length = room * v / top;
        QRectF front;
        if (horizontal) {
            // The first point on top, as the rows read.
            const qreal y = plot.top() + depth + i * slot + (slot - thickness) / 2;
            front = QRectF(plot.left(), y, length, thickness * (chart.view3D ? 0.8 : 1));
        } else {
            const qreal x = plot.left() + i * slot + (slot - thickness) / 2;
            front = QRectF(x, plot.bottom() - length, thickness * (chart.view3D ? 0.8 : 1), length);
        }
        if (v <= 0)
            continue;
        const QColor color = chart.colorOf(i);
        if (chart.view3D) {
            // Shallow enough that a bar's top never covers the next one.
            const qreal d = qMin(depth, (horizontal ? front.height() : front.width()) * 0.5);
            const QPointF o(d, -d);
            drawPolygon(p,
                { front.topLeft(), front.topLeft() + o, front.topRight() + o, front.topRight() },
                color.lighter(130));
            drawPolygon(p,
                { front.topRight(), front.topRight() + o, front.bottomRight() + o,
                    front.bottomRight() },
                color.darker(140));
        }
        p.setBrush(color);
        p.drawRect(front);
        if (horizontal)
            drawMark(p,
                QPointF(front.right() + qMin(off.x(), front.height() * 0.5), front.center().y()),
                valueText(chart.points[i].value), Qt::AlignRight);
        else
            drawMark(p, QPointF(front.center().x(), front.top() + off.y() - 2),
                valueText(chart.points[i].value), Qt::AlignTop);
    }
}

void paintArea(QPainter &p, const QRectF &plot, const Chart &chart)
{
    const int n = int(chart.points.size());
    if (n == 0)
        return;
    const double top = maxValue(chart);
    const qreal depth = chart.view3D ? plot.width() * 0.06 : 0;
    const QPointF off(depth, -depth);
    const qreal width = plot.width() - depth;
    const qreal height = plot.height() - depth;
    QPolygonF line;
    for (int i = 0; i < n; ++i) {
        const qreal x = plot.left() + (n == 1 ? width / 2 : width * i / (n - 1));
        line << QPointF(x, plot.bottom() - height * qMax(0.0, chart.points[i].value) / top);
    }
    const QColor blue(0, 0, 255);
    p.setPen(QPen(blue.darker(150), 0));
    if (chart.view3D) {
        for (int i = 0; i + 1 < n; ++i)
            drawPolygon(
                p, { line[i], line[i + 1], line[i + 1] + off, line[i] + off }, blue.lighter(150));
        const QPointF last = line.last();
        drawPolygon(p,
            { last, last + off, QPointF(last.x(), plot.bottom()) + off,
                QPointF(last.x(), plot.bottom()) },
            blue.darker(140));
    }
    QPolygonF area = line;
    area << QPointF(line.last().x(), plot.bottom()) << QPointF(line.first().x(), plot.bottom());
    drawPolygon(p, area, blue);
}

// The legend box at the right, its top 2 % of the height below the title; returns its width.
qreal paintLegend(QPainter &p, const QRectF &area, qreal top, const Chart &chart)
{
    const int n = int(chart.points.size());
    if (n == 0)
        return 0;
    QFont font = chartFont(8);
    const qreal available = area.bottom() - top - 8;
    qreal lineHeight = QFontMetricsF(font).height() + 2;
    if (lineHeight * n > available) {
        font.setPointSizeF(qMax(4.0, 8.0 * available / (lineHeight * n)));
        lineHeight = available / n;
    }
    p.setFont(font);
    const QFontMetricsF fm(font);
    auto entry = [&](int i) {
        const ChartPoint &pt = chart.points[i];
        return chart.legend == LegendStyle::LabelsAndValues
            ? pt.label + QStringLiteral(" ") + valueText(pt.value)
            : pt.label;
    };
    qreal textWidth = 0;
    for (int i = 0; i < n; ++i)
        textWidth = qMax(textWidth, fm.horizontalAdvance(entry(i)));
    const qreal swatch = qMin(lineHeight - 2, fm.height() * 0.8);
    const qreal width = textWidth + swatch + 16;
    const QRectF box(area.right() - width - 6, top, width, lineHeight * n + 6);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    p.drawRect(box);
    for (int i = 0; i < n; ++i) {
        const qreal y = box.top() + 3 + i * lineHeight;
        const QColor color = chart.kind == SeriesKind::Area ? QColor(0, 0, 255) : chart.colorOf(i);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(color);
        p.drawRect(QRectF(box.left() + 4, y + (lineHeight - swatch) / 2, swatch, swatch));
        p.drawText(QRectF(box.left() + swatch + 10, y, textWidth + 4, lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, entry(i));
    }
    return width + 12;
}

} // namespace

QColor Chart::colorOf(int index) const
{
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
    return ok ? qBound(20, value, 200) : 100;
}

QString valueText(double value)
{
    return report::formatNumeric(QStringLiteral("#,##0.##"), value);
}

void paintChart(QPainter &painter, const QRectF &area, const Chart &chart)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(area);

    const QFont titleFont = chartFont(11, true);
    painter.setFont(titleFont);
    painter.setPen(QColor(0, 0, 255));
    const qreal titleHeight = QFontMetricsF(titleFont).height() + 6;
    painter.drawText(QRectF(area.left(), area.top() + 4, area.width(), titleHeight),
        Qt::AlignHCenter | Qt::AlignTop, chart.title);

    const qreal legendTop = area.top() + 4 + titleHeight + area.height() * 0.02;
    const qreal legendWidth = paintLegend(painter, area, legendTop, chart);

    QRectF plot(area.left() + 16, legendTop + 8, area.width() - legendWidth - 32,
        area.bottom() - legendTop - 24);
    if (plot.width() <= 10 || plot.height() <= 10) {
        painter.restore();
        return;
    }
    const qreal zoom = qBound(20, chart.zoomPercent, 200) / 100.0;
    const QPointF c = plot.center();
    plot = QRectF(c.x() - plot.width() * zoom / 2, c.y() - plot.height() * zoom / 2,
        plot.width() * zoom, plot.height() * zoom);
    painter.setFont(chartFont(8));
    switch (chart.kind) {
    case SeriesKind::Pie:
        paintPie(painter, plot, chart);
        break;
    case SeriesKind::Bar:
        paintBars(painter, plot, chart, false);
        break;
    case SeriesKind::HorizontalBar:
        paintBars(painter, plot, chart, true);
        break;
    case SeriesKind::Area:
        paintArea(painter, plot, chart);
        break;
    }
    painter.restore();
}

} // namespace lectora::chart
