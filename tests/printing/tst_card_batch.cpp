/*
 * Tests the batch printing of catalogue cards from a selection of titles. Each test gets a fresh
 * tree opened as super user and a query model over TSG_TSGC ordered by SSH, which addTitles fills.
 * CardBatchTable copies selection records into a typed work table, CardBatchDriver lays out and
 * hands on that table in batches through its callbacks, and resolveCardRange turns the range
 * controls into a start and an end. The CardPrintDialog tests drive its widgets directly, replace
 * its printer through setBatchOutput and read back what it keeps in the settings file.
 */
#include "platform/database_connection.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "printing/card_batch.h"
#include "printing/card_print_dialog.h"
#include "printing/page_settings_box.h"
#include "printing_fixture.h"
#include "test_tree.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::printing;
using lectora::test::TestTree;

class TestCardBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void workTableKeepsEveryColumnTyped();
    void range_data();
    void range();
    void batchesOf160();
    void cancelledOutputStopsTheRun();
    void dialogPrintsTheChosenRecords();
    void dialogRefusesABadRange();
    void closeKeepsTheSettings();
    void paperBoxesFollowThePaper();
    void dialogSaysWhatDoesNotFit();

private:
    void addTitles(int count);
    QSqlDatabase db() const { return m_tree->db(); }

    std::unique_ptr<TestTree> m_tree;
    // Model over the titles added by addTitles; the driver and the dialog read records from it,
    // and its record gives the work table its columns.
    std::unique_ptr<QSqlQueryModel> m_selection;
};

void TestCardBatch::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    m_selection = std::make_unique<QSqlQueryModel>();
}

void TestCardBatch::cleanup()
{
    // Released before the tree, since its query was run on the tree's database.
    m_selection.reset();
    m_tree.reset();
}

void TestCardBatch::addTitles(int count)
{
    // Title i gets key RK, call number TP311/ and one barcode i*10, all zero-padded: i = 3 gives
    // RK0003, TP311/0003 and 000030. The padding keeps ORDER BY SSH in the order of i, so
    // selection row n - 1 is title n.
    for (int i = 1; i <= count; ++i)
        test::addPrintingTitle(db(), QStringLiteral("RK%1").arg(i, 4, 10, QLatin1Char('0')),
            QStringLiteral("书名%1").arg(i),
            QStringLiteral("TP311/%1").arg(i, 4, 10, QLatin1Char('0')),
            { QStringLiteral("%1").arg(i * 10, 6, 10, QLatin1Char('0')) });
    m_selection->setQuery(
        execScrollableSql(db(), QStringLiteral("SELECT * FROM TSG_TSGC ORDER BY SSH")));
}

void TestCardBatch::workTableKeepsEveryColumnTyped()
{
    addTitles(1);
    // The name is kept outside the block so the table's absence can be checked after the
    // CardBatchTable is destroyed.
    QString name;
    {
        CardBatchTable table(db(), m_selection->record(), QStringLiteral("TSG_TSGC"));
        name = table.name();
        QVERIFY(name.startsWith(QStringLiteral("Tb")));
        QVERIFY(tableExists(db(), name, kTsgTmp));
        QHash<QString, QString> types;
        QSqlQuery info
            = execSql(db(), QStringLiteral("PRAGMA TSGTMP.table_info(\"%1\")").arg(name));
        while (info.next())
            types.insert(info.value(QStringLiteral("name")).toString().toUpper(),
                info.value(QStringLiteral("type")).toString());
        // One column per field of the selection record, keyed in upper case. XSZR, which
        // addPrintingTitle never fills, still comes out INTEGER, and the types are read before any
        // record is appended, so they do not come from copied values.
        QCOMPARE(types.size(), m_selection->record().count());
        QCOMPARE(types.value(QStringLiteral("HDFS")), QStringLiteral("REAL"));
        QCOMPARE(types.value(QStringLiteral("FBS")), QStringLiteral("INTEGER"));
        QCOMPARE(types.value(QStringLiteral("XSZR")), QStringLiteral("INTEGER"));
        QCOMPARE(types.value(QStringLiteral("TITLE")), QStringLiteral("TEXT"));
        // Appending record 0 keeps HDFS as the number 12.5, read back through qualifiedName().
        table.append(m_selection->record(0));
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT HDFS FROM %1").arg(table.qualifiedName()))
                     .toDouble(),
            12.5);
        table.clear();
        QCOMPARE(table.rowCount(), 0);
    }
    // Destroying the CardBatchTable dropped its work table.
    QVERIFY(!tableExists(db(), name, kTsgTmp));
}

