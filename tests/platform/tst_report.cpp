/*
 * Exercises the report engine from description to output. A Report is a set of bands (title, page
 * header, column header, group headers and footers, detail, summary, page footer) that hold
 * elements. layout() walks a RowSource and turns the report into a Document of DocPages, each a
 * list of placed DocItems plus the source rows it shows. The Document is then dumped as text,
 * rendered to images, written to PDF or sent to a QPrinter, and the PDF checks read the files back
 * with pdftotext and pdfinfo. layoutOnDemand builds the same pages only when pageAt asks for them,
 * and the last tests compare it item for item with the whole layout.
 */
#include "platform/report/report.h"

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora::report;

namespace {

// A page of 100 x 100 mm with 10 mm margins: 80 mm = 302.36 units of room.
Report squarePage()
{
    Report r;
    r.page.paperMm = QSizeF(100, 100);
    r.page.marginsMm = QMarginsF(10, 10, 10, 10);
    return r;
}

// Row i, counted from 0, holds N = i + 1 and a Chinese title with the same number, so texts and
// row indices differ by one.
TableRows numbered(int count)
{
    TableRows rows({ QStringLiteral("N"), QStringLiteral("TITLE") });
    for (int i = 0; i < count; ++i)
        rows.addRow({ i + 1, QStringLiteral("书名%1").arg(i + 1) });
    return rows;
}

// Counts the source rows each page holds, which is how the paging tests read where pages break.
QList<int> rowsPerPage(const Document &doc)
{
    QList<int> counts;
    for (const DocPage &page : doc.pages)
        counts << int(page.rows.size());
    return counts;
}

// Keeps only the text items of the given band, in the order the page holds them. Lines, rules and
// barcodes are skipped.
QStringList textsOf(const DocPage &page, BandKind band)
{
    QStringList texts;
    for (const DocItem &item : page.items) {
        if (item.kind == DocItem::Kind::Text && item.band == band)
            texts << item.text;
    }
    return texts;
}

// Returns the first item with that name, or nullptr; callers check the result before use.
const DocItem *itemNamed(const DocPage &page, const QString &name)
{
    for (const DocItem &item : page.items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void paperList();
    void paperChoice_data();
    void paperChoice();
    void landscapeTurnsThePage();
    void numberFormat_data();
    void numberFormat();
    void rowsPerPageLimit_data();
    void rowsPerPageLimit();
    void pagesBreakAbovePageFooter();
    void summaryMovesToANewPageWhenFull();
    void groupSumsAndGrandTotal();
    void runningTotalsReadEachRowOnce();
    void pageNumbers();
    void firstHeaderAndLastFooterOptions();
    void columnsKeepTheirPlaceAndWidth();
    void autoSizeFollowsText();
    void computedTextAndHookPerRow();
    void onePagePerDetailWhenAsked();
    void missingFieldIsAnError();
    void emptyReport();
    void queryAndModelRows();
    void dumpListsItemsPerPage();
    void renderScalesToTheDevice();
    void pdfHoldsChineseTextAndPages();
    void pagesOnDemandEqualTheWholeLayout_data();
    void pagesOnDemandEqualTheWholeLayout();
    void pdfOfPagesOnDemandIsTheWholeLayouts();
    void pagesOnDemandHoldFewPages_data();
    void pagesOnDemandHoldFewPages();
};

void TestReport::paperList()
{
    const QStringList captions = paperCaptions();
    // The full list has Paper::Count entries, with the default, custom and blank entries among
    // them.
    QCOMPARE(captions.size(), Paper::Count);
    QCOMPARE(captions.at(Paper::Default), QStringLiteral("Default 默认尺寸"));
    QCOMPARE(captions.at(Paper::B5), QStringLiteral("B5 182x257 毫米"));
    QCOMPARE(captions.at(Paper::Custom), QStringLiteral("Custom 用户自定义尺寸"));
    QCOMPARE(captions.at(Paper::Blank), QStringLiteral(" "));
    QCOMPARE(captions.at(19), QStringLiteral("信封 #9 3 7/8x8 7/8 英寸"));

    // The barcode sheet's list stops before the custom size and names envelopes in English.
    const QStringList sheet = paperCaptions(27, EnvelopeNames::English);
    // Asking for 27 entries keeps indices 0 to 26, so the list ends at the E-size sheet, one
    // before Custom at 27.
    QCOMPARE(sheet.size(), 27);
    QCOMPARE(sheet.at(19), QStringLiteral("Envelope#9 3 7/8x8 7/8 英寸"));
    QCOMPARE(sheet.at(26), QStringLiteral("E Size Sheet"));
}

void TestReport::paperChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSizeF>("custom");
    QTest::addColumn<QSizeF>("paper");
    const QSizeF b5(182, 257);
    // Each index follows the caption list. Index 0 keeps the size the page already had, and 27
    // takes the custom size. A custom size with a zero side is ignored, as are 28, the blank
    // entry, and any index outside the list.
    QTest::newRow("default keeps the report's own") << 0 << QSizeF() << b5;
    // Inch papers come out in millimetres: 8.5 x 11 inches is 215.9 x 279.4 mm.
    QTest::newRow("letter") << 1 << QSizeF() << QSizeF(215.9, 279.4);
    QTest::newRow("ledger is wide") << 4 << QSizeF() << QSizeF(431.8, 279.4);
    QTest::newRow("A3") << 8 << QSizeF() << QSizeF(297, 420);
    QTest::newRow("A4") << 9 << QSizeF() << QSizeF(210, 297);
    QTest::newRow("B4") << 12 << QSizeF() << QSizeF(250, 354);
    QTest::newRow("E sheet") << 26 << QSizeF() << QSizeF(863.6, 1117.6);
    QTest::newRow("custom") << 27 << QSizeF(210, 297) << QSizeF(210, 297);
    QTest::newRow("custom of no size") << 27 << QSizeF(0, 297) << b5;
    QTest::newRow("blank entry keeps") << 28 << QSizeF(210, 297) << b5;
    QTest::newRow("out of range keeps") << -1 << QSizeF() << b5;
}

void TestReport::paperChoice()
{
    QFETCH(int, index);
    QFETCH(QSizeF, custom);
    QFETCH(QSizeF, paper);
    PageSetup page; // the list reports' own B5
    applyPaperChoice(page, index, custom);
    // Sizes are compared within 0.01 mm, since inch sizes converted to millimetres need not be
    // exact. On a failure the actual size is printed.
    QVERIFY2(qAbs(page.paperMm.width() - paper.width()) < 0.01
            && qAbs(page.paperMm.height() - paper.height()) < 0.01,
        qPrintable(QStringLiteral("%1x%2").arg(page.paperMm.width()).arg(page.paperMm.height())));
}

void TestReport::landscapeTurnsThePage()
{
    PageSetup page;
    applyPaperChoice(page, 9);
    page.orientation = Orientation::Landscape;
    // Landscape swaps the sides of A4 (index 9): 210 x 297 becomes 297 x 210.
    QCOMPARE(page.pageSizeMm(), QSizeF(297, 210));
    const QPageLayout layout = page.pageLayout();
    QCOMPARE(layout.orientation(), QPageLayout::Landscape);
    const QSizeF full = layout.fullRect(QPageLayout::Millimeter).size();
    // The QPageLayout's full page is checked to within half a millimetre rather than exactly.
    QVERIFY(qAbs(full.width() - 297) < 0.5 && qAbs(full.height() - 210) < 0.5);

    // A wide paper printed upright is still as wide as it is named.
    applyPaperChoice(page, 4);
    page.orientation = Orientation::Portrait;
    // Ledger (index 4) is 431.8 x 279.4 mm, wider than tall, so its layout reads Landscape even
    // though Portrait was set.
    QCOMPARE(page.pageLayout().orientation(), QPageLayout::Landscape);
}

void TestReport::numberFormat_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // In a picture, 0 always prints a digit and # prints one only when needed. A comma in the
    // whole part turns on thousands grouping, and the picture fixes the number of decimals.
    QTest::newRow("money") << "#,##0.00" << QVariant(1234567.5) << "1,234,567.50";
    // 0.1 + 0.2 is 0.30000000000000004 as a double; two decimals hide the noise.
    QTest::newRow("binary noise") << "#,##0.00" << QVariant(0.1 + 0.2) << "0.30";
    // The double nearest 2.675 lies just below it (2.67499999...), so rounding that binary value
    // would give 2.67. The expected 2.68 means rounding works on the decimal value.
    QTest::newRow("half up") << "#,##0.00" << QVariant(2.675) << "2.68";
    QTest::newRow("negative") << "#,##0.00" << QVariant(-1234.567) << "-1,234.57";
    // The minus sign goes once the value rounds to zero: -0.001 prints as 0.00, not -0.00.
    QTest::newRow("tiny negative rounds to zero") << "0.00" << QVariant(-0.001) << "0.00";
    // With only # digits nothing forces a digit, so zero prints as empty text; #,##0 keeps one 0.
    QTest::newRow("#,### of zero") << "#,###" << QVariant(qint64(0)) << "";
    QTest::newRow("#,##0 of zero") << "#,##0" << QVariant(qint64(0)) << "0";
    QTest::newRow("#,### integer") << "#,###" << QVariant(qint64(1234567)) << "1,234,567";
    QTest::newRow("comma first") << ",0.00" << QVariant(9876.5) << "9,876.50";
    QTest::newRow("optional decimals") << "0.##" << QVariant(5.0) << "5";
    QTest::newRow("optional decimals kept") << "0.##" << QVariant(5.25) << "5.25";
    // With no 0 before the point, zero prints only its decimals.
    QTest::newRow("no whole digit") << ",#.00" << QVariant(0.0) << ".00";
    // Text inside single quotes is copied as it stands.
    QTest::newRow("quoted prefix") << "'￥'0.00" << QVariant(12.5) << "￥12.50";
    // A second section after ";" is used for negatives, and the value goes into it without its
    // minus sign. A third section is used for zero.
    QTest::newRow("negative section") << "0.00;(0.00)" << QVariant(-3.0) << "(3.00)";
    QTest::newRow("zero section") << "0.00;-0.00;'无'" << QVariant(0.0) << "无";
    // Rounding 999999.996 to two decimals carries into a seventh whole digit, and that new digit
    // gets its own group separator.
    QTest::newRow("carry into new digit") << "#,##0.00" << QVariant(999999.996) << "1,000,000.00";
    // An empty picture falls back to the plain number text.
    QTest::newRow("plain double") << "" << QVariant(12.5) << "12.5";
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, so integers must be
    // formatted without passing through a double.
    QTest::newRow("large integer exact")
        << "#,##0" << QVariant(qint64(9007199254740993)) << "9,007,199,254,740,993";
}

