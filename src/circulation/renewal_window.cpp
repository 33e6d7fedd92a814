/*
 * Runs the renewal counter on RenewalService in one of two modes. In copy mode, a barcode or a
 * title leads to one open loan. In reader mode, a card (typed, scanned or read off an IC card)
 * lists the reader's open loans, which the navigator steps through. m_byReader holds the mode,
 * m_loan the loan that 确认 would renew, and m_list and m_row the reader's list and position.
 * Everything starts disabled except the mode commands. Each mode command enables its own panel,
 * and reset clears the window back to that starting state.
 */
#include "circulation/renewal_window.h"

#include "circulation/counter_window.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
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
constexpr int kRenewalHelpContext = 94006;

} // namespace

RenewalWindow::RenewalWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : CounterWindow(QStringLiteral("Formtsgtsxj"), QStringLiteral("图书续借"), state, db, parent)
    , m_service(db, state)
    , m_cardReader(std::make_unique<CardReader>(state))
{
    setHelpContext(kRenewalHelpContext);
    ToolPanel *tools = toolPanel();
    letTabReachCommands();
    byReaderButton = tools->addCommand(QStringLiteral("查证"), QStringLiteral("SpeedButtoncz"),
        this, &RenewalWindow::byReader, QIcon::fromTheme(QStringLiteral("contact-new")));
    byCopyButton = tools->addCommand(QStringLiteral("查书"), QStringLiteral("SpeedButtonPrint"),
        this, &RenewalWindow::byCopy, QIcon::fromTheme(QStringLiteral("edit-find")));
    icCardButton = tools->addCommand(QStringLiteral("IC卡续借"), QStringLiteral("SpeedButtonicxj"),
        this, &RenewalWindow::readerByIcCard, QIcon::fromTheme(QStringLiteral("media-flash")));
    m_cardReader->offerCommands({ icCardButton }, this);
    addHelpAndCloseButtons(&helpButton, &closeButton);

    copyPanel = new QWidget(this);
    FieldPanel(nullptr, copyPanel, new QFormLayout(copyPanel))
        .add({
            { .caption = "条码号", .edit = &barcodeEdit, .name = "Editcch" },
            { .caption = "索书号", .edit = &callNumberEdit, .name = "DBEdit5", .shown = true },
            { .caption = "书名", .edit = &titleEdit, .name = "Editsm" },
            { .caption = "借书日期", .edit = &lendDateEdit, .name = "DBEdit11", .shown = true },
            { .caption = "应还日期", .edit = &dueDateEdit, .name = "DBEdit7", .shown = true },
            { .caption = "续借日期", .edit = &renewDateEdit, .name = "DBEdit8", .shown = true },
            { .caption = "续借后还书日期",
                .edit = &newDueDateEdit,
                .name = "DBEdit9",
                .shown = true },
        });
    takeBarcodes(barcodeEdit);

    readerPanel = new QWidget(this);
    FieldPanel(nullptr, readerPanel, makeReaderPanel(readerPanel, &photo))
        .add({
            { .caption = "借书证号", .edit = &cardEdit, .name = "MaskEditjsz" },
            { .caption = "姓名", .edit = &readerNameEdit, .name = "DBEdit2", .shown = true },
            { .caption = "类别", .edit = &readerTypeEdit, .name = "DBEdit3", .shown = true },
            { .caption = "部    门", .edit = &departmentEdit, .name = "DBEdit4", .shown = true },
        });
    takeCardNumbers(cardEdit);

    commandPanel = makeNavigatedCommands(
        QStringLiteral("确认(&Y)"), &navigator, &confirmButton, &cancelButton);
    onAction(navigator, &RecordNavigator::moveRequested, this, &RenewalWindow::moveTo);
    // F5 reaches the reader command, F6 the IC-card command, and Escape resets the window as
    // cancel does.
    addCommandKey(this, Qt::Key_F5, byReaderButton);
    addCommandKey(this, Qt::Key_F6, icCardButton);
    bindKey(Qt::Key_Escape, cancelButton, [this] { reset(); });

    layOutSideBySide(copyPanel, readerPanel, commandPanel);
    statusBar = makeStatusPanels(this, 0).bar;
    layout()->addWidget(statusBar);

    onAction(confirmButton, &QPushButton::clicked, this, &RenewalWindow::renew);
    onAction(cancelButton, &QPushButton::clicked, this, &RenewalWindow::reset);
    // Each code is looked up by its Enter alone.
    onEntered(barcodeEdit, [this] { checkBarcode(); });
    onEntered(titleEdit, [this] { checkTitle(); });
    onEntered(cardEdit, [this] { checkCard(); });
    guardShownRecord(confirmButton, { barcodeEdit, titleEdit, cardEdit });

    // At start only the tool-panel commands work; a mode command has to be chosen before any field
    // takes input.
    commandPanel->setEnabled(false);
    copyPanel->setEnabled(false);
    readerPanel->setEnabled(false);
    confirmButton->setEnabled(false);
    cancelButton->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(760, 420);
}

