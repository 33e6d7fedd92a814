#include "platform/chart/chart_view.h"
#include "platform/chart/wmf_writer.h"
#include "test_tree.h"

#include <QAction>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::chart;

namespace {

Chart sample(SeriesKind kind, bool view3D)
{
    Chart c;
    c.kind = kind;
    c.view3D = view3D;
    c.points = { { QStringLiteral("A"), 120, {} }, { QStringLiteral("TP"), 40.5, {} },
        { QStringLiteral("KT"), 0, {} }, { QStringLiteral("Z"), 80, {} } };
    return c;
}

int pixelsOf(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color.rgb();
    return n;
}

// The classes of the class list, as a holdings chart shows them.
Chart classes(SeriesKind kind, int zoom)
{
    Chart c;
    c.kind = kind;
    c.zoomPercent = zoom;
    const QString letters = QStringLiteral("ABCDEFGHIJKNOPQRSTUVXZ");
    for (int i = 0; i < kDistinctColours; ++i)
        c.points << ChartPoint { i < letters.size()
                ? QString(letters.at(i)) + QStringLiteral(" 类目")
                : QStringLiteral("T%1 技术").arg(i),
            double(i == 0 ? 900 : 10 + i * 7), {} };
    return c;
}

int pixelsIn(const QImage &image, const QRectF &rect, const QColor &color)
{
    return pixelsOf(image.copy(rect.toAlignedRect()), color);
}

QString pdfText(const QString &file)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { "-enc", "UTF-8", file, "-" });
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

class TestChart : public QObject
{
    Q_OBJECT
private slots:
    void paintsEachKind_data();
    void paintsEachKind();
    void zoomAndFileNames();
    void metafileReadByWmf2svg();
    void viewSavesAndScales();
    void partsNeverOverlap_data();
    void partsNeverOverlap();
    void everyClassItsOwnColour();
    void printsThroughThePrintDialog();
};

void TestChart::paintsEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("view3D");
    // Pie, bar and horizontal bar draw each point in its own colour (the first red); the
    // area is one blue surface.
    for (bool on : { false, true }) {
        const char *d = on ? " 3D" : " flat";
        QTest::newRow(QByteArray("pie").append(d)) << int(SeriesKind::Pie) << on;
        QTest::newRow(QByteArray("bar").append(d)) << int(SeriesKind::Bar) << on;
        QTest::newRow(QByteArray("horizontal bar").append(d))
            << int(SeriesKind::HorizontalBar) << on;
        QTest::newRow(QByteArray("area").append(d)) << int(SeriesKind::Area) << on;
    }
}

void TestChart::paintsEachKind()
{
    QFETCH(int, kind);
    QFETCH(bool, view3D);
    Chart c = sample(SeriesKind(kind), view3D);
    const QImage image = chartImage(c, QSize(500, 360));
    const QColor firstColour
        = SeriesKind(kind) == SeriesKind::Area ? QColor(0, 0, 255) : QColor(255, 0, 0);
    // The series itself, beyond the legend's small swatch.
    QVERIFY2(pixelsOf(image, firstColour) > 800, "the first point is not drawn");
    // The title in blue on top.
    QVERIFY(pixelsOf(image.copy(0, 0, 500, 30), QColor(0, 0, 255)) > 0);

    // The 3D view adds the darker side faces; the flat one has none.
    const QColor side = c.colorOf(0).darker(140);
    if (SeriesKind(kind) != SeriesKind::Area) {
        const int sides = pixelsOf(image, side);
        QVERIFY2(view3D ? sides > 200 : sides < 50, qPrintable(QString::number(sides)));
    }

    // A point of zero draws nothing but keeps its legend swatch; an empty series leaves
    // the title alone on white.
    c.points = { { QStringLiteral("A"), 0, {} } };
    const QImage zero = chartImage(c, QSize(300, 200));
    const int swatch = pixelsOf(zero.copy(0, 30, 300, 170), firstColour);
    QVERIFY2(swatch > 0 && swatch < 400, qPrintable(QString::number(swatch)));
    c.points.clear();
    const QImage empty = chartImage(c, QSize(300, 200));
    QCOMPARE(pixelsOf(empty.copy(0, 30, 300, 170), firstColour), 0);
    QVERIFY(pixelsOf(empty.copy(0, 0, 300, 30), QColor(0, 0, 255)) > 0);
    QVERIFY(pixelsOf(empty, Qt::white) > 300 * 200 * 9 / 10);
}

