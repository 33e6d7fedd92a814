#pragma once

#include "platform/chart/chart.h"
#include "platform/report/document.h"

#include <QIcon>
#include <QPageLayout>
#include <QWidget>

class QAction;
class QMenu;

namespace lectora::chart {

// A small picture of a series kind, for the buttons that choose it.
QIcon seriesIcon(SeriesKind kind);

// The chart as a bitmap of `size` pixels.
QImage chartImage(const Chart &chart, const QSize &size);
// The chart as a placeable metafile of `size` units (96 per inch).
QByteArray chartMetafile(const Chart &chart, const QSize &size);

// The file a chart is saved to: the name as typed when it already ends in ".bmp" or
// ".wmf" (any case), else the name with the extension of the chosen filter ("bmp" or
// "wmf" entry; a bitmap when the filter tells nothing).
QString chartFileName(const QString &typed, const QString &chosenFilter);
// Writes the chart as a bitmap or a metafile by the file's extension; false with the
// reason when the file cannot be written.
bool saveChart(const Chart &chart, const QSize &size, const QString &fileName, QString *errorText);

// The chart as a printed page: A4 in `orientation` with 10 mm margins. `stretched` fills
// the page; otherwise the chart keeps the proportions of `size`, centred. It is drawn as
// it shows at `size` on screen, scaled.
report::Document chartDocument(
    const Chart &chart, const QSize &size, QPageLayout::Orientation orientation, bool stretched);

// The chart on screen with its pop-up menu: "打印" ("横向", "纵向"), "另存为...",
// "复制" and "比例" (20 % to 200 %).
class ChartView : public QWidget
{
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);
    ~ChartView() override;

    const Chart &chart() const { return m_chart; }
    void setChart(const Chart &chart);
    void clearPoints();
    void setPoints(const QList<ChartPoint> &points);
    void setKind(SeriesKind kind);
    void setView3D(bool on);
    void setZoomPercent(int percent);
    void setLegendStyle(LegendStyle style);
    // The chart fills the page when printed, instead of keeping its proportions.
    void setStretchedOnPrint(bool stretched) { m_stretched = stretched; }

    QAction *printLandscapeAction() const { return m_landscape; }
    QAction *saveAsAction() const { return m_saveAs; }
    QAction *copyAction() const { return m_copy; }
    QList<QAction *> scaleActions() const { return m_scales; }

    // "横向"/"纵向": the chart's page through the print dialog every report prints
    // through, which offers a PDF file when no printer is installed.
    void print(QPageLayout::Orientation orientation);
    void saveAs();
    void copyToClipboard();
    // A "比例" item: its hint becomes the zoom.
    void ScaleItemClick(QAction *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Chart m_chart;
    QMenu *m_menu = nullptr;
    QAction *m_landscape = nullptr;
    QAction *m_portrait = nullptr;
    QAction *m_saveAs = nullptr;
    QAction *m_copy = nullptr;
    QList<QAction *> m_scales;
    bool m_stretched = false;
};

} // namespace lectora::chart
