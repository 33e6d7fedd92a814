#include "barcode_sheet_fixture.h"
#include "catalog/barcode_control.h"
#include "catalog/barcode_sheet_dialog.h"
#include "catalog/barcode_sheet_layout.h"
#include "catalog/barcode_sheet_report.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::report;
using namespace lectora::test;

namespace {

// The codes of the barcodes placed, per detail row in order ("" for an empty label).
QList<QStringList> labelRows(const Document &doc)
{
    QList<QStringList> rows;
    for (const DocPage &page : doc.pages) {
        int lastRow = -1;
        for (const DocItem &item : page.items) {
            if (item.kind != DocItem::Kind::Barcode)
                continue;
            if (item.row != lastRow) {
                rows << QStringList();
                lastRow = item.row;
            }
            rows.last() << item.text;
        }
    }
    return rows;
}

// The item in the document itself: a copy of the page (QList::value) would be gone, and
// its items with it, before the caller reads them.
const DocItem *firstNamed(const Document &doc, const QString &name)
{
    if (doc.pages.isEmpty())
        return nullptr;
    for (const DocItem &item : doc.pages.constFirst().items)
        if (item.name == name)
            return &item;
    return nullptr;
}

// The width in pixels of the dark run across `box` (report units) at its vertical middle
// on a page image of `dpi`: the symbol from its first bar to its last.
int symbolWidth(const QImage &page, const QRectF &box, double dpi)
{
    const double s = dpi / 96;
    const int y = qRound((box.top() + box.height() / 2) * s);
    int first = -1;
    int last = -1;
    for (int x = qFloor(box.left() * s); x < qCeil(box.right() * s) && x < page.width(); ++x) {
        if (qGray(page.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// A label of the sheet that would not print whole: outside the page's margins or over
// the page number at its foot.
QStringList labelsCut(const Document &doc)
{
    QStringList cut;
    const QSizeF page = doc.page.pageSizeUnits();
    const QMarginsF m(mmToUnits(doc.page.marginsMm.left()), mmToUnits(doc.page.marginsMm.top()),
        mmToUnits(doc.page.marginsMm.right()), mmToUnits(doc.page.marginsMm.bottom()));
    for (const DocPage &p : doc.pages) {
        qreal footerTop = page.height() - m.bottom();
        for (const DocItem &item : p.items)
            if (item.name == QLatin1String("QRSysData1"))
                footerTop = item.rect.top();
        const QRectF printable(
            m.left(), m.top(), page.width() - m.left() - m.right(), footerTop - m.top());
        for (const DocItem &item : p.items) {
            const bool label = item.name.startsWith(QLatin1String("qrbarcode"))
                || item.name.startsWith(QLatin1String("qrlabel"));
            if (label && !item.text.isEmpty()
                && !printable.adjusted(-0.05, -0.05, 0.05, 0.05).contains(item.rect))
                cut << item.text;
        }
    }
    return cut;
}

// The check digit of the EAN and ITF-14 rule (weights 3 and 1 from the last digit).
QChar gs1CheckDigit(const QString &digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += digits.at(digits.size() - 1 - i).digitValue() * (i % 2 == 0 ? 3 : 1);
    return QChar(QLatin1Char('0' + (10 - sum % 10) % 10));
}

// What a scanner reads from a label of `code`: the code, with the digits the symbology
// adds (leading zeros of the field, the check digit of EAN and ITF-14, the leading zero
// of an odd Interleaved 2 of 5).
QString printedForm(TBarCodeType type, const QString &code)
{
    switch (type) {
    case TBarCodeType::Interleaved2Of5:
        return code.size() % 2 ? QLatin1Char('0') + code : code;
    case TBarCodeType::ITF14: {
        QString digits = code.rightJustified(12, QLatin1Char('0'));
        if (digits.size() == 12)
            digits += gs1CheckDigit(digits);
        return digits.size() % 2 ? QLatin1Char('0') + digits : digits;
    }
    case TBarCodeType::EAN:
    case TBarCodeType::EAN8:
    case TBarCodeType::EAN13: {
        QString digits = code;
        if (type == TBarCodeType::EAN13)
            digits = digits.rightJustified(12, QLatin1Char('0'));
        else if (type == TBarCodeType::EAN8)
            digits = digits.rightJustified(7, QLatin1Char('0'));
        return digits.size() == 7 || digits.size() == 12 ? digits + gs1CheckDigit(digits) : digits;
    }
    default:
        return code;
    }
}

// The POSTNET digits a page image holds across `box` (report units): tall and short bars
// read at the symbol's foot and top, five to a digit, framed by two tall bars. zbarimg
// has no POSTNET reader.
QString readPostnet(const QImage &page, const QRectF &box, double dpi)
{
    static const char *const kDigits[10] = { "11000", "00011", "00101", "00110", "01001", "01010",
        "01100", "10001", "10010", "10100" };
    const double s = dpi / 96;
    const int left = qFloor(box.left() * s);
    const int right = qMin(page.width(), qCeil(box.right() * s));
    const auto dark
        = [&](int x, int y) { return y < page.height() && qGray(page.pixel(x, y)) < 128; };
    // The foot of the bars: the lowest row of the box's top quarter inch with ink.
    int foot = -1;
    for (int y = qFloor(box.top() * s); y < qFloor(box.top() * s + dpi / 4); ++y)
        for (int x = left; x < right; ++x)
            if (dark(x, y))
                foot = y;
    if (foot < 0)
        return {};
    const int tallTop = foot - qRound(dpi * 0.11); // full bars are 1/8 inch, half 1/20
    QString bars;
    for (int x = left; x < right; ++x) {
        if (!dark(x, foot) || (x > left && dark(x - 1, foot)))
            continue;
        int y = foot;
        while (y > 0 && dark(x + 1, y))
            --y;
        bars += y < tallTop ? QLatin1Char('1') : QLatin1Char('0');
    }
    if (bars.size() < 7 || (bars.size() - 2) % 5 || !bars.startsWith(QLatin1Char('1'))
        || !bars.endsWith(QLatin1Char('1')))
        return QStringLiteral("?") + bars;
    QString digits;
    for (qsizetype i = 1; i + 5 < bars.size(); i += 5) {
        const QString group = bars.mid(i, 5);
        int digit = -1;
        for (int d = 0; d < 10; ++d)
            if (group == QLatin1String(kDigits[d]))
                digit = d;
        if (digit < 0)
            return QStringLiteral("?") + bars;
        digits += QChar(QLatin1Char('0' + digit));
    }
    return digits;
}

} // namespace

class TestBarcodeSheet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutValue_data();
    void layoutValue();
    void layoutFile();
    void rangeField_data();
    void rangeField();
    void labelsOfACondition_data();
    void labelsOfACondition();
    void labelPositions();
    void labelsPerPage();
    void barcodesArePainted();
    void nothingToPrint();
    void printedCodesReadBack();
    void printedAsPreviewedAndScanned_data();
    void printedAsPreviewedAndScanned();
    void labelTable_data();
    void labelTable();
    void fitWarning_data();
    void fitWarning();
    void labelsToThePaperEdgeScan_data();
    void labelsToThePaperEdgeScan();
    void codesThatDoNotScanAreNamed_data();
    void codesThatDoNotScanAreNamed();
    void dialogWiring();

private:
    std::unique_ptr<TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }
};

void TestBarcodeSheet::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
}

void TestBarcodeSheet::cleanup()
{
    m_tree.reset();
}

void TestBarcodeSheet::layoutValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("layout"); // as written back

