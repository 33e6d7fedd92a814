// Every list print, reached from its own window as the operator reaches it, over rows
// that take pages (a 200-character title, 18-digit numbers, a 9-digit sum of money), on
// the paper a fresh installation gives it: as the dialog opens, with the columns the list
// exists for, and with 全选. Printed to PDF at the printer's resolution and read back by
// poppler (print_oracle.h): every chosen caption and every value inside its column and the
// page's printable area, no word across a rule, every value as the window shows it; or the
// print refused with the dialog's note and no file made.

#include "app/all_windows.h"
#include "catalog/write_off_window.h"
#include "circulation/overdue_notices_window.h"
#include "printing/accession_register_window.h"
#include "printing/holdings_search.h"
#include "shell/list_report_forms.h"
#include "shell/print_settings_dialog.h"

#include "pdf_pages.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "print_oracle.h"
#include "test_tree.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace lectora;

namespace {

const QDate kToday(2026, 12, 16);
const QString kLongTitle = QStringLiteral("现代科学家的故事与图书馆学研究").repeated(14).left(200);
constexpr qreal kPointsPerMm = 72 / 25.4;
constexpr qreal kPointsPerUnit = 72 / report::kUnitsPerInch;

// Brings the window's list up as the operator does before 打印.
using Load = std::function<void(QWidget &, test::ScriptedInteraction &)>;

enum class Choice { AsOpened, Usual, All };

QToolButton *toolButton(QWidget &window, const QString &caption)
{
    for (QToolButton *b : window.findChildren<QToolButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QPushButton *pushButton(QWidget &dialog, const QString &caption)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void fillLibrary(QSqlDatabase db)
{
    Transaction t(db);
    // 40 titles catalogued today, one copy each; the first twelve copies written off
    // today for ￥888.06 in all, the first at 92.08.
    for (int i = 0; i < 40; ++i) {
        const double price = i == 0 ? 123456789.12
            : i == 1                ? 92.08
            : i == 2                ? 74.18
            : i <= 12               ? 72.18
                                    : 25.5 + i;
        const QString key = QStringLiteral("RK%1").arg(i, 3, 10, QLatin1Char('0'));
        execSql(db,
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, ISBN, FLH, SSH, HDFS, FBS, CBZ, BMRQ) "
            "VALUES (?, ?, '张三 著', '978-7-111-12345-6', 'TP311.13', ?, ?, 1, "
            "'科学出版社', ?)",
            { key, i == 0 ? kLongTitle : QStringLiteral("数据结构与算法分析第%1版").arg(i),
                QStringLiteral("TP311.13/%1").arg(i), price, dateToField(kToday) });
        const QString barcode = QStringLiteral("0000000000007%1").arg(i, 2, 10, QLatin1Char('0'));
        const bool off = i >= 1 && i <= 12;
        execSql(db,
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, CFD, ZXNO, ZXDATE, ZXREASON) "
            "VALUES (?, '1', ?, '书库', ?, ?, ?)",
            { key, barcode, off ? QVariant(QStringLiteral("ZX2026%1").arg(i)) : QVariant(),
                off ? QVariant(dateToField(kToday)) : QVariant(),
                off ? QVariant(QStringLiteral("破损")) : QVariant() });
        // Overdue loans of 40 readers.
        execSql(db,
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
            "TSFLH, JSDATE, YHDATE, HSBJ) VALUES (?, ?, ?, '学生', '计算机科学与技术学院', ?, ?, "
            "?, 'TP311.13', ?, ?, 0)",
            { QStringLiteral("LT%1").arg(i),
                QStringLiteral("1101011990030712%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("欧阳明远%1").arg(i), barcode,
                i == 0 ? kLongTitle : QStringLiteral("数据结构与算法分析第%1版").arg(i),
                QStringLiteral("TP311.13/%1").arg(i), dateToField(kToday.addDays(-40)),
                dateToField(kToday.addDays(-10)) });
    }
    // 65 readers, three pages of the reader list.
    for (int i = 0; i < 65; ++i)
        execSql(db,
            "INSERT INTO TSG_READER (ZJNO, READNAME, BMNAME, READLX, LXBH, SENDDATE, YXNO, YJYJ, "
            "ICTF, LOSEBJ) VALUES (?, ?, '计算机科学与技术学院', '学生', '01', ?, ?, 100, 0, 0)",
            { QStringLiteral("1101011990030712%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("欧阳明远%1").arg(i), dateToField(kToday),
                QStringLiteral("11010119900307%1").arg(i + 1000) });
    // 35 periodical titles with a bound volume of this year each, issues missing from
    // every one.
    for (int i = 0; i < 35; ++i) {
        const QString key = QStringLiteral("RKQ%1").arg(i);
        execSql(db,
            "INSERT INTO TSG_QKBM (RKSJH, SKH, TITLE, BJB) VALUES (?, ?, ?, '中国科学院编辑部')",
            { key, QStringLiteral("Z%1/3").arg(i),
                i == 0 ? kLongTitle.left(100) : QStringLiteral("计算机学报%1").arg(i) });
        execSql(db,
            "INSERT INTO TSG_QKBIND (BINDBH, RKSJH, HDXH, NF, JH, QH, QQH, DGDJ, ZXNO, ZXDATE, "
            "ZXREASON) VALUES (?, ?, ?, ?, '45', '1-12', '3,5,7', ?, ?, ?, ?)",
            { QStringLiteral("QK0000000000%1").arg(i, 3, 10, QLatin1Char('0')), key, i + 1,
                QString::number(kToday.year()), i == 0 ? 123456789.12 : 360.0,
                i == 1 ? QVariant(QStringLiteral("QZX1")) : QVariant(),
                i == 1 ? QVariant(dateToField(kToday)) : QVariant(),
                i == 1 ? QVariant(QStringLiteral("丢失")) : QVariant() });
    }
    t.commit();
}

// The heights, in points, where the page drawn at `dpi` has a horizontal rule: a run of
// dark pixels longer than any text makes.
QList<qreal> horizontalRules(const QImage &page, int dpi)
{
    QList<qreal> rules;
    const int longest = int(12 / 25.4 * dpi);
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        bool rule = false;
        for (int x = 0; x < page.width() && !rule; ++x) {
            run = qGray(page.pixel(x, y)) < 160 ? run + 1 : 0;
            rule = run >= longest;
        }
        if (rule)
            rules << (y + 0.5) * 72 / dpi;
    }
    return rules;
}

} // namespace

Q_DECLARE_METATYPE(Load)
Q_DECLARE_METATYPE(Choice)

class TestListPrintWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::FixedClock> m_clock;
    std::unique_ptr<test::TestTree> m_tree;
    WindowRegistry m_registry;
    QByteArray m_settings; // the settings file of the installation

private slots:
    void initTestCase()
    {
        registerAllWindows(m_registry);
        m_clock = std::make_unique<test::FixedClock>(QDateTime(kToday, QTime(10, 0), Qt::UTC));
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        m_tree->state().WorkDate = kToday;
        m_tree->state().BarcodeLength = 15;
        fillLibrary(m_tree->db());
        QCOMPARE(scalar(m_tree->db(), "SELECT COUNT(*) FROM TSG_READER").toInt(), 65);
        QFile file(m_tree->state().settingsFile());
        if (file.open(QIODevice::ReadOnly))
            m_settings = file.readAll();
    }
    void init()
    {
        // A fresh installation: no print settings kept from an earlier row.
        QFile file(m_tree->state().settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(m_settings);
    }
    void cleanupTestCase()
    {
        m_tree.reset();
        m_clock.reset();
    }

    void printedFromItsWindow_data();
    void printedFromItsWindow();
};

void TestListPrintWindows::printedFromItsWindow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Load>("load");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QStringList>("usual");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("fits");

