#pragma once

#include "circulation/counter_window.h"
#include "circulation/ic_card.h"
#include "circulation/renewal.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace lectora {

class RecordNavigator;

// "图书续借": renews open loans found by copy (barcode or title) or by reader.
class Tformtsgtsxj : public CounterWindow
{
    Q_OBJECT
public:
    explicit Tformtsgtsxj(QWidget *parent = nullptr);
    ~Tformtsgtsxj() override;

    QToolButton *SpeedButtoncz = nullptr;
    QToolButton *SpeedButtonPrint = nullptr; // "查书"
    QToolButton *SpeedButtonicxj = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QWidget *Panel3 = nullptr;
    QLineEdit *Editcch = nullptr;
    QLineEdit *DBEdit5 = nullptr;
    QLineEdit *Editsm = nullptr;
    QLineEdit *DBEdit11 = nullptr;
    QLineEdit *DBEdit7 = nullptr;
    QLineEdit *DBEdit8 = nullptr;
    QLineEdit *DBEdit9 = nullptr;
    QWidget *Panel4 = nullptr;
    QLineEdit *MaskEditjsz = nullptr;
    QLineEdit *DBEdit2 = nullptr;
    QLineEdit *DBEdit3 = nullptr;
    QLineEdit *DBEdit4 = nullptr;
    QLabel *Image1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    void byReader(); // "查证"
    void byCopy(); // "查书"
    void checkBarcode();
    void checkTitle();
    void checkCard();
    void readerByIcCard(); // "IC卡续借"
    void renew(); // "确认(&Y)"
    void reset(); // "取消"
    void moveTo(int row);

private:
    void show(const LoanRecord &loan, const ReaderRecord &reader);
    void refuseOverdue(const QString &message);

    RenewalService m_service;
    std::unique_ptr<CardReader> m_cardReader;
    bool m_byReader = false;
    LoanRecord m_loan;
    QList<LoanRecord> m_list;
    int m_row = -1;
    QString m_checked;
};

} // namespace lectora
