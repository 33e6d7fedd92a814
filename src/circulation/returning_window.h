/*
 * Declares the return counter window, a CounterWindow that returns a loan either by copy or by
 * reader. It overrides the base class's scan hooks. Its private members hold the return under way:
 * the mode, the loan found, and in reader mode the reader's card, his loans and the row of the one
 * shown.
 */
#pragma once

#include "circulation/counter_window.h"
#include "circulation/ic_card.h"
#include "circulation/returning.h"

#include <memory>

// Forward declarations are enough here because the header only holds pointers to these widget
// types.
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
class ReturningWindow : public CounterWindow
{
    Q_OBJECT
public:
    ReturningWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~ReturningWindow() override;

    // These public widget pointers start null, so each one can be used only after the window has
    // built it.
    QToolButton *byReaderButton = nullptr;
    QToolButton *byCopyButton = nullptr;
    QToolButton *icCardButton = nullptr;
    QToolButton *helpButton = nullptr;
    QToolButton *closeButton = nullptr;
    QWidget *copyPanel = nullptr;
    QLineEdit *barcodeEdit = nullptr;
    QLineEdit *callNumberEdit = nullptr;
    QLineEdit *titleEdit = nullptr;
    QLineEdit *publisherEdit = nullptr;
    QLineEdit *lendDateEdit = nullptr;
    QLineEdit *dueDateEdit = nullptr;
    QLineEdit *overdueDaysEdit = nullptr;
    QLineEdit *chargeEdit = nullptr;
    QLineEdit *priceEdit = nullptr;
    QWidget *readerPanel = nullptr;
    QLineEdit *cardEdit = nullptr;
    QLineEdit *readerNameEdit = nullptr;
    QLineEdit *readerTypeEdit = nullptr;
    QLineEdit *departmentEdit = nullptr;
    QLineEdit *allowedCountEdit = nullptr;
    QLineEdit *heldCountEdit = nullptr;
    QLabel *photo = nullptr;
    QWidget *commandPanel = nullptr;
    QPushButton *confirmButton = nullptr;
    QPushButton *cancelButton = nullptr;
    RecordNavigator *navigator = nullptr;
    QStatusBar *statusBar = nullptr;
    QLabel *statusDate = nullptr;
    QLabel *statusWork = nullptr;
    QMenu *popupMenu = nullptr;

    void byCopy(); // "查书"
    void byReader(); // "查证"
    void checkBarcode();
    void checkTitle();
    void checkCard();
    void readerByIcCard(); // "IC卡还书"
    void returnLoan(); // "确定(&Y)"
    void reset(); // "取消"
    void moveTo(int row);

protected:
    QLineEdit *scanField() const override;
    // With a reader's loans on screen, a scanned copy of his is the loan shown.
    bool judgesScans() const override;
    void takeScan(const QString &scan) override;

private:
    void buildCopyPanel();
    void buildReaderPanel();
    void buildStatusBar();
    void wireScans();
    void show(const LoanToReturn &loan);
    void clearLoan();

    // Held by value, so the service lives exactly as long as the window.
    ReturningService m_service;
    // Owned by the window alone and released with it.
    std::unique_ptr<CardReader> m_cardReader;
    // A new window starts in copy mode.
    ReturnMode m_mode = ReturnMode::ByCopy;
    LoanToReturn m_loan;
    QList<LoanRecord> m_list;
    // Starts at -1, which is outside every index of m_list.
    int m_row = -1;
    QString m_card;
};

} // namespace lectora
