/*
 * Builds the four-panel status bar shared by the list windows, copies its panels into the caller's
 * array in order and adds the bar at the foot of the window's layout, which must already exist.
 */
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

} // namespace lectora::printing