void TestCardBatch::range_data()
{
    // Rows are resolved against a selection of 10 records (see range()); a non-empty message marks
    // a refused range, and the messages are compared with their trailing spaces.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("span");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("message");
    QTest::newRow("all") << int(CardRangeKind::All) << ""
                         << "" << 1 << 10 << QString();
    // A current-record row uses only the current text: 3 gives start = end = 3.
    QTest::newRow("current record") << int(CardRangeKind::Current) << "3"
                                    << "" << 3 << 3 << QString();
    // 11 is past the 10 records, so it is refused rather than clamped as a span end would be.
    QTest::newRow("current beyond the selection")
        << int(CardRangeKind::Current) << "11"
        << "" << 0 << 0 << QStringLiteral("您输入的页码超过了检索数据的量 ");
    QTest::newRow("current not a number")
        << int(CardRangeKind::Current) << "x"
        << "" << 0 << 0 << QStringLiteral("你输入的页码格式不对，请输入数字（半角）表示页码。");
    // Spaces around the span are trimmed.
    QTest::newRow("span") << int(CardRangeKind::Span) << ""
                          << " 2-5 " << 2 << 5 << QString();
    // A reversed span is swapped into 2..5.
    QTest::newRow("span reversed") << int(CardRangeKind::Span) << ""
                                   << "5-2" << 2 << 5 << QString();
    // Only the end is clamped: 8-99 becomes 8..10.
    QTest::newRow("end beyond the selection clamped") << int(CardRangeKind::Span) << ""
                                                      << "8-99" << 8 << 10 << QString();
    QTest::newRow("span empty") << int(CardRangeKind::Span) << ""
                                << "  " << 0 << 0 << QStringLiteral("请输入打印的页码范围.  ");
    QTest::newRow("span not numbers")
        << int(CardRangeKind::Span) << ""
        << "a-b" << 0 << 0 << QStringLiteral("你输入的页码格式不对，请输入数字（半角）表示页码。");
    // A single number is no span and gets the format message.
    QTest::newRow("span without a dash")
        << int(CardRangeKind::Span) << ""
        << "7" << 0 << 0 << QStringLiteral("你输入的页码格式不对，请输入数字（半角）表示页码。");
}

void TestCardBatch::range()
{
    QFETCH(int, kind);
    QFETCH(QString, current);
    QFETCH(QString, span);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, message);
    // 10 is the record count the range is checked and clamped against.
    const CardRangeOutcome outcome = resolveCardRange(CardRangeKind(kind), current, span, 10);
    // ok holds exactly when the message is empty; start and end are checked only for accepted
    // ranges.
    QCOMPARE(outcome.ok, message.isEmpty());
    QCOMPARE(outcome.message, message);
    if (outcome.ok) {
        QCOMPARE(outcome.start, start);
        QCOMPARE(outcome.end, end);
    }
}

void TestCardBatch::batchesOf160()
{
    // 161 records make one full batch of 160 cards and a second of 1, so run returns 2 batches.
    addTitles(161);
    CardBatchTable table(db(), m_selection->record(), QStringLiteral("TSG_TSGC"));
    QList<int> cardsPerBatch;
    QList<int> progress;
    CardBatchDriver driver;
    driver.selection = m_selection.get();
    driver.table = &table;
    // Each batch is laid out as general-entry cards from the work table's rows; the output only
    // counts pages, one per card in this form.
    driver.layoutBatch = [](const CardBatchTable &t) {
        return layoutCards(
            bookCardForm(BookCardKind::General), {}, bookCardTexts(t, BookCardKind::General));
    };
    driver.output = [&](const report::Document &document) {
        cardsPerBatch << document.pageCount();
        return true;
    };
    driver.progress = [&](int percent) { progress << percent; };
    QCOMPARE(driver.run(1, 161), 2);
    QCOMPARE(cardsPerBatch, (QList<int> { 160, 1 }));
    // The bar counts the records done: 100 % only once the last card is made.
    QCOMPARE(progress.first(), 1);
    QCOMPARE(progress.count(100), 1);
    QCOMPARE(progress.last(), 100);
    // The reports never go back, not even across the boundary between the two batches.
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
}

void TestCardBatch::cancelledOutputStopsTheRun()
{
    // 200 records would make two batches, 160 and 40; output returns false on its first call, so
    // the driver stops after one and returns 1.
    addTitles(200);
    CardBatchTable table(db(), m_selection->record(), QStringLiteral("TSG_TSGC"));
    int outputs = 0;
    CardBatchDriver driver;
    driver.selection = m_selection.get();
    driver.table = &table;
    // An empty document is enough, since only the output's result matters here.
    driver.layoutBatch = [](const CardBatchTable &) { return report::Document {}; };
    driver.output = [&](const report::Document &) { return ++outputs < 1; };
    QCOMPARE(driver.run(1, 200), 1);
    QCOMPARE(outputs, 1);
}

