#pragma once

#include "maintenance/integrity_check.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>

#include <memory>

class QLabel;
class QPushButton;
class QSqlQueryModel;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;

// "系统异常维护": lists the records that contradict each other between titles, copies and
// loans, one kind per tab, and lets the operator correct the lent and returned flags.
class IntegrityRepairWindow : public FeatureWindow
{
    Q_OBJECT
public:
    IntegrityRepairWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~IntegrityRepairWindow() override;

    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QList<QTableView *> grids; // DBGrid1 .. DBGrid5
    QPushButton *Buttonsave = nullptr; // "保存修改数据"
    QList<QLabel *> StatusPanels;

    // Runs the check of tab `index` (0-based) and shows its list.
    void runCheck(int index);
    // A double click on a cell of the current tab's list: turns a flag column.
    void gridDoubleClick(const QModelIndex &index);
    // "保存修改数据".
    void saveChanges();
    // "打印".
    void print();

    QSqlQueryModel *model(int index) const { return m_models.value(index); }

private:
    // Shows the rows of `list` in the grid of tab `index`, keeping the current cell;
    // returns the rows shown.
    int showList(int index, const maintenance::IntegrityList &list);
    void layoutColumns(QTableView *grid);

    const AppState &m_state;
    QSqlDatabase m_db;
    std::unique_ptr<maintenance::IntegrityCheck> m_check;
    maintenance::IntegrityList m_list;
    QList<QSqlQueryModel *> m_models;
    QStackedWidget *m_navigators = nullptr;
};

} // namespace lectora
