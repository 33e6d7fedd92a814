/*
 * Tests list reports: buildListReport turns a ListReportStyle and a ListReportRequest into a
 * Report, and layout() fills it from TableRows into a Document whose pages hold named DocItems
 * with bands, rectangles and text. The helpers in the anonymous namespace build sample rows and
 * columns, look items up by name, count detail rows per page and read a written PDF back through
 * pdfinfo and pdftotext. The tests cover pagination, item geometry, sums and alignment per form,
 * page setup, computed columns looked up in an SQL database, and refusals of lists too wide for
 * the paper. The PDF tests also check that printed words sit between the table's rules.
 * Data-driven tests pick one of the three forms by the index 0 to 2 through styleOfForm.
 */
#include "shell/computed_columns.h"
#include "shell/list_report_forms.h"
#include "shell/print_page_settings.h"

#include "page_fit.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "print_oracle.h"
#include "test_tree.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::report;

namespace {

// A list of books: a title, a copy count, a price and an order number.
TableRows books(int count)
{
    // CBS, HDXH and DGYEAR are not in bookColumns, so tests can add them. Row i (from 0) has FBS =
    // HDXH = i + 1, DJ = 1234.5 and DGYEAR = 2024, so n rows sum to n(n+1)/2 copies and n x 1234.5
    // money. For example, 3 rows give 6 and 3,703.50.
    TableRows rows({ "TITLE", "CBS", "FBS", "DJ", "HDXH", "DGYEAR" });
    for (int i = 0; i < count; ++i)
        rows.addRow({ QStringLiteral("书名%1").arg(i + 1), QStringLiteral("出版社"), i + 1, 1234.5,
            i + 1, 2024 });
    return rows;
}

// A text column 200 wide, an integer 60 and a currency 90. They total 350, and with three gaps of
// 4 the table spans 362 units.
QList<ListReportColumn> bookColumns()
{
    return {
        { "TITLE", "正题名", 200, ListColumnType::Text },
        { "FBS", "册数", 60, ListColumnType::Integer },
        { "DJ", "单价", 90, ListColumnType::Currency },
    };
}

// Scans the page's items in order and returns the first whose name matches, or nullptr. Many
// callers dereference the result directly, so they expect the item to exist.
const DocItem *named(const DocPage &page, const QString &name)
{
    for (const DocItem &item : page.items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// Gives one entry per page, in page order, holding that page's detail row count. A page that
// carries only the totals shows 0.
QList<int> pageRows(const Document &doc)
{
    QList<int> counts;
    for (const DocPage &page : doc.allPages())
        counts << int(page.rows.size());
    return counts;
}

// Runs pdfinfo for the page count and pdftotext for the text, waiting up to 30 seconds for each.
// *pages is -1 when pdfinfo prints no "Pages:" line. Spaces and tabs are stripped so that captions
// such as the spaced total read as one word. Form feeds stay, and pdftotext puts one between
// pages, which callers split on.
QString pdfText(const QString &file, int *pages)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { file });
    info.waitForFinished(30000);
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)")
                                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    *pages = m.hasMatch() ? m.captured(1).toInt() : -1;
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { "-enc", "UTF-8", file, "-" });
    text.waitForFinished(30000);
    QString out = QString::fromUtf8(text.readAllStandardOutput());
    out.remove(QRegularExpression("[ \\t]"));
    return out;
}

// The style of the three list report forms, numbered 0 to 2 in the test tables.
ListReportStyle styleOfForm(int form)
{
    // Any index other than 0 or 1 gives the catalogue style, so the tables use only 0, 1 and 2.
    return form == 0 ? RecommendationListForm::style()
        : form == 1  ? WrittenOffListForm::style()
                     : CatalogueListForm::style();
}

} // namespace

// Qt Test runs each private slot as a test. A slot named X_data fills a table whose rows run X
// once each, and X reads the columns with QFETCH.
class TestListReports : public QObject
{
    Q_OBJECT
private slots:
    void rowsPerPage_data();
    void rowsPerPage();
    void columnsFromTheLayout();
    void sumsPerTemplate_data();
    void sumsPerTemplate();
    void noSumsNoSummaryRules_data();
    void noSumsNoSummaryRules();
    void alignmentByType();
    void pageSetup();
    void computedColumns();
    void pdfOfAListReport();
    void wideListKeepsPageNumberAndTitle_data();
    void wideListKeepsPageNumberAndTitle();
    void narrowListKeepsItsTitle_data();
    void narrowListKeepsItsTitle();
    void widthWarning_data();
    void widthWarning();
    void rowsHoldTheirLines_data();
    void rowsHoldTheirLines();
    void captionsStandBetweenTheirRules_data();
    void captionsStandBetweenTheirRules();
};

// Each row gives the record count, the rows per page, whether number columns are kept, and the
// expected detail rows on each page. With sums, 61 by 30 gives 30, 30 and 1.
void TestListReports::rowsPerPage_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<bool>("sums");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("61 by 30") << 61 << 30 << true << QList<int> { 30, 30, 1 };
    // Without sums there is no totals line, so 60 rows end exactly on page two with no trailing
    // page.
    QTest::newRow("60 by 30: exactly two pages") << 60 << 30 << false << QList<int> { 30, 30 };
    // 30 rows fill a B5 page: the totals line goes over to a page of its own.
    QTest::newRow("60 by 30 with sums") << 60 << 30 << true << QList<int> { 30, 30, 0 };
    // Zero records still lay out one page carrying the header.
    QTest::newRow("no rows: one page") << 0 << 30 << true << QList<int> { 0 };
    QTest::newRow("one a page") << 3 << 1 << true << QList<int> { 1, 1, 1 };
}

