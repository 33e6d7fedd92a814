#pragma once

#include "circulation/counter_window.h"
#include "circulation/ic_card.h"
#include "circulation/lending.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace lectora {

// "读者借书": the lending counter. A card number, then copies by barcode (or a piece of
// the title), each ended by Enter, and Enter on "确定(&Y)" records the loan.
class Tformtsgdzjs : public CounterWindow
{
    Q_OBJECT
public:
    explicit Tformtsgdzjs(QWidget *parent = nullptr);
    ~Tformtsgdzjs() override;

    QToolButton *SpeedButtonjs = nullptr;
    QToolButton *SpeedButtonicjs = nullptr;
    QToolButton *SpeedButtonbwinfo = nullptr;
    QToolButton *SpeedButtonmyinfo = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QWidget *Panel4 = nullptr;
    QLineEdit *Editjszh = nullptr;
    QLineEdit *DBEdit1 = nullptr; // name
    QLineEdit *DBEdit2 = nullptr; // type
    QLineEdit *DBEdit3 = nullptr; // department
    QLineEdit *DBEdit4 = nullptr; // allowed
    QLineEdit *Editjsbs = nullptr; // held
    QLabel *Image1 = nullptr;
    QWidget *Panel3 = nullptr;
    QLineEdit *Editcch = nullptr;
    QLineEdit *Edittstm = nullptr;
    QLineEdit *DBEdit5 = nullptr; // call number
    QLineEdit *DBEdit11 = nullptr; // lending date
    QLineEdit *DBEdit7 = nullptr; // due date
    QLineEdit *DBEdit8 = nullptr; // class number
    QLineEdit *DBEdit9 = nullptr; // copies
    QLineEdit *DBEdit6 = nullptr; // first author
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    void startReader(); // "借书"
    void readerByIcCard(); // "IC卡借书"
    void checkReader();
    void checkBarcode();
    void checkTitle();
    void recordLoan(); // "确定(&Y)"
    void reset(); // "取消"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReader(bool shown);
    // A reader at his total limit: both panels and buttons off, his boxes cleared.
    void backToIdle();
    void showCopy(const LendingCopy &copy);
    void clearCopy();
    void refuseCopy(const QString &message, QLineEdit *focus);
    void listLoans();
    void listFees();

    LendingService m_service;
    std::unique_ptr<CardReader> m_cardReader;
    LendingReader m_reader;
    LendingCopy m_copy;
    QString m_checkedCard;
    QString m_checkedBarcode;
};

} // namespace lectora
