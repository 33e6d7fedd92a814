/*
 * Asks for the first write-off number and a reason, and turns the first number into one number per
 * row of the caller's batch. checkFirstNumber runs when the first-number field finishes editing
 * and again from confirm. It is the only step that fills the end number, stores the range in
 * m_result.numbers and enables "注销"; any refusal clears the end number and leaves the button
 * disabled. confirm copies the fields into m_result and accepts, so run hands back confirmed false
 * when the dialog is cancelled or closed.
 */
#include "catalog/batch_write_off_dialog.h"

#include "catalog/write_off.h"
#include "platform/interaction.h"
#include "shell/guarded_action.h"
#include "shell/text_routines.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace lectora {

BatchWriteOffDialog::BatchWriteOffDialog(const WriteoffBatchRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("Formtsgtszxpl"));
    setWindowTitle(QStringLiteral("图书批量注销"));

    EditBIN = new QLineEdit(this);
    EditBIN->setObjectName(QStringLiteral("EditBIN"));
    // Only digits can be typed or pasted; an empty field is accepted, and checkFirstNumber ignores
    // it.
    EditBIN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditBIN));
    // No length of its own: a scan (a copy's label scanned here by mistake) is never cut
    // to its first digits, but refused whole below.
    EditEND = new QLineEdit(this);
    EditEND->setObjectName(QStringLiteral("EditEND"));
    // The end number is only ever shown by checkFirstNumber, never typed.
    EditEND->setReadOnly(true);
    EditEND->setEnabled(false);
    EditRSN = new QLineEdit(this);
    EditRSN->setObjectName(QStringLiteral("EditRSN"));
    ButtonOK = new QPushButton(QStringLiteral("注销"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // Stays off until a first number passes every check; auto-default is off so Enter does not
    // press it as the dialog's default.
    ButtonOK->setEnabled(false);
    ButtonOK->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("注销起始号"), this), 0, 0);
    grid->addWidget(EditBIN, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("注销结束号"), this), 1, 0);
    grid->addWidget(EditEND, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("注销原因"), this), 2, 0);
    grid->addWidget(EditRSN, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(320, 150);

    // Only these two take Enter as a move. Leaving EditBIN that way raises editingFinished through
    // the focus loss, so the check still runs.
    for (QLineEdit *edit : { EditBIN, EditRSN })
        edit->installEventFilter(this);
    onAction(EditBIN, &QLineEdit::editingFinished, this, &BatchWriteOffDialog::checkFirstNumber);
    onAction(ButtonOK, &QPushButton::clicked, this, &BatchWriteOffDialog::confirm);
    onAction(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

WriteoffBatchResult BatchWriteOffDialog::run(const WriteoffBatchRequest &request, QWidget *parent)
{
    // The dialog lives on the stack, and its result is copied out after the modal run ends,
    // whether it was accepted or rejected.
    BatchWriteOffDialog dialog(request, parent);
    Interaction::current().exec(dialog);
    return dialog.result();
}

bool BatchWriteOffDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BatchWriteOffDialog::checkFirstNumber()
{
    const QString first = EditBIN->text().trimmed();
    if (first.isEmpty())
        return;
    // Disabled before any check, so a refused number cannot leave the button enabled from an
    // earlier pass.
    ButtonOK->setEnabled(false);
    if (m_request.numberMaxLength > 0 && first.size() > m_request.numberMaxLength) {
        EditEND->clear();
        showMessage(this,
            QStringLiteral("  注销起始号%1超出注销号的长度，请重新输入！  ").arg(first),
            MessageIcon::Question);
        EditBIN->setFocus();
        return;
    }
    // A request with no rows still asks for one number: rowCount 0 gives count 1.
    const int count = qMax(1, m_request.rowCount);
    // The field takes digits only; a number the range cannot count on from is told.
    const QStringList numbers = writeoffNumberRange(first, count);
    // Every number the batch gives out must fit the field; a longer one would be cut.
    if (m_request.numberMaxLength > 0 && numbers.last().size() > m_request.numberMaxLength) {
        EditEND->clear();
        showMessage(this,
            QStringLiteral("  注销结束号%1超出注销号的长度，请重新输入！  ").arg(numbers.last()),
            MessageIcon::Question);
        EditBIN->setFocus();
        return;
    }
    // The caller's lookup is optional; without one, no number counts as used.
    if (m_request.usedNumber) {
        if (const auto used = m_request.usedNumber(numbers)) {
            EditEND->clear();
            // When the clash is the first number itself, the message names no number; otherwise it
            // names the clashing one.
            const QString text = *used == numbers.first()
                ? QStringLiteral("  这个注销号已经用过，请重新输入！  ")
                : QStringLiteral("  注销号%1已经用过，请重新输入！  ").arg(*used);
            showMessage(this, text, MessageIcon::Question);
            EditBIN->setFocus();
            return;
        }
    }
    EditEND->setText(numbers.last());
    // This stays set if the dialog is then cancelled, so a filled numbers list alone does not mean
    // the batch was confirmed.
    m_result.numbers = numbers;
    ButtonOK->setEnabled(true);
}

void BatchWriteOffDialog::confirm()
{
    if (EditBIN->text().trimmed().isEmpty()) {
        showMessage(this, QStringLiteral("  请输入注销批号!    "), MessageIcon::Information);
        EditBIN->setFocus();
        return;
    }
    // The number as it stands now is the one handed back, so it is the one checked.
    checkFirstNumber();
    // A refusal inside checkFirstNumber has already told the operator and disabled the button, so
    // confirm just stops.
    if (!ButtonOK->isEnabled())
        return;
    m_result.confirmed = true;
    m_result.firstNumber = EditBIN->text();
    m_result.lastNumber = EditEND->text();
    m_result.reason = EditRSN->text();
    accept();
}

} // namespace lectora
