/*
 * Tests the catalogue print dialog against four catalogued titles, each with a catalogue date
 * (BMRQ) that the dialog's date range filters on. It covers which columns are offered and how wide
 * they become, fitting on the default page and refusing a print that is too wide, rows and totals
 * for a range, the PDF read back with pdftotext, the Excel export read back with unzip, and which
 * settings are saved when the dialog closes. Columns are chosen by their captions in
 * CheckListBoxzd through tick, and printed items are found by names such as "qrdbtext" or "sum"
 * followed by the field.
 */
#include "catalog/catalogue_print_dialog.h"

#include "page_fit.h"
#include "platform/ini_file.h"
#include "platform/office_export.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace lectora;
using namespace lectora::report;

namespace {

// The settings section the dialog reads and writes; settingsKeptOnlyOnClose writes and reads it
// directly.
const QString kSection = QStringLiteral("TSGTSBM");

// Every title gets class TP311; price goes into HDFS, copies into FBS, and the catalogue date into
// BMRQ.
void addTitle(QSqlDatabase db, const QString &key, const QString &title, double price, int copies,
    const QString &catalogued)
{
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, HDFS, FBS, BMRQ) "
                       "VALUES (?, ?, 'TP311', ?, ?, ?)"),
        { key, title, price, copies, catalogued });
}

// Returns -1 when no item carries the text.
int itemIndex(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text)
            return i;
    }
    return -1;
}

QStringList columnFields(const PrintSettingsDialog &dialog)
{
    QStringList fields;
    for (const PrintColumn &c : dialog.printColumns())
        fields << c.field;
    return fields;
}

// A missing item yields "<no name>", so a failed lookup shows in the comparison instead of
// matching an empty expected text.
QString textOf(const DocPage &page, const QString &name)
{
    for (const DocItem &item : page.items) {
        if (item.name == name)
            return item.text;
    }
    return QStringLiteral("<no %1>").arg(name);
}

// Collects the text of every item with that name, page by page in order.
QStringList columnTexts(const Document &document, const QString &name)
{
    QStringList texts;
    for (const DocPage &page : document.allPages()) {
        for (const DocItem &item : page.items) {
            if (item.name == name)
                texts << item.text;
        }
    }
    return texts;
}

} // namespace

class TestCataloguePrint : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }

    // QVERIFY2 names a caption that is not offered; it returns only from tick, so the calling test
    // continues but is already marked failed.
    void tick(CataloguePrintDialog &dialog, const QStringList &captions)
    {
        for (const QString &caption : captions) {
            const int index = itemIndex(dialog.CheckListBoxzd, caption);
            QVERIFY2(index >= 0, qPrintable(caption));
            dialog.setTick(index, true);
        }
    }

