#pragma once

#include "shell/feature_window.h"
#include "shell/grid_columns.h"
#include "shell/sort_order.h"

#include <QSqlDatabase>

class QLabel;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;
class ComputedGridModel;
class KeyedListModel;

// "图书流通查询": readers with their open loans and card end dates, titles with the
// copies on the shelf, and the lent copies with their holders; nothing is changed here.
class CirculationQueriesWindow : public FeatureWindow
{
    Q_OBJECT
public:
    enum Tab { Readers = 0, Titles = 1, LentCopies = 2 };

    CirculationQueriesWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~CirculationQueriesWindow() override;

    QToolButton *SpeedButtonzx = nullptr;
    QToolButton *SpeedButtonSetOrd = nullptr;
    QToolButton *SpeedButtonmx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr; // readers
    QTableView *DBGrid2 = nullptr; // titles
    QTableView *DBGrid3 = nullptr; // lent copies
    QLabel *StatusBar1[3] = {};

    ComputedGridModel *Querydzk() const { return m_readers; }
    ComputedGridModel *Querytsgc() const { return m_titles; }
    KeyedListModel *Querytslt() const { return m_lent; }
    bool isListOpen(Tab tab) const { return m_open[tab]; }

    void search(); // "查询", F3
    void setOrder(); // "排序"
    void showDetail(); // "明细", F8
    void print(); // "打印"

    void activated() override;

private:
    void buildTools();
    void showSavedLayout();
    Tab currentTab() const;
    QTableView *gridOf(Tab tab) const;
    KeyedListModel *modelOf(Tab tab) const;
    void showEmptyList(Tab tab);
    void tabChanged(int index);
    void readerDetail();
    void titleDetail();
    void lentCopyDetail();

    const AppState &m_state;
    QSqlDatabase m_db;
    ComputedGridModel *m_readers = nullptr;
    ComputedGridModel *m_titles = nullptr;
    KeyedListModel *m_lent = nullptr;
    QList<GridColumn> m_columns[3];
    SortOrder m_orders[2]; // readers, titles
    bool m_open[3] = { false, false, false };
};

} // namespace lectora
