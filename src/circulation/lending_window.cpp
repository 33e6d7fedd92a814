/*
 * Runs the lending counter window on top of LendingService. The 借书 command (F5) opens the card
 * field, while the IC card command (F6) reads the reader from the card; checkReader fills m_reader
 * and opens the copy panel. A copy is named by a barcode (checkBarcode) or, with an empty barcode,
 * by a title search and pick (checkTitle); either fills m_copy and enables confirm. Confirming
 * runs recordLoan, which posts the loan through lend() and keeps the reader for further copies
 * until his limit. Cancel and Esc run reset, which clears both records and every field.
 */
#include "circulation/lending_window.h"

#include "circulation/circulation_list_dialog.h"
#include "shell/guarded_action.h"

#include "circulation/ic_card_counter.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/field_panel.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace lectora {

namespace {
constexpr int kLendingHelpContext = 94004;

// The rows of a pick or a list, living for that one dialog.
std::unique_ptr<QStandardItemModel> rowsModel(
    const QStringList &headers, const QList<QStringList> &rows)
{
    auto model = std::make_unique<QStandardItemModel>(int(rows.size()), int(headers.size()));
    model->setHorizontalHeaderLabels(headers);
    // value(c) gives an empty string past a row's end, so a short row gets blank cells, and fields
    // beyond the headers are never shown.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c)
            model->setItem(r, c, new QStandardItem(rows.at(r).value(c)));
    // The caller owns the model and keeps it alive while the dialog showing it runs.
    return model;
}
} // namespace

LendingWindow::LendingWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : CounterWindow(QStringLiteral("Formtsgdzjs"), QStringLiteral("读者借书"), state, db, parent)
    , m_service(db, state)
    , m_cardReader(std::make_unique<CardReader>(state))
{
    setHelpContext(kLendingHelpContext);
    ToolPanel *tools = toolPanel();
    letTabReachCommands();
    lendButton = tools->addCommand(QStringLiteral("借书"), QStringLiteral("SpeedButtonjs"), this,
        &LendingWindow::startReader, QIcon::fromTheme(QStringLiteral("go-next")));
    icCardButton = tools->addCommand(QStringLiteral("IC卡借书"), QStringLiteral("SpeedButtonicjs"),
        this, &LendingWindow::readerByIcCard, QIcon::fromTheme(QStringLiteral("media-flash")));
    loansButton = tools->addCommand(QStringLiteral("信息"), QStringLiteral("SpeedButtonbwinfo"),
        this, &LendingWindow::listLoans, QIcon::fromTheme(QStringLiteral("document-properties")));
    loansButton->setToolTip(QStringLiteral("读者借书清单"));
    feesButton = tools->addCommand(QStringLiteral("费用"), QStringLiteral("SpeedButtonmyinfo"),
        this, &LendingWindow::listFees, QIcon::fromTheme(QStringLiteral("accessories-calculator")));
    addHelpAndCloseButtons(&helpButton, &closeButton);
    m_cardReader->offerCommands({ icCardButton }, this);

    buildReaderPanel();
    buildCopyPanel();
    auto *buttons = new QHBoxLayout;
    addConfirmButtons(this, buttons, QStringLiteral("确定(&Y)"), &confirmButton, &cancelButton);
    addCommandKey(this, Qt::Key_F5, lendButton);
    addCommandKey(this, Qt::Key_F6, icCardButton);
    // Esc runs reset, the same clearing the cancel button does.
    bindKey(Qt::Key_Escape, cancelButton, [this] { reset(); });

    body()->addWidget(readerPanel);
    body()->addWidget(copyPanel);
    body()->addLayout(buttons);
    statusBar = makeStatusPanels(this, 0).bar;
    layout()->addWidget(statusBar);

    // wireScans connects the edits and the confirm and cancel buttons made above, so it must come
    // after the panels and addConfirmButtons.
    wireScans();
    // The window opens idle: nothing can be typed or confirmed until a command starts a reader.
    loansButton->setEnabled(false);
    feesButton->setEnabled(false);
    readerPanel->setEnabled(false);
    copyPanel->setEnabled(false);
    confirmButton->setEnabled(false);
    cancelButton->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(560, 560);
}

