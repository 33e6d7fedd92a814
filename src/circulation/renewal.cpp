/*
 * Serves the renewal counter: it finds open loans and renews them. A typed barcode goes through
 * the counter's code reading to the copy's open loan and its reader. A typed card leads to the
 * reader's open loans. Each lookup result carries ok and a refusal message. renew works out the
 * new dates from the loan as it was found. It writes them with one UPDATE whose condition also
 * requires the loan to still be open.
 */
#include "circulation/renewal.h"

#include "platform/library_database.h"
#include "platform/sql_statement.h"
#include "shell/app_state.h"

namespace lectora {

namespace {
const QString kOverdue = QStringLiteral("该读者借书已超期，不能续借！");

// The copy has no open loan: said with the code, so the operator sees which one was read.
QString noOpenLoan(const QString &barcode)
{
    return QStringLiteral("该书不存在！\n条码号“%1”没有未还的借书记录。").arg(barcode);
}
} // namespace

RenewalService::RenewalService(QSqlDatabase db, const AppState &state)
    : m_db(db)
    , m_state(state)
{ }

bool RenewalService::isRenewable(const LoanRecord &loan) const
{
    // A due date equal to the working date can still be renewed. With a due date of the 10th, a
    // working date of the 10th passes and the 11th is refused. An invalid due date is always
    // refused.
    return loan.found && !loan.HSBJ && loan.HSDATE.isValid() && loan.HSDATE >= m_state.WorkDate;
}

RenewalLoan RenewalService::lookupOpenLoan(const QString &barcode) const
{
    RenewalLoan result;
    const LoanRecord loan = findOpenLoanOfCopy(m_db, barcode);
    // On refusal the loan is left at its default, so the caller sees loan.found false and can tell
    // "no loan" apart from "overdue".
    if (!loan.found || loan.HSBJ) {
        result.message = noOpenLoan(barcode);
        return result;
    }
    result.loan = loan;
    result.reader = findReader(m_db, loan.ZJNO);
    // In the overdue case the loan and reader are already filled in, so loan.found is true and
    // only ok stays false.
    if (!isRenewable(loan)) {
        result.message = kOverdue;
        return result;
    }
    // A loan lent on 1 March and due on 31 March gives 30.
    result.lengthDays = int(loan.JSDATE.daysTo(loan.HSDATE));
    result.ok = true;
    return result;
}

RenewalLoan RenewalService::lookupByBarcode(const QString &typedBarcode) const
{
    const CodeReading reading = copyCodeAtCounter(m_db, m_state, typedBarcode);
    if (!reading.ok()) {
        RenewalLoan result;
        result.message = reading.refusal;
        return result;
    }
    // An empty code gives a default result, with no loan and no message.
    if (reading.code.isEmpty())
        return {};
    return lookupOpenLoan(reading.code);
}

QList<LoanRecord> RenewalService::loansByTitle(const QString &text) const
{
    return openLoansByTitle(m_db, text);
}

RenewalService::ReaderLoans RenewalService::lookupReader(const QString &typedCard) const
{
    ReaderLoans result;
    if (!findReaderByCard(result, m_db, m_state, typedCard, QStringLiteral("该借书证不存在！"))) {
        return result;
    }
    result.loans = openLoansOfReader(m_db, result.card);
    result.ok = true;
    return result;
}

RenewalOutcome RenewalService::renew(const LoanRecord &loan) const
{
    RenewalOutcome outcome;
    // A loan that is missing or already returned gives an outcome with no loan and no message.
    if (!loan.found || loan.HSBJ)
        return outcome;
    outcome.loan = loan;
    if (!isRenewable(loan)) {
        outcome.message = kOverdue;
        return outcome;
    }
    // The length comes from the old dates. Lent 1 March and due 31 March is 30 days, so with a
    // working date of 25 March the loan is relent on 25 March and due on 24 April. HSDATE and
    // YHDATE both get the new due date.
    const qint64 length = loan.JSDATE.daysTo(loan.HSDATE);
    outcome.newLendDate = m_state.WorkDate;
    outcome.newDueDate = m_state.WorkDate.addDays(length);
    // Built once; openLoanSql() in the WHERE clause makes a loan returned in the meantime match no
    // row.
    static const QString renewed = QStringLiteral("UPDATE TSG_TSLT SET JSDATE = ?, HSDATE = ?, "
                                                  "YHDATE = ? WHERE LTSJH = ? AND %1")
                                       .arg(openLoanSql());
    const CachedSql done(m_db, renewed,
        { dateToField(outcome.newLendDate), dateToField(outcome.newDueDate),
            dateToField(outcome.newDueDate), loan.LTSJH });
    // Returned in another window since it was found: there is no open loan to renew, and
    // the counter says so.
    if (done.numRowsAffected() != 1) {
        // The outcome is fresh, so loan.found is false and the window takes its returned-elsewhere
        // path rather than the overdue one.
        RenewalOutcome gone;
        gone.message = kLoanReturnedElsewhere;
        return gone;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace lectora
