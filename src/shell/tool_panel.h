#pragma once

#include "shell/guarded_action.h"

#include <QList>
#include <QToolButton>
#include <QWidget>

class QAbstractButton;
class QAction;
class QKeySequence;

namespace lectora {

class ScanGate;

// A key of `window` (while the focus is anywhere in it) that presses `button`: it works
// exactly while the button is enabled and not hidden, and so never runs a command the
// window has turned off. The returned action, named by `text` (the button's caption when
// empty), shows the key when a pop-up menu of the window lists it, and follows the button
// there too.
QAction *addCommandKey(
    QWidget *window, const QKeySequence &key, QAbstractButton *button, const QString &text = {});
// The button a command key presses; null for any other action.
QAbstractButton *commandKeyButton(const QAction *action);

// The tool bar every feature window carries: a row of command buttons between a left and
// a right scroll arrow. When the buttons do not all fit, the arrows scroll them one at a
// time. `first` is 1-based among the command buttons, as the window's tag keeps it.
class ToolPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ToolPanel(QWidget *parent = nullptr);

    // Adds a command button (caption under its icon) and returns it.
    QToolButton *addButton(
        const QString &caption, const QIcon &icon = {}, const QString &objectName = {});
    // Adds a command button whose click runs `slot` of `window` (a member function or a
    // function object) through the guarded action path, and returns it.
    template <typename Window, typename Slot>
    QToolButton *addCommand(const QString &caption, const QString &objectName, Window *window,
        Slot slot, const QIcon &icon = {})
    {
        QToolButton *button = addButton(caption, icon, objectName);
        onAction(button, &QToolButton::clicked, window, std::move(slot));
        return button;
    }
    // Lets Tab reach the command buttons, made before or after: Enter or Space presses
    // the button with the focus (Space only where no field waits for a scan, which may
    // begin with a blank), and a button scrolled out of sight comes into sight as it
    // takes the focus. A click still leaves the focus where it was. A scan typed on a
    // focused button presses nothing, nor does its Enter: a scanner's Enter never runs a
    // command. The scan is judged by `windowGate`, the gate of a window that watches for
    // scans itself (a counter's, which takes it into the field that waits for one), else
    // by a gate of the panel's own, which refuses it with a beep.
    void letTabReachButtons(ScanGate *windowGate = nullptr);
    // Moves a command button to place `index` (0-based) of the row; lay the panel out
    // again afterwards.
    void moveButton(QToolButton *button, int index);
    QList<QToolButton *> buttons() const { return m_buttons; }
    QToolButton *leftArrow() const { return m_left; }
    QToolButton *rightArrow() const { return m_right; }

    int first() const { return m_first; }

    // Sizes and places the buttons (Small: 35x30 buttons, else 50x40), then scrolls.
    void LayoutToolPanel(bool small = false);
    // Shows the buttons that fit from button `first` on and sets the arrows.
    void ScrollToolPanel(int first);

    void scrollLeft();
    void scrollRight();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeTabStop(QToolButton *button);
    void bringIntoSight(const QToolButton *button);
    int firstShown() const;
    bool visibleBefore(int index) const;
    int nextVisibleAfter(int index) const;
    void setArrowStates();

    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
    QList<QToolButton *> m_buttons;
    int m_first = 1;
    int m_buttonHeight = 40;
    bool m_tabReachesButtons = false;
    ScanGate *m_scanGate = nullptr;
};

// The pure arithmetic of the layout, for tests and for the widget.
struct ToolLayoutItem
{
    int width;
    bool visible;
    int left = 0; // where the button is now; kept when the layout does not move it
};
struct ToolLayoutResult
{
    bool arrowsShown = false;
    // false where the scroll disables an arrow; it never enables one (the arrow
    // handlers and the layout do that before they scroll).
    bool leftEnabled = true;
    bool rightEnabled = true;
    int first = 1; // the tag afterwards: reset to 1 when everything fits
    QList<int> lefts; // per command button; -100 means out of sight
    int leftArrowLeft = 3;
    int rightArrowLeft = 0;
};
// Buttons before `first` or after the last one that fits go out of sight; hidden buttons
// take no room.
ToolLayoutResult computeToolLayout(
    const QList<ToolLayoutItem> &buttons, int panelWidth, int first, int arrowWidth = 17);

} // namespace lectora
