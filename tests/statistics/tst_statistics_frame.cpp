/*
 * Tests the statistics frame that groups source rows by class number into a fixed list of 38
 * classes. StatGrouper collects groups keyed by a column, nameStatRows turns them into named rows
 * sorted by N4 with a total at 99, and runStatistic fills a StatResultTable from a
 * StatFrameConfig. holdingsConfig supplies that configuration: the source statement for a period,
 * how each row adds to a group's three measures, the measures' names and formats, the chart items
 * and the statement listing one class's rows. StatisticsWindow ties these to its tabs, creating
 * its TMP result table in TSGTMP when opened and dropping it when it closes.
 */
#include "platform/chart/chart_view.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "statistics/statistics_window.h"
#include "test_tree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace lectora;

namespace {

// The fixed class list has 38 captions; a result has a row for each, then the total.
constexpr int kListedClasses = 38;
// One row for each listed class, then the total; results of the library runs below are expected to
// have exactly this many rows.
constexpr int kResultRows = kListedClasses + 1;

// Holdings by class with an arrival-date range: N1 amount (price x copies), N2 titles,
// N3 copies; the configuration a statistics window hands the frame.
StatFrameConfig holdingsConfig()
{
    StatFrameConfig c;
    c.formName = QStringLiteral("Formtesttj");
    c.caption = QStringLiteral("测试统计");
    c.periodLabel = QStringLiteral("统计到馆日期：");
    c.waitText = QStringLiteral("正在统计,请稍侯...");
    StatSourceRows sourceRows;
    // The period is dereferenced without a check, so this configuration always needs a period;
    // both of its ends are inclusive.
    sourceRows.source = [](const std::optional<StatPeriod> &period) {
        return BuiltStatement { QStringLiteral("SELECT FLH, HDFS, FBS FROM TSG_TSGC "
                                               "WHERE DGRQ >= ? AND DGRQ <= ? ORDER BY FLH"),
            { period->from, period->to } };
    };
    sourceRows.accumulate = [](StatGroup &g, const QSqlRecord &row) {
        const qint64 copies = row.value(QStringLiteral("FBS")).toLongLong();
        g.n[0] += fenFromField(row.value(QStringLiteral("HDFS"))) * copies;
        g.n[1] += 1;
        g.n[2] += copies;
    };
    c.rowSource = sourceRows;
    // Only the first measure is marked as a money amount.
    c.measureKinds.money[0] = true;
    c.measures = { { QStringLiteral("N1"), QStringLiteral("金额"), QStringLiteral(",0.00") },
        { QStringLiteral("N2"), QStringLiteral("种数"), QStringLiteral(",0") },
        { QStringLiteral("N3"), QStringLiteral("册数"), QStringLiteral(",0") } };
    // The chart combo gets two entries; index 1 charts N3, the copies.
    c.chartItems = { { QStringLiteral("金额"), QStringLiteral("N1") },
        { QStringLiteral("册数"), QStringLiteral("N3") } };
    c.chartMessage = QStringLiteral("请先进行测试统计...");
    // The class tab's statement is built by classCodeStatement from the class code on FLH plus the
    // same date-range clause and its two values.
    c.classRows = [](const QString &code, const std::optional<StatPeriod> &period) {
        return classCodeStatement(QStringLiteral("SELECT SSH, TITLE, FLH, DGRQ FROM TSG_TSGC"),
            QStringLiteral("FLH"), code, QStringLiteral(" AND DGRQ >= ? AND DGRQ <= ?"),
            { period->from, period->to });
    };
    c.listTable = QStringLiteral("TSG_TSGC");
    c.settingsSection = QStringLiteral("TESTTJ");
    c.printKey = QStringLiteral("TESTTJ");
    c.resultTitle = QStringLiteral("测试统计");
    c.listTitle = QStringLiteral("测试目录");
    return c;
}

// A null flh is stored as NULL and "" as an empty string, so the "empty class number" row can
// check that both land in one group.
QSqlRecord classRow(const QString &flh, qint64 copies)
{
    QSqlRecord r;
    r.append(QSqlField(QStringLiteral("FLH"), QMetaType(QMetaType::QString)));
    r.append(QSqlField(QStringLiteral("FBS"), QMetaType(QMetaType::LongLong)));
    r.setValue(0, flh.isNull() ? QVariant() : QVariant(flh));
    r.setValue(1, copies);
    return r;
}

// The pointer refers into rows and is valid only while that list lives; it is null when no caption
// matches.
const StatResultRow *rowNamed(const QList<StatResultRow> &rows, const QString &a1)
{
    for (const StatResultRow &r : rows)
        if (r.A1 == a1)
            return &r;
    return nullptr;
}

// SSH is the class number with "/1" appended. The price is a QVariant so that a title can be
// stored without one.
void addTitle(QSqlDatabase db, const QString &key, const QString &flh, const QVariant &price,
    int copies, const QDate &arrived)
{
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, SSH, HDFS, FBS, DGRQ) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { key, QStringLiteral("书") + key, flh, flh + QStringLiteral("/1"), price, copies,
            arrived });
}

} // namespace