void TestReport::numberFormat()
{
    QFETCH(QString, picture);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(displayText(value, picture), text);
}

void TestReport::rowsPerPageLimit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QList<int>>("pages");
    // Rows fill each page up to the cap. A count that is an exact multiple of the cap leaves no
    // trailing empty page.
    QTest::newRow("61 by 30") << 61 << 30 << QList<int> { 30, 30, 1 };
    QTest::newRow("60 by 30: no empty page") << 60 << 30 << QList<int> { 30, 30 };
    QTest::newRow("1 by 30") << 1 << 30 << QList<int> { 1 };
    QTest::newRow("7 by 3") << 7 << 3 << QList<int> { 3, 3, 1 };
}

void TestReport::rowsPerPageLimit()
{
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(QList<int>, pages);
    // The list reports' page: B5, 10 mm margins, an 85-unit header and 26-unit rows.
    Report r;
    // B5 is 257 mm tall, or 237 mm less the margins, about 895.7 units. Taking away the 85 header
    // and 30 footer leaves 780.7, room for 30 rows of 26. So with a cap of 30 the cap and the
    // space agree, while with a cap of 3 only the cap causes the breaks.
    r.rowsPerPage = perPage;
    r.pageHeader.height = 85;
    r.detail.height = 26;
    r.detail.add(Element::dataField(QRectF(2, 7, 100, 20), QStringLiteral("TITLE")));
    r.pageFooter.height = 30;
    const Document doc = layout(r, numbered(rows));
    QCOMPARE(rowsPerPage(doc), pages);
    // The rows are all there, once and in order.
    QList<int> all;
    for (const DocPage &page : doc.pages)
        all += page.rows;
    // Joined page by page, the rows must run 0 to rows - 1 with no gap and no repeat.
    QCOMPARE(all.size(), rows);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(all.at(i), i);
}

void TestReport::pagesBreakAbovePageFooter()
{
    // 302.36 units of room, less a 50 header and a 20 footer: 232.36, so nine 25-unit rows.
    Report r = squarePage();
    r.pageHeader.height = 50;
    r.columnHeader.height = 0;
    r.detail.height = 25;
    r.detail.add(Element::dataField(QRectF(0, 0, 100, 20), QStringLiteral("N")));
    r.pageFooter.height = 20;
    r.pageFooter.add(Element::label(QRectF(0, 0, 100, 20), QStringLiteral("foot")));
    const Document doc = layout(r, numbered(20));
    // Nine rows of 25 take 225 of the 232.36 units, so 20 rows break as 9, 9 and 2.
    QCOMPARE(rowsPerPage(doc), (QList<int> { 9, 9, 2 }));

    // Every row lies between the header and the footer; the footer sits on the bottom margin.
    const qreal top = mmToUnits(10);
    // 100 mm less the 10 mm margin gives the edge the page footer rests on.
    const qreal bottom = mmToUnits(90);
    for (const DocPage &page : doc.pages) {
        for (const DocItem &item : page.items) {
            if (item.band == BandKind::Detail) {
                QVERIFY(item.rect.top() >= top + 50 - 1e-6);
                QVERIFY(item.rect.bottom() <= bottom - 20 + 1e-6);
            }
        }
        const DocItem *foot = nullptr;
        for (const DocItem &item : page.items) {
            if (item.band == BandKind::PageFooter)
                foot = &item;
        }
        QVERIFY(foot);
        // The footer sits on the bottom margin on every page, including the last one, which holds
        // only two rows.
        QCOMPARE(foot->rect.top(), bottom - 20);
    }
    // The page header has no elements and gives no items, so the first item on page 2 is the
    // detail text of source row 9. That item shows N = 10 directly below the header.
    const DocItem &tenth = doc.pages.at(1).items.at(0);
    QCOMPARE(tenth.text, QStringLiteral("10"));
    QCOMPARE(tenth.rect.top(), top + 50);
}