RenewalWindow::~RenewalWindow() = default;

void RenewalWindow::byReader()
{
    // The mode is set before reset because reset leaves it alone. The Enter handlers read it to
    // ignore fields of the other mode.
    m_byReader = true;
    reset();
    readerPanel->setEnabled(true);
    commandPanel->setEnabled(true);
    cancelButton->setEnabled(true);
    cardEdit->setEnabled(true);
    cardEdit->setFocus();
    statusBar->showMessage(QStringLiteral("请输入借书证号，按回车继续"));
    // The mode commands stay off until a renewal or a reset turns them back on.
    byReaderButton->setEnabled(false);
    byCopyButton->setEnabled(false);
}

void RenewalWindow::byCopy()
{
    m_byReader = false;
    reset();
    copyPanel->setEnabled(true);
    commandPanel->setEnabled(true);
    cancelButton->setEnabled(true);
    // Copy mode shows one loan at a time, so the navigator shows no list.
    navigator->setPosition(-1, 0);
    barcodeEdit->setFocus();
    statusBar->showMessage(QStringLiteral("请输入续借书的条码号"));
    byReaderButton->setEnabled(false);
    byCopyButton->setEnabled(false);
}

// Fills both panels from one loan and its reader and arms 确认. The shown due date is YHDATE.
void RenewalWindow::show(const LoanRecord &loan, const ReaderRecord &reader)
{
    m_loan = loan;
    barcodeEdit->setText(loan.TXMBH);
    titleEdit->setText(loan.TITLE);
    callNumberEdit->setText(loan.SSH);
    lendDateEdit->setText(dateText(loan.JSDATE));
    dueDateEdit->setText(dateText(loan.YHDATE));
    renewDateEdit->clear();
    newDueDateEdit->clear();
    cardEdit->setText(reader.ZJNO);
    readerNameEdit->setText(reader.READNAME);
    readerTypeEdit->setText(reader.READLX);
    departmentEdit->setText(reader.BMNAME);
    showPhoto(photo, reader.ZP);
    confirmButton->setEnabled(true);
    recordShown();
    cancelButton->setEnabled(true);
    confirmButton->setFocus();
}

void RenewalWindow::refuseOverdue(const QString &message)
{
    // The whole window is reset after the message, so the operator must choose a mode again.
    showMessage(this, message, MessageIcon::Information);
    reset();
}

void RenewalWindow::checkBarcode()
{
    const QString typed = barcodeEdit->text().trimmed();
    if (typed.isEmpty()) {
        // Enter on an empty field walks on to the title, to find the copy by it.
        if (copyPanel->isEnabled())
            titleEdit->setFocus();
        return;
    }
    // In reader mode the barcode field only shows the listed loan, so Enter there looks nothing
    // up.
    if (m_byReader)
        return;
    const RenewalLoan found = m_service.lookupByBarcode(typed);
    // No loan covers both a refused code reading and a copy with no open loan. An overdue loan has
    // loan.found set and goes on to showFound.
    if (!found.loan.found) {
        refuseTyped(barcodeEdit, found.message);
        return;
    }
    showFound(found);
}

