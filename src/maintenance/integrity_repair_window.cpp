/*
 * Builds the five-tab window over IntegrityCheck. Each tab owns a read-only grid and a query
 * model. Switching tabs runs that tab's check, which hands its statement back through showList, so
 * the rows are read once by the grid's own model. The result last run is kept in m_list, and
 * double clicks and the save button act on it. The first grid's column layout is read from the
 * settings file under section TSGXTYCWH and written back on close. The destructor clears every
 * model before the check object drops its work tables.
 */
#include "maintenance/integrity_repair_window.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/list_print_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

using maintenance::IntegrityCheckKind;
using maintenance::IntegrityList;

namespace {

constexpr int kIntegrityRepairHelpContext = 95012;
const QString kSection = QStringLiteral("TSGXTYCWH");

// Caption of a tab and the description lines shown above its grid, joined with newlines.
struct TabText
{
    QString caption;
    QStringList lines;
};

// The order must match IntegrityCheckKind, because runCheck casts the tab index straight to the
// kind; the list is built once, on the first call.
const QList<TabText> &tabTexts()
{
    static const QList<TabText> texts = {
        { QStringLiteral("对应关系校验"),
            { QStringLiteral("功能描述：查找财产库中存在，而馆藏库中找不到数据；"),
                QStringLiteral("          或者馆藏库中存在，而财产库中找不到数据。") } },
        { QStringLiteral("条码号重复"),
            { QStringLiteral("功能描述：查找财产库中条形码相同的数据。") } },
        { QStringLiteral("复本数与条码号对应错"),
            { QStringLiteral("功能描述：查找财产库中同一书籍的复本数与馆藏库中不对应的记录。") } },
        { QStringLiteral("流通信息错"),
            { QStringLiteral(
                  "功能描述：查找财产库中标记该书为未借出，而流通库中表明该书已有读者借走的记录。"),
                QStringLiteral("解决方法：在要修改的记录行，用鼠标左键双击借出标记或还书标记列，修"
                               "改其标记，如果该书实际"),
                QStringLiteral("已借出，请强行将财产库中借出标记置为True; "
                               "如果该书实际未借出，请强行将流通库中还书标记置"),
                QStringLiteral(
                    "为True;然后按[保存修改数据]按钮即可把修改结果保存到财产库或流通库中。") } },
        { QStringLiteral("财产信息错"),
            { QStringLiteral("功能描述：查找财产库中标记该书为已借出，而流通库中找不到借阅该书的读"
                             "者的相关信息的记录。"),
                QStringLiteral("解决方法：在要修改的记录行，用鼠标左键双击借出标记列，修改其借出标"
                               "记为False,强行归还本"),
                QStringLiteral("书，若该书在实际业务中已借出，则可让该读者重新按正常方式借阅该书，"
                               "按[保存修改数据]按钮即"),
                QStringLiteral("可把修改结果保存到财产库中。") } },
    };
    return texts;
}

} // namespace

