#pragma once

#include "subscription.h"

#include "shell/grid_columns.h"

#include <QDialog>
#include <QSqlRecord>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTableView;

namespace lectora::periodicals {

// "查重": looks for a periodical among the catalogued titles, then among the
// subscriptions; "确定(&Y)" hands the chosen row back to fill a new subscription.
class PeriodicalDuplicateCheckDialog : public QDialog
{
    Q_OBJECT
public:
    PeriodicalDuplicateCheckDialog(
        SubscriptionService &service, QSqlDatabase db, QWidget *parent = nullptr);

    // The row chosen with "确定(&Y)"; empty when cancelled or nothing was found.
    QSqlRecord chosen() const { return m_chosen; }

    QLineEdit *Edittitle = nullptr;
    QLineEdit *Editzrz = nullptr;
    QLineEdit *Editissn = nullptr;
    QPushButton *Buttoncc = nullptr; // 查重(&C)
    QPushButton *Buttonclear = nullptr; // 清除(&D)
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QRadioButton *RadioHoldings = nullptr; // 馆藏库
    QRadioButton *RadioSubscriptions = nullptr; // 征订库
    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *result = nullptr;

private:
    void search();
    void accept() override;

    SubscriptionService &m_service;
    QSqlRecord m_chosen;
    QList<GridColumn> m_columns;
};

} // namespace lectora::periodicals
