#include "circulation/lending.h"

#include "circulation/loan_class.h"
#include "platform/clock.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lectora {

namespace {
// The refusal of a copy over the reader's total or class limit.
const QString kClassLimitReached = QStringLiteral("该读者不能借这本书，已超过该类图书流通限制！");
} // namespace

LendingService::LendingService(QSqlDatabase db, const AppState &state)
    : m_db(db)
    , m_state(state)
{ }

LendingReader LendingService::checkReader(const QString &typedCard) const
{
    LendingReader result;
    if (!findReaderByCard(
            result, m_db, m_state, typedCard, QStringLiteral("图书证号错误，没找到！"))) {
        if (!result.message.isEmpty()) // something was typed
            result.refusal = LendingReader::Refusal::NotFound;
        return result;
    }
    if (result.reader.LOSEBJ) {
        result.message = QStringLiteral("图书证已挂失！");
        result.refusal = LendingReader::Refusal::Lost;
        return result;
    }
    // Without its type a reader has no card years, no limits and no loan days to lend by.
    result.type = findReaderType(m_db, result.reader.READLX);
    if (!result.type.found) {
        result.message = QStringLiteral("该读者的读者类型不存在，不能借书！");
        result.refusal = LendingReader::Refusal::NoType;
        return result;
    }
    if (!isCardValid(result.reader.SENDDATE, result.type.LT_LIMT, m_state.WorkDate)) {
        result.message = QStringLiteral("  该证件已超过有效期，不能使用，请换清借书！");
        result.refusal = LendingReader::Refusal::Expired;
        return result;
    }
    result.openLoanCount = openLoanCount(m_db, result.card);
    if (result.openLoanCount >= result.type.LT_SUM) {
        result.message = QStringLiteral("读者借书已超过允许借书册数，不能借书!");
        result.refusal = LendingReader::Refusal::OverLimit;
        return result;
    }
    result.ok = true;
    return result;
}

LendingCopy LendingService::checkCopy(
    const LendingReader &reader, const QString &typedBarcode) const
{
    LendingCopy result;
    if (!reader.ok)
        return result;
    const CodeReading reading = copyCodeAtCounter(m_db, m_state, typedBarcode);
    if (!reading.ok()) {
        result.message = reading.refusal;
        result.refusal = LendingCopy::Refusal::NotFound;
        return result;
    }
    if (reading.code.isEmpty())
        return result;
    result.barcode = reading.code;
    result.copy = findCopy(m_db, result.barcode);
    if (!result.copy.found) {
        result.message = QStringLiteral("该书不存在！");
        result.refusal = LendingCopy::Refusal::NotFound;
        return result;
    }
    // A copy whose title was never stored (its cataloguing broken off) has no title,
    // call number or class to lend by.
    if (!result.copy.catalogued) {
        result.message = QStringLiteral("条码%1没有编目记录，不能借出").arg(result.barcode);
        result.refusal = LendingCopy::Refusal::NotCatalogued;
        return result;
    }
    if (result.copy.JCYES) {
        result.message = QStringLiteral("该书已借出！");
        result.refusal = LendingCopy::Refusal::Lent;
        return result;
    }
    if (!result.copy.ZXNO.isEmpty()) {
        result.message = QStringLiteral("该书已注销！");
        result.refusal = LendingCopy::Refusal::WrittenOff;
        return result;
    }
    result.loanClass = loanClassOf(result.copy.FLH);
    // Open loans count in the class their own copy's class number gives, the rule the
    // copy being lent is classed by, so "KT" loans never count as "K".
    static const QString countInClass
        = QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND %1 AND %2 = ?")
              .arg(openLoanSql(), loanClassSql(QStringLiteral("TSFLH")));
    const int inClass = cachedScalar(m_db, countInClass, { reader.card, result.loanClass }).toInt();
    if (inClass >= reader.type.classLimits.value(result.loanClass)
        || reader.openLoanCount >= reader.type.LT_SUM) {
        result.message = kClassLimitReached;
        result.refusal = LendingCopy::Refusal::OverClassLimit;
        return result;
    }
    result.lendDate = m_state.WorkDate;
    result.dueDate = m_state.WorkDate.addDays(reader.type.classDays.value(result.loanClass));
    result.ok = true;
    return result;
}

QList<TitlePick> LendingService::titlePicks(const QString &text) const
{
    QList<TitlePick> picks;
    QSqlQuery q = execSql(m_db,
        QStringLiteral("SELECT A.TITLE, A.DYZRZ, B.TXMBH FROM TSG_TSGC A, TSG_TXM B "
                       "WHERE A.SJHRK = B.SJHRK AND IFNULL(B.JCYES, 0) = 0 "
                       "AND A.TITLE LIKE ? ESCAPE '\\' AND IFNULL(B.ZXNO, '') = ''"),
        { likeContaining(text) });
    while (q.next())
        picks << TitlePick { q.value(QStringLiteral("TITLE")).toString(),
            q.value(QStringLiteral("DYZRZ")).toString(),
            q.value(QStringLiteral("TXMBH")).toString() };
    return picks;
}

QString lendFailedStatus(const QString &title)
{
    return QStringLiteral("借阅失败: ") + title;
}

LendOutcome LendingService::lend(LendingReader &reader, const LendingCopy &copy) const
{
    LendOutcome outcome;
    if (!reader.ok || !copy.ok)
        return outcome;
    if (m_state.FeePayTime == 0 && unpaidFeeCount(m_db, reader.card) > 0) {
        outcome.blockedByFees = true;
        outcome.message = QStringLiteral("请先支付借清阅费用，然后借书！");
        return outcome;
    }
    const QString title = copy.copy.TITLE;
    // Nothing is recorded on a failure: the counter's own words, then why.
    const bool lent = withLeadOnFailure(lendFailedStatus(title), [&] {
        Transaction transaction(m_db);
        runCached(m_db,
            QStringLiteral(
                "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, "
                "SSH, TSFLH, JSDATE, YHDATE, HSDATE, HSBJ) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            { QStringLiteral("LT") + UnpacedRecordKey(Clock::current()), reader.card,
                textValue(reader.reader.READNAME), textValue(reader.reader.READLX),
                textValue(reader.reader.BMNAME), copy.copy.TXMBH, textValue(title),
                textValue(copy.copy.SSH), textValue(copy.copy.FLH), dateToField(copy.lendDate),
                dateToField(copy.dueDate), dateToField(copy.dueDate) });
        // The copy is taken only while it is still on the shelf: another counter may have
        // lent or written it off since it was checked, and one copy is never lent twice.
        const CachedSql taken(m_db,
            QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = ? AND IFNULL(JCYES, 0) = 0 "
                           "AND IFNULL(ZXNO, '') = ''"),
            { copy.copy.TXMBH });
        if (taken.numRowsAffected() != 1)
            return false; // the loan row goes with the transaction
        transaction.commit();
        return true;
    });
    if (!lent) {
        outcome.copyTaken = true;
        outcome.message = kCopyTakenElsewhere;
        outcome.status = lendFailedStatus(title);
        return outcome;
    }
    outcome.ok = true;
    ++reader.openLoanCount;
    outcome.status = QStringLiteral("借阅成功: ") + title;
    if (reader.openLoanCount >= reader.type.LT_SUM) {
        outcome.limitReached = true;
        outcome.message
            = QStringLiteral("借书成功！,读者借书已达到允许借书册数，不能继续借其它书!");
    } else {
        outcome.message = QStringLiteral("借书成功！");
    }
    return outcome;
}

} // namespace lectora
