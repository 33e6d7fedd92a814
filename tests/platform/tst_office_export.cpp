/*
 * Tests exporting records to a workbook, to plain text lines and to a text document, and loading a
 * library on first use. Each export draws its records from the row source that rowsOf builds, one
 * record per call until the list runs dry. Written files are read back by running unzip on one
 * member at a time and parsing that member's XML with QXmlStreamReader. readSheet resolves shared
 * strings so that cells compare by their text, and numberFormats lines up each cell's style index
 * with its number format.
 */
#include "platform/office_export.h"
#include "platform/on_demand_library.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <zlib.h>

using namespace lectora;

namespace {

// Feeds a fixed list of records to an export.
ExportRowSource rowsOf(QList<QVariantList> records)
{
    // The records sit behind a shared pointer, so every copy of the returned source takes from the
    // same list and each record is handed out once.
    auto shared = std::make_shared<QList<QVariantList>>(std::move(records));
    // Fills values with the next record in order and returns true, then returns false once the
    // list is empty, which ends the export.
    return [shared](QVariantList &values) {
        if (shared->isEmpty())
            return false;
        values = shared->takeFirst();
        return true;
    };
}

// Gives the member's bytes as unzip -p writes them to standard output, or nothing if unzip has not
// finished within ten seconds.
QByteArray unzipped(const QString &archive, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), archive, member });
    if (!unzip.waitForFinished(10000))
        return {};
    return unzip.readAllStandardOutput();
}

// The cells of the first sheet: reference -> (type, text), shared strings resolved.
struct Cell
{
    // The cell's t attribute: "s" for a shared string, "b" for a boolean, empty for a number.
    QString type;
    QString text;
    // Index into the cellXfs list that numberFormats returns; 0 when the cell has no s attribute.
    int style = 0;
};
QHash<QString, Cell> readSheet(const QString &file)
{
    // The shared strings in order; a cell of type "s" holds its index into this list.
    QStringList shared;
    QXmlStreamReader strings(unzipped(file, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();

    QHash<QString, Cell> cells;
    QXmlStreamReader sheet(unzipped(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Remembered from the last c element, so the v that follows is filed under that cell; a cell
    // without a v is never inserted and so reads as absent.
    QString ref;
    QString type;
    int style = 0;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == u"c") {
            ref = sheet.attributes().value(QStringLiteral("r")).toString();
            type = sheet.attributes().value(QStringLiteral("t")).toString();
            style = sheet.attributes().value(QStringLiteral("s")).toInt();
        } else if (sheet.name() == u"v") {
            const QString v = sheet.readElementText();
            // shared.value gives an empty text for an index outside the list.
            cells.insert(ref, { type, type == u"s" ? shared.value(v.toInt()) : v, style });
        }
    }
    return cells;
}

// The number format of each cell style of the workbook, by the style's index: a custom
// format's pattern, else "builtin <id>".
QStringList numberFormats(const QString &file)
{
    // Only custom formats are declared as numFmt elements; an id with no entry here is built in
    // and reads as "builtin <id>".
    QHash<int, QString> patterns;
    QStringList formats;
    // xf elements also appear outside cellXfs; only those inside it are counted, in order, so a
    // list index matches a cell's s attribute.
    bool inCellStyles = false;
    QXmlStreamReader styles(unzipped(file, QStringLiteral("xl/styles.xml")));
    while (!styles.atEnd()) {
        styles.readNext();
        // Checked before the start-element filter below, which would otherwise pass over every end
        // element.
        if (styles.isEndElement() && styles.name() == u"cellXfs")
            inCellStyles = false;
        if (!styles.isStartElement())
            continue;
        const auto attribute = [&styles](const char *name) {
            return styles.attributes().value(QLatin1String(name)).toString();
        };
        if (styles.name() == u"numFmt")
            patterns.insert(attribute("numFmtId").toInt(), attribute("formatCode"));
        else if (styles.name() == u"cellXfs")
            inCellStyles = true;
        else if (inCellStyles && styles.name() == u"xf")
            formats << patterns.value(
                attribute("numFmtId").toInt(), QStringLiteral("builtin ") + attribute("numFmtId"));
    }
    return formats;
}

// The fifth column is marked false, and its values stay out of the sheet even though every record
// carries one.
const QList<ExportColumn> kColumns { { QStringLiteral("登记号"), 100, true, ExportKind::Text },
    { QStringLiteral("价格"), 80, true, ExportKind::Decimal },
    { QStringLiteral("封面"), 80, true, ExportKind::Picture },
    { QStringLiteral("册数"), 80, true, ExportKind::Integer },
    { QStringLiteral("备注"), 80, false, ExportKind::Text } };

} // namespace

class TestOfficeExport : public QObject
{
    Q_OBJECT
private slots:
    void workbookReadBack();
    void workbookCellsTakeTheirColumnsKind();
    void workbookWriteFailure();
    void textLines();
    void textDocument();
    void onDemandLibraryNamesWhatIsMissing();
};

void TestOfficeExport::workbookReadBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.xlsx"));
    // The length is given, so all nine bytes are taken as they are; the picture column writes no
    // cell for them.
    const QByteArray picture("\xff\xd8\xff\xe0 jpeg", 9);
    QVERIFY(writeGridWorkbook(file, kColumns,
        rowsOf({ { "0012", 12.5, picture, 3, "x" },
            { "书名=\"引号\"", 1234567.891, picture, QVariant(), "x" },
            { QVariant(), 0.0, QVariant(), 7, "x" } }),
        QDate(2026, 12, 14)));

    // Reading back needs the unzip tool.
    LECTORA_REQUIRE_TOOLS("unzip");
    const QHash<QString, Cell> cells = readSheet(file);
    QCOMPARE(cells.value("A1").text, QStringLiteral("登记号"));
    QCOMPARE(cells.value("E1").text, QStringLiteral("备注"));
    // A code stays text, not the number 12.
    QCOMPARE(cells.value("A2").type, QStringLiteral("s"));
    QCOMPARE(cells.value("A2").text, QStringLiteral("0012"));
    QCOMPARE(cells.value("A3").text, QStringLiteral("书名=\"引号\""));
    QCOMPARE(cells.value("B2").text.toDouble(), 12.5);
    QCOMPARE(cells.value("B3").text.toDouble(), 1234567.89);
    QCOMPARE(cells.value("D2").text, QStringLiteral("3"));
    // Picture column and the field the query lacks stay empty, as do NULL values.
    for (const QString ref : { "C2", "C3", "E2", "A4", "D3" })
        QVERIFY2(!cells.contains(ref), qPrintable(ref));
    // Three rows: the trailer goes to D8.
    QCOMPARE(cells.value("D8").type, QStringLiteral("s"));
    QCOMPARE(cells.value("D8").text, QStringLiteral("数据传送结束2026-12-14"));
    // Row 2 has A, B and D (C is a picture, E is left out); row 3 has A and B (D is null); row 4
    // has B, since 0.0 is still written, and D.
    QCOMPARE(cells.size(), 5 + 3 + 2 + 2 + 1); // titles, three records, trailer
}