void TestListReports::rowsPerPage()
{
    QFETCH(int, records);
    QFETCH(int, perPage);
    QFETCH(bool, sums);
    QFETCH(QList<int>, pages);
    ListReportRequest request;
    request.title = QStringLiteral("图书清单");
    request.columns = bookColumns();
    // Keeping only TITLE, a text column, leaves nothing to sum. That is how sums = false reaches
    // the layout.
    if (!sums)
        request.columns.resize(1);
    request.rowsPerPage = perPage;
    const Document doc
        = layout(buildListReport(RecommendationListForm::style(), request), books(records));
    QCOMPARE(pageRows(doc), pages);
    // Each page numbers itself and repeats the title and the column headers.
    for (int p = 0; p < doc.pageCount(); ++p) {
        // Page labels count from 1, and the title label repeats the request's title on every page.
        QCOMPARE(named(doc.pageAt(p), "qrlabelPage")->text, QStringLiteral("第 %1 页").arg(p + 1));
        QCOMPARE(named(doc.pageAt(p), "qrlabelTitle")->text, QStringLiteral("图书清单"));
        QVERIFY(named(doc.pageAt(p), "qrlabelTITLE"));
    }
}

// Checks where the header captions, detail cells, title, page number and header rules land,
// measured from the top-left margin corner.
void TestListReports::columnsFromTheLayout()
{
    ListReportRequest request;
    request.columns = bookColumns();
    const Report r = buildListReport(RecommendationListForm::style(), request);
    const Document doc = layout(r, books(1));
    const DocPage page = doc.pageAt(0);
    // The request's default margins are 10 mm; pageSetup shows the other three stay at 10 when
    // only the left one is set.
    const qreal left = mmToUnits(10);
    const qreal top = mmToUnits(10);

    // Columns follow one another with 4 units between them; cells start 2 in.
    const QList<std::pair<QString, qreal>> expected { { "TITLE", 0 }, { "FBS", 204 },
        { "DJ", 268 } };
    // Each caption sits at x + 2 and top + 67, as wide as its column and one list line high. Each
    // cell shares that x and width at top + 92. x is 0 for TITLE, 200 + 4 = 204 for FBS, and 204 +
    // 60 + 4 = 268 for DJ.
    for (int i = 0; i < expected.size(); ++i) {
        const auto &[field, x] = expected.at(i);
        const DocItem *head = named(page, "qrlabel" + field);
        const DocItem *cell = named(page, "qrdbtext" + field);
        QVERIFY(head && cell);
        QCOMPARE(head->rect,
            QRectF(left + x + 2, top + 67, request.columns.at(i).width, listLineHeight()));
        QCOMPARE(cell->rect.left(), left + x + 2);
        QCOMPARE(cell->rect.width(), qreal(request.columns.at(i).width));
        QCOMPARE(cell->rect.top(), top + 85 + 7);
    }
    // The table ends at 362 (200 + 60 + 90 + 3 gaps of 4): the title spans it; the page
    // number stands 100 units before the footer band's end.
    QCOMPARE(named(page, "qrlabelTitle")->rect.width(), 362.0);
    // The band is the 182 mm B5 width less 10 + 10 mm of margins, 162 mm. The page label starts
    // 100 units before its right end.
    QCOMPARE(named(page, "qrlabelPage")->rect.left(), left + mmToUnits(182 - 20) - 100);

    // Vertical rules at each column's start and the table's end, in header and detail.
    QList<qreal> headerRules;
    QList<qreal> horizontal;
    for (const DocItem &item : page.items) {
        // Only the page header's lines count: equal x coordinates mean a vertical column rule,
        // anything else is horizontal.
        if (item.kind != DocItem::Kind::Line || item.band != BandKind::PageHeader)
            continue;
        if (item.line.x1() == item.line.x2())
            headerRules << item.rect.left() - left;
        else
            horizontal << item.rect.top() - top;
    }
    // Three column starts plus the table's end make four vertical rules.
    QCOMPARE(headerRules.size(), 4);
    QVERIFY(qAbs(headerRules.at(1) - 204.5) < 0.01); // a 1-unit rule centred on its left edge
    QVERIFY(qAbs(headerRules.at(3) - 362.5) < 0.01);
    // The two horizontal rules at 60.5 and 84.5 enclose the caption row, whose labels start at 67.
    QCOMPARE(horizontal, (QList<qreal> { 60.5, 84.5 }));
}

void TestListReports::sumsPerTemplate_data()
{
    // Each row gives the form, the total caption, and the formatted sums of FBS, DJ, HDXH and
    // DGYEAR. Form 1 groups thousands in integer sums, while forms 0 and 2 do not. Under form 0,
    // HDXH reads 61, the row count, and DGYEAR is blank. The year sums are 61 x 2024 = 123,464.
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("copies");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("year");
    // 61 rows: 1 + ... + 61 = 1891 copies, 61 x 1234.50 = 75,304.50.
    QTest::newRow("list report") << 0 << "合  计"
                                 << "1891"
                                 << "75,304.50"
                                 << "61"
                                 << "";
    QTest::newRow("grid report") << 1 << "总  计"
                                 << "1,891"
                                 << "75,304.50"
                                 << "1,891"
                                 << "123,464";
    QTest::newRow("range report") << 2 << "合  计"
                                  << "1891"
                                  << "75,304.50"
                                  << "1891"
                                  << "123464";
}

