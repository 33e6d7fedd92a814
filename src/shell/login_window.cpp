/*
 * Builds the login dialog, prepares the run and decides how the login ends. The constructor lays
 * out the banner, fields and buttons, disables every control except 放弃, and filters their keys. It
 * then calls PrepareLogin and keeps the result; offerOperators fills the operator list and enables
 * the fields only when that result holds operators. okClicked hands the typed values to
 * CheckLogin, and the event filter turns Enter into a move to the next control. RunLogin reports
 * the preparation's errors and notices, runs the dialog modally only when the run can go on, and
 * exitStatusAfter turns the outcome into the process's exit status.
 */
#include "login_window.h"

#include "enter_moves_focus.h"

#include "app_state.h"
#include "library_connections.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lectora {

LoginDialog::LoginDialog(
    AppState &state, TDtsgData &data, const QString &programDir, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_data(data)
{
    setObjectName(QStringLiteral("Formtsgdl"));
    setWindowTitle(QStringLiteral("图书馆管理系统登录"));

    QLabel *banner = makeBanner();
    QFormLayout *form = makeFields();
    QHBoxLayout *buttons = makeButtons();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Every control starts disabled. 放弃 is enabled again right after, so the operator can always
    // leave, even when the preparation finds no operator.
    for (QWidget *w :
        std::initializer_list<QWidget *> { ComboBoxyh, Editkl, editDate, BitBtnok, BitBtnfq }) {
        w->setEnabled(false);
        w->installEventFilter(this);
    }
    BitBtnfq->setEnabled(true);
    onAction(BitBtnok, &QPushButton::clicked, this, &LoginDialog::okClicked);
    onAction(BitBtnfq, &QPushButton::clicked, this, [this] {
        m_state.LoginOk = false;
        reject();
    });

    // The preparation runs after the widgets exist because offerOperators fills ComboBoxyh from
    // it. It is kept so that RunLogin can read it through preparation().
    m_preparation = PrepareLogin(m_state, m_data, programDir);
    offerOperators();
}

QLabel *LoginDialog::makeBanner()
{
    auto *banner = new QLabel(QStringLiteral("图书馆管理信息系统"), this);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 6);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    banner->setAlignment(Qt::AlignCenter);
    // Through the palette and the label's margin, not a style sheet: the first style
    // sheet of a run costs the start a style of its own before the window can map.
    QPalette bannerPalette = banner->palette();
    bannerPalette.setColor(QPalette::WindowText, QColor(0x1d, 0x4e, 0x89));
    banner->setPalette(bannerPalette);
    banner->setMargin(10);
    return banner;
}

QFormLayout *LoginDialog::makeFields()
{
    ComboBoxyh = new QComboBox(this);
    ComboBoxyh->setObjectName(QStringLiteral("ComboBoxyh"));
    ComboBoxyh->setMinimumWidth(220);
    Editkl = new QLineEdit(this);
    Editkl->setObjectName(QStringLiteral("Editkl"));
    Editkl->setEchoMode(QLineEdit::Password);
    Editkl->setMaxLength(6);
    editDate = new DatePicker(this);
    editDate->setObjectName(QStringLiteral("editDate"));
    editDate->setCalendarPopup(true);
    editDate->setDisplayFormat(kDateFormat);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), ComboBoxyh);
    form->addRow(QStringLiteral("口  令："), Editkl);
    form->addRow(QStringLiteral("日  期："), editDate);
    return form;
}

QHBoxLayout *LoginDialog::makeButtons()
{
    BitBtnok = new QPushButton(QStringLiteral("确认"), this);
    BitBtnok->setObjectName(QStringLiteral("BitBtnok"));
    BitBtnfq = new QPushButton(QStringLiteral("放弃"), this);
    BitBtnfq->setObjectName(QStringLiteral("BitBtnfq"));
    // Neither button is an auto-default. Enter on a focused button is handled by the event filter,
    // and keyPressEvent drops any Enter that reaches the dialog.
    BitBtnok->setAutoDefault(false);
    BitBtnfq->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnok);
    buttons->addWidget(BitBtnfq);
    return buttons;
}

