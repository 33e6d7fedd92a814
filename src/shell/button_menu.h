#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QMenu;
class QToolButton;
class QWidget;

namespace lectora {

// One item of a window's pop-up menu that runs a tool button's command; a null button
// stands for a separator. The shortcut is only shown: the window handles the key itself.
struct ButtonMenuItem
{
    QToolButton *button = nullptr;
    QString objectName;
    QKeySequence shortcut = {};
};

// The pop-up menu of `window` (opened by the right mouse button anywhere in it) whose
// items click their buttons; when it pops up, each item is enabled exactly when its
// button is. The item texts are the buttons' captions.
QMenu *addButtonMenu(
    QWidget *window, const QString &objectName, const QList<ButtonMenuItem> &items);

} // namespace lectora