void TestChart::zoomAndFileNames()
{
    QCOMPARE(zoomFromHint(QStringLiteral("20")), 20);
    QCOMPARE(zoomFromHint(QStringLiteral("125")), 125);
    QCOMPARE(zoomFromHint(QStringLiteral("x")), 100);
    QCOMPARE(zoomFromHint(QString()), 100);

    // The extension of the chosen filter is added only when the name has none of ours.
    QCOMPARE(chartFileName(QStringLiteral("/t/c"), QStringLiteral("wmf (*.wmf)")),
        QStringLiteral("/t/c.wmf"));
    QCOMPARE(chartFileName(QStringLiteral("/t/c"), QStringLiteral("bmp (*.bmp)")),
        QStringLiteral("/t/c.bmp"));
    QCOMPARE(chartFileName(QStringLiteral("/t/c.bmp"), QStringLiteral("bmp (*.bmp)")),
        QStringLiteral("/t/c.bmp"));
    QCOMPARE(chartFileName(QStringLiteral("/t/c.WMF"), QStringLiteral("bmp (*.bmp)")),
        QStringLiteral("/t/c.WMF"));
    QCOMPARE(chartFileName(QStringLiteral("/t/c.v1"), QString()), QStringLiteral("/t/c.v1.bmp"));

    // Zoom shrinks the drawn series.
    Chart c = sample(SeriesKind::Bar, false);
    const int full = pixelsOf(chartImage(c, QSize(500, 360)), QColor(255, 0, 0));
    c.zoomPercent = 50;
    const int half = pixelsOf(chartImage(c, QSize(500, 360)), QColor(255, 0, 0));
    QVERIFY2(half < full / 2, qPrintable(QStringLiteral("%1 vs %2").arg(half).arg(full)));
}

void TestChart::metafileReadByWmf2svg()
{
    LECTORA_REQUIRE_TOOLS("wmf2svg");
    const QString wmf2svg = test::outsideTool(QStringLiteral("wmf2svg"));
    QTemporaryDir dir;
    for (SeriesKind kind :
        { SeriesKind::Pie, SeriesKind::Bar, SeriesKind::HorizontalBar, SeriesKind::Area }) {
        Chart c = sample(kind, true);
        c.legend = LegendStyle::LabelsAndValues;
        const QString file = dir.filePath(QStringLiteral("chart%1.wmf").arg(int(kind)));
        QString error;
        QVERIFY2(saveChart(c, QSize(600, 400), file, &error), qPrintable(error));

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(bytes.startsWith(QByteArray::fromHex("d7cdc69a"))); // the placeable key

        QProcess p;
        p.start(wmf2svg, { QStringLiteral("-o"), file + QStringLiteral(".svg"), file });
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QFile svg(file + QStringLiteral(".svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(svg.readAll());
        QVERIFY(text.contains(QStringLiteral("<svg")));
        // The legend's labels and values come back as text, the series as shapes in
        // their colours.
        QVERIFY2(text.contains(QStringLiteral("TP 40.5")), qPrintable(text.left(2000)));
        QVERIFY(text.contains(QStringLiteral("polygon")) || text.contains(QStringLiteral("path")));
        // The reader names the colours it knows.
        const QString first
            = kind == SeriesKind::Area ? QStringLiteral("fill:blue") : QStringLiteral("fill:red");
        QVERIFY2(text.contains(first), qPrintable(first));
    }
}

void TestChart::viewSavesAndScales()
{
    test::ScriptedInteraction ui;
    QTemporaryDir dir;
    ChartView view;
    view.resize(400, 300);
    view.setChart(sample(SeriesKind::Pie, true));

    QCOMPARE(view.scaleActions().size(), 6);
    view.scaleActions().at(1)->trigger();
    QCOMPARE(view.chart().zoomPercent, 50);
    QCOMPARE(view.copyAction()->toolTip(), QStringLiteral("复制到剪贴板"));

    // A name typed without extension becomes a bitmap under the first filter; one typed
    // with ".wmf" is a metafile.
    ui.fileAnswer(dir.filePath(QStringLiteral("pie")));
    view.saveAsAction()->trigger();
    QImageReader bmp(dir.filePath(QStringLiteral("pie.bmp")));
    QCOMPARE(bmp.format(), QByteArray("bmp"));
    QCOMPARE(bmp.size(), QSize(400, 300));
    // The bitmap is the chart the view shows: its pie, legend and title, pixel for pixel.
    const QImage saved = bmp.read().convertToFormat(QImage::Format_RGB32);
    QVERIFY(pixelsOf(saved, view.chart().colorOf(0)) > 200);
    QCOMPARE(saved, chartImage(view.chart(), QSize(400, 300)));
    ui.fileAnswer(dir.filePath(QStringLiteral("pie.wmf")));
    view.saveAsAction()->trigger();
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("pie.wmf"))).size() > 100);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pie.wmf.bmp"))));

    // A file that cannot be written is told; nothing else happens.
    ui.fileAnswer(dir.filePath(QStringLiteral("no/such/dir/pie.bmp")));
    view.saveAsAction()->trigger();
    QCOMPARE(ui.prompts().size(), 1);
}