void TestListReports::sumsPerTemplate()
{
    QFETCH(int, form);
    QFETCH(QString, total);
    QFETCH(QString, copies);
    QFETCH(QString, money);
    QFETCH(QString, count);
    QFETCH(QString, year);
    const ListReportStyle style = styleOfForm(form);
    ListReportRequest request;
    request.columns = bookColumns();
    request.columns << ListReportColumn { "HDXH", "序号", 60, ListColumnType::Integer }
                    << ListReportColumn { "DGYEAR", "年度", 60, ListColumnType::Integer };
    const Document doc = layout(buildListReport(style, request), books(61));
    // With the request's default rows per page, 61 rows take three pages.
    QCOMPARE(doc.pageCount(), 3);
    // Sums only after the last row.
    QVERIFY(!named(doc.pageAt(1), "sumDJ"));
    const DocPage last = doc.pageAt(2);
    QCOMPARE(named(last, "total")->text, total);
    QCOMPARE(named(last, "sumFBS")->text, copies);
    QCOMPARE(named(last, "sumDJ")->text, money);
    QCOMPARE(named(last, "sumHDXH")->text, count);
    QCOMPARE(named(last, "sumDGYEAR")->text, year);
    // The text column gets no sum item.
    QVERIFY(!named(last, "sumTITLE"));
    // The caption fills the room left of the first sum.
    const DocItem *caption = named(last, "total");
    // The total caption's right edge stands 2 units left of the first sum.
    QCOMPARE(caption->rect.right(), named(last, "sumFBS")->rect.left() - 2);
}

void TestListReports::noSumsNoSummaryRules_data()
{
    QTest::addColumn<bool>("numberColumns");
    QTest::addColumn<bool>("noSumsForm");
    QTest::newRow("no number column") << false << false;
    QTest::newRow("the form without sums") << true << true;
}

// Two ways to get no summary band: no number column at all, or a style with sums switched off.
// Either way both rows fit on one page and no item belongs to the Summary band.
void TestListReports::noSumsNoSummaryRules()
{
    QFETCH(bool, numberColumns);
    QFETCH(bool, noSumsForm);
    ListReportRequest request;
    request.columns = numberColumns
        ? bookColumns()
        : QList<ListReportColumn> { { "TITLE", "正题名", 200, ListColumnType::Text } };
    ListReportStyle style = RecommendationListForm::style();
    style.sums = !noSumsForm;
    const Document doc = layout(buildListReport(style, request), books(2));
    QCOMPARE(doc.pageCount(), 1);
    for (const DocItem &item : doc.pageAt(0).items)
        QVERIFY(item.band != BandKind::Summary);
    QCOMPARE(pageRows(doc), QList<int> { 2 });
}

void TestListReports::alignmentByType()
{
    TableRows rows({ "TXMBH", "RQ", "JE", "BJ" });
    rows.addRow({ "0001", "2024-03-09", 12.5, 1 });
    ListReportRequest request;
    request.columns = {
        { "TXMBH", "登记号", 100, ListColumnType::Text },
        { "RQ", "日期", 100, ListColumnType::Date },
        { "JE", "金额", 100, ListColumnType::Currency },
        { "BJ", "标记", 100, ListColumnType::Other },
    };
    // Lays out the one row with the given style. For each column it returns a letter for the
    // cell's alignment, tested as right, then centre, else left, followed by the printed text.
    auto alignments = [&](const ListReportStyle &style) {
        const Document doc = layout(buildListReport(style, request), rows);
        QStringList result;
        for (const ListReportColumn &c : request.columns) {
            const DocItem *item = named(doc.pageAt(0), "qrdbtext" + c.field);
            result << ((item->alignment & Qt::AlignRight)            ? "R"
                              : (item->alignment & Qt::AlignHCenter) ? "C"
                                                                     : "L")
                    + item->text;
        }
        return result;
    };
    // Currency shows two decimals and is right-aligned, and dates are centred under every form.
    // The Other column is left-aligned only under form 0.
    QCOMPARE(alignments(RecommendationListForm::style()),
        (QStringList { "L0001", "C2024-03-09", "R12.50", "L1" }));
    QCOMPARE(alignments(WrittenOffListForm::style()),
        (QStringList { "L0001", "C2024-03-09", "R12.50", "C1" }));
    // The range report centres the accession number and groups numbers.
    QCOMPARE(alignments(CatalogueListForm::style()),
        (QStringList { "C0001", "C2024-03-09", "R12.50", "C1" }));
}

