#include "shell/enter_moves_focus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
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

} // namespace

EnterMovesFocus::EnterMovesFocus(QObject *parent)
    : QObject(parent)
{ }

void EnterMovesFocus::watch(QWidget *control)
{
    control->installEventFilter(this);
}

void EnterMovesFocus::watchButton(QAbstractButton *button)
{
    m_buttons.insert(button);
    button->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isEnterKey(event)
        || (qobject_cast<QAbstractButton *>(widget) && !m_buttons.contains(widget)))
        return false;
    // An open drop-down list takes Enter as its choice.
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->view()->isVisible())
        return false;
    QWidget *window = widget->window();
    for (QWidget *next = widget->nextInFocusChain(); next && next != widget;
         next = next->nextInFocusChain()) {
        if (next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(window)
            && next->window() == window) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return true;
}

void installGridEnterRule(QTableView *grid)
{
    grid->installEventFilter(new GridEnterRule(grid));
}

} // namespace lectora
