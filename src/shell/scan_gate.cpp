#include "shell/scan_gate.h"

#include "platform/interaction.h"
#include "shell/gbk_length_validator.h"
#include "shell/guarded_action.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <utility>

namespace lectora {

namespace {

// Whether `edit` takes `typed` where its cursor stands: a character it refuses (a letter in
// days, a blank in a code) changes nothing there.
bool takes(const QLineEdit *edit, const QString &typed)
{
    if (edit->isReadOnly())
        return false;
    int pos = 0;
    QString next = textAfterTyping(edit, typed, &pos);
    if (next.size() > edit->maxLength())
        return false;
    if (edit->validator() && edit->validator()->validate(next, pos) == QValidator::Invalid)
        return false;
    return next != edit->text();
}

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

// A line or a list: a control with keys of its own.
bool isField(const QWidget *w)
{
    return w
        && (w->testAttribute(Qt::WA_InputMethodEnabled)
            || qobject_cast<const QAbstractItemView *>(w));
}

// Keys that change no window's state: the modifiers and the locks, and a key with no code.
bool changesNothing(int key)
{
    return isModifier(key) || key == Qt::Key_CapsLock || key == Qt::Key_NumLock
        || key == Qt::Key_ScrollLock || key == Qt::Key_unknown || key == 0;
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

bool ScanGate::watches(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget())
        for (const QObject *child : w->children())
            if (auto *gate = dynamic_cast<const ScanGate *>(child); gate && gate->m_window == w)
                return true;
    return false;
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
        beep();
        return true;
    }
    if (!field) {
        m_whole += event->text();
        return true;
    }
    // No code begins with a blank: the field, and the record it names, stay as they are.
    if (event->text().trimmed().isEmpty()) {
        beep();
        return true;
    }
    // A new scan: what the field showed (the copy on screen) gives way to it, unless the
    // field refuses the character.
    const QString before = field->text();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    QApplication::sendEvent(field, event);
    if (field->text() == before && !before.endsWith(event->text()))
        beep();
    return true;
}

bool ScanGate::untaken(QKeyEvent *event)
{
    if (typed(event))
        return true;
    const int key = event->key();
    const Qt::KeyboardModifiers held
        = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (changesNothing(key) || key == Qt::Key_F1
        || (held != Qt::NoModifier && held != Qt::AltModifier))
        return false;
    // Alt and a key: a command's letter that names none of the window's commands on now.
    // Esc: there was nothing to cancel (a window's cancel takes it while it can).
    // Where the key was given: the control that had the focus then, which a look-up its
    // Enter ran may have moved since.
    const auto given = m_given.constFind(event);
    const bool fromField = given != m_given.cend() ? *given : isField(QApplication::focusWidget());
    m_given.remove(event);
    if (held == Qt::NoModifier && key != Qt::Key_Escape && fromField)
        return false; // a field's own key (its Enter, acted on; Up in a line; Page Down)
    event->accept();
    beep();
    return true;
}

void ScanGate::deliver(QLineEdit *field, const QString &scan)
{
    field->setFocus(Qt::OtherFocusReason);
    field->setText(scan);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &enter);
}

void ScanGate::endRun()
{
    m_runField = nullptr;
    m_run.clear();
    m_runBefore.clear();
}

bool ScanGate::routeRun(QLineEdit *field)
{
    if (field != m_runField || m_run.isEmpty() || !m_hooks.route)
        return false;
    const QString run = m_run;
    const QString before = m_runBefore;
    endRun();
    const Route route = m_hooks.route(field, run);
    if (!route.scan || route.field == field)
        return false;
    // Not the field's: what it held comes back.
    field->setText(before);
    if (!route.field) {
        beep();
        return true;
    }
    runAction(m_window, [&route, &run] { deliver(route.field, run); });
    return true;
}

bool ScanGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const bool ours = widget == m_window || m_window->isAncestorOf(widget);
    // A click starts the operator's next step: a refused scan before it does not refuse
    // the Enter of the next one.
    if (event->type() == QEvent::MouseButtonPress && ours) {
        m_refused = false;
        if (!std::exchange(m_whole, {}).isEmpty())
            beep(); // the half scan is thrown away
        endRun();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Seen once, at the control that has the focus (its window's, also while the window
    // manager has not yet given the window back after a box).
    if (widget != widget->window()->focusWidget() || !ours)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Keys given while another is handled (a kept scan given back) each keep their own.
    if (m_given.size() > 64)
        m_given.clear();
    m_given.insert(key, isField(widget));
    // A list would take a scan's digits as a search and move its current row without a
    // word: they are the window's, as on a button. A window that waits for scans in a
    // field takes a Space on a button as the start of one (no code begins with a blank,
    // but a scanner may send one first): it never presses the focused 确定.
    if (isTypedCharacter(key)
        && (qobject_cast<QAbstractItemView *>(widget)
            || ((m_hooks.field || m_hooks.judges) && key->key() == Qt::Key_Space
                && qobject_cast<QAbstractButton *>(widget))))
        return typed(key);
    if (isTypedCharacter(key)) {
        // Typed into a field: a new scan, whatever was refused before it.
        if (widget->testAttribute(Qt::WA_InputMethodEnabled))
            m_refused = false;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (!takes(edit, key->text()))
                beep();
            if (edit != m_runField) {
                endRun();
                m_runField = edit;
                m_runBefore = edit->text();
            }
            m_run += key->text();
        } else {
            endRun();
        }
        return false;
    }
    if (isModifier(key->key()))
        return false;
    // Alt and a character that reached a control: the letter of no command on now (a
    // command's letter is taken as a shortcut before any control sees it). A line would
    // type it; it is refused.
    if ((key->modifiers() & Qt::AltModifier)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !key->text().isEmpty()
        && key->text().front().isPrint()) {
        endRun();
        m_refused = false;
        m_whole.clear();
        beep();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && routeRun(edit))
            return true;
    }
    endRun();
    const bool refused = std::exchange(m_refused, false);
    const QString whole = std::exchange(m_whole, {});
    if (!enter) {
        if (!whole.isEmpty())
            beep(); // the half scan is thrown away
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
