/*
 * Runs the circulation query window with three tabs, for readers, titles and lent copies. Each tab
 * has its own grid, model, column layout and open flag, indexed by Tab. search fills the current
 * tab's model through the query builder, showDetail opens the dialog that fits the tab, and print
 * hands the open list to the list printer. Sort orders and column layouts are read from the
 * settings when the window is built and written back in its destructor. Until a search succeeds, a
 * tab shows an empty list, and its detail and print commands do nothing.
 */
#include "circulation/circulation_queries_window.h"

#include "circulation/circulation_queries.h"
#include "circulation/circulation_queries_dialogs.h"
#include "circulation/computed_grid_model.h"
#include "circulation/lent_copies_condition_dialog.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/list_print_dialog.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"
#include "shell/tool_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace lectora {

namespace {

// Settings section of the window; each tab's grid layout sits under this name plus the tab suffix,
// e.g. formtsgtsltcxdz for readers.
const QString kCirculationQueriesSection = QStringLiteral("formtsgtsltcx");
const QString kReaderLoansSection = QStringLiteral("TSGTSLTCXDZMX");
const QString kTitleCopiesSection = QStringLiteral("TSGTSLTCXSMMX");
// Key of a saved column layout, in each grid's section.
const QString kLayoutKey = QStringLiteral("LLNAME");
constexpr int kCirculationQueriesHelpContext = 93004;

// Per tab: the grid's settings section, the dictionary table, the print key and title.
struct TabInfo
{
    QString suffix;
    QString table;
    QString printKey;
    QString printTitle;
};

const TabInfo &tabInfo(int tab)
{
    // Indexed by Tab, so this order must match the tabs' order; the index is not checked, so
    // callers pass 0 to 2.
    static const TabInfo infos[3] = {
        { QStringLiteral("dz"), QStringLiteral("TSG_READER"),
            kCirculationQueriesSection + QStringLiteral("dz"), QStringLiteral("读者情况清单") },
        { QStringLiteral("sm"), QStringLiteral("TSG_TSGC"), QStringLiteral("TSGLTCXSMXX"),
            QStringLiteral("书目信息清单") },
        { QStringLiteral("jc"), QStringLiteral("TSG_TSGC"), QStringLiteral("TSGLTCXJCSJ"),
            QStringLiteral("借出书籍清单") },
    };
    return infos[tab];
}

// Each field is titled with its own name and given width 80.
QList<GridColumn> design(const QStringList &fields)
{
    QList<GridColumn> columns;
    for (const QString &f : fields)
        columns << GridColumn { f, f, 80 };
    return columns;
}

void retitle(QList<GridColumn> &columns, const QString &field, const QString &title)
{
    // Renames every column whose field matches without regard to case; a field not present leaves
    // the list unchanged.
    for (GridColumn &c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            c.title = title;
}

QTableView *makeGrid(QWidget *parent, const char *name, QSqlQueryModel *model)
{
    auto *grid = readOnlyGrid(parent, QString::fromLatin1(name));
    grid->setModel(model);
    return grid;
}

} // namespace

CirculationQueriesWindow::CirculationQueriesWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(kCirculationQueriesSection, QStringLiteral("图书流通查询"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(kCirculationQueriesHelpContext);
    buildTools();
    // Readers and titles use ComputedGridModel, whose placeholder columns are filled as rows are
    // drawn; lent copies use a plain KeyedListModel.
    m_readers = new ComputedGridModel(db, this);
    m_titles = new ComputedGridModel(db, this);
    m_lent = new KeyedListModel(db, this);
    const auto tell
        = [this](const QString &message) { showMessage(this, message, MessageIcon::Error); };
    // Lookup failures of the two computed models and page-read failures of all three models are
    // shown as error messages.
    for (ComputedGridModel *model : { m_readers, m_titles })
        connect(model, &ComputedGridModel::lookupsUnreadable, this, tell);
    for (KeyedListModel *model : { static_cast<KeyedListModel *>(m_readers),
             static_cast<KeyedListModel *>(m_titles), m_lent })
        connect(model, &KeyedListModel::pagesUnreadable, this, tell);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    DBGrid1 = makeGrid(PageControl1, "DBGrid1", m_readers);
    DBGrid2 = makeGrid(PageControl1, "DBGrid2", m_titles);
    DBGrid3 = makeGrid(PageControl1, "DBGrid3", m_lent);
    // Tabs are added in Tab order, since currentTab takes the tab index as a Tab.
    PageControl1->addTab(DBGrid1, QStringLiteral("读者情况"));
    PageControl1->addTab(DBGrid2, QStringLiteral("书目信息"));
    PageControl1->addTab(DBGrid3, QStringLiteral("借出书籍"));
    body()->addWidget(PageControl1, 1);
    for (QTableView *grid : { DBGrid1, DBGrid2, DBGrid3 })
        onAction(grid, &QTableView::doubleClicked, this, &CirculationQueriesWindow::showDetail);

    // Three panels; panel 2 shows the current tab's sort order text.
    const StatusPanels status = makeStatusPanels(this, 3, QStringLiteral("StatusBar1"));
    std::copy(status.panels.cbegin(), status.panels.cend(), std::begin(StatusBar1));
    layout()->addWidget(status.bar);
    resize(800, 500);

    // Fills orders and columns, then an empty list on each tab, before tab changes are followed.
    showSavedLayout();
    onAction(
        PageControl1, &QTabWidget::currentChanged, this, &CirculationQueriesWindow::tabChanged);
}

// The commands, and their function keys.
void CirculationQueriesWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonzx = tools->addCommand(QStringLiteral("查询"), QStringLiteral("SpeedButtonzx"), this,
        &CirculationQueriesWindow::search);
    SpeedButtonSetOrd = tools->addCommand(QStringLiteral("排序"),
        QStringLiteral("SpeedButtonSetOrd"), this, &CirculationQueriesWindow::setOrder);
    SpeedButtonSetOrd->setToolTip(QStringLiteral("排序设置"));
    SpeedButtonmx = tools->addCommand(QStringLiteral("明细"), QStringLiteral("SpeedButtonmx"), this,
        &CirculationQueriesWindow::showDetail);
    SpeedButtonPrint = tools->addCommand(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"),
        this, &CirculationQueriesWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, &FeatureWindow::closeWindow);
    tools->LayoutToolPanel();
    // F3 runs search and F8 the detail.
    for (const auto &[key, button] :
        { std::pair { Qt::Key_F3, SpeedButtonzx }, std::pair { Qt::Key_F8, SpeedButtonmx } })
        addCommandKey(this, key, button);
}

// The orders and the columns saved last time.
void CirculationQueriesWindow::showSavedLayout()
{
    auto read = [this](const QString &key) {
        return ReadPubIniString(m_state.PubDir, kSettingsFileName, kCirculationQueriesSection, key);
    };
    // Only the readers and titles tabs have a saved order; lent copies are never sorted.
    m_orders[0]
        = SortOrder { read(QStringLiteral("OrderLinedz")), read(QStringLiteral("OrderTextdz")) };
    m_orders[1]
        = SortOrder { read(QStringLiteral("OrderLinesm")), read(QStringLiteral("OrderTextsm")) };
    // The first tab is current on opening, so its order text is shown.
    StatusBar1[2]->setText(m_orders[0].text);

    const IniFile ini(m_state.settingsFile());
    const QList<GridColumn> designs[3] = {
        design({ QStringLiteral("ZJNO"), QStringLiteral("READNAME"), QStringLiteral("READLX"),
            QStringLiteral("BMNAME"), QStringLiteral("JSZS"), QStringLiteral("SENDDATE"),
            QStringLiteral("SHRQ") }),
        design({ QStringLiteral("SSH"), QStringLiteral("TITLE"), QStringLiteral("DYZRZ"),
            QStringLiteral("YJCS"), QStringLiteral("KB"), QStringLiteral("CBD"),
            QStringLiteral("CBZ"), QStringLiteral("CBRQ"), QStringLiteral("FBS"),
            QStringLiteral("GCSY") }),
        design({ QStringLiteral("SSH"), QStringLiteral("TITLE"), QStringLiteral("DYZRZ"),
            QStringLiteral("YJCS"), QStringLiteral("KB"), QStringLiteral("CBD"),
            QStringLiteral("CBZ"), QStringLiteral("CBRQ"), QStringLiteral("FBS"),
            QStringLiteral("TXMBH") }),
    };
    for (int tab = Readers; tab <= LentCopies; ++tab) {
        const TabInfo &info = tabInfo(tab);
        // Each tab's saved layout, design and dictionary table go to layoutGridColumns; the width
        // passed is the window width less 30 whenever the grid is narrower than that.
        m_columns[tab] = layoutGridColumns(
            ini.readString(kCirculationQueriesSection + info.suffix, kLayoutKey), designs[tab],
            GridDictionary::load(m_db, info.table),
            // The grids are not laid out before the window shows.
            qMax(gridOf(Tab(tab))->width(), width() - 30));
    }
    // The computed columns and the lent copies' TXMBH get fixed titles after layout, over whatever
    // title the layout gave them.
    retitle(m_columns[Readers], QStringLiteral("JSZS"), QStringLiteral("借书总数"));
    retitle(m_columns[Readers], QStringLiteral("SHRQ"), QStringLiteral("证件失效日期"));
    retitle(m_columns[Titles], QStringLiteral("GCSY"), QStringLiteral("馆藏剩余"));
    retitle(m_columns[LentCopies], QStringLiteral("TXMBH"), QStringLiteral("条形码"));
    for (int tab = Readers; tab <= LentCopies; ++tab)
        showEmptyList(Tab(tab));
}

CirculationQueriesWindow::~CirculationQueriesWindow()
{
    // Runs on every close of the window, whether or not a search ran.
    const QString &section = kCirculationQueriesSection;
    IniChanges changes;
    // Saved for the two sortable tabs, under the keys showSavedLayout reads.
    changes.setString(section, QStringLiteral("OrderLinedz"), m_orders[0].clause)
        .setString(section, QStringLiteral("OrderTextdz"), m_orders[0].text)
        .setString(section, QStringLiteral("OrderLinesm"), m_orders[1].clause)
        .setString(section, QStringLiteral("OrderTextsm"), m_orders[1].text);
    // Each grid's layout as the user left it, under the tab's section.
    for (int tab = Readers; tab <= LentCopies; ++tab)
        changes.setString(
            section + tabInfo(tab).suffix, kLayoutKey, currentColumnLayout(gridOf(Tab(tab))));
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(), changes);
}

CirculationQueriesWindow::Tab CirculationQueriesWindow::currentTab() const
{
    // Clamps to 0..2, so -1, meaning no current tab, becomes Readers.
    return Tab(qBound(0, PageControl1->currentIndex(), 2));
}

QTableView *CirculationQueriesWindow::gridOf(Tab tab) const
{
    return tab == Readers ? DBGrid1 : tab == Titles ? DBGrid2 : DBGrid3;
}

KeyedListModel *CirculationQueriesWindow::modelOf(Tab tab) const
{
    return tab == Readers ? m_readers : tab == Titles ? m_titles : m_lent;
}

void CirculationQueriesWindow::showEmptyList(Tab tab)
{
    QString sql;
    // The lent-copies list takes its columns from lentCopiesStatement wrapped with WHERE 0; the
    // other two take theirs from emptyListStatement.
    if (tab == Readers)
        sql = emptyListStatement(QStringLiteral("TSG_READER"), kReaderComputedColumns);
    else if (tab == Titles)
        sql = emptyListStatement(QStringLiteral("TSG_TSGC"), kTitleComputedColumns);
    else
        sql = QStringLiteral("SELECT * FROM (%1) WHERE 0")
                  .arg(lentCopiesStatement(m_db, QStringLiteral("TSG_TSGC"), {}, {}).sql);
    modelOf(tab)->setQuery(execScrollableSql(m_db, sql));
    applyGridColumns(gridOf(tab), m_columns[tab]);
    // A closed tab ignores detail and print.
    m_open[tab] = false;
}