void TestCardBatch::dialogPrintsTheChosenRecords()
{
    addTitles(10);
    // The dialog takes its count from the selection, 10 records, and starts with a top margin of
    // 30.
    CardPrintDialog dialog(bookCardPrintSetup(), m_tree->state(), db(), m_selection.get());
    QCOMPARE(dialog.LabelCount->text(), QStringLiteral("共 10 条"));
    QCOMPARE(dialog.PageBox->MaskEditTop->value(), 30);
    QStringList printed;
    bool previewed = false;
    // The batch output stands in for the printer: it records whether a preview was asked for and
    // the trimmed text of each line1 item.
    dialog.setBatchOutput([&](const report::Document &document, bool preview) {
        previewed = preview;
        for (const report::DocPage &page : document.allPages())
            for (const report::DocItem &item : page.items)
                if (item.name == QLatin1String("line1"))
                    printed << item.text.trimmed();
        return true;
    });
    dialog.RadioCurrent->setChecked(true);
    dialog.EditCurrent->setText(QStringLiteral("2"));
    // run(true) previews; current record 2 gives one batch, whose first line joins TITLE, DYZRZ
    // and CBZ as addPrintingTitle wrote them for title 2.
    QCOMPARE(dialog.run(true), 1);
    QVERIFY(previewed);
    QCOMPARE(printed, QStringList { QStringLiteral("书名2/张三：科学出版社") });

    printed.clear();
    dialog.RadioSpan->setChecked(true);
    // 9-20 is clamped to the 10 records, so only titles 9 and 10 print.
    dialog.EditSpan->setText(QStringLiteral("9-20"));
    dialog.RadioKinds.at(1)->setChecked(true); // title entry: the heading comes first
    QCOMPARE(dialog.run(false), 1);
    QCOMPARE(printed, (QStringList { QStringLiteral("书名9"), QStringLiteral("书名10") }));
    QCOMPARE(dialog.ButtonClose->text(), QStringLiteral("关闭"));
    // After a run the close button carries its closing caption and the bar stands at 100.
    QCOMPARE(dialog.ProgressBar1->value(), 100);
}

void TestCardBatch::dialogRefusesABadRange()
{
    // Records the prompts the dialog raises, read back below with texts() and prompts().
    test::ScriptedInteraction interaction;
    addTitles(3);
    CardPrintDialog dialog(bookCardPrintSetup(), m_tree->state(), db(), m_selection.get());
    int outputs = 0;
    dialog.setBatchOutput([&](const report::Document &, bool) { return ++outputs > 0; });
    dialog.RadioSpan->setChecked(true);
    dialog.EditSpan->setText(QStringLiteral("1-x"));
    // A bad span is refused before any output is made: run returns 0 batches.
    QCOMPARE(dialog.run(true), 0);
    dialog.EditSpan->clear();
    QCOMPARE(dialog.run(true), 0);
    QCOMPARE(outputs, 0);
    QCOMPARE(interaction.texts(),
        (QStringList { QStringLiteral("你输入的页码格式不对，请输入数字（半角）表示页码。"),
            QStringLiteral("请输入打印的页码范围.  ") }));
    // Refusals come as information prompts under that title.
    QCOMPARE(interaction.prompts().first().icon, MessageIcon::Information);
    QCOMPARE(interaction.prompts().first().title, QStringLiteral("Vantry科技"));
}

void TestCardBatch::closeKeepsTheSettings()
{
    addTitles(1);
    {
        // Built in its own block and closed by its button, so the settings it keeps are read from
        // the file once it is gone.
        CardPrintDialog dialog(bookCardPrintSetup(), m_tree->state(), db(), m_selection.get());
        dialog.PageBox->MaskEditTop->setValue(12);
        dialog.PageBox->ComboBoxPaper->setCurrentIndex(report::Paper::Custom);
        dialog.PageBox->EditWidth->setText(QStringLiteral("130"));
        dialog.PageBox->RadioLandscape->setChecked(true);
        dialog.SpinEditJJ->setValue(-20);
        dialog.ButtonClose->click();
    }
    // The section keeps the top margin as PAGENUMBER, the paper index as PAGEINDEX, the width as
    // PAGEWIDTH, landscape as ORIENTATION 1 and the spacing as JJ.
    const IniFile ini(m_tree->state().settingsFile());
    const QString section = QStringLiteral("Formtsgdytsksz");
    QCOMPARE(ini.readString(section, QStringLiteral("PAGENUMBER")), QStringLiteral("12"));
    QCOMPARE(ini.readInteger(section, QStringLiteral("PAGEINDEX"), 0), report::Paper::Custom);
    QCOMPARE(ini.readString(section, QStringLiteral("PAGEWIDTH")), QStringLiteral("130"));
    QCOMPARE(ini.readInteger(section, QStringLiteral("ORIENTATION"), 0), 1);
    QCOMPARE(ini.readString(section, QStringLiteral("JJ")), QStringLiteral("-20"));
    // A second dialog reads them back: custom size 130 wide with the kept custom height 420, and
    // Custom paper leaves the width box enabled.
    CardPrintDialog again(bookCardPrintSetup(), m_tree->state(), db(), m_selection.get());
    const CardPageChoice page = again.pageChoice();
    QCOMPARE(page.topMarginMm, 12.0);
    QCOMPARE(page.customMm, QSizeF(130, 420));
    QCOMPARE(page.spacing, -20.0);
    QVERIFY(again.PageBox->EditWidth->isEnabled());
}

