#pragma once

#include "circulation/circulation_records.h"
#include "platform/money_dates.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QWidget;

namespace lectora {

struct AppState;

// The fee per day, [tsgcs] "cqfk" of the settings file, exactly as written ("0.125"
// stays 0.125): a missing key is 0; a value that is no decimal number (empty included)
// gives nothing, and the window that needs it does not open.
std::optional<MoneyRate> readFineRate(const AppState &state);
// The same, or an OperatorError naming the file, the key as `keyName` and the value when it
// is no number, which keeps the window from opening.
MoneyRate fineRateOrThrow(const AppState &state, const QString &keyName);
// What `days` cost at `rate`, in fen: the exact product rounded once, half away from zero,
// at every counter that charges days (3 days at 0.125 are 0.38). An amount beyond what a
// money field holds throws OperatorError.
qint64 feeForDays(int days, const MoneyRate &rate);

// What a loan costs when it is returned on the working date.
struct Charge
{
    int days = 0;
    qint64 amount = 0; // fen
    QString reason; // "借阅超期" or "借阅费用"
    bool operator==(const Charge &) const = default;
};

// A loan found at the return counter, with its reader and title.
struct LoanToReturn
{
    bool ok = false;
    QString message; // refusal of the lookup
    LoanRecord loan;
    ReaderRecord reader;
    int LT_SUM = 0; // of the reader's type
    QString CBZ; // publisher of the copy's title
    qint64 HDFS = 0; // price of the copy's title, fen
    int openLoanCount = 0;
    Charge charge; // computed on display, written only by the return
};

enum class ReturnMode { ByCopy, ByReader };

// The status text of a return that did not close its loan.
QString returnFailedStatus(ReturnMode mode);

struct ReturnOutcome
{
    bool done = false; // the loan was closed
    bool gone = false; // it had been returned elsewhere: nothing left to return
    // What the return costs now is not what the operator was shown (the open-day calendar
    // changed since): nothing was written; `charge` is the new figure to show him.
    bool changed = false;
    Charge charge;
    QString status;
    int openLoanCount = 0; // the reader's open loans after a done return
};

// The return counter's rules: finding open loans, what they cost, and closing a loan
// with its copy and fee row in one transaction.
class ReturningService
{
public:
    ReturningService(QSqlDatabase db, const AppState &state, const MoneyRate &fineRate);

    // The one charge rule of every return path: by the fee mode, with the overdue days
    // counted as the setting asks on the open-day calendar as it stands now, in whole fen.
    Charge chargeOf(const LoanRecord &loan) const;

    LoanToReturn lookupByBarcode(const QString &typedBarcode) const;
    // The open loan of a loan row picked from a list (by title or the reader's list).
    LoanToReturn lookupLoan(const LoanRecord &loan) const;
    QList<LoanRecord> loansByTitle(const QString &text) const;

    using ReaderLoans = lectora::ReaderLoans;
    ReaderLoans lookupReader(const QString &typedCard) const;

    // Closes the loan: messages and the booking question go to the operator first, then
    // the loan, the copy's lent flag and the fee row are written in one transaction, and
    // the result is announced. A loan already returned (here or at another counter, also
    // while the operator answered) is refused with kLoanReturnedElsewhere and nothing is
    // written. `shown` is the charge the operator saw and confirmed: what is stored is that
    // charge, or nothing (the outcome `changed`, with the charge as it now stands, after
    // telling him). The outcome says whether the loan was closed and gives the status
    // bar's text. A failure of the engine throws, told after the counter's own words;
    // nothing of the return is written.
    ReturnOutcome returnLoan(const QString &loanKey, ReturnMode mode,
        const std::optional<Charge> &shown, QWidget *parent = nullptr) const;

private:
    QSqlDatabase m_db;
    const AppState &m_state;
    MoneyRate m_fineRate;
};

} // namespace lectora
