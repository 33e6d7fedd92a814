#pragma once

#include "platform/chart/chart.h"
#include "shell/grid_columns.h"
#include "shell/query_builder.h"
#include "statistics/class_grouping.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace lectora {

// The date range of a run, both days included.
struct StatPeriod
{
    QDate from;
    QDate to;
};

// A measure of the result: its column ("N1" to "N3"), its label and display picture.
struct StatMeasure
{
    QString column;
    QString label;
    QString format; // ",0.00" for amounts, ",0" for counts
};

// An item of the chart's combo: its caption and the result column it draws.
struct StatChartItem
{
    QString caption;
    QString column;
};

// A node of the class tree: its caption and the captions of its children.
struct StatTreeNode
{
    QString caption;
    QStringList children;
};

// A drop-down list a statistic adds after the date range.
struct StatChoice
{
    QString label;
    QStringList items;
};

class StatisticsWindow;

// The source rows of a run, ordered by their class number, grouped by class; each row
// adds to its group.
struct StatSourceRows
{
    std::function<BuiltStatement(const std::optional<StatPeriod> &period)> source;
    StatGrouper::Accumulate accumulate;
    QString classField = QStringLiteral("FLH");
    StatGrouper::CodeOf groupCode = statGroupCode;
};
// Groups the statistic counts in passes of its own.
struct StatOwnGroups
{
    std::function<QList<StatGroup>(QSqlDatabase db, const std::optional<StatPeriod> &period)>
        groups;
};
// The whole result, named and ordered by the statistic itself, not by the class list.
struct StatOwnRows
{
    std::function<QList<StatResultRow>(QSqlDatabase db, const std::optional<StatPeriod> &period)>
        rows;
};
using StatRowSource = std::variant<StatSourceRows, StatOwnGroups, StatOwnRows>;

// What one statistic puts on the frame. Everything a statistics window differs in is
// here; the window itself is the frame's.
struct StatFrameConfig
{
    QString formName; // object name; its upper case is the menu key
    QString caption;
    int helpContext = 0;
    QString periodLabel; // the label of the date range; empty when there is none
    int periodDaysBack = 0; // the first date starts this many days before today
    // Drop-down lists after the date range; the window keeps the current text of each
    // in `chosen`, which the statistic's functions read.
    QList<StatChoice> choices;
    std::shared_ptr<QStringList> chosen = std::make_shared<QStringList>();
    QString waitText;

    // How a run makes its rows (one of the three ways above); the class list names and
    // orders the groups of the first two.
    StatRowSource rowSource;
    QStringList classList = StatClassList();
    QString resultOrder = QStringLiteral("N4, rowid"); // ORDER BY of the result grid
    // The class tree when it is not the class list: made when the window opens, and
    // again after every run when `treeAfterRun`.
    std::function<QList<StatTreeNode>(QSqlDatabase db, const std::optional<StatPeriod> &period)>
        tree;
    bool treeAfterRun = false;
    bool nodeKeyWhole = false; // a node selects by its whole caption, not its class code
    bool treeRootSelectsAll = false; // a top-level node selects with a null key
    bool hasChart = true;
    StatMeasureKinds measureKinds;
    // The column list of the result table.
    QString resultColumns
        = QStringLiteral("A1 CHAR(22),A2 CHAR(22),N1 MONEY,N2 INTEGER,N3 INTEGER,N4 INTEGER");
    QString resultCaption = QStringLiteral("统计项目"); // the title of A1
    QList<int> resultWidths; // widths of the shown result columns, when the statistic sets them
    // The result grid keeps the operator's columns from one run to the next; the first run
    // gives the text column two thirds of the grid less 40 and each measure a sixth.
    bool resultColumnsKept = false;
    bool statusToday = false; // the third status panel shows "当前日期:" and today
    std::function<QString()> resultCaptionOf; // when the title follows a choice
    QList<StatMeasure> measures; // shown after A1, in this order

    QList<StatChartItem> chartItems;
    chart::LegendStyle legend = chart::LegendStyle::Labels;
    bool chartFullLabels = false; // points labelled with all of A1, not its class code
    bool chartStretchedOnPrint = false;
    QString chartMessage; // shown when the chart tab is opened before a run
    // A chart whose items depend on the result: the combo's items, and the points of the
    // item at an index. Unset: `chartItems` with one point per result row.
    std::function<QStringList(const QList<StatResultRow> &rows)> chartItemsOf;
    std::function<QList<chart::ChartPoint>(const QList<StatResultRow> &rows, int item)>
        chartPointsOf;
    // A double click on a result row (after a run).
    std::function<void(StatisticsWindow &window)> resultActivated;

