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
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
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

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        execSql(m_tree->db(),
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, SSH, HDFS, FBS, BMRQ) "
            "VALUES ('RK1', '计算机网络', 'TP393', 'TP393/1', 25.5, 2, '2026-12-01')");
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
};

void TestListPrintFamily::noColumnFitsNoPage_data()
{
    QTest::addColumn<DialogFactory>("make");
    auto listRows = [this] { return m_rows.get(); };
    QTest::newRow("书本式目录 and every list window: 打印设置")
        << DialogFactory([listRows](const AppState &state, QSqlDatabase db) {
               ListPrintParams params;
               params.ListPrintKey = QStringLiteral("TSGTSMLDZQK");
               params.ListPrintQuery = &listRows()->model;
               params.ListPrintGrid = &listRows()->grid;
               params.ListPrintTitle = QStringLiteral("图书目录");
               params.ListPrintTable = QStringLiteral("TSG_TSGC");
               return std::make_unique<ListPrintDialog>(params, state, db);
           });
    QTest::newRow("edit windows and 图书发放统计: grid print")
        << DialogFactory([listRows](const AppState &state, QSqlDatabase db) {
               GridPrintParams params;
               params.GridPrintKey = QStringLiteral("TSGCBS");
               params.GridPrintQuery = &listRows()->model;
               params.GridPrintGrid = &listRows()->grid;
               params.GridPrintTitle = QStringLiteral("清单");
               return std::make_unique<GridPrintDialog>(params, state, db);
           });
    QTest::newRow("读者预约: date range")
        << DialogFactory([](const AppState &state, QSqlDatabase db) {
               return std::make_unique<DateRangePrintDialog>(
                   RangePrintParams { "Formtsgdzyy", "TSG_TSGC", "BMRQ", "BMRQ" }, state, db);
           });
    QTest::newRow("图书编目清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<CataloguePrintDialog>(state, db);
    });
    QTest::newRow("注销清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<WrittenOffPrintDialog>(state, db);
    });
    QTest::newRow("订单清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<OrderListPrintDialog>(state, db);
    });
    QTest::newRow("验收登记清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<AcceptanceListPrintDialog>(state, db, QString());
    });
    QTest::newRow("图书发放清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<DistributionListPrintDialog>(state, db);
    });
    QTest::newRow("经费清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<FundListPrintDialog>(state, db, VoucherKind::Books);
    });
    QTest::newRow("期刊征订清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<SubscriptionListPrintDialog>(state, db);
    });
    QTest::newRow("期刊到刊清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<CheckinListPrintDialog>(state, db);
    });
    QTest::newRow("期刊编目清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<PeriodicalCatalogueListPrintDialog>(
            CatalogueKind::Catalogue, state, db);
    });
    QTest::newRow("期刊主题词清单") << DialogFactory([](const AppState &state, QSqlDatabase db) {
        return std::make_unique<ArticleListPrintDialog>(state, db);
    });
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
    if (!test::havePopplerTools())
        QSKIP("poppler's pdftotext is not installed");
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

QTEST_MAIN(TestListPrintFamily)
#include "tst_list_print_family.moc"
