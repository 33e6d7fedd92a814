#pragma once

#include <QObject>
#include <QSet>

class QAbstractButton;
class QTableView;
class QToolButton;
class QWidget;

namespace lectora {

// The Enter rule of every edit window and dialog: Enter (or Return) in a watched text
// field or list moves the focus to the next control of its window and selects the text
// there, so that typing replaces what the field holds; Enter on a confirm button presses
// it. Other buttons keep Enter.
class EnterMovesFocus : public QObject
{
    Q_OBJECT
public:
    explicit EnterMovesFocus(QObject *parent = nullptr);
    void watch(QWidget *control);
    // A button that takes Enter as a move on too; it is pressed by a click, Space or its
    // accelerator.
    void watchButton(QAbstractButton *button);
    // A button that confirms: Enter on it presses it.
    void watchConfirm(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<const QObject *> m_buttons;
    QSet<const QObject *> m_confirms;
};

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
// however the controls are ordered.
void enterFocuses(QWidget *from, QWidget *to, Qt::FocusReason reason = Qt::OtherFocusReason);

} // namespace lectora
