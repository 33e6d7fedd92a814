/*
 * Tests the three print-settings dialogs for lists (the list dialog, the grid dialog and the
 * date-range dialog) against a fixture table of 61 books, each with 2 volumes at 1234.5. Each test
 * gets a fresh tree from init, builds a grid over the fixture, drives the dialog through its
 * buttons and ticks, and then checks the columns it offers, the document it builds, or the lines
 * it leaves in the settings file. The free functions tested alongside are the pieces the dialogs
 * use: page settings, saved layouts, the width of a new column and the date-range query.
 */
#include "shell/date_range_print_dialog.h"
#include "shell/grid_print_dialog.h"
#include "shell/list_print_dialog.h"

#include "page_fit.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/office_export.h"
#include "platform/sql_query.h"
#include "platform/statement_progress.h"
#include "platform/table_schema.h"
#include "shell/keyed_list_model.h"
#include "test_tree.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::report;
using lectora::test::fitsPageWidth;

// Registers the column list with Qt's metatype system so it can be held in a QVariant, as test
// data and QCOMPARE diagnostics need.
Q_DECLARE_METATYPE(QList<PrintColumn>)

namespace {

// A fixture table of books with its dictionary rows.
void makeFixture(QSqlDatabase db)
{
    // Mey is AUTOINCREMENT, so it follows insertion order; ListWindow's ORDER BY Mey therefore
    // yields rows 1 to 61 in the order they were inserted.
    execSql(db,
        "CREATE TABLE TSG_FIX (Mey INTEGER PRIMARY KEY AUTOINCREMENT, FIXTM TEXT, "
        "FBS INTEGER, DJ REAL, YSRQ TEXT)");
    // Dictionary rows describing the fixture's fields. The type letters drive formatting: the list
    // test expects YSRQ, marked D, to be centred. The Chinese names are the titles the dialogs
    // offer.
    const QList<QVariantList> dictionary {
        { 9001, "FIXTM", "A", 40, "正题名" },
        { 9002, "FBS", "I", 0, "册数" },
        { 9003, "DJ", "$", 0, "单价" },
        { 9004, "YSRQ", "D", 0, "验收日期" },
    };
    // Each QVariantList binds, in order, to the five placeholders: key, field, type, length and
    // name.
    for (const QVariantList &row : dictionary)
        execSql(db,
            "INSERT INTO fsysdata (KEY, Fsystem, Ftable, Ffield, Ftype, Flength, Fdec, Fcname) "
            "VALUES (?, 'TSG', 'TSG_FIX', ?, ?, ?, 0, ?)",
            row);
    // Row n (1-based) has title 书名n, FBS 2, DJ 1234.5, and a date of 2024-03-01 plus n - 1 days.
    // This gives the totals the tests expect: FBS 61 × 2 = 122, and DJ 61 × 1234.5 = 75,304.50.
    for (int i = 0; i < 61; ++i)
        execSql(db, "INSERT INTO TSG_FIX (FIXTM, FBS, DJ, YSRQ) VALUES (?, ?, ?, ?)",
            { QStringLiteral("书名%1").arg(i + 1), 2, 1234.5,
                QDate(2024, 3, 1).addDays(i).toString("yyyy-MM-dd") });
}

// A list window's grid over the fixture.
struct ListWindow
{
    // Declared before grid so it is destroyed after it: members die in reverse order, so the view
    // never outlives its model.
    QSqlQueryModel model;
    // The view the dialogs read column order and widths from; it is never shown.
    QTableView grid;

    // The default statement yields the fixture's four columns in insertion order. Callers may pass
    // another statement with fewer columns.
    explicit ListWindow(QSqlDatabase db,
        const QString &sql
        = QStringLiteral("SELECT FIXTM, FBS, DJ, YSRQ FROM TSG_FIX ORDER BY Mey"))
    {
        // The query runs at once on the given connection; a failing statement leaves the model
        // with no columns, so no titles are set.
        model.setQuery(sql, db);
        // Titles are matched to columns by position, so they assume the default statement's column
        // order.
        const QStringList titles { "正题名", "册数", "单价", "验收日期" };
        // Stops at whichever runs out first: the model's columns or the four titles.
        for (int i = 0; i < model.columnCount() && i < titles.size(); ++i)
            model.setHeaderData(i, Qt::Horizontal, titles.at(i));
        // Set after the titles so the view's header shows them from the start.
        grid.setModel(&model);
    }
};

// Lists the texts of a dialog's field list, in list order. With tickedOnly, it keeps only checked
// items.
QStringList itemTexts(const QListWidget *list, bool tickedOnly)
{
    // Starts empty, so an empty list or no ticked items gives an empty list to compare against.
    QStringList texts;
    // Walks items by index. An item is kept when all are wanted, or when its check state is
    // exactly Checked.
    for (int i = 0; i < list->count(); ++i) {
        if (!tickedOnly || list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    }
    // Returned in list order, not tick order; columnFields gives tick order.
    return texts;
}

// Fields of the dialog's print columns, in print order, which follows the order of ticking.
QStringList columnFields(const PrintSettingsDialog &dialog)
{
    // The dialog's printColumns() decides the order; this only projects each column to its field.
    QStringList fields;
    // Iterates a temporary list by const reference; the temporary lives until the loop ends.
    for (const PrintColumn &c : dialog.printColumns())
        fields << c.field;
    // Empty when nothing is ticked, which lets tests compare against an empty list.
    return fields;
}

// Returns the first item on the page with this name, or null. The pointer aims into page.items and
// is valid only while that page lives.
const DocItem *named(const DocPage &page, const QString &name)
{
    // Linear search; if two items share a name, the first wins.
    for (const DocItem &item : page.items) {
        if (item.name == name)
            return &item;
    }
    // Null tells a caller the item was not laid out, as the tests of a missing total line expect.
    return nullptr;
}

// The text of a named item. A missing item gives "<no name>", so a QCOMPARE prints what was
// missing instead of dereferencing null.
QString textOf(const DocPage &page, const QString &name)
{
    // Reuses named, so the first item with the name is the one read.
    const DocItem *item = named(page, name);
    // The placeholder cannot equal any expected text, so a missing item always fails the
    // comparison.
    return item ? item->text : QStringLiteral("<no %1>").arg(name);
}

} // namespace

// Each slot runs between init and cleanup, so every test starts from a new tree, a new fixture and
// an empty scripted interaction.
class TestListPrint : public QObject
{
    Q_OBJECT
private slots:
    // Builds the per-test tree and fixture; runs before each slot.
    void init();
    // Tears down the interaction and tree after each slot.
    void cleanup();

