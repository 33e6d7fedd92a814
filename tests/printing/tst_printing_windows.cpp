/*
 * Qt Test cases for the printing windows and the report builders behind them, each run against a
 * fresh TestTree that init() fills with three titles: RK1 with two copies, RK2 with one and RK3
 * with eight. Search conditions from holdingsSearchCondition are checked by running them as SQL
 * and comparing the keys they select. Windows are driven by clicking their buttons while a
 * ScriptedInteraction answers the search dialog and records each message box. Spine-label sheets
 * are checked through their laid-out items, their labels per row and, where pdftotext is
 * installed, the word widths it reads back from a written PDF. The accession register is checked
 * both as a statement builder and as a window that swaps and pads the typed barcode range.
 */
#include "page_fit.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "printing/accession_register.h"
#include "printing/accession_register_window.h"
#include "printing/book_catalogue_window.h"
#include "printing/card_printing_window.h"
#include "printing/holdings_search.h"
#include "printing/spine_label_dialog.h"
#include "printing/spine_labels.h"
#include "printing_fixture.h"
#include "test_tree.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::printing;
using lectora::test::ScriptedInteraction;
using lectora::test::TestTree;

namespace {

// Reads one field of every row of the model as text, in row order, so a grid can be compared with
// a QStringList; a model with no rows gives an empty list.
QStringList column(QSqlQueryModel *model, const QString &field)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->record(row).value(field).toString();
    return values;
}

// Answers the holdings search dialog with a title, or gives up.
void searchFor(ScriptedInteraction &interaction, const QString &title, bool confirm = true)
{
    // Must be called before the click that opens the search dialog; the handler casts to
    // HoldingsSearchDialog by reference, so a dialog of any other type throws std::bad_cast.
    interaction.onDialog([=](QDialog &dialog) {
        auto &search = dynamic_cast<HoldingsSearchDialog &>(dialog);
        search.Editsm->setText(title);
        // The title is typed even when giving up, so a test can show that text left in a cancelled
        // dialog never reaches the search.
        if (!confirm)
            return int(QDialog::Rejected);
        search.ButtonOk->click();
        return int(QDialog::Accepted);
    });
}

} // namespace

// QtTest calls init() before and cleanup() after every slot, so each case starts from the same
// three titles, and rows a case adds (the RKX copy, the UPDATE of RK2) never reach the next case.
class TestPrintingWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void holdingsCondition_data();
    void holdingsCondition();
    void cardWindowSearches();
    void printingNothingIsRefused();
    void catalogueUsesOnlyAValidSavedOrder();
    void spineLabelsFollowTheSelection();
    void spineLabelSheet();
    void spineLabelSizeThatHoldsNoLabel_data();
    void spineLabelSizeThatHoldsNoLabel();
    void spineLabelTextWiderThanItsLabel_data();
    void spineLabelTextWiderThanItsLabel();
    void everyCopyGetsAWholeLabel_data();
    void everyCopyGetsAWholeLabel();
    void accessionRegister_data();
    void accessionRegister();
    void accessionWindowSwapsAndPads();
    void accessionSearchByKeys();

private:
    QSqlDatabase db() const { return m_tree->db(); }
    // Owned per case: made in init and destroyed in cleanup; db() is only valid while it is set.
    std::unique_ptr<TestTree> m_tree;
};

void TestPrintingWindows::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    // The padding expected in accessionWindowSwapsAndPads ("3" becoming "000003") assumes this
    // six-digit barcode length.
    m_tree->state().BarcodeLength = 6;
    // Eleven copies in all (2 + 1 + 8), with barcodes 000001–000003 and 000025–000032, so that
    // ranges and fragments such as "00002" can hit copies of two titles; RK2's extra "2" is what
    // later shows in its label texts.
    test::addPrintingTitle(db(), QStringLiteral("RK1"), QStringLiteral("数据结构"),
        QStringLiteral("TP311/1"), { QStringLiteral("000001"), QStringLiteral("000002") });
    test::addPrintingTitle(db(), QStringLiteral("RK2"), QStringLiteral("O'Brien的书"),
        QStringLiteral("I561/2"), { QStringLiteral("000003") }, QStringLiteral("2"));
    test::addPrintingTitle(db(), QStringLiteral("RK3"), QStringLiteral("算法导论"),
        QStringLiteral("TP301/3"),
        { QStringLiteral("000025"), QStringLiteral("000026"), QStringLiteral("000027"),
            QStringLiteral("000028"), QStringLiteral("000029"), QStringLiteral("000030"),
            QStringLiteral("000031"), QStringLiteral("000032") });
}

