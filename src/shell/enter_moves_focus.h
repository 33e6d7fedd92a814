#pragma once

#include <QObject>
#include <QSet>

class QAbstractButton;
class QAbstractItemView;
class QTableView;
class QToolButton;
class QWidget;

namespace lectora {

// The Enter rule of every edit window and dialog: Enter (or Return) in a watched text
// field or list moves the focus to the next control of its window and selects the text
// there, so that typing replaces what the field holds; Enter on a confirm button presses
// it. Any other focused button is pressed by Enter through the keyboard rules below,
// unless it is watched with watchButton().
class EnterMovesFocus : public QObject
{
    Q_OBJECT
public:
    explicit EnterMovesFocus(QObject *parent = nullptr);
    void watch(QWidget *control);
    // A button that takes Enter as a move on too (one that opens a dialog, or cancels, in
    // the middle of the fields' walk); it is pressed by a click, Space or its accelerator.
    void watchButton(QAbstractButton *button);
    // A button that confirms: Enter on it presses it.
    void watchConfirm(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<const QObject *> m_buttons;
    QSet<const QObject *> m_confirms;
};

// The keyboard rules every window and dialog of the program shares, installed once on the
// application at start-up (and by the tests that drive windows by keys):
// - Enter on a focused button presses it, as Space does, unless the button is left to its
//   window with leaveEnterToWindow() (watchButton() does that);
// - Esc while a pop-up (a list, a calendar, a menu) is open closes only that pop-up;
// - a dialog opens with its first field focused (a line, a list, a grid), unless it
//   focused one itself, so typing never goes to a tab bar or nowhere.
// - Ctrl+End in a grid reaches the last row of its result, also of a query model that
//   has read only its first batches.
void installKeyboardRules();
// Enter on `button` is not its press: the window's own rule takes the key (a move on).
void leaveEnterToWindow(QAbstractButton *button);

// Grids of cells keep their arrows and give Tab back to the window: Tab and Shift+Tab
// leave the grid for the next or previous control, so every control of a window is
// reached by them.
void tabLeavesGrid(QAbstractItemView *grid);

// Moves the focus from `from` to the next control of its window that takes the focus by
// Tab, as Enter does; false when there is none.
bool focusNextControl(QWidget *from);
// Gives `control` the focus as a move from field to field does: a text in it is selected,
// so that what is typed replaces it.
void focusControl(QWidget *control, Qt::FocusReason reason = Qt::TabFocusReason);

// The "..." button beside a field that opens a picker for it. It is for the mouse (the
// keyboard types the value): it takes no focus, so Enter and Tab pass it by.
QToolButton *newPickerButton(QWidget *parent, const QString &objectName = {});

// Enter in a grid moves to the next shown column, and from the last one to the first
// column of the next row.
void installGridEnterRule(QTableView *grid);

// The exception to the rule: Enter (either key) in `from` moves the focus to `to`,
// however the controls are ordered; a button `from` is then not pressed by Enter.
void enterFocuses(QWidget *from, QWidget *to, Qt::FocusReason reason = Qt::OtherFocusReason);

} // namespace lectora
