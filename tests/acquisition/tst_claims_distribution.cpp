/*
 * Qt Test cases for the acquisition module's overdue-order (claims) list and claim letters,
 * distribution rows, distribution statistics and funds totals. init() gives every case a fresh
 * test::TestTree opened as super user with working date 2003-05-20, and cleanup() drops it. Cases
 * seed rows directly into TSG_TSZD, TSG_TSFF, TSG_TSDJ and TSG_TSJF through addOrder,
 * addDistribution and execSql. They then drive windows and dialogs, or call the module's
 * functions, and compare titles, texts, amounts and settings. Printed output is checked through
 * report::Document items, and some checks also read PDF text, word boxes and a rendered page with
 * pdftotext and pdftoppm.
 */
#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/claim_letter_dialog.h"
#include "acquisition/claims.h"
#include "acquisition/claims_window.h"
#include "acquisition/distribution.h"
#include "acquisition/distribution_statistics_window.h"
#include "acquisition/distribution_window.h"
#include "acquisition/order_fields_panel.h"

#include "page_fit.h"
#include "pdf_pages.h"
#include "platform/ini_file.h"
#include "platform/report/document.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "test_tree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

namespace {

// Collects every non-empty Text item of every page, in page order, so checks can look for an exact
// string without caring where it is placed; items of other kinds are left out.
QStringList documentTexts(const report::Document &document)
{
    QStringList texts;
    for (const report::DocPage &page : document.allPages())
        for (const report::DocItem &item : page.items)
            if (item.kind == report::DocItem::Kind::Text && !item.text.isEmpty())
                texts << item.text;
    return texts;
}

// Writes the document to a PDF in a temporary directory and returns what pdftotext -layout prints
// to standard output, or an empty string when the PDF cannot be written; the directory is removed
// when dir goes out of scope, after the tool has run.
QString pdfText(const report::Document &document)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    if (!writePdf(document, pdf))
        return {};
    QProcess tool;
    tool.start("pdftotext", { "-layout", pdf, "-" });
    // Waits at most 30 seconds; whatever output arrived by then is returned, so a slow or failed
    // tool shows up as missing text in the caller's contains checks.
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Flattens a statistics row to A1|A2|N1|N2 with N2 through moneyText; for example, unit 一分馆 with
// no A2, 10 copies and 1.0 reads "一分馆||10|1.00" as statistics() expects.
QString row(const DistributionStatRow &r)
{
    // The two-argument arg fills %1 and %2 in one pass, so a '%' inside a unit or title is not
    // taken for a later placeholder.
    return QStringLiteral("%1|%2|%3|%4").arg(r.A1, r.A2).arg(r.N1).arg(moneyText(r.N2));
}

} // namespace

// Each slot gets its own TestTree from init(), so rows and settings written by one case never
// reach the next.
class TestClaimsDistribution : public QObject
{
    Q_OBJECT

private:
    // Owns the test database and application state; reset in cleanup().
    std::unique_ptr<test::TestTree> m_tree;
    // Source of TSG_TSFF keys, incremented before use so the first row is "1"; it is not reset
    // between cases, which is harmless because each case has a new tree.
    int m_keys = 0;
    QSqlDatabase db() const { return m_tree->db(); }
    AppState &state() { return m_tree->state(); }

    // Inserts one order into TSG_TSZD with the title also as SJH, 2 copies at 12.5, order number
    // D-1 and the given supplier; a null ordered leaves YDRQ empty and accepted sets ZKYF to 1.
    // The 2 copies and 12.5 price are what claimLetters expects to see as "2册" and "￥12.50".
    void addOrder(const QString &title, const QVariant &ordered, bool accepted = false,
        const QString &unit = QStringLiteral("新华书店"))
    {
        execSql(db(),
            "INSERT INTO TSG_TSZD (SJH, TITLE, DYZRZ, FBS, YDJG, FXDW, DGH, YDRQ, ZKYF) "
            "VALUES (?, ?, '谢希仁', 2, 12.5, ?, 'D-1', ?, ?)",
            { title, title, unit, ordered, accepted ? 1 : 0 });
    }

    // Inserts one distribution row into TSG_TSFF with a fresh numeric key and ZDH 1, the amount
    // parsed to a double and the unit passed through textValue; statistics() expects a null unit
    // to be counted under "(无)".
    void addDistribution(const QString &unit, const QString &title, int copies,
        const QString &amount, const QString &method, const QString &date = "2026-12-10")
    {
        execSql(db(),
            "INSERT INTO TSG_TSFF (FFSJH, TITLE, ZDH, FBS, JINE, GMDW, FKFS, JZRQ) "
            "VALUES (?, ?, '1', ?, ?, ?, ?, ?)",
            { QString::number(++m_keys), title, copies, amount.toDouble(), textValue(unit), method,
                date });
    }

    // The letter's width on the page of `document`: its own 600 units, or the printable
    // width when that is less.
    static qreal letterWidthOn(const report::Document &document)
    {
        // Page width less both margins, all converted to report units, so it can be compared
        // directly with the letter's 600 units.
        const qreal printable = document.page.pageSizeUnits().width()
            - report::mmToUnits(document.page.marginsMm.left())
            - report::mmToUnits(document.page.marginsMm.right());
        return qMin<qreal>(600, printable);
    }