class TestStatisticsFrame : public QObject
{
    Q_OBJECT
private slots:
    void groupingAndNaming_data();
    void groupingAndNaming();
    void runOnLibrary();
    void windowRunsChartsAndPrints();
    void leftoverTablesDroppedAtStart();
};

void TestStatisticsFrame::groupingAndNaming_data()
{
    // Each class number becomes one source row with one copy, so the copies column counts how many
    // rows reached the named group.
    QTest::addColumn<QStringList>("classNumbers"); // in source order, one copy each
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("order");

    // Both K12 and K3 go to K; order is the N4 the named row must carry.
    QTest::newRow("K and a digit in K") << QStringList { "K12", "K3" } << "K 历史.地理" << 2 << 10;
    // KT has its own class, listed last at 37, while K1 stays in K.
    QTest::newRow("KT apart from K")
        << QStringList { "K1", "KT5", "KT6" } << "KT 科图法" << 2 << 37;
    // KZ, coming after the KT rows, still goes to K, which gets 2.
    QTest::newRow("K after KT adds to K")
        << QStringList { "K1", "KT5", "KZ" } << "K 历史.地理" << 2 << 10;
    // TP3 and TP31 make 2 in TP; TB1 does not count there.
    QTest::newRow("TB by two letters")
        << QStringList { "TB1", "TP3", "TP31" } << "TP 自动化技术.计算技术" << 2 << 28;
    QTest::newRow("I by its letter") << QStringList { "I247" } << "I 文学" << 1 << 8;
    // A code outside the list gets a row captioned by its letter, at order 88; A1 goes to its
    // listed class.
    QTest::newRow("L outside the list") << QStringList { "A1", "L2" } << "L" << 1 << 88;
    QTest::newRow("TA outside the list") << QStringList { "TA1" } << "TA" << 1 << 88;
    QTest::newRow("bare T outside the list") << QStringList { "T" } << "T" << 1 << 88;
    QTest::newRow("empty class number") << QStringList { QString(), "" } << "" << 2 << 88;
    // Lower case is not folded: "tp3" makes its own group "t".
    QTest::newRow("lower case is its own group") << QStringList { "tp3" } << "t" << 1 << 88;
}

void TestStatisticsFrame::groupingAndNaming()
{
    QFETCH(QStringList, classNumbers);
    QFETCH(QString, caption);
    QFETCH(int, copies);
    QFETCH(int, order);

    // Only titles and copies are added; N3 in the checks below comes from g.n[2].
    StatGrouper grouper(QStringLiteral("FLH"), [](StatGroup &g, const QSqlRecord &row) {
        g.n[1] += 1;
        g.n[2] += row.value(QStringLiteral("FBS")).toLongLong();
    });
    for (const QString &flh : classNumbers)
        grouper.add(classRow(flh, 1));
    // Empty measure kinds mark no measure as money.
    const QList<StatResultRow> rows
        = nameStatRows(grouper.groups(), StatClassList(), StatMeasureKinds {});

    // Every class of the list has one row, then the codes outside it, then the total.
    QCOMPARE(StatClassList().size(), kListedClasses);
    QSet<QString> captions;
    for (const StatResultRow &r : rows)
        captions.insert(r.A1);
    // As many distinct captions as rows means no caption appears twice.
    QCOMPARE(captions.size(), rows.size());
    const StatResultRow *row = rowNamed(rows, caption);
    QVERIFY2(row, qPrintable(caption));
    QCOMPARE(row->N3.toInt(), copies);
    QCOMPARE(row->N4, order);
    // Rows must come out sorted by N4, and the total is last with 99.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(rows[i - 1].N4 <= rows[i].N4);
    QCOMPARE(rows.last().A1, QStringLiteral("合计"));
    QCOMPARE(rows.last().N4, 99);
    QCOMPARE(rows.last().N3.toInt(), int(classNumbers.size()));
    // A class without source rows has empty measures, not zeros.
    QVERIFY(rowNamed(rows, QStringLiteral("Z 综合性图书"))->N3.isNull());
}

