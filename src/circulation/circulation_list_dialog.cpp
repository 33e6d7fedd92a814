/*
 * Shows a model in a read-only grid and closes on a double click, Enter, Return or Esc, each of
 * which accepts. Callers then read currentRow for the choice.
 */
#include "circulation/circulation_list_dialog.h"
#include "shell/read_only_grid.h"

#include "shell/guarded_action.h"

#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

CirculationListDialog::CirculationListDialog(
    const QString &objectName, const QString &caption, QAbstractItemModel *model, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setModel(model);
    // The first row starts current, so an immediate Enter chooses row 0.
    if (model->rowCount() > 0)
        DBGrid1->setCurrentIndex(model->index(0, 0));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    onAction(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
    resize(640, 360);
}

int CirculationListDialog::currentRow() const
{
    // -1 when no row is current, as with an empty model.
    return DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : -1;
}

void CirculationListDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc takes the row under the cursor as Enter does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CirculationListDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This runs after the base show so the viewport has its size. A fitted column wider than the
    // viewport less 5 is cut to the viewport less 50; for example, a 620 column in a 600 viewport
    // becomes 550.
    DBGrid1->resizeColumnsToContents();
    const int width = DBGrid1->viewport()->width();
    for (int c = 0; c < DBGrid1->model()->columnCount(); ++c)
        if (DBGrid1->columnWidth(c) > width - 5)
            DBGrid1->setColumnWidth(c, width - 50);
}

} // namespace lectora
