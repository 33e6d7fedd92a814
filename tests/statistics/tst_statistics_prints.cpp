// Every print of the statistics windows, reached as the operator reaches it: the window
// opened, counted over a library of realistic rows (100-character titles, 9-digit money,
// enough rows for two pages), the tab shown (a class clicked in its tree, or the detail
// of a class opened) and 打印 pressed. The print dialog is taken as it opens on a fresh
// installation, with the columns one usually ticks and with 全选, on the paper it opens
// with; what it prints is read back from the PDF (test/print_oracle.h).

#include "print_oracle.h"

#include "platform/sql_query.h"
#include "statistic_configs.h"
#include "statistics/cataloguing_statistics.h"
#include "statistics/circulation_detail_dialog.h"
#include "statistics/circulation_statistics.h"
#include "statistics/holdings_class_statistics.h"
#include "statistics/order_statistics.h"
#include "statistics/reader_loan_statistics.h"
#include "statistics/statistics_window.h"
#include "statistics/write_off_statistics.h"
#include "test_tree.h"

#include <QDateEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// The period every print counts over. Each date fillLibrary writes falls inside it: orders and
// titles on March 1 to 28, loans from March 1 to 20 and returns March 5 to 24. Only the due dates
// lie in April.
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

// Where the print starts: the result grid, the list shown after a node of the class tree is
// clicked, or the grid of the circulation detail dialog. The value is kept as an int in the data
// table.
enum Page { ResultPage, ClassPage, DetailPage };

// Only the circulation window is built with extra commands. The DetailPage row, a circulation one,
// then clicks 明细 among the window's tool buttons.
QList<StatExtraCommand> commandsOf(int statistic)
{
    return statistic == Circulation ? circulationStatisticsCommands() : QList<StatExtraCommand> {};
}

// A library of 45 titles, orders, copies and loans in March 2026: long titles and unit
// names, an 18-digit card number, one price of 123,456,789.12.
void fillLibrary(QSqlDatabase db)
{
    // The 15-character phrase repeated seven times is 105 characters, cut to exactly 100. Every
    // fifth title (i = 0, 5, ..., 40) takes it.
    const QString longTitle
        = QStringLiteral("现代科学家的故事与图书馆学研究").repeated(7).left(100);
    // Codes are cycled by i % 12. Of the 45 rows, the first nine codes get four rows each and the
    // last three get three (9 × 4 + 3 × 3 = 45).
    const QStringList classes { "I247.5", "TP311.13", "K825.6", "O13", "F276.1", "KT123", "D920.0",
        "B84", "G250.7", "H319.4", "TN91", "R197.3" };
    const QStringList people { "欧阳明月", "张伟", "李娜" };
    const QStringList readerTypes { "学生", "教师", "研究生" };
    const QVariant null;
    QList<QVariantList> orders, titles, copies, loans;
    // Each i gives one order, one title, two copies and one loan, tied together by the key rk<i>
    // or the copy code.
    for (int i = 0; i < 45; ++i) {
        const QString title
            = i % 5 == 0 ? longTitle : QStringLiteral("计算机网络（第%1版）").arg(i + 1);
        const QString flh = classes.at(i % classes.size());
        // Only i = 7 carries the nine-digit amount. The others are rounded to two decimals through
        // qRound on hundredths: i = 1 gives 12.5 + 3.17 = 15.67, and i = 44 gives 151.98.
        const double price = i == 7 ? 123456789.12 : qRound((12.5 + i * 3.17) * 100) / 100.0;
        // Days run March 1 to 28 and then wrap, so i = 28 falls on March 1 again.
        const QDate day(2026, 3, 1 + i % 28);
        // Values follow the column list of the insert below. SDSL is NULL for every third order.
        // ZKYF is 0 for i 0 to 11 and 24 to 35, and 1 otherwise. The ISBN ends in i padded to five
        // digits, e.g. 000007 for i = 7.
        orders << QVariantList { QStringLiteral("o%1").arg(i), title, flh, price, 1 + i % 4,
            i % 3 == 0 ? null : QVariant(i % 4), day, (i / 12) % 2, people.at(i % 3),
            QStringLiteral("高等教育出版社"),
            QStringLiteral("978-7-04-0%1").arg(i, 5, 10, QLatin1Char('0')) };
        const QString key = QStringLiteral("rk%1").arg(i);
        // BMR cycles the three names by i % 3, so 欧阳明月 has the 15 titles whose i is divisible by
        // 3; that is the node the 图书编目 print clicks. SSH is FLH, a slash and i.
        titles << QVariantList { key, title, flh, flh + QStringLiteral("/") + QString::number(i),
            price, 1 + i % 3, people.at(i % 3), day, people.at((i + 1) % 3), QStringLiteral("北京"),
            QStringLiteral("高等教育出版社") };
        for (int c = 0; c < 2; ++c) {
            // 700 + 2i + c padded to 15 digits gives each of the 90 copies its own code, from
            // ...700 to ...789.
            const QString code
                = QStringLiteral("%1").arg(700 + 2 * i + c, 15, 10, QLatin1Char('0'));
            // The first copy of every third title is written off: 15 copies, i = 0, 3, ..., 42.
            // Each gets a ZX number padded to four digits, its day and the long reason.
            const bool writtenOff = c == 0 && i % 3 == 0;
            copies << QVariantList { key, code, c + 1, c == 1 ? 1 : 0,
                writtenOff ? QVariant(QStringLiteral("ZX%1").arg(i, 4, 10, QLatin1Char('0')))
                           : null,
                writtenOff ? QVariant(day) : null,
                writtenOff ? QVariant(QStringLiteral("破损严重无法修复，经馆长批准予以注销处理"))
                           : null };
            // Only the second copy, the one with JCYES 1, is lent. Its loan is returned (HSDATE
            // set, HSBJ true) unless i is divisible by 3.
            if (c == 1)
                loans << QVariantList {
                    QStringLiteral("11010119900307%1").arg(i, 4, 10, QLatin1Char('0')),
                    people.at(i % 3), readerTypes.at(i % 3),
                    QStringLiteral("计算机科学与技术学院软件工程系"), code, title,
                    flh + QStringLiteral("/") + QString::number(i), flh, QDate(2026, 3, 1 + i % 20),
                    QDate(2026, 4, 1 + i % 20),
                    i % 3 == 0 ? null : QVariant(QDate(2026, 3, 5 + i % 20)), i % 3 != 0
                };
        }
    }
    test::insertRows(db, "TSG_TSZD",
        { "SJH", "TITLE", "FLH", "YDJG", "FBS", "SDSL", "YDRQ", "ZKYF", "DYZRZ", "CBS", "ISBN" },
        orders);
    test::insertRows(db, "TSG_TSGC",
        { "SJHRK", "TITLE", "FLH", "SSH", "HDFS", "FBS", "BMR", "BMRQ", "DYZRZ", "CBD", "CBZ" },
        titles);
    test::insertRows(
        db, "TSG_TXM", { "SJHRK", "TXMBH", "XH", "JCYES", "ZXNO", "ZXDATE", "ZXREASON" }, copies);
    test::insertRows(db, "TSG_TSLT",
        { "ZJNO", "READNAME", "READLX", "BMNAME", "TXMBH", "TITLE", "SSH", "TSFLH", "JSDATE",
            "YHDATE", "HSDATE", "HSBJ" },
        loans);
}

} // namespace