void TestPrintingWindows::cleanup()
{
    m_tree.reset();
}

// Each row gives a search (title, barcode, and whether matching is by containment) and the SJHRK
// keys it must select, listed in SSH descending order: RK1 (TP311/1), RK3 (TP301/3), RK2 (I561/2).
void TestPrintingWindows::holdingsCondition_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("contains");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("exact title") << "数据结构"
                                 << "" << false << QStringList { "RK1" };
    // Without containment the title must match whole, so "数据" finds nothing here while the next
    // row finds RK1 with the same text.
    QTest::newRow("exact title is not a part") << "数据"
                                               << "" << false << QStringList {};
    QTest::newRow("title contains") << "数据"
                                    << "" << true << QStringList { "RK1" };
    // The apostrophe has to reach the database as part of the value for RK2 to be found.
    QTest::newRow("quote is a value") << "O'Brien的书"
                                      << "" << false << QStringList { "RK2" };
    // With containment "%" is compared literally; no title holds it, so nothing is selected,
    // whereas as a wildcard it would select every title.
    QTest::newRow("percent is no wildcard") << "%"
                                            << "" << true << QStringList {};
    QTest::newRow("exact barcode") << ""
                                   << "000003" << false << QStringList { "RK2" };
    QTest::newRow("unknown barcode selects nothing") << ""
                                                     << "000099" << false << QStringList {};
    // "00002" occurs in 000002 (RK1) and in 000025–000029 (RK3); each holder is listed once
    // although RK3 has five matching copies.
    QTest::newRow("barcode contains finds every holder")
        << ""
        << "00002" << true << QStringList { "RK1", "RK3" };
    QTest::newRow("barcode fragment no copy has selects nothing")
        << ""
        << "777" << true << QStringList {};
    // Both conditions apply together: the title alone would also select RK3, and the barcode
    // narrows nothing away here.
    QTest::newRow("title and barcode together") << "算法导论"
                                                << "000026" << false << QStringList { "RK3" };
}

// The condition is run as a subquery with its own bound values, so what is checked is the set of
// rows the SQL selects, not its text.
void TestPrintingWindows::holdingsCondition()
{
    QFETCH(QString, title);
    QFETCH(QString, barcode);
    QFETCH(bool, contains);
    QFETCH(QStringList, keys);
    HoldingsSearch search;
    search.title = title;
    search.barcode = barcode;
    search.contains = contains;
    const SelectionCondition condition = holdingsSearchCondition(search);
    // Even a search that selects nothing must still produce a condition.
    QVERIFY(!condition.isEmpty());
    QCOMPARE(stringColumn(db(),
                 QStringLiteral("SELECT SJHRK FROM (%1)")
                     .arg(selectionStatement(condition, QStringLiteral("ORDER BY SSH DESC"))),
                 condition.values),
        keys);
}

