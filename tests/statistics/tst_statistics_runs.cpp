/*
 * Checks each statistic against one small hand-made library whose expected rows are worked out by
 * hand. It covers the result rows of every count, the circulation detail, the holdings class tree
 * and its settings dialog, the windows' buttons and chart, the class lists' wait boxes and saved
 * layouts, and the period taken from the clock. It also checks how money and the total row are
 * printed, exported and read back from PDF. Every test builds its own TestTree and fills it with
 * fillLibrary, so no test sees another's rows. Dialogs are answered by handlers given to a
 * ScriptedInteraction, and its texts() gives the messages shown.
 */
#include "pdf_pages.h"
#include "platform/chart/chart_view.h"
#include "platform/ini_file.h"
#include "platform/office_export.h"
#include "platform/report/number_format.h"
#include "platform/sql_query.h"
#include "shell/list_print_dialog.h"
#include "shell/wait_box.h"
#include "statistic_configs.h"
#include "statistics/cataloguing_statistics.h"
#include "statistics/circulation_detail.h"
#include "statistics/circulation_detail_dialog.h"
#include "statistics/circulation_statistics.h"
#include "statistics/holdings_class_dialogs.h"
#include "statistics/holdings_class_statistics.h"
#include "statistics/order_statistics.h"
#include "statistics/reader_loan_statistics.h"
#include "statistics/statistics_window.h"
#include "statistics/write_off_statistics.h"
#include "test_tree.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// The fixed class list has 38 captions.
constexpr int kListedClasses = 38;
// Dates in fillLibrary sit on both sides of March. The loan of February 20, order o5 on April 1,
// title 4 on April 2 and the write-off of April 7 fall outside. Order o2 on March 31 is the last
// day inside.
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

QDate d(int month, int day)
{
    return QDate(2026, month, day);
}

// One small library every statistic counts over; the expected rows in the tests are
// worked out by hand from it.
void fillLibrary(QSqlDatabase db)
{
    const QVariant null;
    // Amounts in the expected rows are price times copies: o1 is 10 × 2, o2 is 5.5 × 4, o3 is 20 ×
    // 5. Order o4 has no price and no ZKYF, and o5 falls after the period.
    test::insertRows(db, "TSG_TSZD",
        { "SJH", "TITLE", "FLH", "YDJG", "FBS", "SDSL", "YDRQ", "ZKYF" },
        { { "o1", "书一", "I247", 10.0, 2, 2, d(3, 5), 1 },
            { "o2", "书二", "I3", 5.5, 4, null, d(3, 31), 0 },
            { "o3", "书三", "TP3", 20.0, 5, 3, d(3, 10), 1 },
            { "o4", "书四", "K1", null, 1, null, d(3, 10), null },
            { "o5", "书五", "I1", 1.0, 1, 1, d(4, 1), 0 } });
    // Each odd title shapes an expected row below. Title 2 has FLH TP3 but SSH I3/9, and title 3
    // has FBS 0. Title 4 has no BMR and an April date, and title 5 has no FLH or SSH.
    test::insertRows(db, "TSG_TSGC",
        { "SJHRK", "TITLE", "FLH", "SSH", "HDFS", "FBS", "BMR", "BMRQ" },
        { { "1", "文学一", "I247", "I247/1", 12.5, 2, "张", d(3, 2) },
            { "2", "计算", "TP3", "I3/9", null, 1, "张", d(3, 3) },
            { "3", "文学二", "I247", "I247/2", 3.0, 0, "李", d(3, 4) },
            { "4", "科图", "KT1", "KT1/1", 10.0, 3, null, d(4, 2) },
            { "5", "未分类", null, null, 1.0, 1, "张", d(3, 20) } });
    // Copies 001 to 003 carry a ZX number dated in March. Copy 004 has no number, 005 is dated
    // April, and 006 has neither.
    test::insertRows(db, "TSG_TXM", { "SJHRK", "TXMBH", "XH", "JCYES", "ZXNO", "ZXDATE" },
        { { "1", "001", 1, 1, "Z1", d(3, 5) }, { "1", "002", 2, 0, "Z2", d(3, 6) },
            { "2", "003", 1, 0, "Z3", d(3, 7) }, { "4", "004", 1, 0, null, d(3, 7) },
            { "4", "005", 2, 0, "Z5", d(4, 7) }, { "3", "006", 1, 0, null, null } });
    // Four loans start in March: 001 twice, 002 and 004. Copy 003 was lent in February and
    // returned March 2. The rows with HSBJ 1 and a March HSDATE are 001 of March 10 and 003, while
    // 002 comes back in April.
    test::insertRows(db, "TSG_TSLT",
        { "ZJNO", "READNAME", "READLX", "BMNAME", "TXMBH", "SSH", "TSFLH", "JSDATE", "HSDATE",
            "HSBJ" },
        { { "R1", "甲", "学生", "一系", "001", "I247/1", "I247", d(3, 1), d(3, 10), 1 },
            { "R2", "乙", "教师", "二系", "002", "I247/1", "I247", d(3, 5), d(4, 20), 0 },
            { "R1", "甲", "学生", "一系", "003", "TP3/1", "TP3", d(2, 20), d(3, 2), 1 },
            { "R3", "丙", null, "一系", "004", "KT1/1", "KT1", d(3, 15), d(3, 25), 0 },
            { "R2", "乙", "教师", "二系", "001", "K81/2", "K81", d(3, 20), d(3, 28), null } });
    // The class table is emptied first so it holds exactly these seven entries. Four of them (A,
    // I, K, T) have no parent, and TP3 sits under TP, which sits under T.
    execSql(db, "DELETE FROM TSG_LMB");
    test::insertRows(db, "TSG_LMB", { "LMBH", "LMMC", "LMNL", "PLMH" },
        { { "A", "马列", 1, null }, { "I", "文学", 1, null }, { "I2", "中国文学", 2, "I" },
            { "K", "历史", 1, null }, { "T", "工业技术", 1, null }, { "TP", "自动化", 2, "T" },
            { "TP3", "计算技术", 3, "TP" } });
}