    // Defaults of page settings, then one save and read back through the settings file.
    void settingsDefaultsAndRoundTrip();
    // Parsing and writing the "FIELD;width^" layout string.
    void columnsFromASavedLayout();
    // Table of display widths and titles with the width expected for each.
    void newColumnWidth_data();
    // Runs newPrintColumnWidth over each data row.
    void newColumnWidth();

    // The list dialog's controls before anything is saved.
    void listDialogFirstUse();
    // Ticking, clearing, rejecting and closing the list dialog, then the saved lines and the
    // document built from them.
    void listDialogTicksAndKeepsOnlyOnClose();
    // The custom paper size and orientation in the built document.
    void listDialogCustomPaper();
    // Repeated preview clicks share one preview window.
    void listDialogPreviewOnce();
    // A missing table refuses the dialog; a table in the work database opens it.
    void listDialogMissingTable();
    // Excel and Word exports from all three dialogs.
    void listDialogExports();

    // The grid dialog saves its layout as soon as it previews.
    void gridDialogSavesOnPreview();
    // "全选" then "清除" in the grid dialog, then what closing saves.
    void gridDialogAllAndClear();
    // Page-width checks with a column widened past the page.
    void gridDialogColumnsFitThePage();
    // A saved field the caller's rows lack stops the preview.
    void gridDialogMissingField();
    // The four combinations of dialog kind and model kind.
    void measuringReadsBoundedRows_data();
    // Counts table reads for two list lengths.
    void measuringReadsBoundedRows();

    // Date ranges with the titles each should select.
    void rangeSelection_data();
    // The dictionary fields and the rows of a range query.
    void rangeSelection();
    // The range dialog's defaults and its report over a month and over an empty range.
    void rangeDialogReport();
    // The range dialog keeps its title and layout only when closed.
    void rangeDialogKeepsOnlyOnClose();

