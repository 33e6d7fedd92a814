/*
 * Builds the new-book acceptance window on an EditWindowFrame over TSG_TSZD: the edit tab shows
 * one pending order in an OrderFieldsPanel, and a second tab lists the TSG_TSDJ register rows
 * accepted so far. The frame's writer calls write(), which checks the order, asks the operator,
 * and either saves it unaccepted or hands it to acceptOrder and reselects the new register row.
 * The current tab decides which buttons show, whether 打印 is enabled, and whether 浏览 and the query
 * work on orders or on the register. The constructor runs buildControls before wireCommands and
 * showRows, since both use the widgets it creates.
 */
#include "acquisition/acceptance_window.h"

#include "acquisition/acceptance.h"
#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/order_dialogs.h"
#include "acquisition/order_fields_panel.h"
#include "acquisition/orders.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

const QString kAcceptanceSection = QStringLiteral("TSGXSDJ");
// Field names, each set between ^ signs, that the query dialogs of both tabs leave out.
const QString kExcluded
    = QStringLiteral("^BBBC^BMYN^CBD^CBRQ^DGRQ^FLH^KB^SDSL^SJH^SJHRK^WXLX^YDJG^YSJS^ZDH^");

} // namespace

AcceptanceWindow::AcceptanceWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgxsdj"), QStringLiteral("新书验收"), parent)
    , frame(this, db, state, QStringLiteral("TSG_TSZD"),
          EditWindowFrame::Options { .query = true,
              .buttonsOnlyOnEditPage = false,
              .confirmText = QStringLiteral("验收(&Y)"),
              .confirmEnterMovesOn = true },
          { .messages = postMessages(),
              .newRowDefaults = [this] { fillNewArrival(); },
              .writerKey = QStringLiteral("SJH"),
              .writer = [this] { return write(); } })
    , m_state(state)
    , m_db(db)
{
    setHelpContext(90002);
    buildControls();
    wireCommands();
    showRows();
}