    QTest::newRow("five a row") << "0505100505010"
                                << "0505100505010";
    QTest::newRow("ten characters") << "0305100505"
                                    << "0305100505000";
    QTest::newRow("blank paper and orientation") << "0305100505   "
                                                 << "0305100505000";
    QTest::newRow("landscape A4") << "0305100505091"
                                  << "0305100505091";
    QTest::newRow("clamped high") << "9999999999991"
                                  << "2050999999261";
    QTest::newRow("clamped low") << "0000000000000"
                                 << "0101010000000";
    QTest::newRow("letters") << "ab05100505010"
                             << "0405100505010";
    QTest::newRow("too short") << "05051005"
                               << "0405100505010";
    QTest::newRow("empty") << ""
                           << "0405100505010";
    QTest::newRow("paper not a number") << "03051005050x1"
                                        << "0405100505010";
    QTest::newRow("orientation out of range") << "0305100505095"
                                              << "0405100505010";
}

void TestBarcodeSheet::layoutValue()
{
    QFETCH(QString, value);
    QTEST(BarcodeSheetLayout::parse(value).format(), "layout");
}

void TestBarcodeSheet::layoutFile()
{
    const QString pubDir = m_tree->state().PubDir;
    QVERIFY(!QFile::exists(pubDir + QStringLiteral("tsgprint.cfg")));
    const BarcodeSheetLayout defaults = readSheetLayout(pubDir);
    // Four labels of the default 40 mm fit across Letter (a fifth would be cut).
    QCOMPARE(defaults.perRow, 4);
    QCOMPARE(defaults.columnGapMm, 5);
    QCOMPARE(defaults.rowGapMm, 10);
    QCOMPARE(defaults.topMm, 5);
    QCOMPARE(defaults.leftMm, 5);
    QCOMPARE(sheetPaperCaptions().value(defaults.paper), QStringLiteral("Letter 8 1/2x11 英寸"));
    QCOMPARE(sheetOrientationCaptions().value(defaults.landscape), QStringLiteral("  纵 向"));
    QCOMPARE(sheetPaperCaptions().size(), 27);
    QCOMPARE(sheetPaperCaptions().value(19), QStringLiteral("Envelope#9 3 7/8x8 7/8 英寸"));

    writeSheetLayout(pubDir, defaults);
    QCOMPARE(IniFile(pubDir + QStringLiteral("tsgprint.cfg"))
                 .readString(QStringLiteral("TSGL"), QStringLiteral("TSGTMGL")),
        QStringLiteral("0405100505010"));

    IniFile(pubDir + QStringLiteral("tsgprint.cfg"))
        .writeString(QStringLiteral("tsgl"), QStringLiteral("tsgtmgl"), QStringLiteral("zz"));
    QCOMPARE(readSheetLayout(pubDir), BarcodeSheetLayout());
}

void TestBarcodeSheet::rangeField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("range") << "1-120"
                           << "00000001-00000120" << true << "00000001"
                           << "00000120";
    QTest::newRow("one number") << "5"
                                << "00000000-00000005" << true << "00000000"
                                << "00000005";
    QTest::newRow("reversed") << " 3 - 1 "
                              << "00000003-00000001" << true << "00000001"
                              << "00000003";
    QTest::newRow("empty end") << "7-"
                               << "00000007-00000000" << true << "00000000"
                               << "00000007";
    QTest::newRow("two dashes") << "1-2-3"
                                << "00000001-000002-3" << false << ""
                                << "";
}

