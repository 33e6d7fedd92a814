#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace lectora::chart {

enum class SeriesKind { Pie, Bar, HorizontalBar, Area };

// What the legend shows beside each colour.
enum class LegendStyle { Labels, LabelsAndValues };

struct ChartPoint
{
    QString label;
    double value = 0;
    QColor color; // invalid: the next colour of the automatic palette
};

// A chart of one series of points: its kind, the pseudo-3D view and the zoom, the title
// and the legend. It is painted the same way on screen, printer, bitmap and metafile.
struct Chart
{
    QString title = QStringLiteral("统计图");
    QList<ChartPoint> points;
    SeriesKind kind = SeriesKind::Pie;
    bool view3D = true;
    int zoomPercent = 100; // 20 to 200
    LegendStyle legend = LegendStyle::Labels;

    // The colour a point is drawn in: its own, or the palette's by its position.
    QColor colorOf(int index) const;
};

// The zooms offered, as the pop-up menu lists them.
const QList<int> &zoomSteps();
// A zoom percentage as the menu item's hint gives it: a whole number, else 100; kept
// within 20 to 200.
int zoomFromHint(const QString &hint);

// Where the parts of a chart painted into `area` go: the title on top, the legend at the
// right (empty without points), the frame of the series, and the series' own rectangle at
// the chart's zoom, which may pass the frame (the series are cut at the frame's edge).
struct ChartLayout
{
    QRectF title;
    QRectF legend;
    QRectF plot;
    QRectF series;
};
ChartLayout chartLayout(const Chart &chart, const QRectF &area);

// The number of points that get colours of their own before the palette repeats: as many
// as the class list has classes.
constexpr int kDistinctColours = 38;

// Paints `chart` into `area` of the painter's device: white back, title in blue bold on
// top, legend at the right, the series in the rest. Zero values draw no slice or bar but
// keep their place and legend entry.
void paintChart(QPainter &painter, const QRectF &area, const Chart &chart);

// The value text of a point label and of the legend: thousands separators, decimals only
// where the value has them.
QString valueText(double value);

} // namespace lectora::chart