void TestReport::summaryMovesToANewPageWhenFull()
{
    Report r = squarePage();
    r.pageHeader.height = 50;
    r.columnHeader.height = 20;
    r.columnHeader.add(Element::label(QRectF(0, 0, 100, 20), QStringLiteral("书名")));
    r.detail.height = 25; // 302.36 - 50 - 20 - 20 = 212.36: eight rows a page
    r.detail.add(Element::dataField(QRectF(0, 0, 100, 20), QStringLiteral("TITLE")));
    r.summary.height = 30;
    // A Count with no field counts the rows.
    r.summary.add(Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Count, {}));
    r.pageFooter.height = 20;

    const Document full = layout(r, numbered(16));
    // Sixteen rows fill both pages to 200 of 212.36 units. The 12.36 left is too little for the
    // 30-unit summary, so the summary opens a third page that holds no rows.
    QCOMPARE(rowsPerPage(full), (QList<int> { 8, 8, 0 }));
    QCOMPARE(textsOf(full.pages.at(2), BandKind::Summary), QStringList { "16" });
    // The column header opens every page, the summary's own page too.
    for (const DocPage &page : full.pages)
        QCOMPARE(textsOf(page, BandKind::ColumnHeader), QStringList { "书名" });

    const Document room = layout(r, numbered(15));
    // With 15 rows, page 2 holds seven, or 175 units. That leaves 37.36, so the summary fits
    // beneath them.
    QCOMPARE(rowsPerPage(room), (QList<int> { 8, 7 }));
    QCOMPARE(textsOf(room.pages.at(1), BandKind::Summary), QStringList { "15" });
}

// Rows that keep how far back from the furthest row read so far a read went.
class ForwardRows : public TableRows
{
public:
    using TableRows::TableRows;
    // Raises furthest first and then measures the step back from it. For example, reading row 10
    // and then row 7 leaves furthestBack at 3. The fields are mutable because value is const.
    QVariant value(int row, int column) const override
    {
        furthest = std::max(furthest, row);
        furthestBack = std::max(furthestBack, furthest - row);
        return TableRows::value(row, column);
    }
    mutable int furthest = 0;
    mutable int furthestBack = 0;
};

// The summary's totals of every row are taken as the rows go by, not by reading the rows
// again from the first once the last is laid out: a long list, which holds only the pages
// of rows drawn last, would be read again from its start for each total.
void TestReport::runningTotalsReadEachRowOnce()
{
    // Every third row has no price, so 2000 of the 3000 rows are priced.
    constexpr int kRows = 3000;
    ForwardRows rows({ QStringLiteral("N"), QStringLiteral("PRICE") });
    for (int i = 1; i <= kRows; ++i)
        rows.addRow({ i, i % 3 == 0 ? QVariant() : QVariant(i * 0.5) });
    Report r = squarePage();
    r.rowsPerPage = 5;
    r.detail.height = 20;
    r.detail.add(Element::dataField(QRectF(0, 0, 100, 20), QStringLiteral("N")));
    // The page's own total, of its rows.
    r.pageFooter.height = 20;
    r.pageFooter.add(
        Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Sum, "PRICE", "0.00"));
    r.summary.height = 20;
    r.summary.add(Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Sum, "N", "0"));
    r.summary.add(
        Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Average, "PRICE", "0.000"));
    const Document doc = layout(r, rows);
    // Reads may step back at most four rows, less than one page of five, so the totals never
    // reread the list from its start.
    QVERIFY2(rows.furthestBack < r.rowsPerPage, qPrintable(QString::number(rows.furthestBack)));
    // Rows 6 to 10 but 6 and 9 on page 2.
    QCOMPARE(textsOf(doc.pages.at(1), BandKind::PageFooter), QStringList { "12.50" });
    double prices = 0;
    int priced = 0;
    for (int i = 1; i <= kRows; ++i)
        if (i % 3 != 0) {
            prices += i * 0.5;
            ++priced;
        }
    // N sums to 3000 * 3001 / 2 = 4501500. The average divides by the priced rows only, so a row
    // with no price changes neither the sum nor the count.
    QCOMPARE(textsOf(doc.pages.last(), BandKind::Summary),
        (QStringList { QString::number(qint64(kRows) * (kRows + 1) / 2),
            QString::number(prices / priced, 'f', 3) }));
}

void TestReport::groupSumsAndGrandTotal()
{
    TableRows rows({ "CLASS", "PRICE", "COPIES" });
    rows.addRow({ "A", 0.1, 1 });
    rows.addRow({ "A", 0.2, 2 });
    rows.addRow({ "B", 1234567.5, 3 });
    rows.addRow({ "B", QVariant(), 4 }); // no price: left out of sums and averages
    rows.addRow({ "C", 2.5, QVariant() });

    Report r;
    Group group;
    // Lower-case "class" still finds the CLASS column, so field names are matched without regard
    // to case.
    group.field = "class";
    group.header.height = 20;
    // add returns the element kept in the band, so the name set here is the one the laid-out items
    // carry.
    group.header.add(Element::dataField(QRectF(0, 0, 100, 20), "CLASS")).name = "head";
    group.footer.height = 20;
    group.footer
        .add(Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Sum, "PRICE", "#,##0.00"))
        .name
        = "price";
    // A Count with no field counts every row of the group, including B's row with no price.
    group.footer.add(Element::aggregate(QRectF(100, 0, 60, 20), AggregateFunction::Count, {})).name
        = "rows";
    group.footer
        .add(
            Element::aggregate(QRectF(160, 0, 60, 20), AggregateFunction::Average, "PRICE", "0.00"))
        .name
        = "average";
    r.groups << group;
    r.detail.height = 20;
    // A row with no price prints as empty text under this picture, not as 0.00.
    r.detail.add(Element::dataField(QRectF(0, 0, 100, 20), "PRICE", Qt::AlignRight, ",0.00"));
    r.summary.height = 20;
    r.summary
        .add(Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Sum, "PRICE", "#,##0.00"))
        .name
        = "total";
    r.summary
        .add(Element::aggregate(QRectF(100, 0, 60, 20), AggregateFunction::Sum, "COPIES", "#,###"))
        .name
        = "copies";
    // A Count of a field counts only the rows where that field is not null: four of the five
    // prices.
    r.summary.add(Element::aggregate(QRectF(160, 0, 60, 20), AggregateFunction::Count, "PRICE"))
        .name
        = "priced";

    const Document doc = layout(r, rows);
    QCOMPARE(doc.pageCount(), 1);
    QStringList seen;
    for (const DocItem &item : doc.pages.at(0).items) {
        if (!item.name.isEmpty())
            seen << item.name + "=" + item.text;
    }
    // A sums 0.1 + 0.2 = 0.30 over 2 rows, average 0.15. B's sum is just 1234567.5 and it counts 2
    // rows, while its average divides by its one priced row; "0.00" has no comma, so that average
    // is not grouped. C holds 2.5 alone. The grand total is 1,234,570.30, and copies sum 1 + 2 + 3
    // + 4 = 10 with C's empty value skipped. Each group's header comes before its footer, and the
    // summary comes last.
    QCOMPARE(seen,
        (QStringList { "head=A", "price=0.30", "rows=2", "average=0.15", "head=B",
            "price=1,234,567.50", "rows=2", "average=1234567.50", "head=C", "price=2.50", "rows=1",
            "average=2.50", "total=1,234,570.30", "copies=10", "priced=4" }));
    QCOMPARE(textsOf(doc.pages.at(0), BandKind::Detail),
        (QStringList { "0.10", "0.20", "1,234,567.50", "", "2.50" }));
}

