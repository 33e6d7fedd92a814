#pragma once

#include "shell/feature_window.h"
#include "shell/grid_columns.h"
#include "shell/query_builder_dialog.h"
#include "shell/sort_order.h"

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QSqlRecord>

class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;
class RecordNavigator;

// "数据查询" of the claims: the operator's conditions narrow the late orders.
class ClaimsQueryDialog : public QueryBuilderDialog
{
    Q_OBJECT
public:
    ClaimsQueryDialog(const QueryRequest &request, QSqlQueryModel *target, QSqlDatabase db,
        const QStringList &selectFields, const QDate &cutoff, const QString &pubDir,
        QWidget *parent = nullptr);

protected:
    BuiltStatement buildStatement(const QStringList &allowedFields) override;

private:
    QStringList m_selectFields;
    QDate m_cutoff;
};

// "请选择...": what the claims window prints.
class ClaimsPrintChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { None, Letters, List };
    explicit ClaimsPrintChoiceDialog(QWidget *parent = nullptr);

    Choice choice() const { return m_choice; }

    QPushButton *Buttonletter = nullptr; // "未到催书单"
    QPushButton *Buttonlist = nullptr; // "未到书清单"
    QPushButton *Buttonclose = nullptr; // "关闭"

private:
    Choice m_choice = None;
};

// "未到催书": the orders not delivered in time, to be claimed from their issuing units.
class ClaimsWindow : public FeatureWindow
{
    Q_OBJECT
public:
    ClaimsWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~ClaimsWindow() override;

    void query(); // "查询", F3
    void setOrder(); // "排序"
    void print(); // "打印"
    // The claim letters and the list of books not delivered.
    void printLetters();
    void printList();

    QSqlQueryModel *claims() const { return m_list; }
    // The order the operator stands on (an empty record when none).
    QSqlRecord currentOrder() const;

    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonpx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QLabel *StatusBar1[3] = {};

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildTools();
    void buildPages();
    QStringList layOutColumns();
    void showCurrent();
    void applyColumns();
    void updatePrint();

    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_list = nullptr;
    QList<GridColumn> m_columns;
    QStringList m_selectFields;
    QDate m_cutoff;
    bool m_queried = false; // a query has run since the window opened
    QHash<QString, QLineEdit *> m_fields; // the edit page, by field
};

} // namespace lectora
