#include "circulation/circulation_records.h"

#include "circulation/loan_class.h"
#include "platform/database.h"
#include "platform/library_database.h"
#include "shell/app_state.h"
#include "shell/shared_routines.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <string_view>

namespace lectora {

namespace {
// The loan columns every counter statement selects, in this order.
constexpr std::array<std::string_view, 15> kLoanFields { "LTSJH", "ZJNO", "READNAME", "READLX",
    "BMNAME", "TXMBH", "TITLE", "SSH", "TSFLH", "JSDATE", "YHDATE", "HSDATE", "HSBJ", "CQTS",
    "FKJE" };

const QString kLoanColumns = [] {
    QStringList names;
    for (std::string_view name : kLoanFields)
        names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return names.join(QStringLiteral(", "));
}();

// A column of kLoanFields by its name, found when compiling: a counter statement reads one
// loan, and looking fifteen names up in the row at run time costs more than the row itself.
consteval int loanColumn(std::string_view name)
{
    for (std::size_t i = 0; i < kLoanFields.size(); ++i)
        if (kLoanFields[i] == name)
            return int(i);
    throw "not a loan column";
}

LoanRecord loanFrom(const QSqlQuery &q)
{
    LoanRecord loan;
    loan.found = true;
    loan.LTSJH = q.value(loanColumn("LTSJH")).toString();
    loan.ZJNO = q.value(loanColumn("ZJNO")).toString();
    loan.READNAME = q.value(loanColumn("READNAME")).toString();
    loan.READLX = q.value(loanColumn("READLX")).toString();
    loan.BMNAME = q.value(loanColumn("BMNAME")).toString();
    loan.TXMBH = q.value(loanColumn("TXMBH")).toString();
    loan.TITLE = q.value(loanColumn("TITLE")).toString();
    loan.SSH = q.value(loanColumn("SSH")).toString();
    loan.TSFLH = q.value(loanColumn("TSFLH")).toString();
    loan.JSDATE = dateFromField(q.value(loanColumn("JSDATE")));
    loan.YHDATE = dateFromField(q.value(loanColumn("YHDATE")));
    loan.HSDATE = dateFromField(q.value(loanColumn("HSDATE")));
    loan.HSBJ = q.value(loanColumn("HSBJ")).toInt() != 0;
    loan.CQTS = q.value(loanColumn("CQTS")).toInt();
    loan.FKJE = fenFromField(q.value(loanColumn("FKJE")));
    return loan;
}
} // namespace

ReaderRecord findReader(QSqlDatabase db, const QString &card)
{
    ReaderRecord reader;
    CachedSql q(db,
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
    CachedSql q(db, QStringLiteral("SELECT * FROM TSG_LTCS WHERE LXMC = ?"), { typeName });
    if (!q.next())
        return type;
    const QSqlRecord r = q.query().record();
    type.found = true;
    type.LXBH = r.value(QStringLiteral("LXBH")).toString();
    type.LXMC = r.value(QStringLiteral("LXMC")).toString();
    type.LT_LIMT = r.value(QStringLiteral("LT_LIMT")).toInt();
    type.LT_SUM = r.value(QStringLiteral("LT_SUM")).toInt();
    // One pass over the row's fields, each taken by its name: the type has two for each
    // of the 23 classes, and looking each up by name walks the whole row again.
    QHash<QString, int> byName;
    for (int i = 0; i < r.count(); ++i)
        byName.insert(r.fieldName(i).toUpper(), i);
    for (const QString &c : loanClasses()) {
        type.classLimits.insert(c, r.value(byName.value(classLimitField(c), -1)).toInt());
        type.classDays.insert(c, r.value(byName.value(classDaysField(c), -1)).toInt());
    }
    return type;
}

int readerTypeTotalLimit(QSqlDatabase db, const QString &typeName)
{
    if (typeName.isEmpty())
        return 0;
    return cachedScalar(
        db, QStringLiteral("SELECT LT_SUM FROM TSG_LTCS WHERE LXMC = ?"), { typeName })
        .toInt();
}

LoanRecord findOpenLoanOfCopy(QSqlDatabase db, const QString &barcode)
{
    // Case-blind on the open-loan barcode index; a loan whose barcode matches exactly
    // comes first.
    // Statements of the counter are made once: building and hashing their text on every
    // call is a good part of a lookup.
    static const QString sql
        = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE TXMBH = ? COLLATE NOCASE AND %2 "
                         "ORDER BY TXMBH = ? DESC LIMIT 1")
              .arg(kLoanColumns, openLoanSql());
    CachedSql q(db, sql, { barcode, barcode });
    return q.next() ? loanFrom(q.query()) : LoanRecord();
}

LoanRecord findLoan(QSqlDatabase db, const QString &loanKey)
{
    static const QString sql
        = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE LTSJH = ?").arg(kLoanColumns);
    CachedSql q(db, sql, { loanKey });
    return q.next() ? loanFrom(q.query()) : LoanRecord();
}

QList<LoanRecord> openLoansOfReader(QSqlDatabase db, const QString &card)
{
    QList<LoanRecord> loans;
    static const QString sql
        = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE ZJNO = ? AND %2 ORDER BY Mey")
              .arg(kLoanColumns, openLoanSql());
    CachedSql q(db, sql, { card });
    while (q.next())
        loans << loanFrom(q.query());
    return loans;
}

int openLoanCount(QSqlDatabase db, const QString &card)
{
    static const QString sql
        = QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND %1")
              .arg(openLoanSql());
    return cachedScalar(db, sql, { card }).toInt();
}

QList<LoanRecord> openLoansByTitle(QSqlDatabase db, const QString &text)
{
    QList<LoanRecord> loans;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE %2 AND TITLE LIKE ? ESCAPE '\\' ORDER BY Mey")
            .arg(kLoanColumns, openLoanSql()),
        { likeContaining(text) });
    while (q.next())
        loans << loanFrom(q);
    return loans;
}

int unpaidFeeCount(QSqlDatabase db, const QString &card)
{
    return cachedScalar(db,
        QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_DZFK WHERE ZJNO = ? AND PAYED = '0'"), { card })
        .toInt();
}

CopyRecord findCopy(QSqlDatabase db, const QString &barcode)
{
    CopyRecord copy;
    CachedSql q(db,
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

bool findReaderByCard(ReaderByCard &result, QSqlDatabase db, const AppState &state,
    const QString &typedCard, const QString &notFound)
{
    const QString trimmed = typedCard.trimmed();
    if (trimmed.isEmpty())
        return false;
    result.card = PadNumber(trimmed, state.CardNoLength);
    result.reader = findReader(db, result.card);
    if (!result.reader.found)
        result.message = notFound;
    return result.reader.found;
}

} // namespace lectora
