#pragma once

#include "periodical_title_search_dialog.h"

#include "shell/feature_window.h"
#include "shell/keyed_list_model.h"
#include "shell/sort_order.h"

#include <QSqlDatabase>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
class RecordNavigator;
}

namespace lectora::periodicals {

// The simple search of the holdings: the listed columns of the titles meeting
// `condition`, in call-number order.
QString periodicalSearchStatement(const TitleSearchCondition &condition);
// The bound volumes of a title, titled as the holdings grid shows them.
QString periodicalHoldingsStatement();

// "馆藏期刊检索": finds catalogued periodical titles, shows one in full and the bound
// volumes the library holds of it.
class PeriodicalSearchWindow : public FeatureWindow
{
    Q_OBJECT
public:
    PeriodicalSearchWindow(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);
    ~PeriodicalSearchWindow() override;

    void search(); // 查询
    void combinedSearch(); // 组合查询
    void setOrder(); // 排序
    void print(); // 打印
    // Runs the simple search with `condition` (what 查询 does after its dialog).
    void searchWith(const TitleSearchCondition &condition);

    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonzhcx = nullptr;
    QToolButton *SpeedButtonpx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QTableView *DBGrid2 = nullptr; // holdings
    RecordNavigator *DBNavigator1 = nullptr;
    QLabel *StatusBar1[4] = {};

private:
    void buildTools();
    void buildResultPages();
    void placePages();
    void readStoredOrder();
    void showResult();
    void currentChanged();

    QSqlDatabase m_db;
    const AppState &m_state;
    KeyedListModel *m_result; // holds only the rows drawn
    QSqlQueryModel *m_holdings;
    SortOrder m_order;
    QList<std::pair<QString, QWidget *>> m_boxes;
    bool m_open = false;
};

} // namespace lectora::periodicals
