/*
 * Runs the purchase-voucher window over TSG_TSJF: an EditWindowFrame, a tab bar choosing books or
 * periodicals, a field panel on the edit page, and browse and print commands. The constructor
 * builds the controls, then wires the commands, then shows the rows. write() is the frame's
 * writer: it checks the voucher, saves it and reports its SJH. The current kind m_kind is used by
 * new-voucher defaults, the filter, the checks, browse and print, and it changes only through
 * showKind, which refuses a change while a voucher is being edited.
 */
#include "acquisition/purchase_accounting_window.h"

#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/order_dialogs.h"
#include "acquisition/order_fields_panel.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/tool_panel.h"

#include <QDataWidgetMapper>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

QList<GridColumn> voucherBrowseColumns(VoucherKind kind)
{
    // Nine columns; index 5 is ZPH for books.
    QList<GridColumn> columns { { "JZDATE", "日期", 100 }, { "CGJE", "金额", 100 },
        { "FPNO", "票据号", 100 }, { "FBS", "册数", 100 }, { "LYSOURCE", "发行者", 100 },
        { "ZPH", "相关票据号", 100 }, { "FKFS", "付款方式", 100 }, { "QKCS", "种数", 100 },
        { "ZKDJNO", "总括登记号", 100 } };
    // The periodicals' sixth column is their purchase address, and shows that field.
    if (kind == VoucherKind::Periodicals)
        columns[5] = GridColumn { QStringLiteral("gsdz"), QStringLiteral("购刊地址"), 100 };
    return columns;
}

PurchaseAccountingWindow::PurchaseAccountingWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("formtsgcgjz"), QStringLiteral("书刊采购记帐"), parent)
    , frame(this, db, state, QStringLiteral("TSG_TSJF"),
          EditWindowFrame::Options { .print = true,
              .queryAndPrintNeedRows = true,
              .buttonsOnlyOnEditPage = false,
              .confirmText = QStringLiteral("确定(&Y)") },
          { .messages = postMessages(),
              .newRowDefaults = [this] { fillNewVoucher(); },
              .writerKey = QStringLiteral("SJH"),
              .writer = [this] { return write(); } })
    , m_state(state)
    , m_db(db)
{
    setHelpContext(90006);
    // Controls are built before wiring because wireCommands uses Panel1 and PageControl2; showRows
    // runs last because showKind relabels LabelFBS.
    buildControls();
    wireCommands();
    showRows();
}

