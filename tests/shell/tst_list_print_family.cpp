// Every print dialog of the list family, as its window opens it: on a paper on which not
// even the first column fits, "打印" and "预览" refuse with the red note's text and make no
// page; on paper the columns fit they print.

#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/distribution_statistics_window.h"
#include "catalog/catalogue_print_dialog.h"
#include "catalog/written_off_print.h"
#include "periodicals/periodical_list_prints.h"
#include "shell/date_range_print_dialog.h"
#include "shell/grid_print_dialog.h"
#include "shell/list_print_dialog.h"

#include "pdf_pages.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace lectora;
using namespace lectora::periodicals;

namespace {

using DialogFactory
    = std::function<std::unique_ptr<PrintSettingsDialog>(const AppState &, QSqlDatabase)>;

// The rows and grid a list window hands its print dialog.
struct ListRows
{
    QSqlQueryModel model;
    QTableView grid;
    explicit ListRows(QSqlDatabase db, const QString &sql)
    {
        model.setQuery(execScrollableSql(db, sql));
        fetchAllRows(model);
        grid.setModel(&model);
    }
};

bool previewShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormPupreview") && w->isVisible())
            return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(DialogFactory)

class TestListPrintFamily : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;
    std::unique_ptr<ListRows> m_rows;

    void addDialogRows(const QString &selection, const QStringList &ticks);

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        execSql(m_tree->db(),
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, SSH, HDFS, FBS, BMRQ) "
            "VALUES ('RK1', '计算机网络', 'TP393', 'TP393/1', 25.5, 2, '2026-12-01')");
        execSql(m_tree->db(),
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, SSH, HDFS, FBS, BMRQ) "
            "VALUES ('RK2', ?, 'I247', 'I247/2', 123456789.12, 3, '2026-12-02')",
            { QStringLiteral("现代科学家的故事与图书馆学研究").repeated(14).left(200) });
        m_rows = std::make_unique<ListRows>(
            m_tree->db(), QStringLiteral("SELECT TITLE, SSH, HDFS, FBS FROM TSG_TSGC"));
    }
    void cleanup()
    {
        m_rows.reset();
        m_tree.reset();
    }

    void noColumnFitsNoPage_data();
    void noColumnFitsNoPage();
    void everyColumnOnItsPage_data();
    void everyColumnOnItsPage();
};

void TestListPrintFamily::noColumnFitsNoPage_data()
{
    QTest::addColumn<DialogFactory>("make");
    QTest::addColumn<QStringList>("ticks");
    addDialogRows(QString(), {});
}

void TestListPrintFamily::everyColumnOnItsPage_data()
{
    QTest::addColumn<DialogFactory>("make");
    QTest::addColumn<QStringList>("ticks");
    addDialogRows(QStringLiteral(", as opened"), {});
    addDialogRows(QStringLiteral(", 全选"), { QStringLiteral("全选") });
    QTest::newRow("图书编目清单, 正题名 索书号 价格")
        << DialogFactory([](const AppState &state, QSqlDatabase db) {
               return std::make_unique<CataloguePrintDialog>(state, db);
           })
        << QStringList { QStringLiteral("正题名"), QStringLiteral("索书号"),
               QStringLiteral("价格") };
}