// Gives a blank for a missing measure, two decimals for a double (42.0 gives 42.00) and the plain
// text otherwise, so counts stay 2, not 2.00.
QString cell(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

// The rows that hold a measure, and the total, as "A1|N1|N2|N3".
QStringList described(const QList<StatResultRow> &rows)
{
    QStringList out;
    for (const StatResultRow &r : rows) {
        // A row with no valid measure is dropped unless it is a 合计 or 总计 row. Those are kept even
        // when all blank, as in the empty range's 总计|||.
        if (!r.N1.isValid() && !r.N2.isValid() && !r.N3.isValid() && r.A1 != QStringLiteral("合计")
            && r.A1 != QStringLiteral("总计"))
            continue;
        out << QStringList { r.A1, cell(r.N1), cell(r.N2), cell(r.N3) }.join(QLatin1Char('|'));
    }
    return out;
}

// Records the message of every wait box shown while it lives.
class WaitBoxWatcher : public QObject
{
public:
    // Installed on the application, the filter sees the Show event of every object, so a wait box
    // is caught whoever owns it. Returning false lets each event reach its target.
    WaitBoxWatcher() { qApp->installEventFilter(this); }
    ~WaitBoxWatcher() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<WaitBox *>(watched))
                texts << box->message();
        return false;
    }
};

} // namespace

class TestStatisticsRuns : public QObject
{
    Q_OBJECT
private slots:
    void statistic_data();
    void statistic();
    void circulationDetail_data();
    void circulationDetail();
    void holdingsTreeAndSettings();
    void windowsOpenRunAndPrint();
    void listLayouts_data();
    void listLayouts();
    void loanCountKeepsColumns();
    void periodStartsFromTheClock();
    void moneyPrintsAndExportsAsMoney_data();
    void moneyPrintsAndExportsAsMoney();
    void printedTotalIsTheScreens_data();
    void printedTotalIsTheScreens();
};