void LoginDialog::offerOperators()
{
    // With no operators, the fields and 确认 stay disabled and only 放弃 responds.
    if (m_preparation.operators.isEmpty())
        return;
    for (const OperatorEntry &op : m_preparation.operators)
        ComboBoxyh->addItem(op.display());
    // White boxes through the palette: a style sheet's background on the combo box
    // reaches its list as well, and paints the highlighted operator white on white.
    for (QWidget *w : std::initializer_list<QWidget *> { ComboBoxyh, Editkl, editDate }) {
        QPalette white = w->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Button, Qt::white);
        w->setPalette(white);
        w->setEnabled(true);
    }
    Editkl->clear();
    editDate->setDate(m_state.WorkDate);
    BitBtnok->setEnabled(true);
    // The first operator is selected, and focus starts in the list, so Enter walks through
    // password, date and 确认 in that order.
    ComboBoxyh->setCurrentIndex(0);
    ComboBoxyh->setFocus();
}

void LoginDialog::okClicked()
{
    // A failed check carries its own message, which is shown over the dialog. The dialog then
    // stays open for another try.
    const LoginCheck check = CheckLogin(
        m_data.tsg(), m_state, ComboBoxyh->currentText(), Editkl->text(), committedDate(editDate));
    if (!check.ok) {
        showMessage(this, check.message, MessageIcon::Error);
        // The next try is typed over the wrong one, and Enter walks on to 确认 again.
        Editkl->selectAll();
        Editkl->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Accepting alone is not a login: RunLogin also requires m_state.LoginOk to be true after
    // exec.
    accept();
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Moved as Tab moves: the control reached shows its focus frame, 确认 too.
            if (watched == ComboBoxyh) {
                // Enter is consumed even when the next control is disabled, so it never reaches
                // the dialog's own handling.
                if (Editkl->isEnabled())
                    focusControl(Editkl);
                return true;
            }
            if (watched == Editkl) {
                focusControl(editDate);
                return true;
            }
            if (watched == editDate) {
                if (BitBtnok->isEnabled())
                    focusControl(BitBtnok);
                return true;
            }
            if (watched == BitBtnok) {
                // On a button, Enter clicks that button. For 放弃, this clears LoginOk and rejects,
                // exactly as a mouse click does.
                BitBtnok->click();
                return true;
            }
            if (watched == BitBtnfq) {
                BitBtnfq->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through 放弃's click rather than QDialog's default reject, so LoginOk is cleared
    // the same way.
    if (event->key() == Qt::Key_Escape) {
        BitBtnfq->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // Enter moves between fields; it never closes the dialog by itself.
    QDialog::keyPressEvent(event);
}

LoginOutcome RunLogin(AppState &state, TDtsgData &data, const QString &programDir)
{
    // The constructor has already run the preparation, so its result is available here before the
    // dialog is ever shown.
    LoginDialog dialog(state, data, programDir);
    const LoginPreparation &prep = dialog.preparation();
    if (!prep.activityLogError.isEmpty()) {
        qCritical("lectora: %s", qUtf8Printable(prep.activityLogError));
        showMessage(nullptr, prep.activityLogError, MessageIcon::Error,
            QCoreApplication::applicationName());
        return LoginOutcome::CannotGoOn;
    }
    // The run stops when the preparation asks to end or LoginOk is false after it. Every notice is
    // still shown, and it is also logged when the run stops.
    const bool cannotGoOn = prep.endProgram || !state.LoginOk;
    for (const LoginNotice &notice : prep.notices) {
        if (cannotGoOn)
            qCritical("lectora: %s", qUtf8Printable(notice.text));
        showMessage(nullptr, notice.text, notice.icon);
    }
    if (cannotGoOn)
        return LoginOutcome::CannotGoOn;
    // LoginOk is cleared before exec, so a true value afterwards comes from this showing of the
    // dialog and not from the preparation.
    state.LoginOk = false;
    return Interaction::current().exec(dialog) == QDialog::Accepted && state.LoginOk
        ? LoginOutcome::LoggedIn
        : LoginOutcome::LeftByOperator;
}

int exitStatusAfter(LoginOutcome outcome)
{
    // CannotGoOn gives 1; LoggedIn and LeftByOperator both give 0.
    return outcome == LoginOutcome::CannotGoOn ? 1 : 0;
}

} // namespace lectora
