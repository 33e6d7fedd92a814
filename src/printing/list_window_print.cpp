#include "printing/list_window_print.h"

#include <QSqlQueryModel>

namespace lectora::printing {

void printListOrRefuse(QWidget *window, bool open, const ListPrintParams &params,
    const AppState &state, QSqlDatabase db, const QString &refusalTitle)
{
    if (!open || !params.ListPrintQuery || params.ListPrintQuery->rowCount() == 0) {
        showMessage(window, QStringLiteral("当前无打印记录，请先选择打印记录"), MessageIcon::Error,
            refusalTitle);
        return;
    }
    TFormtsgtscxsz::run(params, state, db, window);
}

} // namespace lectora::printing