void TestBarcodeSheet::rangeField()
{
    QFETCH(QString, typed);
    QFETCH(QString, normalized);
    QFETCH(bool, valid);
    QCOMPARE(normalizeSheetRange(typed, 8), normalized);
    QString first;
    QString last;
    QCOMPARE(parseSheetRange(normalized, &first, &last), valid);
    if (valid) {
        QTEST(first, "first");
        QTEST(last, "last");
    }
}

void TestBarcodeSheet::labelsOfACondition_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QList<QStringList>>("rows");

    const QString e;
    QTest::newRow("batch of 7, 5 per row")
        << int(SheetCondition::Batch) << QString()
        << QList<QStringList> { { "00000001", "00000002", "00000003", "00000004", "00000005" },
               { "00000006", "00000007", e, e, e } };
    QTest::newRow("range") << int(SheetCondition::Range) << "00000001-00000003"
                           << QList<QStringList> { { "00000001", "00000002", "00000003", e, e } };
    QTest::newRow("range reversed")
        << int(SheetCondition::Range) << "00000003-00000001"
        << QList<QStringList> { { "00000001", "00000002", "00000003", e, e } };
    QTest::newRow("current code, one label")
        << int(SheetCondition::Current) << QString() << QList<QStringList> { { "00000004" } };
}

void TestBarcodeSheet::labelsOfACondition()
{
    QFETCH(int, condition);
    QFETCH(QString, range);
    QFETCH(QList<QStringList>, rows);
    addCodes(db(), QStringLiteral("0001"), numbered(1, 7, 8));
    addCodes(db(), QStringLiteral("0002"), numbered(1, 3, 8, QStringLiteral("TSG")));

    BarcodeSheetRequest request;
    request.layout = BarcodeSheetLayout::parse(QStringLiteral("0505100505011")); // landscape
    request.condition = SheetCondition(condition);
    request.batch = QStringLiteral("0001");
    request.currentCode = QStringLiteral("00000004");
    request.range = range;
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(labelRows(outcome.document), rows);

    // The code is printed under each label between asterisks; empty labels print nothing.
    QStringList captions;
    for (const DocItem &item : outcome.document.pages.value(0).items)
        if (item.name.startsWith(QLatin1String("qrlabel")) && !item.text.isEmpty())
            captions << item.text;
    QCOMPARE(captions.size(), outcome.labels);
    QVERIFY(captions.contains(QLatin1Char('*') + rows.first().first() + QLatin1Char('*')));
}

void TestBarcodeSheet::labelPositions()
{
    addCodes(db(), QStringLiteral("0001"), numbered(1, 3, 8));
    BarcodeSheetRequest request;
    request.layout = BarcodeSheetLayout::parse(QStringLiteral("0305101207010"));
    request.batch = QStringLiteral("0001");
    request.widthMm = 40;
    request.heightMm = 20;
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QVERIFY(outcome.ok);

    const double left = 7; // the left margin
    const double top = 10 + 12; // the page's margin and the top distance
    const double starts[] = { 1, 46, 91 };
    for (int n = 1; n <= 3; ++n) {
        const DocItem *bars = firstNamed(outcome.document, QStringLiteral("qrbarcode%1").arg(n));
        const DocItem *code = firstNamed(outcome.document, QStringLiteral("qrlabel%1").arg(n));
        QVERIFY(bars && code);
        QCOMPARE(qRound(unitsToMm(bars->rect.left()) * 100), qRound((left + starts[n - 1]) * 100));
        QCOMPARE(qRound(unitsToMm(bars->rect.top()) * 100), qRound(top * 100));
        QCOMPARE(qRound(unitsToMm(bars->rect.width())), 40);
        QCOMPARE(qRound(unitsToMm(bars->rect.height())), 20);
        // The code sits under the bars, as wide as they are, centred.
        QCOMPARE(code->rect.left(), bars->rect.left());
        QCOMPARE(code->rect.width(), bars->rect.width());
        QCOMPARE(code->rect.top(), bars->rect.bottom());
        QVERIFY(code->alignment & Qt::AlignHCenter);
    }
    QCOMPARE(outcome.document.page.orientation, Orientation::Portrait);
    QCOMPARE(outcome.document.page.paperMm.toSize(), QSize(216, 279)); // Letter
}

void TestBarcodeSheet::labelsPerPage()
{
    addCodes(db(), QStringLiteral("0001"), numbered(1, 43, 8));
    BarcodeSheetRequest request;
    request.batch = QStringLiteral("0001");
    request.heightMm = 25;
    // Letter, portrait: 279.4 mm less the margins (10 + 10), the top distance (5) and the
    // footer (10.58) leaves 243.82 mm, room for six rows of 25 + 10 + 5 mm.
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.labels, 43);
    QCOMPARE(outcome.document.pageCount(), 2);
    QCOMPARE(outcome.document.pages.at(0).rows.size(), 6);
    QCOMPARE(outcome.document.pages.at(1).rows.size(), 5);
    const QList<QStringList> rows = labelRows(outcome.document); // four a row
    QCOMPARE(rows.size(), 11);
    QCOMPARE(rows.last(), (QStringList { "00000041", "00000042", "00000043", "" }));
    // The page number is printed at the foot of each page.
    int pageNumbers = 0;
    for (const DocPage &page : outcome.document.pages)
        for (const DocItem &item : page.items)
            if (item.name == QLatin1String("QRSysData1"))
                QCOMPARE(item.text, QString::number(++pageNumbers));
    QCOMPARE(pageNumbers, 2);

    // Turned to landscape the page takes fewer rows.
    request.layout.landscape = true;
    const SheetOutcome turned = buildBarcodeSheet(db(), request);
    // 215.9 - 20 - 5 - 10.58 = 180.32 mm: four rows.
    QCOMPARE(turned.document.pages.at(0).rows.size(), 4);
}

