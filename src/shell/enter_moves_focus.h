#pragma once

#include <QObject>
#include <QSet>

class QAbstractButton;
class QTableView;
class QWidget;

namespace lectora {

// Enter (or Return) in the watched controls moves the focus to the next control of their
// window, as in every edit window and dialog of the program. Buttons keep Enter.
class EnterMovesFocus : public QObject
{
    Q_OBJECT
public:
    explicit EnterMovesFocus(QObject *parent = nullptr);
    void watch(QWidget *control);
    // A button that takes Enter as a move on too; it is pressed by a click, Space or its
    // accelerator.
    void watchButton(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<const QObject *> m_buttons;
};

// Enter in a grid moves to the next shown column, and from the last one to the first
// column of the next row.
void installGridEnterRule(QTableView *grid);

} // namespace lectora
