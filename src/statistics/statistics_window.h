#pragma once

#include "shell/feature_window.h"
#include "shell/keyed_list_model.h"
#include "statistics/statistics_frame.h"

#include <QSqlDatabase>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lectora {

struct AppState;
namespace chart {
class ChartView;
}

class StatisticsWindow;

// A command a statistic adds to the frame's tool bar, after "统计".
struct StatExtraCommand
{
    QString caption;
    QString hint;
    std::function<void(StatisticsWindow &window)> run;
    bool needsRun = false; // enabled once a run has filled the result
};

// The window every statistic is built on: a date range (where the statistic has one),
// "统计" filling the result table by class, the result grid, the class tree with the
// source rows of a class, the chart of a result column, and printing of the tab shown.
// A statistic only configures it.
class StatisticsWindow : public FeatureWindow
{
    Q_OBJECT
public:
    enum Tab { Result = 0, Classes = 1, Chart = 2 };

    StatisticsWindow(StatFrameConfig config, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr, const QList<StatExtraCommand> &extraCommands = {});
    ~StatisticsWindow() override;

    const AppState &state() const { return m_state; }
    QSqlDatabase database() const { return m_db; }
    QString resultTableName() const { return m_table->name(); }
    bool hasRun() const { return m_hasRun; }
    std::optional<StatPeriod> period() const;
    // The period of the last run or the last click on the class tree.
    std::optional<StatPeriod> lastPeriod() const { return m_lastPeriod; }
    // The result row the grid's cursor is on; null before a run.
    const StatResultRow *currentResultRow() const;

    QToolButton *SpeedButtonTj = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QWidget *PanelDate = nullptr;
    QLabel *LabelPeriod = nullptr;
    QDateEdit *DateFrom = nullptr;
    QDateEdit *DateTo = nullptr;
    QLabel *LabelChartItem = nullptr;
    QComboBox *ComboChartItem = nullptr;
    QList<QComboBox *> ChoiceCombos; // the statistic's drop-down lists, in order
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGridResult = nullptr;
    QTreeWidget *TreeClasses = nullptr;
    QTableView *DBGridList = nullptr;
    chart::ChartView *Chart1 = nullptr;
    QToolButton *SeriesButtons[4] = {}; // pie, bar, horizontal bar, area
    QCheckBox *CheckBox3D = nullptr;
    QLabel *StatusBar1[4] = {};

    QSqlQueryModel *resultModel() const { return m_result; }
    KeyedListModel *listModel() const { return m_list; }

    void runStatistic(); // "统计"
    void print(); // "打印"
    void showClass(QTreeWidgetItem *node); // a click on the class tree
    void showChartItem(int index);

    void activated() override;

private:
    void buildTools(const QList<StatExtraCommand> &extraCommands);
    void buildPeriodPanel();
    void addChoiceCombos(QHBoxLayout *dates);
    void buildPages();
    QWidget *buildClassPage();
    QWidget *buildChartPage();
    void buildStatusBar();
    void wireViews();
    void tabChanged(int index);
    void fillTree(const QList<StatTreeNode> &nodes);
    void readListLayout(); // the class-tab columns from the settings
    void applyListColumns();
    void narrowWideColumns(QTableView *grid);
    void widenMeasureColumns();

    StatFrameConfig m_config;
    const AppState &m_state;
    QSqlDatabase m_db;
    std::unique_ptr<StatResultTable> m_table;
    QSqlQueryModel *m_result = nullptr;
    KeyedListModel *m_list = nullptr;
    QList<GridColumn> m_listColumns;
    QList<StatResultRow> m_rows;
    std::optional<StatPeriod> m_lastPeriod;
    bool m_hasRun = false;
    bool m_listOpen = false;
    QList<QToolButton *> m_afterRun;
};

} // namespace lectora