// Builds the tree and the library once and reuses them for every row of printHoldsTheScreen; each
// row opens its own window over them.
class TestStatisticsPrints : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;

private slots:
    // Runs once before the first data row, so every row reads this same library.
    void initTestCase()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        fillLibrary(m_tree->db());
    }
    void cleanupTestCase() { m_tree.reset(); }

    void printHoldsTheScreen_data();
    void printHoldsTheScreen();
};

// Each print gets an as-opened row with no ticks and a 全选 row, plus a usual row when it names
// columns. The 17 prints, 8 of them with usual columns, give 42 rows.
void TestStatisticsPrints::printHoldsTheScreen_data()
{
    QTest::addColumn<int>("statistic");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("node"); // clicked in the class tree
    QTest::addColumn<QStringList>("ticks");

    struct Print
    {
        QString name;
        int statistic;
        int page;
        QString node;
        QStringList usual; // the columns one ticks; none: all the grid shows
    };
    const QStringList orderList { "正题名", "预订价格", "预订册数" };
    // Every node must match exactly one tree item. The class lists click I 文学, the reader loans
    // click 读者类型, and the cataloguing list clicks the cataloguer 欧阳明月.
    const QList<Print> prints {
        { "预订书统计", Ordered, ResultPage, {}, {} },
        { "预订书目录", Ordered, ClassPage, "I 文学", orderList },
        { "未到书统计", Outstanding, ResultPage, {}, {} },
        { "未到书目录", Outstanding, ClassPage, "I 文学", orderList },
        { "已到书统计", Arrived, ResultPage, {}, {} },
        { "已到书目录", Arrived, ClassPage, "I 文学", orderList },
        { "图书分类统计 (馆藏图书分类统计)", Holdings, ResultPage, {}, {} },
        { "馆藏图书分类", Holdings, ClassPage, "I 文学", { "索书号", "正题名", "复本数" } },
        { "图书流通统计 (流通统计)", Circulation, ResultPage, {}, {} },
        { "图书流通分类", Circulation, ClassPage, "I 文学", { "借书证号", "书名", "借书日期" } },
        { "图书流通统计明细清单 (流通统计 明细)", Circulation, DetailPage, {}, {} },
        { "图书流通分类统计表", ReaderLoans, ResultPage, {}, {} },
        { "图书流通分类统计明细表", ReaderLoans, ClassPage, "读者类型",
            { "借书证号", "姓名", "正题名" } },
        { "图书编目统计", Cataloguing, ResultPage, {}, {} },
        { "图书编目", Cataloguing, ClassPage, "欧阳明月",
            { "分类号", "正题名", "价格", "复本数" } },
        { "注销分类统计 (图书注销统计)", WriteOff, ResultPage, {}, {} },
        { "注销书目录", WriteOff, ClassPage, "I 文学",
            { "注销日期", "登记号", "注销号", "正题名" } },
    };
    // Row names join the print's name and the choice with a bar, so a failure names both.
    for (const Print &p : prints) {
        QTest::newRow(qPrintable(p.name + QStringLiteral("|as opened")))
            << p.statistic << p.page << p.node << QStringList {};
        if (!p.usual.isEmpty())
            QTest::newRow(qPrintable(p.name + QStringLiteral("|usual")))
                << p.statistic << p.page << p.node << p.usual;
        QTest::newRow(qPrintable(p.name + QStringLiteral("|全选")))
            << p.statistic << p.page << p.node << QStringList { QStringLiteral("全选") };
    }
}

