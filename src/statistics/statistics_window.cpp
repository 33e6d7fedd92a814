/*
 * Builds a statistics window from a StatFrameConfig: a tool row, a date range with the statistic's
 * drop-down choices, and tabs for the result grid, the class tree with its list, and an optional
 * chart. The run command fills the window's result table and reads it back in the configured
 * order. It then titles and sizes the measure columns, and only after that sets m_hasRun and
 * enables the commands that need a run. The chart tab, a double click on the result and printing
 * the result all check that flag. Clicking a tree node turns it into a key and loads the
 * configured class rows into the keyed list model. From then on m_listOpen controls list printing,
 * re-applying the layout and saving it when the window closes. The `chosen` list is shared with
 * the statistic's closures, so a combo change reaches the statistic with no further call.
 */
#include "statistics/statistics_window.h"

#include "platform/chart/chart_view.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"
#include "shell/keyed_list_model.h"
#include "shell/list_print_dialog.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace lectora {

namespace {

// The key, inside the statistic's settings section, that holds the class-tab column layout.
// readListLayout reads it and the destructor writes it.
const QString kLayoutKey = QStringLiteral("LLNAME");
// The title of the refusal to print an empty result.
const QString kPrintTitle = QStringLiteral("提示框");
// The width the class-tab columns are fitted to before the window is first shown.
constexpr int kListGridWidth = 600;

QTableView *makeGrid(QWidget *parent, const char *name, QSqlQueryModel *model)
{
    auto *grid = readOnlyGrid(parent, QString::fromLatin1(name));
    grid->setModel(model);
    return grid;
}

// Enter in the first date moves on to the second.
class EnterToNext : public QObject
{
public:
    // The filter is a child of the first date's widget, so it is deleted with that widget.
    EnterToNext(QWidget *from, QWidget *to)
        : QObject(from)
        , m_to(to)
    {
        from->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_to->setFocus();
                // Returning true swallows the key, so the date edit itself never sees Enter.
                return true;
            }
        }
        return false;
    }

private:
    QWidget *m_to;
};

} // namespace

StatisticsWindow::StatisticsWindow(StatFrameConfig config, const AppState &state, QSqlDatabase db,
    QWidget *parent, const QList<StatExtraCommand> &extraCommands)
    : FeatureWindow(config.formName, config.caption, parent)
    , m_config(std::move(config))
    , m_state(state)
    , m_db(db)
{
    setHelpContext(m_config.helpContext);
    m_table = std::make_unique<StatResultTable>(db, m_config.resultColumns);

    // The period panel must exist before the pages: buildClassPage may build the tree at once, and
    // that calls period(), which reads both date pickers.
    buildTools(extraCommands);
    buildPeriodPanel();
    buildPages();
    buildStatusBar();
    resize(820, 560);

    // The class-tab layout is read once here, and the first list opened uses it.
    readListLayout();
    wireViews();
    // The window opens with the keys in its first field, the first date of the range, so
    // a date is typed there at once; without a range the result grid takes them.
    if (!m_config.periodLabel.isEmpty())
        DateFrom->setFocus();
}

void StatisticsWindow::buildTools(const QList<StatExtraCommand> &extraCommands)
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonTj = tools->addCommand(QStringLiteral("统计"), QStringLiteral("SpeedButtonTj"), this,
        &StatisticsWindow::runStatistic);
    // A command that needs a run starts disabled and joins m_afterRun. runStatistic turns those
    // commands off when it starts and back on when it finishes.
    for (const StatExtraCommand &command : extraCommands) {
        QToolButton *button = tools->addCommand(
            command.caption, {}, this, [this, run = command.run] { run(*this); });
        button->setToolTip(command.hint);
        if (command.needsRun) {
            button->setEnabled(false);
            m_afterRun << button;
        }
    }
    SpeedButtonPrint = tools->addCommand(
        QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this, &StatisticsWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, &FeatureWindow::closeWindow);
    tools->LayoutToolPanel();
}

