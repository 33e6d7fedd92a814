#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace lectora {

// Asks for a publisher missing from the publisher table: its name, place and ISBN
// prefix. The caller stores the row.
class PublisherEntryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PublisherEntryDialog(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // 出版社
    QLineEdit *Edit2 = nullptr; // 出版地
    QLineEdit *Edit3 = nullptr; // ISBN号
    QPushButton *Button1 = nullptr; // 确定
    QPushButton *Button2 = nullptr; // 取消

    bool confirmed() const { return m_confirmed; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_confirmed = false;
};

} // namespace lectora
