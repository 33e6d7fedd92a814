#pragma once

#include <QIcon>

namespace lectora {

// The program's icon (window frames, task bar): books on a shelf, drawn at the usual
// icon sizes so no image file has to ship with it.
QIcon programIcon();

// Makes the program's icon the icon of all its windows as soon as its first window other
// than the start-up picture has been painted. Drawing the sizes and handing them to the
// window system with a window holds the start up by several milliseconds before that
// window can appear; given a moment later, the icon reaches the window's frame all the
// same.
void giveProgramIconToFirstWindow();

} // namespace lectora
