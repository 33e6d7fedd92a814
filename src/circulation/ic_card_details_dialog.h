#pragma once

#include "circulation/circulation_records.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lectora {

// "Vantry软件": whose card was read: card number, department, name, card number of the
// library card and reader type.
class IcCardDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    IcCardDetailsDialog(
        const QString &cardNumber, const ReaderRecord &reader, QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // "卡号"
    QLineEdit *Edit2 = nullptr; // "部门"
    QLineEdit *Edit3 = nullptr; // "姓名"
    QLineEdit *Edit4 = nullptr; // "借书证号"
    QLineEdit *Edit5 = nullptr; // "类型"
    QPushButton *Button1 = nullptr; // "关闭"
};

} // namespace lectora
