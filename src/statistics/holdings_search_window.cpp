/*
 * Browses titles of TSG_TSGC through a KeyedListModel that reads pages on demand, and shows the
 * current title in a form of read-only boxes and as a MARC record. Two paths fill the list. search
 * builds a condition from the conditions dialog, kept in the shared HoldingsSearchMemory, and
 * combinedQuery wraps the query builder's statement. Both end in open, which runs the statement,
 * fetches up to the wanted row, sets column delegates and calls afterSearch to count the rows.
 * currentChanged refills the form, the MARC view and the live shelf count from the current row,
 * and activated rereads the pages so shelf counts follow lending done elsewhere. The column layout
 * and the order are read from settings at start and written back by the destructor.
 */
#include "statistics/holdings_search_window.h"

#include "catalog/cnmarc_template.h"
#include "catalog/marc_record_view.h"
#include "platform/clock.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "platform/statement_progress.h"
#include "shell/app_state.h"
#include "shell/computed_columns.h"
#include "shell/guarded_action.h"
#include "shell/keyed_list_model.h"
#include "shell/list_print_dialog.h"
#include "shell/money_delegate.h"
#include "shell/paged_table_model.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"
#include "statistics/holdings_search.h"
#include "statistics/holdings_search_dialogs.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iterator>

namespace lectora {

namespace {

// One section name serves both the public ini file, for the order, and the user's settings file,
// for the column layout.
const QString kHoldingsSearchSection = QStringLiteral("Formtsgtscx");
const QString kTable = QStringLiteral("TSG_TSGC");
const QString kShelfColumn = QStringLiteral("SYS");
constexpr int kHelpContext = 93001;

// The rows of a search, and of the query builder's titles, by the rowid of their title.
const QStringList kSearchKeys { QStringLiteral("a.rowid") };
const QStringList kBuilderKeys { QStringLiteral("a.Mey") };

// The design columns handed to layoutGridColumns together with the saved LLNAME layout. Each is 80
// wide, except JS at 71.
const char *const kDesignFields[] = { "DGRQ", "FLH", "PJH", "JS", "TITLE", "BLTITLE", "FTITLE",
    "DYZRZ", "QTZRZ", "BBBC", "KB", "CBD", "CBZ", "CBRQ", "YJCS", "SSH", "TB", "FJ", "CBM", "CBBZ",
    "BMRQ", "FLMC", "ISBN", "HDFS", "FBS", "SYS" };

// The record form: label and field, in reading order.
const std::pair<const char *, const char *> kRecordBoxes[]
    = { { "到馆日期", "DGRQ" }, { "分类号", "FLH" }, { "排架号", "PJH" }, { "卷册号", "JS" },
          { "正题名", "TITLE" }, { "并列题名", "BLTITLE" }, { "副题名", "FTITLE" },
          { "第一责任者", "DYZRZ" }, { "主题词", "ZTC" }, { "其他责任者", "QTZRZ" },
          { "版本版次", "BBBC" }, { "尺寸", "KB" }, { "出版地", "CBD" }, { "出版者", "CBZ" },
          { "出版时间", "CBRQ" }, { "页数", "YJCS" }, { "图表", "TB" }, { "附件", "FJ" },
          { "丛编名", "CBM" }, { "价格", "HDFS" }, { "装订", "ZD" }, { "丛编编者", "CBBZ" },
          { "编目时间", "BMRQ" }, { "复本数", "FBS" }, { "附注", "FLMC" }, { "ISBN", "ISBN" } };

} // namespace

HoldingsSearchWindow::HoldingsSearchWindow(
    const AppState &state, QSqlDatabase db, HoldingsSearchMemory &memory, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgtscx"), QStringLiteral("馆藏图书检索"), parent)
    , m_state(state)
    , m_db(db)
    , m_memory(memory)
{
    setHelpContext(kHelpContext);
    buildTools();
    buildPages();
    // Created after buildPages, because it needs DBGrid1.
    Navigator = new RecordNavigator(DBGrid1, this);
    auto *navigatorRow = new QHBoxLayout;
    navigatorRow->addStretch(1);
    navigatorRow->addWidget(Navigator);
    body()->addLayout(navigatorRow);

    const StatusPanels status = makeStatusPanels(this, 4, QStringLiteral("StatusBar1"));
    // Four panels: panel 2 shows the row count and panel 3 the order text.
    std::copy(status.panels.cbegin(), status.panels.cend(), std::begin(StatusBar1));
    layout()->addWidget(status.bar);
    resize(860, 560);

    // Placed after resize because the columns are fitted to width() - 30. The selection model
    // connected below belongs to the model that buildPages set on the grid.
    showSavedLayout();
    onAction(DBGrid1, &QTableView::doubleClicked, this, &HoldingsSearchWindow::showCopies);
    onAction(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &HoldingsSearchWindow::currentChanged);
}

// The commands, and their function keys.
void HoldingsSearchWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonSearch = tools->addCommand(QStringLiteral("查询"), QStringLiteral("SpeedButton1"),
        this, &HoldingsSearchWindow::search);
    SpeedButtonQuery = tools->addCommand(QStringLiteral("组合查询"), QStringLiteral("SpeedButton2"),
        this, &HoldingsSearchWindow::combinedQuery);
    SpeedButtonCopies = tools->addCommand(QStringLiteral("复本明细"),
        QStringLiteral("SpeedButton3"), this, &HoldingsSearchWindow::showCopies);
    SpeedButtonCopies->setToolTip(QStringLiteral("条形码"));
    SpeedButtonOrder = tools->addCommand(QStringLiteral("排序"), QStringLiteral("SpeedButton4"),
        this, &HoldingsSearchWindow::setOrder);
    SpeedButtonOrder->setToolTip(QStringLiteral("排序设置"));
    SpeedButtonPrint = tools->addCommand(
        QStringLiteral("打印"), QStringLiteral("SpeedButton5"), this, &HoldingsSearchWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButton6"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(
        QStringLiteral("退出"), QStringLiteral("SpeedButton7"), this, &FeatureWindow::closeWindow);
    tools->LayoutToolPanel();
    // Print, help and close get no function key here.
    for (const auto &[key, button] :
        { std::pair { Qt::Key_F3, SpeedButtonSearch }, std::pair { Qt::Key_F4, SpeedButtonQuery },
            std::pair { Qt::Key_F8, SpeedButtonCopies },
            std::pair { Qt::Key_F5, SpeedButtonOrder } })
        addCommandKey(this, key, button);
}

// The result list, the current title whole, and its MARC record.
void HoldingsSearchWindow::buildPages()
{
    // The shelf counts are counted with each page of titles read, in its one statement.
    m_model = new KeyedListModel(m_db, this);
    // A page that cannot be read is shown as an error message to the user.
    connect(m_model, &KeyedListModel::pagesUnreadable, this,
        [this](const QString &reason) { showMessage(this, reason, MessageIcon::Error); });
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    DBGrid1 = readOnlyGrid(PageControl1);
    DBGrid1->setModel(m_model);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏  览"));

    auto *recordPage = new QScrollArea(PageControl1);
    recordPage->setWidgetResizable(true);
    auto *recordBody = new QWidget(recordPage);
    auto *grid = new QGridLayout(recordBody);
    // Two boxes go on each grid row: box n goes to row n/2, its label to column (n%2)*2 and the
    // box itself to the next column. The 26 boxes fill rows 0 to 12, so EditShelf, at n = 26,
    // starts row 13 at column 0, and row 14 takes the stretch.
    int n = 0;
    for (const auto &[label, field] : kRecordBoxes) {
        auto *box = new QLineEdit(recordBody);
        box->setReadOnly(true);
        box->setObjectName(QStringLiteral("DBEdit") + QLatin1String(field));
        grid->addWidget(new QLabel(QString::fromUtf8(label), recordBody), n / 2, (n % 2) * 2);
        grid->addWidget(box, n / 2, (n % 2) * 2 + 1);
        // Pairs of field name and box, used by currentChanged and recordBox. EditShelf is kept
        // apart because its value is counted live rather than read from the row.
        m_boxes << std::pair { QString::fromLatin1(field), box };
        ++n;
    }
    EditShelf = new QLineEdit(recordBody);
    EditShelf->setObjectName(QStringLiteral("Editsys"));
    EditShelf->setReadOnly(true);
    EditShelf->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("剩余数"), recordBody), n / 2, (n % 2) * 2);
    grid->addWidget(EditShelf, n / 2, (n % 2) * 2 + 1);
    grid->setRowStretch(n / 2 + 1, 1);
    recordPage->setWidget(recordBody);
    PageControl1->addTab(recordPage, QStringLiteral("全  屏"));

    ScrollBoxMarc = new QScrollArea(PageControl1);
    ScrollBoxMarc->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBoxMarc->setBackgroundRole(QPalette::Base);
    PageControl1->addTab(ScrollBoxMarc, QStringLiteral("机读格式"));
    body()->addWidget(PageControl1, 1);
}

