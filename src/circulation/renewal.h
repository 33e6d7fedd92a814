#pragma once

#include "circulation/circulation_records.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

struct AppState;

// An open loan found at the renewal counter.
struct RenewalLoan
{
    bool ok = false;
    QString message; // refusal: no open loan of the copy, or the loan is overdue
    LoanRecord loan;
    ReaderRecord reader;
    int lengthDays = 0; // current due date minus lending date
};

struct RenewalOutcome
{
    bool ok = false;
    QString message; // refusal when the loan is overdue, or returned since it was found
    LoanRecord loan; // the loan before the renewal (its old dates)
    QDate newLendDate;
    QDate newDueDate;
};

// Renewal restarts an open, not yet overdue loan on the working date for the length it
// had.
class RenewalService
{
public:
    RenewalService(QSqlDatabase db, const AppState &state);

    // An open loan may be renewed while its due date is not before the working date.
    bool isRenewable(const LoanRecord &loan) const;

    RenewalLoan lookupByBarcode(const QString &typedBarcode) const;
    // The open loan of the copy with this barcode (as stored); refused naming the barcode
    // when there is none.
    RenewalLoan lookupOpenLoan(const QString &barcode) const;
    QList<LoanRecord> loansByTitle(const QString &text) const;

    using ReaderLoans = lectora::ReaderLoans;
    ReaderLoans lookupReader(const QString &typedCard) const;

    // Moves the dates of the loan as it was found (a renewal keeps its length, so one
    // renewed in between gives the same dates); one row, one statement. A loan returned
    // since it was found (also at another desk) is not renewed: the outcome finds no loan
    // and its refusal is kLoanReturnedElsewhere, as the return counter's.
    RenewalOutcome renew(const LoanRecord &loan) const;

private:
    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora
