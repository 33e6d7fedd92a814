/*
 * Makes the chart's outputs (small kind icons, a bitmap, a metafile, a saved file, a printable
 * page) and the widget that shows a Chart and offers them through a pop-up menu. The widget holds
 * one Chart; each setter changes one field and schedules a repaint. paintEvent and every output
 * hand that same Chart to paintChart, so the screen, clipboard, file and page agree. The outputs
 * take the widget's current size as the chart's size. Saving renders the whole picture into memory
 * first and only then replaces the file.
 */
#include "platform/chart/chart_view.h"

#include "platform/chart/wmf_writer.h"
#include "platform/file_failure.h"
#include "platform/interaction.h"
#include "platform/report/print_dialog.h"
#include "platform/safe_file.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace lectora::chart {

namespace {

// chartFileName tells the two entries apart by the text the chosen entry starts with, so each
// entry has to begin with its extension.
const QString kSaveFilter = QStringLiteral("bmp (*.bmp);;wmf (*.wmf)");

bool endsWithFormat(const QString &name, const QString &ext)
{
    // Only a dot plus the extension at the very end matches: "a.BMP" counts as a bitmap, while
    // "abmp" does not.
    return name.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive);
}

} // namespace

QIcon seriesIcon(SeriesKind kind)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (kind) {
    case SeriesKind::Pie:
        p.setBrush(QColor(255, 0, 0));
        // drawPie takes angles in sixteenths of a degree, counter-clockwise from three o'clock;
        // the three slices (120 + 100 + 140) close the full 360-degree disc.
        p.drawPie(QRectF(2, 2, 20, 20), 90 * 16, 120 * 16);
        p.setBrush(QColor(0, 160, 0));
        p.drawPie(QRectF(2, 2, 20, 20), 210 * 16, 100 * 16);
        p.setBrush(QColor(255, 230, 0));
        p.drawPie(QRectF(2, 2, 20, 20), 310 * 16, 140 * 16);
        break;
    case SeriesKind::Bar:
        p.setBrush(QColor(0, 160, 0));
        p.drawRect(QRectF(3, 12, 5, 10));
        p.drawRect(QRectF(10, 4, 5, 18));
        p.drawRect(QRectF(17, 9, 5, 13));
        break;
    case SeriesKind::HorizontalBar:
        p.setBrush(QColor(255, 230, 0));
        p.drawRect(QRectF(2, 3, 12, 5));
        p.drawRect(QRectF(2, 10, 20, 5));
        p.drawRect(QRectF(2, 17, 15, 5));
        break;
    case SeriesKind::Area:
        p.setBrush(QColor(0, 0, 255));
        p.drawPolygon(QPolygonF({ QPointF(2, 22), QPointF(2, 14), QPointF(8, 6), QPointF(14, 12),
            QPointF(22, 4), QPointF(22, 22) }));
        break;
    }
    return QIcon(pixmap);
}

QImage chartImage(const Chart &chart, const QSize &size)
{
    // RGB32 has no alpha channel, so it is filled white first; anything paintChart leaves
    // unpainted stays white.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintChart(painter, QRectF(QPointF(0, 0), size), chart);
    return image;
}

QByteArray chartMetafile(const Chart &chart, const QSize &size)
{
    WmfPaintDevice device(size);
    {
        // The painter lives in its own block because ending it is what makes the engine write the
        // end record and build the file; data() read earlier would be empty.
        QPainter painter(&device);
        paintChart(painter, QRectF(QPointF(0, 0), size), chart);
    }
    return device.data();
}

QString chartFileName(const QString &typed, const QString &chosenFilter)
{
    // A name that already ends in an extension overrides the filter: "a.wmf" stays a metafile even
    // with the bmp entry chosen.
    if (endsWithFormat(typed, QStringLiteral("bmp"))
        || endsWithFormat(typed, QStringLiteral("wmf")))
        return typed;
    // With the "wmf (*.wmf)" entry, "a" becomes "a.wmf"; an empty or any other filter gives
    // "a.bmp".
    const bool metafile = chosenFilter.startsWith(QLatin1String("wmf"), Qt::CaseInsensitive);
    return typed + (metafile ? QStringLiteral(".wmf") : QStringLiteral(".bmp"));
}

bool saveChart(const Chart &chart, const QSize &size, const QString &fileName, QString *errorText)
{
    QByteArray bytes;
    // The final name's extension decides the format: any name not ending in ".wmf" is written as a
    // bitmap.
    if (endsWithFormat(fileName, QStringLiteral("wmf"))) {
        bytes = chartMetafile(chart, size);
    } else {
        // The buffer writes into `bytes`; if the image writer fails, `bytes` stays empty and is
        // reported below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "bmp").write(chartImage(chart, size));
    }
    // The picture is made whole first; the older file of the name stays until the new one
    // is on the disk.
    if (bytes.isEmpty()) {
        if (errorText)
            *errorText = fileFailureText(fileName, QStringLiteral("图形生成不了"), true);
        return false;
    }
    // A nonzero code from replaceFileContentsOrError is handed on to fileFailureText for the
    // message.
    const int error = replaceFileContentsOrError(fileName, bytes);
    if (error && errorText)
        *errorText = fileFailureText(fileName, error, true);
    return error == 0;
}

report::Document chartDocument(
    const Chart &chart, const QSize &size, QPageLayout::Orientation orientation, bool stretched)
{
    report::Document document;
    document.page.paperMm = QSizeF(210, 297);
    document.page.orientation = orientation == QPageLayout::Landscape
        ? report::Orientation::Landscape
        : report::Orientation::Portrait;
    // The margins are the document's defaults; the drawing item fills the page inside them,
    // converted from millimetres to report units.
    const QMarginsF margins = document.page.marginsMm;
    const QSizeF page = document.page.pageSizeUnits();
    report::DocItem item;
    item.kind = report::DocItem::Kind::Drawing;
    item.name = QStringLiteral("chart");
    item.rect = QRectF(report::mmToUnits(margins.left()), report::mmToUnits(margins.top()),
        page.width() - report::mmToUnits(margins.left() + margins.right()),
        page.height() - report::mmToUnits(margins.top() + margins.bottom()));
    // An empty size falls back to 640 x 480 so the scale factors below never divide by zero.
    const QSize drawn = size.isEmpty() ? QSize(640, 480) : size;
    // The lambda copies the chart, so the printed page keeps the chart as it was when the document
    // was built. Not stretched, both axes take the smaller factor and the result is centred:
    // target 800 x 600 with drawn 400 x 400 gives sx = 2 and sy = 1.5, so both become 1.5; the
    // chart is 600 wide and starts 100 units from the left.
    item.barcode
        = [chart, drawn, stretched](QPainter &painter, const QRect &target, const QString &) {
              qreal sx = target.width() / qreal(drawn.width());
              qreal sy = target.height() / qreal(drawn.height());
              if (!stretched)
                  sx = sy = qMin(sx, sy);
              // save/restore leaves the painter's transform as it was for whatever is painted
              // after this item.
              painter.save();
              painter.translate(target.left() + (target.width() - drawn.width() * sx) / 2,
                  target.top() + (target.height() - drawn.height() * sy) / 2);
              painter.scale(sx, sy);
              paintChart(painter, QRectF(QPointF(0, 0), drawn), chart);
              painter.restore();
          };
    document.pages.append(report::DocPage { { item }, {} });
    return document;
}

ChartView::ChartView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart1"));
    setMinimumSize(200, 150);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu *printMenu = m_menu->addMenu(QStringLiteral("打印"));
    m_landscape = printMenu->addAction(QStringLiteral("横向"));
    m_portrait = printMenu->addAction(QStringLiteral("纵向"));
    m_saveAs = m_menu->addAction(QStringLiteral("另存为..."));
    m_copy = m_menu->addAction(QStringLiteral("复制"));
    m_copy->setToolTip(QStringLiteral("复制到剪贴板"));
    m_copy->setStatusTip(m_copy->toolTip());
    QMenu *scale = m_menu->addMenu(QStringLiteral("比例"));
    scale->setToolTipsVisible(true);
    // Each step's plain number is stored as the item's hint, and ScaleItemClick reads it back
    // through zoomFromHint. The "%" appears only in the label, so the hint stays parseable.
    for (int step : zoomSteps()) {
        QAction *item = scale->addAction(QStringLiteral("%1%").arg(step));
        item->setToolTip(QString::number(step));
        item->setStatusTip(item->toolTip());
        // Capturing the item lets one handler serve every scale entry.
        connect(item, &QAction::triggered, this, [this, item] { ScaleItemClick(item); });
        m_scales << item;
    }
    connect(m_landscape, &QAction::triggered, this, [this] { print(QPageLayout::Landscape); });
    connect(m_portrait, &QAction::triggered, this, [this] { print(QPageLayout::Portrait); });
    connect(m_saveAs, &QAction::triggered, this, &ChartView::saveAs);
    connect(m_copy, &QAction::triggered, this, &ChartView::copyToClipboard);
}

ChartView::~ChartView() = default;

void ChartView::setChart(const Chart &chart)
{
    m_chart = chart;
    update();
}

void ChartView::clearPoints()
{
    setPoints({});
}

void ChartView::setPoints(const QList<ChartPoint> &points)
{
    m_chart.points = points;
    update();
}

void ChartView::setKind(SeriesKind kind)
{
    m_chart.kind = kind;
    update();
}

void ChartView::setView3D(bool on)
{
    m_chart.view3D = on;
    update();
}

void ChartView::setZoomPercent(int percent)
{
    // Out-of-range zooms are clamped: 250 becomes 200, and 5 becomes 20.
    m_chart.zoomPercent = qBound(20, percent, 200);
    update();
}

void ChartView::setLegendStyle(LegendStyle style)
{
    m_chart.legend = style;
    update();
}

void ChartView::print(QPageLayout::Orientation orientation)
{
    // The widget's current size is passed as the drawn size, so the page is the on-screen picture
    // scaled.
    printReport(this, chartDocument(m_chart, size(), orientation, m_stretched));
}

void ChartView::saveAs()
{
    QString chosen;
    const QString typed = Interaction::current().saveFileAs(
        this, QStringLiteral("另存为"), {}, kSaveFilter, &chosen);
    // An empty name means the dialog was cancelled.
    if (typed.isEmpty())
        return;
    QString error;
    if (!saveChart(m_chart, size(), chartFileName(typed, chosen), &error))
        showMessage(this, error, MessageIcon::Error);
}

void ChartView::copyToClipboard()
{
    // The clipboard receives a bitmap at the widget's current size, the same picture as on screen.
    QGuiApplication::clipboard()->setImage(chartImage(m_chart, size()));
}

void ChartView::ScaleItemClick(QAction *item)
{
    // The hint holds a plain number; zoomFromHint gives 100 for anything else, and setZoomPercent
    // clamps the result.
    setZoomPercent(zoomFromHint(item->toolTip()));
}

void ChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintChart(painter, QRectF(rect()), m_chart);
}

void ChartView::contextMenuEvent(QContextMenuEvent *event)
{
    // globalPos puts the menu at the pointer in screen coordinates.
    m_menu->popup(event->globalPos());
}

} // namespace lectora::chart