    const Load nothing = [](QWidget &, test::ScriptedInteraction &) {};
    const Load overdue = [](QWidget &w, test::ScriptedInteraction &ui) {
        ui.onDialog([](QDialog &d) {
            static_cast<OverdueNoticeConditionsDialog &>(d).BitBtnok->click();
            return d.result();
        });
        static_cast<OverdueNoticesWindow &>(w).SpeedButtonSearch->click();
    };
    const Load accession = [](QWidget &w, test::ScriptedInteraction &) {
        auto &window = static_cast<printing::AccessionRegisterWindow &>(w);
        window.Edit1->setText(QStringLiteral("000000000000700"));
        window.Edit2->setText(QStringLiteral("000000000000799"));
        window.SpeedButtonFind->click();
    };
    const Load holdings = [](QWidget &w, test::ScriptedInteraction &ui) {
        ui.onDialog([](QDialog &d) {
            auto &search = static_cast<printing::HoldingsSearchDialog &>(d);
            search.RadioContains->setChecked(true);
            search.Editzz->setText(QStringLiteral("张三"));
            search.ButtonOk->click();
            return int(QDialog::Accepted);
        });
        toolButton(w, QStringLiteral("查询"))->click();
    };
    const Load writtenOff = [](QWidget &w, test::ScriptedInteraction &ui) {
        auto &window = static_cast<WriteOffWindow &>(w);
        window.TabControlgczx->setCurrentIndex(1); // 注销图书
        ui.onDialog([](QDialog &) { return int(QDialog::Accepted); }); // by its first column
        window.SpeedButtonpx->click();
    };

