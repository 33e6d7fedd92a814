#pragma once

#include "circulation/counter_window.h"
#include "circulation/ic_card.h"
#include "circulation/returning.h"

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace lectora {

class RecordNavigator;

// "读者还书": the return counter, by copy (barcode or title) or by reader (card number,
// then his open loans one after another).
class Tformtsgdzhs : public CounterWindow
{
    Q_OBJECT
public:
    explicit Tformtsgdzhs(QWidget *parent = nullptr);
    ~Tformtsgdzhs() override;

    QToolButton *SpeedButtoncz = nullptr;
    QToolButton *SpeedButtonhs = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QWidget *Panel3 = nullptr;
    QLineEdit *Editcch = nullptr;
    QLineEdit *DBEditssh = nullptr;
    QLineEdit *Editsm = nullptr;
    QLineEdit *DBEditcb = nullptr;
    QLineEdit *DBEditjsrq = nullptr;
    QLineEdit *DBEdithsrq = nullptr;
    QLineEdit *DBEditcq = nullptr;
    QLineEdit *DBEdityfk = nullptr;
    QLineEdit *DBEdit2 = nullptr;
    QWidget *Panel4 = nullptr;
    QLineEdit *maskedit1 = nullptr;
    QLineEdit *DBEditname = nullptr;
    QLineEdit *DBEdit3 = nullptr;
    QLineEdit *DBEditbmnm = nullptr;
    QLineEdit *DBEdit1 = nullptr;
    QLineEdit *Editxyjs = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *statusDate = nullptr;
    QLabel *statusWork = nullptr;
    QMenu *PopupMenu1 = nullptr;

    void byCopy(); // "查书"
    void byReader(); // "查证"
    void checkBarcode();
    void checkTitle();
    void checkCard();
    void readerByIcCard(); // "IC卡还书"
    void returnLoan(); // "确定(&Y)"
    void reset(); // "取消"
    void moveTo(int row);

private:
    void show(const ReturnLoan &loan);
    void clearLoan();

    ReturningService m_service;
    std::unique_ptr<CardReader> m_cardReader;
    ReturnMode m_mode = ReturnMode::ByCopy;
    ReturnLoan m_loan;
    QList<LoanRecord> m_list;
    int m_row = -1;
    QString m_card;
    QString m_checked;
};

} // namespace lectora