void RenewalWindow::showFound(const RenewalLoan &found)
{
    // A failed result that still holds a loan is overdue: the message is shown and the window
    // resets.
    if (found.ok)
        show(found.loan, found.reader);
    else
        refuseOverdue(found.message);
}

void RenewalWindow::checkTitle()
{
    const QString typed = titleEdit->text().trimmed();
    // Enter on the title already shown for the current loan does not search again.
    if (typed.isEmpty() || m_byReader || (m_loan.found && typed == m_loan.TITLE))
        return;
    const QList<LoanRecord> loans = m_service.loansByTitle(typed);
    const int row = pickOpenLoan(loans);
    // A negative row is treated as no such book: the title is cleared for another try.
    if (row < 0) {
        showMessage(this, QStringLiteral("该书不存在！"), MessageIcon::Information);
        titleEdit->clear();
        titleEdit->setFocus();
        return;
    }
    // The chosen loan is looked up again by its barcode, so it is read fresh and checked for
    // overdue like a scanned one.
    const RenewalLoan found = m_service.lookupOpenLoan(loans.at(row).TXMBH);
    showFound(found);
}

void RenewalWindow::checkCard()
{
    const QString typed = cardEdit->text().trimmed();
    if (typed.isEmpty() || !m_byReader)
        return;
    const auto found = m_service.lookupReader(typed);
    if (!found.ok) {
        refuseTyped(cardEdit, found.message);
        return;
    }
    // The field shows the card number as the service returned it, which may differ from what was
    // typed.
    cardEdit->setText(found.card);
    m_list = found.loans;
    readerNameEdit->setText(found.reader.READNAME);
    readerTypeEdit->setText(found.reader.READLX);
    departmentEdit->setText(found.reader.BMNAME);
    showPhoto(photo, found.reader.ZP);
    cancelButton->setEnabled(true);
    confirmButton->setEnabled(true);
    confirmButton->setFocus();
    // Locking the card field makes judgesScans true, so later scans choose loans in the list.
    cardEdit->setEnabled(false);
    // With an empty list moveTo returns at once and no loan is shown.
    moveTo(0);
}

void RenewalWindow::readerByIcCard()
{
    // An empty number means no holder was read, and nothing changes.
    const QString card = icCardHolder(*m_cardReader);
    if (card.isEmpty())
        return;
    // His card number, then on as if it had been typed in reader mode.
    byReader();
    cardEdit->setText(card);
    checkCard();
}

void RenewalWindow::moveTo(int row)
{
    if (m_list.isEmpty())
        return;
    // The row is clamped to the list; for example, row 5 in a three-loan list becomes 2.
    m_row = qBound(0, row, int(m_list.size()) - 1);
    navigator->setPosition(m_row, int(m_list.size()));
    const LoanRecord &loan = m_list.at(m_row);
    m_loan = loan;
    barcodeEdit->setText(loan.TXMBH);
    titleEdit->setText(loan.TITLE);
    callNumberEdit->setText(loan.SSH);
    lendDateEdit->setText(dateText(loan.JSDATE));
    dueDateEdit->setText(dateText(loan.YHDATE));
    renewDateEdit->clear();
    newDueDateEdit->clear();
    // A loan chosen in the list, the same one again included, may be renewed.
    confirmButton->setEnabled(true);
    recordShown();
}