// By default the paper is B5, 182 x 257 mm. Only the left margin follows the request; the others
// stay 10 mm.
void TestListReports::pageSetup()
{
    ListReportRequest request;
    request.columns = bookColumns();
    request.leftMarginMm = 25;
    Report r = buildListReport(RecommendationListForm::style(), request);
    QCOMPARE(r.page.paperMm, QSizeF(182, 257));
    QCOMPARE(r.page.marginsMm, QMarginsF(25, 10, 10, 10));

    // Custom paper takes customPaperMm as given, and the orientation stays portrait unless asked.
    request.paperIndex = report::Paper::Custom;
    request.customPaperMm = QSizeF(210, 297);
    r = buildListReport(RecommendationListForm::style(), request);
    QCOMPARE(r.page.paperMm, QSizeF(210, 297));
    QCOMPARE(r.page.orientation, Orientation::Portrait);

    // Landscape swaps the page size, so B5 becomes 257 x 182 mm.
    request.paperIndex = 0; // the report's own B5
    request.orientation = Orientation::Landscape;
    r = buildListReport(RecommendationListForm::style(), request);
    QCOMPARE(r.page.pageSizeMm(), QSizeF(257, 182));

    // The range report's page number sits 100 units before the band's end.
    request.orientation = Orientation::Portrait;
    request.leftMarginMm = 10;
    const Document doc = layout(buildListReport(CatalogueListForm::style(), request), books(1));
    // The left margin of 10 mm plus the 162 mm band puts the band's end at 172 mm, the same rule
    // as in columnsFromTheLayout.
    const qreal bandRight = mmToUnits(182 - 10);
    QCOMPARE(named(doc.pageAt(0), "qrlabelPage")->rect.left(), bandRight - 100);
}

void TestListReports::computedColumns()
{
    // The test tree supplies the database that ComputedColumns queries. Tables are created only if
    // absent.
    test::TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    for (const char *sql : {
             "CREATE TABLE IF NOT EXISTS TSG_TXM (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
             "SJHRK TEXT, TXMBH TEXT, JCYES INTEGER, ZXNO TEXT)",
             "CREATE TABLE IF NOT EXISTS TSG_TSLT (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
             "ZJNO TEXT, TXMBH TEXT, HSBJ INTEGER)",
             "CREATE TABLE IF NOT EXISTS TSG_READER (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
             "ZJNO TEXT, READNAME TEXT, READLX TEXT, SENDDATE TEXT)",
             "CREATE TABLE IF NOT EXISTS TSG_LTCS (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
             "LXMC TEXT, LT_LIMT INTEGER)",
         })
        execSql(db, QString::fromLatin1(sql));
    // Title RK1: one copy on the shelf, one lent, one written off.
    execSql(db,
        "INSERT INTO TSG_TXM (SJHRK, TXMBH, JCYES, ZXNO) VALUES ('RK1', '1', 0, NULL), "
        "('RK1', '2', 1, NULL), ('RK1', '3', 0, 'ZX01'), ('RK2', '4', 0, NULL)");
    // Reader 0001: two open loans; reader 0002 none.
    execSql(db,
        "INSERT INTO TSG_TSLT (ZJNO, TXMBH, HSBJ) VALUES ('0001', '1', 0), "
        "('0001', '2', 0), ('0001', '3', 1), ('0002', '4', 1)");
    // The two readers share a type whose row in TSG_LTCS has LT_LIMT 4.
    execSql(db,
        "INSERT INTO TSG_READER (ZJNO, READNAME, READLX, SENDDATE) VALUES "
        "('0001', '张三', '学生', '2023-09-01'), ('0002', '李四', '学生', '2024-02-29')");
    execSql(db, "INSERT INTO TSG_LTCS (LXMC, LT_LIMT) VALUES ('学生', 4)");

    TableRows rows({ "ZJNO", "READLX", "SJHRK" });
    rows.addRow({ "0001", "学生", "RK1" });
    rows.addRow({ "0002", "学生", "RK2" });
    ListReportRequest request;
    // The fifth field marks a column as computed. JSZS, SHRQ and GCSY are not in the rows, so
    // their text comes from ComputedColumns and the database.
    request.columns = {
        { "ZJNO", "借书证号", 80, ListColumnType::Text },
        { "JSZS", "借书数", 60, ListColumnType::Text, true },
        { "SHRQ", "有效期", 90, ListColumnType::Text, true },
        { "GCSY", "馆藏", 60, ListColumnType::Text, true },
    };
    const ComputedColumns computed(db);
    const Document doc
        = layout(buildListReport(RecommendationListForm::style(), request, &computed), rows);
    QStringList texts;
    for (const DocItem &item : doc.pageAt(0).items) {
        if (item.band == BandKind::Detail && item.kind == DocItem::Kind::Text)
            texts << item.name + "=" + item.text;
    }
    // Reader 0001 has two loans with HSBJ 0 and reader 0002 none, giving 2 and 0. Each date lies
    // four years after SENDDATE, printed without zero padding: 2023-09-01 becomes 2027-9-1. Each
    // title has one copy neither lent nor written off, giving 1. Computed cells are named qrlabel,
    // not qrdbtext.
    QCOMPARE(texts,
        (QStringList { "qrdbtextZJNO=0001", "qrlabelJSZS=2", "qrlabelSHRQ=2027-9-1",
            "qrlabelGCSY=1", "qrdbtextZJNO=0002", "qrlabelJSZS=0", "qrlabelSHRQ=2028-2-29",
            "qrlabelGCSY=1" }));
    // Computed columns are never summed.
    for (const DocItem &item : doc.pageAt(0).items)
        QVERIFY(item.band != BandKind::Summary);

    // The grid report's template leaves them empty.
    const Document grid
        = layout(buildListReport(WrittenOffListForm::style(), request, &computed), rows);
    // Form 1 names its computed cells QRLabl and leaves their text empty.
    QCOMPARE(named(grid.pageAt(0), "QRLablJSZS")->text, QString());

    // A lookup that fails ends the report.
    execSql(db, "DROP TABLE TSG_TSLT");
    // With the loans table gone, the lookup's DbError propagates out of building and laying out
    // the report instead of leaving a blank cell.
    QVERIFY_THROWS_EXCEPTION(DbError,
        layout(buildListReport(RecommendationListForm::style(), request, &computed), rows));
}