// Options are passed to statisticConfig as written. For holdings, each class code is preceded by
// an asterisk. For reader loans, the option is the grouping, a slash and an optional class.
void TestStatisticsRuns::statistic_data()
{
    QTest::addColumn<int>("statistic");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");

    // No row of the library is dated after 2026, so a range there leaves only the total.
    const QDate later(2027, 1, 1);
    QTest::newRow("orders") << int(Ordered) << "" << kFrom << kTo
                            << QStringList { "I 文学|42.00|2|6", "K 历史.地理|0.00|1|1",
                                   "TP 自动化技术.计算技术|100.00|1|5", "合计|142.00|4|12" };
    QTest::newRow("outstanding: not accepted, empty flag too")
        << int(Outstanding) << "" << kFrom << kTo
        << QStringList { "I 文学|22.00|1|4", "K 历史.地理|0.00|1|1", "合计|22.00|2|5" };
    // Amounts use SDSL, not FBS. o3 is 20 × 3 = 60.00 over 3 copies though 5 were ordered, and o1
    // is 10 × 2 = 20.00.
    QTest::newRow("arrived: delivered copies")
        << int(Arrived) << "" << kFrom << kTo
        << QStringList { "I 文学|20.00|1|2", "TP 自动化技术.计算技术|60.00|1|3", "合计|80.00|2|5" };
    QTest::newRow("orders, empty range")
        << int(Ordered) << "" << later << later << QStringList { "合计|0.00|0|0" };
    QTest::newRow("orders, from after to")
        << int(Ordered) << "" << kTo << kFrom << QStringList { "合计|0.00|0|0" };
    QTest::newRow("holdings") << int(Holdings) << "" << kFrom << kTo
                              << QStringList { " |1|1|1.00", "I 文学|1|2|25.00",
                                     "T 工业技术|1|1|0.00", "KT 科图法|1|3|30.00",
                                     "合计|4|7|56.00" };
    // The TP row repeats title 2 under its subclass, and the total stays 4|7|56.00, so a
    // subdivision is not counted twice.
    QTest::newRow("holdings, T subdivided")
        << int(Holdings) << "*T" << kFrom << kTo
        << QStringList { " |1|1|1.00", "I 文学|1|2|25.00", "T 工业技术|1|1|0.00",
               "TP 自动化|1|1|0.00", "KT 科图法|1|3|30.00", "合计|4|7|56.00" };
    // KT has no entry in the class table, so nothing is listed beneath it.
    QTest::newRow("holdings, KT chosen subdivides nothing")
        << int(Holdings) << "*KT" << kFrom << kTo
        << QStringList { " |1|1|1.00", "I 文学|1|2|25.00", "T 工业技术|1|1|0.00",
               "KT 科图法|1|3|30.00", "合计|4|7|56.00" };
    QTest::newRow("circulation: loans and returns by call number")
        << int(Circulation) << "" << kFrom << kTo
        << QStringList { "I 文学|2||1", "K 历史.地理|1||", "TP 自动化技术.计算技术|||1",
               "KT 科图法|1||", "合计|4|0|2" };
    QTest::newRow("circulation, from after to")
        << int(Circulation) << "" << kTo << kFrom << QStringList { "合计|0|0|0" };
    // R3's loan, with no READLX, gives the row with the blank label.
    QTest::newRow("loans by reader type")
        << int(ReaderLoans) << "读者类型/" << kFrom << kTo
        << QStringList { "|1||1", "学生||1|1", "教师|||1", "总计|1|1|3" };
    QTest::newRow("loans by reader unit") << int(ReaderLoans) << "读者单位/" << kFrom << kTo
                                          << QStringList { "一系|1|1|2", "二系|||1", "总计|1|1|3" };
    QTest::newRow("loans of one class letter") << int(ReaderLoans) << "读者类型/I 文学" << kFrom
                                               << kTo << QStringList { "学生||1|1", "总计||1|1" };
    // The total row stays, with blank measures, when nothing falls in the range.
    QTest::newRow("loans, empty range")
        << int(ReaderLoans) << "读者类型/" << later << later << QStringList { "总计|||" };
    // 张's March titles are 1, 2 and 5: 12.5 × 2 + 0 + 1.0 × 1 = 26.00 over 3 titles and 4 copies.
    // 李's only title has FBS 0, and title 4 has no BMR.
    QTest::newRow("cataloguing: a cataloguer without copies has no row") << int(
        Cataloguing) << "" << kFrom << kTo << QStringList { "张|26.00|3|4", "合计|26.00|3|4" };
    QTest::newRow("cataloguing, from after to")
        << int(Cataloguing) << "" << kTo << kFrom << QStringList { "合计|0.00|0|0" };
    // Copies 001 and 002 of title 1 at 12.5 each make 25.00. Copy 003 belongs to title 2, which
    // has no price. Copy 004 lacks a number and 005 is dated April.
    QTest::newRow("write-offs: by class number, no price counts 0")
        << int(WriteOff) << "" << kFrom << kTo
        << QStringList { "I 文学|25.00|2|0", "TP 自动化技术.计算技术|0.00|1|0", "合计|25.00|3|0" };
    QTest::newRow("write-offs, empty range")
        << int(WriteOff) << "" << later << later << QStringList { "合计|0.00|0|0" };
}

void TestStatisticsRuns::statistic()
{
    QFETCH(int, statistic);
    QFETCH(QString, option);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);

    // Each row builds its own tree, so the table written by one row never meets another row's.
    test::TestTree tree;
    tree.openAsSuperUser();
    fillLibrary(tree.db());
    const StatFrameConfig config = statisticConfig(statistic, option);
    StatResultTable table(tree.db(), config.resultColumns);
    const QList<StatResultRow> rows
        = runStatistic(tree.db(), config, StatPeriod { from, to }, table);
    QCOMPARE(described(rows), expected);
    // The result table holds exactly the rows returned. The second run below reuses it, so rows
    // left by the first run must not show up again.
    QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM " + table.qualifiedName()).toInt(),
        int(rows.size()));
    // A second run gives the same result.
    QCOMPARE(described(runStatistic(tree.db(), config, StatPeriod { from, to }, table)), expected);
}

void TestStatisticsRuns::circulationDetail_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a class and its reader types")
        << "I"
        << QStringList { "I 文学|2|1|1", "  学生|1|1|0", "  教师|1||1", "I2 中国文学|2|1|1",
               "  学生|1|1|0", "  教师|1||1" };
    QTest::newRow("an entry without loans: blank, no reader rows")
        << "A" << QStringList { "A 马列|||" };
    QTest::newRow("returns without loans: negative, listed after")
        << "T"
        << QStringList { "T 工业技术||1|-1", "  学生||1|-1", "TP 自动化||1|-1", "  学生||1|-1",
               "TP3 计算技术||1|-1", "  学生||1|-1" };
    // K's entry counts the loans of K81 and KT1, making 2. KT1's reader has no READLX, so only 教师
    // gets a row.
    QTest::newRow("K takes KT; an empty reader type has no row")
        << "K" << QStringList { "K 历史|2||2", "  教师|1||1" };
    // Q names no entry of the class table, so nothing is listed.
    QTest::newRow("no entry") << "Q" << QStringList {};
}