// The order and the columns saved last time.
void HoldingsSearchWindow::showSavedLayout()
{
    // The order clause and its text come from the public ini file, and the text is shown in panel
    // 3.
    m_order = SortOrder { ReadPubIniString(m_state.PubDir, kSettingsFileName,
                              kHoldingsSearchSection, QStringLiteral("OrderLine")),
        ReadPubIniString(m_state.PubDir, kSettingsFileName, kHoldingsSearchSection,
            QStringLiteral("OrderText")) };
    StatusBar1[3]->setText(m_order.text);
    // Fills the tags and subfields that ShowMarcRecord uses in currentChanged.
    BuildMarcTemplate(m_marcTags, m_marcSubfields);

    QList<GridColumn> design;
    for (const char *f : kDesignFields)
        design << GridColumn { QLatin1String(f), QLatin1String(f),
            f == QLatin1String("JS") ? 71 : 80 };
    const IniFile ini(m_state.settingsFile());
    m_columns = layoutGridColumns(ini.readString(kHoldingsSearchSection, QStringLiteral("LLNAME")),
        design, GridDictionary::load(m_db, kTable), width() - 30);
    // The SYS column is always titled 剩余数, whatever the dictionary names it.
    for (GridColumn &c : m_columns)
        if (c.field.compare(kShelfColumn, Qt::CaseInsensitive) == 0)
            c.title = QStringLiteral("剩余数");
    // The window starts with an empty list and m_open false, so the form and the commands that
    // need rows see nothing open.
    showEmptyList();
}