    // Each dialog kind with two save failures.
    void failedSaveIsTold_data();
    // Closing a dialog when the settings file cannot be saved cleanly.
    void failedSaveIsTold();

private:
    // Owned so each test can replace it; cleanup resets it.
    std::unique_ptr<test::TestTree> m_tree;
    // Answers prompts and dialogs, and records what the code under test told the operator.
    std::unique_ptr<test::ScriptedInteraction> m_ui;
};

// Runs before each test slot, so no test sees another's settings or rows.
void TestListPrint::init()
{
    // A new tree gives each test its own database and settings file.
    m_tree = std::make_unique<test::TestTree>();
    m_tree->openAsSuperUser();
    // The range dialog starts both of its dates at this work date, as rangeDialogReport checks
    // (2024-03-10).
    m_tree->state().WorkDate = QDate(2024, 3, 10);
    // Needs the opened database, so it comes after openAsSuperUser.
    makeFixture(m_tree->db());
    // Created after the tree, so prompts recorded start empty for each test.
    m_ui = std::make_unique<test::ScriptedInteraction>();
}

// Destroys in reverse order of creation.
void TestListPrint::cleanup()
{
    // The interaction goes first, while the tree it was created beside still exists.
    m_ui.reset();
    // Drops the tree before the next test's init builds another.
    m_tree.reset();
}

// With nothing saved, read gives the defaults: 30 rows a page, margin 10, paper index 13 with the
// stored size 297 × 420, portrait, and the caller's title. A layout written with addTo(..., false)
// then reads back typed: 25 rows, custom paper 210 × 420 (the width changed, the height kept),
// landscape.
void TestListPrint::settingsDefaultsAndRoundTrip()
{
    // Reads the tree's settings file, which init has left without a FORMX section.
    IniFile ini(m_tree->state().settingsFile());
    // The third argument becomes the title only when none is saved.
    const PrintPageSettings fresh = PrintPageSettings::read(ini, "FORMX", "图书清单");
    QCOMPARE(fresh.rowsPerPage, QStringLiteral("30"));
    QCOMPARE(fresh.leftMargin, QStringLiteral("10"));
    QCOMPARE(fresh.paperIndex, 13);
    QCOMPARE(fresh.paperWidth, QStringLiteral("297"));
    QCOMPARE(fresh.paperHeight, QStringLiteral("420"));
    QCOMPARE(fresh.title, QStringLiteral("图书清单"));
    QCOMPARE(fresh.orientation, 0);
    QCOMPARE(fresh.fieldName, QString());

    // Starts from the defaults so the unchanged height, 420, is also written.
    PrintPageSettings s = fresh;
    s.rowsPerPage = "25";
    s.paperIndex = 27;
    s.paperWidth = "210";
    s.orientation = 1;
    s.fieldName = "FIXTM;200^FBS;60^";
    IniChanges changes;
    // The false argument leaves the title out, as the check of RPTTITLE below shows.
    s.addTo(changes, "FORMX", false);
    // The changes reach the file only through this write.
    ini.write(changes);
    QVERIFY(!ini.valueExists("FORMX", "RPTTITLE")); // the grid dialog keeps no title
    // PAGEHEIGTH is the key the settings keep the height under, as spelled.
    QCOMPARE(ini.readString("FORMX", "PAGEHEIGTH"), QStringLiteral("420"));
    // Lowercase "formx" finds the FORMX section; the title argument "x" is unused because a
    // title... rather, because the section already holds its other settings and the checks here
    // read only those.
    const PrintPageSettings back = PrintPageSettings::read(ini, "formx", "x");
    // The typed accessors parse the stored strings: "25" gives 25 and orientation 1 gives
    // Landscape.
    QCOMPARE(back.rowsPerPageValue(), 25);
    QCOMPARE(back.customPaperMm(), QSizeF(210, 420));
    QCOMPARE(back.orientationValue(), Orientation::Landscape);
    QCOMPARE(back.fieldName, s.fieldName);
}

// Fields are matched to the offered columns regardless of case; a match keeps the layout's
// spelling and width and takes the offered title, and the layout's order is kept.
void TestListPrint::columnsFromASavedLayout()
{
    // Offered columns: field, title, and display width.
    const QList<OfferedColumn> offered { { "FIXTM", "正题名", 40 }, { "FBS", "册数", 11 },
        { "DJ", "单价", 10 } };
    // A field the grid no longer shows is dropped; the others keep their widths and order.
    QCOMPARE(printColumnsFromLayout("DJ;90^GONE;50^fixtm;210^", offered),
        (QList<PrintColumn> { { "DJ", "单价", 90 }, { "fixtm", "正题名", 210 } }));
    // Writing a layout back appends "FIELD;width^" for each column in order, with nothing between
    // entries.
    QCOMPARE(printColumnsLayout({ { "DJ", "单价", 90 }, { "FIXTM", "正题名", 210 } }),
        QStringLiteral("DJ;90^FIXTM;210^"));
}

// The rows expect 8 pixels per display character (40 gives 320). A Chinese title counts 16 a
// character (4 gives 64, beating 2 × 8 = 16). A field not in the rows takes the "missing" width
// the caller passes. With display width 100 (800), the expected width is 550, under the 600 passed
// as the grid width.
void TestListPrint::newColumnWidth_data()
{
    QTest::addColumn<int>("displayWidth");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("inRows");
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("width");
    QTest::newRow("display width wins") << 40 << "正题名" << true << 60 << 320;
    QTest::newRow("a Chinese title counts 16 a character") << 2 << "验收日期" << true << 60 << 64;
    QTest::newRow("not in the rows: list dialog") << 40 << "正题名" << false << 60 << 60;
    QTest::newRow("not in the rows: grid dialog") << 40 << "正题名" << false << 120 << 120;
    QTest::newRow("wider than the grid") << 100 << "摘要" << true << 60 << 550;
}

// The third member of the column is the display width and the fourth says whether the field is in
// the rows. 600 is the width the result must stay within.
void TestListPrint::newColumnWidth()
{
    QFETCH(int, displayWidth);
    QFETCH(QString, title);
    QFETCH(bool, inRows);
    QFETCH(int, missing);
    QFETCH(int, width);
    QCOMPARE(newPrintColumnWidth({ "F", title, displayWidth, inRows }, missing, 600), width);
}

// On first use the dialog shows the defaults that settingsDefaultsAndRoundTrip reads: 30 rows,
// margin 10, paper index 13, portrait and the caller's title. It offers all four grid columns with
// none ticked. Index 27 of the 29 papers enables the width and height edits, which are off for a
// listed paper.
void TestListPrint::listDialogFirstUse()
{
    ListWindow list(m_tree->db());
    ListPrintDialog dialog({ "FORMTEST", &list.grid, &list.model, "图书清单", "TSG_FIX" },
        m_tree->state(), m_tree->db());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打印设置"));
    QCOMPARE(dialog.MaskEdiths->value(), 30);
    QCOMPARE(dialog.MaskEditzbj->value(), 10);
    QCOMPARE(dialog.ComboBoxzz->currentIndex(), 13);
    QCOMPARE(dialog.ComboBoxzz->currentText(), QStringLiteral("B5 182x257 毫米"));
    // 29 entries; index 27 is the one the custom-size edits follow.
    QCOMPARE(dialog.ComboBoxzz->count(), 29);
    QVERIFY(!dialog.MaskEditkd->isEnabled());
    QVERIFY(dialog.RadioPortrait->isChecked());
    QCOMPARE(dialog.Edittitle->text(), QStringLiteral("图书清单"));
    QCOMPARE(itemTexts(dialog.CheckListBoxzd, false),
        (QStringList { "正题名", "册数", "单价", "验收日期" }));
    QCOMPARE(itemTexts(dialog.CheckListBoxzd, true), QStringList());
    QVERIFY(dialog.printColumns().isEmpty());
    dialog.ComboBoxzz->setCurrentIndex(27);
    QVERIFY(dialog.MaskEditkd->isEnabled() && dialog.MaskEditgd->isEnabled());
    // Only when this variable names a file does the test show the dialog and save a picture of it
    // with two columns ticked.
    const QString png = qEnvironmentVariable("LECTORA_DIALOG_PNG");
    if (!png.isEmpty()) {
        dialog.setTick(0, true);
        dialog.setTick(2, true);
        dialog.show();
        // Grabbing before the window is exposed could save an unpainted image.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.grab().save(png);
    }
}

// Print columns follow tick order, not grid order: ticking 2 then 0 gives DJ then FIXTM. The close
// box keeps nothing, while the close button saves the layout, rows, title, paper index and
// orientation. After "全选", unticking column 0 makes fbs first, so the 111 set on column 0 is saved
// as fbs's width. A new dialog then rebuilds its columns from those lines.
void TestListPrint::listDialogTicksAndKeepsOnlyOnClose()
{
    ListWindow list(m_tree->db());
    const ListPrintParams params { "FORMTEST", &list.grid, &list.model, "图书清单", "TSG_FIX" };
    // Opened once; each check below reads the file as the dialogs left it.
    IniFile ini(m_tree->state().settingsFile());
    {
        ListPrintDialog dialog(params, m_tree->state(), m_tree->db());
        dialog.setTick(2, true);
        dialog.setTick(0, true);
        QCOMPARE(columnFields(dialog), (QStringList { "DJ", "FIXTM" }));
        // A text column starts as wide as its widest value, at most kTextStartWidth.
        QVERIFY(dialog.printColumns().at(1).width <= kTextStartWidth);
        // 8 × 6 is the smallest start width accepted here for the title column.
        QVERIFY(dialog.printColumns().at(1).width >= 8 * 6);
        dialog.setTick(2, false);
        QCOMPARE(columnFields(dialog), QStringList { "FIXTM" });
        // "清除" then ticking the last column of the grid.
        dialog.ButtonClear->click();
        QVERIFY(dialog.printColumns().isEmpty());
        dialog.setTick(3, true);
        dialog.setTick(1, true);
        QCOMPARE(columnFields(dialog), (QStringList { "YSRQ", "FBS" }));
        dialog.DBGriddysz->setColumnWidth(0, 111);
        dialog.reject(); // the window's close box keeps nothing
    }
    // The rejected dialog wrote not even an empty section.
    QVERIFY(!ini.sectionExists("FORMTEST"));
    {
        ListPrintDialog dialog(params, m_tree->state(), m_tree->db());
        dialog.ButtonAll->click();
        // After "全选" the fields come in lowercase, and the saved layout below keeps that spelling.
        QCOMPARE(columnFields(dialog), (QStringList { "fixtm", "fbs", "dj", "ysrq" }));
        QCOMPARE(itemTexts(dialog.CheckListBoxzd, true).size(), 4);
        dialog.setTick(0, false);
        // The print grid's column 0 is fbs now that fixtm is unticked.
        dialog.DBGriddysz->setColumnWidth(0, 111);
        // 25 rows a page gives the three pages of the next dialog: 61 = 25 + 25 + 11.
        dialog.MaskEdiths->setValue(25);
        dialog.Edittitle->setText("新书通报");
        dialog.ButtonClose->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // "全选" sized each column by its values: the saved widths are those.
    QVERIFY(ini.readString("FORMTEST", "FIELDNAME").startsWith(QStringLiteral("fbs;111^dj;")));
    QCOMPARE(ini.readString("FORMTEST", "PAGENUMBER"), QStringLiteral("25"));
    QCOMPARE(ini.readString("FORMTEST", "RPTTITLE"), QStringLiteral("新书通报"));
    // Index 13 and orientation 0 were never changed, but closing saves them too.
    QCOMPARE(ini.readInteger("FORMTEST", "PAGEINDEX", -1), 13);
    QCOMPARE(ini.readInteger("FORMTEST", "PRINTFX", -1), 0);
    {
        // This dialog reads only what the previous close saved.
        ListPrintDialog dialog(params, m_tree->state(), m_tree->db());
        QCOMPARE(columnFields(dialog), (QStringList { "fbs", "dj", "ysrq" }));
        QCOMPARE(dialog.printColumns().at(0).width, 111);
        QCOMPARE(
            itemTexts(dialog.CheckListBoxzd, true), (QStringList { "册数", "单价", "验收日期" }));
        const Document doc = dialog.buildDocument();
        QCOMPARE(doc.pageCount(), 3); // 25, 25, 11
        QCOMPARE(doc.pageAt(2).rows.size(), 11);
        QCOMPARE(textOf(doc.pageAt(0), "qrlabelTitle"), QStringLiteral("新书通报"));
        // 61 × 1234.5 = 75,304.50, shown on the last page with thousands separators and two
        // decimals.
        QCOMPARE(textOf(doc.pageAt(2), "sumdj"), QStringLiteral("75,304.50"));
        // 61 rows × 2 volumes = 122.
        QCOMPARE(textOf(doc.pageAt(2), "sumfbs"), QStringLiteral("122"));
        QCOMPARE(textOf(doc.pageAt(2), "total"), QStringLiteral("合  计"));
        // The date column is centred: the dictionary says it is a date.
        QVERIFY(named(doc.pageAt(0), "qrdbtextysrq")->alignment & Qt::AlignHCenter);
    }
    {
        // The form without sums: the same rows, no sums and no total line.
        ListPrintParams plain = params;
        // Turns off the sums; rows still split 25, 25, 11 from the saved settings.
        plain.ListPrintSums = false;
        // Built from the same saved section, so the saved layout and the 25 rows a page still
        // apply.
        ListPrintDialog dialog(plain, m_tree->state(), m_tree->db());
        const Document doc = dialog.buildDocument();
        QCOMPARE(doc.pageAt(2).rows.size(), 11);
        QVERIFY(!named(doc.pageAt(2), "total"));
        QVERIFY(!named(doc.pageAt(2), "sumdj"));
    }
}

// Paper index 27 takes its size from the width and height edits. Landscape swaps the page to 297 ×
// 210 while paperMm stays as entered. Switching back to index 9 gives a paper of 210 × 297 without
// the edits.
void TestListPrint::listDialogCustomPaper()
{
    // Each dialog here sees the fresh settings init left, so nothing saved affects the paper.
    ListWindow list(m_tree->db());
    ListPrintDialog dialog({ "FORMTEST", &list.grid, &list.model, "图书清单", "TSG_FIX" },
        m_tree->state(), m_tree->db());
    // One ticked column, so the built document has something to lay out.
    dialog.setTick(0, true);
    dialog.ComboBoxzz->setCurrentIndex(27);
    dialog.MaskEditkd->setText("210");
    dialog.MaskEditgd->setText("297");
    Document doc = dialog.buildDocument();
    QCOMPARE(doc.page.paperMm, QSizeF(210, 297));
    QCOMPARE(doc.page.pageLayout().orientation(), QPageLayout::Portrait);
    dialog.RadioLandscape->setChecked(true);
    dialog.MaskEditzbj->setValue(20);
    doc = dialog.buildDocument();
    // pageSizeMm reflects orientation; paperMm, checked earlier, does not.
    QCOMPARE(doc.page.pageSizeMm(), QSizeF(297, 210));
    // The margin edit feeds the document's left margin directly in millimetres.
    QCOMPARE(doc.page.marginsMm.left(), 20.0);
    dialog.ComboBoxzz->setCurrentIndex(9);
    QCOMPARE(dialog.buildDocument().page.paperMm, QSizeF(210, 297));
}

// The preview is a child of the dialog. A second click while it is open reuses that window. After
// it closes, the next click makes a new one.
void TestListPrint::listDialogPreviewOnce()
{
    // The default 30 rows a page over 61 rows gives the 3 pages counted below.
    ListWindow list(m_tree->db());
    ListPrintDialog dialog({ "FORMTEST", &list.grid, &list.model, "图书清单", "TSG_FIX" },
        m_tree->state(), m_tree->db());
    dialog.setTick(0, true);
    dialog.ButtonPreview->click();
    const QList<ReportPreviewWindow *> previews = dialog.findChildren<ReportPreviewWindow *>();
    QCOMPARE(previews.size(), 1);
    // 61 rows at the default 30 a page: 30, 30, 1.
    QCOMPARE(previews.at(0)->pageCount(), 3);
    QVERIFY(previews.at(0)->isVisible());
    // The preview lays out the page it shows, not the whole list.
    const Document &shown = previews.at(0)->document();
    // Pages are laid out on demand: none are held until one is shown.
    QVERIFY(shown.onDemand && shown.pages.isEmpty());
    previews.at(0)->lastPage();
    // After going to the last page, two pages are held.
    QCOMPARE(shown.onDemand->heldPages(), 2);
    // Again while it is open: the same window comes to the front.
    dialog.setTick(1, true);
    dialog.ButtonPreview->click();
    QCOMPARE(dialog.findChildren<ReportPreviewWindow *>().size(), 1);
    previews.at(0)->close();
    // QTRY waits because the closed window is removed from the children only once events are
    // processed.
    QTRY_COMPARE(dialog.findChildren<ReportPreviewWindow *>().size(), 0);
    dialog.ButtonPreview->click();
    QCOMPARE(dialog.findChildren<ReportPreviewWindow *>().size(), 1);
}

// Without a dialog script, run must return Rejected after one error prompt naming the table. After
// the table is made in TSGTMP, a script that accepts only the dialog named Formtsgtscxsz makes run
// return Accepted, which shows that dialog opened.
void TestListPrint::listDialogMissingTable()
{
    // The grid stays over TSG_FIX; only the named table differs between the two calls.
    ListWindow list(m_tree->db());
    // No dialog script: the dialog must not open.
    const int result
        = ListPrintDialog::run({ "FORMTEST", &list.grid, &list.model, "图书清单", "TMPNOSUCH" },
            m_tree->state(), m_tree->db(), nullptr);
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(m_ui->prompts().size(), 1);
    QVERIFY(m_ui->prompts().at(0).text.contains("TMPNOSUCH"));
    QCOMPARE(m_ui->prompts().at(0).icon, MessageIcon::Error);

    // A result table in the work database is found there.
    execSql(m_tree->db(), "CREATE TABLE TSGTMP.TMPRESULT (Mey INTEGER PRIMARY KEY, FIXTM TEXT)");
    // The script answers each dialog it is handed: Accepted only for the one with this object
    // name.
    m_ui->onDialog([](QDialog &dialog) {
        return dialog.objectName() == "Formtsgtscxsz" ? int(QDialog::Accepted)
                                                      : int(QDialog::Rejected);
    });
    QCOMPARE(ListPrintDialog::run({ "FORMTEST", &list.grid, &list.model, "图书清单", "TMPRESULT" },
                 m_tree->state(), m_tree->db(), nullptr),
        int(QDialog::Accepted));
}

// The opener is replaced by one that records each file instead of opening it, and is reset to
// empty before the checks. Four exports give four files, in call order: Excel and Word from the
// list dialog, then Excel from the grid and range dialogs.
void TestListPrint::listDialogExports()
{
    QStringList opened;
    // Returns true so each export proceeds as if the file opened.
    setDocumentOpener([&opened](const QString &file) {
        opened << file;
        return true;
    });
    ListWindow list(m_tree->db());
    ListPrintDialog dialog({ "FORMTEST", &list.grid, &list.model, "图书清单", "TSG_FIX" },
        m_tree->state(), m_tree->db());
    dialog.setTick(0, true);
    dialog.setTick(2, true);
    dialog.exportToExcel();
    dialog.exportToWord();
    GridPrintDialog grid(
        { "TSGCBS", &list.grid, &list.model, "出版社清单" }, m_tree->state(), m_tree->db());
    grid.setTick(1, true);
    grid.exportToExcel();
    DateRangePrintDialog range(
        { "Formtsgdzyy", "TSG_FIX", "YSRQ", "YSRQ" }, m_tree->state(), m_tree->db());
    range.setTick(2, true);
    range.exportToExcel();
    // Reset before the checks, so a failed check does not leave later tests with this recorder.
    setDocumentOpener({});
    QCOMPARE(opened.size(), 4);
    // The first export was written into the tree's temporary directory.
    QVERIFY(QDir(m_tree->state().TempDir).exists(QFileInfo(opened.at(0)).fileName()));
    for (int i : { 0, 2, 3 })
        QVERIFY(opened.at(i).endsWith(".xlsx"));
    // The Word export is written in the .odt format.
    QVERIFY(opened.at(1).endsWith(".odt"));
    for (const QString &file : opened)
        QVERIFY(QFileInfo(file).size() > 0);
    // No prompt was raised by any of the four exports.
    QVERIFY(m_ui->prompts().isEmpty());
}

// The grid dialog has no title edit; its report takes the caller's title. A preview saves the
// layout at once, without RPTTITLE. The count column is 32 wide: its title, two Chinese characters
// at 16, beats "122" at 3 × 8 = 24. FormActivate reloads the saved layout over unsaved unticking.
void TestListPrint::gridDialogSavesOnPreview()
{
    ListWindow list(m_tree->db());
    // A grid dialog needs no table name, unlike the list dialog's params.
    const GridPrintParams params { "TSGCBS", &list.grid, &list.model, "出版社清单" };
    IniFile ini(m_tree->state().settingsFile());
    {
        GridPrintDialog dialog(params, m_tree->state(), m_tree->db());
        QVERIFY(!dialog.Edittitle);
        dialog.setTick(0, true);
        dialog.setTick(1, true);
        // A count as wide as its widest value, its sum included, or its title.
        QCOMPARE(dialog.printColumns().at(1).width, 8 * 4);
        // Nothing is saved by ticking alone.
        QVERIFY(!ini.sectionExists("TSGCBS"));
        dialog.ButtonPreview->click();
        // Kept at once, without the title.
        QCOMPARE(ini.readString("TSGCBS", "FIELDNAME"),
            QStringLiteral("FIXTM;%1^FBS;32^").arg(dialog.printColumns().at(0).width));
        QVERIFY(!ini.valueExists("TSGCBS", "RPTTITLE"));
        ReportPreviewWindow *preview = dialog.findChild<ReportPreviewWindow *>();
        QVERIFY(preview);
        const Document &doc = preview->document();
        // 61 rows at the default 30 a page: 30, 30, 1.
        QCOMPARE(doc.pageCount(), 3); // 30 rows a page by default
        QCOMPARE(doc.pageAt(0).rows.size(), 30);
        // The default paper index 13 gives 182 × 257 mm.
        QCOMPARE(doc.page.paperMm, QSizeF(182, 257));
        QCOMPARE(textOf(doc.pageAt(0), "qrlabelTitle"), QStringLiteral("出版社清单"));
        // Header labels sit 66 units below the top margin here; the range dialog's are 62.
        QCOMPARE(named(doc.pageAt(0), "qrlabelFIXTM")->rect.top(), mmToUnits(10) + 66);
        // The grid dialog's total line reads 总  计, where the list dialog's reads 合  计.
        QCOMPARE(textOf(doc.pageAt(2), "total"), QStringLiteral("总  计"));
        QCOMPARE(textOf(doc.pageAt(2), "sumFBS"), QStringLiteral("122"));

        // Unsaved changes give way to what was saved when the dialog is active again.
        dialog.setTick(1, false);
        // Called directly, as the dialog would on being activated again.
        dialog.FormActivate();
        QCOMPARE(columnFields(dialog), (QStringList { "FIXTM", "FBS" }));
        QCOMPARE(itemTexts(dialog.CheckListBoxzd, true), (QStringList { "正题名", "册数" }));
    }
}

// Runs every pair of dialog kind and model kind, four rows in all.
void TestListPrint::measuringReadsBoundedRows_data()
{
    QTest::addColumn<bool>("listDialog");
    QTest::addColumn<bool>("keyed");
    for (bool listDialog : { true, false })
        for (bool keyed : { true, false })
            QTest::addRow(
                "%s dialog, %s list", listDialog ? "list" : "grid", keyed ? "keyed" : "query")
                << listDialog << keyed;
}

// Opening the dialog and "全选" and "清除" read the same few rows of a list of a thousand
// rows and of one of twenty thousand: never the list to its end, per column or at all.
void TestListPrint::measuringReadsBoundedRows()
{
    // Chooses which dialog's measuring is counted.
    QFETCH(bool, listDialog);
    // Chooses between a keyed model and a plain query model.
    QFETCH(bool, keyed);
    // One count per list length, so the two lengths can be compared.
    QList<int> readsPerLength;
    // Rows are refilled for each length, so both runs start from the same empty table.
    for (int rows : { 1000, 20000 }) {
        // Clears the previous length's rows; Mey keeps counting, but ORDER BY Mey only needs
        // order.
        execSql(m_tree->db(), "DELETE FROM TSG_FIX");
        // The recursive CTE inserts n rows in one statement, with FBS from 0 to 6 (i % 7).
        execSql(m_tree->db(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO TSG_FIX (FIXTM, FBS, DJ, YSRQ) "
            "SELECT '书名' || i, i % 7, 1.5, '2024-03-01' FROM n",
            { rows });
        // Declared inside the loop, so each length gets a new model and grid.
        KeyedListModel model(m_tree->db());
        const QString sql = "SELECT FIXTM, FBS, DJ, YSRQ FROM TSG_FIX ORDER BY Mey";
        // A keyed model pages its rows by rowid. The other reads a scrollable query.
        if (keyed)
            model.setStatement({ sql, {} }, { "rowid" });
        else
            model.setQuery(execScrollableSql(m_tree->db(), sql));
        QTableView grid;
        grid.setModel(&model);
        // Rows the model holds before the dialog, compared after to show the dialog fetched no
        // more.
        const int held = model.rowCount();
        int reads = 0;
        // Counts statements that touch the fixture table but not the dictionary, so reading field
        // types is not counted.
        setStatementListener([&](QStringView statement) {
            if (statement.contains(u"TSG_FIX") && !statement.contains(u"fsysdata"))
                ++reads;
        });
        // Clears the listener on any early return from a failed check; the explicit clear below
        // stops counting before the checks run.
        const auto stop = qScopeGuard([] { setStatementListener({}); });
        // Owned through the common base so the same button clicks drive both kinds.
        std::unique_ptr<PrintSettingsDialog> dialog;
        if (listDialog)
            dialog = std::make_unique<ListPrintDialog>(
                ListPrintParams { "FORMTEST", &grid, &model, "图书清单", "TSG_FIX" },
                m_tree->state(), m_tree->db());
        else
            dialog = std::make_unique<GridPrintDialog>(
                GridPrintParams { "TSGCBS", &grid, &model, "出版社清单" }, m_tree->state(),
                m_tree->db());
        // Opening, "全选", "清除", then "全选" again are all counted.
        dialog->ButtonAll->click();
        dialog->ButtonClear->click();
        dialog->ButtonAll->click();
        setStatementListener({});
        // "全选" after "清除" ticks all four columns again.
        QCOMPARE(dialog->printColumns().size(), 4);
        // A list read as a plain query model is not read on either.
        QCOMPARE(model.rowCount(), held);
        // Stored per length for the comparison after both runs.
        readsPerLength << reads;
    }
    // Equal counts for 1000 and 20000 rows show the reads do not grow with the list.
    QCOMPARE(readsPerLength.first(), readsPerLength.last());
    // At most one read per page of kMeasuredRows rows, plus one.
    QVERIFY2(readsPerLength.last() <= kMeasuredRows / KeyedListModel::kPageRows + 1,
        qPrintable(QString::number(readsPerLength.last())));
}

// "清除" unticks every field but keeps the list. Closing then saves FIELDNAME as an empty value, not
// as an absent key.
void TestListPrint::gridDialogAllAndClear()
{
    // Fresh settings: the dialog opens with nothing ticked.
    ListWindow list(m_tree->db());
    GridPrintDialog dialog(
        { "TSGCBS", &list.grid, &list.model, "出版社清单" }, m_tree->state(), m_tree->db());
    dialog.ButtonAll->click();
    QCOMPARE(columnFields(dialog), (QStringList { "FIXTM", "FBS", "DJ", "YSRQ" }));
    QCOMPARE(itemTexts(dialog.CheckListBoxzd, true).size(), 4);
    dialog.ButtonClear->click();
    QVERIFY(dialog.printColumns().isEmpty());
    QCOMPARE(itemTexts(dialog.CheckListBoxzd, false).size(), 4); // the list itself stays
    QCOMPARE(itemTexts(dialog.CheckListBoxzd, true), QStringList());
    dialog.ButtonClose->click();
    IniFile ini(m_tree->state().settingsFile());
    // The key exists, with an empty value.
    QVERIFY(ini.valueExists("TSGCBS", "FIELDNAME"));
    QCOMPARE(ini.readString("TSGCBS", "FIELDNAME"), QString());
}

// The publishers' list with every column ticked prints whole on its default paper; a
// column widened past the page is told in the dialog, and landscape paper takes it.
void TestListPrint::gridDialogColumnsFitThePage()
{
    // Reads the publishers' dictionary table, not the fixture.
    QSqlQueryModel model;
    model.setQuery("SELECT ISBN, CBS, CBD FROM TSG_D_CBS", m_tree->db());
    QTableView grid;
    grid.setModel(&model);
    // Three columns, all ticked by "全选", fit the default paper with no warning.
    GridPrintDialog dialog(
        { "TSGCBS", &grid, &model, "出版社清单" }, m_tree->state(), m_tree->db());
    dialog.ButtonAll->click();
    QCOMPARE(columnFields(dialog), (QStringList { "ISBN", "CBS", "CBD" }));
    QVERIFY(fitsPageWidth(dialog.buildDocument()));
    QVERIFY(dialog.widthWarning().isEmpty());

    // Columns past the page are refused with the note, never left off.
    const auto printsCbd = [&dialog] {
        // Builds a document and checks it fits the page and lays out the CBD label.
        const report::Document doc = dialog.buildDocument();
        return fitsPageWidth(doc)
            && std::any_of(doc.pageAt(0).items.cbegin(), doc.pageAt(0).items.cend(),
                [](const report::DocItem &item) { return item.name == "qrlabelCBD"; });
    };
    // Widening column 1 past the paper's 162 mm printable width raises the warning.
    dialog.DBGriddysz->setColumnWidth(1, 600);
    QVERIFY(dialog.widthWarning().contains("超出纸张可打印的 162 毫米"));
    // Printing is refused with the same warning told to the operator, and the label keeps showing
    // it.
    dialog.ButtonPrint->click();
    QCOMPARE(m_ui->texts(), QStringList { dialog.widthWarning() });
    QVERIFY(!dialog.LabelWidthWarning->text().isEmpty());
    // Landscape gives room again: the CBD column prints and the label clears.
    dialog.RadioLandscape->setChecked(true);
    QVERIFY(printsCbd());
    QVERIFY(dialog.LabelWidthWarning->text().isEmpty());
}

// The saved layout names FBS, which the grid offers but the caller's rows lack. The dialog still
// lists both fields. Preview tells the operator, naming FBS, and opens no preview window.
void TestListPrint::gridDialogMissingField()
{
    ListWindow list(m_tree->db());
    IniFile ini(m_tree->state().settingsFile());
    // Written before the dialog opens, so the dialog starts from this layout.
    ini.writeString("TSGCBS", "FIELDNAME", "FIXTM;200^FBS;60^");
    // The caller's rows lack a column the grid offers.
    QSqlQueryModel rows;
    // The caller's rows have only FIXTM, while the grid offers all four columns.
    rows.setQuery("SELECT FIXTM FROM TSG_FIX", m_tree->db());
    GridPrintDialog dialog(
        { "TSGCBS", &list.grid, &rows, "出版社清单" }, m_tree->state(), m_tree->db());
    QCOMPARE(columnFields(dialog), (QStringList { "FIXTM", "FBS" }));
    dialog.ButtonPreview->click();
    QCOMPARE(m_ui->prompts().size(), 1);
    QVERIFY(m_ui->prompts().at(0).text.contains("FBS"));
    QVERIFY(!dialog.findChild<ReportPreviewWindow *>());
}

// Date ranges and the titles each should select. Both ends count, and a start after the end or a
// range before every row selects nothing.
void TestListPrint::rangeSelection_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("titles");
    // Row n was taken in on 2024-03-01 plus n - 1 days.
    QTest::newRow("both ends included")
        << QDate(2024, 3, 2) << QDate(2024, 3, 4) << QStringList { "书名2", "书名3", "书名4" };
    QTest::newRow("one day") << QDate(2024, 3, 5) << QDate(2024, 3, 5) << QStringList { "书名5" };
    QTest::newRow("start after end") << QDate(2024, 3, 6) << QDate(2024, 3, 5) << QStringList();
    QTest::newRow("before all") << QDate(2020, 1, 1) << QDate(2024, 2, 29) << QStringList();
}

// rangePrintFields lists the table's dictionary fields in dictionary order. selectRangeRows
// returns the rows whose YSRQ lies within the range. A field name not in the dictionary throws
// DbError before any statement runs, so the table survives.
void TestListPrint::rangeSelection()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, titles);
    // Read from the fsysdata rows makeFixture added for TSG_FIX.
    const QList<RangePrintField> fields = rangePrintFields(m_tree->db(), "TSG_FIX");
    QStringList names;
    for (const RangePrintField &f : fields)
        names << f.field;
    QCOMPARE(names, (QStringList { "DJ", "FBS", "FIXTM", "YSRQ" })); // dictionary order
    // The two YSRQ arguments name the field for each end of the range.
    const TableRows rows
        = selectRangeRows(m_tree->db(), "TSG_FIX", fields, "YSRQ", "YSRQ", from, to);
    QStringList got;
    // Reads each row's title by column name, not by position.
    for (int r = 0; r < rows.rowCount(); ++r)
        got << rows.value(r, rows.columnIndex("FIXTM")).toString();
    QCOMPARE(got, titles);