void TestReport::pageNumbers()
{
    Report r = squarePage();
    // Five rows at two a page make three pages. The count 3 is known only once layout ends, yet it
    // appears on pages laid out before that.
    r.rowsPerPage = 2;
    r.detail.height = 20;
    r.pageFooter.height = 20;
    r.pageFooter.add(Element::system(
        QRectF(0, 0, 100, 20), SystemDataKind::PageNumber, QStringLiteral("第 %1 页")));
    r.pageFooter.add(Element::system(QRectF(100, 0, 100, 20), SystemDataKind::PageNumberOfCount,
        QStringLiteral("第 %1 页(共 %2 页)")));
    r.pageHeader.height = 20;
    r.pageHeader.add(Element::system(
        QRectF(0, 0, 100, 20), SystemDataKind::PageCount, QStringLiteral("共 %1 页")));
    // A Date element without a format prints printTime as year-month-day with dashes.
    r.pageHeader.add(Element::system(QRectF(100, 0, 100, 20), SystemDataKind::Date));
    r.printTime = QDateTime(QDate(2024, 3, 9), QTime(8, 5, 0));

    const Document doc = layout(r, numbered(5));
    QCOMPARE(doc.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const QString n = QString::number(p + 1);
        QCOMPARE(textsOf(doc.pages.at(p), BandKind::PageFooter),
            (QStringList { "第 " + n + " 页", "第 " + n + " 页(共 3 页)" }));
        QCOMPARE(textsOf(doc.pages.at(p), BandKind::PageHeader),
            (QStringList { "共 3 页", "2024-03-09" }));
    }
}

void TestReport::firstHeaderAndLastFooterOptions()
{
    Report r = squarePage();
    // One row per page turns two rows into two pages: a first page and a last page.
    r.rowsPerPage = 1;
    r.title.height = 30;
    r.title.add(Element::label(QRectF(0, 0, 100, 30), "title"));
    r.pageHeader.height = 20;
    r.pageHeader.add(Element::label(QRectF(0, 0, 100, 20), "head"));
    r.detail.height = 20;
    r.pageFooter.height = 20;
    r.pageFooter.add(Element::label(QRectF(0, 0, 100, 20), "foot"));
    r.printFirstPageHeader = false;
    r.printLastPageFooter = false;

    const Document doc = layout(r, numbered(2));
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(textsOf(doc.pages.at(0), BandKind::PageHeader), QStringList());
    QCOMPARE(textsOf(doc.pages.at(0), BandKind::Title), QStringList { "title" });
    QCOMPARE(textsOf(doc.pages.at(0), BandKind::PageFooter), QStringList { "foot" });
    QCOMPARE(textsOf(doc.pages.at(1), BandKind::PageHeader), QStringList { "head" });
    QCOMPARE(textsOf(doc.pages.at(1), BandKind::Title), QStringList());
    QCOMPARE(textsOf(doc.pages.at(1), BandKind::PageFooter), QStringList());
    // On page 1 the title takes the header's place at the top margin.
    QCOMPARE(doc.pages.at(0).items.at(0).rect.top(), mmToUnits(10));
}

void TestReport::columnsKeepTheirPlaceAndWidth()
{
    // A ruled table as the list prints build it: columns at x + 2, x growing by width + 4.
    const QList<int> widths { 80, 136, 60 };
    const QStringList fields { "N", "TITLE", "N" };
    Report r;
    r.page.marginsMm.setLeft(15);
    r.detail.height = 26;
    // x steps through 0, 84 and 224 and ends at 288. Each cell starts two units right of its rule.
    qreal x = 0;
    for (int i = 0; i < widths.size(); ++i) {
        r.detail.add(Element::vrule(x, -1, 26));
        r.detail.add(Element::dataField(QRectF(x + 2, 7, widths.at(i), 20), fields.at(i))).name
            = QStringLiteral("col%1").arg(i);
        x += widths.at(i) + 4;
    }
    r.detail.add(Element::vrule(x, -1, 26));
    r.detail.add(Element::hrule(1, 24, x));

    const Document doc = layout(r, numbered(2));
    const DocPage &page = doc.pages.at(0);
    const qreal left = mmToUnits(15);
    const qreal top = mmToUnits(10);
    qreal expectX = 0;
    for (int i = 0; i < widths.size(); ++i) {
        const DocItem *cell = itemNamed(page, QStringLiteral("col%1").arg(i));
        QVERIFY(cell);
        // Cells keep the size they were given; only the left and top margins are added to their
        // position.
        QCOMPARE(cell->rect, QRectF(left + expectX + 2, top + 7, widths.at(i), 20));
        // Each cell is clipped to its band: the width between the 15 mm left and 10 mm right
        // margins, and the band's 26-unit height.
        QCOMPARE(cell->clip,
            QRectF(left, top, r.page.pageSizeUnits().width() - left - mmToUnits(10), 26));
        expectX += widths.at(i) + 4;
    }
    // A 1-unit rule at x covers x to x + 1 and reaches one unit above its band.
    const DocItem &firstRule = page.items.at(0);
    QCOMPARE(firstRule.kind, DocItem::Kind::Line);
    QCOMPARE(firstRule.line, QLineF(left + 0.5, top - 1, left + 0.5, top + 25));
    // The second row's cells stand one band lower.
    int secondRowCells = 0;
    for (const DocItem &item : page.items) {
        // Only text items are counted, so each row's rules are left out and three cells are
        // expected.
        if (item.row == 1 && item.kind == DocItem::Kind::Text) {
            QCOMPARE(item.rect.top(), top + 26 + 7);
            ++secondRowCells;
        }
    }
    QCOMPARE(secondRowCells, 3);
}