void StatisticsWindow::buildPeriodPanel()
{
    PanelDate = new QWidget(this);
    PanelDate->setObjectName(QStringLiteral("PanelDate"));
    auto *dates = new QHBoxLayout(PanelDate);
    dates->setContentsMargins(6, 2, 6, 2);
    LabelPeriod = new QLabel(m_config.periodLabel, PanelDate);
    // The range ends today and starts today too, unless the statistic starts it some
    // days back.
    const QDate today = Clock::current().today();
    // With periodDaysBack 30 the range runs from 30 days before today to today; with 0 both dates
    // are today.
    DateFrom = new DatePicker(today.addDays(-m_config.periodDaysBack), PanelDate);
    DateTo = new DatePicker(today, PanelDate);
    for (QDateEdit *edit : { DateFrom, DateTo }) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    DateFrom->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTo->setObjectName(QStringLiteral("DateTimePicker2"));
    new EnterToNext(DateFrom, DateTo);
    LabelChartItem = new QLabel(QStringLiteral("统计图项目"), PanelDate);
    ComboChartItem = new QComboBox(PanelDate);
    ComboChartItem->setObjectName(QStringLiteral("ComboBox1"));
    ComboChartItem->setMinimumWidth(120);
    dates->addWidget(LabelPeriod);
    dates->addWidget(DateFrom);
    dates->addWidget(new QLabel(QStringLiteral("—"), PanelDate));
    dates->addWidget(DateTo);
    addChoiceCombos(dates);
    dates->addStretch(1);
    dates->addWidget(LabelChartItem);
    dates->addWidget(ComboChartItem);
    // Without a range every panel widget is hidden, and so is the panel itself. The chart label
    // and combo stay hidden until tabChanged shows them.
    const bool hasPeriod = !m_config.periodLabel.isEmpty();
    for (QWidget *w : PanelDate->findChildren<QWidget *>())
        if (w != LabelChartItem && w != ComboChartItem)
            w->setVisible(hasPeriod);
    LabelChartItem->hide();
    ComboChartItem->hide();
    PanelDate->setVisible(hasPeriod);
    body()->addWidget(PanelDate);
}

// One drop-down list per choice of the statistic; each keeps its current text in the
// shared list the statistic reads its choices from.
void StatisticsWindow::addChoiceCombos(QHBoxLayout *dates)
{
    // The list is cleared first so that index i matches the i-th combo, the order in which the
    // statistic reads its choices.
    m_config.chosen->clear();
    for (const StatChoice &choice : std::as_const(m_config.choices)) {
        dates->addSpacing(12);
        dates->addWidget(new QLabel(choice.label, PanelDate));
        auto *combo = new QComboBox(PanelDate);
        combo->addItems(choice.items);
        combo->setMinimumWidth(110);
        const int at = int(m_config.chosen->size());
        *m_config.chosen << combo->currentText();
        onAction(combo, &QComboBox::currentTextChanged, this,
            [chosen = m_config.chosen, at](const QString &text) { (*chosen)[at] = text; });
        dates->addWidget(combo);
        ChoiceCombos << combo;
    }
}

void StatisticsWindow::buildPages()
{
    m_result = new QSqlQueryModel(this);
    m_list = new KeyedListModel(m_db, this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBGridResult = makeGrid(PageControl1, "DBGrid1", m_result);
    PageControl1->addTab(DBGridResult, QStringLiteral("统计结果"));
    PageControl1->addTab(buildClassPage(), QStringLiteral("分类查询"));
    QWidget *chartPage = buildChartPage();
    // The chart page is always built, because tabChanged and showChartItem use Chart1. It is only
    // hidden when the statistic has no chart.
    if (m_config.hasChart)
        PageControl1->addTab(chartPage, QStringLiteral("统计图"));
    else
        chartPage->hide();
    body()->addWidget(PageControl1, 1);
}

// The class tree beside the grid of the source rows of the class clicked.
QWidget *StatisticsWindow::buildClassPage()
{
    auto *splitter = new QSplitter(PageControl1);
    TreeClasses = new QTreeWidget(splitter);
    TreeClasses->setObjectName(QStringLiteral("TreeView1"));
    TreeClasses->setHeaderHidden(true);
    // Without a tree function the class list gives the top-level items. With one, the tree is
    // built now, or after each run when treeAfterRun is set.
    if (m_config.tree) {
        if (!m_config.treeAfterRun)
            fillTree(m_config.tree(m_db, period()));
    } else {
        for (const QString &caption : m_config.classList)
            TreeClasses->addTopLevelItem(new QTreeWidgetItem(TreeClasses, { caption }));
    }
    DBGridList = makeGrid(splitter, "DBGrid2", m_list);
    splitter->addWidget(TreeClasses);
    splitter->addWidget(DBGridList);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 200, 600 });
    return splitter;
}

