#pragma once

class QWidget;

namespace lectora {

// Keeps the top-level `window` wholly on its screen's available area for as long as it
// lives: when it is shown and whenever it grows (a dialog whose picture gets taller), it
// is moved back from the edges, and made smaller only when it is larger than the area.
// Buttons at its bottom stay where the operator can reach them.
void keepInsideScreen(QWidget *window);

// One pass of the same rule, for a window already shown.
void fitIntoScreen(QWidget *window);

} // namespace lectora