void TestStatisticsRuns::circulationDetail()
{
    QFETCH(QString, code);
    QFETCH(QStringList, expected);

    test::TestTree tree;
    tree.openAsSuperUser();
    fillLibrary(tree.db());
    QStringList shown;
    for (const CirculationDetailRow &row :
        lectora::circulationDetail(tree.db(), code, StatPeriod { kFrom, kTo }))
        shown << QStringList { row.label, cell(row.lent), cell(row.returned), cell(row.out) }.join(
            QLatin1Char('|'));
    QCOMPARE(shown, expected);

    // The empty code (the total row) covers every entry.
    const QList<CirculationDetailRow> all
        = lectora::circulationDetail(tree.db(), QString(), StatPeriod { kFrom, kTo });
    QVERIFY(!all.isEmpty());
    QCOMPARE(all.first().label, QStringLiteral("A 马列"));
}

void TestStatisticsRuns::holdingsTreeAndSettings()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fillLibrary(tree.db());

    // Codes are whole: "*KT" gives K no children.
    for (const QString &secclass : { QStringLiteral("*KT"), QStringLiteral("*T*KT") }) {
        // The four nodes are A, I, K and T, the entries without a parent. Only an option naming T
        // between asterisks gives T its child TP 自动化.
        const QList<StatTreeNode> nodes = holdingsClassTree(tree.db(), secclass);
        QCOMPARE(nodes.size(), 4);
        QCOMPARE(nodes[2].caption, QStringLiteral("K 历史"));
        QVERIFY(nodes[2].children.isEmpty());
        QCOMPARE(nodes[3].children,
            secclass.contains("*T*") ? QStringList { "TP 自动化" } : QStringList {});
    }

    // Shared by the config and the commands, so the choice made in the settings dialog reaches the
    // next count. It is checked once the dialog closes.
    auto secclass = std::make_shared<QString>();
    StatisticsWindow window(holdingsClassStatisticsConfig(secclass), tree.state(), tree.db(),
        nullptr, holdingsClassStatisticsCommands(secclass));
    QVERIFY(!window.PanelDate->isVisible());
    // The boxes are A, I, K, T and KT, so index 3 ticks T. With level 3 chosen and OK pressed, the
    // handler reports the dialog as accepted. The QCOMPARE is wrapped in a lambda because the
    // handler must return an int.
    ui.onDialog([](QDialog &dialog) {
        auto &settings = static_cast<SubdividedClassesDialog &>(dialog);
        // The first-level classes without a parent, then KT.
        [&] { QCOMPARE(settings.classBoxes.size(), 5); }();
        settings.classBoxes[3]->setChecked(true); // T
        settings.RadioLevel3->setChecked(true);
        settings.ButtonOk->click();
        return int(QDialog::Accepted);
    });
    for (QToolButton *b : window.findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("设置"))
            b->click();
    // The choice is kept both in secclass and in the settings file under section tsgcs: secclass
    // "*T", and lmjs "3" from the level radio.
    QCOMPARE(*secclass, QStringLiteral("*T"));
    const IniFile ini(tree.state().settingsFile());
    QCOMPARE(ini.readString("tsgcs", "secclass"), QStringLiteral("*T"));
    QCOMPARE(ini.readString("tsgcs", "lmjs"), QStringLiteral("3"));
    // Prices of a large library: the amounts and their total run to eleven digits and more.
    execSql(tree.db(), "UPDATE TSG_TSGC SET HDFS = 987654321.99");
    window.SpeedButtonTj->click();
    QCOMPARE(window.resultModel()->record(5).value("A1").toString(), QStringLiteral("TP 自动化"));
    // Every figure is shown whole, the largest too: no column cuts it to "10,905,444....".
    for (int column = 1; column <= 3; ++column) {
        // For each measure column, every cell's delegate size hint must fit within the column's
        // width.
        QAbstractItemDelegate *delegate = window.DBGridResult->itemDelegateForColumn(column);
        QStyleOptionViewItem option;
        option.initFrom(window.DBGridResult);
        for (int row = 0; row < window.resultModel()->rowCount(); ++row) {
            const QModelIndex index = window.resultModel()->index(row, column);
            QVERIFY2(window.DBGridResult->columnWidth(column)
                    >= delegate->sizeHint(option, index).width(),
                qPrintable(index.data().toString()));
        }
    }

    // A double click on a title lists its copies.
    // The list is captioned before its rows are looked for, not once they are all read.
    window.PageControl1->setCurrentIndex(StatisticsWindow::Classes);
    // Records the header of column 0 at the first insertion only, while captionWhileRead is still
    // null. If it equals the final header and differs from the raw field name, the caption was set
    // before any row arrived.
    QString captionWhileRead;
    const auto watch = connect(
        window.listModel(), &QAbstractItemModel::rowsAboutToBeInserted, window.listModel(), [&] {
            if (captionWhileRead.isNull())
                captionWhileRead = window.listModel()->headerData(0, Qt::Horizontal).toString();
        });
    window.showClass(window.TreeClasses->topLevelItem(1)); // I
    // Disconnected so later refreshes of the list cannot change what was recorded.
    disconnect(watch);
    // Titles 1 and 3 both have FLH I247.
    QCOMPARE(window.listModel()->rowCount(), 2);
    QCOMPARE(captionWhileRead, window.listModel()->headerData(0, Qt::Horizontal).toString());
    QVERIFY(captionWhileRead != window.listModel()->record().fieldName(0));
    int copies = -1;
    QString lent;
    // Records the copies dialog's row count and the JCYES text of its first row, then closes the
    // dialog.
    ui.onDialog([&](QDialog &dialog) {
        auto &list = static_cast<ClassCopiesDialog &>(dialog);
        copies = list.model()->rowCount();
        lent = list.model()->record(0).value("JCYES").toString();
        return int(QDialog::Rejected);
    });
    // The signal is emitted directly because the window is never shown.
    emit window.DBGridList->doubleClicked(window.listModel()->index(0, 0));
    QVERIFY(copies >= 1);
    // Either label is accepted, whichever copy comes first.
    QVERIFY(lent == QStringLiteral(" 已借") || lent == QStringLiteral("未借出"));

    // A subclass list that cannot be read is told, and no result stands with the class
    // shown whole where its breakdown was asked for.
    ui.clear();
    // With PLMH gone, the subclasses of T can no longer be read. Exactly one message naming PLMH
    // is expected, and the result is left empty rather than showing T undivided.
    execSql(tree.db(), "ALTER TABLE TSG_LMB RENAME COLUMN PLMH TO PLMH_GONE");
    window.SpeedButtonTj->click();
    QCOMPARE(ui.prompts().size(), 1);
    QVERIFY2(ui.texts().constFirst().contains("PLMH"), qPrintable(ui.texts().constFirst()));
    QCOMPARE(window.resultModel()->rowCount(), 0);
}