void TestReport::autoSizeFollowsText()
{
    QFont font = Report::defaultFont();
    font.setPointSize(12);
    Report r;
    r.title.height = 40;
    r.title.font = font;
    // The 5 x 5 size given here does not last, because autoSize replaces it with the measured text
    // size.
    Element left = Element::label(QRectF(10, 0, 5, 5), "图书借阅证");
    left.autoSize = true;
    left.name = "left";
    Element right = Element::label(QRectF(300, 0, 100, 5), "图书借阅证", Qt::AlignRight);
    right.autoSize = true;
    right.name = "right";
    r.title.add(left);
    r.title.add(right);
    const Document doc = layout(r);
    const QSizeF size = measureText("图书借阅证", font);
    // Five Chinese characters in 12 points (16 units): about 80 units wide.
    QVERIFY2(size.width() > 70 && size.width() < 90, qPrintable(QString::number(size.width())));
    const DocItem *l = itemNamed(doc.pages.at(0), "left");
    const DocItem *rr = itemNamed(doc.pages.at(0), "right");
    // A left-aligned label keeps its left edge, at the margin plus 10, and takes the measured
    // size.
    QCOMPARE(l->rect.left(), mmToUnits(10) + 10);
    QCOMPARE(l->rect.size(), size);
    // A right-aligned label keeps its right edge at 300 + 100 and takes only the measured width,
    // growing to the left.
    QCOMPARE(rr->rect.right(), mmToUnits(10) + 400);
    QCOMPARE(rr->rect.width(), size.width());
}

void TestReport::computedTextAndHookPerRow()
{
    TableRows rows({ "ZJNO", "READNAME" });
    rows.addRow({ "0001", "张三" });
    rows.addRow({ "0002", "李四" });
    rows.addRow({ "0003", "王五" });

    Report r = squarePage();
    r.rowsPerPage = 2;
    r.detail.height = 20;
    // A column looked up per row, as the reader lists' loan counts are.
    const QHash<QString, int> loans { { "0001", 3 }, { "0003", 1 } };
    r.detail
        .add(Element::computed(
            QRectF(0, 0, 60, 20),
            [&loans](const RowContext &c) {
                // The context finds "zjno" although the column is ZJNO. A reader number not in the
                // table gives a count of 0.
                return QString::number(loans.value(c.value("zjno").toString()));
            },
            Qt::AlignRight))
        .name
        = "JSZS";
    r.detail
        .add(Element::computed(QRectF(60, 0, 60, 20),
            [](const RowContext &c) {
                // Both counters start at 1 and count only printed rows. The third source row
                // therefore prints as 2/2, since the second row was left out.
                return QStringLiteral("%1/%2").arg(c.rowOnPage).arg(c.rowNumber);
            }))
        .name
        = "count";
    r.detail.add(Element::dataField(QRectF(120, 0, 60, 20), "READNAME")).name = "name";
    // A hook that leaves one row's name out and hides a reader's row entirely.
    r.detail.beforePrint = [](BandPrint &band) {
        if (band.context.value("ZJNO") == QVariant("0002"))
            return false;
        for (Element &e : band.elements) {
            // context.row is the 0-based source index, so 2 is the third row. That row's name is
            // hidden while its other cells still print.
            if (e.name == "name" && band.context.row == 2)
                e.visible = false;
        }
        return true;
    };

    const Document doc = layout(r, rows);
    QCOMPARE(doc.pageCount(), 1); // the left-out row takes no place on the page
    // Row 1 is absent from the page's rows. With it skipped, the two printed rows stay within the
    // limit of two and fit on one page.
    QCOMPARE(doc.pages.at(0).rows, (QList<int> { 0, 2 }));
    QCOMPARE(textsOf(doc.pages.at(0), BandKind::Detail),
        (QStringList { "3", "1/1", "张三", "1", "2/2" }));
}

void TestReport::onePagePerDetailWhenAsked()
{
    Report r = squarePage();
    r.detail.height = 60;
    // Each detail band opens its own page, but the first row does not leave an empty page before
    // it.
    r.detail.newPageBefore = true;
    r.detail.add(Element::dataField(QRectF(0, 0, 100, 20), "TITLE"));
    r.summary.height = 20;
    const Document doc = layout(r, numbered(3));
    QCOMPARE(rowsPerPage(doc), (QList<int> { 1, 1, 1 }));
    // The summary follows the last card on its page.
    QCOMPARE(doc.pageCount(), 3);
}

void TestReport::missingFieldIsAnError()
{
    Report r;
    r.detail.height = 20;
    r.detail.add(Element::dataField(QRectF(0, 0, 60, 20), "NOSUCH"));
    try {
        layout(r, numbered(0)); // even with no rows, as the query names its fields
        QFAIL("no error");
    } catch (const ReportError &error) {
        // The error text names the field that could not be found.
        QVERIFY(error.text().contains("NOSUCH"));
    }
}

void TestReport::emptyReport()
{
    Report r;
    r.pageHeader.height = 85;
    r.pageHeader.add(Element::label(QRectF(0, 0, 200, 30), "读者名单"));
    r.detail.height = 26;
    r.detail.add(Element::dataField(QRectF(0, 0, 60, 20), "TITLE"));
    r.summary.height = 20;
    r.summary.add(Element::aggregate(QRectF(0, 0, 60, 20), AggregateFunction::Sum, "N", "#,##0"));
    // With no rows the page still prints its header and the summary, and the sum of nothing shows
    // as 0 under #,##0.
    const Document doc = layout(r, numbered(0));
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(textsOf(doc.pages.at(0), BandKind::PageHeader), QStringList { "读者名单" });
    QCOMPARE(textsOf(doc.pages.at(0), BandKind::Summary), QStringList { "0" });

    // Turning printIfEmpty off gives a document with no pages at all.
    r.printIfEmpty = false;
    QCOMPARE(layout(r, numbered(0)).pageCount(), 0);
}