void TestBarcodeSheet::barcodesArePainted()
{
    addCodes(
        db(), QStringLiteral("0001"), { QStringLiteral("00000001"), QStringLiteral("0000000A") });
    BarcodeSheetRequest request;
    request.batch = QStringLiteral("0001");
    request.type = TBarCodeType::Interleaved2Of5;
    // A code Interleaved 2 of 5 cannot hold is named, and the sheet is not printed.
    const SheetOutcome refused = buildBarcodeSheet(db(), request);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(QStringLiteral("“0000000A”")), qPrintable(refused.error));
    // Laid out all the same, its label holds no pattern.
    SheetOutcome outcome;
    outcome.document = layout(barcodeSheetReport(request),
        barcodeSheetRows(sheetCodes(db(), request), sheetLabelsPerRow(request)));
    const QImage page = renderPageImage(outcome.document, 0, 150);
    auto darkIn = [&](const QString &name) {
        const DocItem *item = firstNamed(outcome.document, name);
        if (!item)
            return -1;
        const QRect box(qRound(item->rect.left() * 150 / 96), qRound(item->rect.top() * 150 / 96),
            qRound(item->rect.width() * 150 / 96), qRound(item->rect.height() * 150 / 96));
        int dark = 0;
        for (int y = box.top(); y < box.bottom(); y += 4)
            for (int x = box.left(); x < box.right(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    QVERIFY(darkIn(QStringLiteral("qrbarcode1")) > 100);
    // A code the symbology cannot carry prints no pattern at all.
    QCOMPARE(darkIn(QStringLiteral("qrbarcode2")), 0);
}

void TestBarcodeSheet::nothingToPrint()
{
    BarcodeSheetRequest request;
    request.batch = QStringLiteral("0001");
    SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("当前无打印记录，请先选择打印记录"));

    request.condition = SheetCondition::Range;
    request.range = QStringLiteral("abc");
    outcome = buildBarcodeSheet(db(), request);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, badSheetRangeMessage());
}

void TestBarcodeSheet::printedCodesReadBack()
{
    LECTORA_REQUIRE_TOOLS("pdftotext");
    addCodes(db(), QStringLiteral("0001"), numbered(1, 7, 8));
    BarcodeSheetRequest request;
    request.batch = QStringLiteral("0001");
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QVERIFY(outcome.ok);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QVERIFY(writePdf(outcome.document, pdf));
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    QVERIFY(tool.waitForFinished(30000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    for (const QString &code : numbered(1, 7, 8))
        QVERIFY2(text.contains(QLatin1Char('*') + code + QLatin1Char('*')), qPrintable(text));
}

void TestBarcodeSheet::printedAsPreviewedAndScanned_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("symbology"); // as zbarimg names it
    QTest::addColumn<int>("dpi"); // of the printer

    const struct
    {
        const char *name;
        TBarCodeType type;
        QStringList codes;
        const char *symbology;
    } cases[] = {
        { "code39", TBarCodeType::Code39, numbered(1, 8, 8, QStringLiteral("TSG")), "CODE-39" },
        { "2of5", TBarCodeType::Interleaved2Of5, numbered(1, 8, 8), "I2/5" },
        { "code128", TBarCodeType::Code128, numbered(1, 8, 8, QStringLiteral("TSG")), "CODE-128" },
        { "ean13", TBarCodeType::EAN13, numbered(1, 8, 12, QStringLiteral("690")), "EAN-13" },
        // Codes shorter than the symbol take leading zeros, as in the making window's box.
        { "ean13 of 8-digit codes", TBarCodeType::EAN13, numbered(1, 8, 8), "EAN-13" },
        { "ean8", TBarCodeType::EAN8, numbered(1, 8, 7, QStringLiteral("690")), "EAN-8" },
    };
    for (const auto &c : cases)
        for (int dpi : { 300, 1200 })
            QTest::addRow("%s %d dpi", c.name, dpi)
                << c.type << c.codes << QString::fromLatin1(c.symbology) << dpi;
}

// The sheet printed to PDF at printer resolution, rendered at 600 dpi: every code is read
// back by zbarimg and each symbol is as wide as the preview draws it.
void TestBarcodeSheet::printedAsPreviewedAndScanned()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QStringList, codes);
    QFETCH(QString, symbology);
    QFETCH(int, dpi);
    for (const char *tool : { "pdftoppm", "zbarimg" })
        LECTORA_REQUIRE_TOOLS(tool);

    addCodes(db(), QStringLiteral("0001"), codes);
    BarcodeSheetRequest request;
    request.layout = BarcodeSheetLayout::parse(QStringLiteral("0405100505010")); // 4 a row
    request.batch = QStringLiteral("0001");
    request.type = type;
    request.widthMm = 40;
    request.heightMm = 25;
    request.barcodeLength = int(codes.constFirst().size()); // a library of such codes
    request.codeLength = request.barcodeLength;
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QVERIFY(sheetFitWarning(request).isEmpty());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(dpi);
        QVERIFY(printDocument(outcome.document, printer));
        QCOMPARE(printer.resolution(), dpi);
    }
    // The page down to below its labels (a whole page at 600 dpi is past what an image
    // may take here).
    qreal labelsBottom = 0;
    for (const DocItem &item : outcome.document.pages.constFirst().items)
        if (item.kind == DocItem::Kind::Barcode)
            labelsBottom = qMax(labelsBottom, item.rect.bottom());
    const QString stem = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
            QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-H"),
            QString::number(qCeil((labelsBottom + mmToUnits(10)) * 600 / 96)), pdf, stem });
    const QImage printed(stem + QStringLiteral(".png"));
    QVERIFY(!printed.isNull());

    // Every code is read, each once, as the making window's box draws it: made up for the
    // symbology, EAN adding its check digit.
    QStringList expected;
    for (const QString &code : codes) {
        TPrintBarcode box;
        box.setBarCodeType(type);
        box.setFieldText(code);
        expected << box.text();
    }
    expected.sort();
    const bool ean = barcodeGeometry(type) == BarcodeGeometry::Ean;
    const QStringList read = QString::fromUtf8(
        runTool(QStringLiteral("zbarimg"),
            { QStringLiteral("--nodbus"), QStringLiteral("-q"), stem + QStringLiteral(".png") }))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList decoded;
    for (const QString &line : read) {
        QVERIFY2(line.startsWith(symbology + QLatin1Char(':')), qPrintable(line));
        const QString data = line.section(QLatin1Char(':'), 1);
        decoded << (ean ? data.chopped(1) : data);
    }
    decoded.sort();
    QCOMPARE(decoded, expected);

    // Print = preview: the symbol of each label as wide on paper as at 100 % on screen.
    const QImage preview = renderPageImage(outcome.document, 0, 96);
    for (const DocItem &item : outcome.document.pages.constFirst().items) {
        if (item.kind != DocItem::Kind::Barcode || item.text.isEmpty())
            continue;
        const double printedMm = symbolWidth(printed, item.rect, 600) * 25.4 / 600;
        const double previewMm = symbolWidth(preview, item.rect, 96) * 25.4 / 96;
        QVERIFY(previewMm > (type == TBarCodeType::EAN8 ? 15 : 20));
        QVERIFY2(qAbs(printedMm - previewMm) <= 0.05 * previewMm,
            qPrintable(QStringLiteral("%1: printed %2 mm, preview %3 mm")
                           .arg(item.text)
                           .arg(printedMm, 0, 'f', 2)
                           .arg(previewMm, 0, 'f', 2)));
        if (item.text == codes.constFirst())
            qInfo("%s at %d dpi: printed %.2f mm, preview %.2f mm, %d of %d codes read",
                qPrintable(symbology), dpi, printedMm, previewMm, int(decoded.size()),
                int(codes.size()));
    }
}

