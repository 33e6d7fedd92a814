/*
 * Tests the report preview window by laying out a list report of a chosen number of records and
 * driving the window only through its public widgets: page buttons, the page label, the zoom box
 * and buttons, the scroll area holding the page, and the print button. Zoom rules are first
 * checked as free functions, then through the window. Printing tests use a scripted interaction
 * object that answers dialogs in place of a user, so no test blocks on a modal window.
 */
#include "shell/report_preview.h"

#include "shell/list_report_forms.h"
#include "test_tree.h"

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::report;

namespace {

// Every record is priced 20.5 and a page holds 30 rows, so 61 records lay out as 30, 30 and 1
// rows, and 61 × 20.5 gives the 1,250.50 the PDF test looks for on the last page.
Document listOf(int records)
{
    TableRows rows({ "TITLE", "DJ" });
    for (int i = 0; i < records; ++i)
        rows.addRow({ QStringLiteral("中文书名%1").arg(i + 1), 20.5 });
    ListReportRequest request;
    request.title = QStringLiteral("图书清单");
    request.columns = { { "TITLE", "正题名", 240, ListColumnType::Text },
        { "DJ", "单价", 90, ListColumnType::Currency } };
    request.rowsPerPage = 30;
    return layout(buildListReport(RecommendationListForm::style(), request), rows);
}

// Which of first, prior, next, last are enabled, as "1001".
QString buttons(const ReportPreviewWindow &preview)
{
    QString s;
    // The string reads first, prior, next, last, so "0011" means the first page of several and
    // "1100" the last.
    for (const QToolButton *b : { preview.SpeedButtonFirst, preview.SpeedButtonPrior,
             preview.SpeedButtonNext, preview.SpeedButtonLast })
        s += b->isEnabled() ? '1' : '0';
    return s;
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void zoomRules_data();
    void zoomRules();
    void onePageReport();
    void pagingThroughAReport();
    void zoomButtonsAndBox();
    void looksLikeAPreview();
    void printsToAPdfFile();
    void cancelledPrintPrintsNothing();
    void previewHandleRaisesAnOpenPreview();
};

void TestReportPreview::zoomRules_data()
{
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fit");
    // B5 at 96 per inch is 687.87 x 971.34 units.
    const QSizeF b5(mmToUnits(182), mmToUnits(257));
    // The raw ratios here are 1396 / 687.87 ≈ 2.03 across and 700 / 971.34 ≈ 0.72 down; the
    // expected 200 and 70 sit just under them.
    QTest::newRow("wide window") << b5 << QSize(1396, 700) << 200 << 70;
    QTest::newRow("tiny window: at least 10") << b5 << QSize(40, 40) << 10 << 10;
    QTest::newRow("huge window: at most 300") << b5 << QSize(5000, 5000) << 300 << 300;
}

void TestReportPreview::zoomRules()
{
    QFETCH(QSizeF, page);
    QFETCH(QSize, viewport);
    QFETCH(int, width);
    QFETCH(int, fit);
    QCOMPARE(zoomToFitWidth(page, viewport), width);
    QCOMPARE(zoomToFitPage(page, viewport), fit);
    // The clamp bounds are checked on their own, one step past each end.
    QCOMPARE(clampZoom(5), 10);
    QCOMPARE(clampZoom(301), 300);
}

void TestReportPreview::onePageReport()
{
    ReportPreviewWindow preview;
    QCOMPARE(preview.windowTitle(), QStringLiteral("打印预览..."));
    QCOMPARE(preview.zoom(), 100);
    QCOMPARE(preview.SpinEdit2->value(), 100);
    preview.setDocument(listOf(5));
    QCOMPARE(preview.pageCount(), 1);
    QCOMPARE(preview.PanelPage->text(), QStringLiteral("第 1 页(共 1 页)"));
    // With a single page there is nowhere to go, so all four page buttons are off.
    QCOMPARE(buttons(preview), QStringLiteral("0000"));
}

void TestReportPreview::pagingThroughAReport()
{
    ReportPreviewWindow preview;
    preview.setDocument(listOf(61)); // 30, 30 and 1 rows
    QCOMPARE(preview.PanelPage->text(), QStringLiteral("第 1 页(共 3 页)"));
    QCOMPARE(buttons(preview), QStringLiteral("0011"));

    preview.SpeedButtonNext->click();
    QCOMPARE(preview.page(), 2);
    QCOMPARE(preview.PanelPage->text(), QStringLiteral("第 2 页(共 3 页)"));
    QCOMPARE(buttons(preview), QStringLiteral("1111"));
    preview.SpeedButtonNext->click();
    QCOMPARE(preview.PanelPage->text(), QStringLiteral("第 3 页(共 3 页)"));
    QCOMPARE(buttons(preview), QStringLiteral("1100"));
    preview.SpeedButtonPrior->click();
    QCOMPARE(preview.page(), 2);
    preview.SpeedButtonFirst->click();
    QCOMPARE(preview.page(), 1);
    QCOMPARE(buttons(preview), QStringLiteral("0011"));
    preview.SpeedButtonLast->click();
    QCOMPARE(preview.page(), 3);
    QCOMPARE(buttons(preview), QStringLiteral("1100"));
}

void TestReportPreview::zoomButtonsAndBox()
{
    ReportPreviewWindow preview;
    preview.resize(1000, 800);
    preview.setDocument(listOf(3));
    preview.show();
    // The fit zooms depend on the real viewport size, which is only settled once the window has
    // been shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    preview.SpinEdit2->setValue(150);
    QCOMPARE(preview.zoom(), 150);
    // The page widget's size at 150% is kept so the return to 100% can be seen to shrink it.
    const QSize at150 = preview.QRPreview1->widget()->size();
    preview.SpeedButtonSame->click();
    QCOMPARE(preview.zoom(), 100);
    QCOMPARE(preview.SpinEdit2->value(), 100);
    QVERIFY(preview.QRPreview1->widget()->width() < at150.width());

    preview.SpeedButtonWidth->click();
    // The viewport is read once after the width zoom, and the fit check reuses it against the same
    // page size.
    const QSize viewport = preview.QRPreview1->viewport()->size();
    QCOMPARE(preview.zoom(), zoomToFitWidth(preview.document().page.pageSizeUnits(), viewport));
    QCOMPARE(preview.SpinEdit2->value(), preview.zoom());

    preview.SpeedButtonFit->click();
    QCOMPARE(preview.zoom(), zoomToFitPage(preview.document().page.pageSizeUnits(), viewport));

    // A zoom outside the box's range ends at the nearer bound.
    preview.setZoom(1000);
    QCOMPARE(preview.zoom(), 300);
    QCOMPARE(preview.SpinEdit2->value(), 300);
    preview.setZoom(1);
    QCOMPARE(preview.zoom(), 10);
}

void TestReportPreview::looksLikeAPreview()
{
    ReportPreviewWindow preview;
    preview.resize(1100, 900);
    preview.setDocument(listOf(61));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // Moving to page 2 first makes the grab show a page reached by paging rather than the one
    // shown on open.
    preview.SpeedButtonNext->click();
    const QImage image = preview.grab().toImage();
    QVERIFY(!image.isNull());
    // When the variable is set, the grab is saved so the rendering can be looked at by eye.
    const QString out = qEnvironmentVariable("LECTORA_PREVIEW_PNG");
    if (!out.isEmpty())
        image.save(out);
    // The page is white paper with black print on it, on a grey desk.
    const QWidget *page = preview.QRPreview1->widget();
    // A point 20 pixels into the page widget is expected to fall on blank paper margin.
    const QPoint inPaper = page->mapTo(&preview, QPoint(20, 20));
    QCOMPARE(image.pixelColor(inPaper), QColor(Qt::white));
    int dark = 0;
    const QRect paper(page->mapTo(&preview, QPoint(10, 10)), QSize(600, 300));
    // Every second pixel of a 600 × 300 area is sampled; more than 200 dark samples shows that
    // print was drawn, not just a blank page.
    for (int y = paper.top(); y < paper.bottom(); y += 2) {
        for (int x = paper.left(); x < paper.right(); x += 2) {
            if (image.pixelColor(x, y).lightness() < 100)
                ++dark;
        }
    }
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
}

void TestReportPreview::printsToAPdfFile()
{
    LECTORA_REQUIRE_TOOLS("pdftotext");
    test::ScriptedInteraction ui;
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    bool sawPrintDialog = false;
    // The scripted dialog is set to print to this file and to raise the flag when the print dialog
    // appears.
    ui.printToPdf(file, &sawPrintDialog);
    ReportPreviewWindow preview;
    preview.setDocument(listOf(61));
    preview.SpeedButtonPrint->click();
    QVERIFY(sawPrintDialog);
    // Printing must ask nothing beyond the print dialog itself.
    QVERIFY(ui.prompts().isEmpty());

    QProcess text;
    text.start(QStringLiteral("pdftotext"), { "-enc", "UTF-8", file, "-" });
    QVERIFY(text.waitForFinished(30000));
    QString out = QString::fromUtf8(text.readAllStandardOutput());
    // Spaces and tabs are dropped so words spread out by the PDF's layout still match, and form
    // feeds from pdftotext mark page ends, giving one entry per page.
    out.remove(QRegularExpression("[ \\t]"));
    const QStringList pages = out.split('\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages.at(0).contains("图书清单"));
    QVERIFY(pages.at(2).contains("中文书名61"));
    QVERIFY(pages.at(2).contains("1,250.50"));
}

void TestReportPreview::cancelledPrintPrintsNothing()
{
    test::ScriptedInteraction ui;
    ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    // Rejecting the print dialog makes printing report failure and show no further prompt.
    QVERIFY(!printReport(nullptr, listOf(2)));
    QVERIFY(ui.prompts().isEmpty());
}

void TestReportPreview::previewHandleRaisesAnOpenPreview()
{
    QWidget owner;
    PreviewHandle handle;
    QVERIFY(!handle.raiseIfOpen());
    // Opening shows the window and marks it to delete itself when closed.
    ReportPreviewWindow *first = handle.open(&owner, listOf(2));
    QVERIFY(first->isVisible());
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(handle.raiseIfOpen());
    QCOMPARE(handle.window(), first);
    first->SpeedButtonClose->click();
    // Deletion on close is deferred, so the check polls until the handle sees the window gone.
    QTRY_VERIFY(handle.window() == nullptr); // freed when closed
    QVERIFY(!handle.raiseIfOpen());
}

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