// m_check is built from m_db, which is declared before it, so it gets the moved-in connection
// rather than an empty one.
IntegrityRepairWindow::IntegrityRepairWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgxtycwh"), QStringLiteral("系统异常维护"), parent)
    , m_state(state)
    , m_db(std::move(db))
    , m_check(std::make_unique<maintenance::IntegrityCheck>(m_db))
{
    setHelpContext(kIntegrityRepairHelpContext);
    setLogsActivity(false);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonPrint = tools->addCommand(
        QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this, [this] { print(); },
        QIcon::fromTheme(QStringLiteral("document-print")));
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    tools->LayoutToolPanel();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    m_navigators = new QStackedWidget(this);
    // One page per check; grids, m_models and the m_navigators pages are appended in the same
    // order, so one index addresses all three.
    for (int i = 0; i < tabTexts().size(); ++i) {
        auto *page = new QWidget(PageControl1);
        auto *column = new QVBoxLayout(page);
        auto *description = new QLabel(tabTexts().at(i).lines.join(QLatin1Char('\n')), page);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(description);
        auto *grid = readOnlyGrid(page, QStringLiteral("DBGrid%1").arg(i + 1));
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        auto *model = new QSqlQueryModel(this);
        grid->setModel(model);
        column->addWidget(grid, 1);
        grids << grid;
        m_models << model;
        PageControl1->addTab(page, tabTexts().at(i).caption);
        // Only tabs from the third on get a record navigator; the first two get an empty
        // placeholder so the stack index still equals the tab index.
        if (i >= 2)
            m_navigators->addWidget(new RecordNavigator(grid, m_navigators));
        else
            m_navigators->addWidget(new QWidget(m_navigators));
        onAction(grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { gridDoubleClick(index); });
    }
    body()->addWidget(PageControl1, 1);

    Buttonsave = new QPushButton(QStringLiteral("保存修改数据"), this);
    Buttonsave->setObjectName(QStringLiteral("Buttonsave"));
    Buttonsave->hide();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_navigators);
    bottom->addStretch();
    bottom->addWidget(Buttonsave);
    body()->addLayout(bottom);
    // runCheck writes the status into the fourth of these panels and checks the size first.
    const lectora::StatusPanels panels = makeStatusPanels(this, 4);
    StatusPanels = panels.panels;
    layout()->addWidget(panels.bar);

    onAction(Buttonsave, &QPushButton::clicked, this, [this] { saveChanges(); });
    onAction(
        PageControl1, &QTabWidget::currentChanged, this, [this](int index) { runCheck(index); });
    resize(760, 480);

    // Restores the first grid's column layout stored under LLNAME; the destructor writes it back.
    applyCaptionedColumnLayout(
        IniFile(state.settingsFile()).readString(kSection, QStringLiteral("LLNAME")),
        grids.first());
    // currentChanged was connected after the tabs were added, so no signal fired for the first
    // tab; its check is run here by hand.
    runCheck(0);
}

// The layout is saved only when the first check listed copies and its model has columns, so a
// titles fallback list or an empty model never overwrites the stored layout.
IntegrityRepairWindow::~IntegrityRepairWindow()
{
    // Told over no window: this one is going.
    if (!m_list.titlesWithoutCopies && m_models.first()->columnCount() > 0)
        saveSettings(nullptr, m_state.settingsFile(),
            IniChanges().setString(
                kSection, QStringLiteral("LLNAME"), currentCaptionedColumnLayout(grids.first())));
    // The models let go of their statements before the work tables are dropped.
    for (QSqlQueryModel *model : std::as_const(m_models))
        model->clear();
    // Reset explicitly so the work tables go right after the models are cleared; the models,
    // children of the window, are deleted only later by QObject.
    m_check.reset();
}

void IntegrityRepairWindow::runCheck(int index)
{
    // Ignores indices outside the tabs, such as the -1 a tab widget reports when it has no current
    // tab.
    if (index < 0 || index >= grids.size())
        return;
    Buttonsave->hide();
    // Clears the lists of tabs 3 to 5 before the run, so none keeps showing rows from an earlier
    // run's work table; the first two tabs keep their rows.
    for (int i = 2; i < m_models.size(); ++i)
        m_models.at(i)->clear();
    std::unique_ptr<WaitBox> wait(
        ShowWaitBox({}, QStringLiteral("正在查找有误的数据，请稍候..."), m_state.PubDir));
    // run calls showList once, which executes the statement in this tab's model; the row count it
    // returns becomes m_list.count and feeds the status.
    m_list = m_check->run(static_cast<IntegrityCheckKind>(index),
        [this, index](const IntegrityList &list) { return showList(index, list); });
    wait.reset();
    if (StatusPanels.size() >= 4)
        StatusPanels.at(3)->setText(m_list.status);
    m_navigators->setCurrentIndex(index);
    // The save button appears only for a list backed by a work table that has at least one row.
    if (!m_list.workTable.isEmpty() && m_list.count > 0)
        Buttonsave->show();
}

