/*
 * A dialog that sets one operator's stored password. The old-password box gates the two new boxes:
 * checkOldField runs on construction, when the old box finishes editing and on Enter in it. It
 * compares the padded text with the stored password through checkOperatorPassword and enables and
 * recolours the new boxes to match, while a super user skips the old box. confirm checks the old
 * password again and writes the padded new one when both new boxes agree. Enter in each box moves
 * focus forward through the event filter.
 */
#include "change_password_dialog.h"

#include "operators.h"
#include "shell/app_state.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/passwords.h"

#include "platform/interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lectora {

namespace {
// The title shared by the dialog's error messages.
const QString kErrorTitle = QStringLiteral("错误提示");

QLineEdit *passwordEdit(QWidget *parent, const QString &name, const QString &start)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Typed text is at most 6 characters; PadPassword is applied to it before any compare or
    // store.
    edit->setMaxLength(6);
    edit->setEchoMode(QLineEdit::Password);
    // Three different starting texts: confirming without typing never sets a password.
    edit->setText(start);
    return edit;
}
} // namespace

ChangePasswordDialog::ChangePasswordDialog(const AppState &state, QSqlDatabase db,
    const QString &code, const QString &name, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_db(db)
    , m_code(code)
{
    setObjectName(QStringLiteral("Formtsgyhgl3"));
    setWindowTitle(QStringLiteral("用户口令"));

    Labelyhmc = new QLabel(code + QLatin1Char(' ') + name, this);
    Labelyhmc->setObjectName(QStringLiteral("Labelyhmc"));
    Edit1 = passwordEdit(this, QStringLiteral("Edit1"), QStringLiteral("kupzwe"));
    Edit2 = passwordEdit(this, QStringLiteral("Edit2"), QStringLiteral("840297"));
    // Edit2 starts disabled; the checkOldField call at the end of the constructor decides its real
    // state.
    Edit2->setEnabled(false);
    Edit3 = passwordEdit(this, QStringLiteral("Edit3"), QStringLiteral("316028"));
    Btok = new QPushButton(QStringLiteral("确认 "), this);
    Btok->setObjectName(QStringLiteral("Btok"));
    btcancel = new QPushButton(QStringLiteral("放弃"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    Btok->setAutoDefault(true);
    btcancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名称:"), Labelyhmc);
    form->addRow(QStringLiteral("旧    口    令:"), Edit1);
    form->addRow(QStringLiteral("新    口    令:"), Edit2);
    form->addRow(QStringLiteral("校验新口令:"), Edit3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btok);
    buttons->addWidget(btcancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The filter turns Enter in any of the three boxes into a move to the next control.
    for (QLineEdit *edit : { Edit1, Edit2, Edit3 })
        edit->installEventFilter(this);
    onAction(Edit1, &QLineEdit::editingFinished, this, &ChangePasswordDialog::checkOldField);
    onAction(Btok, &QPushButton::clicked, this, &ChangePasswordDialog::confirm);
    onAction(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once here so that a super user finds the new boxes open at once, and so that everybody
    // else starts from the result of checking Edit1's starting text.
    checkOldField();
}

bool ChangePasswordDialog::CheckOldPassword(const QString &typed) const
{
    return checkOperatorPassword(m_db, m_code, PadPassword(typed));
}

void ChangePasswordDialog::setNewFieldsEnabled(bool enabled)
{
    for (QLineEdit *edit : { Edit2, Edit3 }) {
        edit->setEnabled(enabled);
        QPalette palette = edit->palette();
        // A disabled new box also gets a fixed background colour, and an enabled one gets white.
        palette.setColor(QPalette::Base, enabled ? QColor(Qt::white) : QColor(0xd4, 0xd0, 0xc8));
        edit->setPalette(palette);
    }
}

void ChangePasswordDialog::checkOldField()
{
    // A super user never types the old password: the box is disabled and the new boxes open.
    if (m_state.IsSuperUser) {
        Edit1->setEnabled(false);
        setNewFieldsEnabled(true);
        return;
    }
    setNewFieldsEnabled(CheckOldPassword(Edit1->text()));
}

void ChangePasswordDialog::confirm()
{
    // A wrong old password closes the dialog through reject instead of letting the operator try
    // again.
    if (!m_state.IsSuperUser && !CheckOldPassword(Edit1->text())) {
        showMessage(
            this, QStringLiteral("操作密码错!您无权修改口令!"), MessageIcon::Error, kErrorTitle);
        QDialog::reject();
        return;
    }
    // A disabled Edit2 means the old password was not accepted at the last check, so the dialog
    // falls through to the mismatch message.
    if (Edit2->isEnabled() && Edit2->text() == Edit3->text()) {
        // The operator the dialog was opened for is the one checked and the one changed.
        if (setOperatorPassword(m_db, m_code, PadPassword(Edit2->text())))
            accept();
        return;
    }
    showMessage(this, QStringLiteral("新口令校验错!修改无效!"), MessageIcon::Error, kErrorTitle);
}

bool ChangePasswordDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (watched == Edit1) {
        runAction(this, [this] { checkOldField(); }); // reads the stored password
        // Focus skips to the confirm button when the old password did not open the new boxes.
        focusControl(Edit2->isEnabled() ? static_cast<QWidget *>(Edit2) : Btok);
        return true;
    }
    // The next box is entered with its starting text selected, so what is typed replaces it.
    if (watched == Edit2) {
        focusControl(Edit3);
        return true;
    }
    if (watched == Edit3) {
        focusControl(Btok);
        return true;
    }
    // Keys other than Enter, and any object other than the three boxes, pass through unchanged.
    return false;
}

void ChangePasswordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The box starts with its text selected, so what is typed replaces it.
    focusControl(m_state.IsSuperUser ? Edit2 : Edit1);
}

} // namespace lectora