void TestStatisticsFrame::runOnLibrary()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    const QDate day(2026, 3, 10);
    addTitle(db, "1", "I247", 12.5, 2, day);
    addTitle(db, "2", "I3", 0.1, 3, day.addDays(-5));
    addTitle(db, "3", "KT1", 10, 1, day);
    addTitle(db, "4", "K1", QVariant(), 4, day); // no price: copies, no amount
    // TP3 arrives the day after the range and I3 on its first day, so TP stays empty and I3
    // counts.
    addTitle(db, "5", "TP3", 7.35, 1, day.addDays(1)); // after the range
    addTitle(db, "6", "KZ", 1, 1, day);

    const StatFrameConfig config = holdingsConfig();
    StatResultTable table(db, config.resultColumns);
    QVERIFY(table.name().startsWith(QLatin1String("TMP")));
    const StatPeriod period { day.addDays(-5), day };
    // Total: amounts 25 + 0.3 + 10 + 0 + 1 = 36.3 (K1 has no price), titles 1, 2, 3, 4 and 6 make
    // 5, copies 2 + 3 + 1 + 4 + 1 make 11. K gets K1 and KZ: amount 1, 2 titles, 5 copies.
    const QList<StatResultRow> rows = runStatistic(db, config, period, table);

    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT A1, N1, N2, N3, N4 FROM %1 ORDER BY N4, rowid")
            .arg(table.qualifiedName()));
    QList<QStringList> shown;
    while (q.next())
        shown << QStringList { q.value("A1").toString(), q.value("N1").toString(),
            q.value("N2").toString(), q.value("N3").toString() };
    QCOMPARE(shown.size(), kResultRows);
    QCOMPARE(shown[8], (QStringList { "I 文学", "25.3", "2", "5" }));
    QCOMPARE(shown[10], (QStringList { "K 历史.地理", "1", "2", "5" }));
    QCOMPARE(shown[28], (QStringList { "TP 自动化技术.计算技术", "", "", "" }));
    QCOMPARE(shown[37], (QStringList { "KT 科图法", "10", "1", "1" }));
    QCOMPARE(shown[kListedClasses], (QStringList { "合计", "36.3", "5", "11" }));

    // A second run gives the same result.
    QCOMPARE(runStatistic(db, config, period, table).size(), kResultRows);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + table.qualifiedName()).toInt(),
        kResultRows);

    // A range with no rows: the 38 classes empty and the total of zeros.
    const QList<StatResultRow> none
        = runStatistic(db, config, StatPeriod { day.addYears(1), day.addYears(2) }, table);
    QCOMPARE(none.size(), kResultRows);
    QCOMPARE(none.last().N1.toDouble(), 0.0);
    QCOMPARE(none.last().N3.toInt(), 0);

    // A class number with a quote is a value like any other.
    addTitle(db, "7", "X1' OR '1'='1", 1, 1, day);
    QCOMPARE(runStatistic(db, config, period, table).size(), kResultRows);

    table.drop();
    QVERIFY(!tableExists(db, table.name(), QStringLiteral("TSGTMP")));
}

