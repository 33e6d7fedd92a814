#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lectora {

struct AppState;

// "用户口令": sets an operator's password. A super user sets it without the old one;
// anybody else must first type the operator's current password.
class ChangePasswordDialog : public QDialog
{
    Q_OBJECT
public:
    ChangePasswordDialog(const AppState &state, QSqlDatabase db, const QString &code,
        const QString &name, QWidget *parent = nullptr);

    QLabel *Labelyhmc = nullptr;
    QLineEdit *Edit1 = nullptr; // old password
    QLineEdit *Edit2 = nullptr; // new password
    QLineEdit *Edit3 = nullptr; // new password again
    QPushButton *Btok = nullptr;
    QPushButton *btcancel = nullptr;

    // The old password against the stored one of the operator the dialog was opened for.
    bool CheckOldPassword(const QString &typed) const;
    // Enables the new-password fields when the old one is right (or the operator is a
    // super user).
    void checkOldField();
    void confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setNewFieldsEnabled(bool enabled);

    const AppState &m_state;
    QSqlDatabase m_db;
    QString m_code;
};

} // namespace lectora
