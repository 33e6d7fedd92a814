/*
 * Builds the arrival-register window. An EditWindowFrame over kArrivals supplies the main grid,
 * edit pages, tool panel and browse/edit controller; this window adds a check-in button, the
 * title's field page and a grid of the current arrival's issues below the pages. showIssues
 * reloads that grid whenever the current row or the controller state changes, and again after
 * check-in or deletion. Arrival removal is handed to CheckinService::deleteArrival through the
 * frame's remover, so the issues go with the arrival. The main grid's column layout is restored
 * from kCheckinSection at construction and saved there on close.
 */
#include "checkin_window.h"

#include "issue_dialogs.h"
#include "periodical_fields.h"
#include "periodical_list_prints.h"
#include "periodical_tables.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/money_delegate.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/tool_panel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

// The settings section used both to restore and to save the main grid's columns; it is the same
// text as the name passed to FeatureWindow.
const QString kCheckinSection = QStringLiteral("Formtsgqkdj");

} // namespace

// The query and print commands need rows. New rows take their values from
// CheckinService::newArrivalDefaults.
CheckinWindow::CheckinWindow(QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgqkdj"), QStringLiteral("新刊登到"), parent)
    , frame(this, db, state, kArrivals,
          EditWindowFrame::Options { .query = true,
              .print = true,
              .queryAndPrintNeedRows = true,
              .confirmText = QStringLiteral("确定(&Y)") },
          { .messages
              = { .saved = QStringLiteral("写数据成功"), .failed = QStringLiteral("写数据失败") },
              .newRowDefaults = [this] { controller()->setValues(m_service.newArrivalDefaults()); },
              // An arrival goes with its issues, in one transaction of the service.
              .remover =
                  [this] {
                      // The key is read from the controller's current row before anything is
                      // deleted.
                      m_service.deleteArrival(
                          controller()->value(QStringLiteral("DJSJH")).toString());
                      return true;
                  } })
    , m_db(db)
    , m_state(state)
    , m_service(db, state)
    , m_issues(new QSqlQueryModel(this))
{
    // The order matters: buildTools creates SpeedButtondj before wireCommands enables it, and
    // buildIssueList sets the model on DBGrid2 before showIssues fills it.
    setHelpContext(90005);
    buildTools();
    buildFields();
    buildIssueList();
    wireCommands();
    restoreColumnLayout(state, kCheckinSection, frame.DBGrid1, db, kArrivals,
        { "TITLE", "ISSN", "CN", "ZRZ", "DGYEAR", "DGDJ", "QKLX", "DGZJ", "FLH", "BJB", "CKN",
            "TKN", "ZPYZ", "YDRQ", "YFDH" });
    // Both a row change and a controller state change refresh the issue grid, so it follows the
    // row being browsed or edited.
    onAction(frame.DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &CheckinWindow::showIssues);
    onAction(
        frame.controller, &BrowseEditController::stateChanged, this, &CheckinWindow::showIssues);
    // Selecting row 0 fires the row-change connection; the explicit call after it also covers an
    // empty register, where no row change happens.
    if (frame.controller->hasRows())
        frame.DBGrid1->selectRow(0);
    showIssues();
    resize(760, 560);
}

void CheckinWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    // The query button is moved to position 0 and the check-in button to position 4 before the
    // panel is laid out again.
    SpeedButtondj = tools->addCommand(QStringLiteral("期刊登到"), QStringLiteral("SpeedButtondj"),
        this, &CheckinWindow::checkInIssues, style()->standardIcon(QStyle::SP_DialogApplyButton));
    SpeedButtondj->setToolTip(QStringLiteral("分期登记"));
    tools->moveButton(frame.SpeedButtoncx, 0);
    tools->moveButton(SpeedButtondj, 4);
    tools->LayoutToolPanel(false);
}

// The title's fields on the edit page.
void CheckinWindow::buildFields()
{
    BrowseEditController *c = frame.controller;
    addTitlePage(frame,
        {
            { .caption = "题  名", .field = "TITLE", .row = 0, .span = 2, .edit = &DBEditTITLE },
            { .caption = "ISSN", .field = "ISSN", .row = 0, .column = 2, .edit = &DBEditISSN },
            { .caption = "邮发代号", .field = "YFDH", .row = 1, .edit = &DBEditYFDH },
            { .caption = "统一刊号", .field = "CN", .row = 1, .column = 1, .edit = &DBEditCN },
            frequencyField(c, 1, 2, DBComboBoxQKLX),
            { .caption = "单  价", .field = "DGDJ", .row = 2, .edit = &DBEditDGDJ },
            { .caption = "总  价", .field = "DGZJ", .row = 2, .column = 1, .edit = &DBEditDGZJ },
            { .caption = "责任者", .field = "ZRZ", .row = 2, .column = 2, .edit = &DBEditZRZ },
            { .caption = "编辑部", .field = "BJB", .row = 3, .edit = &DBEditBJB },
            languageField(3, 1, DBEditZPYZ, SpeedButtonZPYZ),
            { .caption = "创刊年", .field = "CKN", .row = 3, .column = 2, .edit = &DBEditCKN },
            { .caption = "停刊年", .field = "TKN", .row = 4, .edit = &DBEditTKN },
            { .caption = "订购年",
                .field = "DGYEAR",
                .row = 4,
                .column = 1,
                .edit = &DBEditDGYEAR },
            { .caption = "分类号", .field = "FLH", .row = 4, .column = 2, .edit = &DBEditFLH },
        });
    // DGYEAR accepts only whole numbers from 1900 to 3000 as typed.
    DBEditDGYEAR->setValidator(new QIntValidator(1900, 3000, DBEditDGYEAR));
    keepTitleCodes(c, DBEditISSN, DBEditCN, DBEditFLH);
    enterFocuses(DBEditFLH, frame.Buttonyes);
    // Not kept in a member; it is built from the controller and the unit price, total price and
    // frequency widgets.
    new AnnualPriceRule(c, DBEditDGDJ, DBEditDGZJ, DBComboBoxQKLX);
}

