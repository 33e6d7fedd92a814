#pragma once

#include "login.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lectora {

struct AppState;
class TDtsgData;

// The login dialog: its creation prepares the run (see PrepareLogin); shown modally it
// asks for the operator, his password and the working date.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    LoginDialog(
        AppState &state, TDtsgData &data, const QString &programDir, QWidget *parent = nullptr);

    const LoginPreparation &preparation() const { return m_preparation; }

    QComboBox *ComboBoxyh = nullptr;
    QLineEdit *Editkl = nullptr;
    QDateEdit *editDate = nullptr;
    QPushButton *BitBtnok = nullptr;
    QPushButton *BitBtnfq = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *makeBanner();
    QFormLayout *makeFields();
    QHBoxLayout *makeButtons();
    // Fills the operator list and opens the fields once there are operators to log in.
    void offerOperators();
    void okClicked();

    AppState &m_state;
    TDtsgData &m_data;
    LoginPreparation m_preparation;
};

// Creates the login dialog, shows its preparation notices and, when the preparation
// succeeded, runs it modally. True after a correct login; false when the program must
// end (failed preparation or cancel).
bool RunLogin(AppState &state, TDtsgData &data, const QString &programDir);

} // namespace lectora