// Writes a 61-row report at 30 rows a page to PDF. Reading it back must give three pages, each
// with the title, the first caption and its own page number.
void TestListReports::pdfOfAListReport()
{
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdfinfo");
    ListReportRequest request;
    request.title = QStringLiteral("图书订购清单");
    request.columns = bookColumns();
    request.rowsPerPage = 30;
    const Document doc
        = layout(buildListReport(RecommendationListForm::style(), request), books(61));
    QTemporaryDir dir;
    const QString file = dir.filePath("list.pdf");
    QString error;
    QVERIFY2(writePdf(doc, file, &error), qPrintable(error));
    int pages = 0;
    const QString text = pdfText(file, &pages);
    QCOMPARE(pages, 3);
    // pdfText strips spaces, so the page label reads without them and the total caption reads as
    // one word.
    const QStringList perPage = text.split('\f', Qt::SkipEmptyParts);
    QCOMPARE(perPage.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QVERIFY2(perPage.at(p).contains("图书订购清单"), qPrintable(perPage.at(p)));
        QVERIFY(perPage.at(p).contains("正题名"));
        QVERIFY(perPage.at(p).contains(QStringLiteral("第%1页").arg(p + 1)));
    }
    // Page one ends exactly at row 30.
    QVERIFY(perPage.at(0).contains("书名30"));
    QVERIFY(!perPage.at(0).contains("书名31"));
    QVERIFY(perPage.at(2).contains("书名61"));
    QVERIFY(perPage.at(2).contains("合计"));
    QVERIFY(perPage.at(2).contains("75,304.50"));
}

void TestListReports::wideListKeepsPageNumberAndTitle_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("RecommendationListForm") << 0;
    QTest::newRow("WrittenOffListForm") << 1;
    QTest::newRow("CatalogueListForm") << 2;
}

// Every column ticked on B5 is refused; the columns that fit print with the page number
// and the title on every page, and a long value wraps whole in its row.
void TestListReports::wideListKeepsPageNumberAndTitle()
{
    // 35 rows, each with a title too wide for its 112-unit column and an amount of 15,521.40.
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdfinfo");
    QFETCH(int, form);
    const ListReportStyle style = styleOfForm(form);
    const QString longTitle = QStringLiteral("中华人民共和国图书馆事业发展史研究资料汇编");
    TableRows rows({ "TITLE", "CBS", "FBS", "DJ", "HDXH", "DGYEAR" });
    for (int i = 0; i < 35; ++i)
        rows.addRow({ longTitle, QStringLiteral("出版社"), i + 1, 15521.40, i + 1, 2024 });
    ListReportRequest request;
    request.title = QStringLiteral("图书经费报表");
    request.rowsPerPage = 30;
    // 8 pixels a byte of the 14-byte title width: narrower than its glyphs.
    request.columns = {
        { "TITLE", "正题名", 112, ListColumnType::Text },
        { "CBS", "出版社", 200, ListColumnType::Text },
        { "FBS", "册数", 90, ListColumnType::Integer },
        { "DGYEAR", "年", 90, ListColumnType::Integer },
        { "DJ", "金额", 120, ListColumnType::Currency },
        { "HDXH", "序号", 90, ListColumnType::Integer },
    };
    // The amount column would end past the band's 612 units (112 + 200 + 90 + 90 + 120
    // and 5 gaps of 4): the print is refused with the note rather than cut to "15,521" or
    // left without it.
    QString refusal;
    // If buildListReport does not throw, refusal stays empty and the comparison below fails. The
    // note is computed from the same widths and the band width of the request's page.
    try {
        buildListReport(style, request);
    } catch (const ReportError &e) {
        refusal = e.text();
    }
    QCOMPARE(refusal,
        listWidthNote(
            { 112, 200, 90, 90, 120, 90 }, 0, listReportBandWidth(listReportPage(request))));
    // Keeping TITLE, CBS, FBS and DGYEAR drops the amount and HDXH, so "15,521" must appear
    // nowhere in the PDF.
    request.columns = request.columns.mid(0, 4);
    const Document doc = layout(buildListReport(style, request), rows);
    QVERIFY2(test::fitsPageWidth(doc), qPrintable(QString::number(test::printedRightEdge(doc))));
    const DocPage first = doc.pageAt(0);
    QVERIFY(named(first, "qrdbtextDGYEAR"));
    const DocItem *title = named(first, "qrlabelTitle");
    const qreal left = mmToUnits(10);
    QCOMPARE(title->rect.left(), left);
    // The title spans only the columns kept: 112 + 200 + 90 + 90 plus three gaps of 4 is 508
    // units.
    QCOMPARE(title->rect.width(), 112.0 + 200 + 90 + 90 + 4 * 4);
    // The title wider than its column wraps in its row, whole, each line within the cell;
    // the next row starts below it.
    const DocItem *cell = named(first, "qrdbtextTITLE");
    // The wrapped text, with its line breaks removed, must equal the value exactly, and each line
    // must measure within the cell's width.
    QVERIFY(cell->text.contains(QLatin1Char('\n')));
    QCOMPARE(QString(cell->text).remove(QLatin1Char('\n')), longTitle);
    for (const QString &line : cell->text.split(QLatin1Char('\n')))
        QVERIFY(printedTextWidth(line, cell->font) <= cell->rect.width());
    // Finds the FBS cell of the second row; its top must not rise above the wrapped title's
    // bottom.
    const DocItem *nextRow = nullptr;
    for (const DocItem &item : first.items)
        if (item.name == QLatin1String("qrdbtextFBS") && item.row == 1)
            nextRow = &item;
    QVERIFY(nextRow && nextRow->rect.top() >= cell->rect.bottom());

    QTemporaryDir dir;
    const QString file = dir.filePath("wide.pdf");
    QVERIFY(writePdf(doc, file));
    int pages = 0;
    const QStringList perPage = pdfText(file, &pages).split('\f', Qt::SkipEmptyParts);
    QCOMPARE(pages, doc.pageCount());
    QVERIFY(pages >= 2);
    // With 35 rows at 30 a page there are at least two pages. Each must show its number, the
    // report title and the publisher column, and never the dropped amount.
    for (int p = 0; p < pages; ++p) {
        QVERIFY2(
            perPage.at(p).contains(QStringLiteral("第%1页").arg(p + 1)), qPrintable(perPage.at(p)));
        QVERIFY(perPage.at(p).contains(QStringLiteral("图书经费报表")));
        QVERIFY(perPage.at(p).contains(QStringLiteral("出版社")));
        QVERIFY(!perPage.at(p).contains(QStringLiteral("15,521")));
    }
}

