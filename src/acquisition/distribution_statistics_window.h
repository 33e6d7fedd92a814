#pragma once

#include "shell/grid_print_dialog.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;

// "请选择图书": the titles handed out so far.
class DistributedTitlePickerDialog : public QDialog
{
    Q_OBJECT
public:
    DistributedTitlePickerDialog(QSqlDatabase db, int barcodeLength, QWidget *parent = nullptr);

    // The title chosen, or "CANCEL".
    QString chosenTitle() const { return m_chosen; }
    void locate(); // "定位"

    QTableView *DBGrid1 = nullptr;

private:
    QSqlQueryModel *m_titles = nullptr;
    QString m_chosen = QStringLiteral("CANCEL");
    int m_barcodeLength;
};

// What the distribution statistics print dialog prints.
struct DistStatPrintParams
{
    QString DistStatPrintKey; // settings section
    QString DistStatPrintTable; // the result table made last
    QSqlQueryModel *DistStatPrintQuery = nullptr;
    QTableView *DistStatPrintGrid = nullptr;
    QString DistStatPrintTitle;
};

// "打印设置" of a distribution statistic: the result as shown, with the grid's columns,
// on the list report form without sums (the result carries its own totals).
class DistributionStatisticsPrintDialog : public GridPrintDialog
{
    Q_OBJECT
public:
    DistributionStatisticsPrintDialog(const DistStatPrintParams &params, const AppState &state,
        QSqlDatabase db, QWidget *parent = nullptr);
};

// "图书发放统计": the copies and amounts handed out, per title by unit and per payment
// method by unit and title.
class DistributionStatisticsDialog : public QDialog
{
    Q_OBJECT
public:
    DistributionStatisticsDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~DistributionStatisticsDialog() override;

    void run(); // "统计" on the shown tab
    void print(); // "打印"
    void pickTitle(); // "..."

    QToolButton *SpeedButtontj = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QComboBox *ComboBoxfkfs = nullptr;
    QLineEdit *Edittitle = nullptr;
    QToolButton *SpeedButtonTitle = nullptr; // "..."
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr; // 图书明细
    QTableView *DBGrid2 = nullptr; // 转帐明细

    void done(int result) override;

private:
    void tabChanged(int index);
    void dropTables();

    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_titleResult = nullptr;
    QSqlQueryModel *m_paymentResult = nullptr;
    QString m_lastTable;
    QStringList m_tables;
};

} // namespace lectora
