/*
 * Lays out three line edits for a publisher's name, place and ISBN prefix, with a confirm and a
 * cancel button. m_confirmed records which button closed the dialog. The event filter turns Return
 * in each edit into a move to the next edit, and from the last edit to the confirm button, so
 * typing never closes the dialog by accident.
 */
#include "publisher_entry_dialog.h"

#include "shell/guarded_action.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace lectora {

PublisherEntryDialog::PublisherEntryDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgcbsadd"));
    setWindowTitle(QStringLiteral("Vantry软件"));
    auto *grid = new QGridLayout(this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    Edit1->setMinimumWidth(220);
    grid->addWidget(new QLabel(QStringLiteral("出版社"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("出版地"), this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ISBN号"), this), 2, 0);
    grid->addWidget(Edit3, 2, 1);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    // Neither button becomes the default that Return would press. Return in the edits is handled
    // by eventFilter instead.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The dialog watches its own edits, so eventFilter sees their key presses before they do.
    for (QLineEdit *edit : { Edit1, Edit2, Edit3 })
        edit->installEventFilter(this);

    onAction(Button1, &QPushButton::clicked, this, [this] {
        m_confirmed = true;
        accept();
    });
    onAction(Button2, &QPushButton::clicked, this, [this] {
        m_confirmed = false;
        reject();
    });
}

void PublisherEntryDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set from the event loop once the show has finished, so the first edit keeps the
    // focus after the dialog appears.
    QTimer::singleShot(0, Edit1, [this] { Edit1->setFocus(); });
}

bool PublisherEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1)
                Edit2->setFocus();
            else if (watched == Edit2)
                Edit3->setFocus();
            else if (watched == Edit3)
                Button1->setFocus();
            // Return or Enter is consumed in every watched edit, including the last. It never
            // reaches the dialog as a default-button press.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lectora