// titleLines 0 means the list must be refused. Custom paper is 40 x 100 mm, leaving 20 mm of
// printable width between the 10 mm margins.
void TestListReports::narrowListKeepsItsTitle_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("firstWidth");
    QTest::addColumn<int>("titleLines"); // 0: the list is refused
    for (int form = 0; form < 3; ++form) {
        const QByteArray name = QByteArray::number(form);
        QTest::newRow("one narrow column on B5, form " + name) << form << int(Paper::B5) << 40 << 1;
        // 20 mm of printable width hold two characters of the title a line.
        QTest::newRow("one narrow column on 40 mm paper, form " + name)
            << form << int(Paper::Custom) << 40 << 3;
        // The widthWarning data reports an 88-wide first column as 24 mm against these 20 mm, so
        // no column can print.
        QTest::newRow("a first column wider than 40 mm paper, form " + name)
            << form << int(Paper::Custom) << 88 << 0;
    }
}

// A list of one narrow column prints its title whole, past the column if it must but on
// the page, in lines when it is wider than the page; a list whose first column is wider
// than the page is refused with the dialogs' note instead of printing empty pages.
void TestListReports::narrowListKeepsItsTitle()
{
    QFETCH(int, form);
    QFETCH(int, paper);
    QFETCH(int, firstWidth);
    QFETCH(int, titleLines);
    const ListReportStyle style = styleOfForm(form);
    TableRows rows({ "TXMBH" });
    for (int i = 0; i < 3; ++i)
        rows.addRow({ QStringLiteral("900000000%1").arg(i) });
    ListReportRequest request;
    request.title = QStringLiteral("图书编目清单");
    request.paperIndex = paper;
    request.customPaperMm = QSizeF(40, 100);
    request.columns = { { "TXMBH", "条码", firstWidth, ListColumnType::Text } };
    // The expected note is built by printWidthWarning from settings that mirror the request.
    // buildListReport must throw a ReportError with exactly that text.
    if (titleLines == 0) {
        PrintPageSettings settings;
        settings.paperIndex = paper;
        settings.paperWidth = QStringLiteral("40");
        settings.paperHeight = QStringLiteral("100");
        const QString note
            = printWidthWarning(settings, { PrintColumn { "TXMBH", "条码", firstWidth } });
        QVERIFY(note.startsWith(QStringLiteral("第一列宽")));
        try {
            buildListReport(style, request);
            QFAIL("a list no column of which fits was built");
        } catch (const ReportError &error) {
            QCOMPARE(error.text(), note);
        }
        return;
    }
    const Document doc = layout(buildListReport(style, request), rows);
    QVERIFY2(test::fitsPageWidth(doc), qPrintable(QString::number(test::printedRightEdge(doc))));
    const DocPage first = doc.pageAt(0);
    QVERIFY(named(first, "qrdbtextTXMBH"));
    const DocItem *title = named(first, "qrlabelTitle");
    QVERIFY(title);
    // The band is the page width less both margins, in layout units. The title must stay inside it
    // even where it runs past the single column.
    const qreal band = doc.page.pageSizeUnits().width() - mmToUnits(doc.page.marginsMm.left())
        - mmToUnits(doc.page.marginsMm.right());
    QVERIFY(title->rect.left() >= mmToUnits(doc.page.marginsMm.left()) - 0.01);
    QVERIFY(title->rect.right() <= mmToUnits(doc.page.marginsMm.left()) + band + 0.01);
    const QStringList lines = title->text.split('\n');
    QCOMPARE(lines.size(), titleLines);
    QCOMPARE(lines.join(QString()), request.title);
    // The line height comes from measuring the whole title as one line. The title's rectangle must
    // be at least that many lines high.
    const qreal lineHeight = measureText(request.title, title->font).height();
    QVERIFY(title->rect.height() >= titleLines * lineHeight - 0.01);
    for (const QString &line : lines) {
        const qreal needed = measureText(line, title->font).width();
        QVERIFY2(needed <= band && title->rect.width() >= needed,
            qPrintable(QStringLiteral("%1: %2 in %3").arg(line).arg(needed).arg(band)));
    }
    // What stands under the title in the header starts below its last line.
    const DocItem *caption = named(first, "qrlabelTXMBH");
    QVERIFY(caption);
    QVERIFY2(caption->rect.top() >= title->rect.bottom(),
        qPrintable(QStringLiteral("%1 < %2").arg(caption->rect.top()).arg(title->rect.bottom())));
}