void TestStatisticsRuns::windowsOpenRunAndPrint()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fillLibrary(tree.db());

    // Circulation: "明细" waits for a run, then opens the detail of the current row.
    StatisticsWindow window(circulationStatisticsConfig(), tree.state(), tree.db(), nullptr,
        circulationStatisticsCommands());
    // The 明细 button is found by its text. It must start disabled until a count has run.
    QToolButton *detail = nullptr;
    for (QToolButton *b : window.findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("明细"))
            detail = b;
    QVERIFY(detail && !detail->isEnabled());
    // Printing before any count only shows the message. No handler is set, so no print dialog is
    // expected.
    window.SpeedButtonPrint->click();
    QCOMPARE(ui.texts(), QStringList { "请先进行统计..." });
    window.DateFrom->setDate(kFrom);
    window.DateTo->setDate(kTo);
    window.SpeedButtonTj->click();
    QVERIFY(detail->isEnabled());
    window.DBGridResult->setCurrentIndex(window.resultModel()->index(8, 0)); // I
    QStringList labels;
    bool printable = false;
    // Collects the READLX column of every detail row, which holds the class and reader labels, and
    // whether the detail can be printed.
    ui.onDialog([&](QDialog &dialog) {
        auto &d = static_cast<CirculationDetailDialog &>(dialog);
        for (int r = 0; r < d.resultModel()->rowCount(); ++r)
            labels << d.resultModel()->record(r).value("READLX").toString();
        printable = d.ButtonPrint->isEnabled();
        return int(QDialog::Rejected);
    });
    detail->click();
    QCOMPARE(
        labels, (QStringList { "I 文学", "  学生", "  教师", "I2 中国文学", "  学生", "  教师" }));
    QVERIFY(printable);

    // The chart's items: every result row, then the loans and the returns.
    window.PageControl1->setCurrentIndex(StatisticsWindow::Chart);
    QCOMPARE(window.ComboChartItem->count(), window.resultModel()->rowCount() + 2);
    // The item shown first gives two points.
    QCOMPARE(window.Chart1->chart().points.size(), 2);
    // The loans item, second from the end, gives one point per listed class. Point 8, I, holds its
    // 2 March loans.
    window.showChartItem(window.ComboChartItem->count() - 2);
    QCOMPARE(window.Chart1->chart().points.size(), kListedClasses);
    QCOMPARE(window.Chart1->chart().points[8].value, 2.0); // the loans of I
}

void TestStatisticsRuns::moneyPrintsAndExportsAsMoney_data()
{
    QTest::addColumn<int>("statistic");
    QTest::addColumn<QString>("money"); // the measure declared MONEY
    QTest::newRow("图书编目统计") << int(Cataloguing) << "N1";
    QTest::newRow("图书注销统计") << int(WriteOff) << "N1";
    QTest::newRow("藏书分类统计") << int(Holdings) << "N3";
}