// The reader of the card: name, kind, department and what he may still borrow.
void LendingWindow::buildReaderPanel()
{
    readerPanel = new QWidget(this);
    readerPanel->setObjectName(QStringLiteral("Panel4"));
    FieldPanel fields(nullptr, readerPanel, makeReaderPanel(readerPanel, &photo));
    // The counts row is made inside add(), while `fields` is still alive, so makeCountsRow can
    // take its two edits from the same panel.
    fields.add({
        { .caption = "证件号码", .edit = &cardEdit, .name = "Editjszh" },
        { .caption = "姓名", .edit = &readerNameEdit, .name = "DBEdit1", .shown = true },
        { .caption = "类别", .edit = &readerTypeEdit, .name = "DBEdit2", .shown = true },
        { .caption = "部门", .edit = &departmentEdit, .name = "DBEdit3", .shown = true },
        { .caption = "允许借书",
            .make = [&](QWidget *parent) { return makeCountsRow(fields, parent); } },
    });
    takeCardNumbers(cardEdit);
}

// "允许借书 [n] 本 现已借书 [m] 本": the reader's limit and his open loans on one row.
QWidget *LendingWindow::makeCountsRow(FieldPanel &fields, QWidget *parent)
{
    auto *counts = new QWidget(parent);
    auto *row = new QHBoxLayout(counts);
    row->setContentsMargins(0, 0, 0, 0);
    allowedCountEdit = fields.line({ .name = "DBEdit4", .shown = true });
    heldCountEdit = fields.line({ .name = "Editjsbs", .shown = true });
    row->addWidget(allowedCountEdit);
    row->addWidget(new QLabel(QStringLiteral("本"), counts));
    row->addWidget(new QLabel(QStringLiteral("现已借书"), counts));
    row->addWidget(heldCountEdit);
    row->addWidget(new QLabel(QStringLiteral("本"), counts));
    return counts;
}

// The copy of the barcode and the loan it would make.
void LendingWindow::buildCopyPanel()
{
    copyPanel = new QWidget(this);
    copyPanel->setObjectName(QStringLiteral("Panel3"));
    FieldPanel(nullptr, copyPanel, new QFormLayout(copyPanel))
        .add({
            { .caption = "条码号", .edit = &barcodeEdit, .name = "Editcch" },
            { .caption = "书名", .edit = &titleEdit, .name = "Edittstm" },
            { .caption = "索书号", .edit = &callNumberEdit, .name = "DBEdit5", .shown = true },
            { .caption = "借书日期", .edit = &lendDateEdit, .name = "DBEdit11", .shown = true },
            { .caption = "应还日期", .edit = &dueDateEdit, .name = "DBEdit7", .shown = true },
            { .caption = "图书分类", .edit = &classNumberEdit, .name = "DBEdit8", .shown = true },
            { .caption = "馆藏总数", .edit = &copiesEdit, .name = "DBEdit9", .shown = true },
            { .caption = "出版者", .edit = &publisherEdit, .name = "DBEdit6", .shown = true },
        });
    takeBarcodes(barcodeEdit);
}

void LendingWindow::wireScans()
{
    onAction(confirmButton, &QPushButton::clicked, this, &LendingWindow::recordLoan);
    onAction(cancelButton, &QPushButton::clicked, this, &LendingWindow::reset);
    // Enter ends each scan: the card, then the barcode, each looked up by its Enter alone.
    onEntered(cardEdit, [this] {
        copyPanel->setEnabled(true);
        titleEdit->clear();
        checkReader();
    });
    // Tab ends a card too, even when no other field can take the focus (the copy panel
    // is disabled until a reader is accepted), which would leave the field unchecked.
    cardEdit->installEventFilter(this);
    onEntered(barcodeEdit, [this] {
        copyPanel->setEnabled(true);
        if (!barcodeEdit->text().trimmed().isEmpty()) {
            checkBarcode();
            return;
        }
        // No code: the copy is found by a piece of its title.
        titleEdit->clear();
        titleEdit->setFocus();
    });
    onAction(barcodeEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Once the typed code reaches the barcode length, say 8 characters with BarcodeLength 8,
        // the lend date shows the work date and the previous due date is cleared until the check
        // fills it.
        if (text.trimmed().size() == m_state.BarcodeLength) {
            lendDateEdit->setText(dateText(m_state.WorkDate));
            dueDateEdit->clear();
        }
    });
    onEntered(titleEdit, [this] {
        copyPanel->setEnabled(true);
        cancelButton->setEnabled(true);
        // With no copy ready to confirm, the focus leaves the title field before the pick opens;
        // checkTitle moves it on to confirm or back to the title by its outcome, and leaves it on
        // cancel when it returns early.
        if (!confirmButton->isEnabled())
            cancelButton->setFocus();
        checkTitle();
    });
    guardShownRecord(confirmButton, { cardEdit, barcodeEdit, titleEdit });
}

LendingWindow::~LendingWindow() = default;