HoldingsSearchWindow::~HoldingsSearchWindow()
{
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(),
        IniChanges()
            .setString(
                kHoldingsSearchSection, QStringLiteral("LLNAME"), currentColumnLayout(DBGrid1))
            .setString(kHoldingsSearchSection, QStringLiteral("OrderLine"), m_order.clause)
            .setString(kHoldingsSearchSection, QStringLiteral("OrderText"), StatusBar1[3]->text()));
}

QLineEdit *HoldingsSearchWindow::recordBox(const QString &field) const
{
    // Field names are compared case-insensitively. SYS gives EditShelf, and any other unknown
    // field gives nullptr.
    for (const auto &[name, box] : m_boxes)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return box;
    return field.compare(kShelfColumn, Qt::CaseInsensitive) == 0 ? EditShelf : nullptr;
}

void HoldingsSearchWindow::showEmptyList()
{
    m_model->setStatement(emptyHoldingsStatement(), kSearchKeys);
    applyGridColumns(DBGrid1, m_columns);
    m_open = false;
}

void HoldingsSearchWindow::open(const BuiltStatement &statement, const QStringList &keys, int row)
{
    // The columns as now shown are taken first, so width changes made by the user survive the new
    // statement and are applied again below.
    const QList<GridColumn> shown = gridColumns(DBGrid1);
    if (!shown.isEmpty())
        m_columns = shown;
    // When runAction reports failure, the list goes back to empty. m_statement and m_open are set
    // only after the statement has run.
    if (!runAction(this, [&] {
            const std::unique_ptr<WaitBox> wait(ShowWaitBox(QStringLiteral("FINDCOMPUTER"),
                QStringLiteral("正在进行查询,请稍侯..."), m_state.PubDir));
            m_model->setStatement(statement, keys);
            // Reads pages until row `row` is loaded or nothing is left, so that it can be made
            // current below.
            while (m_model->canFetchMore() && m_model->rowCount() <= row)
                m_model->fetchMore();
        })) {
        showEmptyList();
        return;
    }
    m_statement = statement;
    m_open = true;
    applyGridColumns(DBGrid1, m_columns);
    // Delegates are chosen by field name because column positions follow the layout: HDFS shows as
    // money and SYS through a NumberDelegate with the format "0".
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString field = m_model->record().fieldName(c);
        if (field.compare(QLatin1String("HDFS"), Qt::CaseInsensitive) == 0)
            DBGrid1->setItemDelegateForColumn(c, new MoneyDelegate(DBGrid1));
        else if (field.compare(kShelfColumn, Qt::CaseInsensitive) == 0)
            DBGrid1->setItemDelegateForColumn(c, new NumberDelegate(QStringLiteral("0"), DBGrid1));
    }
    if (m_model->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1), 0));
    afterSearch();
}

void HoldingsSearchWindow::afterSearch()
{
    // Counted apart, so a large find is not read whole to tell its size.
    // A count that cannot be read is told, and no figure of the rows read so far stands
    // in for it.
    StatusBar1[2]->clear();
    currentChanged();
    int count = m_model->rowCount();
    // Once every row is read, rowCount is the total and no count statement runs. Otherwise the
    // rows are counted over the statement stored by open.
    if (m_model->canFetchMore() && m_statement)
        count = holdingsRowCount(m_db, *m_statement);
    StatusBar1[2]->setText(QStringLiteral("共有记录%1条").arg(count));
}