// The result's money column prints right-aligned in its fen, and goes to the workbook as
// numbers (read back with openpyxl).
void TestStatisticsRuns::moneyPrintsAndExportsAsMoney()
{
    QFETCH(int, statistic);
    QFETCH(QString, money);
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fillLibrary(tree.db());
    StatisticsWindow window(statisticConfig(statistic, QString()), tree.state(), tree.db());
    window.DateFrom->setDate(kFrom);
    window.DateTo->setDate(kTo);
    window.SpeedButtonTj->click();
    QSqlQueryModel *result = window.resultModel();
    QVERIFY(result->rowCount() > 1);
    // A nonzero sum makes sure money was actually counted, so the comparisons below do not run
    // over blanks. A null becomes an empty entry, matching a blank print.
    double sum = 0;
    QStringList values;
    for (int r = 0; r < result->rowCount(); ++r) {
        const QVariant v = result->record(r).value(money);
        sum += v.toDouble();
        values << (v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2));
    }
    QVERIFY(sum > 0);

    QStringList opened;
    // Exported files are collected instead of opened. The scope guard restores the default opener
    // even when a check returns early.
    setDocumentOpener([&opened](const QString &file) {
        opened << file;
        return true;
    });
    const auto restore = qScopeGuard([] { setDocumentOpener({}); });
    report::Document document;
    // Ticks every column, builds the document, exports it, and rejects the dialog so the window
    // returns.
    ui.onDialog([&](QDialog &dialog) {
        auto &print = static_cast<ListPrintDialog &>(dialog);
        print.ButtonAll->click();
        document = print.buildDocument();
        print.exportToExcel();
        return int(QDialog::Rejected);
    });
    window.SpeedButtonPrint->click();
    QVERIFY(ui.texts().isEmpty());
    QVERIFY(document.pageCount() > 0);

    QStringList printed;
    const report::DocItem *total = nullptr;
    // Items named qrdbtext plus the money column are its printed cells: each must be right-aligned
    // and in the screen's order. An item named sum plus the column would be a second total.
    for (const report::DocPage &page : document.allPages())
        for (const report::DocItem &item : page.items) {
            if (item.name.compare("qrdbtext" + money, Qt::CaseInsensitive) == 0) {
                QVERIFY(item.alignment & Qt::AlignRight);
                printed << item.text;
            }
            if (item.name.compare("sum" + money, Qt::CaseInsensitive) == 0)
                total = &item;
        }
    QCOMPARE(printed, values);
    QVERIFY(!total); // the result's own total row is its sum (printedTotalIsTheScreens)

    QCOMPARE(opened.size(), 1);
    LECTORA_REQUIRE_PYTHON_MODULE("openpyxl");
    // The if with an initializer scopes the process to this block.
    if (QProcess python; true) {
        // The script finds the column whose first-row caption matches the money column's header.
        // It then prints type:value for each row until both the first cell and that cell are
        // empty, printing a blank line for an empty cell.
        python.start(lectora::test::outsideTool(QStringLiteral("python3")),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "import sys, openpyxl\n"
                    "rows = "
                    "list(openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True))\n"
                    "i = rows[0].index(sys.argv[2])\n"
                    "for r in rows[1:]:\n"
                    "    if r[0] is None and r[i] is None: break\n"
                    "    v = r[i]\n"
                    "    print('' if v is None else type(v).__name__ + ':' + format(v, '.2f'))\n"),
                opened.first(),
                result->headerData(result->record().indexOf(money), Qt::Horizontal).toString() });
        QVERIFY(python.waitForFinished(30000));
        // Blank lines drop out here, as null values drop out of expected.
        QStringList cells = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
        cells.removeAll(QString());
        QStringList expected;
        for (const QString &v : values)
            if (!v.isEmpty())
                expected << "float:" + v;
        cells.erase(std::remove_if(
                        cells.begin(), cells.end(), [](const QString &c) { return c.isEmpty(); }),
            cells.end());
        QStringList numbers;
        // A whole amount may be read back as int. It is compared as a float, so int:26.00 matches
        // float:26.00.
        for (const QString &c : cells)
            numbers << (c.startsWith("int:") ? "float:" + c.mid(4) : c);
        QCOMPARE(numbers, expected);
    }
}

void TestStatisticsRuns::listLayouts_data()
{
    QTest::addColumn<int>("statistic");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("wait"); // shown while the node's list is read
    QTest::addColumn<QString>("caption"); // of the saved column "借阅题名~TITLE;150^"
    QTest::addColumn<bool>("everyActivation");
    // Arrived and circulation lists show no wait box, reload the saved layout at each activation
    // and keep the grid's own caption. Reader loans and cataloguing show a wait box, read the
    // layout once and keep the saved caption.
    QTest::newRow("已到书统计") << int(Arrived) << QString() << "TSGDSTJ"
                                << "I 文学" << QString() << "正题名" << true;
    QTest::newRow("流通统计") << int(Circulation) << QString() << "TSGLTTJ"
                              << "I 文学" << QString() << "书名" << true;
    QTest::newRow("图书流通分类统计") << int(ReaderLoans) << "读者类型/"
                                      << "Formtsgdzjstj"
                                      << "读者类型"
                                      << "正在检索借书的图书明细,请稍侯..."
                                      << "借阅题名" << false;
    QTest::newRow("图书编目统计") << int(Cataloguing) << QString() << "TSGTSBMTJ"
                                  << "张"
                                  << "正在检索编目的图书明细,请稍侯..."
                                  << "借阅题名" << false;
}

