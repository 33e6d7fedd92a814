/*
 * Tests how column layout strings such as "FIELD;width^" are parsed, formatted and applied to a
 * table view, using captions and widths from a field dictionary and limits set by the grid's
 * width. They also check that identifier columns are drawn right-aligned, found by grabbing the
 * viewport and scanning for dark pixels. The export cases swap in a document opener or a fake
 * desktop launcher to reach every path: opened, no program to open it, and unwritable folder. The
 * message text and the temporary files left behind are checked at each step.
 */
#include "shell/grid_columns.h"
#include "shell/grid_export.h"
#include "shell/read_only_grid.h"

#include "platform/office_export.h"

#include "fake_launcher.h"
#include "test_tree.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QTableView>
#include <QtTest>

using namespace lectora;

// Needed so the list types can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<GridColumn>)
Q_DECLARE_METATYPE(QList<ColumnLayoutEntry>)

namespace {

// TXMBH has width 0 and ZZ has width 60, both below the 80 minimum, so the layout cases show those
// widths being raised. TITLE's 200 takes the place of the design's 64.
GridDictionary catalogueDictionary()
{
    GridDictionary dict;
    dict.add(QStringLiteral("TITLE"), QStringLiteral("正题名"), 200);
    dict.add(QStringLiteral("TXMBH"), QStringLiteral("登记号"), 0);
    dict.add(QStringLiteral("ZZ"), QStringLiteral("责任者"), 60);
    return dict;
}

} // namespace

class TestGridColumns : public QObject
{
    Q_OBJECT
private slots:
    void parseLayout_data();
    void parseLayout();
    void captionedLayoutRoundTrip();
    void layoutColumns_data();
    void layoutColumns();
    void onARealGrid();
    void exportsOfAGrid();
    void barcodesShowTheirLastDigits();
};

void TestGridColumns::parseLayout_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<ColumnLayoutEntry>>("entries");

    QTest::newRow("two entries") << "TXMBH;100^TITLE;240^"
                                 << QList<ColumnLayoutEntry> { { {}, "TXMBH", 100 },
                                        { {}, "TITLE", 240 } };
    // Without a closing "^" the last width is not read: TITLE gets the default 80 and parsing
    // stops there.
    QTest::newRow("unclosed entry gets 80 and ends the list")
        << "TXMBH;100^TITLE;240"
        << QList<ColumnLayoutEntry> { { {}, "TXMBH", 100 }, { {}, "TITLE", 80 } };
    // Any width that is not a plain number falls back to 80, and the next entry still parses.
    QTest::newRow("damaged width counts as 80")
        << "TXMBH;1x0^ZZ;90^" << QList<ColumnLayoutEntry> { { {}, "TXMBH", 80 }, { {}, "ZZ", 90 } };
    QTest::newRow("empty") << "" << QList<ColumnLayoutEntry> {};
}

void TestGridColumns::parseLayout()
{
    QFETCH(QString, spec);
    QFETCH(QList<ColumnLayoutEntry>, entries);
    QCOMPARE(parseColumnLayout(spec), entries);
}

// Captioned entries put "caption~" before the field. Formatting the parsed list without captions
// must drop just those prefixes, leaving the plain layout string.
void TestGridColumns::captionedLayoutRoundTrip()
{
    const QString spec = QStringLiteral("登记号~TXMBH;100^正题名~TITLE;240^");
    const QList<ColumnLayoutEntry> entries = parseCaptionedColumnLayout(spec);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0), (ColumnLayoutEntry { "登记号", "TXMBH", 100 }));
    QCOMPARE(formatCaptionedColumnLayout(entries), spec);
    QCOMPARE(formatColumnLayout(entries), QStringLiteral("TXMBH;100^TITLE;240^"));
}

