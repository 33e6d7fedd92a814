/*
 * Searches the periodical titles in TSG_QKBM from one window. A result grid and a whole-record
 * page sit in tabs above a grid of the current title's holdings from TSG_QKBIND, with a four-panel
 * status bar below. A search, through the title search dialog or the query builder, loads m_result
 * and sets m_open. showResult then lays out the columns and selects the first row, and
 * currentChanged fills the record boxes and reloads the holdings for that row's RKSJH. The sort
 * order is read from the shared settings at start; the order and, once a search has run, the
 * column layout are written back on destruction.
 */
#include "periodical_search_window.h"

#include "periodical_fields.h"
#include "periodical_tables.h"
#include "shell/guarded_action.h"

#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/list_print_dialog.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"
#include "shell/tool_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

const QString kPeriodicalSearchLayoutSection = QStringLiteral("TSGQKcx");
const QString kOrderSection = QStringLiteral("Formtsgqkcx");
constexpr int kPeriodicalSearchHelpContext = 93002;
// The columns the plain search selects. They include every field the record page shows, plus FZ
// for the memo and RKSJH, the key currentChanged uses to load holdings.
const char *const kSearchFields[] = { "TITLE", "FTITLE", "ZRZ", "QKLX", "DGYEAR", "YFDH", "FLH",
    "SKH", "ISSN", "HDCS", "BBBC", "KB", "WXZS", "CN", "CKN", "TKN", "BMRQ", "FZ", "BJB", "RKSJH" };
// The caption and field of each record-page box, placed three to a row in this order.
const std::pair<const char *, const char *> kRecordBoxes[] = { { "题名", "TITLE" },
    { "副题名", "FTITLE" }, { "责任者", "ZRZ" }, { "出版频率", "QKLX" }, { "出版年", "DGYEAR" },
    { "邮发代号", "YFDH" }, { "分类号", "FLH" }, { "索刊号", "SKH" }, { "ISSN", "ISSN" },
    { "合订册数", "HDCS" }, { "版本", "BBBC" }, { "尺寸", "KB" }, { "文献总数", "WXZS" },
    { "统一刊号", "CN" }, { "创刊年", "CKN" }, { "停刊年", "TKN" }, { "编目日期", "BMRQ" } };

} // namespace

QString periodicalSearchStatement(const TitleSearchCondition &condition)
{
    QStringList fields;
    for (const char *f : kSearchFields)
        fields << QLatin1String(f);
    // condition.where is spliced in as written, while its values are bound separately in
    // searchWith; the order is fixed at SKH here, and m_order takes no part.
    return QStringLiteral("SELECT ") + fields.join(QStringLiteral(", "))
        + QStringLiteral(" FROM TSG_QKBM WHERE ") + condition.where
        + QStringLiteral(" ORDER BY SKH");
}

QString periodicalHoldingsStatement()
{
    // SQLite's printf shows each price with two decimals, and the aliases become the holdings
    // grid's column headers; the single parameter is the title's RKSJH.
    return QStringLiteral(
        "SELECT HDXH AS 合订序号, NF AS 年份, JH AS 卷, QH AS 期号, QQH AS 缺期号, "
        "printf('%.2f', DGDJ) AS 价格, BINDBH AS 登记号 FROM TSG_QKBIND WHERE RKSJH = ?");
}

PeriodicalSearchWindow::PeriodicalSearchWindow(
    QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgqkcx"), QStringLiteral("馆藏期刊检索"), parent)
    , m_db(db)
    , m_state(state)
    , m_result(new KeyedListModel(db, this))
    , m_holdings(new QSqlQueryModel(this))
{
    setHelpContext(kPeriodicalSearchHelpContext);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The order matters: placePages needs DBGrid1 from buildResultPages, and the selection model
    // connected below exists only once the grid has its model.
    buildTools();
    buildResultPages();
    placePages();
    onAction(PageControl1, &QTabWidget::currentChanged, this,
        [this](int page) { DBNavigator1->setVisible(page == 1); });
    onAction(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &PeriodicalSearchWindow::currentChanged);

    readStoredOrder();
    // The order is read before this, so panel 3 shows the stored order's text.
    StatusBar1[3]->setText(m_order.text);
    resize(820, 600);
    // Runs once before any search, while m_open is false, so the boxes are given an empty record.
    showResult();
}

void PeriodicalSearchWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    // Each command gets a theme icon and the object name given, and calls the member function on
    // this window.
    auto add = [&](const QString &caption, const char *icon, const char *name, auto slot) {
        return tools->addCommand(caption, QString::fromLatin1(name), this, std::move(slot),
            QIcon::fromTheme(QString::fromLatin1(icon)));
    };
    SpeedButtoncx = add(
        QStringLiteral("查询"), "edit-find", "SpeedButtoncx", &PeriodicalSearchWindow::search);
    SpeedButtonzhcx = add(QStringLiteral("组合查询"), "system-search", "SpeedButtonzhcx",
        &PeriodicalSearchWindow::combinedSearch);
    SpeedButtonpx = add(QStringLiteral("排序"), "view-sort-ascending", "SpeedButtonpx",
        &PeriodicalSearchWindow::setOrder);
    SpeedButtonpx->setToolTip(QStringLiteral("排序设置"));
    SpeedButtonPrint = add(QStringLiteral("打印"), "document-print", "SpeedButtonPrint",
        &PeriodicalSearchWindow::print);
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    tools->LayoutToolPanel(false);
}

