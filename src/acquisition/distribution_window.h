#pragma once

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>
#include <QSqlRecord>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace lectora {

struct AppState;
class OrderFieldsPanel;

// "图书发放记帐": copies of new books handed out to receiving units, with what they pay.
class DistributionWindow : public FeatureWindow
{
    Q_OBJECT
public:
    DistributionWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~DistributionWindow() override;

    void selectNewBook(); // "选择新书"
    void pickUnit(); // "..." of 购发单位
    void query(); // "查询"
    void statistics(); // "统计"
    void sort(); // "排序"
    void printList(); // "打印"
    // Orders the list by the field of a column of "发放排序" (FFSJH for none).
    void orderBy(const QString &column);
    // Recomputes the amount from copies and price, and the copies handed out before.
    void updateAmount();
    void updateDistributed();

    EditWindowFrame frame;
    OrderFieldsPanel *Panel1 = nullptr;
    QComboBox *DBComboBoxFKFS = nullptr;
    QCheckBox *CheckBoxCopy = nullptr; // "复制当前记录"
    QLabel *LabelDistributed = nullptr;
    QToolButton *SpeedButtonxzxs = nullptr; // 选择新书
    QToolButton *SpeedButtontj = nullptr; // 统计
    QToolButton *SpeedButtonpx = nullptr; // 排序

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void wireCommands();
    void showRows();
    BrowseEditController::WriteOutcome write();
    void newRowDefaults();
    void updateButtons();

    const AppState &m_state;
    QSqlDatabase m_db;
    // Set while "选择新书" starts a row: the register row and what was typed.
    struct FromRegister
    {
        QSqlRecord row;
        QString title;
        QString registerNumber;
    };
    std::optional<FromRegister> m_fromRegister;
};

} // namespace lectora