void TestReport::queryAndModelRows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "report-rows");
        db.setDatabaseName(dir.filePath("rows.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE T (Mey INTEGER PRIMARY KEY AUTOINCREMENT, TITLE TEXT, "
                       "HDFS REAL, FBS INTEGER)"));
        QVERIFY(q.prepare("INSERT INTO T (TITLE, HDFS, FBS) VALUES (?, ?, ?)"));
        for (int i = 0; i < 300; ++i) { // more than a model fetches at once
            q.addBindValue(QStringLiteral("书%1").arg(i));
            // Even rows get a null double, so half the rows have no HDFS.
            q.addBindValue(i % 2 ? QVariant(12.5) : QVariant(QMetaType(QMetaType::Double)));
            q.addBindValue(i);
            QVERIFY(q.exec());
        }

        QSqlQuery select(db);
        // Being forward-only, the query can be walked once, and fromQuery copies it in that single
        // pass.
        select.setForwardOnly(true);
        QVERIFY(select.exec("SELECT TITLE, HDFS, FBS FROM T ORDER BY Mey"));
        const TableRows fromQuery = TableRows::fromQuery(select);
        QSqlQueryModel model;
        model.setQuery("SELECT TITLE, HDFS, FBS FROM T ORDER BY Mey", db);
        const QueryModelRows fromModel(model);

        // Both sources must answer alike: the query copied into TableRows, and the model read
        // through QueryModelRows.
        for (const RowSource *rows : { static_cast<const RowSource *>(&fromQuery),
                 static_cast<const RowSource *>(&fromModel) }) {
            QCOMPARE(rows->rowCount(), 300);
            QCOMPARE(rows->columnCount(), 3);
            // Column names match without regard to case, and an unknown name gives -1.
            QCOMPARE(rows->columnIndex("hdfs"), 1);
            QCOMPARE(rows->columnIndex("NOSUCH"), -1);
            QCOMPARE(rows->value(299, 0).toString(), QStringLiteral("书299"));
            QVERIFY(rows->value(0, 1).isNull());

            Report r;
            r.summary.height = 20;
            r.summary.add(Element::aggregate(
                QRectF(0, 0, 100, 20), AggregateFunction::Sum, "HDFS", "#,##0.00"));
            r.summary.add(Element::aggregate(
                QRectF(100, 0, 100, 20), AggregateFunction::Sum, "FBS", "#,###"));
            const Document doc = layout(r, *rows);
            // The 150 priced rows of 12.5 sum to 1,875.00. FBS runs from 0 to 299, so its sum is
            // 299 * 300 / 2 = 44,850.
            QCOMPARE(textsOf(doc.pages.at(0), BandKind::Summary),
                (QStringList { "1,875.00", "44,850" }));
        }
    }
    QSqlDatabase::removeDatabase("report-rows");
}

void TestReport::dumpListsItemsPerPage()
{
    Report r = squarePage();
    r.title.height = 20;
    r.title.add(Element::label(QRectF(0, 0, 100, 20), "书目")).name = "title";
    r.detail.height = 20;
    r.detail.add(Element::dataField(QRectF(2, 0, 50, 20), "N", Qt::AlignRight));
    r.detail.add(Element::hrule(0, 19, 52));
    r.pageFooter.height = 20;
    r.pageFooter.add(Element::system(
        QRectF(0, 0, 50, 20), SystemDataKind::PageNumber, "第 %1 页", Qt::AlignHCenter));
    r.pageFooter.add(Element::barcodeOf(QRectF(60, 0, 40, 20), {}, {}, "12"));
    // Each item line gives the band (with the source row for detail), the kind, the position and
    // size in units, the alignment and the text. 10 mm is 37.8 units, and the detail row follows
    // the 20-unit title at 57.8. The rule at y 19 is drawn through 19.5, landing at 77.3 and
    // spanning 52 units. The footer's top is 90 mm (340.16 units) less 20, which gives 320.16.
    QCOMPARE(dumpText(layout(r, numbered(1))),
        QStringLiteral("page 1/1 100x100mm\n"
                       "  title title text 37.8,37.8 100x20 left \"书目\"\n"
                       "  detail[0] text 39.8,57.8 50x20 right \"1\"\n"
                       "  detail[0] line 37.8,77.3 - 89.8,77.3 w1\n"
                       "  page-footer text 37.8,320.16 50x20 center \"第 1 页\"\n"
                       "  page-footer barcode 97.8,320.16 40x20 \"12\"\n"));
}

void TestReport::renderScalesToTheDevice()
{
    Report r = squarePage();
    r.detail.height = 100;
    QList<QRect> painted;
    r.detail.add(Element::barcodeOf(
        QRectF(10, 20, 96, 48),
        [&painted](QPainter &painter, const QRect &rect, const QString &text) {
            // The painter is called once per render, so two renders give two rectangles, each in
            // device pixels.
            painted << rect;
            QCOMPARE(text, QStringLiteral("00000001"));
            painter.fillRect(rect, Qt::black);
        },
        "CODE"));
    r.detail.add(Element::rectangle(QRectF(0, 0, 200, 100), 2));
    TableRows rows({ "CODE" });
    rows.addRow({ "00000001" });
    const Document doc = layout(r, rows);

    // At 96 dpi one unit is one pixel, so the image is the page size in units. At 192 dpi each
    // side doubles.
    const QImage at96 = renderPageImage(doc, 0, 96);
    const QImage at192 = renderPageImage(doc, 0, 192);
    QCOMPARE(at96.size(), QSize(qRound(mmToUnits(100)), qRound(mmToUnits(100))));
    QCOMPARE(at192.width(), qRound(mmToUnits(100) * 2));
    QCOMPARE(painted.size(), 2);
    const qreal m = mmToUnits(10);
    // At 192 dpi both the margin offset and the rectangle double: 96 x 48 becomes 192 x 96.
    QCOMPARE(painted.at(0), QRectF(m + 10, m + 20, 96, 48).toRect());
    QCOMPARE(painted.at(1), QRectF(2 * (m + 10), 2 * (m + 20), 192, 96).toRect());
    // The barcode's inside is black at both resolutions, the paper around it white.
    QCOMPARE(at192.pixelColor(painted.at(1).center()), QColor(Qt::black));
    // The pixel at (5, 5) lies inside the top-left margin, where nothing is drawn.
    QCOMPARE(at192.pixelColor(5, 5), QColor(Qt::white));
}

