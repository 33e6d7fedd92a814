#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lectora {

// "新增用户": adds an operator holding a copy of the template operator's rights.
class AddOperatorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddOperatorDialog(QSqlDatabase db, QWidget *parent = nullptr);

    QLineEdit *MaskEditdh = nullptr; // code, upper case, at most 4 characters
    QLineEdit *Editmc = nullptr; // name, at most 8 characters
    QComboBox *ComboBoxyhlb = nullptr; // " 操作员 " or "超级用户"
    QPushButton *BitBtnok = nullptr;

    bool checkdh();
    void adduser();
    // The code of the operator added (empty until one is).
    QString addedCode() const { return m_added; }

    void reject() override;

private:
    void confirm();

    QSqlDatabase m_db;
    bool m_pending = true;
    QString m_added;
};

} // namespace lectora
