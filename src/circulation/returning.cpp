#include "circulation/returning.h"

#include "circulation/overdue_days.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/library_database.h"
#include "platform/money_dates.h"
#include "platform/operator_error.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"
#include "shell/typed_values.h"

#include <QSqlQuery>

#include <functional>

namespace lectora {

std::optional<MoneyRate> readFineRate(const AppState &state)
{
    const IniFile ini(state.settingsFile());
    if (!ini.valueExists(QStringLiteral("tsgcs"), QStringLiteral("cqfk")))
        return MoneyRate {};
    return parseMoneyRate(ini.readString(QStringLiteral("tsgcs"), QStringLiteral("cqfk")));
}

MoneyRate fineRateOrThrow(const AppState &state, const QString &keyName)
{
    const std::optional<MoneyRate> rate = readFineRate(state);
    if (!rate) {
        // Told in the operator's words, naming the file and the value it could not read.
        const QString file = state.settingsFile();
        throw OperatorError(
            invalidNumberMessage(QStringLiteral("设置文件“%1”中的 [tsgcs] %2").arg(file, keyName),
                IniFile(file).readString(QStringLiteral("tsgcs"), QStringLiteral("cqfk"))));
    }
    return *rate;
}

qint64 feeForDays(int days, const MoneyRate &rate)
{
    const std::optional<qint64> fen = fenForUnits(days, rate);
    if (!fen)
        throw OperatorError(
            QStringLiteral("%1天的费用超出金额能记下的范围，请核对借书单位金额。").arg(days));
    return *fen;
}

namespace {

QString returnBeforeLoanMessage(const QDate &returned, const QDate &lent)
{
    return QStringLiteral("还书日期%1早于借书日期%2，不能还书！请核对工作日期。")
        .arg(dateText(returned), dateText(lent));
}

} // namespace

ReturningService::ReturningService(
    QSqlDatabase db, const AppState &state, const MoneyRate &fineRate)
    : m_db(db)
    , m_state(state)
    , m_fineRate(fineRate)
{ }

Charge ReturningService::chargeOf(const LoanRecord &loan) const
{
    Charge charge;
    const QDate work = m_state.WorkDate;
    // Read for this count: the calendar window may have opened or closed days since the
    // last one.
    const OpenDayCalendar calendar(m_db);
    if (m_state.FeeChargeMode == QLatin1String("1")) {
        // While the loan is open HSDATE holds its due date.
        if (loan.HSDATE.isValid() && loan.HSDATE < work) {
            charge.days = OverdueDays(calendar, loan.HSDATE, work, m_state.OverdueDayMode);
            charge.reason = QStringLiteral("借阅超期");
        }
    } else if (m_state.FeeChargeMode == QLatin1String("2")) {
        if (loan.JSDATE.isValid())
            charge.days = OverdueDays(calendar, loan.JSDATE, work, m_state.OverdueDayMode);
        charge.reason = QStringLiteral("借阅费用");
    }
    charge.amount = feeForDays(charge.days, m_fineRate);
    return charge;
}

LoanToReturn ReturningService::lookupLoan(const LoanRecord &loan) const
{
    LoanToReturn result;
    if (!loan.found || loan.HSBJ) {
        result.message = QStringLiteral("该书不存在！");
        return result;
    }
    result.ok = true;
    result.loan = loan;
    result.reader = findReader(m_db, loan.ZJNO);
    result.LT_SUM = readerTypeTotalLimit(m_db, result.reader.READLX);
    const CopyRecord copy = findCopy(m_db, loan.TXMBH);
    result.CBZ = copy.CBZ;
    result.HDFS = copy.HDFS;
    result.openLoanCount = openLoanCount(m_db, loan.ZJNO);
    result.charge = chargeOf(loan);
    return result;
}

LoanToReturn ReturningService::lookupByBarcode(const QString &typedBarcode) const
{
    const CodeReading reading = copyCodeAtCounter(m_db, m_state, typedBarcode);
    if (!reading.ok()) {
        LoanToReturn result;
        result.message = reading.refusal;
        return result;
    }
    if (reading.code.isEmpty())
        return {};
    const LoanRecord loan = findOpenLoanOfCopy(m_db, reading.code);
    if (!loan.found) {
        LoanToReturn result;
        result.message = QStringLiteral("该书籍不存在！");
        return result;
    }
    return lookupLoan(loan);
}

QList<LoanRecord> ReturningService::loansByTitle(const QString &text) const
{
    return openLoansByTitle(m_db, text);
}

ReturningService::ReaderLoans ReturningService::lookupReader(const QString &typedCard) const
{
    ReaderLoans result;
    if (!findReaderByCard(result, m_db, m_state, typedCard, QStringLiteral("该借书证不存在！"))) {
        return result;
    }
    result.LT_SUM = readerTypeTotalLimit(m_db, result.reader.READLX);
    result.loans = openLoansOfReader(m_db, result.card);
    if (result.loans.isEmpty()) {
        result.message = QStringLiteral("该读者没有借书！");
        return result;
    }
    result.ok = true;
    return result;
}

namespace {

// A fee that comes with the return, as the operator decided it.
struct FeeEntry
{
    bool record = false; // a row goes to the fee register
    QString payed; // "1" when paid at the counter
    QString reason;
};

// The copy rows of the loan's barcode; a count other than one is told, as a missing or
// doubled barcode.
int countCopyRows(QSqlDatabase db, const LoanRecord &loan, bool byCopy, QWidget *parent)
{
    const int copies = cachedScalar(
        db, QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE TXMBH = ?"), { loan.TXMBH })
                           .toInt();
    if (copies != 1) {
        if (copies == 0)
            showMessage(parent,
                byCopy ? QStringLiteral(
                    "未找到该书在财产库中的条码号，请在系统异常模块中查找出错原因！")
                       : QStringLiteral("未找到该书在财产库中的条码号，请在图书编目中查找此书！"),
                MessageIcon::Information);
        else
            showMessage(parent,
                byCopy ? QStringLiteral(
                    "该书在财产库中的有多个条码号，请在系统异常模块中查找出错原因！")
                       : QStringLiteral("该书在财产库中的有多个条码号，请在图书编目中去核实！"),
                MessageIcon::Information);
    }
    return copies;
}

// A charge is paid at once or, as the operator answers, written to the fee register.
FeeEntry askAboutFee(const AppState &state, const Charge &charge, QWidget *parent)
{
    FeeEntry fee { false, QStringLiteral("0"), charge.reason };
    if (charge.days > 0) {
        if (state.FeePayTime != 0) {
            // Paid at the counter: the paid row records it in both modes.
            showMessage(
                parent, QStringLiteral("有借阅费用发生，请马上支付！"), MessageIcon::Information);
            fee.record = true;
            fee.payed = QStringLiteral("1");
            fee.reason += QStringLiteral("支付");
        } else {
            fee.record = askYesNo(parent, QStringLiteral("有借阅费用发生，是否转入费用登记表？"),
                MessageIcon::Question, true);
        }
    }
    return fee;
}

enum class Posted { Done, Gone, Changed };

QString chargeChangedMessage(const Charge &now)
{
    return QStringLiteral("开馆日历已有改动，该书的超期天数和费用现为%1天、%2元，"
                          "未还书。请核对后重新确认。")
        .arg(now.days)
        .arg(moneyText(now.amount));
}

// Closes the loan, frees the copy when it is known and writes the fee row, in one
// transaction. Gone when the loan was closed at another counter since it was read, Changed
// when `chargeNow`, counted inside the transaction, is no longer `charge`: nothing is
// written then.
Posted postReturn(QSqlDatabase db, const AppState &state, const LoanRecord &loan,
    const Charge &charge, bool copyKnown, const FeeEntry &fee,
    const std::function<Charge()> &chargeNow)
{
    Transaction transaction(db);
    if (chargeNow() != charge)
        return Posted::Changed;
    // Without a charge CQTS and FKJE keep what they hold.
    static const QString closing
        = QStringLiteral("UPDATE TSG_TSLT SET HSBJ = 1, HSDATE = ?, CQTS = IIF(?, ?, CQTS), "
                         "FKJE = IIF(?, ?, FKJE) WHERE LTSJH = ? AND %1")
              .arg(openLoanSql());
    const CachedSql closed(db, closing,
        { dateToField(state.WorkDate), charge.days > 0, charge.days, charge.days > 0,
            fenToField(charge.amount), loan.LTSJH });
    if (closed.numRowsAffected() != 1)
        return Posted::Gone;
    if (copyKnown)
        runCached(
            db, QStringLiteral("UPDATE TSG_TXM SET JCYES = 0 WHERE TXMBH = ?"), { loan.TXMBH });
    if (fee.record) {
        const ReaderRecord reader = findReader(db, loan.ZJNO);
        const CopyRecord copy = findCopy(db, loan.TXMBH);
        execSql(db,
            QStringLiteral("INSERT INTO TSG_DZFK(SJHFK, BMNM, ZJNO, DZXM, TXMBH, TITLE, HDFS, CBZ, "
                           "JSRQ, FKRQ, CQTS, FKJE, FKYY, PAYED) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { QStringLiteral("FY") + NewRecordKey(), textValue(reader.BMNAME), loan.ZJNO,
                textValue(reader.READNAME), loan.TXMBH, textValue(loan.TITLE),
                copy.found ? fenToField(copy.HDFS) : QVariant(QMetaType::fromType<double>()),
                textValue(copy.CBZ), dateToField(loan.JSDATE), dateToField(state.WorkDate),
                charge.days, fenToField(charge.amount), fee.reason, fee.payed });
    }
    transaction.commit();
    return Posted::Done;
}

} // namespace

QString returnFailedStatus(ReturnMode mode)
{
    return mode == ReturnMode::ByCopy ? QStringLiteral("还该书失败，请继续...")
                                      : QStringLiteral("还该书失败，请重试...");
}

ReturnOutcome ReturningService::returnLoan(const QString &loanKey, ReturnMode mode,
    const std::optional<Charge> &shown, QWidget *parent) const
{
    ReturnOutcome outcome;
    // Returned at another counter since it was shown, or while the operator answered
    // here: a refusal the counter tells in its own message, as the renewal counter does,
    // rather than the confirm doing nothing.
    const auto returnedElsewhere = [&] {
        showMessage(parent, kLoanReturnedElsewhere, MessageIcon::Information);
        outcome.status = returnFailedStatus(mode);
        outcome.gone = true;
        return outcome;
    };
    const LoanRecord loan = findLoan(m_db, loanKey);
    if (!loan.found || loan.HSBJ)
        return returnedElsewhere();
    const bool byCopy = mode == ReturnMode::ByCopy;
    // A working date set back (or a loan dated ahead) would close the loan before it
    // began, and its days and fee would be counted backwards.
    if (loan.JSDATE.isValid() && m_state.WorkDate < loan.JSDATE) {
        showMessage(
            parent, returnBeforeLoanMessage(m_state.WorkDate, loan.JSDATE), MessageIcon::Warning);
        outcome.status = returnFailedStatus(mode);
        return outcome;
    }

    // Everything the operator is told or asked comes before the transaction opens.
    const int copies = countCopyRows(m_db, loan, byCopy, parent);
    // A copy that cannot be told apart stops a return by copy; by reader the loan is
    // closed without it.
    if (copies != 1 && byCopy)
        return outcome;

    // The days and fee the operator confirmed are the ones stored: counted again now, and
    // once more inside the posting, a figure that moved is shown to him and asked again.
    const auto changed = [&](const Charge &now) {
        showMessage(parent, chargeChangedMessage(now), MessageIcon::Information);
        outcome.status = returnFailedStatus(mode);
        outcome.changed = true;
        outcome.charge = now;
        return outcome;
    };
    const Charge charge = chargeOf(loan);
    if (shown && charge != *shown)
        return changed(charge);
    const FeeEntry fee = askAboutFee(m_state, charge, parent);

    // A failure of the engine is told after the counter's own words.
    Charge posting;
    const Posted posted = withLeadOnFailure(byCopy ? QStringLiteral("还该书失败，请重试...")
                                                   : QStringLiteral(" 还该书失败，请重试... "),
        [&] {
            return postReturn(m_db, m_state, loan, charge, copies == 1, fee,
                [&] { return posting = chargeOf(loan); });
        });
    if (posted == Posted::Gone)
        return returnedElsewhere();
    if (posted == Posted::Changed)
        return changed(posting);
    const QString done = byCopy ? QStringLiteral("还该书完毕，请继续...")
                                : QStringLiteral(" 还该书完毕，请继续... ");
    showMessage(parent, done, MessageIcon::Information);
    outcome.done = true;
    outcome.openLoanCount = openLoanCount(m_db, loan.ZJNO);
    outcome.status = byCopy ? done : QStringLiteral("还该书完毕，请继续... ");
    return outcome;
}

} // namespace lectora