void TestPrintingWindows::cardWindowSearches()
{
    ScriptedInteraction interaction;
    CardPrintingWindow window(m_tree->state(), db());
    QCOMPARE(window.objectName(), QStringLiteral("Formtsgdytsk"));
    // No selection is open until a search has been confirmed.
    QVERIFY(!window.isSelectionOpen());

    searchFor(interaction, QStringLiteral("算法导论"));
    window.SpeedButtonFind->click();
    QVERIFY(window.isSelectionOpen());
    QCOMPARE(
        column(window.Queryty1(), QStringLiteral("SJHRK")), QStringList { QStringLiteral("RK3") });
    // Slot 2 of the status bar reports the record count of the grid.
    QCOMPARE(window.StatusBar1[2]->text(), QStringLiteral("共有记录1条"));

    // Giving up repeats the last confirmed search.
    searchFor(interaction, QStringLiteral("数据结构"), false);
    window.SpeedButtonFind->click();
    // Still RK3, not RK1: the cancelled title was not searched.
    QCOMPARE(
        column(window.Queryty1(), QStringLiteral("SJHRK")), QStringList { QStringLiteral("RK3") });

    // Nothing typed: the grid stays, the status bar says why.
    searchFor(interaction, QString());
    window.SpeedButtonFind->click();
    QCOMPARE(window.StatusBar1[2]->text(), QStringLiteral("没有给定检索条件"));
    QCOMPARE(window.Queryty1()->rowCount(), 1);
    // The empty search is reported only in the status bar; no message box is raised.
    QVERIFY(interaction.prompts().isEmpty());
}

// Each window is made with no selection and destroyed at the end of its block before the next one
// is made, so each print click has nothing to print.
void TestPrintingWindows::printingNothingIsRefused()
{
    ScriptedInteraction interaction;
    {
        CardPrintingWindow cards(m_tree->state(), db());
        cards.SpeedButtonPrint->click();
    }
    {
        AccessionRegisterWindow register_(m_tree->state(), db());
        register_.SpeedButtonPrint->click();
    }
    // One error box per window, both with the same text.
    QCOMPARE(
        interaction.texts(), QStringList(2, QStringLiteral("当前无打印记录，请先选择打印记录")));
    for (const ScriptedInteraction::Prompt &prompt : interaction.prompts()) {
        QCOMPARE(prompt.icon, MessageIcon::Error);
        // Both boxes carry the same error icon and the same application title.
        QCOMPARE(prompt.title, QStringLiteral("Vantry科技"));
    }
}

// The saved order lives under OrderLine in the formtsgdytsml section of the settings file and is
// written before each window is made.
void TestPrintingWindows::catalogueUsesOnlyAValidSavedOrder()
{
    ScriptedInteraction interaction;
    IniFile ini(m_tree->state().settingsFile());
    const QString section = QStringLiteral("formtsgdytsml");
    ini.writeString(section, QStringLiteral("OrderLine"), QStringLiteral("ORDER BY TITLE DESC"));
    {
        BookCatalogueWindow window(m_tree->state(), db());
        interaction.onDialog([](QDialog &dialog) {
            auto &search = dynamic_cast<HoldingsSearchDialog &>(dialog);
            search.Editzz->setText(QStringLiteral("张三"));
            search.ButtonOk->click();
            return int(QDialog::Accepted);
        });
        window.SpeedButtonFind->click();
        // Descending title order: 算 sorts above 数, and the Latin "O'Brien" comes last.
        QCOMPARE(column(window.Queryty1(), QStringLiteral("SJHRK")),
            (QStringList { QStringLiteral("RK3"), QStringLiteral("RK1"), QStringLiteral("RK2") }));
    }
    // A kept order that is not made of dictionary fields is not put into the statement.
    ini.writeString(section, QStringLiteral("OrderLine"),
        QStringLiteral("ORDER BY (SELECT 1); DROP TABLE TSG_TXM"));
    // Made after the invalid order has been written, so that order is the one in the settings file
    // when the search runs.
    BookCatalogueWindow window(m_tree->state(), db());
    interaction.onDialog([](QDialog &dialog) {
        dynamic_cast<HoldingsSearchDialog &>(dialog).reject();
        return int(QDialog::Rejected);
    });
    window.SpeedButtonFind->click(); // the kept condition of the last search
    // The rows come in ascending SSH order rather than by title, so the rejected text played no
    // part in the query.
    QCOMPARE(column(window.Queryty1(), QStringLiteral("SSH")),
        (QStringList {
            QStringLiteral("I561/2"), QStringLiteral("TP301/3"), QStringLiteral("TP311/1") }));
    // The table named in the rejected order text still exists, so that text was never executed.
    QVERIFY(tableExists(db(), QStringLiteral("TSG_TXM")));
}