    // A field name the dictionary does not know never reaches the statement.
    QVERIFY_THROWS_EXCEPTION(DbError,
        selectRangeRows(
            m_tree->db(), "TSG_FIX", fields, "YSRQ; DROP TABLE TSG_FIX", "YSRQ", from, to));
    // The table still exists after the refused call.
    QVERIFY(tableExists(m_tree->db(), "TSG_FIX"));
}

// Both pickers start at the work date set in init. With a range of 2024-03-01 to 2024-03-31, the
// 31 rows give pages of 30 and 1. DJ sums to 31 × 1234.5 = 38,269.50 and FBS to 31 × 2 = 62. A
// range matching no rows still gives one page with a header and zero sums.
void TestListPrint::rangeDialogReport()
{
    RangePrintParams params { "Formtsgdzfk", "TSG_FIX", "YSRQ", "YSRQ" };
    // Its field list is in dictionary order, so index 2 is 正题名, 0 is 单价 and 1 is 册数.
    DateRangePrintDialog dialog(params, m_tree->state(), m_tree->db());
    QCOMPARE(dialog.DateTimePicker3->date(), QDate(2024, 3, 10));
    QCOMPARE(dialog.DateTimePicker4->date(), QDate(2024, 3, 10));
    // Every caller starts with this title until the operator saves another.
    QCOMPARE(dialog.Edittitle->text(), QStringLiteral("读者推荐书目"));
    QCOMPARE(itemTexts(dialog.CheckListBoxzd, false),
        (QStringList { "单价", "册数", "正题名", "验收日期" }));
    dialog.setTick(2, true);
    dialog.setTick(0, true);
    dialog.setTick(1, true);
    // Both ends are inclusive, so all of March gives rows 1 to 31.
    dialog.setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    Document doc = dialog.buildDocument();
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.pageAt(0).rows.size(), 30);
    QCOMPARE(doc.pageAt(1).rows.size(), 1);
    const DocPage last = doc.pageAt(1);
    QCOMPARE(textOf(last, "sumDJ"), QStringLiteral("38,269.50"));
    QCOMPARE(textOf(last, "sumFBS"), QStringLiteral("62"));
    QCOMPARE(textOf(last, "qrdbtextDJ"), QStringLiteral("1,234.50"));
    // Header labels here sit 62 units below the top margin.
    QCOMPARE(named(last, "qrlabelFIXTM")->rect.top(), mmToUnits(10) + 62);

    // An empty range: the header, no rows and zero sums.
    dialog.setRange(QDate(2025, 1, 1), QDate(2025, 1, 2));
    doc = dialog.buildDocument();
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(doc.pageAt(0).rows.isEmpty());
    QCOMPARE(textOf(doc.pageAt(0), "sumDJ"), QStringLiteral("0.00"));
    QCOMPARE(textOf(doc.pageAt(0), "sumFBS"), QStringLiteral("0"));
}

