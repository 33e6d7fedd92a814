#pragma once

#include <QIcon>

namespace lectora {

// The program's icon (window frames, task bar): books on a shelf, drawn at the usual
// icon sizes so no image file has to ship with it.
QIcon programIcon();

} // namespace lectora
