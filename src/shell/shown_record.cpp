#include "shell/shown_record.h"

#include "platform/interaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcutEvent>

namespace lectora {

ShownRecordGuard::ShownRecordGuard(QAbstractButton *command, QList<QLineEdit *> names)
    : QObject(command)
    , m_command(command)
    , m_names(std::move(names))
{
    // On the application, so that it sees the command's keys before the keyboard rules that
    // press a focused button by Enter.
    qApp->installEventFilter(this);
    shown();
}

ShownRecordGuard::~ShownRecordGuard()
{
    qApp->removeEventFilter(this);
}

void ShownRecordGuard::shown()
{
    m_shown.clear();
    for (const QLineEdit *name : std::as_const(m_names))
        m_shown << name->text();
}

bool ShownRecordGuard::current() const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i)->text() != m_shown.at(i))
            return false;
    return true;
}

bool ShownRecordGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_command)
        return false;
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (m_command->isEnabled())
            shown();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (current())
            return false;
        beep();
        return true;
    case QEvent::MouseButtonRelease:
        return !current();
    case QEvent::Shortcut:
        if (!current()) {
            beep();
            return true;
        }
        // The command's letter posts at once what is shown now, rather than after the
        // button's pressed look has been drawn, while the next scan may already be changing
        // the screen.
        if (static_cast<QShortcutEvent *>(event)->isAmbiguous() || !m_command->isEnabled())
            return false;
        m_command->click();
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (current()
            || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter
                && key != Qt::Key_Select))
            return false;
        beep();
        return true;
    }
    default:
        return false;
    }
}

} // namespace lectora