// The chart beside its column of series buttons and the 3D switch.
QWidget *StatisticsWindow::buildChartPage()
{
    auto *chartPage = new QWidget(PageControl1);
    auto *chartLayout = new QHBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    Chart1 = new chart::ChartView(chartPage);
    Chart1->setLegendStyle(m_config.legend);
    Chart1->setStretchedOnPrint(m_config.chartStretchedOnPrint);
    chartLayout->addWidget(Chart1, 1);
    auto *seriesPanel = new QWidget(chartPage);
    auto *seriesLayout = new QVBoxLayout(seriesPanel);
    const chart::SeriesKind kinds[4] = { chart::SeriesKind::Pie, chart::SeriesKind::Bar,
        chart::SeriesKind::HorizontalBar, chart::SeriesKind::Area };
    const char *hints[4] = { "饼图", "柱状图", "横向柱状图", "面积图" };
    for (int i = 0; i < 4; ++i) {
        SeriesButtons[i] = new QToolButton(seriesPanel);
        SeriesButtons[i]->setIcon(chart::seriesIcon(kinds[i]));
        SeriesButtons[i]->setIconSize(QSize(32, 32));
        SeriesButtons[i]->setToolTip(QString::fromUtf8(hints[i]));
        SeriesButtons[i]->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        seriesLayout->addWidget(SeriesButtons[i]);
        onAction(SeriesButtons[i], &QToolButton::clicked, this,
            [this, kind = kinds[i]] { Chart1->setKind(kind); });
    }
    CheckBox3D = new QCheckBox(QStringLiteral("3D显示"), seriesPanel);
    CheckBox3D->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox3D->setChecked(true);
    seriesLayout->addWidget(CheckBox3D);
    seriesLayout->addStretch(1);
    // Each toggle of the 3D box reaches the chart's view.
    onAction(CheckBox3D, &QCheckBox::toggled, Chart1, &chart::ChartView::setView3D);
    chartLayout->addWidget(seriesPanel);
    return chartPage;
}

void StatisticsWindow::buildStatusBar()
{
    const StatusPanels status = makeStatusPanels(this, 4, QStringLiteral("StatusBar1"));
    // Four panels are copied into StatusBar1. Panel 2 shows today's date when statusToday is set,
    // and panel 3 shows the class list's record count.
    std::copy(status.panels.cbegin(), status.panels.cend(), std::begin(StatusBar1));
    layout()->addWidget(status.bar);
    if (m_config.statusToday)
        StatusBar1[2]->setText(QStringLiteral("当前日期:") + dateText(Clock::current().today()));
}

void StatisticsWindow::wireViews()
{
    onAction(PageControl1, &QTabWidget::currentChanged, this, &StatisticsWindow::tabChanged);
    onAction(TreeClasses, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem *item) { showClass(item); });
    onAction(ComboChartItem, &QComboBox::activated, this, &StatisticsWindow::showChartItem);
    onAction(DBGridList, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Only an opened list with a valid index passes that row's record on.
        if (m_listOpen && index.isValid() && m_config.listActivated)
            m_config.listActivated(*this, m_list->record(index.row()));
    });
    onAction(DBGridResult, &QTableView::doubleClicked, this, [this] {
        if (m_hasRun && m_config.resultActivated)
            m_config.resultActivated(*this);
    });
}

void StatisticsWindow::readListLayout()
{
    const QString spec
        = IniFile(m_state.settingsFile()).readString(m_config.settingsSection, kLayoutKey);
    const GridDictionary dict = GridDictionary::load(m_db, m_config.listTable);
    const QList<GridColumn> &design = m_config.listColumns;
    // A design column titled by its bare field is titled and sized from the dictionary.
    const QList<GridColumn> fromDictionary
        = layoutGridColumns(QString(), design, dict, kListGridWidth);
    const auto captioned = m_config.captionedListLayout;
    if (!captioned) {
        // The field form: the saved spec merged with the design and the dictionary, fitted to 600
        // pixels.
        m_listColumns = layoutGridColumns(spec, design, dict, kListGridWidth);
        // A field the dictionary does not caption (one from a joined table) keeps the
        // title the statistic gives it.
        for (GridColumn &column : m_listColumns)
            if (column.title.compare(column.field, Qt::CaseInsensitive) == 0)
                for (const GridColumn &d : design)
                    if (d.field.compare(column.field, Qt::CaseInsensitive) == 0)
                        column.title = d.title;
        return;
    }
    m_listColumns.clear();
    // The captioned form: saved entries in their order. An entry with no caption is titled by its
    // field.
    for (const ColumnLayoutEntry &entry : parseCaptionedColumnLayout(spec))
        m_listColumns << GridColumn { entry.field,
            entry.caption.isEmpty() ? entry.field : entry.caption, entry.width };
    // Nothing saved: the design columns. A column titled by its bare field takes its caption and
    // width from the dictionary, and unsavedWidth, when set, overrides every width.
    if (m_listColumns.isEmpty()) {
        for (int i = 0; i < design.size(); ++i) {
            GridColumn column = design[i];
            if (column.title.compare(column.field, Qt::CaseInsensitive) == 0) {
                column.width = fromDictionary[i].width;
                column.title = dict.captionOf(column.field);
            }
            if (captioned->unsavedWidth > 0)
                column.width = captioned->unsavedWidth;
            m_listColumns << column;
        }
    }
    if (captioned->dictionaryCaptions)
        for (GridColumn &column : m_listColumns)
            if (const auto row = dict.find(column.field); row && !row->caption.isEmpty())
                column.title = row->caption;
}

