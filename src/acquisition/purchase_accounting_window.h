#pragma once

#include "acquisition/vouchers.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>

class QLabel;
class QTabBar;

namespace lectora {

struct AppState;
class OrderFieldsPanel;

// "书刊采购记帐": the purchase vouchers of books and of periodicals, one kind per tab.
class PurchaseAccountingWindow : public FeatureWindow
{
    Q_OBJECT
public:
    PurchaseAccountingWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~PurchaseAccountingWindow() override;

    // Shows the vouchers of `kind`; refused while a voucher is being edited.
    bool showKind(VoucherKind kind);
    void browse();
    void printFunds(); // "打印"

    EditWindowFrame frame;
    QTabBar *PageControl2 = nullptr; // "图书" / "期刊"
    OrderFieldsPanel *Panel1 = nullptr;
    QLabel *LabelFBS = nullptr;
    QToolButton *SpeedButtonll = nullptr; // 浏览

private:
    void buildControls();
    void wireCommands();
    // The texts of a failed save, and a new voucher's fixed values.
    static PostMessages postMessages();
    void fillNewVoucher();
    void showRows();
    BrowseEditController::WriteOutcome write();

    const AppState &m_state;
    QSqlDatabase m_db;
    VoucherKind m_kind = VoucherKind::Books;
};

// The fund browse dialog's columns; on periodicals the sixth is the purchase address.
QList<GridColumn> voucherBrowseColumns(VoucherKind kind);

} // namespace lectora
