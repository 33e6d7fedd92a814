#include "accession_number_dialogs.h"

#include "catalog/accession_numbers.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/guarded_action.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lectora {

namespace {

const QString kDialogCaption = QStringLiteral("Vantry软件");

// Accession numbers and ranges: digits and "-" only; a label scanned is read back to its
// copy's number, anything else scanned is refused whole.
void acceptNumberKeys(QLineEdit *edit, const AppState &state)
{
    setUpCopyCodeField(edit, copyCodeRule(state), CodeChars::DigitsAndDash);
}

bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Leaving by the operator's own move, not because the dialog lost the screen.
bool isOperatorFocusOut(QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QHBoxLayout *centredButtonRow(QPushButton *left, QPushButton *right)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(left);
    row->addWidget(right);
    row->addStretch();
    return row;
}

} // namespace

AccessionNumberDialog::AccessionNumberDialog(
    const AppState &state, const QStringList &locations, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formtsgtsbmtxmdlg"));
    setWindowTitle(kDialogCaption);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(locations);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    acceptNumberKeys(Edit1, state);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("请选择馆藏地："), this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("请输入登记号："), this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("例:684532789"), this), 2, 1);
    grid->setColumnMinimumWidth(1, 200);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(centredButtonRow(BitBtn1, BitBtn2));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ComboBox1->installEventFilter(this);
    Edit1->installEventFilter(this);
    onAction(Edit1, &QLineEdit::textEdited, this, &AccessionNumberDialog::edit1Changed);
    // 确定 takes what the field holds as the end of a scan does: a label read back, a text
    // longer than a number that is none refused.
    onAction(BitBtn1, &QPushButton::clicked, this, [this] {
        const QString text = Edit1->text();
        if (text.size() > m_state.BarcodeLength && !text.contains(QLatin1Char('-')))
            takeWholeScan();
        else
            confirm();
    });
    onAction(BitBtn2, &QPushButton::clicked, this, &AccessionNumberDialog::cancel);
    // A scanner types a label's characters a few milliseconds apart; a pause this long is
    // the end of what was typed.
    m_scanEnd.setSingleShot(true);
    m_scanEnd.setInterval(1000);
    onAction(&m_scanEnd, &QTimer::timeout, this, &AccessionNumberDialog::takeWholeScan);
}

void AccessionNumberDialog::setEntry(const QString &number, const QString &location)
{
    Edit1->setText(number);
    const int index = ComboBox1->findText(location);
    if (index >= 0)
        ComboBox1->setCurrentIndex(index);
}

QString AccessionNumberDialog::numberText() const
{
    return Edit1->text();
}

QString AccessionNumberDialog::location() const
{
    return ComboBox1->currentText();
}

void AccessionNumberDialog::confirm()
{
    m_confirmed = true;
    accept();
}

void AccessionNumberDialog::cancel()
{
    m_confirmed = false;
    reject();
}

void AccessionNumberDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ComboBox1->setFocus();
}

bool AccessionNumberDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ComboBox1 && isEnter(event)) {
        Edit1->setFocus();
        return true;
    }
    if (watched == Edit1) {
        if (isEnter(event)) {
            if (m_scanEnd.isActive())
                takeWholeScan();
            else
                BitBtn1->setFocus();
            return true;
        }
        // Queued, so the focus the operator asked for has landed first.
        if (isOperatorFocusOut(event) && Edit1->text().isEmpty())
            QTimer::singleShot(0, BitBtn2, [this] { BitBtn2->setFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

void AccessionNumberDialog::edit1Changed(const QString &text)
{
    // A scanner types the whole number: once the text is a number long, the scan's end (its
    // Enter, or the pause after its last character) confirms it with no further key. Not
    // the character that completes the length: a label, or a slip of one digit more, goes
    // on past it, and its first characters are another copy's number.
    m_scanEnd.stop();
    const int length = m_state.BarcodeLength;
    if (text.size() < length || (text.contains(QLatin1Char('-')) && text.size() > length))
        return; // a range longer than a number goes on until its Enter
    m_scanEnd.start();
}

void AccessionNumberDialog::takeWholeScan()
{
    m_scanEnd.stop();
    const QString text = Edit1->text();
    if (text.isEmpty())
        return; // refused already
    if (text.contains(QLatin1Char('-'))) {
        confirm(); // a range, read by the copies dialog
        return;
    }
    const CodeReading reading = readCopyCode(m_state, text);
    if (reading.ok() && !reading.code.isEmpty()) {
        Edit1->setText(reading.code);
        confirm();
        return;
    }
    Edit1->clear();
    showMessage(this, reading.refusal, MessageIcon::Information);
    Edit1->setFocus();
}

AccessionNumberCheckDialog::AccessionNumberCheckDialog(
    QSqlDatabase db, const AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formtsgtxmjc"));
    setWindowTitle(kDialogCaption);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    acceptNumberKeys(Edit1, state);
    BitBtn1 = new QPushButton(QStringLiteral("检测"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("请输入登记号："), this));
    row->addWidget(Edit1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(centredButtonRow(BitBtn1, BitBtn2));
    setMinimumWidth(320);

    Edit1->installEventFilter(this);
    onAction(BitBtn1, &QPushButton::clicked, this, &AccessionNumberCheckDialog::check);
    onAction(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void AccessionNumberCheckDialog::run(QSqlDatabase db, const AppState &state, QWidget *parent)
{
    AccessionNumberCheckDialog dialog(db, state, parent);
    Interaction::current().exec(dialog);
}

void AccessionNumberCheckDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit1->setFocus();
}

bool AccessionNumberCheckDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        if (isEnter(event)) {
            if (padEdit1())
                BitBtn1->setFocus();
            return true;
        }
        // Leaving pads what reads; a scan that does not stays, for 检测 to refuse.
        if (isOperatorFocusOut(event))
            padEdit1(false);
    }
    return QDialog::eventFilter(watched, event);
}

bool AccessionNumberCheckDialog::padEdit1(bool refuse)
{
    // A label scanned is read back to its copy's number; the dialog frees a number nobody
    // holds, so a scan read as another number must never reach it.
    const QString text = Edit1->text();
    if (text.contains(QLatin1Char('-')) || text.size() <= m_state.BarcodeLength) {
        Edit1->setText(padAccessionNumber(m_state, text));
        return true;
    }
    const CodeReading reading = readCopyCode(m_state, text);
    if (reading.ok()) {
        Edit1->setText(padAccessionNumber(m_state, reading.code));
        return true;
    }
    if (!refuse)
        return false;
    Edit1->clear();
    showMessage(this, reading.refusal, MessageIcon::Information);
    Edit1->setFocus();
    return false;
}

void AccessionNumberCheckDialog::check()
{
    if (!padEdit1())
        return;
    const AccessionCheckOutcome outcome = checkAccessionNumber(m_db, m_state, Edit1->text());
    switch (outcome.status) {
    case AccessionCheckOutcome::Status::Empty:
        return;
    default:
        showMessage(this, outcome.message, MessageIcon::Information);
        return;
    }
}

} // namespace lectora