void StatisticsWindow::activated()
{
    FeatureWindow::activated();
    // Widths changed on the class tab last only until the saved layout is read again.
    if (m_config.captionedListLayout && m_config.captionedListLayout->everyActivation) {
        readListLayout();
        if (m_listOpen)
            applyListColumns();
    }
}

void StatisticsWindow::fillTree(const QList<StatTreeNode> &nodes)
{
    TreeClasses->clear();
    for (const StatTreeNode &node : nodes) {
        auto *item = new QTreeWidgetItem(TreeClasses, { node.caption });
        for (const QString &child : node.children)
            new QTreeWidgetItem(item, { child });
    }
    // A tree rebuilt after a run is expanded so its groups show at once.
    if (m_config.treeAfterRun)
        TreeClasses->expandAll();
}

const StatResultRow *StatisticsWindow::currentResultRow() const
{
    if (!m_hasRun)
        return nullptr;
    const int row = DBGridResult->currentIndex().row();
    if (row < 0 || row >= m_result->rowCount())
        return nullptr;
    // The row is found by its A1 text, so the first run row with that caption is returned. Before
    // a run, or with no current row, the result is null.
    const QString a1 = m_result->record(row).value(QStringLiteral("A1")).toString();
    for (const StatResultRow &r : m_rows)
        if (r.A1 == a1)
            return &r;
    return nullptr;
}

StatisticsWindow::~StatisticsWindow()
{
    // Told over no window: this one is going.
    if (m_listOpen)
        saveSettings(nullptr, m_state.settingsFile(),
            IniChanges().setString(m_config.settingsSection, kLayoutKey,
                m_config.captionedListLayout ? currentCaptionedColumnLayout(DBGridList)
                                             : currentColumnLayout(DBGridList)));
    // The models let go of the result table before it is dropped.
    m_result->clear();
    m_list->clear();
}

std::optional<StatPeriod> StatisticsWindow::period() const
{
    if (m_config.periodLabel.isEmpty())
        return std::nullopt;
    // Without a range, statistics get std::nullopt instead of dates.
    return StatPeriod { committedDate(DateFrom), committedDate(DateTo) };
}

