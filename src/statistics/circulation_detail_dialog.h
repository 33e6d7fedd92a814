#pragma once

#include "statistics/circulation_detail.h"

#include <QDialog>
#include <QSqlDatabase>

#include <memory>

class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

struct AppState;

// The circulation detail of one class code: its class entries and their reader types,
// computed into a work table when the dialog is made, with its print.
class CirculationDetailDialog : public QDialog
{
    Q_OBJECT
public:
    CirculationDetailDialog(const QString &DetailClassCode, const StatPeriod &period,
        const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~CirculationDetailDialog() override;

    QSqlQueryModel *resultModel() const { return m_model; }

    QTableView *DBGrid1 = nullptr;
    QPushButton *ButtonPrint = nullptr; // "打印"
    QPushButton *ButtonClose = nullptr; // "退出"

    void print();

private:
    const AppState &m_state;
    QSqlDatabase m_db;
    std::unique_ptr<StatResultTable> m_table;
    QSqlQueryModel *m_model = nullptr;
};

} // namespace lectora
