#include "shell/read_only_grid.h"

#include <QHeaderView>
#include <QTableView>

namespace lectora {

QTableView *readOnlyGrid(QWidget *parent, const QString &objectName,
    QAbstractItemView::SelectionMode mode, int rowHeight)
{
    auto *grid = new QTableView(parent);
    if (!objectName.isEmpty())
        grid->setObjectName(objectName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(mode);
    if (rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    return grid;
}

} // namespace lectora