void CheckinWindow::buildIssueList()
{
    // The pages above, the issues of the current title below.
    GroupBox1 = new QGroupBox(QStringLiteral("馆藏信息"), this);
    auto *issuesLayout = new QVBoxLayout(GroupBox1);
    DBGrid2
        = readOnlyGrid(GroupBox1, QStringLiteral("DBGrid2"), QAbstractItemView::ExtendedSelection);
    DBGrid2->setModel(m_issues);
    issuesLayout->addWidget(DBGrid2);
    // GroupBox1 sits under PageControl1, so the issue list stays visible whichever page is shown.
    placeBelowPages(this, frame.PageControl1, GroupBox1, 2);
}

void CheckinWindow::wireCommands()
{
    BrowseEditController *c = frame.controller;
    // The check-in button is active only while browsing; checkInIssues checks the state again on
    // its own.
    c->enableWhileBrowsing(SpeedButtondj, true);
    frame.onRemove([this] { deleteTitle(); });
    frame.onQuery([this] { queryTitles(); });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, [this] {
        CheckinListPrintDialog dialog(m_state, m_db, this);
        Interaction::current().exec(dialog);
    });
    pickLanguageWith(this, c, SpeedButtonZPYZ, DBEditZPYZ, DBEditCN);

    // The sort is set before the first select, so the initial load is already ordered by CGSJH.
    c->setSort(QStringLiteral("CGSJH"));
    c->select();
}

CheckinWindow::~CheckinWindow() = default;

void CheckinWindow::closeEvent(QCloseEvent *event)
{
    // The layout is saved before the base close handling runs.
    saveColumnLayout(this, m_state, kCheckinSection, frame.DBGrid1);
    FeatureWindow::closeEvent(event);
}

void CheckinWindow::showIssues()
{
    loadIssues(m_db, controller()->value(QStringLiteral("DJSJH")).toString(), m_issues);
    showIssueColumns(DBGrid2);
}

void CheckinWindow::checkInIssues()
{
    BrowseEditController *c = controller();
    // Issues are keyed by the DJSJH of a stored row, so the dialog is not offered while editing or
    // with no current row.
    if (c->isEditing() || c->currentRow() < 0)
        return;
    ReceivedIssuesDialog dialog(
        m_service, m_db, c->value(QStringLiteral("DJSJH")).toString(), this);
    Interaction::current().exec(dialog);
    // The grid is refreshed whatever the dialog's outcome, since it may have added, edited or
    // deleted issues.
    showIssues();
}

void CheckinWindow::deleteTitle()
{
    BrowseEditController *c = controller();
    // The question is asked only when a row exists, because of short-circuit evaluation; answering
    // no leaves everything as it was.
    if (c->currentRow() < 0
        || !askYesNo(this, arrivalDeleteQuestion(c->value(QStringLiteral("TITLE")).toString())))
        return;
    c->remove();
    // Refreshes the issue grid so it matches whichever row is current after removal.
    showIssues();
}

void CheckinWindow::queryTitles()
{
    QSqlQueryModel result;
    // A query dialog over kArrivals; the caret-separated field list is passed to
    // QueryBuilderDialog as written.
    QueryBuilderDialog dialog(m_state, m_db,
        QueryRequest { kArrivals, kArrivals, {},
            QStringLiteral("^BJB^CGSJH^CKN^DGDJ^DGYEAR^DGZJ^DJSJH^FBS^QKLX^TKN^"
                           "YDRQ^ZKBJ^ZPYZ^") },
        &result, this);
    Interaction::current().exec(dialog);
    const QString key = dialog.pickedRecord().value(QStringLiteral("CGSJH")).toString();
    // An empty key, from cancelling or not picking a row, leaves the current position unchanged.
    if (!key.isEmpty())
        controller()->locate(QStringLiteral("CGSJH"), key);
}

} // namespace lectora::periodicals