void StatisticsWindow::runStatistic()
{
    // The result tab is shown before the wait box.
    PageControl1->setCurrentIndex(Result);
    std::unique_ptr<WaitBox> wait(
        ShowWaitBox(QStringLiteral("FINDCOMPUTER"), m_config.waitText, m_state.PubDir));
    // The columns as the operator left them, for a statistic that keeps them.
    QList<GridColumn> kept
        = m_config.resultColumnsKept ? gridColumns(DBGridResult) : QList<GridColumn>();
    m_result->clear();
    // These are reset before the run, so a DbError thrown during it leaves the flag off and the
    // after-run commands disabled.
    m_hasRun = false;
    for (QToolButton *button : std::as_const(m_afterRun))
        button->setEnabled(false);
    // The qualified name calls the free function, not this member of the same name.
    m_rows = lectora::runStatistic(m_db, m_config, period(), *m_table);
    m_lastPeriod = period();
    if (m_config.tree && m_config.treeAfterRun) {
        // A rebuilt tree makes the open list stale, so the list is cleared and marked closed. It
        // can then be neither printed nor saved for the old tree.
        m_list->clear();
        m_listOpen = false;
        fillTree(m_config.tree(m_db, period()));
    }
    // With measures N1, N2 and N3 this gives "SELECT A1, N1, N2, N3, N4 ... ORDER BY" the
    // configured order. N4 is always read last and hidden at index measures + 1, here 4.
    QString columns = QStringLiteral("A1");
    for (const StatMeasure &m : m_config.measures)
        columns += QStringLiteral(", ") + m.column;
    m_result->setQuery(execScrollableSql(m_db,
        QStringLiteral("SELECT %1, N4 FROM %2 ORDER BY %3")
            .arg(columns, m_table->qualifiedName(), m_config.resultOrder)));
    const QString caption
        = m_config.resultCaptionOf ? m_config.resultCaptionOf() : m_config.resultCaption;
    m_result->setHeaderData(0, Qt::Horizontal, caption);
    for (int i = 0; i < m_config.measures.size(); ++i) {
        m_result->setHeaderData(i + 1, Qt::Horizontal, m_config.measures[i].label);
        DBGridResult->setItemDelegateForColumn(
            i + 1, new NumberDelegate(m_config.measures[i].format, DBGridResult));
    }
    DBGridResult->setColumnHidden(int(m_config.measures.size()) + 1, true);
    // A kept layout with fewer than two columns, as on the first run, is not reused. For a
    // 600-pixel viewport A1 then gets 600*2/3-40 = 360 pixels and each measure gets 100.
    if (m_config.resultColumnsKept && kept.size() >= 2) {
        for (GridColumn &column : kept)
            if (column.field.compare(QLatin1String("A1"), Qt::CaseInsensitive) == 0)
                column.title = caption;
        applyGridColumns(DBGridResult, kept);
    } else if (m_config.resultColumnsKept) {
        const int width = DBGridResult->viewport()->width();
        DBGridResult->setColumnWidth(0, width * 2 / 3 - 40);
        for (int i = 0; i < m_config.measures.size(); ++i)
            DBGridResult->setColumnWidth(i + 1, width / 6);
    } else {
        // A statistic that keeps no layout gets A1 at 180 pixels, then its own resultWidths from
        // column 0 on, which may override that.
        DBGridResult->setColumnWidth(0, 180);
        for (int i = 0; i < m_config.resultWidths.size(); ++i)
            DBGridResult->setColumnWidth(i, m_config.resultWidths[i]);
    }
    // Widening comes after every other sizing step, so none of them can cut a figure again.
    widenMeasureColumns();
    m_hasRun = true;
    for (QToolButton *button : std::as_const(m_afterRun))
        button->setEnabled(true);
}

void StatisticsWindow::showClass(QTreeWidgetItem *node)
{
    if (!node || !m_config.classRows)
        return;
    // The key is the whole caption, or else its first two characters trimmed: "A 马恩列毛" gives "A".
    QString code = m_config.nodeKeyWhole ? node->text(0) : node->text(0).left(2).trimmed();
    if (m_config.treeRootSelectsAll && !node->parent())
        code = QString();
    m_lastPeriod = period();
    const BuiltStatement rows = m_config.classRows(code, period());
    std::unique_ptr<WaitBox> wait;
    if (!m_config.listWaitText.isEmpty())
        wait = ShowWaitBox(QStringLiteral("FINDCOMPUTER"), m_config.listWaitText, m_state.PubDir);
    // Captioned while the rows are looked for, not after.
    m_list->setStatement(rows, m_config.listKeys, [this] {
        m_listOpen = true;
        applyListColumns();
    });
    // Every row is fetched so that rowCount is the full count shown in the status bar.
    fetchAllRows(*m_list);
    StatusBar1[3]->setText(QStringLiteral("记录数:%1").arg(m_list->rowCount()));
}

void StatisticsWindow::applyListColumns()
{
    const QList<GridColumn> shown = gridColumns(DBGridList);
    // When no layout was read, the grid's current columns are applied again as they are.
    applyGridColumns(DBGridList, m_listColumns.isEmpty() ? shown : m_listColumns);
    if (!m_config.listTable.isEmpty())
        showMoneyColumns(DBGridList, m_db, m_config.listTable);
    narrowWideColumns(DBGridList);
}

// A figure cut to "10,905,444...." cannot be read: each measure column is at least as wide
// as its widest value (the total among them) as its delegate writes it.
void StatisticsWindow::widenMeasureColumns()
{
    fetchAllRows(*m_result);
    QStyleOptionViewItem option;
    option.initFrom(DBGridResult);
    option.font = DBGridResult->font();
    for (int i = 0; i < m_config.measures.size(); ++i) {
        const int column = i + 1;
        QAbstractItemDelegate *delegate = DBGridResult->itemDelegateForColumn(column);
        // The header's size hint is the starting width, so the column title is never cut either.
        int widest = DBGridResult->horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < m_result->rowCount(); ++row)
            widest = qMax(widest, delegate->sizeHint(option, m_result->index(row, column)).width());
        // The cell's own margins and grid line beside the text.
        widest += 2 * DBGridResult->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2;
        if (DBGridResult->columnWidth(column) < widest)
            DBGridResult->setColumnWidth(column, widest);
    }
}