// The size boxes show the chosen paper's size; the operator's own size comes back with
// "Custom" and is what is kept. The progress bar stands at 0 until a card is made.
void TestCardBatch::paperBoxesFollowThePaper()
{
    addTitles(1);
    CardPrintDialog dialog(bookCardPrintSetup(), m_tree->state(), db(), m_selection.get());
    QCOMPARE(dialog.ProgressBar1->value(), 0);
    PageSettingsBox *box = dialog.PageBox;
    const auto shown = [box] { return box->EditWidth->text() + "x" + box->EditHeight->text(); };
    // B5 is the default paper; its size shows as 182x257 with the width box locked.
    QCOMPARE(box->ComboBoxPaper->currentIndex(), report::Paper::B5);
    QCOMPARE(shown(), QStringLiteral("182x257"));
    QVERIFY(!box->EditWidth->isEnabled());
    box->ComboBoxPaper->setCurrentIndex(11); // A5
    QCOMPARE(shown(), QStringLiteral("148x210"));
    box->ComboBoxPaper->setCurrentIndex(report::Paper::Custom);
    QVERIFY(box->EditWidth->isEnabled());
    QCOMPARE(shown(), QStringLiteral("297x420")); // the kept custom size
    box->EditWidth->setText(QStringLiteral("130"));
    box->ComboBoxPaper->setCurrentIndex(report::Paper::B5);
    QCOMPARE(shown(), QStringLiteral("182x257"));
    // settings() reports the kept custom width, 130, while the boxes show B5's 182.
    QCOMPARE(box->settings().page.paperWidth, QStringLiteral("130"));
    box->ComboBoxPaper->setCurrentIndex(report::Paper::Custom);
    QCOMPARE(shown(), QStringLiteral("130x420"));
}

// The red note follows the paper, the margins and the card kind as the operator changes
// them.
void TestCardBatch::dialogSaysWhatDoesNotFit()
{
    addTitles(1);
    CardPrintDialog dialog(bookCardPrintSetup(), m_tree->state(), db(), m_selection.get());
    QCOMPARE(dialog.LabelFitWarning->text(), QString()); // B5, top 30, left 10
    dialog.PageBox->ComboBoxPaper->setCurrentIndex(report::Paper::Default); // the card's own
    // Own paper with top 30 leaves 47 mm of height for a 65 mm card and 114 mm of width for 116,
    // so both the line ends and the lower lines are cut.
    QCOMPARE(dialog.LabelFitWarning->text(),
        QStringLiteral("卡片需宽 116 毫米、高 65 毫米，所选纸张除去边距只有宽 114 毫米、高 47 "
                       "毫米，每行右端和卡片下部的行打印不出来。请减小顶距或左边距，或改用更大"
                       "的纸张。"));
    // Top 5 and left 5 give the general card room, so the note clears.
    dialog.PageBox->MaskEditTop->setValue(5);
    dialog.PageBox->MaskEditLeft->setValue(5);
    QCOMPARE(dialog.LabelFitWarning->text(), QString());
    // The third card kind is wider: on the same paper only its line ends are cut.
    QTest::mouseClick(dialog.RadioKinds.at(2), Qt::LeftButton);
    QVERIFY(dialog.LabelFitWarning->text().endsWith(
        QStringLiteral("每行右端的字打印不出来。请减小顶距或左边距，或改用更大的纸张。")));
    // B5 has room for that card.
    dialog.PageBox->ComboBoxPaper->setCurrentIndex(report::Paper::B5);
    QCOMPARE(dialog.LabelFitWarning->text(), QString());
    // A custom 100 by 60 mm paper is too small both ways again.
    dialog.PageBox->ComboBoxPaper->setCurrentIndex(report::Paper::Custom);
    dialog.PageBox->EditWidth->setText(QStringLiteral("100"));
    dialog.PageBox->EditHeight->setText(QStringLiteral("60"));
    QVERIFY(dialog.LabelFitWarning->text().contains(QStringLiteral("每行右端和卡片下部的行")));
}

QTEST_MAIN(TestCardBatch)
#include "tst_card_batch.moc"
