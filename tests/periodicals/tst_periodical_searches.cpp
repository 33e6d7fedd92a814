/*
 * Tests the periodical title and article search conditions against a small fixed library of three
 * catalogued titles and four indexed articles. It then checks the article search window's grid and
 * print columns, and the printed article list read back from a PDF. The data-driven rows reuse one
 * search struct, so each row keeps what earlier rows set until it is reset with {}.
 */
#include "periodicals/article_index.h"
#include "periodicals/article_search_window.h"
#include "periodicals/periodical_list_prints.h"
#include "periodicals/periodical_search_window.h"
#include "periodicals/periodical_tables.h"
#include "periodicals/periodical_title_search_dialog.h"
#include "platform/report/document.h"
#include "platform/sql_query.h"
#include "shell/grid_columns.h"
#include "shell/list_print_dialog.h"
#include "test_tree.h"

#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QtTest>

// Needed so the search text structs can serve as QTest data columns.
Q_DECLARE_METATYPE(lectora::TitleSearchTexts)
Q_DECLARE_METATYPE(lectora::periodicals::ArticleSearchTexts)

using namespace lectora;
using namespace lectora::periodicals;
using namespace lectora::test;

namespace {

// Three catalogued titles; articles of 2025 carry subject words in two of them.
void library(QSqlDatabase db)
{
    // Article A3's subject contains A1's subject inside a longer word, and A4's title holds an
    // apostrophe. These drive the containing and quoting cases.
    const QList<QStringList> titles = { { "RK1", "读者", "I207/1", "1005-1805" },
        { "RK2", "知音", "I207/2", "1003-0000" }, { "RK3", "故事会", "I207/3", "0257-0238" } };
    for (const QStringList &t : titles)
        insertRow(db, kCatalogue,
            { { "RKSJH", t[0] }, { "TITLE", t[1] }, { "SKH", t[2] }, { "ISSN", t[3] },
                { "BMRQ", "2026-12-14" }, { "DGYEAR", 2025 }, { "XKZR", 1 } });
    const QList<QStringList> articles = { { "A1", "RK1", "读者", "人生的意义", "人生" },
        { "A2", "RK2", "知音", "人生何处", "人生" }, { "A3", "RK2", "知音", "读书", "人生观" },
        { "A4", "RK1", "读者", "O'Brien 的故事", "故事" } };
    for (const QStringList &a : articles)
        insertRow(db, kArticleIndex,
            { { "SJH", a[0] }, { "RKSJH", a[1] }, { "TITLE", a[2] }, { "WZPM", a[3] },
                { "WZZTC", a[4] }, { "DGYEAR", 2025 }, { "QKNO", "5" } });
}

// Runs the generated statement with its bound values and keeps the database's row order.
QStringList titlesOf(QSqlDatabase db, const TitleSearchCondition &condition)
{
    QSqlQuery q = execSql(db, periodicalSearchStatement(condition), condition.values);
    QStringList titles;
    while (q.next())
        titles << q.value("TITLE").toString();
    return titles;
}

// Sorted, so the comparison does not depend on the query's order.
QStringList articlesOf(QSqlDatabase db, const ArticleSearchTexts &texts)
{
    QSqlQueryModel model;
    searchArticles(db, articleCondition(texts), &model);
    QStringList keys;
    for (int r = 0; r < model.rowCount(); ++r)
        keys << model.record(r).value("SJH").toString();
    keys.sort();
    return keys;
}

} // namespace

class TestPeriodicalSearches : public QObject
{
    Q_OBJECT

private slots:
    void titleSearch_data()
    {
        QTest::addColumn<TitleSearchTexts>("texts");
        QTest::addColumn<QStringList>("titles");
        TitleSearchTexts t;
        QTest::newRow("nothing typed") << t << QStringList();
        t.subjectWord = "人生";
        QTest::newRow("a word of several titles finds them all")
            << t << QStringList { "读者", "知音" };
        t.containing = true;
        // Containing mode still compares the subject word whole.
        QTest::newRow("the word is compared whole in both modes")
            << t << QStringList { "读者", "知音" };
        t.subjectWord = "无此词";
        QTest::newRow("a word no article carries finds nothing (containing)") << t << QStringList();
        t.containing = false;
        QTest::newRow("a word no article carries finds nothing (exact)") << t << QStringList();
        t = {};
        t.TITLE = "读";
        // Exact mode needs the whole title, so the partial text matches nothing.
        QTest::newRow("exact title") << t << QStringList();
        t.containing = true;
        QTest::newRow("title containing") << t << QStringList { "读者" };
        t.TITLE = "%";
        QTest::newRow("a percent sign is no wildcard") << t << QStringList();
        t = {};
        t.ISSN = "1003-0000";
        t.subjectWord = "人生";
        // The ISSN and subject conditions are joined with AND: only RK2 has both.
        QTest::newRow("conditions are joined") << t << QStringList { "知音" };
    }
    void titleSearch()
    {
        QFETCH(TitleSearchTexts, texts);
        QFETCH(QStringList, titles);
        TestTree tree;
        tree.openAsSuperUser();
        library(tree.db());
        const TitleSearchCondition condition = periodicalTitleCondition(texts);
        // An empty condition with no expected titles is not queried at all.
        if (titles.isEmpty() && condition.isEmpty())
            return; // the window then changes nothing
        QCOMPARE(titlesOf(tree.db(), condition), titles);
    }

