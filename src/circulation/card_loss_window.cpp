/*
 * Runs the card-loss counter: a command picks blocking or freeing, the typed or picked card is
 * checked through CardLossService, the reader is shown, and the confirm button writes the flag.
 * The window moves from idle (panel disabled, both commands enabled) through start and checkCard
 * to writeFlag or cancel, and each of those returns it to idle. m_check carries the checked reader
 * from checkCard to writeFlag, and m_picked carries a reader chosen by the query into the next
 * start.
 */
#include "circulation/card_loss_window.h"

#include "circulation/counter_window.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace lectora {

namespace {
constexpr int kCardLossHelpContext = 94002;

} // namespace

CardLossWindow::CardLossWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : CounterWindow(
        QStringLiteral("Formtsgdzgs"), QStringLiteral("借书证挂失、恢复"), state, db, parent)
    , m_service(db, state)
{
    setHelpContext(kCardLossHelpContext);
    ToolPanel *tools = toolPanel();
    letTabReachCommands();
    lossButton = tools->addCommand(
        QStringLiteral("挂失"), QStringLiteral("SpeedButtongs"), this,
        [this] { start(CardAction::Loss); }, QIcon::fromTheme(QStringLiteral("dialog-warning")));
    recoveryButton = tools->addCommand(
        QStringLiteral("恢复"), QStringLiteral("SpeedButtonhf"), this,
        [this] { start(CardAction::Recovery); }, QIcon::fromTheme(QStringLiteral("edit-undo")));
    queryButton = tools->addCommand(QStringLiteral("查询"), QStringLiteral("SpeedButtoncx"), this,
        &CardLossWindow::query, QIcon::fromTheme(QStringLiteral("edit-find")));
    addHelpAndCloseButtons(&helpButton, &closeButton);

    readerPanel = new QWidget(this);
    FieldPanel(nullptr, readerPanel, makeReaderPanel(readerPanel, &photo))
        .add({
            { .caption = "借书证号", .edit = &cardEdit, .name = "Editjszh" },
            { .caption = "姓名", .edit = &readerNameEdit, .name = "DBEdit1", .shown = true },
            { .caption = "类别", .edit = &readerTypeEdit, .name = "DBEdit2", .shown = true },
            { .caption = "发证日期", .edit = &issueDateEdit, .name = "DBEdit3", .shown = true },
            { .caption = "部门", .edit = &departmentEdit, .name = "DBEdit4", .shown = true },
            { .caption = "有效证件号码", .edit = &idDocumentEdit, .name = "DBEdit5" },
            { .make = [this](QWidget *parent) { return makeFlagBox(parent); } },
        });
    takeCardNumbers(cardEdit);

    auto *buttons = new QHBoxLayout;
    addConfirmButtons(this, buttons, QStringLiteral("确定(&Y)"), &confirmButton, &cancelButton);
    addCommandKey(this, Qt::Key_F3, queryButton);
    bindKey(Qt::Key_Escape, cancelButton, [this] { cancel(); });
    body()->addWidget(readerPanel);
    body()->addLayout(buttons);
    statusBar = makeStatusPanels(this, 0).bar;
    layout()->addWidget(statusBar);
    // The prompt blinks: each one-second timeout flips m_blink, so the status text shows for one
    // second and is blank for the next.
    promptTimer = new QTimer(this);
    promptTimer->setInterval(1000);
    m_query = new QSqlQueryModel(this);

    onAction(confirmButton, &QPushButton::clicked, this, &CardLossWindow::writeFlag);
    onAction(cancelButton, &QPushButton::clicked, this, &CardLossWindow::cancel);
    onEntered(cardEdit, [this] { checkCard(); });
    guardShownRecord(confirmButton, { cardEdit });
    // Enter in the document-number field moves focus to the confirm button only once a passed
    // check has enabled it.
    onAction(idDocumentEdit, &QLineEdit::returnPressed, this, [this] {
        if (confirmButton->isEnabled())
            confirmButton->setFocus();
    });
    connect(promptTimer, &QTimer::timeout, this, [this] {
        m_blink = !m_blink;
        statusBar->showMessage(
            m_blink ? QStringLiteral("请输入证件号码，然后按回车！") : QString());
    });

    // The window opens idle: nothing can be typed or confirmed until a command is chosen.
    readerPanel->setEnabled(false);
    confirmButton->setEnabled(false);
    cancelButton->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(520, 380);
}

// "挂失标记": shows the card's flag; only the commands change it.
QCheckBox *CardLossWindow::makeFlagBox(QWidget *parent)
{
    inUseCheck = new QCheckBox(QStringLiteral("挂失标记"), parent);
    inUseCheck->setObjectName(QStringLiteral("DBCheckBox1"));
    // Neither mouse nor keyboard can reach the box, so the user can't toggle it.
    inUseCheck->setAttribute(Qt::WA_TransparentForMouseEvents);
    inUseCheck->setFocusPolicy(Qt::NoFocus);
    return inUseCheck;
}

