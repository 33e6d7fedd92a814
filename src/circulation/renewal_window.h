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
class RenewalWindow : public CounterWindow
{
    Q_OBJECT
public:
    RenewalWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~RenewalWindow() override;

    QToolButton *byReaderButton = nullptr;
    QToolButton *byCopyButton = nullptr; // "查书"
    QToolButton *icCardButton = nullptr;
    QToolButton *helpButton = nullptr;
    QToolButton *closeButton = nullptr;
    QWidget *commandPanel = nullptr;
    QPushButton *confirmButton = nullptr;
    QPushButton *cancelButton = nullptr;
    RecordNavigator *navigator = nullptr;
    QWidget *copyPanel = nullptr;
    QLineEdit *barcodeEdit = nullptr;
    QLineEdit *callNumberEdit = nullptr;
    QLineEdit *titleEdit = nullptr;
    QLineEdit *lendDateEdit = nullptr;
    QLineEdit *dueDateEdit = nullptr;
    QLineEdit *renewDateEdit = nullptr;
    QLineEdit *newDueDateEdit = nullptr;
    QWidget *readerPanel = nullptr;
    QLineEdit *cardEdit = nullptr;
    QLineEdit *readerNameEdit = nullptr;
    QLineEdit *readerTypeEdit = nullptr;
    QLineEdit *departmentEdit = nullptr;
    QLabel *photo = nullptr;
    QStatusBar *statusBar = nullptr;

    void byReader(); // "查证"
    void byCopy(); // "查书"
    void checkBarcode();
    void checkTitle();
    void checkCard();
    void readerByIcCard(); // "IC卡续借"
    void renew(); // "确认(&Y)"
    void reset(); // "取消"
    void moveTo(int row);

protected:
    QLineEdit *scanField() const override;
    // With a reader's loans on screen, a scanned copy of his is the loan shown.
    bool judgesScans() const override;
    // The loan on screen was returned elsewhere: off the screen, 确认 off until another.
    void dropGoneLoan();
    void takeScan(const QString &scan) override;

private:
    void show(const LoanRecord &loan, const ReaderRecord &reader);
    void refuseOverdue(const QString &message);
    // Shows a loan found by barcode or title, or refuses it with its reason.
    void showFound(const RenewalLoan &found);

    RenewalService m_service;
    std::unique_ptr<CardReader> m_cardReader;
    bool m_byReader = false;
    LoanRecord m_loan;
    QList<LoanRecord> m_list;
    int m_row = -1;
};

} // namespace lectora