void PurchaseAccountingWindow::buildControls()
{
    BrowseEditController *c = frame.controller;
    // The browse command's enabled state is tied to the controller's browsing state.
    SpeedButtonll = toolPanel()->addCommand(QStringLiteral("浏览"), QStringLiteral("SpeedButtonll"),
        this, &PurchaseAccountingWindow::browse,
        style()->standardIcon(QStyle::SP_FileDialogListView));
    toolPanel()->LayoutToolPanel(false);
    c->enableWhileBrowsing(SpeedButtonll, true);

    PageControl2 = new QTabBar(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->addTab(QStringLiteral("图书"));
    PageControl2->addTab(QStringLiteral("期刊"));
    body()->insertWidget(0, PageControl2);

    Panel1 = new OrderFieldsPanel(
        {
            { .caption = "入档日期", .field = "JZDATE" },
            { .caption = "票据号", .field = "FPNO" },
            { .caption = "发行者", .field = "LYSOURCE" },
            { .caption = "图书册数", .field = "FBS" },
            { .caption = "金额", .field = "CGJE" },
            { .caption = "总括登记号", .field = "ZKDJNO", .upperCase = true },
            { .caption = "备注", .field = "JZMEMO" },
            { .caption = "相关票据号", .field = "ZPH" },
            { .caption = "付款方式", .field = "FKFS", .withPicker = true },
            { .caption = "种数", .field = "QKCS" },
            { .caption = "票据日期", .field = "PJRQ" },
        },
        2, c, frame.editPage);
    // The panel does not hand out its labels, so the FBS caption is found by its text. If that
    // caption changes, LabelFBS stays null and showKind skips the relabel.
    for (int i = 0; i < Panel1->grid()->count(); ++i)
        if (auto *label = qobject_cast<QLabel *>(Panel1->grid()->itemAt(i)->widget());
            label && label->text() == QLatin1String("图书册数"))
            LabelFBS = label;
    auto *page = new QVBoxLayout(frame.editPage);
    page->addWidget(Panel1);
    page->addStretch();
    // The grid tab is taken out and hidden, along with the tab bar, so the window shows only the
    // edit page; the rows are seen through the browse dialog instead.
    frame.PageControl1->removeTab(frame.PageControl1->indexOf(frame.DBGrid1));
    frame.DBGrid1->setParent(this);
    frame.DBGrid1->hide();
    frame.PageControl1->tabBar()->hide();
}

PostMessages PurchaseAccountingWindow::postMessages()
{
    PostMessages messages = PostMessages::standard(
        QStringLiteral("  记录号重复，请重新输入！  "), QStringLiteral("  必填字段不能为空！  "));
    messages.failed = QStringLiteral("写数据失败！");
    return messages;
}

void PurchaseAccountingWindow::fillNewVoucher()
{
    frame.controller->setValues(newVoucher(m_state, m_kind));
}

void PurchaseAccountingWindow::wireCommands()
{
    onAction(PageControl2, &QTabBar::currentChanged, this, [this](int index) {
        // Index 1 is periodicals; any other index shows books.
        showKind(index == 1 ? VoucherKind::Periodicals : VoucherKind::Books);
    });
    frame.onRemoveAsking(
        [this] { return voucherDeleteQuestion(frame.controller->value("FPNO").toString()); });
    // The focus moves on to the next field the kind's operators fill.
    Panel1->wireCodePicker(
        QStringLiteral("FKFS"), QStringLiteral("付款方式"), QStringLiteral("FKFS"), false, [this] {
            // After the payment method, books go on to PJRQ and periodicals go on to ZKDJNO.
            return m_kind == VoucherKind::Books ? QStringLiteral("PJRQ") : QStringLiteral("ZKDJNO");
        });
    onAction(
        frame.SpeedButtonPrint, &QToolButton::clicked, this, &PurchaseAccountingWindow::printFunds);
}

void PurchaseAccountingWindow::showRows()
{
    // The sort is set before the first filter, so the first rows shown are already ordered by
    // ZKDJNO.
    frame.controller->setSort(QStringLiteral("ZKDJNO"));
    showKind(VoucherKind::Books);
    resize(760, 420);
}

PurchaseAccountingWindow::~PurchaseAccountingWindow() = default;

bool PurchaseAccountingWindow::showKind(VoucherKind kind)
{
    // The tab follows the kind shown: a change is refused while a voucher is edited.
    const bool refused = frame.controller->isEditing();
    // Example: while a books voucher is being edited, a click on "期刊" leaves m_kind as Books, so
    // the tab is put back to index 0.
    if (!refused)
        m_kind = kind;
    {
        // Signals are blocked so that setting the tab does not fire currentChanged and call
        // showKind again.
        const QSignalBlocker blocker(PageControl2);
        PageControl2->setCurrentIndex(m_kind == VoucherKind::Books ? 0 : 1);
    }
    if (refused)
        return false;
    if (LabelFBS)
        LabelFBS->setText(
            kind == VoucherKind::Books ? QStringLiteral("图书册数") : QStringLiteral("期刊册数"));
    // Rows are filtered to the SJLB code of the kind, so each tab shows only its own vouchers.
    frame.controller->setFilterEquals(QStringLiteral("SJLB"), voucherKindCode(kind));
    return true;
}

BrowseEditController::WriteOutcome PurchaseAccountingWindow::write()
{
    const BrowseEditController *c = frame.controller;
    AcquisitionRecord voucher;
    // The voucher is read field by field from the controller's current values.
    for (const QString &field : voucherFields())
        voucher.insert(field, c->value(field));
    const EntryCheck check = checkVoucher(m_kind, voucher);
    if (!check.ok) {
        showMessage(this, check.message, MessageIcon::Information);
        Panel1->focusField(check.focusField);
        // A default outcome tells the frame nothing was written; the message has been shown and
        // the focus placed on the field that failed.
        return {};
    }
    saveVoucher(m_db, m_kind, voucher);
    // The SJH is returned so the frame can find the saved row again.
    return { true, voucher.value("SJH"), QStringLiteral("写数据成功。") };
}

void PurchaseAccountingWindow::printFunds()
{
    FundListPrintDialog dialog(m_state, m_db, m_kind, this);
    Interaction::current().exec(dialog);
}

void PurchaseAccountingWindow::browse()
{
    QSqlQueryModel rows;
    // A separate query of the current kind; every row is fetched before the modal dialog opens,
    // and the model lives on the stack for exactly that call.
    rows.setQuery(execScrollableSql(m_db,
        QStringLiteral("SELECT * FROM TSG_TSJF WHERE SJLB = ? ORDER BY ZKDJNO, Mey"),
        { voucherKindCode(m_kind) }));
    fetchAllRows(rows);
    ListBrowseDialog dialog(QStringLiteral("Formjfll"), QStringLiteral("经费浏览"), &rows,
        voucherBrowseColumns(m_kind), m_state.settingsFile(), QStringLiteral("TSGCGJZ"),
        QStringLiteral("LLNAME"), this);
    for (const char *money : { "CGJE" })
        dialog.DBGrid1->setItemDelegateForColumn(
            rows.record().indexOf(QLatin1String(money)), new MoneyDelegate(dialog.DBGrid1));
    Interaction::current().exec(dialog);
}

} // namespace lectora