void TestPrintingWindows::spineLabelsFollowTheSelection()
{
    // The selection's own values restrict the labels: a quote in the title is a value and
    // letter case is kept.
    HoldingsSearch search;
    search.title = QStringLiteral("O'Brien的书");
    const SelectionCondition condition = holdingsSearchCondition(search);
    // The selection and its bound values travel together, so the quoted title is passed as a value
    // into the label query.
    const BuiltStatement selection { selectionStatement(condition, {}), condition.values };
    SpineLabelRequest request;
    // With copy numbers on, the volume line also carries the copy number, giving "(2/1)" for RK2's
    // only copy.
    request.copyNumbers = true;
    const report::Document sheet = buildSpineLabels(db(), selection, request);
    QCOMPARE(sheet.pageCount(), 1);
    QStringList texts;
    // Only the first label's items (the label1_ prefix) are gathered, in their order on the page.
    for (const report::DocItem &item : sheet.pageAt(0).items)
        if (item.name.startsWith(QLatin1String("label1_")))
            texts << item.text;
    QCOMPARE(texts,
        (QStringList { QStringLiteral("TP311"), QStringLiteral("2"), QStringLiteral("(2/1)") }));

    // A selection of every record labels every copy.
    const BuiltStatement all { QStringLiteral("SELECT * FROM TSG_TSGC"), {} };
    QSqlQuery copies = execSql(db(), spineLabelStatement(all).sql);
    // Built without copy numbers, which is why VOL1 below reads "(2)" and not "(2/1)".
    const report::TableRows rows = spineLabelRows(copies, false);
    QCOMPARE(rows.rowCount(), 2); // 11 copies: six, then five
    // The second row holds five copies, so its sixth slot is empty.
    QCOMPARE(rows.value(1, rows.columnIndex(QStringLiteral("VOL6"))).toString(), QString());
    QCOMPARE(
        rows.value(0, rows.columnIndex(QStringLiteral("PJH1"))).toString(), QStringLiteral("2"));
    QCOMPARE(
        rows.value(0, rows.columnIndex(QStringLiteral("VOL1"))).toString(), QStringLiteral("(2)"));
}

void TestPrintingWindows::spineLabelSheet()
{
    // A 32 × 25 mm label on the default paper, which comes out as 210 × 297 mm.
    SpineLabelRequest request;
    request.labelWidthMm = 32;
    request.labelHeightMm = 25;
    request.page.page.paperIndex = report::Paper::Default;
    const report::Report sheet = spineLabelReport(request);
    QCOMPARE(sheet.page.paperMm, QSizeF(210, 297));
    QCOMPARE(sheet.detail.height, report::mmToUnits(25));
    // Eighteen elements: three text lines for each of six label slots, so element 15 is the first
    // line of the sixth slot and element 17 its third.
    QCOMPARE(sheet.detail.elements.size(), 18);
    const report::Element &sixthTop = sheet.detail.elements.at(15);
    // The sixth slot starts five label widths from the left edge, 13 units down and 17 units high.
    QCOMPARE(sixthTop.rect, QRectF(5 * report::mmToUnits(32), 13, report::mmToUnits(32), 17));
    QCOMPARE(sixthTop.alignment, Qt::AlignHCenter | Qt::AlignTop);
    QCOMPARE(sheet.detail.elements.at(17).rect.top(), 64.0);

    // The dialog says in red how many labels a row of the chosen paper takes.
    SpineLabelPrintDialog dialog(
        m_tree->state(), db(), { QStringLiteral("SELECT * FROM TSG_TSGC"), {} });
    // At the default width of 38 mm, 167 mm of printable width holds 4 labels (167 / 38 = 4.39).
    QCOMPARE(dialog.LabelPerRow->text(),
        QStringLiteral("所选纸张可打印宽度 167 毫米，每行可放 4 个书标。"));
    // At 27 mm the same width holds 6 labels (167 / 27 = 6.18).
    dialog.SpinWidth->setValue(27);
    QCOMPARE(dialog.LabelPerRow->text(),
        QStringLiteral("所选纸张可打印宽度 167 毫米，每行可放 6 个书标。"));
}

