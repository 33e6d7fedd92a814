/*
 * The return counter's window: the operator opens copy mode (F12) or reader mode (F11), finds an
 * open loan by barcode, title, card number or IC card, sees what it costs and confirms to close
 * it. Lookups and the return itself go to ReturningService. The window keeps the shown loan in
 * m_loan, the reader's open loans in m_list with the current index m_row, and his card in m_card.
 * show() fills every box from one LoanToReturn and enables 确定, and returnLoan hands the shown
 * charge back so that only a figure the operator saw is stored. The panels start disabled and open
 * only through byCopy or byReader, and checkBarcode, checkTitle and checkCard each return at once
 * unless m_mode matches their mode.
 */
#include "circulation/returning_window.h"

#include "circulation/counter_window.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/button_menu.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolButton>

namespace lectora {

namespace {
constexpr int kReturningHelpContext = 94005;

} // namespace

// The fine rate is read once, while the window is built; fineRateOrThrow throws OperatorError when
// the cqfk value is no number, so the window is never built.
ReturningWindow::ReturningWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : CounterWindow(QStringLiteral("Formtsgdzhs"), QStringLiteral("读者还书"), state, db, parent)
    , m_service(db, state, fineRateOrThrow(state, QStringLiteral("cqfk")))
    , m_cardReader(std::make_unique<CardReader>(state))
{
    setHelpContext(kReturningHelpContext);
    ToolPanel *tools = toolPanel();
    letTabReachCommands();
    byReaderButton = tools->addCommand(QStringLiteral("查证"), QStringLiteral("SpeedButtoncz"),
        this, &ReturningWindow::byReader, QIcon::fromTheme(QStringLiteral("contact-new")));
    byCopyButton = tools->addCommand(QStringLiteral("查书"), QStringLiteral("SpeedButtonhs"), this,
        &ReturningWindow::byCopy, QIcon::fromTheme(QStringLiteral("edit-find")));
    icCardButton = tools->addCommand(QStringLiteral("IC卡还书"), QStringLiteral("SpeedButton1"),
        this, &ReturningWindow::readerByIcCard, QIcon::fromTheme(QStringLiteral("media-flash")));
    icCardButton->setToolTip(QStringLiteral("IC卡借书"));
    m_cardReader->offerCommands({ icCardButton }, this);
    addHelpAndCloseButtons(&helpButton, &closeButton);
    // Checkable so the toolbar shows the active mode; byCopy and byReader each check their own
    // button and uncheck the other, and reset unchecks both.
    byReaderButton->setCheckable(true);
    byCopyButton->setCheckable(true);

    buildCopyPanel();
    buildReaderPanel();
    commandPanel = makeNavigatedCommands(
        QStringLiteral("确定(&Y)"), &navigator, &confirmButton, &cancelButton);
    // The navigator's requests go through moveTo, which clamps the row and reads the loan afresh.
    onAction(navigator, &RecordNavigator::moveRequested, this, &ReturningWindow::moveTo);
    addCommandKey(this, Qt::Key_F11, byReaderButton);
    addCommandKey(this, Qt::Key_F12, byCopyButton);
    // Escape in the command panel drops the shown loan and closes every panel, as 取消 does.
    bindKey(Qt::Key_Escape, commandPanel, [this] { reset(); });

    layOutSideBySide(copyPanel, readerPanel, commandPanel);
    buildStatusBar();
    wireScans();
    popupMenu = addButtonMenu(this, QStringLiteral("PopupMenu1"),
        { { byReaderButton, QStringLiteral("NCZ"), QKeySequence(Qt::Key_F11) },
            { byCopyButton, QStringLiteral("NCS"), QKeySequence(Qt::Key_F12) },
            { icCardButton, QStringLiteral("NIC") }, {},
            { helpButton, QStringLiteral("NHELP"), QKeySequence(Qt::Key_F1) },
            { closeButton, QStringLiteral("NEXIT") } });

    // Nothing can be typed or confirmed until a mode is chosen, and 确定 stays off until show() puts
    // a loan on screen.
    commandPanel->setEnabled(false);
    copyPanel->setEnabled(false);
    readerPanel->setEnabled(false);
    confirmButton->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(760, 460);
}

// The copy returned and what its loan costs.
void ReturningWindow::buildCopyPanel()
{
    copyPanel = new QWidget(this);
    FieldPanel(nullptr, copyPanel, new QFormLayout(copyPanel))
        .add({
            { .caption = "条码号", .edit = &barcodeEdit, .name = "Editcch" },
            { .caption = "索书号", .edit = &callNumberEdit, .name = "DBEditssh", .shown = true },
            { .caption = "书  名", .edit = &titleEdit, .name = "Editsm" },
            { .caption = "出版者", .edit = &publisherEdit, .name = "DBEditcb", .shown = true },
            { .caption = "借书日期", .edit = &lendDateEdit, .name = "DBEditjsrq", .shown = true },
            { .caption = "还书日期", .edit = &dueDateEdit, .name = "DBEdithsrq", .shown = true },
            { .caption = "超  期 (天)",
                .edit = &overdueDaysEdit,
                .name = "DBEditcq",
                .shown = true },
            { .caption = "金  额 (元)", .edit = &chargeEdit, .name = "DBEdityfk", .shown = true },
            { .caption = "单价", .edit = &priceEdit, .name = "DBEdit2", .shown = true },
        });
    takeBarcodes(barcodeEdit);
}

// The reader who borrowed it.
void ReturningWindow::buildReaderPanel()
{
    readerPanel = new QWidget(this);
    FieldPanel(nullptr, readerPanel, makeReaderPanel(readerPanel, &photo))
        .add({
            { .caption = "借书证号", .edit = &cardEdit, .name = "maskedit1" },
            { .caption = "姓名", .edit = &readerNameEdit, .name = "DBEditname", .shown = true },
            { .caption = "读者类型", .edit = &readerTypeEdit, .name = "DBEdit3", .shown = true },
            { .caption = "部门", .edit = &departmentEdit, .name = "DBEditbmnm", .shown = true },
            { .caption = "允许借书 (本)",
                .edit = &allowedCountEdit,
                .name = "DBEdit1",
                .shown = true },
            { .caption = "现已借书 (本)",
                .edit = &heldCountEdit,
                .name = "Editxyjs",
                .shown = true },
        });
    takeCardNumbers(cardEdit);
}

void ReturningWindow::buildStatusBar()
{
    const AppState &state = m_state;
    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    // The date label is set only here, so it shows the working date as it stood when the window
    // was built.
    statusDate = new QLabel(dateText(state.WorkDate), statusBar);
    statusDate->setFixedWidth(150);
    statusWork = new QLabel(statusBar);
    statusWork->setMinimumWidth(50);
    // Permanent panels: a status message is drawn over the status bar's ordinary
    // panels, so those would be hidden or overlapped by every message.
    statusBar->addPermanentWidget(statusWork);
    statusBar->addPermanentWidget(statusDate);
    layout()->addWidget(statusBar);
}

void ReturningWindow::wireScans()
{
    onAction(confirmButton, &QPushButton::clicked, this, &ReturningWindow::returnLoan);
    onAction(cancelButton, &QPushButton::clicked, this, &ReturningWindow::reset);
    // Each code is looked up by its Enter alone; an empty one walks on to the title.
    onEntered(barcodeEdit, [this] {
        if (barcodeEdit->text().trimmed().isEmpty())
            titleEdit->setFocus();
        else
            checkBarcode();
    });
    onEntered(titleEdit, [this] {
        // Focus goes to 取消 before the lookup; if a loan is found, show() moves it on to 确定.
        if (!confirmButton->isEnabled())
            cancelButton->setFocus();
        checkTitle();
    });
    onEntered(cardEdit, [this] { checkCard(); });
    guardShownRecord(confirmButton, { barcodeEdit, titleEdit, cardEdit });
}

ReturningWindow::~ReturningWindow() = default;

void ReturningWindow::byCopy()
{
    m_mode = ReturnMode::ByCopy;
    byCopyButton->setChecked(true);
    byReaderButton->setChecked(false);
    copyPanel->setEnabled(true);
    commandPanel->setEnabled(true);
    // With m_loan emptied, returnLoan returns at once until a copy is found in this mode.
    clearLoan();
    m_list.clear();
    m_row = -1;
    barcodeEdit->clear();
    titleEdit->clear();
    heldCountEdit->clear();
    navigator->setPosition(-1, 0);
    barcodeEdit->setFocus();
    statusBar->showMessage(QStringLiteral("请输入条码号或书名，按回车继续"));
}

void ReturningWindow::byReader()
{
    m_mode = ReturnMode::ByReader;
    byReaderButton->setChecked(true);
    byCopyButton->setChecked(false);
    readerPanel->setEnabled(true);
    commandPanel->setEnabled(true);
    cardEdit->setEnabled(true);
    cardEdit->setFocus();
    statusBar->showMessage(QStringLiteral("请输入借书证号，按回车继续"));
}

void ReturningWindow::clearLoan()
{
    // Barcode, title, card and held count are left to the callers, which clear them only when the
    // reader goes too.
    for (QLineEdit *e :
        { callNumberEdit, publisherEdit, lendDateEdit, dueDateEdit, overdueDaysEdit, chargeEdit,
            priceEdit, readerNameEdit, readerTypeEdit, departmentEdit, allowedCountEdit })
        e->clear();
    // The photo is the reader's shown in the boxes just cleared.
    photo->clear();
    m_loan = {};
}

void ReturningWindow::show(const LoanToReturn &loan)
{
    // The charge kept here is what returnLoan passes back as the charge the operator saw.
    m_loan = loan;
    statusWork->setText(QStringLiteral("正在计算费用，请稍候......"));
    callNumberEdit->setText(loan.loan.SSH);
    publisherEdit->setText(loan.CBZ);
    lendDateEdit->setText(dateText(loan.loan.JSDATE));
    dueDateEdit->setText(dateText(loan.loan.HSDATE));
    overdueDaysEdit->setText(QString::number(loan.charge.days));
    chargeEdit->setText(moneyText(loan.charge.amount));
    priceEdit->setText(moneyText(loan.HDFS));
    readerNameEdit->setText(loan.reader.READNAME);
    readerTypeEdit->setText(loan.reader.READLX);
    departmentEdit->setText(loan.reader.BMNAME);
    allowedCountEdit->setText(QString::number(loan.LT_SUM));
    heldCountEdit->setText(QString::number(loan.openLoanCount));
    // The typed boxes are overwritten with the loan's own values, so the title box then equals
    // m_loan.loan.TITLE, and checkTitle skips a second Enter on it.
    barcodeEdit->setText(loan.loan.TXMBH);
    titleEdit->setText(loan.loan.TITLE);
    cardEdit->setText(loan.loan.ZJNO);
    showPhoto(photo, loan.reader.ZP);
    // The fee is on the screen now; the text would say it is still being worked out.
    statusWork->clear();
    cancelButton->setEnabled(true);
    confirmButton->setEnabled(true);
    recordShown();
    confirmButton->setFocus();
}

void ReturningWindow::checkBarcode()
{
    const QString typed = barcodeEdit->text().trimmed();
    if (typed.isEmpty() || m_mode != ReturnMode::ByCopy)
        return;
    const LoanToReturn loan = m_service.lookupByBarcode(typed);
    if (!loan.ok) {
        refuseTyped(barcodeEdit, loan.message);
        return;
    }
    show(loan);
}

void ReturningWindow::checkTitle()
{
    const QString typed = titleEdit->text().trimmed();
    // The same title as the loan on screen is not looked up again, so Enter on the filled box does
    // not reopen the pick.
    if (typed.isEmpty() || m_mode != ReturnMode::ByCopy
        || (m_loan.ok && typed == m_loan.loan.TITLE))
        return;
    const QList<LoanRecord> loans = m_service.loansByTitle(typed);
    // A row below zero is told as 该书不存在, whether nothing matched or nothing was picked.
    const int row = pickOpenLoan(loans);
    if (row < 0) {
        showMessage(this, QStringLiteral("该书不存在！"), MessageIcon::Information);
        titleEdit->setFocus();
        return;
    }
    // The picked row is read again through its barcode so that the loan is as it stands now;
    // lookupLoan refuses it when it is no longer found or is already returned.
    const LoanToReturn loan = m_service.lookupLoan(findOpenLoanOfCopy(m_db, loans.at(row).TXMBH));
    if (!loan.ok) {
        showMessage(this, loan.message, MessageIcon::Information);
        titleEdit->setFocus();
        return;
    }
    show(loan);
}

void ReturningWindow::checkCard()
{
    const QString typed = cardEdit->text().trimmed();
    if (typed.isEmpty() || m_mode != ReturnMode::ByReader)
        return;
    const auto found = m_service.lookupReader(typed);
    // An unknown card is refused in its box; a known reader without open loans gets the message
    // and the whole window is reset.
    if (!found.reader.found) {
        refuseTyped(cardEdit, found.message);
        return;
    }
    // The box then shows the card number as lookupReader gives it back in found.card.
    cardEdit->setText(found.card);
    if (!found.ok) {
        showMessage(this, found.message, MessageIcon::Information);
        reset();
        return;
    }
    m_card = found.card;
    m_list = found.loans;
    moveTo(0);
    // With the card box locked, scanField gives no field in reader mode and judgesScans turns
    // true, so scans then pick among his loans.
    cardEdit->setEnabled(false);
}

void ReturningWindow::readerByIcCard()
{
    const QString card = icCardHolder(*m_cardReader);
    // No card was read: the box is cleared and the mode is left unchanged.
    if (card.isEmpty()) {
        cardEdit->clear();
        return;
    }
    // His card number, then on as if it had been typed in reader mode.
    byReader();
    cardEdit->setText(card);
    checkCard();
}

void ReturningWindow::moveTo(int row)
{
    if (m_list.isEmpty())
        return;
    // Clamped to the list: row 5 in a list of 3 becomes 2, and -1 becomes 0.
    m_row = qBound(0, row, int(m_list.size()) - 1);
    navigator->setPosition(m_row, int(m_list.size()));
    // The loan is read again by its key on every move, so its days and fee are counted on the
    // working date at that moment.
    show(m_service.lookupLoan(findLoan(m_db, m_list.at(m_row).LTSJH)));
}

void ReturningWindow::returnLoan()
{
    if (!m_loan.ok)
        return;
    ReturnOutcome outcome;
    try {
        // The charge on screen goes with the return; the service stores it, or stores nothing and
        // reports a changed figure.
        outcome = m_service.returnLoan(m_loan.loan.LTSJH, m_mode, m_loan.charge, this);
    } catch (const DbError &) {
        // The guarded action tells why; the status bar keeps the counter's own words.
        statusBar->showMessage(returnFailedStatus(m_mode));
        throw;
    }
    if (!outcome.status.isEmpty())
        statusBar->showMessage(outcome.status);
    // Nothing was written; the new days and amount replace the shown ones and become the charge
    // the next 确定 passes.
    if (outcome.changed) {
        // The new figure on the screen; 确定 asks for it again.
        m_loan.charge = outcome.charge;
        overdueDaysEdit->setText(QString::number(outcome.charge.days));
        chargeEdit->setText(moneyText(outcome.charge.amount));
        confirmButton->setFocus();
        return;
    }
    if (m_mode == ReturnMode::ByCopy) {
        // A loan returned elsewhere is off the screen as one returned here.
        if (!outcome.done && !outcome.gone)
            return;
        confirmButton->setEnabled(false);
        // The reader goes with the loan: his boxes, photo, count and card number.
        clearLoan();
        heldCountEdit->clear();
        barcodeEdit->clear();
        cardEdit->clear();
        titleEdit->clear();
        barcodeEdit->setFocus();
        return;
    }
    // By reader: stay on him and move to his next open loan.
    m_list = openLoansOfReader(m_db, m_card);
    heldCountEdit->setText(QString::number(m_list.size()));
    if (m_list.isEmpty()) {
        navigator->setPosition(-1, 0);
        clearLoan();
        barcodeEdit->clear();
        titleEdit->clear();
        confirmButton->setEnabled(false);
        return;
    }
    // m_row still points where the closed loan was, so the next loan moves into that place; after
    // closing the last of three (row 2), the list holds two and the row becomes 1.
    moveTo(qMin(m_row, int(m_list.size()) - 1));
}

QLineEdit *ReturningWindow::scanField() const
{
    // A field that is closed to input gives no scan field, so a scan is then not taken as typed
    // text.
    if (m_mode == ReturnMode::ByReader)
        return readerPanel->isEnabled() && cardEdit->isEnabled() ? cardEdit : nullptr;
    return copyPanel->isEnabled() ? barcodeEdit : nullptr;
}

bool ReturningWindow::judgesScans() const
{
    // True only while his loans are listed and his card box is locked, after a successful
    // checkCard.
    return m_mode == ReturnMode::ByReader && !m_list.isEmpty() && !cardEdit->isEnabled();
}

void ReturningWindow::takeScan(const QString &scan)
{
    // A scan that matches none of the listed loans gives a row below zero and is ignored.
    const int row = scannedLoan(scan, m_list);
    if (row >= 0)
        moveTo(row);
}

void ReturningWindow::reset()
{
    // With every panel disabled, scanField gives no field in either mode until byCopy or byReader
    // opens one again.
    commandPanel->setEnabled(false);
    copyPanel->setEnabled(false);
    readerPanel->setEnabled(false);
    clearLoan();
    m_list.clear();
    m_row = -1;
    navigator->setPosition(-1, 0);
    barcodeEdit->clear();
    titleEdit->clear();
    heldCountEdit->clear();
    cardEdit->clear();
    confirmButton->setEnabled(false);
    byReaderButton->setChecked(false);
    byCopyButton->setChecked(false);
}

} // namespace lectora
