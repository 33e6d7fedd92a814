/*
 * The base window for choosing rows of one table and printing them. The constructor builds the
 * tools (F3 combined search, F4 search), the grid with its navigator in a tab page, and reads the
 * saved order and column layout. search takes a condition from the setup's callback or from the
 * holdings dialog and runs the built statement through showSelection. combinedSearch goes through
 * the query builder instead. print refuses when nothing is shown and otherwise calls the virtual
 * printSelection. The destructor saves the layout, the order clause and the order text under the
 * form name.
 */
#include "printing/selection_window.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "printing/list_window_print.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"
#include "shell/tool_panel.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace lectora::printing {

namespace {

const QString kSelectionLayoutKey = QStringLiteral("LLNAME");
const QString kOrderLineKey = QStringLiteral("OrderLine");
const QString kOrderTextKey = QStringLiteral("OrderText");

// The condition of each window's search dialog, kept for the whole run (a map, so a
// reference to one stays valid as others are added).
SelectionCondition &keptCondition(const QString &dialogName)
{
    // The map is keyed by search dialog name, so windows with the same name share one condition
    // for the run.
    static std::map<QString, SelectionCondition> conditions;
    return conditions[dialogName];
}

QStringList shownColumns(const SelectionWindowSetup &setup)
{
    // With no columns of its own, a window shows the common selection columns.
    return setup.columns.isEmpty() ? selectionColumns() : setup.columns;
}

// With its own columns, a window builds its statement directly. For example, columns TITLE and
// SKH, condition "SKH = ?" and order "ORDER BY SKH" give "SELECT TITLE, SKH FROM TSG_QKBM WHERE
// SKH = ? ORDER BY SKH".
QString statementOf(
    const SelectionWindowSetup &setup, const SelectionCondition &condition, const QString &order)
{
    if (setup.columns.isEmpty())
        return selectionStatement(condition, order);
    return QStringLiteral("SELECT ") + setup.columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + setup.table
        + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.sql)
        + (order.isEmpty() ? QString() : QLatin1Char(' ') + order);
}

// The design columns are titled with the field name itself and are 80 wide.
QList<GridColumn> designColumns(const SelectionWindowSetup &setup)
{
    QList<GridColumn> columns;
    for (const QString &field : shownColumns(setup))
        columns << GridColumn { field, field, 80 };
    return columns;
}

} // namespace