void HoldingsSearchWindow::search()
{
    HoldingsSearchConditionsDialog dialog(copyCodeRule(m_state), this);
    if (Interaction::current().exec(dialog) == QDialog::Accepted) {
        // Confirming with every box empty does nothing, and keeps the last condition.
        const std::optional<BuiltStatement> condition = holdingsCondition(dialog.conditions());
        if (!condition)
            return;
        m_memory.condition = condition;
    }
    // With no condition ever confirmed, a cancelled dialog does nothing. Otherwise the remembered
    // condition runs again.
    if (!m_memory.condition)
        return;
    // The condition is joined to the current order each time, so an order changed since the last
    // search applies to this one.
    open(holdingsSearchStatement(*m_memory.condition, m_order.clause), kSearchKeys);
}

void HoldingsSearchWindow::combinedQuery()
{
    QueryRequest request;
    request.dictTable = kTable;
    request.fromTable = kTable;
    request.orderClause = m_order.clause;
    request.excludeFields = QStringLiteral("^SJHRK^XSZR^");
    const QList<GridColumn> shown = gridColumns(DBGrid1);
    if (!shown.isEmpty())
        m_columns = shown;
    // The grid is disabled while the builder runs and enabled again whatever it returns.
    DBGrid1->setEnabled(false);
    const std::optional<BuiltStatement> statement
        = runQueryBuilder(this, m_state, m_db, request, m_model);
    DBGrid1->setEnabled(true);
    if (!statement) {
        showEmptyList();
        currentChanged();
        return;
    }
    // Wrapped so the builder's titles also get the SYS shelf count, and told apart by a.Mey.
    open(holdingsOfStatement(*statement), kBuilderKeys);
}

void HoldingsSearchWindow::currentChanged()
{
    const QModelIndex current = DBGrid1->currentIndex();
    // With nothing open or no current row, every box is cleared, so no stale record stays shown.
    if (!m_open || !current.isValid()) {
        for (const auto &[field, box] : m_boxes)
            box->clear();
        EditShelf->clear();
        return;
    }
    const QSqlRecord record = m_model->record(current.row());
    const CatalogRow row = catalogRowFrom(record);
    for (const auto &[field, box] : m_boxes)
        box->setText(catalogText(row, field));
    ShowMarcRecord(row, m_marcTags, m_marcSubfields, ScrollBoxMarc, Clock::current().nowLocal());
    // Live: copies lent in other windows meanwhile are not on the shelf. A count that
    // cannot be read is told and leaves the box empty, never the last record's figure.
    EditShelf->clear();
    const int shelf = ComputedColumns(m_db).copiesOnShelf(record.value(QStringLiteral("SJHRK")));
    // Right-aligned to a width of 5: a count of 3 shows as "    3".
    EditShelf->setText(QStringLiteral("%1").arg(shelf, 5));
}

void HoldingsSearchWindow::activated()
{
    FeatureWindow::activated();
    // The shelf counts follow lendings made in other windows: the list keeps its rows and
    // its place, and the counts shown are counted again.
    if (!m_open)
        return;
    // The pages are read again in place. currentChanged runs under runAction because its live
    // count can fail.
    m_model->rereadPages();
    runAction(this, [this] { currentChanged(); });
}

void HoldingsSearchWindow::showCopies()
{
    if (!m_open || m_model->rowCount() == 0 || !DBGrid1->currentIndex().isValid()) {
        showMessage(this, QStringLiteral("当前无记录，请先选择记录"), MessageIcon::Error);
        return;
    }
    const QString sjhrk
        = m_model->record(DBGrid1->currentIndex().row()).value(QStringLiteral("SJHRK")).toString();
    HoldingsCopiesDialog dialog(this);
    dialog.showCopies(m_db, sjhrk);
    Interaction::current().exec(dialog);
}

void HoldingsSearchWindow::setOrder()
{
    // m_order is what search and combinedQuery pass on; panel 3 is handed over with it.
    chooseSortOrder(this, m_db, kTable, DBGrid1, m_order, StatusBar1[3]);
}

void HoldingsSearchWindow::print()
{
    ListPrintParams params;
    params.ListPrintTable = kTable;
    params.ListPrintKey = QStringLiteral("TSGTSCX");
    params.ListPrintTitle = QStringLiteral("图书目录");
    params.ListPrintQuery = m_model;
    params.ListPrintGrid = DBGrid1;
    // m_open is passed so the dialog can tell whether there is a list to print.
    ListPrintDialog::printOrRefuse(this, m_open, params, m_state, m_db);
}

} // namespace lectora
