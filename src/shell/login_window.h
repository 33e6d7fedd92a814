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

// How a login ended: the operator logged in, left it by choice (放弃), or the run
// cannot go on (the library, its operators or the activity log failed), which the
// program's exit status tells a script or launcher apart from a normal end.
enum class LoginOutcome { LoggedIn, LeftByOperator, CannotGoOn };

// Creates the login dialog, shows its preparation notices and, when the preparation
// succeeded, runs it modally. A start that cannot go on is also written to the log.
LoginOutcome RunLogin(AppState &state, TDtsgData &data, const QString &programDir);

// The process's exit status after a login that did not end with an operator.
int exitStatusAfter(LoginOutcome outcome);

} // namespace lectora