void TestGridColumns::layoutColumns_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<GridColumn>>("design");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<QList<GridColumn>>("expected");

    // Every design width is 64, below the minimum, and TITLE's design caption "x" is never shown:
    // the dictionary caption wins wherever the dictionary has the field.
    const QList<GridColumn> design { { "TXMBH", "TXMBH", 64 }, { "TITLE", "x", 64 },
        { "ZZ", "ZZ", 64 }, { "BZ", "BZ", 64 } };
    QTest::newRow("narrow width becomes 80, dictionary caption")
        << "TITLE;50^" << design << 600 << QList<GridColumn> { { "TITLE", "正题名", 80 } };
    // 280 exceeds 300 less 40 (260), so the width becomes 300 / 4 = 75.
    QTest::newRow("too wide for a 300 grid: a quarter")
        << "TITLE;280^" << design << 300 << QList<GridColumn> { { "TITLE", "正题名", 75 } };
    // The limit is inclusive: 260 is exactly 300 less 40, so it is kept.
    QTest::newRow("exactly grid less 40 stays")
        << "TITLE;260^" << design << 300 << QList<GridColumn> { { "TITLE", "正题名", 260 } };
    QTest::newRow("unknown field titled with its name")
        << "ZZ;90^XYZ;120^" << design << 600
        << QList<GridColumn> { { "ZZ", "责任者", 90 }, { "XYZ", "XYZ", 120 } };
    // With no layout, each design column is used with the dictionary's width where it has one.
    // TXMBH's 0, ZZ's 60 and BZ's 64 all rise to 80, and TITLE takes 200.
    QTest::newRow("empty layout keeps the design columns")
        << "" << design << 600
        << QList<GridColumn> { { "TXMBH", "登记号", 80 }, { "TITLE", "正题名", 200 },
               { "ZZ", "责任者", 80 }, { "BZ", "BZ", 80 } };
    // 200 exceeds 220 less 40 (180), so TITLE gets 220 / 4 = 55. That is below 80 and is not
    // raised, so the quarter rule comes after the minimum.
    QTest::newRow("empty layout, quarter rule too")
        << "" << design << 220
        << QList<GridColumn> { { "TXMBH", "登记号", 80 }, { "TITLE", "正题名", 55 },
               { "ZZ", "责任者", 80 }, { "BZ", "BZ", 80 } };
}

void TestGridColumns::layoutColumns()
{
    QFETCH(QString, spec);
    QFETCH(QList<GridColumn>, design);
    QFETCH(int, gridWidth);
    QFETCH(QList<GridColumn>, expected);
    QCOMPARE(layoutGridColumns(spec, design, catalogueDictionary(), gridWidth), expected);
}

void TestGridColumns::onARealGrid()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    QSqlTableModel model(nullptr, tree.db());
    model.setTable(QStringLiteral("TSG_DMB"));
    QVERIFY(model.select());
    QTableView grid;
    grid.setModel(&model);
    grid.resize(300, 200);
    const GridDictionary dict = GridDictionary::load(tree.db(), QStringLiteral("TSG_DMB"));

    // Field names match regardless of case: "mc" becomes MC at 75 (280 is too wide for 300), and
    // DM's 50 rises to 80.
    SetupGridColumns(QStringLiteral("mc;280^DM;50^"), &grid, dict);
    QCOMPARE(
        gridColumns(&grid), (QList<GridColumn> { { "MC", "名称", 75 }, { "DM", "代码", 80 } }));
    // The current layout is read back from the view as it now stands, with the adjusted widths
    // rather than the ones asked for.
    QCOMPARE(currentColumnLayout(&grid), QStringLiteral("MC;75^DM;80^"));
    // Model columns that the layout leaves out, such as LB, are hidden rather than removed.
    QVERIFY(grid.horizontalHeader()->isSectionHidden(model.fieldIndex(QStringLiteral("LB"))));

    // A captioned layout replaces the visible set outright: MC and DM disappear, and LB shows with
    // the caption given in the spec.
    applyCaptionedColumnLayout(QStringLiteral("类~LB;90^"), &grid);
    QCOMPARE(gridColumns(&grid), (QList<GridColumn> { { "LB", "类", 90 } }));
}