private slots:
    // WorkDate 2026-03-10 falls between the catalogue dates of 03-01, 03-11 and 02-28.
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        m_tree->state().WorkDate = QDate(2026, 3, 10);
        addTitle(db(), "RK1", "计算机网络", 1234.5, 2, "2026-03-01");
        addTitle(db(), "RK2", "红楼梦", 20, 3, "2026-03-10");
        addTitle(db(), "RK3", "三国演义", 45.8, 1, "2026-03-11");
        addTitle(db(), "RK4", "水浒传", 30, 4, "2026-02-28");
    }
    void cleanup() { m_tree.reset(); }

    void offeredColumnsAndWidths()
    {
        CataloguePrintDialog dialog(m_tree->state(), db());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("打印设置"));
        // Both range ends start at the work date.
        QCOMPARE(dialog.DateTimePicker1->date(), QDate(2026, 3, 10));
        QCOMPARE(dialog.DateTimePicker2->date(), QDate(2026, 3, 10));
        QVERIFY(!dialog.Edittitle);
        QStringList fields;
        for (const OfferedColumn &c : dialog.offered())
            fields << c.field;
        // Compared case-insensitively, so a hidden field is not offered in any letter case.
        for (const char *hidden : { "XSZR", "ZPYZ", "FYZ", "ZTC", "PH", "JS", "SJHRK" })
            QVERIFY2(!fields.contains(hidden, Qt::CaseInsensitive), hidden);
        QVERIFY(fields.contains("TITLE"));
        QCOMPARE(fields.constLast(), QStringLiteral("JINE"));
        // The list items are in the same order as offered(), so the last item is JINE's caption.
        QCOMPARE(dialog.CheckListBoxzd->item(fields.size() - 1)->text(), QStringLiteral("金额"));

        tick(dialog, { "正题名", "复本数", "金额" });
        const QList<PrintColumn> columns = dialog.printColumns();
        QCOMPARE(columnFields(dialog), (QStringList { "TITLE", "FBS", "JINE" }));
        // Each as wide as its widest value in the whole catalogue (whatever the range), the
        // sum under a figure included, and never narrower than its caption.
        QCOMPARE(columns.at(0).width,
            widestValueWidth({ "计算机网络", "红楼梦", "三国演义", "水浒传" }));
        QCOMPARE(columns.at(1).width, 8 * 6);
        // JINE is price times copies: 1234.5×2, 20×3, 45.8×1 and 30×4, and the sum
        // 2469+60+45.8+120 is 2,694.80, over all four titles whatever the range.
        QCOMPARE(columns.at(2).width,
            widestValueWidth({ "2469.00", "60.00", "45.80", "120.00", "2,694.80" }));
    }

    // The columns a cataloguer ticks for a list of new titles print whole on the default
    // B5 portrait page; ticking them all says in the dialog that they are too wide.
    void usualColumnsFitTheDefaultPaper()
    {
        CataloguePrintDialog dialog(m_tree->state(), db());
        dialog.setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
        tick(dialog, { "正题名", "第一责任者", "出版者", "ISBN", "价格" });
        const report::Document document = dialog.buildDocument();
        // On failure, the printed right edge is shown.
        QVERIFY2(test::fitsPageWidth(document),
            qPrintable(QString::number(test::printedRightEdge(document))));
        QVERIFY(dialog.widthWarning().isEmpty());
        QVERIFY(dialog.LabelWidthWarning->text().isEmpty());

        // Ticking every column: the print is refused with the note, no column left off.
        dialog.ButtonAll->click();
        QVERIFY(dialog.widthWarning().contains(QStringLiteral("右边的列打印不出来")));
        QCOMPARE(dialog.LabelWidthWarning->text(), dialog.widthWarning());
        QString refusal;
        // If buildDocument does not throw, refusal stays empty and the comparison fails.
        try {
            dialog.buildDocument();
        } catch (const report::ReportError &e) {
            refusal = e.text();
        }
        QCOMPARE(refusal, dialog.widthWarning());
    }

    void rowsAndTotalsByDateRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("copies");
        // Both ends count: RK1 (03-01) and RK2 (03-10) give 2469.00+60.00 = 2,529.00 and 2+3 = 5
        // copies.
        QTest::newRow("both ends included") << QDate(2026, 3, 1) << QDate(2026, 3, 10)
                                            << QStringList { "计算机网络", "红楼梦" } << "2,529.00"
                                            << "5";
        QTest::newRow("one day") << QDate(2026, 3, 11) << QDate(2026, 3, 11)
                                 << QStringList { "三国演义" } << "45.80"
                                 << "1";
        // An empty range still builds one page, with zero totals.
        QTest::newRow("nothing catalogued")
            << QDate(2025, 1, 1) << QDate(2025, 1, 31) << QStringList() << "0.00"
            << "0";
    }
    void rowsAndTotalsByDateRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        CataloguePrintDialog dialog(m_tree->state(), db());
        tick(dialog, { "正题名", "价格", "复本数", "金额" });
        dialog.setRange(from, to);
        const Document document = dialog.buildDocument();
        QCOMPARE(document.pageCount(), 1);
        const DocPage page = document.pageAt(0);
        QCOMPARE(textOf(page, "qrlabelTitle"), QStringLiteral("图书编目清单"));
        QTEST(columnTexts(document, "qrdbtextTITLE"), "titles");
        QTEST(textOf(page, "sumJINE"), "amount");
        QTEST(textOf(page, "sumFBS"), "copies");
        QCOMPARE(textOf(page, "total"), QStringLiteral("合  计"));
        // Only the first range checks row values: JINE and HDFS are printed with thousands
        // separators.
        if (from == QDate(2026, 3, 1)) {
            QCOMPARE(columnTexts(document, "qrdbtextJINE"), (QStringList { "2,469.00", "60.00" }));
            QCOMPARE(columnTexts(document, "qrdbtextHDFS"), (QStringList { "1,234.50", "20.00" }));
        }
    }

    void printedPdfReadsBack()
    {
        LECTORA_REQUIRE_TOOLS("pdftotext");
        CataloguePrintDialog dialog(m_tree->state(), db());
        tick(dialog, { "正题名", "复本数", "金额" });
        // Narrow enough for every column to fit on the page.
        dialog.setPrintColumns(
            { { "TITLE", "正题名", 150 }, { "FBS", "复本数", 80 }, { "JINE", "金额", 120 } });
        // The range takes RK1 and RK2 only.
        dialog.setRange(QDate(2026, 3, 1), QDate(2026, 3, 10));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        QVERIFY(writePdf(dialog.buildDocument(), pdf));
        QProcess tool;
        // -layout keeps the text in columns, and "-" sends it to standard output.
        tool.start(
            QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(tool.waitForFinished(30000));
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        for (const char *expected :
            { "图书编目清单", "计算机网络", "红楼梦", "2,469.00", "2,529.00" })
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        // Titles outside the range must not appear.
        QVERIFY2(!text.contains(QStringLiteral("三国演义")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("水浒传")), qPrintable(text));
    }

    // "导出" writes the rows of the range to Excel, read back from the file itself.
    void exportHoldsTheRowsOfTheRange()
    {
        test::ScriptedInteraction ui;
        QStringList opened;
        // Files the dialog would open are collected instead, so the test learns the export path.
        setDocumentOpener([&opened](const QString &file) {
            opened << file;
            return true;
        });
        // Restores the default opener when the test leaves, failed checks included.
        const auto restore = qScopeGuard([] { setDocumentOpener({}); });
        CataloguePrintDialog dialog(m_tree->state(), db());
        tick(dialog, { "正题名", "复本数" });
        dialog.setRange(QDate(2026, 3, 1), QDate(2026, 3, 10));
        dialog.ButtonExport->click();
        // The export shows no message.
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(opened.size(), 1);
        // The unzip check comes after the click, so the export itself is checked first.
        LECTORA_REQUIRE_TOOLS("unzip");
        QProcess unzip;
        // The cell texts of the workbook are read from xl/sharedStrings.xml inside the file.
        unzip.start(QStringLiteral("unzip"),
            { QStringLiteral("-p"), opened.constFirst(), QStringLiteral("xl/sharedStrings.xml") });
        QVERIFY(unzip.waitForFinished(30000));
        const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY2(strings.contains(QStringLiteral("计算机网络"))
                && strings.contains(QStringLiteral("红楼梦")),
            qPrintable(strings));
        QVERIFY2(!strings.contains(QStringLiteral("三国演义")), qPrintable(strings));
    }

    void settingsKeptOnlyOnClose()
    {
        IniFile ini(m_tree->state().settingsFile());
        // Stored columns as "field;width^"; SJHRK is one of the fields that are not offered.
        ini.writeString(kSection, "FIELDNAME", "SJHRK;80^TITLE;150^JINE;90^");
        {
            CataloguePrintDialog dialog(m_tree->state(), db());
            // The stored SJHRK is dropped on load, leaving TITLE and JINE.
            QCOMPARE(columnFields(dialog), (QStringList { "TITLE", "JINE" }));
            dialog.MaskEdiths->setValue(25);
            dialog.reject(); // the close box keeps nothing
        }
        // Each dialog lives in its own block, so it is gone before the file is read.
        QCOMPARE(ini.readString(kSection, "PAGENUMBER"), QString());
        {
            CataloguePrintDialog dialog(m_tree->state(), db());
            dialog.MaskEdiths->setValue(25);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &escape); // Esc is "关闭"
            // Esc ends the dialog as accepted, which saves the settings.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(ini.readString(kSection, "PAGENUMBER"), QStringLiteral("25"));
        // The saved column list no longer holds SJHRK.
        QCOMPARE(ini.readString(kSection, "FIELDNAME"), QStringLiteral("TITLE;150^JINE;90^"));
        // The report title is not written on close.
        QVERIFY(!ini.valueExists(kSection, "RPTTITLE"));
    }
};

// A full application is needed, because the dialog is a widget.
QTEST_MAIN(TestCataloguePrint)
#include "tst_catalogue_print.moc"
