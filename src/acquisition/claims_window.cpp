/*
 * Lists the orders in TSG_TSZD that were placed long ago and not yet accepted, and lets the
 * operator narrow them, sort them and print claims for them. The constructor builds the tools and
 * pages first, then takes the columns from the saved layout. It derives the selected fields from
 * those columns, runs the opening list with the working-date cutoff, and fetches every row. A
 * query dialog puts a new statement on the same model. The model's reset then reapplies the
 * columns, selects the first row and refreshes the edit page and the print button. Printing opens
 * only after a query has run and returned rows, and closing the window saves the grid's column
 * layout.
 */
#include "acquisition/claims_window.h"

#include "acquisition/claim_letter_dialog.h"
#include "acquisition/claims.h"
#include "acquisition/list_controls.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/grid_print_dialog.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"
#include "shell/tool_panel.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

constexpr int kClaimsHelpContext = 90003;
const QString kClaimsTable = QStringLiteral("TSG_TSZD");
// Title forced onto the YDJE column, whether the saved layout names that column or the window
// appends it.
const QString kAmountTitle = QStringLiteral("预定金额");

// The sort order is kept while the program runs, not in the settings.
SortOrder &claimsSortOrder()
{
    // One function-local static shared by every claims window in the run. The opening list, each
    // query's order clause and the status panel text all read it.
    static SortOrder order;
    return order;
}

const QStringList &defaultGridFields()
{
    // Each of these becomes a design column of width 100, which layoutGridColumns combines with
    // the saved LLNAME string.
    static const QStringList fields { "TITLE", "ISBN", "DYZRZ", "FBS", "YDJG", "CBS", "CBD", "ZPYZ",
        "ZDH", "CBM", "YDRQ", "KB", "WXLX", "DGH", "FTITLE", "FXDW", "YSJS", "BBBC", "CBBZ",
        "CBRQ" };
    return fields;
}

struct PageField
{
    const char *caption;
    const char *field;
};

// Placed two to a row in this order. With 19 entries, the last field (index 18) sits alone on row
// 9, column 0.
const PageField kPageFields[]
    = { { "正题名", "TITLE" }, { "ISBN号", "ISBN" }, { "责任者", "DYZRZ" }, { "出版地", "CBD" },
          { "预版日期", "CBRQ" }, { "尺寸", "KB" }, { "版本版次", "BBBC" }, { "文献类型", "WXLX" },
          { "预订册数", "FBS" }, { "发行单位", "FXDW" }, { "预订价格", "YDJG" }, { "页数", "YSJS" },
          { "作品语种", "ZPYZ" }, { "预订日期", "YDRQ" }, { "副题名", "FTITLE" },
          { "丛编名", "CBM" }, { "丛编编者", "CBBZ" }, { "订购号", "DGH" }, { "出版者", "CBS" } };

} // namespace

// --- Query -------------------------------------------------------------------------

ClaimsQueryDialog::ClaimsQueryDialog(const QueryRequest &request, QSqlQueryModel *target,
    QSqlDatabase db, const QStringList &selectFields, const QDate &cutoff, const QString &pubDir,
    QWidget *parent)
    : QueryBuilderDialog(
        QueryDialogLook { .objectName = QStringLiteral("Formtsgwdcsquery"), .pubDir = pubDir },
        request, target, db, parent)
    , m_selectFields(selectFields)
    , m_cutoff(cutoff)
{
    // The dialog offers the fields of the dictionary table except those in request.excludeFields.
    offerFields(loadQueryFields(db, request.dictTable, request.excludeFields));
}

BuiltStatement ClaimsQueryDialog::buildStatement(const QStringList &allowedFields)
{
    // Builds the statement with the same function as the opening list, so query results keep the
    // same fields and the computed YDJE. Only the cutoff differs, and the dialog's conditions are
    // added.
    return claimListStatement(m_db, m_selectFields, m_cutoff, conditions().conditions(),
        allowedFields, m_request.orderClause);
}

// --- Print choice ------------------------------------------------------------------

ClaimsPrintChoiceDialog::ClaimsPrintChoiceDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgwdcsdyxz"));
    setWindowTitle(QStringLiteral("请选择..."));
    Buttonletter = new QPushButton(QStringLiteral("未到催书单"), this);
    Buttonlist = new QPushButton(QStringLiteral("未到书清单"), this);
    Buttonclose = new QPushButton(QStringLiteral("关闭"), this);
    auto *layout = new QVBoxLayout(this);
    // With autoDefault off, Enter does not press whichever button has focus.
    for (QPushButton *b : { Buttonletter, Buttonlist, Buttonclose }) {
        b->setAutoDefault(false);
        b->setMinimumWidth(160);
        layout->addWidget(b);
    }
    // The choice is recorded before accept. Closing or rejecting leaves None, and print() then
    // does nothing.
    onAction(Buttonletter, &QPushButton::clicked, this, [this] {
        m_choice = Letters;
        accept();
    });
    onAction(Buttonlist, &QPushButton::clicked, this, [this] {
        m_choice = List;
        accept();
    });
    onAction(Buttonclose, &QPushButton::clicked, this, &QDialog::reject);
}