// An empty warning means the columns fit. On B5, 300 + 300 + 200 is reported as 215 mm against 162
// mm printable, and the note asks to drop columns or narrow them.
void TestListReports::widthWarning_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QString>("warning");
    QTest::newRow("fits B5") << int(Paper::B5) << QList<int> { 200, 200 } << QString();
    QTest::newRow("wider than B5")
        << int(Paper::B5) << QList<int> { 300, 300, 200 }
        << QStringLiteral("所选各列共宽 215 毫米，超出纸张可打印的 162 毫米，右边的列打印不出来。"
                          "请去掉一些列、调窄列宽，或改用横向或更宽的纸张。");
    QTest::newRow("first column wider than 40 mm paper")
        << int(Paper::Custom) << QList<int> { 88, 40 }
        << QStringLiteral("第一列宽 24 毫米，超出纸张可打印的 20 毫米，各列都打印不出来。"
                          "请调窄列宽，或改用横向或更宽的纸张。");
}

void TestListReports::widthWarning()
{
    QFETCH(int, paper);
    QFETCH(QList<int>, widths);
    QFETCH(QString, warning);
    PrintPageSettings settings;
    settings.paperIndex = paper;
    // The paper width and height strings only matter when paperIndex is Custom.
    settings.paperWidth = QStringLiteral("40");
    settings.paperHeight = QStringLiteral("100");
    QList<PrintColumn> columns;
    // Fields are named F0, F1 and so on from the running list size, and all share one caption.
    for (int w : widths)
        columns << PrintColumn { QStringLiteral("F%1").arg(columns.size()), QStringLiteral("列"),
            w };
    QCOMPARE(printWidthWarning(settings, columns), warning);
}

void TestListReports::rowsHoldTheirLines_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("printedPrice");
    // The phrase is 15 characters, so 14 repeats give 210 and left(200) keeps exactly 200.
    const QString longTitle
        = QStringLiteral("现代科学家的故事与图书馆学研究").repeated(14).left(200);
    for (int form : { 0, 2 }) {
        const QString name = form == 0 ? QStringLiteral("RecommendationListForm, ")
                                       : QStringLiteral("CatalogueListForm, ");
        QTest::newRow(qPrintable(name + "200-character title"))
            << form << longTitle << QStringLiteral("TP311/1") << 25.5 << QStringLiteral("25.50");
        QTest::newRow(qPrintable(name + "two-line title"))
            << form << QStringLiteral("现代科学家的故事 / 手册") << QStringLiteral("I247/2") << 18.0
            << QStringLiteral("18.00");
        // An 18-digit ID and a nine-digit amount that prints with thousands groups.
        QTest::newRow(qPrintable(name + "18-digit ID, 9-digit money"))
            << form << QStringLiteral("书名") << QStringLiteral("110101199003071234")
            << 123456789.12 << QStringLiteral("123,456,789.12");
    }
}

// Printed to PDF and read back by poppler: no word crosses a rule of the table, each row's
// words lie between its own rules, and every word shows on the page as drawn, not only in
// the text layer: a wrapped row as high as its lines are drawn, none of them cut off.
void TestListReports::rowsHoldTheirLines()
{
    QFETCH(int, form);
    QFETCH(QString, title);
    QFETCH(QString, id);
    QFETCH(double, price);
    QFETCH(QString, printedPrice);
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
    TableRows rows({ "TITLE", "ZJNO", "DJ" });
    for (int i = 0; i < 3; ++i)
        rows.addRow({ title, id, price });
    ListReportRequest request;
    request.title = QStringLiteral("清单");
    // Start widths as the print dialogs give them: a code and a figure as wide as their
    // widest value (the sum under the figure included), a text at most kTextStartWidth.
    request.columns = {
        { "TITLE", "正题名", std::min(kTextStartWidth, widestValueWidth({ title })) },
        { "ZJNO", "证号", widestValueWidth({ id }), ListColumnType::Text },
        { "DJ", "单价", widestValueWidth({ printedPrice, formatNumeric(",0.00", 3 * price) }),
            ListColumnType::Currency },
    };
    // The ",0.00" picture groups thousands and keeps two decimals, matching printedPrice.
    request.pictures.insert("DJ", ",0.00");
    const Document doc = layout(buildListReport(styleOfForm(form), request), rows);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("rows.pdf");
    QVERIFY(writePdf(doc, pdf));
    const QList<test::PdfPage> pages = test::pdfPages(pdf);
    QCOMPARE(pages.size(), doc.pageCount());

    for (int p = 0; p < doc.pageCount(); ++p) {
        const test::PageRules rules = test::pageRules(doc.pageAt(p));
        const QMap<int, qreal> &rowBottom = rules.rowBottom;
        const qreal headerBottom = rules.headerBottom;
        const QList<test::PdfWord> &words = pages.at(p).words;
        constexpr int dpi = 150;
        // Each page is rendered at 150 dpi. unprintedWord looks for a word that is in the text
        // layer but does not show on the image.
        const QImage paper = test::renderPdfPage(pdf, p + 1, dpi);
        QVERIFY(!paper.isNull());
        if (const test::PdfWord *w = test::unprintedWord(words, paper, dpi))
            QFAIL(qPrintable(QStringLiteral("%1 is not on the paper").arg(w->text)));
        // The rows only.
        if (const test::PdfWord *w
            = test::wordAcrossRule(words, rules, headerBottom, rules.tableBottom()))
            QFAIL(qPrintable(QStringLiteral("%1 crosses a rule").arg(w->text)));
        qreal top = headerBottom;
        // Rows are walked in key order. A row's words are those whose centre lies between the
        // previous bottom rule and this row's, and each value, with spaces removed to match the
        // joined words, must appear among them.
        for (auto it = rowBottom.cbegin(); it != rowBottom.cend(); ++it) {
            QString inRow;
            for (const test::PdfWord &w : words)
                if (w.box.center().y() > top && w.box.center().y() < it.value())
                    inRow += w.text;
            for (const QString &value : { title, id, printedPrice })
                QVERIFY2(inRow.contains(QString(value).remove(' ')),
                    qPrintable(QStringLiteral("row %1 reads %2").arg(it.key()).arg(inRow)));
            top = it.value();
        }
    }
}

