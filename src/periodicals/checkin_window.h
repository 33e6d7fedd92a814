#pragma once

#include "checkin.h"

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora::periodicals {

// "新刊登到": the arrival register, one row per subscribed title and year, with the
// issues received of the current title below and the issue check-in dialogs.
class CheckinWindow : public FeatureWindow
{
    Q_OBJECT
public:
    CheckinWindow(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);
    ~CheckinWindow() override;

    BrowseEditController *controller() const { return frame.controller; }

    EditWindowFrame frame;
    QToolButton *SpeedButtondj = nullptr; // 期刊登到
    QLineEdit *DBEditTITLE = nullptr;
    QLineEdit *DBEditISSN = nullptr;
    QLineEdit *DBEditYFDH = nullptr;
    QLineEdit *DBEditCN = nullptr;
    QComboBox *DBComboBoxQKLX = nullptr;
    QLineEdit *DBEditDGDJ = nullptr;
    QLineEdit *DBEditDGZJ = nullptr;
    QLineEdit *DBEditZRZ = nullptr;
    QLineEdit *DBEditBJB = nullptr;
    QLineEdit *DBEditZPYZ = nullptr;
    QToolButton *SpeedButtonZPYZ = nullptr;
    QLineEdit *DBEditCKN = nullptr;
    QLineEdit *DBEditTKN = nullptr;
    QLineEdit *DBEditFLH = nullptr;
    QLineEdit *DBEditDGYEAR = nullptr;
    QGroupBox *GroupBox1 = nullptr; // 馆藏信息
    QTableView *DBGrid2 = nullptr; // the issues of the current title

    void checkInIssues();
    void deleteTitle();
    void queryTitles();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTools();
    void buildFields();
    void buildIssueList();
    void wireCommands();
    void showIssues();

    QSqlDatabase m_db;
    const AppState &m_state;
    CheckinService m_service;
    QSqlQueryModel *m_issues;
};

} // namespace lectora::periodicals