bool LendingWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cardEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // m_cardChecks rises only when checkReader gets past its empty-card test, so an empty
            // field leaves the count unchanged and its Tab moves on as usual.
            const int before = m_cardChecks;
            runAction(this, [this] { checkReader(); }); // told as the Enter key's check is
            // A card looked up has put the focus where the counter goes on: the copy's
            // field, or the card's own again for the next card. The Tab goes no further.
            if (m_cardChecks != before)
                return true;
        }
    }
    return CounterWindow::eventFilter(watched, event);
}

void LendingWindow::startReader()
{
    loansButton->setEnabled(false);
    feesButton->setEnabled(false);
    photo->clear();
    readerPanel->setEnabled(true);
    showReader(false);
    // With m_reader emptied, checkBarcode and checkTitle do nothing until a new card is accepted.
    m_reader = {};
    cardEdit->clear();
    cardEdit->setEnabled(true);
    cardEdit->setFocus();
}

void LendingWindow::readerByIcCard()
{
    // A card refused leaves no reader ready to lend: the one shown before goes.
    const QString cardNumber = m_cardReader->readCard(this);
    if (cardNumber == QLatin1String("0")) {
        reset(); // no usable card; the operator has been told why
        return;
    }
    const LendingReader reader = lendingReaderByIcCard(m_db, cardNumber);
    using Refusal = LendingReader::Refusal;
    // Every refusal but OverLimit drops the session; a reader at his total limit is still shown
    // with his loan count before the window goes idle.
    if (!reader.ok && reader.refusal != Refusal::OverLimit) {
        showMessage(this, reader.message, MessageIcon::Information);
        reset();
        return;
    }
    m_reader = reader;
    // The copy checked for the previous reader is dropped, so it cannot be confirmed for this one.
    m_copy = {};
    cardEdit->setText(m_reader.card);
    heldCountEdit->setText(QString::number(m_reader.openLoanCount));
    showReader(true);
    if (!m_reader.ok) {
        // Already at his total limit: back to idle.
        showMessage(this, m_reader.message, MessageIcon::Information);
        endReader();
        return;
    }
    copyPanel->setEnabled(true);
    barcodeEdit->setFocus();
}

// Closes and clears the reader and copy inputs but keeps m_reader, m_copy, the title and the loans
// and fees buttons as they are; endReader also drops m_reader, and reset clears everything.
void LendingWindow::backToIdle()
{
    confirmButton->setEnabled(false);
    cancelButton->setEnabled(false);
    copyPanel->setEnabled(false);
    readerPanel->setEnabled(false);
    showReader(false);
    heldCountEdit->clear();
    cardEdit->clear();
    barcodeEdit->clear();
}

void LendingWindow::endReader()
{
    backToIdle();
    m_reader = {};
}

// With shown false the name, type, department, limit and photo are blanked; the card and
// held-count fields are left to the callers.
void LendingWindow::showReader(bool shown)
{
    readerNameEdit->setText(shown ? m_reader.reader.READNAME : QString());
    readerTypeEdit->setText(shown ? m_reader.reader.READLX : QString());
    departmentEdit->setText(shown ? m_reader.reader.BMNAME : QString());
    allowedCountEdit->setText(shown ? QString::number(m_reader.type.LT_SUM) : QString());
    showPhoto(photo, shown ? m_reader.reader.ZP : QByteArray());
}

void LendingWindow::checkReader()
{
    const QString typed = cardEdit->text().trimmed();
    // An empty field is no scan: nothing is counted or looked up.
    if (typed.isEmpty())
        return;
    ++m_cardChecks;
    m_reader = m_service.checkReader(typed);
    // The field is rewritten with the service's card number, on a refusal too, before the branches
    // below decide whether it stays.
    cardEdit->setText(m_reader.card);
    if (!m_reader.ok) {
        using Refusal = LendingReader::Refusal;
        showMessage(this, m_reader.message, MessageIcon::Information);
        // A reader already at his total limit ends the session at once, though m_reader keeps the
        // refused record until the next start or reset.
        if (m_reader.refusal == Refusal::OverLimit) {
            backToIdle();
        } else if (m_reader.refusal != Refusal::Expired) {
            // Unknown or lost cards are cleared for the next scan; an expired card stays.
            cardEdit->clear();
            cardEdit->setFocus();
        }
        return;
    }
    heldCountEdit->setText(QString::number(m_reader.openLoanCount));
    showReader(true);
    copyPanel->setEnabled(true);
    barcodeEdit->setFocus();
    // The loans and fees lists are enabled only for a reader accepted here.
    loansButton->setEnabled(true);
    feesButton->setEnabled(true);
    cancelButton->setEnabled(true);
}