// One row for each dialog of the family, its name followed by `selection`, with the
// captions the operator ticks ("全选" for the button).
void TestListPrintFamily::addDialogRows(const QString &selection, const QStringList &ticks)
{
    auto listRows = [this] { return m_rows.get(); };
    QTest::newRow(
        qPrintable(QStringLiteral("书本式目录 and every list window: 打印设置") + selection))
        << DialogFactory([listRows](const AppState &state, QSqlDatabase db) {
               ListPrintParams params;
               params.ListPrintKey = QStringLiteral("TSGTSMLDZQK");
               params.ListPrintQuery = &listRows()->model;
               params.ListPrintGrid = &listRows()->grid;
               params.ListPrintTitle = QStringLiteral("图书目录");
               params.ListPrintTable = QStringLiteral("TSG_TSGC");
               return std::make_unique<ListPrintDialog>(params, state, db);
           })
        << ticks;
    QTest::newRow(
        qPrintable(QStringLiteral("edit windows and 图书发放统计: grid print") + selection))
        << DialogFactory([listRows](const AppState &state, QSqlDatabase db) {
               GridPrintParams params;
               params.GridPrintKey = QStringLiteral("TSGCBS");
               params.GridPrintQuery = &listRows()->model;
               params.GridPrintGrid = &listRows()->grid;
               params.GridPrintTitle = QStringLiteral("清单");
               return std::make_unique<GridPrintDialog>(params, state, db);
           })
        << ticks;
    QTest::newRow(qPrintable(QStringLiteral("读者预约: date range") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<DateRangePrintDialog>(
                RangePrintParams { "Formtsgdzyy", "TSG_TSGC", "BMRQ", "BMRQ" }, state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("图书编目清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<CataloguePrintDialog>(state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("注销清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<WrittenOffPrintDialog>(state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("订单清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<OrderListPrintDialog>(state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("验收登记清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<AcceptanceListPrintDialog>(state, db, QString());
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("图书发放清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<DistributionListPrintDialog>(state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("经费清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<FundListPrintDialog>(state, db, VoucherKind::Books);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("期刊征订清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<SubscriptionListPrintDialog>(state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("期刊到刊清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<CheckinListPrintDialog>(state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("期刊编目清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<PeriodicalCatalogueListPrintDialog>(
                CatalogueKind::Catalogue, state, db);
        }) << ticks;
    QTest::newRow(qPrintable(QStringLiteral("期刊主题词清单") + selection)) << DialogFactory(
        [](const AppState &state, QSqlDatabase db) {
            return std::make_unique<ArticleListPrintDialog>(state, db);
        }) << ticks;
}

void TestListPrintFamily::noColumnFitsNoPage()
{
    QFETCH(DialogFactory, make);
    const std::unique_ptr<PrintSettingsDialog> dialog = make(m_tree->state(), m_tree->db());
    dialog->ButtonAll->click();
    dialog->ComboBoxzz->setCurrentIndex(report::Paper::Custom);
    dialog->MaskEditkd->setText(QStringLiteral("25"));
    dialog->MaskEditgd->setText(QStringLiteral("200"));
    const QString note = dialog->LabelWidthWarning->text();
    QVERIFY2(note.startsWith(QStringLiteral("第一列宽 ")), qPrintable(note));
    QVERIFY(note.contains(QStringLiteral("超出纸张可打印的 5 毫米，各列都打印不出来。")));
    {
        // An unexpected dialog (the printer's) fails the test.
        test::ScriptedInteraction ui;
        dialog->ButtonPrint->click();
        dialog->ButtonPreview->click();
        QCOMPARE(ui.texts(), (QStringList { note, note }));
        QVERIFY(!previewShown());
    }

    // On B5 with the first column alone the same list prints.
    const QList<PrintColumn> columns = dialog->printColumns();
    dialog->setPrintColumns({ columns.first() });
    dialog->ComboBoxzz->setCurrentIndex(report::Paper::B5);
    QVERIFY(dialog->LabelWidthWarning->text().isEmpty());
    test::ScriptedInteraction ui;
    bool sawPrintDialog = false;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ui.printToPdf(pdf, &sawPrintDialog);
    dialog->ButtonPrint->click();
    QVERIFY(sawPrintDialog);
    QCOMPARE(ui.texts(), QStringList {});
    QVERIFY(QFileInfo(pdf).size() > 0);

    // Read back as printed, at the printer's resolution: one B5 page with the column's
    // caption, nothing past the right margin.
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
    const QList<test::PdfPage> pages = test::pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    const test::PdfPage &page = pages.first();
    constexpr qreal pointsPerMm = 72 / 25.4;
    QVERIFY2(qAbs(page.size.width() - 182 * pointsPerMm) < 1
            && qAbs(page.size.height() - 257 * pointsPerMm) < 1,
        qPrintable(QStringLiteral("%1 x %2").arg(page.size.width()).arg(page.size.height())));
    QString words;
    for (const test::PdfWord &word : page.words) {
        words += word.text;
        QVERIFY2(
            word.box.right() <= page.size.width() - 10 * pointsPerMm + 1, qPrintable(word.text));
    }
    QVERIFY2(words.contains(columns.first().title), qPrintable(words));
}

// Printed to PDF on the paper it opens with, as opened and with 全选, and read back by
// poppler: a selection that fits prints every chosen column's caption on the page, each
// caption inside its own column and every word inside the paper's printable width; a
// selection that does not fit, or of no column, is refused with the note and makes no page.
void TestListPrintFamily::everyColumnOnItsPage()
{
    QFETCH(DialogFactory, make);
    QFETCH(QStringList, ticks);
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
    const std::unique_ptr<PrintSettingsDialog> dialog = make(m_tree->state(), m_tree->db());
    // A dialog with a date range reads the two rows of the fixture, so that the columns
    // start as wide as their values.
    auto *from = dialog->findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"));
    auto *to = dialog->findChild<QDateEdit *>(QStringLiteral("DateTimePicker2"));
    if (from && to) {
        from->setDate(QDate(2026, 12, 1));
        to->setDate(QDate(2026, 12, 2));
    }
    if (ticks == QStringList { QStringLiteral("全选") })
        dialog->ButtonAll->click();
    else
        for (const QString &caption : ticks) {
            const QList<QListWidgetItem *> found
                = dialog->CheckListBoxzd->findItems(caption, Qt::MatchExactly);
            QVERIFY2(found.size() == 1, qPrintable(caption));
            found.first()->setCheckState(Qt::Checked);
        }
    const QList<PrintColumn> columns = dialog->printColumns();
    const PrintPageSettings settings = dialog->settingsFromControls();
    const QString note = dialog->LabelWidthWarning->text();
    test::ScriptedInteraction ui;
    bool sawPrintDialog = false;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ui.printToPdf(pdf, &sawPrintDialog);
    dialog->ButtonPrint->click();
    if (columns.isEmpty() || !note.isEmpty()) {
        const QString expected = columns.isEmpty()
            ? QStringLiteral("没有选择打印的列，请先在“打印字段”中勾选要打印的列。")
            : note;
        QCOMPARE(ui.texts(), QStringList { expected });
        QVERIFY(!sawPrintDialog);
        QVERIFY(!QFileInfo::exists(pdf));
        return;
    }
    QVERIFY(sawPrintDialog);
    QCOMPARE(ui.texts(), QStringList {});
    const QList<test::PdfPage> pages = test::pdfPages(pdf);
    QVERIFY(!pages.isEmpty());
    constexpr qreal pointsPerMm = 72 / 25.4;
    constexpr qreal pointsPerUnit = 72 / report::kUnitsPerInch;
    const qreal left = settings.leftMarginValue() * pointsPerMm;
    for (const test::PdfPage &page : pages) {
        for (const test::PdfWord &word : page.words)
            QVERIFY2(
                word.box.left() >= left - 1 && word.box.right() <= page.size.width() - left + 1,
                qPrintable(word.text));
    }
    // Each caption on the first page, inside its column: columns follow one another with
    // 4 units between them.
    const test::PdfPage &first = pages.first();
    qreal x = left;
    for (const PrintColumn &column : columns) {
        const qreal right = x + (column.width + 4) * pointsPerUnit;
        QString caption;
        for (const test::PdfWord &word : first.words)
            if (word.box.left() >= x - 0.5 && word.box.right() <= right + 0.5)
                caption += word.text;
        QString wanted = column.title;
        wanted.remove(QLatin1Char(' '));
        QVERIFY2(caption.contains(wanted),
            qPrintable(QStringLiteral("%1 not in [%2, %3]: %4")
                           .arg(column.title)
                           .arg(x)
                           .arg(right)
                           .arg(caption)));
        x = right;
    }
}

QTEST_MAIN(TestListPrintFamily)
#include "tst_list_print_family.moc"