// The result list, and the current title whole on the record page.
void PeriodicalSearchWindow::buildResultPages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    DBGrid1 = makeResultGrid(PageControl1, m_result);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏  览"));
    auto *recordPage = new QScrollArea(PageControl1);
    recordPage->setWidgetResizable(true);
    auto *recordBody = new QWidget(recordPage);
    auto *grid = new QGridLayout(recordBody);
    // Box n sits in row n / 3, with its label in column (n % 3) * 2 and the box one column to the
    // right; the fifth box (n = 4) lands in row 1, label in column 2 and box in column 3.
    int n = 0;
    for (const auto &[label, field] : kRecordBoxes) {
        QWidget *box = nullptr;
        // QKLX is shown in a disabled frequency list; every other field gets a read-only line
        // edit.
        if (field == QLatin1String("QKLX")) {
            auto *list = makeFrequencyList(recordBody);
            list->setEnabled(false);
            box = list;
        } else {
            auto *edit = new QLineEdit(recordBody);
            edit->setReadOnly(true);
            box = edit;
        }
        box->setObjectName(QStringLiteral("DBEdit") + QLatin1String(field));
        grid->addWidget(new QLabel(QString::fromUtf8(label), recordBody), n / 3, (n % 3) * 2);
        grid->addWidget(box, n / 3, (n % 3) * 2 + 1);
        // m_boxes pairs each field with its box for showRecordInBoxes.
        m_boxes << std::pair { QString::fromLatin1(field), box };
        ++n;
    }
    auto *memo = new QPlainTextEdit(recordBody);
    memo->setObjectName(QStringLiteral("DBMemoFZ"));
    memo->setReadOnly(true);
    memo->setMaximumHeight(60);
    // With the 17 boxes, n ends at 17 and (17 + 2) / 3 = 6, the row below the last boxes in row 5;
    // the memo spans the five columns after its label.
    const int memoRow = (n + 2) / 3;
    grid->addWidget(new QLabel(QStringLiteral("附注"), recordBody), memoRow, 0);
    grid->addWidget(memo, memoRow, 1, 1, 5);
    m_boxes << std::pair { QStringLiteral("FZ"), static_cast<QWidget *>(memo) };
    // The stretch row under the memo pushes the boxes to the top of the scroll area.
    grid->setRowStretch(memoRow + 1, 1);
    recordPage->setWidget(recordBody);
    PageControl1->addTab(recordPage, QStringLiteral("全  屏"));
}

// The pages above the title's holdings, the status bar under them.
void PeriodicalSearchWindow::placePages()
{
    auto *upper = new QWidget(this);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(PageControl1, 1);
    DBNavigator1 = new RecordNavigator(DBGrid1, upper);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    upperLayout->addWidget(DBNavigator1);
    DBNavigator1->hide(); // only with the record page

    auto *holdingsBox = new QGroupBox(QStringLiteral("馆藏信息"), this);
    auto *holdingsLayout = new QVBoxLayout(holdingsBox);
    DBGrid2 = readOnlyGrid(
        holdingsBox, QStringLiteral("DBGrid2"), QAbstractItemView::ExtendedSelection);
    DBGrid2->setModel(m_holdings);
    holdingsLayout->addWidget(DBGrid2);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(upper);
    splitter->addWidget(holdingsBox);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    body()->addWidget(splitter, 1);
    const StatusPanels status = makeStatusPanels(this, 4, QStringLiteral("StatusBar1"));
    // Panel 2 later shows the record count and panel 3 the order text.
    std::copy(status.panels.cbegin(), status.panels.cend(), std::begin(StatusBar1));
    layout()->addWidget(status.bar);
}