void TestBarcodeSheet::labelTable_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("code"); // the first of two codes of a batch
    QTest::addColumn<int>("widthMm");

    // The lengths of the sample library and of common label stock, and a prefixed code;
    // the label widths from narrow to wide, the default 40 among them.
    const QStringList firsts { "00000700", "000000000700", "0000000000700", "000000000000700",
        "000000000000000700", "TSG00700" };
    for (int t = 0; t < kBarCodeTypeCount; ++t)
        for (const QString &code : firsts)
            for (int width : { 30, 40, 70 })
                QTest::addRow("%s %s %d mm", qPrintable(barCodeTypeName(barCodeTypeFromInt(t))),
                    qPrintable(code), width)
                    << barCodeTypeFromInt(t) << code << width;
}

// Every symbology the making window offers, every code length and label width: the sheet
// printed to PDF at printer resolution is read back by zbarimg to the codes as printed (or,
// for POSTNET, which zbarimg cannot read, from its bars), or the sheet is refused before
// printing with a note naming the codes and the true reason. A label refused as too wide
// prints and reads at the width the note asks for, and not a millimetre narrower.
void TestBarcodeSheet::labelTable()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, code);
    QFETCH(int, widthMm);
    for (const char *tool : { "pdftoppm", "zbarimg" })
        LECTORA_REQUIRE_TOOLS(tool);
    QString second = code;
    second.back() = QLatin1Char('1');
    const QStringList codes { code, second };
    addCodes(db(), QStringLiteral("0001"), codes);
    const QString name = barCodeTypeName(type);
    QTemporaryDir dir;

    // Prints the batch on labels `width` wide; what is read back from the page, or the
    // sheet's refusal.
    const auto printed = [&](int width, QString *refusal) -> QStringList {
        BarcodeSheetRequest request;
        // Both labels side by side on Letter: one row, read from the top two inches.
        request.layout = BarcodeSheetLayout::parse(QStringLiteral("0205100505010"));
        request.batch = QStringLiteral("0001");
        request.type = type;
        request.widthMm = width;
        request.barcodeLength = int(code.size()); // a library of such codes
        request.codeLength = request.barcodeLength;
        const SheetOutcome outcome = buildBarcodeSheet(db(), request);
        if (!outcome.ok) {
            *refusal = outcome.error;
            return {};
        }
        const QString pdf = dir.filePath(QStringLiteral("sheet%1.pdf").arg(width));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(600);
            if (!printDocument(outcome.document, printer))
                return { QStringLiteral("not printed") };
        }
        constexpr int dpi = 300;
        const QString stem = dir.filePath(QStringLiteral("page%1").arg(width));
        runTool(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-H"),
                QString::number(dpi * 2), pdf, stem });
        const QImage page(stem + QStringLiteral(".png"));
        if (page.isNull())
            return { QStringLiteral("not rendered") };
        QStringList read;
        if (barcodeGeometry(type) == BarcodeGeometry::Postnet) {
            for (const DocItem &item : outcome.document.pages.constFirst().items)
                if (item.kind == DocItem::Kind::Barcode && !item.text.isEmpty())
                    read << readPostnet(page, item.rect, dpi);
        } else {
            const QStringList lines
                = QString::fromUtf8(runTool(QStringLiteral("zbarimg"),
                                        { QStringLiteral("--nodbus"), QStringLiteral("-q"),
                                            stem + QStringLiteral(".png") }))
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines)
                read << line.section(QLatin1Char(':'), 1);
        }
        read.sort();
        return read;
    };

    QString refusal;
    const QStringList read = printed(widthMm, &refusal);
    if (refusal.isEmpty()) {
        QStringList expected;
        for (const QString &c : codes) {
            QString form = printedForm(type, c);
            if (barcodeGeometry(type) == BarcodeGeometry::Postnet) {
                // The check digit is added up to the form's length (5, 9 or 11 digits).
                const int form5911 = type == TBarCodeType::PostnetZip ? 5
                    : type == TBarCodeType::PostNetZipPlus4           ? 9
                    : type == TBarCodeType::Postnet11                 ? 11
                    : c.size() <= 5                                   ? 5
                    : c.size() <= 9                                   ? 9
                                                                      : 11;
                if (c.size() <= form5911) {
                    int sum = 0;
                    for (QChar d : c)
                        sum += d.digitValue();
                    form += QChar(QLatin1Char('0' + (10 - sum % 10) % 10));
                }
            }
            QVERIFY(form.contains(c));
            expected << form;
        }
        expected.sort();
        QCOMPARE(read, expected);
        qInfo("TABLE %s | %d | %d mm | read %s", qPrintable(name), int(code.size()), widthMm,
            qPrintable(read.constFirst()));
        return;
    }

    // Refused: both codes named, with the reason of the symbology chosen, and no other
    // symbology named that would not print them.
    QVERIFY2(refusal.contains(QStringLiteral("“%1”").arg(code)), qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral("“%1”").arg(second)), qPrintable(refusal));
    QVERIFY2(refusal.contains(name), qPrintable(refusal));
    QVERIFY2(!refusal.contains(QStringLiteral("改用 %1").arg(name)), qPrintable(refusal));
    qInfo("TABLE %s | %d | %d mm | refused: %s", qPrintable(name), int(code.size()), widthMm,
        qPrintable(
            refusal.section(QStringLiteral("，不能打印"), 0, 0).section(QStringLiteral("”"), 2)));
    static const QRegularExpression wider(QStringLiteral("条码宽度调到至少 (\\d+) 毫米"));
    const QRegularExpressionMatch advice = wider.match(refusal);
    if (refusal.contains(QStringLiteral("毫米宽，条码宽度只有"))) {
        // Too wide: the width asked for prints and reads; a millimetre less does not fit
        // (tried from the narrowest label, which every wider one refused asks the same of).
        QVERIFY2(advice.hasMatch(), qPrintable(refusal));
        const int needed = advice.captured(1).toInt();
        QVERIFY(needed > widthMm);
        if (widthMm != 30)
            return;
        QString again;
        QCOMPARE(printed(needed, &again).size(), 2);
        QVERIFY2(again.isEmpty(), qPrintable(again));
        printed(needed - 1, &again);
        QVERIFY2(again.contains(QStringLiteral("毫米宽，条码宽度只有")), qPrintable(again));
        return;
    }
    // Not the width: the characters or digits of the code, whatever the label's size.
    QVERIFY2(!advice.hasMatch(), qPrintable(refusal));
    const auto reason
        = [](const QString &note) { return note.section(QStringLiteral("，不能打印"), 0, 0); };
    QString again;
    printed(999, &again);
    QCOMPARE(reason(again), reason(refusal));
}