    // The document printed to the PDF `pdf` and read back; no pages when it is not written.
    static QList<test::PdfPage> printedPages(const report::Document &document, const QString &pdf)
    {
        return writePdf(document, pdf) ? test::pdfPages(pdf) : QList<test::PdfPage> {};
    }

    // Titles the claim-list statement selects for the cutoff, wrapped as a subquery with its bound
    // values, so the test sees the rows in the order the statement yields them.
    QStringList claimTitles(const QDate &cutoff)
    {
        const BuiltStatement s
            = claimListStatement(db(), claimSelectFields(db(), { "TITLE" }), cutoff);
        return stringColumn(db(), QStringLiteral("SELECT TITLE FROM (") + s.sql + ")", s.values);
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        // A fixed working date puts the year-back and query windows of the claims cases on known
        // dates.
        state().WorkDate = QDate(2003, 5, 20);
    }
    void cleanup() { m_tree.reset(); }

    // The list the window opens with reaches a year back, a query 16 days (both in days
    // from the settings); printing waits for a query that found orders. Titles beginning
    // "已验收" are accepted orders.
    void claimsWindow_data()
    {
        QTest::addColumn<QDate>("work");
        QTest::addColumn<QString>("listDays");
        QTest::addColumn<QString>("queryDays");
        QTest::addColumn<QStringList>("orders"); // title=order date
        QTest::addColumn<QStringList>("opening");
        QTest::addColumn<QStringList>("queried");
        // With work date 2003-05-20, only 一年整 (exactly a year old) is in the opening list. The
        // query adds 晚一天 and 十七天 (17 days old) but not 十六天 (exactly 16 days). Accepted and undated
        // orders appear in neither list.
        const QStringList orders { "一年整=2002-05-20", "晚一天=2002-05-21", "十七天=2003-05-03",
            "十六天=2003-05-04", "已验收=2001-01-01", "无日期=" };
        QTest::newRow("a year, then 16 days")
            << QDate(2003, 5, 20) << QString() << QString() << orders << QStringList { "一年整" }
            << QStringList { "一年整", "晚一天", "十七天" };
        // A non-numeric list setting and a negative query setting give the same lists as the
        // defaults.
        QTest::newRow("damaged settings") << QDate(2003, 5, 20) << "x"
                                          << "-3" << orders << QStringList { "一年整" }
                                          << QStringList { "一年整", "晚一天", "十七天" };
        // In the leap year 2024, a year back from 2024-05-20 is 2023-05-20, so only that order
        // opens the list.
        QTest::newRow("a leap year")
            << QDate(2024, 5, 20) << QString() << QString()
            << QStringList { "一年整=2023-05-20", "晚一天=2023-05-21" } << QStringList { "一年整" }
            << QStringList { "一年整", "晚一天" };
        // A year back from 29 February 2024 lands on 2023-02-28: that order is listed and
        // 2023-03-01 is not, while the 16-day query takes both.
        QTest::newRow("29 February")
            << QDate(2024, 2, 29) << QString() << QString()
            << QStringList { "二月底=2023-02-28", "三月初=2023-03-01" } << QStringList { "二月底" }
            << QStringList { "二月底", "三月初" };
        // CLAIMDAYS 30 lists the order made 30 days earlier; QUERYDAYS 0 takes every order made
        // before the working date, so only today's order is left out.
        QTest::newRow("days from the settings")
            << QDate(2003, 5, 20) << "30"
            << "0"
            << QStringList { "三十天=2003-04-20", "廿九天=2003-04-21", "昨天=2003-05-19",
                   "今天=2003-05-20" }
            << QStringList { "三十天" } << QStringList { "三十天", "廿九天", "昨天" };
        // An order ten days old is late for neither list, so printing stays disabled after the
        // query as well.
        QTest::newRow("nothing late")
            << QDate(2003, 5, 20) << QString() << QString() << QStringList { "新订=2003-05-10" }
            << QStringList {} << QStringList {};
    }
    void claimsWindow()
    {
        QFETCH(QDate, work);
        QFETCH(QString, listDays);
        QFETCH(QString, queryDays);
        QFETCH(QStringList, orders);
        QFETCH(QStringList, opening);
        QFETCH(QStringList, queried);
        state().WorkDate = work;
        // Both settings are written before ClaimsWindow is constructed, and the constructor
        // already fills the opening list.
        IniFile ini(state().settingsFile());
        if (!listDays.isEmpty())
            ini.writeString(kClaimsSection, "CLAIMDAYS", listDays);
        if (!queryDays.isEmpty())
            ini.writeString(kClaimsSection, "QUERYDAYS", queryDays);
        for (const QString &order : orders) {
            // Text after '=' is the order date; an empty part becomes a null QVariant, so YDRQ
            // stays empty.
            const QString date = order.section('=', 1);
            addOrder(order.section('=', 0, 0), date.isEmpty() ? QVariant() : QVariant(date),
                order.startsWith("已验收"));
        }
        // Reads TITLE row by row in model order, so the comparisons also check the order of the
        // list.
        auto titles = [](const QSqlQueryModel *list) {
            QStringList out;
            for (int r = 0; r < list->rowCount(); ++r)
                out << list->record(r).value("TITLE").toString();
            return out;
        };
        test::ScriptedInteraction ui;
        ClaimsWindow window(state(), db());
        QCOMPARE(titles(window.claims()), opening);
        QVERIFY(!window.SpeedButtonPrint->isEnabled());
        // Answers the query dialog the window opens: it switches to the second page, clicks
        // Button1 and returns the dialog's result as its exit code.
        ui.onDialog([](QDialog &dialog) {
            auto &query = static_cast<ClaimsQueryDialog &>(dialog);
            query.PageControl1->setCurrentIndex(1);
            query.Button1->click();
            return query.result();
        });
        // The query replaces the window's list, and printing is enabled only when the query found
        // orders.
        window.SpeedButtoncx->click();
        QCOMPARE(titles(window.claims()), queried);
        QCOMPARE(window.SpeedButtonPrint->isEnabled(), !queried.isEmpty());
    }

