/*
 * A fixed-size dialog that collects an operator's code, name and level and adds that operator. The
 * confirm button runs checkdh, which asks checkNewOperator for a problem text, and then adduser,
 * which stores the trimmed code and name and keeps the code for addedCode. While the dialog is
 * still pending, closing it asks whether to give up the new operator.
 */
#include "add_operator_dialog.h"

#include "operators.h"
#include "shell/browse_edit_controller.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "shell/enter_moves_focus.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lectora {

AddOperatorDialog::AddOperatorDialog(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsgyhgl2"));
    setWindowTitle(QStringLiteral("新增用户"));

    MaskEditdh = new QLineEdit(this);
    MaskEditdh->setObjectName(QStringLiteral("MaskEditdh"));
    MaskEditdh->setMaxLength(4);
    // textEdited fires only for typing, so the setText below does not call this again. The cursor
    // is put back because setText moves it to the end, and upper-casing keeps the text's length,
    // so the old position stays valid.
    onAction(MaskEditdh, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int pos = MaskEditdh->cursorPosition();
            MaskEditdh->setText(text.toUpper());
            MaskEditdh->setCursorPosition(pos);
        }
    });
    Editmc = new QLineEdit(this);
    Editmc->setObjectName(QStringLiteral("Editmc"));
    Editmc->setMaxLength(8);
    ComboBoxyhlb = new QComboBox(this);
    ComboBoxyhlb->setObjectName(QStringLiteral("ComboBoxyhlb"));
    // Index 1 is the super user level; adduser passes currentIndex() == 1.
    ComboBoxyhlb->addItems({ QStringLiteral(" 操作员 "), QStringLiteral("超级用户") });
    BitBtnok = new QPushButton(QStringLiteral("确认"), this);
    BitBtnok->setObjectName(QStringLiteral("BitBtnok"));
    BitBtnok->setAutoDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户代号:"), MaskEditdh);
    form->addRow(QStringLiteral("用户名称:"), Editmc);
    form->addRow(QStringLiteral("用户级别:"), ComboBoxyhlb);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter steps through the three fields; the confirm button, as auto-default, takes Enter when
    // it has focus.
    auto *enter = new EnterMovesFocus(this);
    enter->watch(MaskEditdh);
    enter->watch(Editmc);
    enter->watch(ComboBoxyhlb);
    onAction(BitBtnok, &QPushButton::clicked, this, &AddOperatorDialog::confirm);
    MaskEditdh->setFocus();
}

bool AddOperatorDialog::checkdh()
{
    const QString problem = checkNewOperator(m_db, MaskEditdh->text(), Editmc->text());
    // An empty problem text means the code and name were accepted.
    if (problem.isEmpty())
        return true;
    showMessage(this, problem, MessageIcon::Error);
    Editmc->setFocus();
    return false;
}

void AddOperatorDialog::adduser()
{
    const QString code = MaskEditdh->text().trimmed();
    addOperator(m_db, code, Editmc->text().trimmed(), ComboBoxyhlb->currentIndex() == 1);
    m_added = code;
}

void AddOperatorDialog::confirm()
{
    if (!checkdh())
        return;
    adduser();
    // Clearing m_pending stops reject from asking its question once the operator has been added.
    m_pending = false;
    accept();
}

void AddOperatorDialog::reject()
{
    // The question is asked only while the dialog is pending, and answering no keeps the dialog
    // open.
    if (m_pending
        && !askYesNo(this, QStringLiteral("放弃新增用户吗?"), MessageIcon::Warning, true,
            QStringLiteral("退出提示")))
        return;
    QDialog::reject();
}

} // namespace lectora
