#pragma once

#include "circulation/ic_card_codes.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace lectora {

// "初始化IC卡": prepares blank cards in a run of numbers from the start number.
class IcCardPreparationDialog : public QDialog
{
    Q_OBJECT
public:
    IcCardPreparationDialog(QSqlDatabase db, int handle, int readerType, const IcCardCodes &codes,
        QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QPushButton *Button1 = nullptr; // "开始"
    QPushButton *Button2 = nullptr; // "关闭"
    QPlainTextEdit *Memo1 = nullptr;

    void start(); // "开始"

private:
    QSqlDatabase m_db;
    int m_handle;
    int m_type;
    IcCardCodes m_codes;
};

} // namespace lectora