void TestChart::partsNeverOverlap_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("size");
    for (int zoom : { 20, 100, 200 }) {
        for (SeriesKind kind : { SeriesKind::Pie, SeriesKind::Bar, SeriesKind::HorizontalBar }) {
            const QByteArray name
                = QByteArray::number(int(kind)) + " at " + QByteArray::number(zoom);
            QTest::newRow(name + " small") << int(kind) << zoom << QSize(500, 360);
            QTest::newRow(name + " large") << int(kind) << zoom << QSize(900, 600);
        }
    }
}

// Title, legend and series apart at every zoom: the first class's red shows only in the
// series' frame and in its own swatch.
void TestChart::partsNeverOverlap()
{
    QFETCH(int, kind);
    QFETCH(int, zoom);
    QFETCH(QSize, size);
    const Chart c = classes(SeriesKind(kind), zoom);
    const ChartLayout l = chartLayout(c, QRectF(QPointF(0, 0), size));
    QVERIFY(!l.title.intersects(l.legend));
    QVERIFY(!l.title.intersects(l.plot));
    QVERIFY(!l.legend.intersects(l.plot));
    QVERIFY(QRectF(QPointF(0, 0), size).contains(l.legend));

    const QImage image = chartImage(c, size);
    const QColor red(255, 0, 0);
    // Bars at 20 % are too thin for a pure red pixel, and at 200 % the first bar is past
    // the frame's edge.
    if (SeriesKind(kind) == SeriesKind::Pie || zoom == 100)
        QVERIFY(pixelsIn(image, l.plot, red) > 20);
    QCOMPARE(pixelsIn(image, l.title, red), 0);
    // Below the first swatch's row of the legend.
    const qreal row = l.legend.height() / kDistinctColours;
    QCOMPARE(pixelsIn(image, l.legend.adjusted(0, 3 + row + 1, 0, 0), red), 0);
    const QRectF outside(l.plot.right() + 1, l.title.bottom(), 1, size.height() - l.title.bottom());
    QCOMPARE(pixelsIn(image, outside, red), 0);
}

void TestChart::everyClassItsOwnColour()
{
    const Chart c = classes(SeriesKind::Bar, 100);
    QSet<QRgb> colours;
    for (int i = 0; i < kDistinctColours; ++i)
        colours.insert(c.colorOf(i).rgb());
    QCOMPARE(colours.size(), kDistinctColours);
    QVERIFY(!colours.contains(QColor(Qt::white).rgb()));
}

// Without a printer the chart still prints: the print dialog offers a PDF file.
void TestChart::printsThroughThePrintDialog()
{
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdfinfo");
    test::ScriptedInteraction ui;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.pdf"));
    bool sawPrintDialog = false;
    ui.printToPdf(file, &sawPrintDialog);
    ChartView view;
    view.resize(600, 400);
    Chart c = sample(SeriesKind::Bar, true);
    c.title = QStringLiteral("馆藏分类统计图");
    view.setChart(c);
    view.printLandscapeAction()->trigger();
    QVERIFY(sawPrintDialog);
    QVERIFY(ui.prompts().isEmpty());

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { file });
    QVERIFY(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(infoText);
    QVERIFY2(m.hasMatch(), qPrintable(infoText));
    QVERIFY(m.captured(1).toDouble() > m.captured(2).toDouble()); // landscape
    QString text = pdfText(file);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(text.contains(QStringLiteral("馆藏分类统计图")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("TP")));
    QVERIFY(text.contains(QStringLiteral("40.5")));
}

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