    void articleSearch_data()
    {
        QTest::addColumn<ArticleSearchTexts>("texts");
        QTest::addColumn<QStringList>("articles");
        ArticleSearchTexts t;
        QTest::newRow("nothing typed lists every article")
            << t << QStringList { "A1", "A2", "A3", "A4" };
        t.WZZTC = "人生";
        QTest::newRow("exact subject") << t << QStringList { "A1", "A2" };
        t.containing = true;
        // Containing mode also catches the longer subject of A3.
        QTest::newRow("containing subject, also inside a longer word")
            << t << QStringList { "A1", "A2", "A3" };
        t = {};
        t.WZPM = "O'Brien";
        t.containing = true;
        QTest::newRow("a quote is a value") << t << QStringList { "A4" };
        t.TITLE = "知音";
        // A4 belongs to the other title, so joining the periodical title leaves nothing.
        QTest::newRow("joined with the periodical") << t << QStringList();
    }
    void articleSearch()
    {
        QFETCH(ArticleSearchTexts, texts);
        QFETCH(QStringList, articles);
        TestTree tree;
        tree.openAsSuperUser();
        library(tree.db());
        QCOMPARE(articlesOf(tree.db(), texts), articles);
    }

    // Without a saved layout the search grid shows the article's columns, not the record
    // keys of the result, and its print offers what the grid shows.
    void articleGridShowsTheDesignColumns()
    {
        TestTree tree;
        tree.openAsSuperUser();
        library(tree.db());
        ScriptedInteraction ui;
        ArticleSearchWindow window(tree.db(), tree.state());
        QStringList offered;
        // Dialogs are answered in order. The search dialog is accepted with nothing typed; the
        // print dialog records its offered columns and is rejected.
        ui.onDialog([](QDialog &) { return int(QDialog::Accepted); }); // nothing typed: all
        ui.onDialog([&](QDialog &dialog) {
            auto *print = qobject_cast<ListPrintDialog *>(&dialog);
            if (print)
                for (const OfferedColumn &c : print->offered())
                    offered << c.field.toUpper();
            return int(QDialog::Rejected);
        });
        window.search();
        QCOMPARE(window.result()->rowCount(), 4);
        QStringList shown;
        for (const GridColumn &c : gridColumns(window.DBGrid1))
            shown << c.field.toUpper();
        // Nine design columns; record keys such as SJH and RKSJH are absent.
        const QStringList design { "SKH", "TITLE", "ZRZ", "BJB", "DGYEAR", "QKNO", "PAGENO", "WZPM",
            "WZZTC" };
        QCOMPARE(shown, design);
        window.print();
        QCOMPARE(offered, design);
    }

    // The article list reads back from the PDF with its title and the year's articles;
    // the year starts at the working date's, and the catalogue list leaves the transfer
    // flag out.
    void subjectListPdf()
    {
        TestTree tree;
        tree.openAsSuperUser();
        library(tree.db());
        ArticleListPrintDialog dialog(tree.state(), tree.db());
        // The year starts at the working date's year, and the export button stays hidden.
        QCOMPARE(dialog.SpinEditYear->value(), tree.state().WorkDate.year());
        QVERIFY(!dialog.ButtonExport->isVisibleTo(&dialog));
        ListFilter filter;
        // Matches the year all sample articles carry.
        filter.year = 2025;
        dialog.setFilter(filter);
        dialog.setPrintColumns({ { "TITLE", "题(刊)名", 100 }, { "WZPM", "文章篇名", 200 },
            { "DGYEAR", "出版年", 60 } });
        const report::Document document = dialog.buildDocument();
        LECTORA_REQUIRE_TOOLS("pdftotext");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("list.pdf");
        QVERIFY(writePdf(document, pdf));
        QProcess tool;
        // -layout keeps the columns together, and "-" sends the text to standard output. The wait
        // allows up to 30 seconds.
        tool.start("pdftotext", { "-layout", pdf, "-" });
        QVERIFY(tool.waitForFinished(30000));
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        // Checks the list heading, an article title, the apostrophe text and the year.
        for (const char *expected : { "期刊主题词清单", "人生的意义", "O'Brien", "2025" })
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));

        PeriodicalCatalogueListPrintDialog catalogue(
            CatalogueKind::Catalogue, tree.state(), tree.db());
        QStringList offered;
        for (const OfferedColumn &c : catalogue.offered())
            offered << c.field.toUpper();
        // The catalogue list omits the transfer flag and the record key but offers the title.
        QVERIFY(!offered.contains("XKZR"));
        QVERIFY(!offered.contains("RKSJH"));
        QVERIFY(offered.contains("TITLE"));
    }
};

QTEST_MAIN(TestPeriodicalSearches)
#include "tst_periodical_searches.moc"
