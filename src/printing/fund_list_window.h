#pragma once

#include "printing/periodical_lists.h"
#include "shell/feature_window.h"
#include "shell/grid_columns.h"

#include <QSqlDatabase>

class QComboBox;
class QDateEdit;
class QLabel;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
class RecordNavigator;
} // namespace lectora

namespace lectora::printing {

// "打印经费清单": the purchase vouchers booked in a period, for books, periodicals or
// both, printed through the list print dialog.
class FundListWindow : public FeatureWindow
{
    Q_OBJECT
public:
    FundListWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~FundListWindow() override;

    QToolButton *SpeedButtonPrint = nullptr; // 打印
    QToolButton *SpeedButtonHelp = nullptr; // 帮助
    QToolButton *SpeedButtonClose = nullptr; // 退出
    QDateEdit *DateTimePicker1 = nullptr; // 记帐时间 from
    QDateEdit *DateTimePicker2 = nullptr; // to
    QComboBox *ComboBoxKind = nullptr; // 经费项目
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QLabel *StatusBar1[4] = {};

    bool isListOpen() const { return m_open; }

    void makeList(); // with the dates and kind shown
    void print(); // 打印

private:
    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_list = nullptr;
    QList<GridColumn> m_columns;
    bool m_open = false;
};

} // namespace lectora::printing
