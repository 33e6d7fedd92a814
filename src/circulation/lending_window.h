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

class FieldPanel;

// "读者借书": the lending counter. A card number, then copies by barcode (or a piece of
// the title), each ended by Enter, and Enter on "确定(&Y)" records the loan.
class LendingWindow : public CounterWindow
{
    Q_OBJECT
public:
    LendingWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~LendingWindow() override;

    QToolButton *lendButton = nullptr;
    QToolButton *icCardButton = nullptr;
    QToolButton *loansButton = nullptr;
    QToolButton *feesButton = nullptr;
    QToolButton *helpButton = nullptr;
    QToolButton *closeButton = nullptr;
    QWidget *readerPanel = nullptr;
    QLineEdit *cardEdit = nullptr;
    QLineEdit *readerNameEdit = nullptr; // name
    QLineEdit *readerTypeEdit = nullptr; // type
    QLineEdit *departmentEdit = nullptr; // department
    QLineEdit *allowedCountEdit = nullptr; // allowed
    QLineEdit *heldCountEdit = nullptr; // held
    QLabel *photo = nullptr;
    QWidget *copyPanel = nullptr;
    QLineEdit *barcodeEdit = nullptr;
    QLineEdit *titleEdit = nullptr;
    QLineEdit *callNumberEdit = nullptr; // call number
    QLineEdit *lendDateEdit = nullptr; // lending date
    QLineEdit *dueDateEdit = nullptr; // due date
    QLineEdit *classNumberEdit = nullptr; // class number
    QLineEdit *copiesEdit = nullptr; // copies
    QLineEdit *publisherEdit = nullptr; // "出版者": the title's publisher (CBZ)
    QPushButton *confirmButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QStatusBar *statusBar = nullptr;

    void startReader(); // "借书"
    void readerByIcCard(); // "IC卡借书"
    void checkReader();
    void checkBarcode();
    void checkTitle();
    void recordLoan(); // "确定(&Y)"
    void reset(); // "取消"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    QLineEdit *scanField() const override;

private:
    void buildReaderPanel();
    void buildCopyPanel();
    QWidget *makeCountsRow(FieldPanel &fields, QWidget *parent);
    void wireScans();
    void showReader(bool shown);
    // A reader at his total limit: both panels and buttons off, his boxes cleared. The
    // reader is kept: a card refused as it is typed stays the one "信息" lists.
    void backToIdle();
    // The same for a reader who reached his limit by a loan or came by IC card: he is
    // forgotten, and the next card is checked afresh.
    void endReader();
    void showCopy(const LendingCopy &copy);
    void clearCopy();
    void refuseCopy(const LendingCopy &copy, QLineEdit *focus);
    void listLoans();
    void listFees();

    LendingService m_service;
    std::unique_ptr<CardReader> m_cardReader;
    LendingReader m_reader;
    LendingCopy m_copy;
    int m_cardChecks = 0; // cards looked up, so a key handler can tell one was
};

} // namespace lectora