void TestReport::pdfHoldsChineseTextAndPages()
{
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdfinfo");
    const QString pdftotext = lectora::test::outsideTool(QStringLiteral("pdftotext"));
    const QString pdfinfo = lectora::test::outsideTool(QStringLiteral("pdfinfo"));

    TableRows rows({ "TITLE", "HDFS" });
    // 61 rows at 30 a page make three pages, the last one holding row 61 and the summary.
    for (int i = 0; i < 61; ++i)
        rows.addRow({ QStringLiteral("中文书名%1").arg(i + 1), 20.5 });
    Report r; // B5 portrait, 10 mm margins
    r.rowsPerPage = 30;
    r.pageHeader.height = 85;
    QFont titleFont = Report::defaultFont();
    titleFont.setPointSize(22);
    r.pageHeader.add(Element::label(QRectF(0, 10, 400, 40), "图书目录", Qt::AlignHCenter)).font
        = titleFont;
    r.detail.height = 26;
    r.detail.add(Element::dataField(QRectF(2, 3, 200, 20), "TITLE"));
    r.detail.add(Element::dataField(QRectF(210, 3, 100, 20), "HDFS", Qt::AlignRight, "#,##0.00"));
    r.summary.height = 24;
    r.summary.add(Element::label(QRectF(2, 3, 200, 20), "合  计", Qt::AlignHCenter));
    r.summary.add(
        Element::aggregate(QRectF(210, 3, 100, 20), AggregateFunction::Sum, "HDFS", "#,##0.00"));
    r.pageFooter.height = 30;
    r.pageFooter.add(Element::system(
        QRectF(300, 5, 100, 20), SystemDataKind::PageNumber, "第 %1 页", Qt::AlignRight));
    const Document doc = layout(r, rows);
    QCOMPARE(doc.pageCount(), 3);

    QTemporaryDir dir;
    const QString file = dir.filePath("list.pdf");
    QString error;
    QVERIFY2(writePdf(doc, file, &error), qPrintable(error));

    QProcess info;
    info.start(pdfinfo, { file });
    QVERIFY(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(infoText.contains(QRegularExpression("Pages:\\s+3\\b")), qPrintable(infoText));
    // B5 is 515.9 x 728.5 points.
    QVERIFY2(infoText.contains(QRegularExpression("Page size:\\s+51[56](\\.\\d+)? x 72[89]\\b")),
        qPrintable(infoText));

    QProcess text;
    text.start(pdftotext, { "-layout", "-enc", "UTF-8", file, "-" });
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext spaces the glyphs as it sees fit; compare without blanks.
    QStringList pages = out.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    for (QString &page : pages)
        page.remove(QRegularExpression("[ \\t]"));
    QCOMPARE(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QVERIFY2(pages.at(p).contains("图书目录"), qPrintable(pages.at(p)));
        QVERIFY(pages.at(p).contains(QStringLiteral("第%1页").arg(p + 1)));
    }
    // With blanks removed, each title runs into its price: row 1 reads 中文书名1 followed by 20.50.
    QVERIFY(pages.at(0).contains("中文书名120.50"));
    QVERIFY(pages.at(1).contains("中文书名31"));
    QVERIFY(!pages.at(1).contains("中文书名61"));
    QVERIFY(pages.at(2).contains("中文书名6120.50"));
    // 61 x 20.5 = 1250.5, printed as 1,250.50.
    QVERIFY(pages.at(2).contains("合计1,250.50"));

    // The printer path, with the range the print dialog sets.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    // Only pages 2 and 3 are printed, so the printed PDF holds two pages separated by a form feed.
    printer.setFromTo(2, 3);
    QVERIFY(printDocument(doc, printer));
    QProcess printed;
    printed.start(pdftotext, { "-enc", "UTF-8", dir.filePath("printed.pdf"), "-" });
    QVERIFY(printed.waitForFinished(30000));
    QString printedText = QString::fromUtf8(printed.readAllStandardOutput());
    printedText.remove(QRegularExpression("[ \\t]"));
    const QStringList printedPages = printedText.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(printedPages.size(), 2);
    QVERIFY(printedPages.at(0).contains("第2页"));
    QVERIFY(printedPages.at(1).contains("第3页"));

    // Writing into a folder that does not exist fails and yields a Chinese message that names the
    // path.
    QVERIFY(!writePdf(doc, dir.filePath("no/such/dir/x.pdf"), &error));
    QCOMPARE(error,
        QStringLiteral("文件“%1”写不进去，它所在的文件夹不存在。")
            .arg(dir.filePath("no/such/dir/x.pdf")));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"

namespace {

// A list with all a layout carries from page to page: two levels of groups whose totals
// run over pages, a page's own total, running totals, page numbers of a count known only
// at the end, rows that grow to hold a long title.
Report groupedList(int rowsPerPage, bool groupOnNewPage, bool firstHeader, bool lastFooter)
{
    Report r = squarePage();
    r.rowsPerPage = rowsPerPage;
    r.printFirstPageHeader = firstHeader;
    r.printLastPageFooter = lastFooter;
    r.printTime = QDateTime(QDate(2024, 3, 9), QTime(8, 5, 0));
    r.title.height = 30;
    r.title.add(Element::label(QRectF(0, 0, 200, 20), QStringLiteral("图书清单")));
    r.pageHeader.height = 20;
    r.pageHeader.add(Element::system(
        QRectF(0, 0, 100, 20), SystemDataKind::PageCount, QStringLiteral("共 %1 页")));
    r.columnHeader.height = 20;
    r.columnHeader.add(Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Sum, "N"));
    for (const QString &field : { QStringLiteral("SHELF"), QStringLiteral("CLASS") }) {
        Group g;
        g.field = field;
        g.header.height = 15;
        // Only the outer SHELF group may start a new page; CLASS group headers never do.
        g.header.newPageBefore = groupOnNewPage && field == QLatin1String("SHELF");
        g.header.add(Element::dataField(QRectF(0, 0, 100, 15), field));
        g.footer.height = 15;
        g.footer.add(
            Element::aggregate(QRectF(0, 0, 100, 15), AggregateFunction::Sum, "PRICE", "0.00"));
        g.footer.add(Element::aggregate(QRectF(100, 0, 60, 15), AggregateFunction::Count, {}));
        r.groups << g;
    }
    r.detail.height = 18;
    r.detail.add(Element::dataField(QRectF(0, 0, 40, 18), QStringLiteral("N")));
    r.detail.add(Element::dataField(QRectF(40, 0, 60, 18), QStringLiteral("TITLE")));
    r.detail.add(Element::computed(QRectF(100, 0, 60, 18), [](const RowContext &c) {
        return QString::number(c.rowNumber) + "/" + QString::number(c.rowOnPage);
    }));
    // The hook wraps each TITLE to its width and adds the extra height that wrapFieldToWidth
    // returns to the band. Long titles therefore make taller rows and move the page breaks.
    r.detail.beforePrint = [](BandPrint &print) {
        const QFont font = Report::defaultFont();
        for (Element &e : print.elements)
            if (e.field == QLatin1String("TITLE"))
                print.height += wrapFieldToWidth(e, print.context, font);
        return true;
    };
    r.summary.height = 40;
    r.summary.add(
        Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Sum, "PRICE", "0.00"));
    r.summary.add(
        Element::aggregate(QRectF(100, 0, 60, 20), AggregateFunction::Average, "N", "0.000"));
    r.pageFooter.height = 20;
    r.pageFooter.add(
        Element::aggregate(QRectF(0, 0, 100, 20), AggregateFunction::Sum, "PRICE", "0.00"));
    r.pageFooter.add(Element::system(QRectF(100, 0, 150, 20), SystemDataKind::PageNumberOfCount,
        QStringLiteral("第 %1 页(共 %2 页)")));
    return r;
}

std::shared_ptr<TableRows> shelvedRows(int count)
{
    auto rows
        = std::make_shared<TableRows>(QStringList { "SHELF", "CLASS", "N", "TITLE", "PRICE" });
    for (int i = 0; i < count; ++i) {
        // Every seventh title is long enough to take three lines.
        const QString title = i % 7 == 3 ? QStringLiteral("很长的书名").repeated(6)
                                         : QStringLiteral("书名%1").arg(i + 1);
        // Shelves change every 23 rows and classes every 5, so the two group levels break at
        // different places and run across pages. Every fourth row has no price.
        rows->addRow({ QStringLiteral("架%1").arg(i / 23), QStringLiteral("类%1").arg(i / 5), i + 1,
            title, i % 4 == 0 ? QVariant() : QVariant(i * 1.25) });
    }
    return rows;
}

// The dump of each page in turn, asked for last to first.
QString dumpBackwards(const Document &document)
{
    // Pages are asked for from last to first, so each later page must be built without the earlier
    // ones having been asked for. section drops each dump's first line, the page heading, which
    // for a one-page document could not match the whole layout's. prepend restores first-to-last
    // order.
    QStringList pages;
    for (int p = document.pageCount() - 1; p >= 0; --p) {
        Document one;
        one.page = document.page;
        one.pages = { document.pageAt(p) };
        pages.prepend(dumpText(one).section(QLatin1Char('\n'), 1));
    }
    return pages.join(QString());
}

} // namespace

