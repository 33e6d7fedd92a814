/*
 * Declares the subscription-order window, a FeatureWindow built around an EditWindowFrame whose
 * controller it exposes. Its order-field widgets, its duplicate-check and transfer buttons, and
 * the three commands are public, so tests can reach them and run the commands directly. The
 * private build steps set up the window, and checkBeforePost is the hook for checks made before a
 * record is posted. The window keeps its own database handle, a reference to the application state
 * and a SubscriptionService held by value.
 */
#pragma once

#include "subscription.h"

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace lectora::periodicals {

// "期刊征订": the subscription orders, one per title, with the duplicate check and the
// transfer of an order into the arrival register.
class SubscriptionWindow : public FeatureWindow
{
    Q_OBJECT
public:
    SubscriptionWindow(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);
    ~SubscriptionWindow() override;

    // Returns the frame's controller pointer as it stands, with no check of its own.
    BrowseEditController *controller() const { return frame.controller; }

    // The frame is held by value and is built together with the window.
    EditWindowFrame frame;
    QToolButton *SpeedButtoncc = nullptr; // 查重
    // The transfer command behind this button is transfer().
    QToolButton *SpeedButtonzk = nullptr; // 转库
    QCheckBox *CheckBoxcopy = nullptr; // 复制前条记录
    QLineEdit *DBEditTITLE = nullptr;
    QLineEdit *DBEditISSN = nullptr;
    QLineEdit *DBEditCN = nullptr;
    QComboBox *DBComboBoxQKLX = nullptr;
    QLineEdit *DBEditCGFS = nullptr;
    QToolButton *SpeedButtonCGFS = nullptr;
    QLineEdit *DBEditQZDQ = nullptr;
    QLineEdit *DBEditDGZJ = nullptr;
    QLineEdit *DBEditDJCS = nullptr;
    QLineEdit *DBEditDGDJ = nullptr;
    QLineEdit *DBEditYDRQ = nullptr;
    QLineEdit *DBEditYFDH = nullptr;
    QLineEdit *DBEditZRZ = nullptr;
    QLineEdit *DBEditZPYZ = nullptr;
    QToolButton *SpeedButtonZPYZ = nullptr;
    QLineEdit *DBEditCKN = nullptr;
    QLineEdit *DBEditTKN = nullptr;
    QCheckBox *DBCheckBoxZKBJ = nullptr;
    QLineEdit *DBEditBJB = nullptr;
    QLineEdit *DBEditBJBDH = nullptr;
    QLineEdit *DBEditBJBLXR = nullptr;
    QLineEdit *DBEditBJBKHYH = nullptr;
    QLineEdit *DBEditBJBZH = nullptr;
    QLineEdit *DBEditBJBTXDZ = nullptr;

    // The commands, also run by tests.
    void addSubscription();
    void checkDuplicates();
    void transfer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildTools();
    void buildFields();
    void wireCommands();
    void showRows();
    void startRow(const QVariantMap &values);
    bool checkBeforePost();

    QSqlDatabase m_db;
    // Held by reference, so the AppState passed to the constructor must outlive the window.
    const AppState &m_state;
    // Held by value, so it is created and destroyed with the window.
    SubscriptionService m_service;
};

} // namespace lectora::periodicals