    // An order placed exactly a year before is claimed, one a day later is not; accepted
    // orders and orders without a date never are; a layout naming no column of the table
    // never reaches the statement.
    void claimRule()
    {
        addOrder("一年整", "2002-05-20");
        addOrder("晚一天", "2002-05-21");
        addOrder("已验收", "2001-01-01", true);
        addOrder("无日期", QVariant());
        // Cutoff 2002-05-20: the order placed that day qualifies and the one placed a day later
        // does not.
        QCOMPARE(claimTitles(QDate(2002, 5, 20)), QStringList { "一年整" });

        // The middle name carries SQL text; only TITLE and YDRQ survive, in their given order, and
        // mid(0, 2) allows further fields after them.
        const QStringList fields = claimSelectFields(db(), { "TITLE", "FBS) FROM x; --", "YDRQ" });
        QVERIFY(!fields.join(',').contains("x;"));
        QCOMPARE(fields.mid(0, 2), (QStringList { "TITLE", "YDRQ" }));
        // A query narrows the same late orders; an order clause on other names is dropped.
        QueryField title { "TITLE", "正题名", 200, "A", 0 };
        QueryConditionList conditions;
        conditions.add(Connective::None, title, QueryRelation::Contains, ValuePage::Str, "年");
        // At cutoff 2003-05-20 both 一年整 and 晚一天 are late; the Contains 年 condition leaves only
        // 一年整, and its value is bound through s.values.
        const BuiltStatement s = claimListStatement(db(), fields, QDate(2003, 5, 20),
            conditions.conditions(), { "TITLE" }, "ORDER BY (SELECT 1)");
        QCOMPARE(stringColumn(db(), "SELECT TITLE FROM (" + s.sql + ")", s.values),
            QStringList { "一年整" });
    }