    struct Print
    {
        const char *name;
        const char *key;
        Load load;
        QStringList usual;
        // Whether the usual columns and 全选 fit the paper the print opens with.
        bool usualFits;
        bool allFits;
    };
    const QList<Print> prints = {
        { "读者名单", "FORMTSGDZDJ", nothing, { "借书证号", "读者姓名", "部门" }, true, false },
        { "图书催还清单", "FORMTSGJSCH", overdue,
            { "借书证号", "读者姓名", "条码号", "书名", "应还日期" }, true, false },
        { "打印缺刊期刊目录", "FORMTSGDYQKQK", nothing,
            { "索刊号", "题名", "年份", "卷", "期", "缺期" }, true, false },
        { "打印期刊总目录", "FORMTSGDYQKZM", nothing,
            { "索刊号", "题名", "年份", "期", "缺期", "价格" }, true, false },
        { "个别财产登记打印", "FORMTSGDLHDY", accession, { "条形码", "正题名", "索书号", "价格" },
            true, false },
        { "书本式目录", "FORMTSGDYTSML", holdings,
            { "正题名", "第一责任者", "出版者", "索书号", "价格" }, true, false },
        { "注销图书清单", "FORMTSGTSZX", writtenOff, { "登记号", "正题名", "注销日期" }, true,
            false },
        { "图书编目清单", "FORMTSGTSBM", nothing, { "正题名", "索书号", "价格" }, true, false },
    };
    for (const Print &p : prints) {
        const QString name = QString::fromUtf8(p.name);
        const QStringList usual = p.usual;
        QTest::newRow(qPrintable(name + ", as opened"))
            << p.key << p.load << Choice::AsOpened << usual << false << false;
        QTest::newRow(qPrintable(name + ", usual columns"))
            << p.key << p.load << Choice::Usual << usual << false << p.usualFits;
        QTest::newRow(qPrintable(name + ", 全选"))
            << p.key << p.load << Choice::All << usual << false << p.allFits;
    }
    const Print &writeOff = prints.at(6);
    QTest::newRow("注销图书清单, usual columns, 横向")
        << writeOff.key << writeOff.load << Choice::Usual << writeOff.usual << true << true;
    QTest::newRow("注销图书清单, 全选, 横向")
        << writeOff.key << writeOff.load << Choice::All << writeOff.usual << true << true;
}