// The class tab's list: its wait box, and its layout kept in the captioned form, read when
// the window opens or at every activation.
void TestStatisticsRuns::listLayouts()
{
    QFETCH(int, statistic);
    QFETCH(QString, option);
    QFETCH(QString, section);
    QFETCH(QString, node);
    QFETCH(QString, wait);
    QFETCH(QString, caption);
    QFETCH(bool, everyActivation);
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fillLibrary(tree.db());
    // Written before the window opens, as caption, tilde, field, semicolon, width and caret, so
    // TITLE is expected at width 150. The window is destroyed at the block's closing brace, and
    // the layout saved by then is read back at the end.
    IniFile(tree.state().settingsFile()).writeString(section, "LLNAME", "借阅题名~TITLE;150^");
    {
        StatisticsWindow window(statisticConfig(statistic, option), tree.state(), tree.db());
        window.resize(900, 600);
        window.show();
        window.DateFrom->setDate(kFrom);
        window.DateTo->setDate(kTo);
        window.SpeedButtonTj->click();
        window.PageControl1->setCurrentIndex(StatisticsWindow::Classes);
        const QList<QTreeWidgetItem *> items
            = window.TreeClasses->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        // Created just before the click so only the list's wait box is recorded.
        WaitBoxWatcher waits;
        QTest::mouseClick(window.TreeClasses->viewport(), Qt::LeftButton, {},
            window.TreeClasses->visualItemRect(items.first()).center());
        QVERIFY(window.listModel()->rowCount() > 0);
        QCOMPARE(waits.texts, wait.isEmpty() ? QStringList {} : QStringList { wait });
        QCOMPARE(gridColumns(window.DBGridList),
            (QList<GridColumn> { GridColumn { "TITLE", caption, 150 } }));
        // A price reads as money ("20.00"), as in every other grid.
        if (const int price = window.listModel()->record().indexOf("YDJG"); price >= 0) {
            // Only lists with a YDJG field reach here. The first value must not be null, and the
            // delegate must give the English-locale two-decimal text, e.g. 20.0 as 20.00.
            const QVariant value = window.listModel()->index(0, price).data();
            QVERIFY(!value.isNull());
            auto *shown = qobject_cast<QStyledItemDelegate *>(
                window.DBGridList->itemDelegateForColumn(price));
            QVERIFY(shown);
            QCOMPARE(shown->displayText(value, QLocale()),
                QLocale(QLocale::English).toString(value.toDouble(), 'f', 2));
        }

        QHeaderView *header = window.DBGridList->horizontalHeader();
        const int title = window.listModel()->record().indexOf("TITLE");
        // With 260 set by hand, activated either reloads the saved 150 or keeps 260. The 222 set
        // last is what the settings file must hold, under the caption the grid kept.
        header->resizeSection(title, 260);
        window.activated();
        QCOMPARE(header->sectionSize(title), everyActivation ? 150 : 260);
        header->resizeSection(title, 222);
    }
    QCOMPARE(IniFile(tree.state().settingsFile()).readString(section, "LLNAME"),
        caption + "~TITLE;222^");
}

// Counting again keeps the operator's columns, the group column titled by the grouping
// now chosen.
void TestStatisticsRuns::loanCountKeepsColumns()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fillLibrary(tree.db());
    StatisticsWindow window(statisticConfig(ReaderLoans, "读者类型/"), tree.state(), tree.db());
    window.resize(900, 600);
    window.show();
    window.DateFrom->setDate(kFrom);
    window.DateTo->setDate(kTo);
    window.SpeedButtonTj->click();
    // The group column and the third column are widened by hand before the grouping is switched
    // and the count run again. Both widths must survive, with column 0 retitled.
    QHeaderView *header = window.DBGridResult->horizontalHeader();
    header->resizeSection(0, 250);
    header->resizeSection(2, 77);
    window.ChoiceCombos.first()->setCurrentText("读者单位");
    window.SpeedButtonTj->click();
    // 一系 leads, as in the reader-unit rows of statistic_data.
    QCOMPARE(window.resultModel()->record(0).value("A1").toString(), QStringLiteral("一系"));
    QCOMPARE(header->sectionSize(0), 250);
    QCOMPARE(header->sectionSize(2), 77);
    QCOMPARE(
        window.resultModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("读者单位"));
}

// The range and the date in the status bar come from the program's clock: today for
// both ends, 30 days back for the start of the reader loan count.
void TestStatisticsRuns::periodStartsFromTheClock()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    // Noon UTC is the same day in every time zone the tests may run in.
    test::FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC));

    // Order statistics open with both ends on today, and status bar field 2 shows that date.
    StatisticsWindow ordered(
        orderStatisticsConfig(OrderStatKind::Ordered), tree.state(), tree.db());
    QCOMPARE(ordered.DateFrom->date(), QDate(2026, 3, 2));
    QCOMPARE(ordered.DateTo->date(), QDate(2026, 3, 2));
    QCOMPARE(ordered.StatusBar1[2]->text(), QStringLiteral("当前日期:2026-03-02"));

    // Thirty days before March 2, 2026: 2 days back to February 28, then 28 more to January 31.
    StatisticsWindow loans(readerLoanStatisticsConfig(), tree.state(), tree.db());
    QCOMPARE(loans.DateFrom->date(), QDate(2026, 1, 31));
    QCOMPARE(loans.DateTo->date(), QDate(2026, 3, 2));
}