namespace {

// The left and right ends of the ink in a cell of a grabbed grid.
std::pair<int, int> inkSpan(const QImage &image, const QRect &cell)
{
    // Start with left at the right edge and right at the left edge, so a cell with no ink returns
    // left > right.
    int left = cell.right();
    int right = cell.left();
    // Stay 3 pixels inside vertically and 2 horizontally so grid lines and cell borders are not
    // counted as ink; any pixel with a gray value under 128 counts.
    for (int y = cell.top() + 3; y < cell.bottom() - 3; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return { left, right };
}

} // namespace

// Barcode and accession-number columns are right-aligned, and a narrow one drops its
// leading zeros rather than the digits that tell copies apart.
void TestGridColumns::barcodesShowTheirLastDigits()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    QSqlQueryModel model;
    model.setQuery(
        QStringLiteral("SELECT '00000000000000012345' AS TXMBH, 'ABC' AS TITLE"), tree.db());
    // The view is created with no parent, so the unique_ptr is what deletes it.
    QTableView *grid = readOnlyGrid(nullptr);
    std::unique_ptr<QTableView> owner(grid);
    grid->setModel(&model);
    grid->resize(700, 120);
    // Both columns are far wider than their text, so the side the ink sits on shows the alignment.
    grid->setColumnWidth(0, 320);
    grid->setColumnWidth(1, 320);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid));
    const QImage image = grid->viewport()->grab().toImage();
    const QRect barcode = grid->visualRect(model.index(0, 0));
    const QRect title = grid->visualRect(model.index(0, 1));
    const auto [barcodeLeft, barcodeRight] = inkSpan(image, barcode);
    // Right-aligned: the ink starts past the cell's centre and ends within 12 pixels of its right
    // edge.
    QVERIFY2(barcodeLeft > barcode.center().x() && barcodeRight > barcode.right() - 12,
        qPrintable(QStringLiteral("%1..%2 in %3")
                       .arg(barcodeLeft)
                       .arg(barcodeRight)
                       .arg(barcode.right())));
    const auto [titleLeft, titleRight] = inkSpan(image, title);
    // The title column stays left-aligned: its ink begins near the left edge and ends before the
    // centre.
    QVERIFY(titleLeft < title.left() + 12 && titleRight < title.center().x());
    // Field names are matched regardless of case.
    QVERIFY(isIdentifierField(QStringLiteral("txmbh")));
    QVERIFY(isIdentifierField(QStringLiteral("BINDBH")));
    QVERIFY(!isIdentifierField(QStringLiteral("TITLE")));

    // Too narrow for the whole: the end stays, "…" stands for the leading zeros.
    grid->setColumnWidth(0, 60);
    const QImage narrow = grid->viewport()->grab().toImage();
    const QRect cut = grid->visualRect(model.index(0, 0));
    // Only the right end is checked: at 60 pixels the ink must still reach the right edge, so the
    // trailing digits stay visible.
    QVERIFY(inkSpan(narrow, cut).second > cut.right() - 12);
}

