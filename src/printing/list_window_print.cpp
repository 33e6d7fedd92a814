#include "printing/list_window_print.h"

#include "shell/record_navigator.h"

#include <QLayout>
#include <QSqlQueryModel>

#include <algorithm>
#include <iterator>

namespace lectora::printing {

void addListStatusBar(QWidget *window, QLabel *(&panels)[4])
{
    const StatusPanels status = makeStatusPanels(window, 4, QStringLiteral("StatusBar1"));
    std::copy(status.panels.cbegin(), status.panels.cend(), std::begin(panels));
    window->layout()->addWidget(status.bar);
}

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