// A saved layout drops NOSUCH, which the dictionary does not know. Preview and reject save
// nothing, not even the title. Closing saves the title and the cleaned layout, without NOSUCH.
void TestListPrint::rangeDialogKeepsOnlyOnClose()
{
    RangePrintParams params { "Formtsgdzyy", "TSG_FIX", "YSRQ", "YSRQ" };
    IniFile ini(m_tree->state().settingsFile());
    // Written before the first dialog opens, so both dialogs start from this layout.
    ini.writeString("Formtsgdzyy", "FIELDNAME", "FIXTM;150^NOSUCH;80^DJ;70^");
    {
        DateRangePrintDialog dialog(params, m_tree->state(), m_tree->db());
        QCOMPARE(columnFields(dialog), (QStringList { "FIXTM", "DJ" }));
        QCOMPARE(itemTexts(dialog.CheckListBoxzd, true), (QStringList { "单价", "正题名" }));
        dialog.Edittitle->setText("罚款清单");
        dialog.ButtonPreview->click();
        QVERIFY(dialog.findChild<ReportPreviewWindow *>());
        dialog.reject();
    }
    // An absent key reads back as an empty string.
    QCOMPARE(ini.readString("Formtsgdzyy", "RPTTITLE"), QString());
    {
        DateRangePrintDialog dialog(params, m_tree->state(), m_tree->db());
        dialog.Edittitle->setText("罚款清单");
        dialog.ButtonClose->click();
    }
    QCOMPARE(ini.readString("Formtsgdzyy", "RPTTITLE"), QStringLiteral("罚款清单"));
    // The cleaned layout: NOSUCH was dropped and the other widths kept.
    QCOMPARE(ini.readString("Formtsgdzyy", "FIELDNAME"), QStringLiteral("FIXTM;150^DJ;70^"));
}