void AcceptanceWindow::buildControls()
{
    BrowseEditController *c = frame.controller;

    // No order is deleted here; the register keeps what was accepted.
    frame.SpeedButtondelet->hide();
    SpeedButtonll = toolPanel()->addCommand(QStringLiteral("浏览"), QStringLiteral("SpeedButtonll"),
        this, &AcceptanceWindow::browse, style()->standardIcon(QStyle::SP_FileDialogListView));
    // The registration list prints the register, so 打印 follows the tab, not the rows.
    SpeedButtonPrint
        = toolPanel()->addCommand(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this,
            &AcceptanceWindow::printList, style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // 打印's position is taken from the query button again after 浏览 has moved, so it is computed
    // against the new button order.
    toolPanel()->moveButton(SpeedButtonll, toolPanel()->buttons().indexOf(frame.SpeedButtoncx));
    toolPanel()->moveButton(
        SpeedButtonPrint, toolPanel()->buttons().indexOf(frame.SpeedButtoncx) + 1);
    toolPanel()->LayoutToolPanel(false);
    c->enableWhileBrowsing(SpeedButtonll);

    Panel1 = new OrderFieldsPanel(OrderStage::Acceptance, c, m_db, frame.editPage);
    DBComboBoxFXDW = Panel1->unitList();
    auto *page = new QVBoxLayout(frame.editPage);
    page->addWidget(Panel1);
    page->addStretch();

    // The tabs: the order being accepted, and the register rows accepted so far. The
    // order list itself is reached with the navigator, the query and "浏览".
    frame.PageControl1->setTabText(0, QStringLiteral("未验收订单"));
    // The order grid leaves the tab widget but stays alive, owned by the window and hidden, since
    // the frame keeps its pointer.
    frame.PageControl1->removeTab(frame.PageControl1->indexOf(frame.DBGrid1));
    frame.DBGrid1->setParent(this);
    frame.DBGrid1->hide();
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    Tabletsdj = new QSqlQueryModel(this);
    DBGrid2 = readOnlyGrid(TabSheet2, QStringLiteral("DBGrid2"));
    DBGrid2->setModel(Tabletsdj);
    DBNavigator2 = new RecordNavigator(DBGrid2, TabSheet2);
    auto *registerPage = new QVBoxLayout(TabSheet2);
    registerPage->addWidget(DBGrid2, 1);
    registerPage->addWidget(DBNavigator2);
    frame.PageControl1->addTab(TabSheet2, QStringLiteral("已验收新书"));
    // Needs DBGrid2 and Tabletsdj, so it comes only after both exist.
    refreshRegister();
}

PostMessages AcceptanceWindow::postMessages()
{
    PostMessages messages = PostMessages::standard(
        QStringLiteral("  记录号重复，请重新输入！  "), QStringLiteral("  必填字段不能为空！  "));
    messages.failed = kTransferFailed;
    return messages;
}

void AcceptanceWindow::fillNewArrival()
{
    frame.controller->setValues(newArrival(m_state));
}

void AcceptanceWindow::wireCommands()
{
    BrowseEditController *c = frame.controller;
    onAction(frame.PageControl1, &QTabWidget::currentChanged, this, &AcceptanceWindow::showTab);
    // The status text of a failed transfer stands until the order list moves.
    onAction(c->mapper(), &QDataWidgetMapper::currentIndexChanged, this,
        [this] { frame.StatusBar1->clearMessage(); });

    onAction(c, &BrowseEditController::stateChanged, this, [this] { updatePrint(); });
    // On entering Edit, DGRQ is filled with the working date when blank; the one-field record lets
    // orderForAcceptance decide. revert makes the mapped widgets reread the model, so the editor
    // shows the date set here.
    onAction(c, &BrowseEditController::stateChanged, this, [this](auto s) {
        if (s != BrowseEditController::State::Edit)
            return;
        const QVariant arrival = frame.controller->value("DGRQ");
        const QVariant accepted
            = orderForAcceptance(m_state, AcquisitionRecord { { "DGRQ", arrival } }).value("DGRQ");
        if (accepted != arrival) {
            frame.controller->setValue("DGRQ", accepted);
            frame.controller->mapper()->revert();
        }
    });

    Panel1->wirePublisherPicker(m_db, QStringLiteral("CBD"));
    Panel1->wireCodePicker(QStringLiteral("WXLX"), QStringLiteral("文献类型"),
        QStringLiteral("WXLX"), false, [] { return QStringLiteral("BBBC"); });
    frame.onQuery([this] { query(); });
}

void AcceptanceWindow::showRows()
{
    BrowseEditController *c = frame.controller;
    // IFNULL makes orders with no ZKYF count as pending; accepted orders (ZKYF 1) drop out of the
    // list.
    c->setFilter(QStringLiteral("IFNULL(ZKYF, 0) = 0"));
    c->setSort(QStringLiteral("SJH"));
    c->select();
    // The window opens on the register tab, so showTab hides the order buttons at once.
    frame.PageControl1->setCurrentWidget(TabSheet2);
    showTab();
    resize(900, 560);
}

AcceptanceWindow::~AcceptanceWindow() = default;

void AcceptanceWindow::showTab()
{
    const bool orders = !onRegisterTab();
    frame.Buttonyes->setVisible(orders);
    frame.Buttonno->setVisible(orders);
    frame.SpeedButtonadd->setVisible(orders);
    frame.SpeedButtonedit->setVisible(orders);
    frame.DBNavigator1->setVisible(orders);
    // Laid out again because the set of visible buttons has changed.
    toolPanel()->LayoutToolPanel(false);
    updatePrint();
}

bool AcceptanceWindow::onRegisterTab() const
{
    return frame.PageControl1->currentWidget() == TabSheet2;
}

void AcceptanceWindow::updatePrint()
{
    // Printing reads the register grid, so it is offered only on that tab and never while an order
    // is being edited; this runs on each tab switch and controller state change.
    SpeedButtonPrint->setEnabled(onRegisterTab() && !frame.controller->isEditing());
}

void AcceptanceWindow::refreshRegister()
{
    // The selected row is kept across the requery and clamped afterwards: row 7 with 5 rows left
    // becomes 4, and no selection (-1) becomes 0.
    const int row = DBGrid2->currentIndex().row();
    Tabletsdj->setQuery(
        execScrollableSql(m_db, QStringLiteral("SELECT * FROM TSG_TSDJ ORDER BY SJHRK")));
    // All rows are fetched so rowCount is complete for the clamp and for the key searches in write
    // and query.
    fetchAllRows(*Tabletsdj);
    QList<GridColumn> columns = registerBrowseColumns();
    columns << GridColumn { QStringLiteral("FLH"), QStringLiteral("分类号"), 100 }
            << GridColumn { QStringLiteral("FXDW"), QStringLiteral("发行单位"), 120 }
            << GridColumn { QStringLiteral("DGH"), QStringLiteral("订购号"), 100 };
    applyGridColumns(DBGrid2, columns);
    DBGrid2->setItemDelegateForColumn(
        Tabletsdj->record().indexOf(QStringLiteral("YDJG")), new MoneyDelegate(DBGrid2));
    if (Tabletsdj->rowCount() > 0)
        DBGrid2->selectRow(qBound(0, row, Tabletsdj->rowCount() - 1));
}

BrowseEditController::WriteOutcome AcceptanceWindow::write()
{
    // Shows the edit page first, so a refused field is focused where the operator can see it.
    frame.PageControl1->setCurrentWidget(frame.editPage);
    const BrowseEditController *c = frame.controller;
    AcquisitionRecord order;
    for (const QString &field : orderFields())
        order.insert(field, c->value(field));
    const EntryCheck check = checkAcceptance(order);
    if (!check.ok) {
        showMessage(this, check.message, MessageIcon::Information);
        Panel1->focusField(check.focusField);
        // An empty outcome writes nothing.
        return {};
    }
    if (arrivedExceedsOrdered(order)
        && !askYesNo(this, arrivedExceedsQuestion(order), MessageIcon::Question)) {
        Panel1->focusField("SDSL");
        return {};
    }
    // Answering no still saves the typed values with ZKYF 0, so the order stays in the pending
    // list and no register row is made.
    if (!askYesNo(this, transferQuestion(order), MessageIcon::Question)) {
        // Keeps what was typed without a transfer.
        order.insert("ZKYF", 0);
        saveOrder(m_db, order);
        return { true, order.value("SJH"), {} };
    }
    // A DbError from acceptOrder is not caught here; it leaves write() before the register is read
    // again or any row is selected.
    const QString key = acceptOrder(m_db, order);
    refreshRegister();
    // Moves the register grid's selection to the row just inserted, found by its SJHRK key.
    for (int row = 0; row < Tabletsdj->rowCount(); ++row)
        if (Tabletsdj->record(row).value(QStringLiteral("SJHRK")).toString() == key)
            DBGrid2->selectRow(row);
    return { true, order.value("SJH"), QStringLiteral("写数据成功。") };
}

void AcceptanceWindow::browse()
{
    const bool registerRows = onRegisterTab();
    // The register tab reuses its loaded model; the order tab gets a fresh model of pending orders
    // with the same filter as the form, living on the stack only while the modal dialog runs.
    QSqlQueryModel *rows = registerRows ? Tabletsdj : nullptr;
    QSqlQueryModel orders;
    if (!registerRows) {
        orders.setQuery(execScrollableSql(
            m_db, QStringLiteral("SELECT * FROM TSG_TSZD WHERE IFNULL(ZKYF, 0) = 0 ORDER BY SJH")));
        fetchAllRows(orders);
        rows = &orders;
    }
    // Each tab keeps its own column setting under a separate key in the TSGXSDJ section.
    ListBrowseDialog dialog(QStringLiteral("formtsdjll"), QStringLiteral("图书登记浏览"), rows,
        registerBrowseColumns(), m_state.settingsFile(), kAcceptanceSection,
        registerRows ? QStringLiteral("LLNAME2") : QStringLiteral("LLNAME1"), this);
    Interaction::current().exec(dialog);
}

void AcceptanceWindow::query()
{
    // Receives the query's rows for the dialogs and is dropped when query() returns.
    QSqlQueryModel target;
    if (onRegisterTab()) {
        const QueryRequest request { .dictTable = QStringLiteral("TSG_TSDJ"),
            .fromTable = QStringLiteral("TSG_TSDJ"),
            .excludeFields = kExcluded };
        const QSqlRecord picked = pickQueryRow(this, m_state, m_db, request, &target);
        if (picked.isEmpty())
            return;
        // The picked row only moves the grid selection; if its key isn't among the loaded register
        // rows, the selection stays as it was.
        const QString key = picked.value(QStringLiteral("SJHRK")).toString();
        for (int row = 0; row < Tabletsdj->rowCount(); ++row)
            if (Tabletsdj->record(row).value(QStringLiteral("SJHRK")).toString() == key)
                DBGrid2->selectRow(row);
        return;
    }
    const QueryRequest request { .dictTable = QStringLiteral("TSG_TSZD"),
        .fromTable = QStringLiteral("TSG_TSZD"),
        .excludeFields = kExcluded };
    PendingOrdersQueryDialog dialog(request, &target, m_db, m_state.PubDir, this);
    Interaction::current().exec(dialog);
    const QSqlRecord picked = dialog.pickedRecord();
    // On the order tab the pick is located by SJH in the controller, so the edit page moves to
    // that order.
    if (!picked.isEmpty())
        frame.controller->locate(QStringLiteral("SJH"), picked.value(QStringLiteral("SJH")));
}

void AcceptanceWindow::printList()
{
    // Guards calls that arrive while the button is disabled: off the register tab or during an
    // edit.
    if (!SpeedButtonPrint->isEnabled())
        return;
    // The list is asked for from the register tab: its row gives the last number.
    const int row = DBGrid2->currentIndex().row();
    // The ZDH of the selected register row, or empty when none is selected, presets the dialog's
    // upper summary register number.
    const QString lastNumber = row >= 0 && row < Tabletsdj->rowCount()
        ? Tabletsdj->record(row).value(QStringLiteral("ZDH")).toString()
        : QString();
    AcceptanceListPrintDialog dialog(m_state, m_db, lastNumber, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora
