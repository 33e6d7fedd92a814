#pragma once

#include <QDialog>

class QAbstractItemModel;
class QTableView;

namespace lectora {

// A modal list of rows of the counter windows (open loans, fees, title picks): Enter,
// Esc or a double click closes it, and the row under the cursor is the choice.
class CirculationListDialog : public QDialog
{
    Q_OBJECT
public:
    CirculationListDialog(const QString &objectName, const QString &caption,
        QAbstractItemModel *model, QWidget *parent = nullptr);
    QTableView *DBGrid1 = nullptr;
    int currentRow() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

} // namespace lectora
