#pragma once

// What the printing windows that show a list share: their status bar, and "打印", which
// refuses a closed or empty list and sends anything else to the list print dialog.

#include "platform/interaction.h"
#include "shell/list_print_dialog.h"

class QLabel;

namespace lectora::printing {

// Adds the four-panel status bar "StatusBar1" at the foot of `window`'s layout.
void addListStatusBar(QWidget *window, QLabel *(&panels)[4]);

} // namespace lectora::printing