void CirculationQueriesWindow::tabChanged(int index)
{
    // Lent copies have no sort order, so the sort command is disabled and the order panel blank on
    // that tab.
    const bool sortable = index != LentCopies;
    SpeedButtonSetOrd->setEnabled(sortable);
    StatusBar1[2]->setText(sortable ? m_orders[index].text : QString());
}

void CirculationQueriesWindow::activated()
{
    FeatureWindow::activated();
    // Loans made in other windows meanwhile show in the counts on the next painting.
    m_readers->invalidate();
    m_titles->invalidate();
    DBGrid1->viewport()->update();
    DBGrid2->viewport()->update();
}

void CirculationQueriesWindow::search()
{
    const Tab tab = currentTab();
    QTableView *grid = gridOf(tab);
    // The builder shows its result in a grid of its own over the same model.
    const QList<GridColumn> columns = gridColumns(grid);
    // The columns as the user last arranged them are kept, unless the grid has none yet.
    if (!columns.isEmpty())
        m_columns[tab] = columns;
    // Disabled while the builder runs; the guard re-enables it on every exit, including an
    // exception.
    grid->setEnabled(false);
    // A failed or given-up search leaves the list empty and the grid usable.
    bool listed = false;
    const auto restore = qScopeGuard([&] {
        grid->setEnabled(true);
        if (!listed)
            showEmptyList(tab);
    });
    std::optional<BuiltStatement> statement;
    // No setStatement follows here: runLentCopiesQuery fills m_lent itself, and its answer only
    // tells whether the search went through.
    if (tab == LentCopies) {
        // The builder lists the copies in the model by their keys, read as they are drawn.
        statement = runLentCopiesQuery(this, { QStringLiteral("TSG_TSGC"), kTitleQueryExcludes },
            m_lent, m_db, m_state.PubDir);
    } else {
        const bool readers = tab == Readers;
        QueryRequest request;
        request.dictTable = readers ? QStringLiteral("TSG_READER") : QStringLiteral("TSG_TSGC");
        request.fromTable = request.dictTable;
        request.excludeFields = readers ? kReaderQueryExcludes : kTitleQueryExcludes;
        request.orderClause = m_orders[tab].clause;
        // An empty answer returns below, and the guard then shows an empty list.
        statement = runQueryBuilder(this, m_state, m_db, request, modelOf(tab));
        if (statement) {
            // The found rows again, with the columns the grid computes as it shows them;
            // read a page at a time as they are drawn.
            const BuiltStatement shown = withComputedColumns(
                *statement, readers ? kReaderComputedColumns : kTitleComputedColumns);
            (readers ? m_readers : m_titles)->setStatement(shown, { QStringLiteral("rowid") });
        }
    }
    if (!statement)
        return;
    listed = true;
    // The remembered columns are put back on the grid after the model changed.
    applyGridColumns(grid, m_columns[tab]);
    m_open[tab] = true;
}

