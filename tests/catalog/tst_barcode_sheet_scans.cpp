// A sheet of labels prints only labels that scan back to their own copy at the library's
// fields that take a copy's code, whole on the paper: every kind of barcode × code length
// on the default layout of a fresh installation, printed to PDF at printer resolution and
// read by zbarimg.
#include "barcode_sheet_fixture.h"
#include "catalog/barcode_pool.h"
#include "catalog/barcode_sheet_layout.h"
#include "catalog/barcode_sheet_report.h"
#include "platform/report/document.h"
#include "shell/code_field.h"
#include "shell/text_routines.h"
#include "test_tree.h"

#include <QRegularExpression>
#include <QtTest>

#include <utility>

using namespace lectora;
using namespace lectora::report;
using namespace lectora::test;

class TestBarcodeSheetScans : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultSheetScansBack_data();
    void defaultSheetScansBack();

private:
    std::unique_ptr<TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }
};

void TestBarcodeSheetScans::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
}

void TestBarcodeSheetScans::cleanup()
{
    m_tree.reset();
}

void TestBarcodeSheetScans::defaultSheetScansBack_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<int>("codeLength"); // of the label codes made
    QTest::addColumn<int>("barcodeLength"); // of the library's copies
    // A fresh installation (8-digit label codes, 15-digit copies), and libraries whose
    // labels carry their copies' codes whole.
    const QList<std::pair<int, int>> lengths { { 8, 15 }, { 8, 8 }, { 12, 12 }, { 13, 13 },
        { 15, 15 } };
    for (int t = 0; t < kBarCodeTypeCount; ++t)
        for (const auto &[code, library] : lengths)
            QTest::addRow("%s, %d-digit codes, %d-digit library",
                qPrintable(barCodeTypeName(barCodeTypeFromInt(t))), code, library)
                << barCodeTypeFromInt(t) << code << library;
}

// Every kind × code length on the default layout and label size of a fresh installation:
// the sheet printed to PDF at printer resolution is read by zbarimg, every label whole on
// the paper, and each scan read back as the library's fields read it (the one read-back,
// in the form of the kind printed) is its own copy's code; or the sheet is refused before
// printing, naming the codes.
void TestBarcodeSheetScans::defaultSheetScansBack()
{
    QFETCH(TBarCodeType, type);
    QFETCH(int, codeLength);
    QFETCH(int, barcodeLength);
    for (const char *tool : { "pdftoppm", "zbarimg" })
        LECTORA_REQUIRE_TOOLS(tool);
    // Five: a whole row of the default four and one more.
    const QStringList codes = numbered(696, 700, codeLength);
    addCodes(db(), QStringLiteral("0001"), codes);
    const BarcodeMakingSettings making; // the making window's defaults
    BarcodeSheetRequest request;
    request.layout = readSheetLayout(m_tree->state().PubDir); // no tsgprint.cfg yet
    request.batch = QStringLiteral("0001");
    request.type = type;
    request.widthMm = making.widthMm;
    request.heightMm = making.heightMm;
    request.printCode = making.printCode;
    request.barcodeLength = barcodeLength;
    request.codeLength = codeLength; // as 制作条码 makes them
    const SheetOutcome outcome = buildBarcodeSheet(db(), request);
    const QString name = barCodeTypeName(type);
    if (!outcome.ok) {
        QVERIFY2(outcome.error.contains(QStringLiteral("“%1”").arg(codes.constFirst())),
            qPrintable(outcome.error));
        QVERIFY2(outcome.error.contains(name), qPrintable(outcome.error));
        static const QRegularExpression named(QStringLiteral("^(“[^”]*”、?)+(等 \\d+ 个条码)?"));
        qInfo("SHEET %s | %d | %d | refused: %s", qPrintable(name), codeLength, barcodeLength,
            qPrintable(outcome.error.section(QStringLiteral("，不能打印"), 0, 0).remove(named)));
        return;
    }
    const QStringList lines = scanPrintedSheet(outcome.document, 600, 300, 1500);
    QStringList readBack;
    QStringList scanned;
    for (const QString &line : lines) {
        const QString data = line.section(QLatin1Char(':'), 1);
        scanned << data;
        const CodeReading reading
            = readCode(data, barcodeLength, CodeChars::Any, {}, labelFormOf(int(type), codeLength));
        readBack << (reading.ok() ? PadNumber(reading.code, barcodeLength) : data);
    }
    QStringList expected;
    for (const QString &code : codes)
        expected << PadNumber(code, barcodeLength);
    const QString example = QStringLiteral("%1 -> %2").arg(scanned.value(0), readBack.value(0));
    readBack.sort();
    QCOMPARE(readBack, expected);
    qInfo("SHEET %s | %d | %d | printed, all 5 read back, e.g. %s", qPrintable(name), codeLength,
        barcodeLength, qPrintable(example));
}

QTEST_MAIN(TestBarcodeSheetScans)
#include "tst_barcode_sheet_scans.moc"
