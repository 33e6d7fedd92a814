#pragma once

#include "printing/periodical_lists.h"
#include "shell/feature_window.h"
#include "shell/grid_columns.h"

#include <QSqlDatabase>

class QLabel;
class QSpinBox;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
}

namespace lectora::printing {

// A periodical list of one year in a read-only grid, printed through the list print
// dialog; the six lists differ only in their setup.
class PeriodicalListWindow : public FeatureWindow
{
    Q_OBJECT
public:
    PeriodicalListWindow(const PeriodicalListSetup &setup, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr);
    ~PeriodicalListWindow() override;

    QToolButton *SpeedButtonPrint = nullptr; // 打印
    QToolButton *SpeedButtonHelp = nullptr; // 帮助
    QToolButton *SpeedButtonClose = nullptr; // 退出
    QSpinBox *SpinEditYear = nullptr; // 年份：
    QTableView *DBGrid1 = nullptr;
    QLabel *StatusBar1[4] = {};

    QSqlQueryModel *Query1() const { return m_list; }
    bool isListOpen() const { return m_open; }

    void makeList(); // for the year shown
    void print(); // 打印

private:
    void applyColumns(const QList<GridColumn> &shown);

    PeriodicalListSetup m_setup;
    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_list = nullptr;
    bool m_open = false;
    bool m_columnsApplied = false;
};

} // namespace lectora::printing