// Each print, on the paper it opens with: what it prints holds every chosen column and
// value, as the window shows them, or it is refused with the note and prints nothing.
void TestStatisticsPrints::printHoldsTheScreen()
{
    QFETCH(int, statistic);
    QFETCH(int, page);
    QFETCH(QString, node);
    QFETCH(QStringList, ticks);
    // The PDF the print writes is read back with these tools.
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
    // The handler given to onDialog receives the next dialog shown, and its return value stands
    // for that dialog's result.
    test::ScriptedInteraction ui;
    StatisticsWindow window(test::statisticConfig(statistic), m_tree->state(), m_tree->db(),
        nullptr, commandsOf(statistic));
    // Shown at a fixed size so the grids and the tree are laid out and visualItemRect gives a real
    // point for the click below.
    window.resize(1000, 700);
    window.show();
    window.DateFrom->setDate(kFrom);
    window.DateTo->setDate(kTo);
    // The dates are set before counting so the count covers March. With fewer than two result rows
    // there would be nothing to judge.
    window.SpeedButtonTj->click();
    QVERIFY(window.resultModel()->rowCount() > 1);

    const QTableView *screen = window.DBGridResult;
    // The class list is reached as the operator reaches it: the tab is switched and the node's
    // centre clicked. The print is then judged against the list grid, not the result grid.
    if (page == ClassPage) {
        window.PageControl1->setCurrentIndex(StatisticsWindow::Classes);
        const QList<QTreeWidgetItem *> items
            = window.TreeClasses->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(window.TreeClasses->viewport(), Qt::LeftButton, {},
            window.TreeClasses->visualItemRect(items.first()).center());
        QVERIFY(window.listModel()->rowCount() > 0);
        screen = window.DBGridList;
    }

    // Set only inside judge. If no print dialog ever opens, the final QVERIFY fails instead of the
    // row passing with nothing checked.
    bool judged = false;
    // Reads screen when the handler runs, so the detail dialog's grid is used once it has been
    // swapped in. The print dialog is then rejected so control returns to the window.
    auto judge = [&](QDialog &dialog) {
        test::judgeChosenPrint(dialog, ticks, ui, screen);
        judged = true;
        return int(QDialog::Rejected);
    };

    if (page == DetailPage) {
        // The detail of the class with the most loans, as 明细 opens it.
        window.DBGridResult->setCurrentIndex(window.resultModel()->index(8, 0));
        // The handlers nest. The detail dialog's handler swaps screen to its grid, queues judge
        // for the dialog its print button opens, clicks that button, and only then rejects the
        // detail dialog.
        ui.onDialog([&](QDialog &dialog) {
            auto &detail = static_cast<CirculationDetailDialog &>(dialog);
            screen = detail.DBGrid1;
            // Wrapped in a lambda because QVERIFY returns from the function it sits in, and this
            // handler must return an int.
            [&] { QVERIFY(detail.resultModel()->rowCount() > 0); }();
            ui.onDialog(judge);
            detail.ButtonPrint->click();
            return int(QDialog::Rejected);
        });
        // The 明细 button has no member of its own and is found by its text.
        for (QToolButton *b : window.findChildren<QToolButton *>())
            if (b->text() == QStringLiteral("明细"))
                b->click();
    } else {
        ui.onDialog(judge);
        window.SpeedButtonPrint->click();
    }
    QVERIFY(judged);
}

QTEST_MAIN(TestStatisticsPrints)
#include "tst_statistics_prints.moc"
