#pragma once

#include "shell/feature_window.h"
#include "shell/grid_columns.h"
#include "shell/sort_order.h"

#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
}

namespace lectora::printing {

// "个别财产登记打印": the copies of a barcode range with their titles, printed through the
// list print dialog.
class AccessionRegisterWindow : public FeatureWindow
{
    Q_OBJECT
public:
    AccessionRegisterWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~AccessionRegisterWindow() override;

    QToolButton *SpeedButtonFind = nullptr; // 查询
    QToolButton *SpeedButtonSetOrd = nullptr; // 排序
    QToolButton *SpeedButtonPrint = nullptr; // 打印
    QToolButton *SpeedButtonHelp = nullptr; // 帮助
    QToolButton *SpeedButtonClose = nullptr; // 退出
    QLineEdit *Edit1 = nullptr; // 条码号从：
    QLineEdit *Edit2 = nullptr; // 到：
    QTableView *DBGrid1 = nullptr;
    QLabel *StatusBar1[4] = {};

    QSqlQueryModel *Query1() const { return m_list; }

    void search(); // 查询
    void setOrder(); // 排序
    void print(); // 打印

private:
    void padField(QLineEdit *edit);
    void showEmptyList();

    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_list = nullptr;
    QList<GridColumn> m_columns;
    SortOrder m_order;
    bool m_open = false;
};

} // namespace lectora::printing