void TestListPrintWindows::printedFromItsWindow()
{
    QFETCH(QString, key);
    QFETCH(Load, load);
    QFETCH(Choice, choice);
    QFETCH(QStringList, usual);
    QFETCH(bool, landscape);
    QFETCH(bool, fits);
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");

    test::ScriptedInteraction ui;
    const std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
    QVERIFY(window);
    window->show();
    load(*window, ui);
    const QTableView *grid = window->findChild<QTableView *>(QStringLiteral("DBGrid1"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    bool sawPrintDialog = false;
    QList<PrintColumn> columns;
    QString note;
    int leftMm = 0;
    // A dialog of the shell's kind is judged by the shared oracle, row by row against
    // the window's grid where the print prints its rows.
    std::optional<test::PrintVerdict> verdict;
    QString fitLine;
    ui.onDialog([&](QDialog &d) {
        if (auto *dialog = qobject_cast<PrintSettingsDialog *>(&d)) {
            if (landscape)
                dialog->RadioLandscape->click();
            const QStringList ticks = choice == Choice::All ? QStringList { QStringLiteral("全选") }
                : choice == Choice::Usual                   ? usual
                                                            : QStringList {};
            if (test::chooseColumns(*dialog, ticks)) {
                columns = dialog->printColumns();
                // The written-off list prints the copies of its dates, not the window's.
                verdict = test::judgePrint(
                    *dialog, ui, key == QLatin1String("FORMTSGTSZX") ? nullptr : grid);
                fitLine = test::fitLine(
                    QString::fromUtf8(QTest::currentDataTag()), QString(), *dialog, *verdict);
            }
            return int(QDialog::Rejected);
        }
        auto *ticks = d.findChild<QListWidget *>();
        if (!ticks)
            return int(QDialog::Rejected);
        if (choice == Choice::All)
            pushButton(d, QStringLiteral("全选"))->click();
        if (choice == Choice::Usual)
            for (const QString &caption : usual) {
                const QList<QListWidgetItem *> found = ticks->findItems(caption, Qt::MatchExactly);
                if (found.size() != 1) {
                    QStringList offered;
                    for (int i = 0; i < ticks->count(); ++i)
                        offered << ticks->item(i)->text();
                    qWarning("%s is not offered: %s", qPrintable(caption),
                        qPrintable(offered.join(QLatin1Char(' '))));
                    return int(QDialog::Rejected);
                }
                found.first()->setCheckState(Qt::Checked);
            }
        if (landscape)
            for (QRadioButton *r : d.findChildren<QRadioButton *>())
                if (r->text() == QStringLiteral("  横 向") && r->isVisibleTo(&d))
                    r->click();
        // The reader list's columns are its column grid's; its left margin is 10 mm as
        // a fresh installation gives it.
        auto *grid = d.findChild<QTableWidget *>();
        for (int i = 0; grid && i < grid->columnCount(); ++i)
            columns << PrintColumn { {}, grid->horizontalHeaderItem(i)->text(),
                grid->columnWidth(i) };
        leftMm = 10;
        note = d.findChild<QLabel *>(QStringLiteral("LabelWidthWarning"))->text();
        ui.printToPdf(pdf, &sawPrintDialog);
        pushButton(d, QStringLiteral("打印"))->click();
        return int(QDialog::Rejected);
    });
    toolButton(*window, QStringLiteral("打印"))->click();
    if (verdict) {
        qInfo().noquote() << fitLine;
        QVERIFY2(verdict->fault.isEmpty(), qPrintable(verdict->fault));
        QCOMPARE(verdict->refused, !fits);
        QCOMPARE(columns.isEmpty(), choice == Choice::AsOpened);
        // The figures of the prints that read their own rows: the written-off list's
        // price and total, printed right of the chosen columns, and the catalogue's
        // prices.
        if (verdict->refused)
            return;
        QStringList figures;
        if (key == QLatin1String("FORMTSGTSZX"))
            figures = { QStringLiteral("92.08"), QStringLiteral("￥888.06"),
                QStringLiteral("合计总价") };
        if (key == QLatin1String("FORMTSGTSBM"))
            figures = { QStringLiteral("92.08"), QStringLiteral("123,456,789.12") };
        QString everything = QStringLiteral(" ");
        for (const test::PdfPage &page : std::as_const(verdict->printed))
            for (const test::PdfWord &word : page.words)
                everything += word.text + QLatin1Char(' ');
        for (const QString &figure : std::as_const(figures))
            QVERIFY2(everything.contains(QLatin1Char(' ') + figure + QLatin1Char(' ')),
                qPrintable(figure));
        return;
    }

    // The reader list's dialog is a kind of its own: its PDF is judged here the same way.
    QCOMPARE(int(columns.size()) == 0 ? 0 : 1, choice == Choice::AsOpened ? 0 : 1);
    if (choice == Choice::Usual)
        QCOMPARE(columns.size(), usual.size());

    if (!fits) {
        const QString expected = columns.isEmpty()
            ? QStringLiteral("没有选择打印的列，请先在“打印字段”中勾选要打印的列。")
            : note;
        QVERIFY2(!expected.isEmpty(), "a selection that should not fit shows no note");
        QCOMPARE(ui.texts(), QStringList { expected });
        QVERIFY(!sawPrintDialog);
        QVERIFY(!QFileInfo::exists(pdf));
        return;
    }
    QString widths;
    for (const PrintColumn &column : columns)
        widths += QStringLiteral(" %1 %2").arg(column.title).arg(column.width);
    QVERIFY2(note.isEmpty(), qPrintable(note + widths));
    QVERIFY(sawPrintDialog);
    QCOMPARE(ui.texts(), QStringList {});
    const QList<test::PdfPage> pages = test::pdfPages(pdf);
    QVERIFY(!pages.isEmpty());

    // Every word inside the printable area.
    const qreal left = leftMm * kPointsPerMm;
    const qreal margin = 10 * kPointsPerMm;
    QString everything;
    for (const test::PdfPage &page : pages)
        for (const test::PdfWord &word : page.words) {
            everything += word.text + QLatin1Char(' ');
            QVERIFY2(word.box.left() >= left - 1
                    && word.box.right() <= page.size.width() - margin + 1
                    && word.box.top() >= margin - 1
                    && word.box.bottom() <= page.size.height() - margin + 1,
                qPrintable(word.text));
        }

    // The columns' bounds: each caption inside its own column on every page, and no word
    // of a page across a bound.
    QList<qreal> bounds { left };
    for (const PrintColumn &column : columns)
        bounds << bounds.last() + (column.width + ListReportGeometry::columnGap) * kPointsPerUnit;
    for (const test::PdfPage &page : pages) {
        for (int c = 0; c < columns.size(); ++c) {
            QString caption;
            for (const test::PdfWord &word : page.words)
                if (word.box.left() >= bounds.at(c) - 0.5
                    && word.box.right() <= bounds.at(c + 1) + 0.5)
                    caption += word.text;
            QVERIFY2(caption.contains(QString(columns.at(c).title).remove(QLatin1Char(' '))),
                qPrintable(columns.at(c).title + QStringLiteral(" not in its column: ") + caption));
        }
        // The table's words: below the title, above the page number.
        const qreal tableTop = margin + 60 * kPointsPerUnit;
        const qreal tableBottom = page.size.height() - margin - ListReportGeometry::footerHeight;
        for (const test::PdfWord &word : page.words)
            for (qreal bound : bounds)
                if (word.box.top() > tableTop && word.box.bottom() < tableBottom)
                    QVERIFY2(!(word.box.left() + 0.3 < bound && bound < word.box.right() - 0.3),
                        qPrintable(word.text + QStringLiteral(" across a column's rule")));
    }

    // No word across a rule on the pages drawn: the first, the second and the last.
    for (int p : QSet<int> { 1, int(qMin(2, pages.size())), int(pages.size()) }) {
        const QImage image = test::renderPdfPage(pdf, p, 100);
        QVERIFY(!image.isNull());
        const QList<qreal> rules = horizontalRules(image, 100);
        QVERIFY(rules.size() > 3);
        for (const test::PdfWord &word : pages.at(p - 1).words)
            for (qreal rule : rules)
                QVERIFY2(!(word.box.top() + 0.7 < rule && rule < word.box.bottom() - 0.7),
                    qPrintable(QStringLiteral("page %1: %2 [%3, %4] across the rule at %5")
                                   .arg(p)
                                   .arg(word.text)
                                   .arg(word.box.top())
                                   .arg(word.box.bottom())
                                   .arg(rule)));
    }
}

QTEST_MAIN(TestListPrintWindows)
#include "tst_list_print_windows.moc"