// The three print dialogs keep their settings through the one save of the settings file:
// on a file marked read-only, closing tells which file and why, over the dialog, and the
// file keeps every byte; a line that is not text is no reason not to save: it keeps its
// bytes, and the dialog's settings are written after it.
void TestListPrint::failedSaveIsTold_data()
{
    // Which dialog kind to close.
    QTest::addColumn<QString>("dialog");
    // Which failure the settings file is given.
    QTest::addColumn<QString>("failure");
    // The reason text the message must carry. It is empty for the "line" rows, which expect no
    // message.
    QTest::addColumn<QString>("reason");
    for (const char *dialog : { "list", "grid", "range" }) {
        QTest::addRow("%s, read-only file", dialog) << dialog << "read-only"
                                                    << "文件是只读的";
        QTest::addRow("%s, a line that is no text", dialog) << dialog << "line"
                                                            << "";
    }
}

// Writes the starting bytes, makes the file read-only where asked, then clicks the dialog's close
// button. In the "line" case nothing is told and the file grows after the original bytes, ignoring
// a leading UTF-8 mark. In the read-only case one message naming the native path and the reason is
// parented to the dialog, and the file is byte-for-byte unchanged.
void TestListPrint::failedSaveIsTold()
{
    QFETCH(QString, dialog);
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    const QString file = m_tree->state().settingsFile();
    // The first form holds bytes that are not text; the second is a plain section.
    const QByteArray before = failure == QLatin1String("line")
        ? QByteArray("[tsgcs]\r\nTSGMC=\xFF\xFE\x80\r\n")
        : QByteArray("[tsgcs]\r\nTSGMC=Library\r\n");
    {
        // Writes the bytes raw through QFile, so the file holds exactly these bytes.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
    }
    // Only the read-only rows remove write permission before the dialog saves.
    if (failure == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    // Restores owner write afterwards, even when a check returns early, so cleanup and later tests
    // can write the file.
    const auto writable
        = qScopeGuard([&] { QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner); });
    ListWindow list(m_tree->db());
    // Owns whichever dialog was built; destroyed at the end of the test.
    std::unique_ptr<QDialog> shown;
    // Points into the owned dialog, so it stays valid while shown holds it.
    QPushButton *close = nullptr;
    if (dialog == QLatin1String("list")) {
        auto *d
            = new ListPrintDialog({ "FORMTEST", &list.grid, &list.model, "图书清单", "TSG_FIX" },
                m_tree->state(), m_tree->db());
        close = d->ButtonClose;
        shown.reset(d);
    } else if (dialog == QLatin1String("grid")) {
        auto *d = new GridPrintDialog(
            { "TSGCBS", &list.grid, &list.model, "出版社清单" }, m_tree->state(), m_tree->db());
        close = d->ButtonClose;
        shown.reset(d);
    } else {
        auto *d = new DateRangePrintDialog(
            { "Formtsgdzyy", "TSG_FIX", "YSRQ", "YSRQ" }, m_tree->state(), m_tree->db());
        close = d->ButtonClose;
        shown.reset(d);
    }
    // Drops anything recorded while building the dialog, so only what closing tells is checked.
    m_ui->clear();
    close->click();
    if (failure == QLatin1String("line")) {
        QCOMPARE(m_ui->texts(), QStringList());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Chinese settings written in UTF-8 that would read as GBK too carry the mark.
        QByteArray after = f.readAll();
        // Strips the three-byte UTF-8 mark, if present, before comparing with the original bytes.
        if (after.startsWith("\xEF\xBB\xBF"))
            after.remove(0, 3);
        // The original bytes stay first, and the dialog's settings follow them.
        QVERIFY2(after.startsWith(before) && after.size() > before.size(), after.constData());
        return;
    }
    QCOMPARE(m_ui->texts(),
        QStringList { QStringLiteral("设置没有保存：设置文件“%1”写不进去，%2。原有的设置不变。")
                          .arg(QDir::toNativeSeparators(file), reason) });
    // The message is shown over the dialog, not as a free window.
    QCOMPARE(m_ui->prompts().first().parent, shown.get());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The failed save left every original byte as it was.
    QCOMPARE(f.readAll(), before);
}

// Generates main(), which runs every private slot with init and cleanup around each.
QTEST_MAIN(TestListPrint)
#include "tst_list_print.moc"