void TestGridColumns::exportsOfAGrid()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    QSqlTableModel model(nullptr, tree.db());
    model.setTable(QStringLiteral("TSG_DMB"));
    model.setFilter(QStringLiteral("LB = 'KS'"));
    QVERIFY(model.select());
    QTableView grid;
    grid.setModel(&model);
    grid.resize(600, 200);
    SetupGridColumns(QStringLiteral("DM;90^MC;120^"), &grid,
        GridDictionary::load(tree.db(), QStringLiteral("TSG_DMB")));

    QStringList opened;
    bool opens = true;
    // The opener records each file and reports whether a program took it, which lets the test
    // switch between success and failure.
    setDocumentOpener([&](const QString &file) {
        opened << file;
        return opens;
    });
    QVERIFY(ExportGridToExcel(&grid, tree.state().TempDir));
    QVERIFY(ExportGridToWord(&grid, tree.state().TempDir));
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened.at(0).endsWith(QLatin1String(".xlsx")) && QFileInfo(opened.at(0)).size() > 0);
    QVERIFY(opened.at(1).endsWith(QLatin1String(".odt")) && QFileInfo(opened.at(1)).size() > 0);
    // When the file opens, the operator is asked nothing.
    QVERIFY(ui.prompts().isEmpty());

    // No program for the file: the operator is told, with the export's own titles, and
    // where the file is kept, so the data still gets out.
    opens = false;
    // Both exports return false when the opener refuses, even though the file was written.
    QVERIFY(!ExportGridToExcel(&grid, tree.state().TempDir));
    QVERIFY(!ExportGridToWord(&grid, tree.state().TempDir));
    QCOMPARE(ui.prompts().size(), 2);
    QCOMPARE(ui.prompts().at(0).title, QStringLiteral("信息"));
    const QRegularExpression keptAt(
        QStringLiteral("\\n数据已保存在文件“(.+)”中，"
                       "可用能打开该文件的程序打开，或复制到其他计算机上打开。$"));
    QStringList kept;
    // Each message starts with that export's own text, and its last line names the kept file,
    // which must exist and be non-empty.
    for (const auto &[prompt, lead] :
        { std::pair { 0, "系统提示：无法链结Excel，请确认是否安装！" },
            std::pair { 1, "  数据传输失败！  " } }) {
        const QString text = ui.prompts().at(prompt).text;
        QVERIFY2(text.startsWith(QString::fromUtf8(lead)), qPrintable(text));
        const QRegularExpressionMatch match = keptAt.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        kept << match.captured(1);
        QVERIFY(QFileInfo(kept.last()).size() > 0);
    }
    QVERIFY(
        kept.at(0).endsWith(QLatin1String(".xlsx")) && kept.at(1).endsWith(QLatin1String(".odt")));
    // A sheet or a document that cannot be written: the export's own words, and under
    // them the file and the real reason; nothing is said to be saved.
    const QString missing = tree.root() + QStringLiteral("no-such-dir");
    // A folder that does not exist makes writing fail, so the message names the intended file and
    // the reason.
    QVERIFY(!ExportGridToExcel(&grid, missing));
    QVERIFY(!ExportGridToWord(&grid, missing));
    QCOMPARE(ui.prompts().at(2).title, QStringLiteral("系统提示"));
    for (const auto &[prompt, lead, suffix] :
        { std::tuple { 2, "  数据传输失败，请确认OLE EXCEL是否运行中！", "xlsx" },
            std::tuple { 3, "  数据传输失败！  ", "odt" } }) {
        const QRegularExpression notWritten(
            QStringLiteral("^%1\\n文件“%2/grid[^”/]+\\.%3”写不进去，它所在的文件夹不存在。$")
                .arg(QRegularExpression::escape(QString::fromUtf8(lead)),
                    QRegularExpression::escape(missing), QString::fromLatin1(suffix)));
        const QString text = ui.prompts().at(prompt).text;
        QVERIFY2(notWritten.match(text).hasMatch(), qPrintable(text));
    }
    setDocumentOpener({});

    // The opened exports go at the next start; those kept for the operator stay.
    const QDir temp(tree.state().TempDir);
    const QStringList exports { QStringLiteral("grid*.xlsx"), QStringLiteral("grid*.odt") };
    // Only the two opened exports have grid* names here; the kept files have other names.
    QCOMPARE(temp.entryList(exports, QDir::Files).size(), 2);
    const QStringList others = temp.entryList(QDir::Files).filter(QStringLiteral("tsgtmp"));
    // Removes the grid* exports and leaves the other tsgtmp files, shown by comparing the list
    // before and after.
    removeGridExports(tree.state().TempDir);
    QVERIFY(temp.entryList(exports, QDir::Files).isEmpty());
    QCOMPARE(temp.entryList(QDir::Files).filter(QStringLiteral("tsgtmp")), others);
    // The kept files are removed by hand so the launcher case below starts from a clean folder.
    for (const QString &file : std::as_const(kept))
        QVERIFY(QFile::remove(file));

    // The desktop's launcher finds no program and says so only by its exit status, after
    // the export handed the file over: the same messages come, and the file goes.
    const test::FakeLauncher launcher("exit 3");
    ui.clear();
    // With the launcher, the export hands the file over and returns true. The failure only arrives
    // later as an exit status, so the messages are waited for with QTRY_COMPARE.
    QVERIFY(ExportGridToExcel(&grid, tree.state().TempDir));
    QVERIFY(ExportGridToWord(&grid, tree.state().TempDir));
    QTRY_COMPARE(ui.texts().size(), 2);
    const QStringList told = ui.texts();
    QCOMPARE(
        told.filter(QStringLiteral("系统提示：无法链结Excel，请确认是否安装！\n数据已保存在文件"))
            .size(),
        1);
    QCOMPARE(told.filter(QStringLiteral("  数据传输失败！  \n数据已保存在文件")).size(), 1);
    // After that late failure, no grid* file is left. Two files under the kept-file name pattern
    // remain, one for each export.
    QVERIFY(temp.entryList(exports, QDir::Files).isEmpty());
    QCOMPARE(temp.entryList({ QStringLiteral("导出数据-*") }, QDir::Files).size(), 2);
}

QTEST_MAIN(TestGridColumns)
#include "tst_grid_columns.moc"