// Each kind of column writes its own kind of cell in its own format; a value that is not
// of its column's kind goes in as the text it is.
void TestOfficeExport::workbookCellsTakeTheirColumnsKind()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kinds.xlsx"));
    const QList<ExportColumn> columns { { QStringLiteral("借出"), 60, true, ExportKind::Boolean },
        { QStringLiteral("日期"), 80, true, ExportKind::Date },
        { QStringLiteral("价格"), 80, true, ExportKind::Decimal },
        { QStringLiteral("册数"), 80, true, ExportKind::Integer } };
    QVERIFY(writeGridWorkbook(file, columns,
        rowsOf({ { true, QDate(2026, 12, 14), 12.5, 2.5 },
            { false, QStringLiteral("2026-13-40"), QStringLiteral("十二元"),
                QStringLiteral("三册") } }),
        QDate(2026, 12, 14)));

    const QHash<QString, Cell> cells = readSheet(file);
    const QStringList formats = numberFormats(file);
    struct Expected
    {
        const char *ref;
        const char *type;
        QString text;
        QString format;
    };
    // Built-in format 0, the one a cell gets when its kind sets no format.
    const QString general = QStringLiteral("builtin 0");
    const QList<Expected> expected {
        { "A2", "b", QStringLiteral("1"), general },
        { "A3", "b", QStringLiteral("0"), general },
        { "B2", "", QStringLiteral("46370"), QStringLiteral("yyyy-mm-dd") },
        { "B3", "s", QStringLiteral("2026-13-40"), general },
        { "C2", "", QStringLiteral("12.5"), QStringLiteral("0.00") },
        { "C3", "s", QStringLiteral("十二元"), general },
        { "D2", "", QStringLiteral("2.5"), general },
        { "D3", "s", QStringLiteral("三册"), general },
    };
    for (const Expected &e : expected) {
        const Cell cell = cells.value(QLatin1String(e.ref));
        QVERIFY2(cells.contains(QLatin1String(e.ref)), e.ref);
        QCOMPARE(cell.type, QLatin1String(e.type));
        QCOMPARE(cell.text, e.text);
        QCOMPARE(formats.value(cell.style), e.format);
    }
}

