/*
 * Adds an event filter, owned by the source widget, that takes every Return or Enter key press
 * there and moves the focus to the target widget with the given reason.
 */
#include "shell/enter_focus.h"

#include "shell/enter_moves_focus.h"

#include <QKeyEvent>
#include <QWidget>

namespace lectora {

namespace {

class EnterTarget : public QObject
{
public:
    EnterTarget(QWidget *from, QWidget *to, Qt::FocusReason reason)
        : QObject(from)
        , m_to(to)
        , m_reason(reason)
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Only the key is checked, so Enter with any modifier moves too; other keys pass on.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        focusControl(m_to, m_reason);
        return true;
    }

private:
    QWidget *m_to;
    Qt::FocusReason m_reason;
};

} // namespace

void enterFocuses(QWidget *from, QWidget *to, Qt::FocusReason reason)
{
    from->installEventFilter(new EnterTarget(from, to, reason));
}

} // namespace lectora