void TestBarcodeSheet::fitWarning_data()
{
    QTest::addColumn<QString>("layout"); // the 13 characters of tsgprint.cfg
    QTest::addColumn<int>("condition");
    QTest::addColumn<int>("heightMm");
    QTest::addColumn<bool>("printCode");
    QTest::addColumn<QString>("warning"); // a part of the note; empty: no note

    const int batch = int(SheetCondition::Batch);
    // Labels of 40 mm from 1 mm into the band; the band is the paper right of the left
    // setting, up to its edge: Letter 215.9 mm, A4 210 mm, Envelope #10 104.8 mm.
    QTest::newRow("letter defaults: column 5 cut")
        << "0505100505010" << batch << 25 << true << "第 5 列起";
    QTest::newRow("letter, 4 a row") << "0405100505010" << batch << 25 << true << "";
    QTest::newRow("letter landscape") << "0505100505011" << batch << 25 << true << "";
    QTest::newRow("a4 defaults: column 5 cut")
        << "0505100505090" << batch << 25 << true << "超出纸张可打印的 205 毫米";
    QTest::newRow("a4 landscape") << "0505100505091" << batch << 25 << true << "";
    QTest::newRow("default paper (a3 landscape)") << "0505100505000" << batch << 25 << true << "";
    QTest::newRow("a4, 4 a row just fits") << "0413100500090" << batch << 25 << true << "";
    QTest::newRow("a4, 4 a row to the paper's edge")
        << "0413100510090" << batch << 25 << true << "";
    QTest::newRow("a4, 4 a row 1 mm over the edge")
        << "0413100511090" << batch << 25 << true << "共宽 200 毫米";
    QTest::newRow("letter, left 30: 176 mm of 185.9")
        << "0405100530010" << batch << 25 << true << "";
    QTest::newRow("letter, left 40: 176 mm of 175.9")
        << "0405100540010" << batch << 25 << true << "超出纸张可打印的 175.9 毫米";
    QTest::newRow("envelope #10: column 3 cut")
        << "0505100505200" << batch << 25 << true << "第 3 列起";
    QTest::newRow("current code: one label")
        << "0505100505010" << int(SheetCondition::Current) << 25 << true << "";
    QTest::newRow("a5 landscape, too tall with the code")
        << "0105100505111" << batch << 110 << true << "条码连同编码高";
    QTest::newRow("a5 landscape, fits without the code")
        << "0105100505111" << batch << 110 << false << "";
    QTest::newRow("a5 landscape, too tall")
        << "0105100505111" << batch << 113 << false << "超出顶距以下可打印的 112.4 毫米";
}