void TestOfficeExport::workbookWriteFailure()
{
    QString error;
    // The directory does not exist, so the write fails and must say why through error.
    QVERIFY(!writeGridWorkbook(QStringLiteral("/nonexistent-dir/x.xlsx"), kColumns, rowsOf({}),
        QDate(2026, 1, 1), &error));
    QVERIFY(!error.isEmpty());
}

void TestOfficeExport::textLines()
{
    const QList<ExportColumn> columns { { QStringLiteral("代码"), 9, true, ExportKind::Text },
        { QStringLiteral("价格"), 10, true, ExportKind::Decimal },
        { QStringLiteral("无"), 3, false, ExportKind::Text } };
    const QStringList lines = gridTextLines(
        columns, rowsOf({ { "01", 2.5, "z" }, { "中文", 1234.0, "z" } }), QDate(2026, 3, 5));
    // The caption line, one line for each of the two records, and the trailer.
    QCOMPARE(lines.size(), 4);
    // n blanks.
    const auto b = [](int n) { return QString(n, QLatin1Char(' ')); };
    // Odd width 9, caption 4 bytes: (9 - 4 + 1) / 2 = 3 blanks each side (text width 10);
    // even width 10: 3 each side; a missing field: the caption and two blanks.
    QCOMPARE(lines.at(0), b(4) + "代码" + b(3) + b(4) + "价格" + b(3) + " 无  ");
    // Texts left-aligned, decimals right-aligned to the text width, a missing field blank.
    QCOMPARE(lines.at(1), " 01" + b(8) + b(7) + "2.50" + b(4));
    // The two characters count as four bytes, as the caption's do: a blank, four and six blanks
    // make the same eleven as " 01" and eight.
    QCOMPARE(lines.at(2), " 中文" + b(6) + b(4) + "1234.00" + b(4));
    // The trailer line ends with the export date written as yyyy-MM-dd.
    QCOMPARE(lines.at(3), QStringLiteral("数据传输结束2026-03-05"));
}

void TestOfficeExport::textDocument()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.odt"));
    // The empty braces give empty values for the picture and for the field the export leaves out.
    QVERIFY(writeGridTextDocument(
        file, kColumns, rowsOf({ { "0012", 1.0, {}, 1, {} } }), QDate(2026, 12, 14)));
    LECTORA_REQUIRE_TOOLS("unzip");
    const QString content = QString::fromUtf8(unzipped(file, QStringLiteral("content.xml")));
    QVERIFY(content.contains(QStringLiteral("0012")));
    QVERIFY(content.contains(QStringLiteral("数据传输结束2026-12-14")));
}

// A library loaded on first use that is missing, or lacks a function, gives a message
// naming it; one that is there gives its functions.
void TestOfficeExport::onDemandLibraryNamesWhatIsMissing()
{
    struct Zlib
    {
        // Set to zlib's zlibVersion when the library loads.
        decltype(&zlibVersion) version;
        // Asked for under a name zlib does not have, to make the lookup fail.
        void (*absent)();
    };
    // The name and the number 3 make the file name liblectora-nonexistent.so.3 that the message
    // names; the lambda binds each member to a symbol.
    OnDemandLibrary<Zlib> missing("lectora-nonexistent", 3,
        [](LibrarySymbols &symbol, Zlib &f) { symbol(f.version, "zlibVersion"); });
    QString why;
    QVERIFY(!missing.functions(&why));
    QVERIFY2(why.startsWith(
                 QStringLiteral("不能加载程序库liblectora-nonexistent.so.3，请确认已经安装：")),
        qPrintable(why));
    why.clear();
    QVERIFY(!missing.functions(&why)); // the second call gives the same answer
    QVERIFY(why.contains(QStringLiteral("liblectora-nonexistent.so.3")));

    // libz.so.1 loads, but one missing symbol is enough to refuse all its functions and name the
    // one that is missing.
    OnDemandLibrary<Zlib> partial("z", 1, [](LibrarySymbols &symbol, Zlib &f) {
        symbol(f.version, "zlibVersion");
        symbol(f.absent, "lectora_absent");
    });
    QVERIFY(!partial.functions(&why));
    QCOMPARE(why, QStringLiteral("程序库libz.so.1中没有函数lectora_absent，请安装合适的版本"));

    OnDemandLibrary<Zlib> whole(
        "z", 1, [](LibrarySymbols &symbol, Zlib &f) { symbol(f.version, "zlibVersion"); });
    const Zlib *zlib = whole.functions(&why);
    QVERIFY(zlib && zlib->version);
    // The loaded pointer gives the same text as the zlibVersion this test links against, so it
    // points at a working function.
    QCOMPARE(QByteArray(zlib->version()), QByteArray(zlibVersion()));
}

QTEST_MAIN(TestOfficeExport)
#include "tst_office_export.moc"