void TestPrintingWindows::spineLabelSizeThatHoldsNoLabel_data()
{
    // Each row gives a label width and height in mm and the note expected for them; the notes show
    // the minimums as 10 mm wide and 8 mm high.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");
    QTest::newRow("width 0") << 0 << 22
                             << QStringLiteral("书标宽度 0 毫米放不下书标，至少要 10 毫米。");
    QTest::newRow("width 9") << 9 << 22
                             << QStringLiteral("书标宽度 9 毫米放不下书标，至少要 10 毫米。");
    QTest::newRow("height 0") << 38 << 0
                              << QStringLiteral("书标高度 0 毫米放不下书标，至少要 8 毫米。");
}

// A label size that holds no label is refused in the dialog: said in red while typing,
// and preview and print show the message and print nothing.
void TestPrintingWindows::spineLabelSizeThatHoldsNoLabel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);
    ScriptedInteraction interaction;
    SpineLabelPrintDialog dialog(
        m_tree->state(), db(), { QStringLiteral("SELECT * FROM TSG_TSGC"), {} });
    // Shown because the test clicks the buttons with the mouse and then checks which spin box
    // holds focus.
    dialog.show();
    dialog.SpinWidth->setValue(width);
    dialog.SpinHeight->setValue(height);
    // The note appears while the values are typed, before any button is pressed.
    QCOMPARE(dialog.LabelPerRow->text(), message);
    QTest::mouseClick(dialog.ButtonPreview, Qt::LeftButton);
    QTest::mouseClick(dialog.ButtonPrint, Qt::LeftButton);
    // Preview and print each raise the same message once.
    QCOMPARE(interaction.texts(), (QStringList { message, message }));
    // No preview window was made.
    QVERIFY(!dialog.preview().window());
    // Focus goes back to the field that is too small: the width when it is under the minimum,
    // otherwise the height.
    QCOMPARE(dialog.focusWidget(), width < kMinLabelWidthMm ? dialog.SpinWidth : dialog.SpinHeight);
    // Restoring a valid 38 × 22 mm size brings back the labels-per-row text.
    dialog.SpinWidth->setValue(38);
    dialog.SpinHeight->setValue(22);
    QVERIFY(dialog.LabelPerRow->text().startsWith(QStringLiteral("所选纸张可打印宽度")));
}

void TestPrintingWindows::spineLabelTextWiderThanItsLabel_data()
{
    QTest::addColumn<QString>("classNumber"); // of one record; the others have TP311
    QTest::addColumn<QString>("volume");
    QTest::addColumn<bool>("copyNumbers");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("widest"); // named in the note; empty: no note

    // In Arial 10 pt (or the metric twin of the machine) "I207.22" is 11.9 mm wide, "TP311"
    // 9.7 mm, "(第12卷/1)" 16.4 mm and "(第12卷)" 13.1 mm.
    QTest::newRow("I207.22 at the 10 mm minimum") << "I207.22"
                                                  << "2" << false << 10 << "I207.22";
    // 11.9 mm of text is still wider than an 11 mm label, so the note stays.
    QTest::newRow("I207.22 at 11 mm") << "I207.22"
                                      << "2" << false << 11 << "I207.22";
    // From 12 mm on, "I207.22" fits and there is no note.
    QTest::newRow("I207.22 at 12 mm") << "I207.22"
                                      << "2" << false << 12 << "";
    QTest::newRow("I207.22 at 20 mm") << "I207.22"
                                      << "2" << false << 20 << "";
    // "TP311" at 9.7 mm fits even the 10 mm minimum.
    QTest::newRow("TP311 at 10 mm") << "TP311"
                                    << "2" << false << 10 << "";
    // The volume line "(第12卷)" is 13.1 mm wide and fits 15 mm.
    QTest::newRow("volume line at 15 mm") << "TP311"
                                          << "第12卷" << false << 15 << "";
    // With copy numbers the line grows to "(第12卷/1)", 16.4 mm, and no longer fits 15 mm.
    QTest::newRow("copy numbers widen it") << "TP311"
                                           << "第12卷" << true << 15 << "(第12卷/1)";
    // Under 10 mm only the size note is shown; the text note stays empty.
    QTest::newRow("under the minimum: the size note only") << "I207.22"
                                                           << "2" << false << 9 << "";
}

