#include "circulation/lending.h"

#include "circulation/loan_class.h"
#include "platform/database.h"
#include "shell/app_state.h"
#include "shell/shared_routines.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lectora {

namespace {
const QString kLoanColumns = QStringLiteral(
    "LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, TSFLH, JSDATE, YHDATE, HSDATE, "
    "HSBJ, CQTS, FKJE");

LoanRecord loanFrom(const QSqlQuery &q)
{
    LoanRecord loan;
    loan.found = true;
    loan.LTSJH = q.value(QStringLiteral("LTSJH")).toString();
    loan.ZJNO = q.value(QStringLiteral("ZJNO")).toString();
    loan.READNAME = q.value(QStringLiteral("READNAME")).toString();
    loan.READLX = q.value(QStringLiteral("READLX")).toString();
    loan.BMNAME = q.value(QStringLiteral("BMNAME")).toString();
    loan.TXMBH = q.value(QStringLiteral("TXMBH")).toString();
    loan.TITLE = q.value(QStringLiteral("TITLE")).toString();
    loan.SSH = q.value(QStringLiteral("SSH")).toString();
    loan.TSFLH = q.value(QStringLiteral("TSFLH")).toString();
    loan.JSDATE = dateFromField(q.value(QStringLiteral("JSDATE")));
    loan.YHDATE = dateFromField(q.value(QStringLiteral("YHDATE")));
    loan.HSDATE = dateFromField(q.value(QStringLiteral("HSDATE")));
    loan.HSBJ = q.value(QStringLiteral("HSBJ")).toInt() != 0;
    loan.CQTS = q.value(QStringLiteral("CQTS")).toInt();
    loan.FKJE = fenFromField(q.value(QStringLiteral("FKJE")));
    return loan;
}

bool hasLetters(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}
} // namespace

QString likeEscaped(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return escaped;
}

ReaderRecord findReader(QSqlDatabase db, const QString &card)
{
    ReaderRecord reader;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT ZJNO, READNAME, BMNAME, LXBH, READLX, SENDDATE, YXNO, ICPASS, "
                       "LOSEBJ, ZP FROM TSG_READER WHERE ZJNO = ?"),
        { card });
    if (!q.next())
        return reader;
    reader.found = true;
    reader.ZJNO = q.value(QStringLiteral("ZJNO")).toString();
    reader.READNAME = q.value(QStringLiteral("READNAME")).toString();
    reader.BMNAME = q.value(QStringLiteral("BMNAME")).toString();
    reader.LXBH = q.value(QStringLiteral("LXBH")).toString();
    reader.READLX = q.value(QStringLiteral("READLX")).toString();
    reader.SENDDATE = dateFromField(q.value(QStringLiteral("SENDDATE")));
    reader.YXNO = q.value(QStringLiteral("YXNO")).toString();
    reader.ICPASS = q.value(QStringLiteral("ICPASS")).toString();
    reader.LOSEBJ = q.value(QStringLiteral("LOSEBJ")).toInt() != 0;
    reader.ZP = q.value(QStringLiteral("ZP")).toByteArray();
    return reader;
}

ReaderType findReaderType(QSqlDatabase db, const QString &typeName)
{
    ReaderType type;
    if (typeName.isEmpty())
        return type;
    QSqlQuery q
        = execSql(db, QStringLiteral("SELECT * FROM TSG_LTCS WHERE LXMC = ?"), { typeName });
    if (!q.next())
        return type;
    const QSqlRecord r = q.record();
    type.found = true;
    type.LXBH = r.value(QStringLiteral("LXBH")).toString();
    type.LXMC = r.value(QStringLiteral("LXMC")).toString();
    type.LT_LIMT = r.value(QStringLiteral("LT_LIMT")).toInt();
    type.LT_SUM = r.value(QStringLiteral("LT_SUM")).toInt();
    for (const QString &c : loanClasses()) {
        type.classLimits.insert(c, r.value(classLimitField(c)).toInt());
        type.classDays.insert(c, r.value(classDaysField(c)).toInt());
    }
    return type;
}

LoanRecord findOpenLoanOfCopy(QSqlDatabase db, const QString &barcode)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE TXMBH = ? AND IFNULL(HSBJ, 0) = 0")
            .arg(kLoanColumns),
        { barcode });
    if (q.next())
        return loanFrom(q);
    // Barcodes are digits; only a text with letters needs the case-blind search, which
    // cannot use the index.
    if (hasLetters(barcode)) {
        q = execSql(db,
            QStringLiteral(
                "SELECT %1 FROM TSG_TSLT WHERE TXMBH = ? COLLATE NOCASE AND IFNULL(HSBJ, 0) = 0")
                .arg(kLoanColumns),
            { barcode });
        if (q.next())
            return loanFrom(q);
    }
    return {};
}

LoanRecord findLoan(QSqlDatabase db, const QString &loanKey)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE LTSJH = ?").arg(kLoanColumns), { loanKey });
    return q.next() ? loanFrom(q) : LoanRecord();
}

QList<LoanRecord> openLoansOfReader(QSqlDatabase db, const QString &card)
{
    QList<LoanRecord> loans;
    QSqlQuery q = execSql(db,
        QStringLiteral(
            "SELECT %1 FROM TSG_TSLT WHERE ZJNO = ? AND IFNULL(HSBJ, 0) = 0 ORDER BY Mey")
            .arg(kLoanColumns),
        { card });
    while (q.next())
        loans << loanFrom(q);
    return loans;
}

