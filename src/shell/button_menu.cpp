/*
 * Builds a pop-up menu, owned by the window, whose actions click tool buttons: each action is
 * wired to its button when it is created, and the menu re-reads every button's enabled state just
 * before it shows.
 */
#include "shell/button_menu.h"

#include "shell/guarded_action.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace lectora {

QMenu *addButtonMenu(QWidget *window, const QString &objectName, const QList<ButtonMenuItem> &items)
{
    auto *menu = new QMenu(window);
    menu->setObjectName(objectName);
    QList<QPair<QAction *, QPointer<QToolButton>>> links;
    for (const ButtonMenuItem &item : items) {
        if (!item.button) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.button->text());
        action->setObjectName(item.objectName);
        if (!item.shortcut.isEmpty())
            action->setShortcut(item.shortcut);
        // Held as a QPointer so a button deleted later is neither clicked nor read as enabled.
        QPointer<QToolButton> button = item.button;
        onAction(action, &QAction::triggered, window, [button] {
            if (button && button->isEnabled())
                button->click();
        });
        links.append({ action, button });
    }
    onAction(menu, &QMenu::aboutToShow, menu, [links] {
        for (const auto &[action, button] : links)
            action->setEnabled(button && button->isEnabled());
    });
    // Without the custom policy the window would not emit customContextMenuRequested, so the menu
    // would never open.
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    onAction(window, &QWidget::customContextMenuRequested, menu,
        [window, menu](const QPoint &pos) { menu->popup(window->mapToGlobal(pos)); });
    return menu;
}

} // namespace lectora