void TestStatisticsFrame::windowRunsChartsAndPrints()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    QSqlDatabase db = tree.db();
    const QDate day(2026, 3, 10);
    addTitle(db, "1", "I247", 12.5, 2, day);
    addTitle(db, "2", "TP3", 20, 1, day);
    addTitle(db, "3", "K1", 5, 4, day);

    QString tableName;
    {
        StatisticsWindow window(holdingsConfig(), tree.state(), db);
        window.resize(900, 600);
        window.show();
        tableName = window.resultTableName();
        // The window creates its result table in TSGTMP as soon as it is built, before any run.
        QVERIFY(tableExists(db, tableName, QStringLiteral("TSGTMP")));
        QCOMPARE(window.TreeClasses->topLevelItemCount(), kListedClasses);

        // Before a run: the chart asks for one, printing has nothing.
        window.PageControl1->setCurrentIndex(StatisticsWindow::Chart);
        QCOMPARE(ui.prompts().size(), 1);
        QCOMPARE(ui.prompts().first().title, QStringLiteral("提示"));
        QCOMPARE(ui.prompts().first().text, QStringLiteral("请先进行测试统计..."));
        QCOMPARE(window.Chart1->chart().points.size(), 0);
        window.PageControl1->setCurrentIndex(StatisticsWindow::Result);
        window.SpeedButtonPrint->click();
        QCOMPARE(ui.prompts().size(), 2);
        QCOMPARE(ui.prompts().last().text, QStringLiteral("当前无打印记录，请先选择打印记录"));
        QCOMPARE(ui.prompts().last().title, QStringLiteral("提示框"));
        ui.clear();

        // A range of one day covers all three titles, which arrive on that day.
        window.DateFrom->setDate(day);
        window.DateTo->setDate(day);
        window.SpeedButtonTj->click();
        QVERIFY(window.hasRun());
        QCOMPARE(window.resultModel()->rowCount(), kResultRows);
        QCOMPARE(
            window.resultModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("金额"));
        QCOMPARE(window.resultModel()->record(kListedClasses).value("A1").toString(),
            QStringLiteral("合计"));

        // The chart: a point per class, the first item's column, a pie.
        window.PageControl1->setCurrentIndex(StatisticsWindow::Chart);
        QVERIFY(ui.prompts().isEmpty());
        QCOMPARE(window.ComboChartItem->count(), 2);
        QCOMPARE(window.Chart1->chart().points.size(), kListedClasses);
        QCOMPARE(window.Chart1->chart().points[8].label, QStringLiteral("I "));
        QCOMPARE(window.Chart1->chart().points[8].value, 25.0);
        window.SeriesButtons[1]->click();
        QCOMPARE(window.Chart1->chart().kind, chart::SeriesKind::Bar);
        // Item 1 charts copies, so K shows 4; after the item changes the chart is expected to be a
        // pie again.
        window.ComboChartItem->setCurrentIndex(1);
        window.showChartItem(1);
        QCOMPARE(window.Chart1->chart().points[10].value, 4.0);
        QCOMPARE(window.Chart1->chart().kind, chart::SeriesKind::Pie);
        window.CheckBox3D->setChecked(false);
        QVERIFY(!window.Chart1->chart().view3D);
        if (!qEnvironmentVariableIsEmpty("LECTORA_SHOTS"))
            window.grab().save(qEnvironmentVariable("LECTORA_SHOTS") + "/stat_chart.png");

        // The class tab lists the source rows of a class within the range.
        window.PageControl1->setCurrentIndex(StatisticsWindow::Classes);
        // Top-level item 10 is the K class; its one title in range gives one listed row.
        window.showClass(window.TreeClasses->topLevelItem(10));
        QCOMPARE(window.listModel()->rowCount(), 1);
        QCOMPARE(window.StatusBar1[3]->text(), QStringLiteral("记录数:1"));
        if (!qEnvironmentVariableIsEmpty("LECTORA_SHOTS")) {
            window.grab().save(qEnvironmentVariable("LECTORA_SHOTS") + "/stat_classes.png");
            window.PageControl1->setCurrentIndex(StatisticsWindow::Result);
            window.grab().save(qEnvironmentVariable("LECTORA_SHOTS") + "/stat_result.png");
        }
    }
    // Closing the window drops its result table.
    QVERIFY(!tableExists(db, tableName, QStringLiteral("TSGTMP")));
}

void TestStatisticsFrame::leftoverTablesDroppedAtStart()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    execSql(tree.db(), QStringLiteral("CREATE TABLE TSGTMP.TMPLEFT1 (A1 TEXT)"));
    execSql(tree.db(), QStringLiteral("CREATE TABLE TSGTMP.keepme (A1 TEXT)"));
    // Opening the databases drops the leftover TMP table and keeps the one whose name lacks that
    // prefix.
    tree.data().openDatabases(tree.state());
    QVERIFY(!tableExists(tree.db(), QStringLiteral("TMPLEFT1"), QStringLiteral("TSGTMP")));
    QVERIFY(tableExists(tree.db(), QStringLiteral("keepme"), QStringLiteral("TSGTMP")));
}

QTEST_MAIN(TestStatisticsFrame)
#include "tst_statistics_frame.moc"