void TestReport::pagesOnDemandEqualTheWholeLayout_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowsPerPage");
    QTest::addColumn<bool>("groupOnNewPage");
    QTest::addColumn<bool>("firstHeader");
    QTest::addColumn<bool>("lastFooter");
    // A rowsPerPage of 0 sets no cap, so paging follows the space alone.
    QTest::newRow("no rows") << 0 << 0 << false << true << true;
    QTest::newRow("one row") << 1 << 0 << false << true << true;
    QTest::newRow("pages full") << 157 << 0 << false << true << true;
    QTest::newRow("rows per page") << 157 << 4 << false << false << false;
    QTest::newRow("shelf on a new page") << 157 << 0 << true << true << false;
    QTest::newRow("both") << 90 << 3 << true << false << true;
}

// A page laid out when it is asked for is the page of the whole layout, item for item,
// whichever page was asked for before it.
void TestReport::pagesOnDemandEqualTheWholeLayout()
{
    QFETCH(int, rows);
    QFETCH(int, rowsPerPage);
    QFETCH(bool, groupOnNewPage);
    QFETCH(bool, firstHeader);
    QFETCH(bool, lastFooter);
    const Report r = groupedList(rowsPerPage, groupOnNewPage, firstHeader, lastFooter);
    const std::shared_ptr<TableRows> source = shelvedRows(rows);
    const Document whole = layout(r, *source);
    const Document onDemand = layoutOnDemand(r, source);
    // No page is built up front, yet the page count is already known.
    QVERIFY(onDemand.pages.isEmpty());
    QCOMPARE(onDemand.pageCount(), whole.pageCount());
    // Long lists must run past ten pages, so that group totals and page counts really cross pages.
    if (rows > 100)
        QVERIFY(whole.pageCount() > 10);
    const QString expected = dumpText(whole);
    QCOMPARE(dumpText(onDemand), expected);
    // Asked for in reverse, each page must still match its counterpart in the whole layout.
    QCOMPARE(dumpBackwards(onDemand), dumpBackwards(whole));
    for (int p = 0; p < whole.pageCount(); ++p)
        QCOMPARE(onDemand.pageAt(p).rows, whole.pages.at(p).rows);
}

// Read back from the PDF files, the pages laid out as they are printed hold what the whole
// layout printed, page for page.
void TestReport::pdfOfPagesOnDemandIsTheWholeLayouts()
{
    LECTORA_REQUIRE_TOOLS("pdftotext");
    const QString pdftotext = lectora::test::outsideTool(QStringLiteral("pdftotext"));
    const Report r = groupedList(0, false, true, true);
    const std::shared_ptr<TableRows> source = shelvedRows(157);
    QTemporaryDir dir;
    QStringList texts;
    // Both documents go through the same PDF path, and the text of each file is kept in order,
    // whole layout first.
    for (const Document &document : { layout(r, *source), layoutOnDemand(r, source) }) {
        const QString file = dir.filePath(QStringLiteral("list%1.pdf").arg(texts.size()));
        QString error;
        QVERIFY2(writePdf(document, file, &error), qPrintable(error));
        QProcess text;
        text.start(pdftotext, { "-layout", "-enc", "UTF-8", file, "-" });
        QVERIFY(text.waitForFinished(30000));
        texts << QString::fromUtf8(text.readAllStandardOutput());
    }
    const QStringList pages = texts.at(0).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY(pages.size() > 10);
    // pdftotext spaces the glyphs as it sees fit: the page count is read without blanks.
    QString last = pages.last();
    last.remove(QRegularExpression("[ \\t]"));
    // The last page's footer shows its own number as the count, N of N, with N the number of PDF
    // pages.
    QVERIFY2(last.contains(QStringLiteral("第%1页(共%1页)").arg(pages.size())), qPrintable(last));
    // The text of the two PDFs must be identical, page breaks included.
    QCOMPARE(texts.at(1), texts.at(0));
}

void TestReport::pagesOnDemandHoldFewPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("short") << 60;
    QTest::newRow("long") << 6000;
}

// However long the list, the document holds the few pages asked for last, not every page.
void TestReport::pagesOnDemandHoldFewPages()
{
    QFETCH(int, rows);
    Report r = squarePage();
    r.rowsPerPage = 3;
    r.detail.height = 20;
    r.detail.add(Element::dataField(QRectF(0, 0, 100, 20), QStringLiteral("TITLE")));
    r.pageFooter.height = 20;
    r.pageFooter.add(Element::system(QRectF(0, 0, 100, 20), SystemDataKind::PageNumberOfCount));
    const auto source = std::make_shared<TableRows>(numbered(rows));
    const Document document = layoutOnDemand(r, source);
    // At three rows a page, 60 rows give 20 pages and 6000 give 2000, and none of them is built
    // yet.
    QCOMPARE(document.pageCount(), rows / 3);
    QCOMPARE(document.onDemand->heldPages(), 0);
    int mostHeld = 0;
    // Pages are asked for out of order: first, second, last, middle and first again. Pages no
    // longer held must then be rebuilt; in the long case the middle page is 1000.
    for (int p : { 0, 1, document.pageCount() - 1, document.pageCount() / 2, 0 }) {
        const DocPage page = document.pageAt(p);
        // Page p holds rows 3p to 3p + 2, so page 1000 holds rows 3000 to 3002.
        QCOMPARE(page.rows, (QList<int> { 3 * p, 3 * p + 1, 3 * p + 2 }));
        QCOMPARE(
            textsOf(page, BandKind::PageFooter), QStringList { QStringLiteral("%1").arg(p + 1) });
        mostHeld = std::max(mostHeld, document.onDemand->heldPages());
    }
    // However long the list, at most three pages are held at any time.
    QVERIFY2(mostHeld <= 3, qPrintable(QString::number(mostHeld)));
}