void TestListReports::captionsStandBetweenTheirRules_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("RecommendationListForm") << 0;
    QTest::newRow("WrittenOffListForm") << 1;
    QTest::newRow("CatalogueListForm") << 2;
}

// Printed to PDF and read back by poppler: the column captions stand between the header's
// rules and the total caption and the sums between the last row's rule and the summary's
// own, no word touching a rule.
void TestListReports::captionsStandBetweenTheirRules()
{
    QFETCH(int, form);
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
    ListReportRequest request;
    request.title = QStringLiteral("清单");
    request.columns = bookColumns();
    // Three books fit one page, with sums of 6 copies and 3,703.50.
    const Document doc = layout(buildListReport(styleOfForm(form), request), books(3));
    QCOMPARE(doc.pageCount(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("captions.pdf");
    QVERIFY(writePdf(doc, pdf));
    const QList<test::PdfPage> pages = test::pdfPages(pdf);
    QCOMPARE(pages.size(), 1);

    // Word boxes from the PDF are in points, so layout coordinates are scaled by 72 per
    // kUnitsPerInch.
    constexpr qreal toPoints = 72.0 / kUnitsPerInch;
    QList<QLineF> rules; // horizontal ones, points
    QList<qreal> headerRules;
    qreal lastRowRule = 0;
    qreal summaryRule = 0;
    for (const DocItem &item : doc.pageAt(0).items) {
        // Only horizontal lines count. The lowest Detail rule is the last row's and the lowest
        // Summary rule closes the totals.
        if (item.kind != DocItem::Kind::Line || item.line.y1() != item.line.y2())
            continue;
        const QLineF line(item.line.p1() * toPoints, item.line.p2() * toPoints);
        rules << line;
        if (item.band == BandKind::PageHeader)
            headerRules << line.y1();
        else if (item.band == BandKind::Detail)
            lastRowRule = qMax(lastRowRule, line.y1());
        else if (item.band == BandKind::Summary)
            summaryRule = qMax(summaryRule, line.y1());
    }
    // The header has exactly two horizontal rules, one above and one below the captions; sorting
    // puts the upper one first.
    QCOMPARE(headerRules.size(), 2);
    QVERIFY(summaryRule > lastRowRule);
    std::sort(headerRules.begin(), headerRules.end());

    // The caption's spaces are removed because the words read back from the PDF carry none.
    const QString total = styleOfForm(form).totalCaption.remove(' ');
    QString inHeader;
    QString inSummary;
    for (const test::PdfWord &w : pages.first().words) {
        // A word that overlaps a rule horizontally must lie wholly above it or wholly below it.
        // Touching counts as allowed only at the exact edge.
        for (const QLineF &rule : rules) {
            const bool under = qMin(rule.x1(), rule.x2()) < w.box.right()
                && w.box.left() < qMax(rule.x1(), rule.x2());
            QVERIFY2(!under || w.box.bottom() <= rule.y1() || w.box.top() >= rule.y1(),
                qPrintable(QStringLiteral("%1 [%2, %3] touches the rule at %4")
                               .arg(w.text)
                               .arg(w.box.top())
                               .arg(w.box.bottom())
                               .arg(rule.y1())));
        }
        // Words wholly between the two header rules are the captions, joined in reading order.
        if (w.box.top() >= headerRules.first() && w.box.bottom() <= headerRules.last())
            inHeader += w.text;
        if (w.box.top() >= lastRowRule && w.box.bottom() <= summaryRule)
            inSummary += w.text;
    }
    QCOMPARE(inHeader, QStringLiteral("正题名册数单价"));
    // The caption, the copies' sum and the money's, in whatever order poppler reads them.
    for (const QString &word : { total, QStringLiteral("3,703.50") }) {
        QVERIFY2(inSummary.contains(word), qPrintable(inSummary));
        inSummary.remove(word);
    }
    QCOMPARE(inSummary, QStringLiteral("6"));
}

// QTEST_MAIN provides main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestListReports)
#include "tst_list_reports.moc"