// The note names the widest text exactly when a printed text is wider than its label:
// pdftotext reads the words' widths back from the printed sheet.
void TestPrintingWindows::spineLabelTextWiderThanItsLabel()
{
    QFETCH(QString, classNumber);
    QFETCH(QString, volume);
    QFETCH(bool, copyNumbers);
    QFETCH(int, width);
    QFETCH(QString, widest);
    // Only RK2's class number and volume change; the other records keep TP311.
    execSql(db(), QStringLiteral("UPDATE TSG_TSGC SET FLH = ?, JS = ? WHERE SJHRK = 'RK2'"),
        { classNumber, volume });
    const BuiltStatement selection { QStringLiteral("SELECT * FROM TSG_TSGC"), {} };
    SpineLabelPrintDialog dialog(m_tree->state(), db(), selection);
    QCOMPARE(dialog.LabelTextWarning->text(), QString()); // 38 mm hold every text
    dialog.CheckBoxCopies->setChecked(copyNumbers);
    dialog.SpinWidth->setValue(width);
    const QString note = dialog.LabelTextWarning->text();
    if (widest.isEmpty())
        QCOMPARE(note, QString());
    else
        QVERIFY2(
            note.startsWith(QStringLiteral("最宽的书标文字“%1”").arg(widest)), qPrintable(note));
    // Under the minimum the size is refused, so there is no sheet to measure.
    if (width < kMinLabelWidthMm)
        return; // refused as a size: nothing is printed

    LECTORA_REQUIRE_TOOLS("pdftotext");
    const report::Document sheet = buildSpineLabels(db(), selection, dialog.request());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    QVERIFY(report::writePdf(sheet, pdf));
    QProcess tool;
    // -bbox lists each word with its box in points, and "-" sends the result to standard output.
    tool.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    QVERIFY(tool.waitForFinished(30000));
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QString widestPrinted;
    double widestMm = 0;
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto match = m.next();
        // Points to mm: a word box 33.7 pt wide is 33.7 × 25.4 / 72 = 11.9 mm, the width of
        // "I207.22".
        const double mm = (match.captured(2).toDouble() - match.captured(1).toDouble()) * 25.4 / 72;
        if (mm > widestMm) {
            widestMm = mm;
            widestPrinted = match.captured(3);
        }
    }
    // At least one word must have been read, or the comparison below would prove nothing.
    QVERIFY(widestMm > 0);
    // A note is expected exactly when some printed word is wider than the label.
    QCOMPARE(widestMm > width, !widest.isEmpty());
    if (!widest.isEmpty())
        QCOMPARE(widestPrinted, widest);
}