// The note says the sheet will be cut exactly when a label of the laid-out page leaves
// the printable area.
void TestBarcodeSheet::fitWarning()
{
    QFETCH(QString, layout);
    QFETCH(int, condition);
    QFETCH(int, heightMm);
    QFETCH(bool, printCode);
    QFETCH(QString, warning);
    addCodes(db(), QStringLiteral("0001"), numbered(1, 12, 8));
    BarcodeSheetRequest request;
    request.layout = BarcodeSheetLayout::parse(layout);
    request.condition = SheetCondition(condition);
    request.batch = QStringLiteral("0001");
    request.currentCode = QStringLiteral("00000004");
    request.heightMm = heightMm;
    request.printCode = printCode;
    const QStringList codes = sheetCodes(db(), request);
    const Document laidOut = report::layout(
        barcodeSheetReport(request), barcodeSheetRows(codes, sheetLabelsPerRow(request)));

    const QString note = sheetFitWarning(request);
    const QStringList cut = labelsCut(laidOut);
    QCOMPARE(note.isEmpty(), cut.isEmpty());
    QCOMPARE(note.isEmpty(), warning.isEmpty());
    QVERIFY2(note.contains(warning), qPrintable(note));
    // A sheet that would be cut is not printed: 预览 and 打印 refuse it with the note.
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QCOMPARE(outcome.ok, note.isEmpty());
    if (!outcome.ok)
        QCOMPARE(outcome.error, note);
}

void TestBarcodeSheet::labelsToThePaperEdgeScan_data()
{
    QTest::addColumn<QString>("layout");
    // Within 10 mm of the paper's right edge, and ending on it.
    QTest::newRow("letter, left 30, 9.9 mm to spare") << "0405100530010";
    QTest::newRow("a4, left 10, to the edge") << "0413100510090";
}

// A sheet the fit check lets through near the paper's right edge prints every label whole:
// printed to PDF and rendered, zbarimg reads each code of the sheet once.
void TestBarcodeSheet::labelsToThePaperEdgeScan()
{
    QFETCH(QString, layout);
    for (const char *tool : { "pdftoppm", "zbarimg" })
        LECTORA_REQUIRE_TOOLS(tool);
    const QStringList codes = numbered(1, 8, 8);
    addCodes(db(), QStringLiteral("0001"), codes);
    BarcodeSheetRequest request;
    request.layout = BarcodeSheetLayout::parse(layout);
    request.batch = QStringLiteral("0001");
    request.widthMm = 40;
    request.heightMm = 25;
    request.barcodeLength = 8;
    request.codeLength = 8;
    QCOMPARE(sheetFitWarning(request), QString());
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    qreal right = 0;
    qreal labelsBottom = 0;
    for (const DocItem &item : outcome.document.pages.constFirst().items)
        if (item.kind == DocItem::Kind::Barcode) {
            right = qMax(right, item.rect.right());
            labelsBottom = qMax(labelsBottom, item.rect.bottom());
        }
    // The last column ends within the 10 mm the design keeps on the right.
    QVERIFY(right > outcome.document.page.pageSizeUnits().width() - mmToUnits(10));

    QStringList read = scanPrintedSheet(
        outcome.document, 300, 300, qCeil((labelsBottom + mmToUnits(10)) * 300 / 96));
    read.sort();
    QStringList expected;
    for (const QString &code : codes)
        expected << QStringLiteral("I2/5:") + code;
    QCOMPARE(read, expected);
}

void TestBarcodeSheet::codesThatDoNotScanAreNamed_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("scans");

    const auto withCheck = [](const QString &digits, int offset) {
        return digits + QString::number((eanCheckDigit(digits) + offset) % 10);
    };
    QTest::newRow("ean13, 8 digits made up") << TBarCodeType::EAN13 << "00000001" << true;
    QTest::newRow("ean13, its check digit")
        << TBarCodeType::EAN13 << withCheck(QStringLiteral("690302871054"), 0) << true;
    QTest::newRow("ean13, a wrong check digit")
        << TBarCodeType::EAN13 << withCheck(QStringLiteral("690302871054"), 1) << false;
    QTest::newRow("ean13, too long") << TBarCodeType::EAN13 << "69030287105421" << false;
    QTest::newRow("ean13, letters") << TBarCodeType::EAN13 << "TSG00001" << false;
    QTest::newRow("ean8, its check digit")
        << TBarCodeType::EAN8 << withCheck(QStringLiteral("9638507"), 0) << true;
    QTest::newRow("ean8, 8 digits whose last is no check digit")
        << TBarCodeType::EAN8 << withCheck(QStringLiteral("0000000"), 1) << false;
    QTest::newRow("ean8, 9 digits") << TBarCodeType::EAN8 << "000000001" << false;
    QTest::newRow("2of5, letters") << TBarCodeType::Interleaved2Of5 << "TSG00001" << false;
    QTest::newRow("code39, letters") << TBarCodeType::Code39 << "TSG00001" << true;
}

