#pragma once

#include "circulation/overdue_notices.h"
#include "shell/code_field.h"
#include "shell/feature_window.h"
#include "shell/grid_columns.h"
#include "shell/sort_order.h"

#include <QDialog>
#include <QSqlDatabase>

class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora {

class IniChanges;
class RecordNavigator;

struct AppState;

// "查询条件设置": the conditions that narrow the notice list.
class OverdueNoticeConditionsDialog : public QDialog
{
    Q_OBJECT
public:
    OverdueNoticeConditionsDialog(const CopyCodeRule &barcodes, QWidget *parent = nullptr);

    QLineEdit *EditBookName = nullptr;
    QLineEdit *EditIndexNo = nullptr;
    QLineEdit *EditSortNo = nullptr;
    QLineEdit *EditTsTxm = nullptr;
    QLineEdit *EditRdName = nullptr;
    QLineEdit *EditRDType = nullptr;
    QLineEdit *EditRddp = nullptr;
    QRadioButton *RadioButtonMatch = nullptr; // 精确
    QRadioButton *RadioButtonFuzzy = nullptr; // 模糊
    QPushButton *BitBtnok = nullptr;
    QPushButton *BitBtnCancel = nullptr;

    // Set by "确认"; cleared when the dialog is made.
    bool confirmed() const { return m_confirmed; }
    OverdueConditions conditions() const;

private:
    int m_barcodeLength;
    bool m_confirmed = false;
};

// "图书催还单": loans due by a chosen date and still out, for reminding the readers.
class OverdueNoticesWindow : public FeatureWindow
{
    Q_OBJECT
public:
    OverdueNoticesWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~OverdueNoticesWindow() override;

    QToolButton *SpeedButtonSearch = nullptr;
    QToolButton *SpeedButtonSetOrd = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QDateEdit *DateTimePickerYhdate = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator2 = nullptr;
    QLabel *StatusBar1[4] = {};

    QSqlQueryModel *QueryWReturn() const { return m_list; }
    SortOrder sortOrder() const { return m_order; }

    void search(); // "查询"
    void setOrder(); // "排序"
    void print(); // "打印"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The sort order's keys, as a save of the settings.
    IniChanges orderSettings() const;
    void showEmptyList();
    int gridWidth() const;

    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_list = nullptr;
    QList<GridColumn> m_columns;
    SortOrder m_order;
    bool m_settingsSaved = false;
    bool m_open = false;
};

} // namespace lectora