// --- Window --------------------------------------------------------------------------

ClaimsWindow::ClaimsWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(kClaimsSection, QStringLiteral("未到催书"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(kClaimsHelpContext);
    buildTools();
    buildPages();
    resize(860, 520);
    // The columns must be laid out before the select fields, which are derived from them.
    // buildPages must already have created m_list and DBGrid1.
    const QStringList gridFields = layOutColumns();
    m_selectFields = claimSelectFields(db, gridFields);
    m_cutoff = claimCutoff(state.WorkDate, claimListDays(state));
    const BuiltStatement statement
        = claimListStatement(db, m_selectFields, m_cutoff, {}, {}, claimsSortOrder().clause);
    m_list->setQuery(execScrollableSql(db, statement.sql, statement.values));
    // QSqlQueryModel fetches rows lazily. Reading them all makes rowCount the full count shown in
    // the status bar.
    fetchAllRows(*m_list);
    applyColumns();
    // YDJE is always produced by the statement, and YDJG is a field of the edit page, so both are
    // looked up by their place in the result.
    for (const char *money : { "YDJG", "YDJE" })
        DBGrid1->setItemDelegateForColumn(m_list->record().indexOf(QLatin1String(money)),
            new NumberDelegate(QStringLiteral(",0.00"), DBGrid1));
    onAction(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { showCurrent(); });
    // setQuery by the query dialog resets the model. Only then are the columns, selection, edit
    // page and print state redone.
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        if (m_list->rowCount() > 0)
            DBGrid1->selectRow(0);
        showCurrent();
        updatePrint();
    });
    // The reset handler is connected after the first setQuery, so the opening list needs these
    // steps done here by hand.
    if (m_list->rowCount() > 0)
        DBGrid1->selectRow(0);
    showCurrent();
    updatePrint();
}

void ClaimsWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtoncx = tools->addCommand(
        QStringLiteral("查询"), QStringLiteral("SpeedButtoncx"), this, &ClaimsWindow::query);
    SpeedButtonpx = tools->addCommand(
        QStringLiteral("排序"), QStringLiteral("SpeedButtonpx"), this, &ClaimsWindow::setOrder);
    SpeedButtonPrint = tools->addCommand(
        QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this, &ClaimsWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, &FeatureWindow::closeWindow);
    tools->LayoutToolPanel();
    // F3 itself is handled in keyPressEvent; the tooltip only names it.
    SpeedButtoncx->setToolTip(QStringLiteral("查询 (F3)"));
}

// The current claim's fields and the list of claims, the list shown first.
void ClaimsWindow::buildPages()
{
    // Created before the grid so that DBGrid1 can take it as its model.
    m_list = new QSqlQueryModel(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);

    auto *editPage = new QWidget;
    editPage->setObjectName(QStringLiteral("TabSheet1"));
    auto *grid = new QGridLayout(editPage);
    int index = 0;
    for (const PageField &f : kPageFields) {
        auto *edit = new QLineEdit(editPage);
        edit->setObjectName(QStringLiteral("DBEdit") + QLatin1String(f.field));
        edit->setReadOnly(true);
        // Two fields per row. For example, index 3 gives row 1, with its label in column 2 and its
        // edit in column 3.
        const int row = index / 2;
        const int column = (index % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(f.caption), editPage), row, column);
        grid->addWidget(edit, row, column + 1);
        m_fields.insert(QLatin1String(f.field), edit);
        ++index;
    }
    // Only the edit columns stretch, so the labels keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The empty row below the last field takes the extra height. With 19 fields that is row 10.
    grid->setRowStretch(index / 2 + 1, 1);
    PageControl1->addTab(editPage, QStringLiteral("编辑"));

    DBGrid1 = readOnlyGrid(
        nullptr, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_list);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    PageControl1->setCurrentWidget(DBGrid1);
    body()->addWidget(PageControl1, 1);

    DBNavigator1 = new RecordNavigator(DBGrid1, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    body()->addWidget(DBNavigator1);
    const StatusPanels status = makeStatusPanels(this, 3, QStringLiteral("StatusBar1"));
    // StatusBar1[1] shows the record count and StatusBar1[2] the sort order text.
    std::copy(status.panels.begin(), status.panels.end(), StatusBar1);
    layout()->addWidget(status.bar);
    StatusBar1[2]->setText(claimsSortOrder().text);
}

