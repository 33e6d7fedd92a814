#pragma once

// "打印" of the printing windows that show a list: a closed or empty list is refused,
// anything else goes to the list print dialog.

#include "platform/interaction.h"
#include "shell/list_print_dialog.h"

namespace lectora::printing {

// Prints the list of `params` when `open` and not empty; else tells the operator so under
// `refusalTitle`.
void printListOrRefuse(QWidget *window, bool open, const ListPrintParams &params,
    const AppState &state, QSqlDatabase db, const QString &refusalTitle = kMessageTitle);

} // namespace lectora::printing
