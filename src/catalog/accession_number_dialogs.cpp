#include "accession_number_dialogs.h"

#include "catalog/accession_numbers.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/guarded_action.h"

#include <QApplication>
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

    for (QWidget *control : { static_cast<QWidget *>(ComboBox1), static_cast<QWidget *>(Edit1),
             static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(BitBtn2) })
        control->installEventFilter(this);
    onAction(BitBtn1, &QPushButton::clicked, this, &AccessionNumberDialog::takeNumber);
    onAction(BitBtn2, &QPushButton::clicked, this, &AccessionNumberDialog::cancel);
}

void AccessionNumberDialog::setEntry(const QString &number, const QString &location)
{
    Edit1->setText(number);
    const int index = ComboBox1->findText(location);
    if (index >= 0)
        ComboBox1->setCurrentIndex(index);
}

void AccessionNumberDialog::runLoop()
{
    Q_ASSERT(m_take);
    int taken = 0;
    do {
        taken = m_numbersTaken;
        Interaction::current().exec(*this);
    } while (takingNumbers() && m_numbersTaken > taken);
}

QString AccessionNumberDialog::numberText() const
{
    return Edit1->text();
}

QString AccessionNumberDialog::location() const
{
    return ComboBox1->currentText();
}

void AccessionNumberDialog::takeNumber()
{
    if (takeCopyCodeField(Edit1))
        confirm();
}

void AccessionNumberDialog::confirm()
{
    if (m_take) {
        const QString text = Edit1->text();
        if (m_take(text, location())) {
            ++m_numbersTaken;
            Edit1->clear();
            Edit1->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_confirmed = true;
    accept();
}

void AccessionNumberDialog::cancel()
{
    m_confirmed = false;
    reject();
}

void AccessionNumberDialog::done(int result)
{
    m_closed = true;
    QDialog::done(result);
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
        // Seen after the field's own reading of it (a scan refused whole ends there).
        if (isEnter(event)) {
            if (Edit1->text().isEmpty())
                BitBtn2->setFocus(); // Enter moves on to 确定, and leaving it empty to 取消
            else
                takeNumber();
            return true;
        }
        // Queued, so the focus the operator asked for has landed first.
        if (isOperatorFocusOut(event) && Edit1->text().isEmpty())
            QTimer::singleShot(0, BitBtn2, [this] { BitBtn2->setFocus(); });
        return QDialog::eventFilter(watched, event);
    }
    // A character typed on the list or a button is the start of a number (a scan comes in
    // wherever the focus is): the list would take digits as a search and choose a location
    // by them. A Space is the operator's, pressing the button or opening the list.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isTypedCharacter(key) && key->key() != Qt::Key_Space) {
            Edit1->setFocus(Qt::OtherFocusReason);
            QApplication::sendEvent(Edit1, key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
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
        // Seen after the field's own reading of it (a scan refused whole ends there).
        if (isEnter(event)) {
            padEdit1();
            BitBtn1->setFocus();
            return true;
        }
        // Leaving pads a number typed by hand; a scan that is longer, or whose characters
        // the field refused in part, stays for 检测 to read or refuse whole.
        if (isOperatorFocusOut(event) && !holdsRefusedScan(Edit1)
            && (Edit1->text().contains(QLatin1Char('-'))
                || Edit1->text().size() <= m_state.BarcodeLength))
            padEdit1();
    }
    return QDialog::eventFilter(watched, event);
}

void AccessionNumberCheckDialog::padEdit1()
{
    Edit1->setText(padAccessionNumber(m_state, Edit1->text()));
}

void AccessionNumberCheckDialog::check()
{
    // The dialog frees a number nobody holds: a scan read as another number (the digits
    // left of a card, the first characters of a longer label) must never reach it.
    if (!takeCopyCodeField(Edit1))
        return;
    padEdit1();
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