QStringList ClaimsWindow::layOutColumns()
{
    // The saved layout names the columns; the amount column is always there.
    QList<GridColumn> design;
    for (const QString &field : defaultGridFields())
        design << GridColumn { field, field, 100 };
    // Gets the columns from the saved LLNAME layout string, the default design, the TSG_TSZD
    // dictionary and a total width of 840.
    m_columns = layoutGridColumns(
        IniFile(m_state.settingsFile()).readString(kClaimsSection, QStringLiteral("LLNAME")),
        design, GridDictionary::load(m_db, kClaimsTable), 840);
    bool hasAmount = false;
    QStringList gridFields;
    for (GridColumn &column : m_columns) {
        // Compared without case, since the saved layout may spell the field in any case. YDJE
        // stays out of the returned fields because the statement computes it as FBS * YDJG.
        if (column.field.compare(QLatin1String("YDJE"), Qt::CaseInsensitive) == 0) {
            column.title = kAmountTitle;
            hasAmount = true;
        } else {
            gridFields << column.field;
        }
    }
    if (!hasAmount)
        m_columns << GridColumn { QStringLiteral("YDJE"), kAmountTitle, 100 };
    return gridFields;
}

ClaimsWindow::~ClaimsWindow() = default;

void ClaimsWindow::applyColumns()
{
    // The columns keep their place however the list was read again.
    QList<GridColumn> shown;
    // Keeps the saved order but shows only the columns the current result holds.
    for (const GridColumn &column : m_columns)
        if (m_list->record().indexOf(column.field) >= 0)
            shown << column;
    applyGridColumns(DBGrid1, shown);
}

void ClaimsWindow::updatePrint()
{
    // The list the window opens with is read, not printed: printing waits for a query.
    SpeedButtonPrint->setEnabled(m_queried && m_list->query().isActive() && m_list->rowCount() > 0);
    StatusBar1[1]->setText(QStringLiteral("共有记录%1条").arg(m_list->rowCount()));
}

QSqlRecord ClaimsWindow::currentOrder() const
{
    const int row = DBGrid1->currentIndex().row();
    // Guards against the grid having no current index (row -1) and against a row beyond the model.
    // Both give an empty record.
    return row < 0 || row >= m_list->rowCount() ? QSqlRecord() : m_list->record(row);
}

void ClaimsWindow::showCurrent()
{
    const QSqlRecord order = currentOrder();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QVariant value = order.value(it.key());
        QString text = value.toString();
        // Only the price is formatted, as money with a yuan sign. A null or empty value leaves the
        // edit blank.
        if (it.key() == QLatin1String("YDJG"))
            text = value.isNull() || text.isEmpty()
                ? QString()
                : QStringLiteral("￥") + moneyText(fenFromField(value));
        it.value()->setText(text);
    }
}

void ClaimsWindow::query()
{
    const QueryRequest request { .dictTable = kClaimsTable,
        .fromTable = kClaimsTable,
        .orderClause = claimsSortOrder().clause,
        .excludeFields = QStringLiteral("^DGRQ^FLH^SDSL^SJH^ZDRY^ZKYF^") };
    // A query finds the orders of a shorter period than the opening list.
    ClaimsQueryDialog dialog(request, m_list, m_db, m_selectFields,
        claimQueryCutoff(m_state.WorkDate, claimQueryDays(m_state)), m_state.PubDir, this);
    Interaction::current().exec(dialog);
    // Set once the dialog returns, however it closed. Printing still needs an active query with
    // rows.
    m_queried = true;
    updatePrint();
}

void ClaimsWindow::setOrder()
{
    chooseSortOrder(this, m_db, kClaimsTable, DBGrid1, claimsSortOrder(), StatusBar1[2]);
}

void ClaimsWindow::print()
{
    // Stops calls that bypass the disabled button.
    if (!SpeedButtonPrint->isEnabled())
        return;
    ClaimsPrintChoiceDialog choice(this);
    Interaction::current().exec(choice);
    if (choice.choice() == ClaimsPrintChoiceDialog::Letters)
        printLetters();
    else if (choice.choice() == ClaimsPrintChoiceDialog::List)
        printList();
}

void ClaimsWindow::printLetters()
{
    ClaimLetterDialog dialog(*this, m_state, m_db, this);
    Interaction::current().exec(dialog);
}

void ClaimsWindow::printList()
{
    GridPrintParams params;
    params.GridPrintKey = QStringLiteral("TSGWDCSWDSQD");
    params.GridPrintGrid = DBGrid1;
    params.GridPrintQuery = m_list;
    params.GridPrintTitle = QStringLiteral("未到书清单");
    GridPrintDialog dialog(params, m_state, m_db, this);
    Interaction::current().exec(dialog);
}

void ClaimsWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F3 && SpeedButtoncx->isEnabled()) {
        SpeedButtoncx->click(); // told like the button's own failures
        return;
    }
    FeatureWindow::keyPressEvent(event);
}

void ClaimsWindow::closeEvent(QCloseEvent *event)
{
    // Saves the grid's current columns under LLNAME, which layOutColumns reads back the next time
    // the window opens.
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            kClaimsSection, QStringLiteral("LLNAME"), currentColumnLayout(DBGrid1)));
    FeatureWindow::closeEvent(event);
}

} // namespace lectora