void TestStatisticsRuns::printedTotalIsTheScreens_data()
{
    // Only the order statistic sees the added o6: 1,234.50 × 2 = 2,469.00 plus 142.00 gives
    // 2,611.00, with 5 orders and 14 copies. The others keep the totals of statistic_data, given
    // in the grid's column order and display form, so holdings' 56.00 comes first.
    QTest::addColumn<int>("statistic");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("caption"); // of the result's own total row
    QTest::addColumn<QStringList>("total"); // worked out by hand from the library
    // One order of 2 copies at 1,234.50 is added to the library: the amount shows its
    // thousands on screen and on paper alike.
    QTest::newRow("预订书统计") << int(Ordered) << ""
                                << "合计" << QStringList { "2,611.00", "5", "14" };
    QTest::newRow("馆藏图书分类统计") << int(Holdings) << ""
                                      << "合计" << QStringList { "56.00", "4", "7" };
    // Only two measures are compared, each shown without decimals.
    QTest::newRow("流通统计: counts print as counts") << int(Circulation) << ""
                                                      << "合计" << QStringList { "4", "2" };
    QTest::newRow("图书流通分类统计") << int(ReaderLoans) << "读者类型/"
                                      << "总计" << QStringList { "1", "1", "3" };
    QTest::newRow("图书编目统计") << int(Cataloguing) << ""
                                  << "合计" << QStringList { "26.00", "3", "4" };
    QTest::newRow("图书注销统计") << int(WriteOff) << ""
                                  << "合计" << QStringList { "25.00", "3" };
}

// A printed statistic is the screen's table: its total row, as the screen shows it, once,
// and no sum line under it that counts every figure a second time. Read back from the PDF.
void TestStatisticsRuns::printedTotalIsTheScreens()
{
    QFETCH(int, statistic);
    QFETCH(QString, option);
    QFETCH(QString, caption);
    QFETCH(QStringList, total);
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fillLibrary(tree.db());
    // Only the columns named are set. o6 lies in B and is dated March 15.
    test::insertRows(tree.db(), "TSG_TSZD", { "SJH", "TITLE", "FLH", "YDJG", "FBS", "YDRQ" },
        { { "o6", "书六", "B1", 1234.5, 2, d(3, 15) } });
    StatisticsWindow window(statisticConfig(statistic, option), tree.state(), tree.db());
    window.DateFrom->setDate(kFrom);
    window.DateTo->setDate(kTo);
    window.SpeedButtonTj->click();

    // The screen: the total row is the last, each measure as its column shows it.
    QSqlQueryModel *result = window.resultModel();
    // The total row must be the last one, captioned as given.
    const int last = result->rowCount() - 1;
    QCOMPARE(result->index(last, 0).data().toString(), caption);
    QStringList screen;
    // Each figure is taken through its column's delegate, as the screen displays it.
    for (int column = 1; column <= total.size(); ++column)
        screen << static_cast<QStyledItemDelegate *>(
            window.DBGridResult->itemDelegateForColumn(column))
                      ->displayText(result->index(last, column).data(), QLocale());
    QCOMPARE(screen, total);

    report::Document document;
    ui.onDialog([&](QDialog &dialog) {
        auto &print = static_cast<ListPrintDialog &>(dialog);
        print.ButtonAll->click();
        print.RadioLandscape->setChecked(true); // the holdings' wide names need it
        document = print.buildDocument();
        return int(QDialog::Rejected);
    });
    window.SpeedButtonPrint->click();
    QVERIFY(ui.texts().isEmpty());
    // No item named sum... or total may appear, since the only total is the result's own row.
    for (const report::DocPage &page : document.allPages())
        for (const report::DocItem &item : page.items)
            QVERIFY2(!item.name.startsWith("sum") && item.name != "total", qPrintable(item.name));

    // The temporary directory and the PDF in it are removed when the test ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("statistic.pdf");
    QVERIFY(report::writePdf(document, pdf));
    // The total row: the words on the line of the caption, on its page.
    QStringList printed;
    // Counts every word starting with 合, or equal to 总计, across all pages. Exactly one must
    // appear.
    int captions = 0;
    for (const test::PdfPage &page : test::pdfPages(pdf)) {
        for (const test::PdfWord &word : page.words) {
            if (word.text.startsWith(QStringLiteral("合")) || word.text == QStringLiteral("总计"))
                ++captions;
            if (word.text != caption)
                continue;
            // Words whose centres lie within 3 units vertically of the caption's, and that start
            // to its right, form the total's line, sorted left to right.
            QList<test::PdfWord> line;
            for (const test::PdfWord &w : page.words)
                if (qAbs(w.box.center().y() - word.box.center().y()) < 3
                    && w.box.left() > word.box.right())
                    line << w;
            std::sort(line.begin(), line.end(), [](const test::PdfWord &a, const test::PdfWord &b) {
                return a.box.left() < b.box.left();
            });
            for (const test::PdfWord &w : line)
                printed << w.text;
        }
    }
    QCOMPARE(printed, total);
    QCOMPARE(captions, 1); // one total line: the result's own
}

QTEST_MAIN(TestStatisticsRuns)
#include "tst_statistics_runs.moc"