void LendingWindow::showCopy(const LendingCopy &copy)
{
    titleEdit->setText(copy.copy.TITLE);
    callNumberEdit->setText(copy.copy.SSH);
    classNumberEdit->setText(copy.copy.FLH);
    copiesEdit->setText(QString::number(copy.copy.FBS));
    publisherEdit->setText(copy.copy.CBZ);
    lendDateEdit->setText(dateText(copy.lendDate));
    dueDateEdit->setText(dateText(copy.dueDate));
}

// Only the derived fields are cleared; the barcode and title belong to the caller, which clears
// them as its case needs.
void LendingWindow::clearCopy()
{
    for (QLineEdit *box :
        { callNumberEdit, lendDateEdit, dueDateEdit, classNumberEdit, copiesEdit, publisherEdit })
        box->clear();
}

void LendingWindow::refuseCopy(const LendingCopy &copy, QLineEdit *focus)
{
    // Read before the message: the copy shown is dropped below.
    const bool overClassLimit = copy.refusal == LendingCopy::Refusal::OverClassLimit;
    showMessage(this, copy.message, MessageIcon::Information);
    confirmButton->setEnabled(false);
    // focus is the field that named the copy, the barcode or the title, and it is emptied for
    // another try.
    focus->clear();
    // The refused copy's title goes with it: what stays on screen is no copy's.
    titleEdit->clear();
    // An over-class-limit refusal also empties the barcode, even when the title named the copy.
    if (overClassLimit)
        barcodeEdit->clear();
    focus->setFocus();
    cancelButton->setEnabled(true);
    clearCopy();
    // With m_copy empty, recordLoan returns at once until another copy is checked.
    m_copy = {};
}

void LendingWindow::checkBarcode()
{
    const QString typed = barcodeEdit->text().trimmed();
    // A barcode is only checked for an accepted reader.
    if (typed.isEmpty() || !m_reader.ok)
        return;
    m_copy = m_service.checkCopy(m_reader, typed);
    // The field shows the code the service read, which is empty when the typed text gave no code.
    barcodeEdit->setText(m_copy.barcode);
    if (!m_copy.ok) {
        refuseCopy(m_copy, barcodeEdit);
        return;
    }
    showCopy(m_copy);
    confirmButton->setEnabled(true);
    recordShown();
    cancelButton->setEnabled(true);
    confirmButton->setFocus();
}

void LendingWindow::checkTitle()
{
    const QString typed = titleEdit->text().trimmed();
    // Enter on the title of the copy already accepted, for instance after a pick put it there,
    // reopens no pick.
    if (typed.isEmpty() || !m_reader.ok || (m_copy.ok && typed == m_copy.copy.TITLE))
        return;
    const QList<TitlePick> picks = m_service.titlePicks(typed);
    QList<QStringList> rows;
    for (const TitlePick &p : picks)
        rows << QStringList { p.TITLE, p.DYZRZ, p.TXMBH };
    const auto model = rowsModel(
        { QStringLiteral("书名"), QStringLiteral("作者"), QStringLiteral("登记号") }, rows);
    // The model is a local that outlives the modal dialog, which only borrows it.
    CirculationListDialog pick(
        QStringLiteral("Formtsgdzjs_zsm"), QStringLiteral("请选择..."), model.get(), this);
    Interaction::current().exec(pick);
    const int row = pick.currentRow();
    // A negative row, no pick made, is refused like a title with no copy on the shelf.
    if (row < 0) {
        showMessage(
            this, QStringLiteral("该书不存在或已借出，不能借出！"), MessageIcon::Information);
        confirmButton->setEnabled(false);
        titleEdit->clear();
        titleEdit->setFocus();
        cancelButton->setEnabled(true);
        return;
    }
    // Rows were built from picks in the same order, so the row indexes picks directly; the pick is
    // checked by its barcode under the same rules as a scan.
    m_copy = m_service.checkCopy(m_reader, picks.at(row).TXMBH);
    if (!m_copy.ok) {
        refuseCopy(m_copy, titleEdit);
        return;
    }
    // The barcode field is filled only once the picked copy is accepted.
    barcodeEdit->setText(m_copy.barcode);
    showCopy(m_copy);
    confirmButton->setEnabled(true);
    recordShown();
    cancelButton->setEnabled(true);
    confirmButton->setFocus();
}