// Remembers the current cell before the new query resets the model and restores it if that row
// still exists: row 7 stays selected after a flag is turned, but with only 5 rows the selection is
// lost.
int IntegrityRepairWindow::showList(int index, const maintenance::IntegrityList &list)
{
    QSqlQueryModel *model = m_models.at(index);
    QTableView *grid = grids.at(index);
    const int row = grid->currentIndex().row();
    const int column = grid->currentIndex().column();
    model->setQuery(execScrollableSql(m_db, list.select));
    // Fetches every row so rowCount below counts them all rather than the first batch
    // QSqlQueryModel reads lazily.
    fetchAllRows(*model);
    // Captions are set by position, only as far as both the list's columns and the model's columns
    // reach; any extra model column keeps its field name and is hidden by layoutColumns.
    for (int i = 0; i < list.columns.size() && i < model->columnCount(); ++i)
        model->setHeaderData(i, Qt::Horizontal, list.columns.at(i).caption);
    layoutColumns(grid);
    if (row >= 0 && row < model->rowCount())
        grid->setCurrentIndex(model->index(row, qMax(0, column)));
    return model->rowCount();
}

// Sizes columns to contents, hides them, and cuts any column that nearly fills the viewport: with
// a 600-pixel viewport a 560-pixel column (at least 540) is cut to 400. This happens only when the
// viewport is wider than 90 pixels.
void IntegrityRepairWindow::layoutColumns(QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    grid->resizeColumnsToContents();
    const int room = grid->viewport()->width();
    for (int i = 0; i < model->columnCount(); ++i) {
        const QString caption = model->headerData(i, Qt::Horizontal).toString();
        // A column that shows a field name has no caption of its own: it is kept out of
        // sight (row keys, record numbers).
        grid->setColumnHidden(i, caption.isEmpty() || caption.at(0).unicode() < 128);
        if (grid->columnWidth(i) >= room - 60 && room > 90)
            grid->setColumnWidth(i, room * 2 / 3);
    }
}

// Acts only while the current list has a work table, and only on the current tab's model. The row
// key comes from the hidden KEYROW field, and invertFlag decides whether the clicked caption names
// a flag column.
void IntegrityRepairWindow::gridDoubleClick(const QModelIndex &index)
{
    if (!index.isValid() || m_list.workTable.isEmpty())
        return;
    const int tab = PageControl1->currentIndex();
    QSqlQueryModel *model = m_models.at(tab);
    if (index.model() != model)
        return;
    const QString caption = model->headerData(index.column(), Qt::Horizontal).toString();
    const qint64 rowId = model->record(index.row()).value(QStringLiteral("KEYROW")).toLongLong();
    // After a flag is turned, the list's statement is run again to show the new value; the clicked
    // cell is reselected either way.
    if (m_check->invertFlag(m_list, rowId, caption))
        showList(tab, m_list);
    grids.at(tab)->setCurrentIndex(model->index(index.row(), index.column()));
}

// Only refused barcodes are reported; the counts of corrected copies and closed loans are not
// shown, and the list is not run again after saving.
void IntegrityRepairWindow::saveChanges()
{
    const maintenance::IntegritySave outcome = m_check->save(m_list);
    if (!outcome.refused.isEmpty())
        Interaction::current().message(this, QStringLiteral("Vantry科技"),
            QStringLiteral("以下条形码的借出标志与还书标志不能同时修改，未保存：\n")
                + outcome.refused.join(QLatin1Char('\n')),
            MessageIcon::Warning, QMessageBox::Ok, QMessageBox::Ok);
}

void IntegrityRepairWindow::print()
{
    const int tab = PageControl1->currentIndex();
    // Printing is offered only on the last three tabs and only when the current list has rows.
    if (tab < 2 || m_models.at(tab)->rowCount() == 0) {
        Interaction::current().message(this, QStringLiteral("提示框"), kMsgNoPrintRows,
            MessageIcon::Error, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // Prints the current grid through its own model, with neither sums nor export.
    ListPrintParams params;
    params.ListPrintKey = kSection;
    params.ListPrintGrid = grids.at(tab);
    params.ListPrintQuery = m_models.at(tab);
    params.ListPrintTitle = QStringLiteral("图书目录");
    params.ListPrintTable = QStringLiteral("TSG_TSGC");
    params.ListPrintSums = false;
    params.ListPrintExport = false;
    ListPrintDialog::run(params, m_state, m_db, this);
}

} // namespace lectora
