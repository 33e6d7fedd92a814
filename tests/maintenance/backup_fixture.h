#pragma once

#include "maintenance/backup_window.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

namespace lectora::test {

// Chooses the rows of the backup list whose description is one of `tables` (all rows when
// empty), as the operator does with the space key.
inline void chooseAll(BackupWindow &window, const QStringList &tables = {})
{
    auto *model = window.DBGrid1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (tables.isEmpty() || tables.contains(model->index(row, 0).data().toString()))
            window.toggleChosen(row);
}

} // namespace lectora::test