int openLoanCount(QSqlDatabase db, const QString &card)
{
    return scalar(db,
        QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND IFNULL(HSBJ, 0) = 0"),
        { card })
        .toInt();
}

QList<LoanRecord> openLoansByTitle(QSqlDatabase db, const QString &text)
{
    QList<LoanRecord> loans;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE IFNULL(HSBJ, 0) = 0 AND TITLE LIKE ? ESCAPE "
                       "'\\' ORDER BY Mey")
            .arg(kLoanColumns),
        { QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%') });
    while (q.next())
        loans << loanFrom(q);
    return loans;
}

int unpaidFeeCount(QSqlDatabase db, const QString &card)
{
    return scalar(db,
        QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_DZFK WHERE ZJNO = ? AND PAYED = '0'"), { card })
        .toInt();
}

CopyRecord findCopy(QSqlDatabase db, const QString &barcode)
{
    CopyRecord copy;
    QSqlQuery q = execSql(db,
        QStringLiteral(
            "SELECT T.TXMBH, T.SJHRK, T.JCYES, T.ZXNO, C.TITLE, C.SSH, C.FLH, C.DYZRZ, "
            "C.CBZ, C.HDFS, C.FBS FROM TSG_TXM T LEFT JOIN TSG_TSGC C ON C.SJHRK = T.SJHRK "
            "WHERE T.TXMBH = ?"),
        { barcode });
    if (!q.next())
        return copy;
    copy.found = true;
    copy.TXMBH = q.value(QStringLiteral("TXMBH")).toString();
    copy.SJHRK = q.value(QStringLiteral("SJHRK")).toString();
    copy.JCYES = q.value(QStringLiteral("JCYES")).toInt() != 0;
    copy.ZXNO = q.value(QStringLiteral("ZXNO")).toString();
    copy.TITLE = q.value(QStringLiteral("TITLE")).toString();
    copy.SSH = q.value(QStringLiteral("SSH")).toString();
    copy.FLH = q.value(QStringLiteral("FLH")).toString();
    copy.DYZRZ = q.value(QStringLiteral("DYZRZ")).toString();
    copy.CBZ = q.value(QStringLiteral("CBZ")).toString();
    copy.HDFS = fenFromField(q.value(QStringLiteral("HDFS")));
    copy.FBS = q.value(QStringLiteral("FBS")).toInt();
    return copy;
}

LendingService::LendingService(QSqlDatabase db, const AppState &state)
    : m_db(db)
    , m_state(state)
{ }

LendingReader LendingService::checkReader(const QString &typedCard) const
{
    LendingReader result;
    const QString trimmed = typedCard.trimmed();
    if (trimmed.isEmpty())
        return result;
    result.card = PadNumber(trimmed, m_state.CardNoLength);
    result.reader = findReader(m_db, result.card);
    if (!result.reader.found) {
        result.message = QStringLiteral("图书证号错误，没找到！");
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
    const QString trimmed = typedBarcode.trimmed();
    if (trimmed.isEmpty() || !reader.ok)
        return result;
    result.barcode = PadNumber(trimmed, m_state.BarcodeLength);
    result.copy = findCopy(m_db, result.barcode);
    if (!result.copy.found) {
        result.message = QStringLiteral("该书不存在！");
        return result;
    }
    if (result.copy.JCYES) {
        result.message = QStringLiteral("该书已借出！");
        return result;
    }
    if (!result.copy.ZXNO.isEmpty()) {
        result.message = QStringLiteral("该书已注销！");
        return result;
    }
    result.loanClass = loanClassOf(result.copy.FLH);
    // Open loans count in the class their own copy's class number gives, the rule the
    // copy being lent is classed by, so "KT" loans never count as "K".
    const int inClass = scalar(m_db,
        QStringLiteral(
            "SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND IFNULL(HSBJ, 0) = 0 AND %1 = ?")
            .arg(loanClassSql(QStringLiteral("TSFLH"))),
        { reader.card, result.loanClass })
                            .toInt();
    if (inClass >= reader.type.classLimits.value(result.loanClass)
        || reader.openLoanCount >= reader.type.LT_SUM) {
        result.message = kClassLimitReached;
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
        { QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%') });
    while (q.next())
        picks << TitlePick { q.value(QStringLiteral("TITLE")).toString(),
            q.value(QStringLiteral("DYZRZ")).toString(),
            q.value(QStringLiteral("TXMBH")).toString() };
    return picks;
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
    try {
        Transaction transaction(m_db);
        execSql(m_db,
            QStringLiteral(
                "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, "
                "SSH, TSFLH, JSDATE, YHDATE, HSDATE, HSBJ) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            { QStringLiteral("LT") + NewRecordKey(), reader.card, textValue(reader.reader.READNAME),
                textValue(reader.reader.READLX), textValue(reader.reader.BMNAME), copy.copy.TXMBH,
                textValue(title), textValue(copy.copy.SSH), textValue(copy.copy.FLH),
                dateToField(copy.lendDate), dateToField(copy.dueDate), dateToField(copy.dueDate) });
        QSqlQuery lent = execSql(m_db,
            QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = ?"), { copy.copy.TXMBH });
        if (lent.numRowsAffected() != 1)
            throw DbError(EngineError::General, QStringLiteral("copy row changed"));
        transaction.commit();
    } catch (const DbError &) {
        outcome.status = QStringLiteral("借阅失败: ") + title;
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