void LendingWindow::recordLoan()
{
    if (!m_copy.ok || !m_reader.ok)
        return;
    LendOutcome outcome;
    try {
        outcome = m_service.lend(m_reader, m_copy);
    } catch (const DbError &) {
        // The guarded action tells why; the status bar keeps the counter's own words.
        statusBar->showMessage(lendFailedStatus(m_copy.copy.TITLE));
        throw;
    }
    // Nothing was written and the copy stays confirmable, so the loan can be confirmed again once
    // the fees are paid.
    if (outcome.blockedByFees) {
        showMessage(this, outcome.message, MessageIcon::Information);
        return;
    }
    if (outcome.copyTaken) {
        // Refused as the check refuses a copy that is off the shelf: the reader stays for
        // the next copy.
        statusBar->showMessage(outcome.status);
        // Shown as a Lent refusal with kCopyTakenElsewhere's text; the barcode field takes the
        // focus for the next copy.
        refuseCopy(
            LendingCopy { .refusal = LendingCopy::Refusal::Lent, .message = outcome.message },
            barcodeEdit);
        return;
    }
    statusBar->showMessage(outcome.status);
    if (!outcome.ok)
        return;
    // lend() raised m_reader.openLoanCount itself, since the reader is passed by reference.
    heldCountEdit->setText(QString::number(m_reader.openLoanCount));
    confirmButton->setEnabled(false);
    m_copy = {};
    barcodeEdit->clear();
    barcodeEdit->setFocus();
    showMessage(this, outcome.message, MessageIcon::Information);
    // Reaching the limit ends the reader: with LT_SUM 5 and 4 loans open, the fifth loan makes 5
    // and the window goes idle.
    if (outcome.limitReached) {
        endReader();
        titleEdit->clear();
        clearCopy();
        return;
    }
    titleEdit->clear();
    clearCopy();
    barcodeEdit->setFocus();
}

// A scan goes to the barcode while the copy panel is open, else to the card while the reader panel
// is, else nowhere.
QLineEdit *LendingWindow::scanField() const
{
    if (copyPanel->isEnabled())
        return barcodeEdit;
    return readerPanel->isEnabled() ? cardEdit : nullptr;
}

// Unlike backToIdle, also drops both records, the title, the copy's fields and the loans and fees
// buttons.
void LendingWindow::reset()
{
    loansButton->setEnabled(false);
    feesButton->setEnabled(false);
    confirmButton->setEnabled(false);
    cancelButton->setEnabled(false);
    copyPanel->setEnabled(false);
    readerPanel->setEnabled(false);
    m_reader = {};
    m_copy = {};
    showReader(false);
    clearCopy();
    cardEdit->clear();
    heldCountEdit->clear();
    barcodeEdit->clear();
    titleEdit->clear();
}

void LendingWindow::listLoans()
{
    // With no reader card held, there is nothing to list.
    if (m_reader.card.isEmpty())
        return;
    QList<QStringList> rows;
    for (const LoanRecord &l : openLoansOfReader(m_db, m_reader.card))
        rows << QStringList { l.TXMBH, l.SSH, l.TITLE, dateText(l.JSDATE), dateText(l.YHDATE),
            l.TSFLH };
    const auto model = rowsModel(
        { QStringLiteral("条码号"), QStringLiteral("索书号"), QStringLiteral("书名"),
            QStringLiteral("借书日期"), QStringLiteral("应还日期"), QStringLiteral("图书分类号") },
        rows);
    CirculationListDialog list(
        QStringLiteral("Formtsgdzjsxx"), QStringLiteral("借书信息"), model.get(), this);
    Interaction::current().exec(list);
}

void LendingWindow::listFees()
{
    QSqlQueryModel model; // the fees live for the list alone
    // The fees are read for the card number as it stands in the field, for rows whose PAYED is
    // '0'.
    model.setQuery(execScrollableSql(m_db,
        QStringLiteral("SELECT ZJNO, DZXM, JSRQ, FKRQ, CQTS, FKJE, TXMBH, TITLE FROM TSG_DZFK "
                       "WHERE ZJNO = ? AND PAYED = '0'"),
        { cardEdit->text() }));
    fetchAllRows(model);
    const QStringList headers { QStringLiteral("借书证号"), QStringLiteral("姓名"),
        QStringLiteral("借书日期"), QStringLiteral("还书日期"), QStringLiteral("超期天数"),
        QStringLiteral("金额"), QStringLiteral("条码"), QStringLiteral("正题名") };
    // The eight headers follow the SELECT's column order.
    for (int c = 0; c < headers.size(); ++c)
        model.setHeaderData(c, Qt::Horizontal, headers.at(c));
    CirculationListDialog list(
        QStringLiteral("Formtsgdzjsfy"), QStringLiteral("借阅费用信息"), &model, this);
    Interaction::current().exec(list);
}

} // namespace lectora