    void elapsedText_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("text");
        // Ordered 2002-01-15: 29 days reaches 2002-02-13, under a month; 31 days reaches
        // 2002-02-15, one month; 400 days reaches 2003-02-19, 1 year 1 month with the leftover
        // days dropped.
        QTest::newRow("same day") << 0 << "不足1个月";
        QTest::newRow("29 days") << 29 << "不足1个月";
        QTest::newRow("31 days") << 31 << "1个月";
        QTest::newRow("365 days") << 365 << "1年0个月";
        QTest::newRow("400 days") << 400 << "1年1个月";
    }
    void elapsedText()
    {
        QFETCH(int, days);
        QFETCH(QString, text);
        const QDate ordered(2002, 1, 15);
        QCOMPARE(claimElapsedText(ordered, ordered.addDays(days)), text);
    }

    // The window lists the late order; all letters print, each with its own elapsed
    // time, the library's name and telephone, one letter a page when asked; the single
    // letter goes through a claim table that is gone when the dialog closes.
    void claimLetters()
    {
        {
            // With no orders there is nothing to print; the scope destroys this window before any
            // orders are added.
            ClaimsWindow empty(state(), db());
            QVERIFY(!empty.SpeedButtonPrint->isEnabled());
        }
        // Against work date 2003-05-20, these orders are 1 year 0 months and 2 years 2 months
        // late, as the letter texts below expect.
        addOrder("计算机网络", "2002-05-20");
        addOrder("数据结构", "2001-03-20");
        IniFile ini(state().settingsFile());
        // The library's name and telephone come from the tsgcs section of the settings file.
        ini.writeString("tsgcs", "tsgmc", "示范图书馆");
        ini.writeString("tsgcs", "lxdh", "010-12345678");
        ClaimsWindow window(state(), db());
        QCOMPARE(window.claims()->rowCount(), 2);
        {
            ClaimLetterDialog dialog(window, state(), db());
            dialog.RadioAll->setChecked(true);
            // MaskEdiths at 1 is what puts the two letters on two pages.
            dialog.MaskEdiths->setValue(1);
            const report::Document document = dialog.buildDocument();
            QCOMPARE(document.pageCount(), 2);
            const QStringList texts = documentTexts(document);
            QVERIFY(texts.contains("我馆在您处订购以下图书，已逾期1年0个月,仍未收到。"));
            QVERIFY(texts.contains("我馆在您处订购以下图书，已逾期2年2个月,仍未收到。"));
            QVERIFY(texts.contains("电话：010-12345678"));
            QVERIFY(texts.contains("￥12.50"));
            QVERIFY(texts.contains("2册"));
            // The document checks above always run; the PDF text check runs only when pdftotext is
            // found.
            if (!test::outsideTool(QStringLiteral("pdftotext")).isEmpty()) {
                const QString text = pdfText(document);
                for (const char *expected : { "未到催书单", "计算机网络", "示范图书馆" })
                    QVERIFY2(text.contains(expected), qPrintable(text));
            }
            dialog.RadioCurrent->setChecked(true);
            // The current-row letter alone yields one page and records exactly one claim table in
            // the TSGTMP schema, which exists while the dialog is open.
            QCOMPARE(dialog.buildDocument().pageCount(), 1);
            QCOMPARE(dialog.claimTables().size(), 1);
            QVERIFY(tableExists(db(), dialog.claimTables().first(), "TSGTMP"));
            // The name is kept so the table's removal can be checked after closeAndSave.
            const QString table = dialog.claimTables().first();
            dialog.closeAndSave();
            QVERIFY(!tableExists(db(), table, "TSGTMP"));
        }
        // After closeAndSave, the pages-per-letter setting is stored under Formtsgwdcssz and
        // nothing is written under TSGXSDJ.
        QCOMPARE(IniFile(state().settingsFile()).readString("Formtsgwdcssz", "PAGENUMBER"),
            QString("1"));
        QVERIFY(IniFile(state().settingsFile()).readString("TSGXSDJ", "PAGENUMBER").isEmpty());
    }

    // The letter is laid out on the chosen paper's printable width (at most its own 600
    // units): on A5 its frame and signature stay whole on the page, as pdftotext and a
    // rendering show. A paper too narrow or too low for it is refused, naming the paper
    // width it needs; that width is enough and a millimetre less is not.
    void claimLetterPaper_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QSize>("customMm");
        QTest::addColumn<int>("leftMm");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("refusal"); // the start of the message; empty: printed
        const QString narrow = QStringLiteral("所选纸张可打印的宽度只有");
        // paper is the index into ComboBoxzz; 11 is A5, and 27, the last entry, is the custom
        // size.
        QTest::newRow("B5") << 13 << QSize() << 10 << false << QString();
        QTest::newRow("A5") << 11 << QSize() << 10 << false << QString();
        QTest::newRow("A4 landscape") << 9 << QSize() << 10 << true << QString();
        // A 30 mm left margin leaves A5 too little printable width.
        QTest::newRow("A5, 30 mm left margin") << 11 << QSize() << 30 << false << narrow;
        // A custom width of 100 mm is too narrow even with a 10 mm margin.
        QTest::newRow("custom 100 x 297 mm") << 27 << QSize(100, 297) << 10 << false << narrow;
        // 148 mm is wide enough, but 100 mm is too low for the letter.
        QTest::newRow("custom 148 x 100 mm: too low")
            << 27 << QSize(148, 100) << 10 << false << QStringLiteral("所选纸张可打印的高度只有");
    }
    void claimLetterPaper()
    {
        QFETCH(int, paper);
        QFETCH(QSize, customMm);
        QFETCH(int, leftMm);
        QFETCH(bool, landscape);
        QFETCH(QString, refusal);
        addOrder("计算机网络", "2002-05-20", false, "新华书店北京发行所");
        addOrder("数据结构", "2001-03-20");
        IniFile ini(state().settingsFile());
        ini.writeString("tsgcs", "tsgmc", "示范图书馆");
        ini.writeString("tsgcs", "lxdh", "010-12345678");
        ClaimsWindow window(state(), db());
        ClaimLetterDialog dialog(window, state(), db());
        dialog.ComboBoxzz->setCurrentIndex(paper);
        // A default QSize is -1 x -1, so rows for named papers type "-1" into both custom fields.
        dialog.MaskEditkd->setText(QString::number(customMm.width()));
        dialog.MaskEditgd->setText(QString::number(customMm.height()));
        dialog.MaskEditzbj->setValue(leftMm);
        dialog.RadioLandscape->setChecked(landscape);

        // Print (Button2) and preview (Button1) are both tried for both scopes; each must show the
        // same refusal.
        if (!refusal.isEmpty()) {
            for (QRadioButton *choice : { dialog.RadioAll, dialog.RadioCurrent }) {
                choice->setChecked(true);
                test::ScriptedInteraction ui;
                dialog.Button2->click(); // 打印
                dialog.Button1->click(); // 预览
                // ui is created anew for each scope, so each scope's two clicks yield exactly two
                // texts.
                QCOMPARE(ui.texts().size(), 2);
                QVERIFY2(ui.texts().first().startsWith(refusal), qPrintable(ui.texts().first()));
                QCOMPARE(ui.texts().last(), ui.texts().first());
            }
            QVERIFY(dialog.claimTables().isEmpty()); // refused before a claim table is made
            // Runs for the named-paper rows and the narrow custom row; the 148 x 100 row fails on
            // height, so searching widths there would prove nothing.
            if (!customMm.isValid() || customMm.height() > 200) {
                // "纸宽至少 N 毫米": N is enough, N - 1 is not.
                dialog.RadioAll->setChecked(true);
                QString message;
                try {
                    // buildDocument reports the refusal as report::ReportError, so the needed
                    // width is read from the exception text.
                    dialog.buildDocument();
                } catch (const report::ReportError &error) {
                    message = error.text();
                }
                const QRegularExpressionMatch m
                    = QRegularExpression(QStringLiteral("纸宽至少 (\\d+) 毫米")).match(message);
                QVERIFY2(m.hasMatch(), qPrintable(message));
                const int needed = m.captured(1).toInt();
                // Custom paper 297 mm tall takes height out of play: the stated width must fit,
                // and one millimetre less must throw.
                dialog.ComboBoxzz->setCurrentIndex(27);
                dialog.MaskEditgd->setText(QStringLiteral("297"));
                dialog.MaskEditkd->setText(QString::number(needed));
                QVERIFY(test::fitsPageWidth(dialog.buildDocument()));
                dialog.MaskEditkd->setText(QString::number(needed - 1));
                QVERIFY_THROWS_EXCEPTION(report::ReportError, dialog.buildDocument());
            }
            return;
        }

        dialog.RadioAll->setChecked(true);
        dialog.MaskEdiths->setValue(1);
        // Two letters, one per page, whose printed right edge must lie within the page width.
        const report::Document document = dialog.buildDocument();
        QCOMPARE(document.pageCount(), 2);
        QVERIFY2(test::fitsPageWidth(document),
            qPrintable(QString::number(test::printedRightEdge(document))));
        const qreal letterWidth = letterWidthOn(document);
        LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("letters.pdf");
        const QList<test::PdfPage> pages = printedPages(document, pdf);
        QCOMPARE(pages.size(), 2);
        // PDF points per millimetre, 72 / 25.4 ≈ 2.835, to compare word boxes with margins; half a
        // point of slack absorbs rounding.
        const qreal pt = 72.0 / 25.4;
        for (const test::PdfPage &page : pages) {
            QString text;
            for (const test::PdfWord &word : page.words) {
                text += word.text;
                // Every word lies between the left margin and 10 mm from the right edge of the
                // paper.
                QVERIFY2(word.box.left() >= leftMm * pt - 0.5
                        && word.box.right() <= page.size.width() - 10 * pt + 0.5,
                    qPrintable(word.text));
            }
            for (const char *whole : { "未到催书单", "示范图书馆", "电话：010-12345678" })
                QVERIFY2(text.contains(QString::fromUtf8(whole)), qPrintable(text));
            // The text read back from each page must end in a yyyy-mm-dd date, so the page's last
            // word is that date.
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}$"))),
                qPrintable(text));
        }
        // The first word of page one is the heading, so nothing is printed above it.
        QVERIFY(pages.first().words.first().text.contains(QStringLiteral("未到催书单")));

        // The frame's right edge is on the page: a dark column as tall as the frame where
        // the letter's width puts it.
        constexpr int dpi = 150;
        const QImage image = test::renderPdfPage(pdf, 1, dpi);
        QVERIFY(!image.isNull());
        // Report units are taken as 96 per inch, so at 150 dpi one unit is 150 / 96 = 1.5625
        // pixels.
        const auto px = [&](qreal units) { return units * dpi / 96.0; };
        // Expected x of the frame's right edge: the left margin plus the letter's width, less 20
        // units.
        const int edge = qRound(px(report::mmToUnits(leftMm) + letterWidth - 20));
        // The frame's top is 48 units below a 10 mm top margin, and the frame is 396 units tall.
        const int top = qRound(px(report::mmToUnits(10) + 48));
        const int height = qRound(px(396));
        int best = 0;
        // Seven columns around the expected edge are scanned, skipping 4 pixels at each end, and
        // the darkest must be dark in at least 90% of the rows. For example, a height of
        // qRound(618.75) = 619 pixels leaves 611 rows and needs 549.
        for (int x = edge - 3; x <= edge + 3; ++x) {
            int dark = 0;
            for (int y = top + 4; y < top + height - 4; ++y)
                dark += x >= 0 && x < image.width() && qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            best = qMax(best, dark);
        }
        QVERIFY2(best >= (height - 8) * 9 / 10, qPrintable(QString::number(best)));
    }

    // A long title and author wrap in whole characters inside the letter's frame on A5,
    // read back from the PDF; the paper list ends at "Custom 用户自定义尺寸".
    void longValuesWrapInsideTheFrame()
    {
        const QString title = QStringLiteral(
            "中华人民共和国地方志丛书江苏省南京市志第一卷至第十卷地理人口经济文化");
        const QString author = QStringLiteral("南京市地方志编纂委员会办公室编著南京市档案馆整理");
        addOrder(title, "2002-05-20");
        // Sets the author on every order, which here is only the one just added.
        execSql(db(), "UPDATE TSG_TSZD SET DYZRZ = ?", { author });
        ClaimsWindow window(state(), db());
        ClaimLetterDialog dialog(window, state(), db());
        QCOMPARE(dialog.ComboBoxzz->count(), 28);
        QCOMPARE(dialog.ComboBoxzz->itemText(27), QStringLiteral("Custom 用户自定义尺寸"));
        dialog.ComboBoxzz->setCurrentIndex(11); // A5
        const report::Document document = dialog.buildDocument();
        QVERIFY(test::fitsPageWidth(document));
        LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
        QTemporaryDir dir;
        const QList<test::PdfPage> pages = printedPages(document, dir.filePath("letter.pdf"));
        QCOMPARE(pages.size(), 1);
        // The frame's right edge, converted from 96-per-inch units to PDF points at 72 per inch;
        // every word box must end at or before it.
        const qreal frameRight
            = (report::mmToUnits(document.page.marginsMm.left()) + letterWidthOn(document) - 20)
            * 72.0 / 96;
        QString text;
        for (const test::PdfWord &word : pages.first().words) {
            text += word.text;
            QVERIFY2(word.box.right() <= frameRight, qPrintable(word.text));
        }
        // The joined words still contain the whole title and author, so wrapping breaks lines
        // without losing characters.
        QVERIFY2(text.contains(title), qPrintable(text));
        QVERIFY2(text.contains(author), qPrintable(text));
    }

    // Amounts are computed in fen when saved; a copy carries copies and amount; handing
    // out more than arrived is told.
    void distributionRows()
    {
        AcquisitionRecord r = newDistribution(state(), {}, false);
        // A new row's key FFSJH starts with RK.
        QVERIFY(r.value("FFSJH").toString().startsWith("RK"));
        r.insert("TITLE", "计算机网络");
        r.insert("ZDH", "12");
        r.insert("GMDW", "一分馆");
        r.insert("FBS", "5");
        r.insert("YDJG", "12.50");
        r.insert("JINE", "1"); // typed amounts are not trusted
        QVERIFY(checkDistribution(r).ok);
        saveDistribution(db(), r);
        // 5 copies at 12.50 are saved as 62.5, replacing the typed 1.
        QCOMPARE(scalar(db(), "SELECT JINE FROM TSG_TSFF").toDouble(), 62.5);
        // The entry date is the working date set in init().
        QCOMPARE(scalar(db(), "SELECT JZRQ FROM TSG_TSFF").toString(), QString("2003-05-20"));
        // A copy keeps the copies and the unit but draws a new key.
        const AcquisitionRecord copy = newDistribution(state(), r, true);
        QCOMPARE(copy.value("FBS").toString(), QString("5"));
        QCOMPARE(copy.value("GMDW").toString(), QString("一分馆"));
        QVERIFY(copy.value("FFSJH") != r.value("FFSJH"));
        // A title and ZDH without GMDW fail with the unit message.
        QCOMPARE(checkDistribution({ { "TITLE", "x" }, { "ZDH", "1" } }).message,
            QString("请选择购发单位 !"));

        // Register row: 8 copies of 计算机网络, ZDH 12, arrived at 12.5 each.
        execSql(db(),
            "INSERT INTO TSG_TSDJ (SJHRK, TITLE, ZDH, SDSL, YDJG) "
            "VALUES ('RK1', '计算机网络', '12', 8, 12.5)");
        // Excluding the key "other" still counts the 5 saved copies, so 3 more reach exactly 8
        // with no question, while 4 would exceed what arrived.
        const DistributedCopies copies = distributedCopies(db(), "计算机网络", "12", "other");
        QCOMPARE(copies.arrived, 8);
        QCOMPARE(copies.distributed, 5);
        QVERIFY(overDistributionQuestion(copies, 3).isEmpty());
        QVERIFY(!overDistributionQuestion(copies, 4).isEmpty());
        // A null key excludes nothing; excluding the saved row's own key leaves 0 copies counted.
        QCOMPARE(distributedCopies(db(), "计算机网络", "12", QString()).distributed, 5);
        QCOMPARE(
            distributedCopies(db(), "计算机网络", "12", r.value("FFSJH").toString()).distributed,
            0);

        QSqlQuery q = execSql(db(), "SELECT * FROM TSG_TSDJ");
        QVERIFY(q.next());
        // Made from the register row, the distribution gets a key that does not start with RK,
        // takes all 8 copies, and has the amount 8 × 12.5 written as "100.00".
        const AcquisitionRecord taken = distributionFromRegister(state(), q.record(), {}, {});
        QVERIFY(!taken.value("FFSJH").toString().startsWith("RK"));
        QCOMPARE(taken.value("FBS").toInt(), 8);
        QCOMPARE(taken.value("JINE").toString(), QString("100.00"));
    }

    // The entry date of a distribution row is the working date when the row is made, and
    // again only when the operator enters its field; an edit otherwise keeps it.
    void distributionEntryDate_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("enterDate");
        QTest::addColumn<QString>("stored");
        // Row dated 2026-12-01 with working date 2026-12-15: a plain edit keeps 12-01, entering
        // the date field gives 12-15, and a copied new row gets 12-15.
        QTest::newRow("修改 then 确定") << "修改" << false << "2026-12-01";
        QTest::newRow("修改 through 记帐日期") << "修改" << true << "2026-12-15";
        QTest::newRow("增加 copying the row") << "增加" << false << "2026-12-15";
    }
    void distributionEntryDate()
    {
        QFETCH(QString, command);
        QFETCH(bool, enterDate);
        QFETCH(QString, stored);
        state().WorkDate = QDate(2026, 12, 15);
        addDistribution("一分馆", "网络", 2, "20", "银行转帐", "2026-12-01");
        test::ScriptedInteraction ui;
        DistributionWindow window(state(), db());
        window.show();
        window.activateWindow();
        // The window must be active before focus changes and key clicks reach its widgets.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.frame.DBGrid1->selectRow(0);
        if (command == "增加") {
            // With CheckBoxCopy checked, adding starts from the selected row.
            window.CheckBoxCopy->setChecked(true);
            window.frame.SpeedButtonadd->click();
        } else {
            window.frame.SpeedButtonedit->click();
        }
        QVERIFY(window.frame.controller->isEditing());
        QLineEdit *date = window.Panel1->edit("JZRQ");
        if (enterDate) {
            date->setFocus();
            QTRY_VERIFY(date->hasFocus());
            QTest::keyClick(date, Qt::Key_A);
            // After a key is typed in the focused date field, focus is expected to have moved on
            // to Buttonyes.
            QVERIFY(window.frame.Buttonyes->hasFocus());
        }
        window.frame.Buttonyes->click();
        QVERIFY(!window.frame.controller->isEditing());
        // Saving showed no message.
        QCOMPARE(ui.texts(), QStringList {});
        // The edited row is the first, a new one the last.
        QCOMPARE(
            scalar(db(), "SELECT JZRQ FROM TSG_TSFF ORDER BY Mey DESC LIMIT 1").toString(), stored);
        // An edit updates the one row in place, while an add leaves two rows.
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSFF").toInt(), command == "增加" ? 2 : 1);
    }

    // A negative count is refused with the typed-value message: the row keeps its copies
    // and its amount, and the field what was typed.
    void distributionRefusesANegativeCount()
    {
        addDistribution("一分馆", "网络", 2, "20", "银行转帐");
        test::ScriptedInteraction ui;
        DistributionWindow window(state(), db());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.frame.DBGrid1->selectRow(0);
        window.frame.SpeedButtonedit->click();
        QLineEdit *copies = window.Panel1->edit("FBS");
        copies->setFocus();
        // selectAll makes the typed -5 replace the stored 2 instead of being appended to it.
        copies->selectAll();
        QTest::keyClicks(copies, "-5");
        window.frame.Buttonyes->click();
        // Exactly one message appears, quoting the typed text.
        QCOMPARE(ui.texts(), QStringList { "数量不是有效数字：-5" });
        QVERIFY(window.frame.controller->isEditing());
        QCOMPARE(copies->text(), QString("-5"));
        QVERIFY(copies->hasFocus());
        // Nothing was saved: FBS is still 2 and JINE is still 20.
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSFF").toInt(), 2);
        QCOMPARE(scalar(db(), "SELECT JINE FROM TSG_TSFF").toDouble(), 20.0);
    }

    // Per title by unit, and per payment method by unit and title with subtotals; rows
    // without a unit count under "(无)", other methods and dates stay out; ten amounts of
    // 0.10 total 1.00.
    void statistics()
    {
        // Ten 0.1 rows for 一分馆/网络 dated 2026-12-01 to 12-09, since i % 9 + 1 runs 1 to 9 and then
        // 1 again; repeated double addition of 0.1 would not give exactly 1.0.
        for (int i = 0; i < 10; ++i)
            addDistribution(
                "一分馆", "网络", 1, "0.1", "银行转帐", QString("2026-12-0%1").arg(i % 9 + 1));
        addDistribution("一分馆", "数据库", 2, "30", "银行转帐");
        addDistribution("二分馆", "网络", 3, "0.3", "银行转帐");
        addDistribution(QString(), "网络", 1, "5", "银行转帐");
        // 二分馆 has 3 copies paid by 银行转帐 and 7 by 内部转帐; the 9 copies dated 2026-11-30 fall before
        // the range.
        addDistribution("二分馆", "网络", 7, "70", "内部转帐");
        addDistribution("二分馆", "网络", 9, "90", "银行转帐", "2026-11-30");
        const QDate from(2026, 12, 1), to(2026, 12, 31);

        QStringList rows;
        for (const DistributionStatRow &r : titleStatistics(db(), from, to, "网络"))
            rows << row(r);
        // Per title 网络 across methods: 二分馆 has 3 + 7 = 10 copies and 0.30 + 70 = 70.30, and the
        // total is 1 + 10 + 10 = 21 copies and 5 + 1 + 70.30 = 76.30; the November row is left
        // out.
        QCOMPARE(rows,
            (QStringList {
                "(无)||1|5.00", "一分馆||10|1.00", "二分馆||10|70.30", "合计||21|76.30" }));
        rows.clear();
        for (const DistributionStatRow &r : paymentStatistics(db(), from, to, "银行转帐"))
            rows << row(r);
        // Only 银行转帐 counts: each unit ends with a subtotal, a unit's later rows leave A1 empty,
        // and the total is 1 + 12 + 3 = 16 copies and 5 + 31 + 0.30 = 36.30.
        QCOMPARE(rows,
            (QStringList { "(无)|网络|1|5.00", "小计||1|5.00", "一分馆|数据库|2|30.00",
                "|网络|10|1.00", "小计||12|31.00", "二分馆|网络|3|0.30", "小计||3|0.30",
                "合计||16|36.30" }));
        rows.clear();
        // A range whose start is after its end still gives one zero total row.
        for (const DistributionStatRow &r : titleStatistics(db(), to.addDays(1), to, "网络"))
            rows << row(r);
        QCOMPARE(rows, QStringList { "合计||0|0.00" });

        // The print is the result as shown, without a summary.
        const QString table = makeTitleResultTable(db(), titleStatistics(db(), from, to, "网络"));
        QSqlQueryModel result;
        result.setQuery(execScrollableSql(db(), "SELECT A1, N1, N2 FROM TSGTMP." + table));
        QTableView grid;
        grid.setModel(&result);
        DistributionStatisticsPrintDialog dialog(
            { "Formtsgtsfftj01", table, &result, &grid, "网络订阅明细表" }, state(), db());
        dialog.setPrintColumns(
            { { "A1", "购发单位", 160 }, { "N1", "份数", 60 }, { "N2", "金额", 80 } });
        const QStringList texts = documentTexts(dialog.buildDocument());
        QVERIFY(texts.contains("网络订阅明细表"));
        QVERIFY(texts.contains("合计"));
        // The only 合计 is the result's own total row; no spaced footer line is added.
        QVERIFY(!texts.contains("合  计"));
    }

    // The print of either tab sizes a newly chosen column by its values: the unit
    // "新华书店北京发行所" prints whole (pdftotext).
    void distributionPrintWidths_data()
    {
        QTest::addColumn<bool>("byTitle");
        QTest::newRow("图书明细: A1 CHAR(50)") << true;
        QTest::newRow("转帐明细: A1 CHAR(62)") << false;
    }
    void distributionPrintWidths()
    {
        QFETCH(bool, byTitle);
        const QString unit = QStringLiteral("新华书店北京发行所");
        addDistribution(unit, "网络", 2, "407.25", "银行转帐");
        const QDate from(2026, 12, 1), to(2026, 12, 31);
        const QString table = byTitle
            ? makeTitleResultTable(db(), titleStatistics(db(), from, to, "网络"))
            : makePaymentResultTable(db(), paymentStatistics(db(), from, to, "银行转帐"));
        QSqlQueryModel result;
        result.setQuery(execScrollableSql(db(),
            (byTitle ? "SELECT A1, N1, N2 FROM TSGTMP." : "SELECT A1, A2, N1, N2 FROM TSGTMP.")
                + table));
        QTableView grid;
        grid.setModel(&result);
        DistributionStatisticsPrintDialog dialog(
            { byTitle ? "Formtsgtsfftj01" : "Formtsgtsfftj02", table, &result, &grid, "明细表" },
            state(), db());
        // After ButtonAll the columns count as newly chosen, so their widths come from their
        // values.
        dialog.ButtonAll->click();
        // The unit's column as wide as the unit; a longer text starts narrower and wraps.
        QCOMPARE(dialog.printColumns().first().width, widestValueWidth({ unit }));
        if (!byTitle)
            QVERIFY(dialog.printColumns().at(1).width <= kTextStartWidth); // A2 CHAR(100)
        dialog.ComboBoxzz->setCurrentIndex(8); // A3
        dialog.RadioLandscape->setChecked(true);
        // A3 landscape leaves room for every chosen column, so no width warning is given.
        QVERIFY2(dialog.widthWarning().isEmpty(), qPrintable(dialog.widthWarning()));
        const report::Document document = dialog.buildDocument();
        QVERIFY(documentTexts(document).contains(unit));
        LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
        QTemporaryDir dir;
        QVERIFY(writePdf(document, dir.filePath("d.pdf")));
        QStringList words;
        for (const test::PdfPage &page : test::pdfPages(dir.filePath("d.pdf")))
            for (const test::PdfWord &word : page.words)
                words << word.text;
        // The unit reads back as a single pdftotext word, so it was not broken across lines.
        QVERIFY2(words.contains(unit), qPrintable(words.join(' ')));
    }

    // The funds totals are summed in fen: ten vouchers of 0.10 print ￥1.00; an empty
    // range prints ￥0.00 and counts 0.
    void fundsTotals()
    {
        // Ten vouchers with SJLB '0', one copy and 0.1 each, all dated 2003-05-20 inside the
        // range; the Books totals count them.
        for (int i = 0; i < 10; ++i)
            execSql(db(),
                "INSERT INTO TSG_TSJF (SJH, SJLB, FPNO, JZDATE, FBS, QKCS, CGJE) "
                "VALUES (?, '0', 'F', '2003-05-20', 1, 1, 0.1)",
                { QString::number(i) });
        const ListFilter range { QDate(2003, 5, 1), QDate(2003, 5, 31), {}, {} };
        const FundsTotals books = lectora::fundsTotals(db(), VoucherKind::Books, range);
        QCOMPARE(fundsTotalText(books, "CGJE"), QString("￥1.00"));
        QCOMPARE(fundsTotalText(books, "FBS"), QString("10"));
        // There are no periodical vouchers, so the totals print as zero instead of empty.
        const FundsTotals none = lectora::fundsTotals(db(), VoucherKind::Periodicals, range);
        QCOMPARE(fundsTotalText(none, "CGJE"), QString("￥0.00"));
        QCOMPARE(fundsTotalText(none, "QKCS"), QString("0"));

        FundListPrintDialog dialog(state(), db(), VoucherKind::Books);
        dialog.setFilter(range);
        dialog.setPrintColumns({ { "FPNO", "票据号", 100 }, { "CGJE", "金额", 100 } });
        const QStringList texts = documentTexts(dialog.buildDocument());
        QVERIFY(texts.contains("图书采购经费清单"));
        // The heading and the range line come from the filter, and the amount column prints the
        // fen-summed ￥1.00.
        QVERIFY(texts.contains("时间: 2003-05-01—2003-05-31"));
        QVERIFY(texts.contains("￥1.00"));
        // The QKCS column is offered in the books dialog under the title 图书种数.
        bool titled = false;
        for (const OfferedColumn &o : dialog.offered())
            titled = titled || (o.field == "QKCS" && o.title == "图书种数");
        QVERIFY(titled);
    }
};

QTEST_MAIN(TestClaimsDistribution)
#include "tst_claims_distribution.moc"
