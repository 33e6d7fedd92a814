#include "shell/scan_gate.h"

#include "platform/interaction.h"
#include "shell/guarded_action.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace lectora {

namespace {

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

} // namespace

ScanGate::ScanGate(QWidget *window, Hooks hooks)
    : QObject(window)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
    qApp->installEventFilter(this);
}

ScanGate::~ScanGate()
{
    qApp->removeEventFilter(this);
}

bool ScanGate::typed(QKeyEvent *event)
{
    if (!isTypedCharacter(event))
        return false;
    event->accept();
    QLineEdit *field = m_hooks.field ? m_hooks.field() : nullptr;
    const bool judges = !field && m_hooks.judges && m_hooks.judges();
    if (m_refused || (!field && !judges)) {
        // Its Enter is refused with it (the event filter).
        m_refused = true;
        QApplication::beep();
        return true;
    }
    if (!field) {
        m_whole += event->text();
        return true;
    }
    // A new scan: what the field showed (the copy on screen) gives way to it.
    field->clear();
    field->setFocus(Qt::OtherFocusReason);
    QApplication::sendEvent(field, event);
    return true;
}

bool ScanGate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // Seen once, at the control that has the focus (its window's, also while the window
    // manager has not yet given the window back after a box).
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != widget->window()->focusWidget()
        || (widget != m_window && !m_window->isAncestorOf(widget)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A list would take a scan's digits as a search and move its current row without a
    // word: they are the window's, as on a button.
    if (isTypedCharacter(key) && qobject_cast<QAbstractItemView *>(widget))
        return typed(key);
    if (isTypedCharacter(key) || isModifier(key->key()))
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool refused = std::exchange(m_refused, false);
    const QString whole = std::exchange(m_whole, {});
    if (!enter) {
        if (!whole.isEmpty())
            QApplication::beep(); // the half scan is thrown away
        return false;
    }
    if (refused)
        return true;
    if (whole.isEmpty() || !m_hooks.take)
        return false;
    runAction(m_window, [this, &whole] { m_hooks.take(whole); });
    return true;
}

} // namespace lectora