void PeriodicalSearchWindow::readStoredOrder()
{
    // A stored order is used only when it is made of the titles' dictionary fields.
    m_order = SortOrder { ReadPubIniString(m_state.PubDir, kSettingsFileName, kOrderSection,
                              QStringLiteral("OrderLine")),
        ReadPubIniString(
            m_state.PubDir, kSettingsFileName, kOrderSection, QStringLiteral("OrderText")) };
    QStringList fields;
    for (const SortField &f : sortFieldsOf(m_db, kCatalogue))
        fields << f.field;
    // A stored clause that is not accepted against the titles' sort fields is replaced by an empty
    // order.
    if (!isAcceptedOrderClause(m_order.clause, fields))
        m_order = {};
}

PeriodicalSearchWindow::~PeriodicalSearchWindow()
{
    IniChanges changes;
    // The column layout is saved only after a search has run; the order and the status bar's order
    // text are saved every time.
    if (m_open)
        changes.setString(
            kPeriodicalSearchLayoutSection, QStringLiteral("LLNAME"), currentColumnLayout(DBGrid1));
    changes.setString(kOrderSection, QStringLiteral("OrderLine"), m_order.clause)
        .setString(kOrderSection, QStringLiteral("OrderText"), StatusBar1[3]->text());
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(), changes);
}

void PeriodicalSearchWindow::showResult()
{
    if (m_open) {
        // The stored column layout is applied again after each search, with the titles'
        // dictionary.
        SetupGridColumns(IniFile(m_state.settingsFile())
                             .readString(kPeriodicalSearchLayoutSection, QStringLiteral("LLNAME")),
            DBGrid1, GridDictionary::load(m_db, kCatalogue));
        StatusBar1[2]->setText(QStringLiteral("共有记录%1条").arg(m_result->rowCount()));
    }
    // currentChanged is then called directly, so the boxes and holdings are refreshed even when
    // there is no row to select or the current row does not move.
    if (m_result->rowCount() > 0)
        DBGrid1->selectRow(0);
    currentChanged();
}

void PeriodicalSearchWindow::searchWith(const TitleSearchCondition &condition)
{
    // An empty condition leaves the earlier result and m_open as they were.
    if (condition.isEmpty())
        return;
    m_result->setStatement(
        { periodicalSearchStatement(condition), condition.values }, { QStringLiteral("rowid") });
    // The keys alone, for the count the status bar shows.
    fetchAllRows(*m_result);
    m_open = true;
    showResult();
}

void PeriodicalSearchWindow::search()
{
    searchWith(PeriodicalTitleSearchDialog::run(TitleSearchVariant::Holdings, this));
}

void PeriodicalSearchWindow::combinedSearch()
{
    QueryRequest request;
    request.dictTable = kCatalogue;
    request.fromTable = kCatalogue;
    request.orderClause = m_order.clause;
    // The query builder reads kCatalogue, sorts by the current order and leaves out the fields
    // between the carets; it fills m_result itself.
    request.excludeFields
        = QStringLiteral("^BBBC^BJB^CGSJH^CKN^FZ^HDCS^KB^RKSJH^TKN^WXZS^XGSJ^ZRZDW^");
    // When the builder returns false, the result and state stay as they were.
    if (!runQueryBuilder(this, m_state, m_db, request, m_result))
        return;
    // The keys alone, for the count the status bar shows.
    fetchAllRows(*m_result);
    m_open = true;
    showResult();
}

void PeriodicalSearchWindow::setOrder()
{
    // m_order and status panel 3 are handed over, so the destructor later saves whatever the sort
    // step left in them.
    chooseSortOrder(this, m_db, kCatalogue, DBGrid1, m_order, StatusBar1[3]);
}

void PeriodicalSearchWindow::print()
{
    ListPrintParams params;
    params.ListPrintTable = kCatalogue;
    params.ListPrintKey = objectName();
    params.ListPrintTitle = QStringLiteral("期刊目录");
    params.ListPrintQuery = m_result;
    params.ListPrintGrid = DBGrid1;
    // The parameters point at the live result model and grid, and m_open is passed along with
    // them.
    ListPrintDialog::printOrRefuse(this, m_open, params, m_state, m_db);
}

void PeriodicalSearchWindow::currentChanged()
{
    const QModelIndex current = DBGrid1->currentIndex();
    // Before any search, or with no current index, the record is empty, which gives every box
    // empty text.
    const QSqlRecord record
        = m_open && current.isValid() ? m_result->record(current.row()) : QSqlRecord();
    showRecordInBoxes(record, m_boxes);
    // Holdings that cannot be read are told; the last record's never stand in for them.
    m_holdings->clear();
    // The holdings query runs even for an empty record; RKSJH's value is then invalid, and its
    // empty text is bound.
    m_holdings->setQuery(execScrollableSql(
        m_db, periodicalHoldingsStatement(), { record.value(QStringLiteral("RKSJH")).toString() }));
    DBGrid2->resizeColumnsToContents();
}

} // namespace lectora::periodicals