void StatisticsWindow::narrowWideColumns(QTableView *grid)
{
    const int width = grid->viewport()->width();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c) && grid->columnWidth(c) >= width)
            grid->setColumnWidth(c, qMax(40, width - 50));
}

void StatisticsWindow::tabChanged(int index)
{
    const bool chartShown = index == Chart;
    LabelChartItem->setVisible(chartShown);
    ComboChartItem->setVisible(chartShown);
    // On the chart tab the panel shows even without a range, so the item combo can be reached.
    PanelDate->setVisible(!m_config.periodLabel.isEmpty() || chartShown);
    if (!chartShown)
        return;
    // The combo and the points are rebuilt on every visit to the chart tab, and the first item is
    // drawn.
    ComboChartItem->clear();
    Chart1->clearPoints();
    if (!m_hasRun) {
        Interaction::current().message(this, QStringLiteral("提示"), m_config.chartMessage,
            MessageIcon::None, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (m_config.chartItemsOf) {
        ComboChartItem->addItems(m_config.chartItemsOf(m_rows));
    } else {
        for (const StatChartItem &item : m_config.chartItems)
            ComboChartItem->addItem(item.caption);
    }
    ComboChartItem->setCurrentIndex(0);
    showChartItem(0);
}

void StatisticsWindow::showChartItem(int index)
{
    // Out-of-range indexes, such as those from an empty combo, draw nothing.
    if (index < 0 || index >= ComboChartItem->count())
        return;
    if (m_config.chartPointsOf)
        Chart1->setPoints(m_config.chartPointsOf(m_rows, index));
    else
        Chart1->setPoints(
            statChartPoints(m_rows, m_config.chartItems[index].column, m_config.chartFullLabels));
    // Each item drawn starts again as a pie, whatever kind was chosen before.
    Chart1->setKind(chart::SeriesKind::Pie);
}

void StatisticsWindow::print()
{
    ListPrintParams params;
    if (PageControl1->currentIndex() == Result) {
        if (!m_hasRun && !m_config.printBeforeRunMessage.isEmpty()) {
            Interaction::current().message(this, QStringLiteral("提示"),
                m_config.printBeforeRunMessage, MessageIcon::None, QMessageBox::Ok,
                QMessageBox::Ok);
            return;
        }
        // An empty result is refused even after a run.
        if (!m_hasRun || m_result->rowCount() == 0) {
            showMessage(this, kMsgNoPrintRows, MessageIcon::Error, kPrintTitle);
            return;
        }
        // The result prints from the scratch table by its bare name.
        params.ListPrintTable = m_table->name();
        params.ListPrintKey = m_config.resultPrintKey.isEmpty()
            ? m_config.printKey + QStringLiteral("1")
            : m_config.resultPrintKey;
        params.ListPrintQuery = m_result;
        params.ListPrintGrid = DBGridResult;
        params.ListPrintTitle = m_config.resultTitle;
        // The result already ends with its own total row ("合计", "总计"), and some
        // results hold subtotals: a sum line under it would count every figure twice.
        // The page shows the rows as the screen does, the run's total among them.
        params.ListPrintSums = false;
    } else if (PageControl1->currentIndex() == Classes) {
        // The class tab prints only an opened list with rows, under the statistic's own refusal
        // title.
        if (!m_listOpen || m_list->rowCount() == 0) {
            showMessage(this, kMsgNoPrintRows, MessageIcon::Error, m_config.listRefusalTitle);
            return;
        }
        params.ListPrintTable = m_config.listTable;
        params.ListPrintKey = m_config.listPrintKey.isEmpty()
            ? m_config.printKey + QStringLiteral("2")
            : m_config.listPrintKey;
        params.ListPrintQuery = m_list;
        params.ListPrintGrid = DBGridList;
        params.ListPrintTitle = m_config.listTitle;
    } else {
        return; // the chart prints from its own menu
    }
    // Only the result and class tabs reach the dialog, each with the key, query, grid and title
    // set above.
    ListPrintDialog::run(params, m_state, m_db, this);
}

} // namespace lectora