void CirculationQueriesWindow::setOrder()
{
    const Tab tab = currentTab();
    if (tab == LentCopies)
        return;
    // The tab's order and the order panel go to chooseSortOrder, which works on the tab's
    // dictionary table.
    chooseSortOrder(this, m_db, tabInfo(tab).table, gridOf(tab), m_orders[tab], StatusBar1[2]);
}

void CirculationQueriesWindow::showDetail()
{
    const Tab tab = currentTab();
    // Reached by a double click, the 明细 command and F8; nothing happens on a closed tab or with no
    // current row.
    if (!m_open[tab] || !gridOf(tab)->currentIndex().isValid())
        return;
    if (tab == Readers)
        readerDetail();
    else if (tab == Titles)
        titleDetail();
    else
        lentCopyDetail();
}

void CirculationQueriesWindow::readerDetail()
{
    // The reader under the cursor supplies the ZJNO whose open loans are listed.
    const QSqlRecord reader = m_readers->record(DBGrid1->currentIndex().row());
    ReaderLoansDialog dialog(this);
    const BuiltStatement loans
        = readerLoansStatement(reader.value(QStringLiteral("ZJNO")).toString(), m_state.WorkDate);
    // Loans are listed as of the application's work date.
    dialog.model()->setQuery(execScrollableSql(m_db, loans.sql, loans.values));
    applyDetailLayout(dialog.DBGrid1,
        IniFile(m_state.settingsFile()).readString(kReaderLoansSection, kLayoutKey),
        ReaderLoansDialog::designColumns());
    Interaction::current().exec(dialog);
    // The grid's layout is saved after the dialog closes, however it was closed.
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            kReaderLoansSection, kLayoutKey, currentCaptionedColumnLayout(dialog.DBGrid1)));
}

void CirculationQueriesWindow::titleDetail()
{
    const QSqlRecord title = m_titles->record(DBGrid2->currentIndex().row());
    TitleCopiesDialog dialog(m_db, this);
    // The work table is rebuilt for this title before the dialog reads it; SJHRK is the title key
    // the copies are matched on.
    fillTitleCopies(m_db, title.value(QStringLiteral("SJHRK")).toString(),
        title.value(QStringLiteral("TITLE")).toString(),
        title.value(QStringLiteral("SSH")).toString());
    dialog.model()->setQuery(execScrollableSql(m_db, titleCopiesStatement()));
    applyDetailLayout(dialog.DBGrid1,
        IniFile(m_state.settingsFile()).readString(kTitleCopiesSection, kLayoutKey),
        TitleCopiesDialog::designColumns());
    Interaction::current().exec(dialog);
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            kTitleCopiesSection, kLayoutKey, currentCaptionedColumnLayout(dialog.DBGrid1)));
}

void CirculationQueriesWindow::lentCopyDetail()
{
    const QSqlRecord copy = m_lent->record(DBGrid3->currentIndex().row());
    // Opens the borrower of the copy under the cursor, if it is on an open loan.
    showBorrowerOf(this, m_db, copy.value(QStringLiteral("TXMBH")).toString());
}

void CirculationQueriesWindow::print()
{
    const Tab tab = currentTab();
    // Only an open list is printed.
    if (!m_open[tab])
        return;
    const TabInfo &info = tabInfo(tab);
    ListPrintParams params;
    params.ListPrintTable = info.table;
    params.ListPrintKey = info.printKey;
    params.ListPrintTitle = info.printTitle;
    params.ListPrintQuery = modelOf(tab);
    params.ListPrintGrid = gridOf(tab);
    // Table, print key and title come from the tab's TabInfo, and the tab's model and grid are
    // passed with them.
    ListPrintDialog::run(params, m_state, m_db, this);
}

} // namespace lectora
