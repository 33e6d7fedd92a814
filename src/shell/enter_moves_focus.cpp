#include "shell/enter_moves_focus.h"

#include "platform/interaction.h"
#include "shell/gbk_length_validator.h"
#include "shell/record_navigator.h"
#include "shell/scan_gate.h"
#include "shell/tool_panel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace lectora {

namespace {

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Moves along the rows of a grid column by column on Enter.
class GridEnterRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *grid = qobject_cast<QTableView *>(watched);
        if (!grid || !isEnterKey(event) || !grid->model())
            return false;
        const QHeaderView *header = grid->horizontalHeader();
        QModelIndex current = grid->currentIndex();
        int row = current.isValid() ? current.row() : 0;
        int visual = current.isValid() ? header->visualIndex(current.column()) : -1;
        int logical = -1;
        for (int step = 0; step < 2 && logical < 0; ++step) {
            for (int v = visual + 1; v < header->count(); ++v) {
                if (!header->isSectionHidden(header->logicalIndex(v))) {
                    logical = header->logicalIndex(v);
                    break;
                }
            }
            if (logical < 0) { // past the last column: first column of the next row
                visual = -1;
                if (row + 1 >= grid->model()->rowCount())
                    return true;
                ++row;
            }
        }
        if (logical >= 0)
            grid->setCurrentIndex(grid->model()->index(row, logical));
        return true;
    }
};

constexpr char kEnterLeftToWindow[] = "lectoraEnterLeftToWindow";

// A control that takes typing or moving: where a dialog starts.
bool isField(const QWidget *w)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *text = qobject_cast<const QPlainTextEdit *>(w))
        return !text->isReadOnly();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QAbstractItemView *>(w);
}

// The focus of a dialog that shows without having chosen one: its first field by Tab.
void focusFirstField(QDialog *dialog)
{
    QWidget *next = dialog->nextInFocusChain();
    for (int guard = 0; next && next != dialog && guard < 1000;
         next = next->nextInFocusChain(), ++guard) {
        if (next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && dialog->isAncestorOf(next)
            && next->isVisibleTo(dialog) && isField(next)) {
            focusControl(next, Qt::TabFocusReason);
            return;
        }
    }
}

void pressButton(QAbstractButton *button)
{
    if (auto *push = qobject_cast<QPushButton *>(button); push && push->menu()) {
        push->showMenu();
        return;
    }
    if (auto *tool = qobject_cast<QToolButton *>(button);
        tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup) {
        tool->showMenu();
        return;
    }
    button->click();
}

bool isCtrlEnd(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    return key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier);
}

class KeyboardRules : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Esc while a list, a calendar or a menu is open is that pop-up's: it closes the
        // pop-up only. The window's own Esc (cancel the edit, reset the counter) would
        // otherwise take the key first, since a shortcut is matched before the pop-up
        // sees its keys.
        if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget()) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow() && !dialog->focusWidget()
                && !qobject_cast<QMessageBox *>(dialog))
                focusFirstField(dialog);
            return false;
        }
        // A character a field will not take beyond its length beeps, in every window, as
        // a full edit control does: the operator hears that the rest of what he typed
        // (a hyphenated ISBN, a long name) is not there. A masked field (a date) and a
        // counter's fields (its scan gate) tell their own refusals.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            const auto *line = qobject_cast<const QLineEdit *>(watched);
            if (line && isTypedCharacter(key) && line->isEnabled() && !line->isReadOnly()
                && line->inputMask().isEmpty() && beyondFieldLength(line, key->text())
                && !ScanGate::watches(line))
                beep();
        }
        if (isCtrlEnd(event)) {
            // The view goes to the last row it has read: a query model has read only its
            // first batches of a long result.
            if (auto *view = qobject_cast<QAbstractItemView *>(watched))
                fetchToEnd(view->model());
            return false;
        }
        if (!isEnterKey(event))
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Check boxes and radio buttons are choices among the fields: their windows walk on.
        if (!button || button != QApplication::focusWidget() || qobject_cast<QCheckBox *>(button)
            || qobject_cast<QRadioButton *>(button) || button->property(kEnterLeftToWindow).toBool()
            || !button->isEnabled() || !button->isVisible())
            return false;
        pressButton(button);
        return true;
    }
};

} // namespace

void installKeyboardRules()
{
    static QPointer<KeyboardRules> rules;
    if (!rules)
        qApp->installEventFilter(rules = new KeyboardRules(qApp));
}

void leaveEnterToWindow(QAbstractButton *button)
{
    button->setProperty(kEnterLeftToWindow, true);
}

void tabLeavesGrid(QAbstractItemView *grid)
{
    grid->setTabKeyNavigation(false);
}

EnterMovesFocus::EnterMovesFocus(QObject *parent)
    : QObject(parent)
{ }

void EnterMovesFocus::watch(QWidget *control)
{
    control->installEventFilter(this);
    // A check box among the fields is one of them.
    if (qobject_cast<QAbstractButton *>(control))
        m_buttons.insert(control);
    // An editable list types into its line edit, which is where the keys may arrive.
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
}

void EnterMovesFocus::watchButton(QAbstractButton *button)
{
    leaveEnterToWindow(button);
    m_buttons.insert(button);
    button->installEventFilter(this);
}

void EnterMovesFocus::watchConfirm(QAbstractButton *button)
{
    m_confirms.insert(button);
    button->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isEnterKey(event))
        return false;
    if (m_confirms.contains(widget)) {
        auto *button = static_cast<QAbstractButton *>(widget);
        if (button->isEnabled())
            button->click();
        return true;
    }
    if (qobject_cast<QAbstractButton *>(widget) && !m_buttons.contains(widget))
        return false;
    if (auto *combo = qobject_cast<QComboBox *>(widget->parentWidget());
        combo && combo->lineEdit() == widget)
        widget = combo;
    // An open drop-down list takes Enter as its choice.
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->view()->isVisible())
        return false;
    focusNextControl(widget);
    return true;
}

namespace {

QWidget *focusTarget(QWidget *widget)
{
    while (widget->focusProxy())
        widget = widget->focusProxy();
    return widget;
}

} // namespace

bool focusNextControl(QWidget *from)
{
    QWidget *scope = focusScope(from);
    for (QWidget *next = from->nextInFocusChain(); next && next != from;
         next = next->nextInFocusChain()) {
        // The parts of a control (the line edit of a list) hand the focus back to it.
        if (from->isAncestorOf(next) || focusTarget(next) == from)
            continue;
        // The tool bar's commands are Tab's to reach, not Enter's: Enter walks the form, and
        // a command it stopped on would run on the next Enter.
        if (qobject_cast<const ToolPanel *>(next->parentWidget()))
            continue;
        if (next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && scope->isAncestorOf(next)
            && next->isVisibleTo(scope)) {
            focusControl(next);
            return true;
        }
    }
    return false;
}

void focusControl(QWidget *control, Qt::FocusReason reason)
{
    // Moved by a key, as by Tab: the style draws the focus frame, on a button too, so the
    // operator sees where the next Enter goes.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    control->setFocus(reason);
    QWidget *target = focusTarget(control);
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(target); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(target))
        spin->selectAll();
}

QToolButton *newPickerButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(QStringLiteral("..."));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void installGridEnterRule(QTableView *grid)
{
    grid->installEventFilter(new GridEnterRule(grid));
}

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
    // A button's Enter is this move, not its press by the keyboard rules.
    if (auto *button = qobject_cast<QAbstractButton *>(from))
        leaveEnterToWindow(button);
    from->installEventFilter(new EnterTarget(from, to, reason));
}

} // namespace lectora