// A code that cannot make a symbol a scanner reads in the chosen symbology is named in
// the sheet dialog's red note before anything prints, and the sheet is not printed.
void TestBarcodeSheet::codesThatDoNotScanAreNamed()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, code);
    QFETCH(bool, scans);
    addCodes(db(), QStringLiteral("0001"), { code });
    BarcodeSheetRequest request;
    request.batch = QStringLiteral("0001");
    request.type = type;
    request.barcodeLength = int(code.size()); // a library of such codes
    request.codeLength = request.barcodeLength;
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    QCOMPARE(outcome.ok, scans);
    QCOMPARE(outcome.error.contains(code), !scans);

    test::ScriptedInteraction interaction;
    BarcodeSheetSource source;
    source.type = type;
    source.barcodeLength = int(code.size());
    source.codeLength = source.barcodeLength;
    source.currentBatch = QStringLiteral("0001");
    BarcodeSheetDialog dialog(db(), m_tree->state().PubDir, source);
    QCOMPARE(dialog.LabelFitWarning->text().contains(QStringLiteral("“%1”").arg(code)), !scans);
    if (!scans) {
        dialog.BitBtnPrint->click();
        QCOMPARE(interaction.texts().size(), 1); // told; no print dialog, nothing printed
    }
}

void TestBarcodeSheet::dialogWiring()
{
    test::ScriptedInteraction interaction;
    addCodes(db(), QStringLiteral("0001"), numbered(1, 7, 8));
    addCodes(db(), QStringLiteral("0002"), numbered(8, 9, 8));
    BarcodeSheetSource source;
    source.currentBatch = QStringLiteral("0002");
    source.currentCode = QStringLiteral("00000009");
    const QString pubDir = m_tree->state().PubDir;
    BarcodeSheetDialog dialog(db(), pubDir, source);
    QCOMPARE(dialog.MaskEdittmhgs->value(), 4);
    QCOMPARE(dialog.MaskEdittmljj->value(), 5);
    QCOMPARE(dialog.MaskEdithjj->value(), 10);
    QCOMPARE(dialog.MaskEdittop->value(), 5);
    QCOMPARE(dialog.MaskEditLeft->value(), 5);
    QCOMPARE(dialog.ComboBoxpage->currentText(), QStringLiteral("Letter 8 1/2x11 英寸"));
    QCOMPARE(dialog.RadioGroupfx->checkedId(), 0);
    QCOMPARE(dialog.ComboBoxph->count(), 2);
    QCOMPARE(dialog.ComboBoxph->currentText(), QStringLiteral("0002"));
    QCOMPARE(dialog.Edittmh->text(), QStringLiteral("00000009"));

    // A range typed short is padded when the operator leaves the field.
    dialog.RadioGroupdytj->button(int(SheetCondition::Range))->click();
    QVERIFY(dialog.Edittmscl->isEnabled());
    dialog.Edittmscl->setText(QStringLiteral("3-1"));
    dialog.EdittmsclExit();
    QCOMPARE(dialog.Edittmscl->text(), QStringLiteral("00000003-00000001"));
    dialog.BitBtnPreview->click();
    QVERIFY(dialog.preview().window());
    QCOMPARE(labelRows(dialog.preview().window()->document()),
        (QList<QStringList> { { "00000001", "00000002", "00000003", "" } }));
    dialog.BitBtnPreview->click(); // brings the open preview forward, makes no second one
    QVERIFY(interaction.prompts().isEmpty());

    // The defaults print four labels of 40 mm whole on Letter; a fifth would be cut: the
    // dialog says so, and says it no more once a change makes the row fit.
    dialog.RadioGroupdytj->button(int(SheetCondition::Batch))->click();
    QCOMPARE(dialog.LabelFitWarning->text(), QString());
    dialog.MaskEdittmhgs->setValue(5);
    QVERIFY(dialog.LabelFitWarning->text().contains(QStringLiteral("第 5 列起")));
    dialog.RadioGroupfx->button(1)->click(); // landscape
    QCOMPARE(dialog.LabelFitWarning->text(), QString());
    dialog.ComboBoxpage->setCurrentIndex(9); // A4, still landscape
    QCOMPARE(dialog.LabelFitWarning->text(), QString());
    dialog.MaskEdittmhgs->setValue(7);
    QVERIFY(dialog.LabelFitWarning->text().contains(QStringLiteral("第 7 列起")));
    dialog.MaskEditLeft->setValue(0);
    dialog.MaskEdittmljj->setValue(1);
    QCOMPARE(dialog.LabelFitWarning->text(), QString());
    dialog.RadioGroupfx->button(0)
        ->click(); // A4 portrait: five of 205 mm reach to 4 mm of the edge
    QVERIFY(dialog.LabelFitWarning->text().contains(QStringLiteral("第 6 列起")));
    dialog.RadioGroupdytj->button(int(SheetCondition::Current))->click();
    QCOMPARE(dialog.LabelFitWarning->text(), QString());
    dialog.MaskEdittop->setValue(99);
    dialog.RadioGroupdytj->button(int(SheetCondition::Batch))->click();
    dialog.MaskEdittmhgs->setValue(5);
    dialog.MaskEdittmljj->setValue(5);
    dialog.MaskEditLeft->setValue(5);
    dialog.MaskEdittop->setValue(5);
    dialog.ComboBoxpage->setCurrentIndex(1);
    QVERIFY(!dialog.LabelFitWarning->text().isEmpty());

    dialog.saveLayout();
    QCOMPARE(IniFile(pubDir + QStringLiteral("tsgprint.cfg"))
                 .readString(QStringLiteral("TSGL"), QStringLiteral("TSGTMGL")),
        QStringLiteral("0505100505010"));
}

QTEST_MAIN(TestBarcodeSheet)
#include "tst_barcode_sheet.moc"