void RenewalWindow::renew()
{
    // With no loan shown there is nothing to renew.
    if (!m_loan.found)
        return;
    const RenewalOutcome outcome = m_service.renew(m_loan);
    // A missing loan with a message means it was returned since it was shown, so it is dropped.
    // With no message the call ends silently.
    if (!outcome.loan.found) {
        if (outcome.message.isEmpty())
            return;
        showMessage(this, outcome.message, MessageIcon::Information);
        dropGoneLoan();
        return;
    }
    if (!outcome.ok) {
        refuseOverdue(outcome.message);
        return;
    }
    // The old dates are shown beside the new ones. The old due date here is HSDATE.
    lendDateEdit->setText(dateText(outcome.loan.JSDATE));
    dueDateEdit->setText(dateText(outcome.loan.HSDATE));
    renewDateEdit->setText(dateText(outcome.newLendDate));
    newDueDateEdit->setText(dateText(outcome.newDueDate));
    // The copy panel is closed, so in copy mode another barcode needs a mode command first.
    copyPanel->setEnabled(false);
    if (m_byReader) {
        // The list is read again so it shows the renewed dates, and the position is kept.
        m_list = openLoansOfReader(m_db, cardEdit->text());
        navigator->setPosition(m_row, int(m_list.size()));
        // The row as it now stands, for a second renewal of it.
        if (m_row >= 0 && m_row < m_list.size())
            m_loan = m_list.at(m_row);
        // The loan is renewed: 确认 waits for a fresh choice of a loan in the list, so a
        // stray Enter cannot renew it twice, and the card field waits for the next
        // reader's card (his number shown, replaced by the scan).
        confirmButton->setEnabled(false);
        cardEdit->setEnabled(true);
        cardEdit->setFocus();
        cardEdit->selectAll();
        showMessage(this, QStringLiteral("续借书成功！"), MessageIcon::Information);
    } else {
        // In copy mode the renewed loan stays on screen but cannot be confirmed again.
        confirmButton->setEnabled(false);
        statusBar->showMessage(QStringLiteral("该书已续借"));
    }
    byReaderButton->setEnabled(true);
    byCopyButton->setEnabled(true);
    cancelButton->setEnabled(false);
}

QLineEdit *RenewalWindow::scanField() const
{
    // The card field takes scans only while it is enabled, and the barcode field only while the
    // copy panel is enabled. Otherwise null means a scan has no field to go to.
    if (m_byReader)
        return readerPanel->isEnabled() && cardEdit->isEnabled() ? cardEdit : nullptr;
    return copyPanel->isEnabled() ? barcodeEdit : nullptr;
}

void RenewalWindow::dropGoneLoan()
{
    // The loan is forgotten first, so 确认 cannot act on it while the list is rebuilt.
    m_loan = {};
    confirmButton->setEnabled(false);
    for (QLineEdit *e : { barcodeEdit, titleEdit, callNumberEdit, lendDateEdit, dueDateEdit,
             renewDateEdit, newDueDateEdit })
        e->clear();
    if (!m_byReader) {
        barcodeEdit->setFocus();
        return;
    }
    // The reader's list as it now stands, without the loan gone.
    m_list = openLoansOfReader(m_db, cardEdit->text());
    if (m_list.isEmpty()) {
        navigator->setPosition(-1, 0);
        return;
    }
    // The position is kept but clamped. For example, row 2 in a list now two long becomes row 1.
    moveTo(qMin(m_row, int(m_list.size()) - 1));
    confirmButton->setFocus();
}

bool RenewalWindow::judgesScans() const
{
    // Scans pick loans only in reader mode, with a list loaded and the card field locked.
    return m_byReader && !m_list.isEmpty() && !cardEdit->isEnabled();
}

void RenewalWindow::takeScan(const QString &scan)
{
    const int row = scannedLoan(scan, m_list);
    // A scan that matches no listed loan is ignored.
    if (row < 0)
        return;
    moveTo(row);
    confirmButton->setFocus();
}

void RenewalWindow::reset()
{
    // The mode is kept; only the mode commands choose it.
    m_loan = {};
    m_list.clear();
    m_row = -1;
    navigator->setPosition(-1, 0);
    for (QLineEdit *e :
        { barcodeEdit, titleEdit, cardEdit, callNumberEdit, lendDateEdit, dueDateEdit,
            renewDateEdit, newDueDateEdit, readerNameEdit, readerTypeEdit, departmentEdit })
        e->clear();
    photo->clear();
    commandPanel->setEnabled(false);
    copyPanel->setEnabled(false);
    readerPanel->setEnabled(false);
    confirmButton->setEnabled(false);
    cancelButton->setEnabled(false);
    byReaderButton->setEnabled(true);
    byCopyButton->setEnabled(true);
}

} // namespace lectora
