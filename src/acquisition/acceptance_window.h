#pragma once

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>

class QComboBox;
class QSqlQueryModel;
class QTableView;

namespace lectora {

struct AppState;
class OrderFieldsPanel;
class RecordNavigator;

// "新书验收": completes delivered orders (or arrivals without an order) and transfers
// them into the new-book register, from which cataloguing takes them.
class AcceptanceWindow : public FeatureWindow
{
    Q_OBJECT
public:
    AcceptanceWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~AcceptanceWindow() override;

    void browse();
    void query();
    void printList();
    // Reads the register again.
    void refreshRegister();

    EditWindowFrame frame;
    OrderFieldsPanel *Panel1 = nullptr;
    QComboBox *DBComboBoxFXDW = nullptr;
    QWidget *TabSheet2 = nullptr; // "已验收新书"
    QTableView *DBGrid2 = nullptr; // the register rows
    RecordNavigator *DBNavigator2 = nullptr;
    QSqlQueryModel *Tabletsdj = nullptr;
    QToolButton *SpeedButtonll = nullptr; // 浏览
    QToolButton *SpeedButtonPrint = nullptr; // 打印, on the register tab only

private:
    void buildControls();
    void wireCommands();
    // The texts of a failed transfer, and a new arrival's fixed values.
    static PostMessages postMessages();
    void fillNewArrival();
    void showRows();
    BrowseEditController::WriteOutcome write();
    bool onRegisterTab() const;
    // The order tab's buttons show only on it.
    void showTab();
    void updatePrint();

    const AppState &m_state;
    QSqlDatabase m_db;
};

} // namespace lectora