    // The class tab: the source rows of one class code.
    std::function<BuiltStatement(const QString &code, const std::optional<StatPeriod> &period)>
        classRows;
    // What tells the rows of `classRows` apart: the rowid of each table it reads (the
    // list is read by these keys, a page at a time).
    QStringList listKeys { QStringLiteral("rowid") };
    // A double click on a row of the class tab's list.
    std::function<void(StatisticsWindow &window, const QSqlRecord &row)> listActivated;
    QString listTable; // the table the class tab lists (printing, dictionary captions)
    QList<GridColumn> listColumns; // design columns of the class-tab grid
    QString settingsSection; // where the class-tab grid layout is kept
    QString listWaitText; // the wait box while the class tab's list is read; none when empty
    // The class-tab layout kept in the captioned form ("CAPTION~FIELD;WIDTH^") instead of
    // the field form, read again whenever the window is activated when `everyActivation`.
    // Saved entries give the columns in order; without any, the design columns, each this
    // wide when `unsavedWidth` is set. With `dictionaryCaptions` every field the
    // dictionary knows takes its caption over the saved one.
    struct CaptionedListLayout
    {
        bool everyActivation = false;
        bool dictionaryCaptions = false;
        int unsavedWidth = 0;
    };
    std::optional<CaptionedListLayout> captionedListLayout;

    QString printKey; // "1" and "2" are added for the result and the class tab
    QString resultPrintKey; // when the result's key is not printKey + "1"
    QString listPrintKey; // when the class tab's key is not printKey + "2"
    // Printing the result before a run: this message ("提示", no icon) when set.
    QString printBeforeRunMessage;
    QString resultTitle;
    QString listTitle;
    // The title of the refusal to print an empty class tab.
    QString listRefusalTitle = QStringLiteral("提示框");
};

// The measures "金额" (N1, amount), "种数" (N2) and "册数" (N3) that most statistics show.
QList<StatMeasure> statAmountTitlesCopies();

// Class-tab design columns of the fields in `fields` ("FLH,TITLE,..."), titled by the
// dictionary.
QList<GridColumn> statFieldColumns(const QString &fields);

// The condition of class-tab rows: `field` begins with `code` (by its length), bound.
// The whole statement is `select` + " WHERE " + that condition + `extra`.
BuiltStatement classCodeStatement(const QString &select, const QString &field, const QString &code,
    const QString &extra = {}, const QVariantList &extraValues = {});

// The result table of one statistics window: "TMP" + a new record key in the work
// database, made when the window opens and dropped when it closes.
class StatResultTable
{
public:
    StatResultTable(QSqlDatabase db, QString columns);
    ~StatResultTable();
    StatResultTable(const StatResultTable &) = delete;
    StatResultTable &operator=(const StatResultTable &) = delete;

    QString name() const { return m_name; }
    // The name as a statement on "TSG" names it.
    QString qualifiedName() const { return QStringLiteral("TSGTMP.") + m_name; }
    // Empties the table (making it again when it is gone) and writes `rows`, in one
    // transaction.
    void refill(const QList<StatResultRow> &rows);
    // The same for a table of other columns: `rows` holds the values of `columns`.
    void refillRows(const QStringList &columns, const QList<QVariantList> &rows);
    void drop();

private:
    void create();

    QSqlDatabase m_db;
    QString m_name;
    QString m_columns;
};

// A run: the source grouped by class, named and ordered by the class list, with the
// total last, written into `table`. Throws DbError.
QList<StatResultRow> runStatistic(QSqlDatabase db, const StatFrameConfig &config,
    const std::optional<StatPeriod> &period, StatResultTable &table);

// The chart points of the result rows (all but the total) for one result column: the
// value (empty counts 0), labelled with the first two characters of A1 (all of it when
// `fullLabels`).
QList<chart::ChartPoint> statChartPoints(
    const QList<StatResultRow> &rows, const QString &column, bool fullLabels = false);

} // namespace lectora