void CardLossWindow::showReader(const ReaderRecord *reader)
{
    // A null reader blanks every field, unchecks the flag box and passes an empty photo.
    readerNameEdit->setText(reader ? reader->READNAME : QString());
    readerTypeEdit->setText(reader ? reader->READLX : QString());
    issueDateEdit->setText(reader ? dateText(reader->SENDDATE) : QString());
    departmentEdit->setText(reader ? reader->BMNAME : QString());
    idDocumentEdit->setText(reader ? reader->YXNO : QString());
    // Checked while the card is in use, as the flag box has always shown it.
    inUseCheck->setChecked(reader && !reader->LOSEBJ);
    showPhoto(photo, reader ? reader->ZP : QByteArray());
}

void CardLossWindow::start(CardAction action)
{
    m_action = action;
    readerPanel->setEnabled(true);
    cancelButton->setEnabled(true);
    // Only the chosen command stays enabled until the turn ends in toIdle or cancel.
    lossButton->setEnabled(action == CardAction::Loss);
    recoveryButton->setEnabled(action == CardAction::Recovery);
    promptTimer->start();
    // A reader picked by the query is checked at once; otherwise the form is blanked for a typed
    // card.
    if (!m_picked.isEmpty()) {
        cardEdit->setText(m_picked.value(QStringLiteral("ZJNO")).toString());
        checkCard();
    } else {
        showReader(nullptr);
        cardEdit->clear();
    }
    photo->clear();
    cardEdit->setFocus();
}

void CardLossWindow::toIdle()
{
    // Confirm and cancel are left as they are; writeFlag's guard and cancel switch those off
    // themselves.
    readerPanel->setEnabled(false);
    lossButton->setEnabled(true);
    recoveryButton->setEnabled(true);
}

void CardLossWindow::checkCard()
{
    const QString typed = cardEdit->text().trimmed();
    // Ignored when the field is blank or no command has opened the panel, so entering a card
    // before choosing a command does nothing.
    if (typed.isEmpty() || !readerPanel->isEnabled())
        return;
    promptTimer->stop();
    statusBar->clearMessage();
    m_check = m_service.checkCard(typed, m_action);
    // The field takes the card number the check answered with.
    cardEdit->setText(m_check.card);
    // A failed check shows its message and drops back to idle; m_check now holds a result without
    // ok, so writeFlag does nothing.
    if (!m_check.ok) {
        showMessage(this, m_check.message, MessageIcon::Information);
        toIdle();
        return;
    }
    showReader(&m_check.reader);
    confirmButton->setEnabled(true);
    recordShown();
    confirmButton->setFocus();
}

void CardLossWindow::writeFlag()
{
    if (!m_check.ok)
        return;
    // A failed write, told by the guarded action, ends the card's turn as a good one does.
    const auto done = qScopeGuard([this] {
        m_check = {};
        toIdle();
        cancelButton->setEnabled(false);
        confirmButton->setEnabled(false);
        m_query->clear();
        m_picked = {};
    });
    // The identity number is read now, so an edit made after the check is what gets stored in
    // YXNO.
    const QString message = m_service.writeFlag(m_check.card, m_action, idDocumentEdit->text());
    // The reader as now stored stays in sight while the message is read: the flag box shows
    // the flag just written, not the one the card was checked with.
    const ReaderRecord stored = findReader(m_db, m_check.card);
    // A reader deleted meanwhile is not found, and the form shows blank.
    showReader(stored.found ? &stored : nullptr);
    showMessage(this, message, MessageIcon::Information);
    cardEdit->clear();
    showReader(nullptr);
}

void CardLossWindow::cancel()
{
    // Unlike toIdle, cancel also stops the prompt and switches confirm and cancel off; m_picked is
    // kept, so the next command starts again from a reader picked by the query.
    promptTimer->stop();
    statusBar->clearMessage();
    readerPanel->setEnabled(false);
    confirmButton->setEnabled(false);
    cancelButton->setEnabled(false);
    lossButton->setEnabled(true);
    recoveryButton->setEnabled(true);
    cardEdit->clear();
    m_check = {};
    showReader(nullptr);
}

void CardLossWindow::query()
{
    m_picked = pickQueryRow(this, m_state, m_db,
        QueryRequest { QStringLiteral("TSG_READER"), QStringLiteral("TSG_READER"), {}, {} },
        m_query);
    // An empty pick re-enables both commands and blanks the form.
    if (m_picked.isEmpty()) {
        lossButton->setEnabled(true);
        recoveryButton->setEnabled(true);
        showReader(nullptr);
        cardEdit->clear();
        return;
    }
    // The action follows the picked reader's flag: LOSEBJ 1 starts a recovery, 0 a loss.
    const bool lost = m_picked.value(QStringLiteral("LOSEBJ")).toInt() != 0;
    start(lost ? CardAction::Recovery : CardAction::Loss);
}

CardLossWindow::~CardLossWindow() = default;

} // namespace lectora