void TestPrintingWindows::everyCopyGetsAWholeLabel_data()
{
    // Each row gives paper, orientation, label width, number of copies and the expected labels per
    // row; paper 9 and 11 are used for the rows named A4 and A5.
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("perRow");
    // Printable width: B5 182 mm and A4 210 mm less the 10 mm left and 5 mm right
    // margins; A5 148 mm.
    QTest::newRow("B5, 38 mm: four a row") << report::Paper::B5 << false << 38 << 13 << 4;
    // A4: 210 − 15 = 195 mm, and 195 / 38 = 5.13, so five labels fit.
    QTest::newRow("A4, 38 mm: five a row") << 9 << false << 38 << 11 << 5;
    // Landscape A4 gives 297 − 15 = 282 mm, room for seven 38 mm labels, yet six are expected, the
    // same as the number of label slots on the sheet.
    QTest::newRow("A4 landscape, 38 mm: six") << 9 << true << 38 << 7 << 6;
    // 195 / 30 = 6.5, so six labels fit.
    QTest::newRow("A4, 30 mm: six") << 9 << false << 30 << 6 << 6;
    QTest::newRow("A5, 50 mm: two a row") << 11 << false << 50 << 5 << 2;
    QTest::newRow("A5, 130 mm: one a row") << 11 << false << 130 << 3 << 1;
    // A single copy on B5 still has to print whole on a row of four.
    QTest::newRow("B5, one copy") << report::Paper::B5 << false << 38 << 1 << 4;
}

void TestPrintingWindows::everyCopyGetsAWholeLabel()
{
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(int, labelWidth);
    QFETCH(int, copies);
    QFETCH(int, perRow);
    SpineLabelRequest request;
    request.labelWidthMm = labelWidth;
    request.page.page.paperIndex = paper;
    // The 10 mm left margin here, with the 5 mm right margin, gives the 15 mm taken off the paper
    // width in the rows above.
    request.page.page.leftMargin = QStringLiteral("10");
    request.page.orientation = landscape ? 1 : 0;
    QCOMPARE(spineLabelsPerRow(request), perRow);

    // A recursive query makes one row per copy, with class numbers C1 to Cn that can be found on
    // the printed sheet.
    QSqlQuery rows = execSql(db(),
        QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                       "WHERE x < ?) SELECT 'C' || x AS FLH, x AS PJH, '' AS JS, x AS XH FROM c"),
        { copies });
    // The rows are grouped by the same per-row count the sheet is laid out for.
    const report::Document sheet = report::layout(
        spineLabelReport(request), spineLabelRows(rows, false, spineLabelsPerRow(request)));
    QStringList printed;
    for (const report::DocPage &page : sheet.allPages())
        for (const report::DocItem &item : page.items)
            if (item.text.startsWith(QLatin1Char('C')))
                printed << item.text;
    QStringList expected;
    for (int i = 1; i <= copies; ++i)
        expected << QStringLiteral("C%1").arg(i);
    // Every copy's class number appears once and in order, so no copy is dropped or repeated
    // across rows or pages.
    QCOMPARE(printed, expected);
    // On failure the message gives the printed right edge.
    QVERIFY2(
        test::fitsPageWidth(sheet), qPrintable(QString::number(test::printedRightEdge(sheet))));
}

void TestPrintingWindows::accessionRegister_data()
{
    // Each row gives the two ends of a barcode range, a saved order (empty for none) and the
    // barcodes expected, in order.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("barcodes");
    QTest::newRow("range in barcode order") << "000002"
                                            << "000025"
                                            << "" << QStringList { "000002", "000003", "000025" };
    // Ends given high to low select the same copies as low to high.
    QTest::newRow("reversed ends") << "000025"
                                   << "000002"
                                   << "" << QStringList { "000002", "000003", "000025" };
    QTest::newRow("one barcode") << "000003"
                                 << "000003"
                                 << "" << QStringList { "000003" };
    // Descending title puts RK1's 数据结构 (000001, 000002) before RK2's O'Brien title (000003), and
    // TXMBH orders copies within a title.
    QTest::newRow("kept order") << "000001"
                                << "000003"
                                << "ORDER BY TITLE DESC, TXMBH"
                                << QStringList { "000001", "000002", "000003" };
    // BMRQ is none of the register columns, so this order is dropped and barcode order remains.
    QTest::newRow("order of no register column ignored")
        << "000001"
        << "000003"
        << "ORDER BY BMRQ DESC" << QStringList { "000001", "000002", "000003" };
    // 000900 is the RKX copy added below, which has no title row; it must still get a line.
    QTest::newRow("copy without a title row") << "000900"
                                              << "000900"
                                              << "" << QStringList { "000900" };
}