SelectionWindow::SelectionWindow(
    const SelectionWindowSetup &setup, const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(setup.formName, setup.caption, parent)
    , m_setup(setup)
    , m_state(state)
    , m_db(db)
    , m_kept(keptCondition(setup.searchDialogName))
{
    setHelpContext(setup.helpContext);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonFind = tools->addCommand(
        QStringLiteral("查询"), QStringLiteral("SpeedButtonFind"), this, &SelectionWindow::search);
    SpeedButtonQuery = tools->addCommand(QStringLiteral("组合查询"),
        QStringLiteral("SpeedButtonQuery"), this, &SelectionWindow::combinedSearch);
    SpeedButtonSetOrd = tools->addCommand(QStringLiteral("排序"),
        QStringLiteral("SpeedButtonSetOrd"), this, &SelectionWindow::setOrder);
    SpeedButtonSetOrd->setToolTip(QStringLiteral("排序设置"));
    SpeedButtonSetOrd->setVisible(setup.sortButton);
    SpeedButtonPrint = tools->addCommand(
        QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this, &SelectionWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, [this] { closeWindow(); });
    tools->LayoutToolPanel();
    for (const auto &[key, button] :
        { std::pair { Qt::Key_F3, SpeedButtonQuery }, std::pair { Qt::Key_F4, SpeedButtonFind } })
        addCommandKey(this, key, button);

    m_selection = new QSqlQueryModel(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget(pages);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = readOnlyGrid(page);
    DBGrid1->setModel(m_selection);
    DBNavigator1 = new RecordNavigator(DBGrid1, page);
    pageLayout->addWidget(DBNavigator1);
    pageLayout->addWidget(DBGrid1, 1);
    pages->addTab(page, QStringLiteral("浏  览"));
    body()->addWidget(pages, 1);

    addListStatusBar(this, StatusBar1);
    resize(800, 500);

    const IniFile ini(state.settingsFile());
    // The saved order is read from the form name's section: the clause, and the text shown in
    // panel 3.
    m_order = SortOrder { ini.readString(setup.formName, kOrderLineKey),
        ini.readString(setup.formName, kOrderTextKey) };
    StatusBar1[3]->setText(m_order.text);
    // The empty selection gives the model its fields before the saved column layout is applied
    // below.
    showEmptySelection();
    // The grid is not laid out before the window shows: its columns are sized against
    // the window.
    applyGridColumns(DBGrid1,
        layoutGridColumns(ini.readString(setup.formName, kSelectionLayoutKey),
            designColumns(m_setup), GridDictionary::load(db, setup.table),
            qMax(DBGrid1->width(), width() - 30)));
}

SelectionWindow::~SelectionWindow()
{
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(),
        IniChanges()
            .setString(m_setup.formName, kSelectionLayoutKey, currentColumnLayout(DBGrid1))
            .setString(m_setup.formName, kOrderLineKey, m_order.clause)
            .setString(m_setup.formName, kOrderTextKey, StatusBar1[3]->text()));
}

void SelectionWindow::showEmptySelection()
{
    // The unconditioned, unordered statement closed with "WHERE 0" reads no rows but still gives
    // the model its field list.
    m_selection->setQuery(
        execScrollableSql(m_db, statementOf(m_setup, {}, QString()) + QStringLiteral(" WHERE 0")));
    m_open = false;
    m_statement = {};
}

void SelectionWindow::showSelection(const BuiltStatement &statement)
{
    // The columns are captured before the new query resets the model, so they can be put back
    // either way.
    const QList<GridColumn> columns = gridColumns(DBGrid1);
    if (!runAction(this, [&] {
            m_selection->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
            fetchAllRows(*m_selection);
        })) {
        showEmptySelection();
        applyGridColumns(DBGrid1, columns);
        return;
    }
    // A grid with no columns yet gets the design columns.
    applyGridColumns(DBGrid1, columns.isEmpty() ? designColumns(m_setup) : columns);
    // Only the HDFS column gets the money delegate, and only once.
    if (m_setup.moneyColumn) {
        const int price = m_selection->record().indexOf(QStringLiteral("HDFS"));
        if (price >= 0 && !DBGrid1->itemDelegateForColumn(price))
            DBGrid1->setItemDelegateForColumn(price, new MoneyDelegate(DBGrid1));
    }
    m_statement = statement;
    m_open = true;
    showCount();
}

void SelectionWindow::showCount()
{
    // For example, the catalogue prefix with 12 rows gives "共有记录：12条".
    StatusBar1[2]->setText(
        m_setup.countPrefix + QString::number(m_selection->rowCount()) + QStringLiteral("条"));
}

void SelectionWindow::search()
{
    SelectionCondition condition;
    if (m_setup.askCondition) {
        condition = m_setup.askCondition(this);
    } else {
        HoldingsSearchDialog dialog(m_setup.searchDialogName, copyCodeRule(m_state), m_kept, this);
        Interaction::current().exec(dialog);
        condition = m_kept;
    }
    // An empty condition, where it does not select everything, runs no query and leaves the
    // current selection shown.
    if (condition.isEmpty() && !m_setup.emptyConditionSelectsAll) {
        if (!m_setup.noConditionText.isEmpty())
            StatusBar1[2]->setText(m_setup.noConditionText);
        return;
    }
    QString order = m_setup.simpleOrder;
    // The saved order replaces the setup's simple order only when the window allows it and the
    // clause passes the check against the table's sort fields.
    if (m_setup.simpleUsesSavedOrder && !m_order.clause.isEmpty()) {
        // A kept order goes into the statement only when it names catalogue fields.
        QStringList fields;
        for (const SortField &field : sortFieldsOf(m_db, m_setup.table))
            fields << field.field;
        if (isAcceptedOrderClause(m_order.clause, fields))
            order = m_order.clause;
    }
    showSelection(BuiltStatement { statementOf(m_setup, condition, order), condition.values });
}

void SelectionWindow::combinedSearch()
{
    QueryRequest request;
    request.dictTable = m_setup.table;
    request.fromTable = m_setup.table;
    request.excludeFields = m_setup.queryExcludeFields;
    request.orderClause = m_setup.builderUsesSavedOrder ? m_order.clause : QString();
    const QList<GridColumn> columns = gridColumns(DBGrid1);
    // The builder is handed the model. On success, this method fetches the remaining rows, puts
    // back the columns and shows the count.
    const std::optional<BuiltStatement> statement
        = runQueryBuilder(this, m_state, m_db, request, m_selection);
    if (!statement) {
        showEmptySelection();
        applyGridColumns(DBGrid1, columns);
        return;
    }
    m_statement = *statement;
    m_open = true;
    fetchAllRows(*m_selection);
    applyGridColumns(DBGrid1, columns);
    showCount();
}

void SelectionWindow::setOrder()
{
    // The chosen order goes into m_order and into panel 3, from where the destructor saves both.
    chooseSortOrder(this, m_db, m_setup.table, DBGrid1, m_order, StatusBar1[3]);
}

void SelectionWindow::print()
{
    // A closed or empty selection is refused with a message, so printSelection always runs with
    // rows shown.
    if (!m_open || m_selection->rowCount() == 0) {
        showMessage(this, QStringLiteral("当前无打印记录，请先选择打印记录"), MessageIcon::Error,
            m_setup.refusalTitle);
        return;
    }
    printSelection();
}

} // namespace lectora::printing