void TestPrintingWindows::accessionRegister()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, order);
    QFETCH(QStringList, barcodes);
    // Added for every row of the table, so the ranges that do not reach 000900 also show it is
    // left out.
    execSql(db(),
        QStringLiteral("INSERT INTO TSG_TXM (SJHRK, XH, TXMBH) VALUES ('RKX', '1', '000900')"));
    const BuiltStatement statement = accessionRegisterStatement(first, last, order);
    QSqlQuery rows = execSql(db(), statement.sql, statement.values);
    // One line per copy: its barcode and location with the data of its title.
    const QStringList kRegisterColumns { "TXMBH", "TITLE", "DYZRZ", "FLH", "SSH", "PJH", "JS",
        "CFD", "CBZ", "CBD", "CBRQ", "BBBC", "HDFS", "ISBN" };
    QStringList found;
    while (rows.next()) {
        found << rows.value(QStringLiteral("TXMBH")).toString();
        QStringList columns;
        for (int i = 0; i < rows.record().count(); ++i)
            columns << rows.record().fieldName(i).toUpper();
        // Every row has the fourteen register columns in this order, whatever letter case the
        // driver reports.
        QCOMPARE(columns, kRegisterColumns);
    }
    QCOMPARE(found, barcodes);
}

void TestPrintingWindows::accessionWindowSwapsAndPads()
{
    AccessionRegisterWindow window(m_tree->state(), db());
    // The grid stays empty until a search is run.
    QCOMPARE(window.Query1()->rowCount(), 0);
    // The ends are typed high to low and unpadded.
    window.Edit1->setText(QStringLiteral("25"));
    window.Edit2->setText(QStringLiteral("3"));
    window.SpeedButtonFind->click();
    // The search swaps the ends and pads each to six digits.
    QCOMPARE(window.Edit1->text(), QStringLiteral("000003"));
    QCOMPARE(window.Edit2->text(), QStringLiteral("000025"));
    // Only 000003 and 000025 exist between the two ends.
    QCOMPARE(column(window.Query1(), QStringLiteral("TXMBH")),
        (QStringList { QStringLiteral("000003"), QStringLiteral("000025") }));
    QCOMPARE(window.StatusBar1[2]->text(), QStringLiteral("记录数:2"));
    const QSqlRecord header = window.Query1()->record();
    // The barcode column carries a display heading in place of its field name.
    QCOMPARE(window.Query1()
                 ->headerData(header.indexOf(QStringLiteral("TXMBH")), Qt::Horizontal)
                 .toString(),
        QStringLiteral("条形码"));
}

// 查询 is reached by Tab from the range and pressed by Enter: the range is searched.
void TestPrintingWindows::accessionSearchByKeys()
{
    AccessionRegisterWindow window(m_tree->state(), db());
    // Shown and activated so that keyboard focus and Tab moves take effect.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.Edit2->setFocus();
    window.Edit2->selectAll();
    QTest::keyClicks(window.Edit2, QStringLiteral("25"));
    // At most ten Tabs from whatever holds focus, so a tab order that never reaches the button
    // fails at the next check rather than looping.
    for (int i = 0; i < 10 && !window.SpeedButtonFind->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(window.SpeedButtonFind->hasFocus());
    // Return on the focused find button runs the search.
    QTest::keyClick(window.SpeedButtonFind, Qt::Key_Return);
    // Only the typed end is checked; it is padded like a clicked search.
    QCOMPARE(window.Edit2->text(), QStringLiteral("000025"));
    QVERIFY(window.Query1()->rowCount() > 0);
    // The status bar count matches the rows found.
    QCOMPARE(
        window.StatusBar1[2]->text(), QStringLiteral("记录数:%1").arg(window.Query1()->rowCount()));
}

// QTEST_MAIN makes a full QApplication, which the windows need.
QTEST_MAIN(TestPrintingWindows)
#include "tst_printing_windows.moc"
