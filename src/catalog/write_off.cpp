/*
 * Write-off service for catalogue copies: it checks a copy's presence and loan flag in TSG_TXM,
 * hands out write-off numbers counting up from a first one, checks them against numbers already
 * stored, and writes or empties the three write-off fields ZXNO, ZXDATE and ZXREASON. Every check
 * runs before any write, so a refused call writes nothing, and a batch's writes share one
 * transaction. It also builds the statements the window's list and the written-off print read, and
 * the list's column set, whose field names the window looks up row by row.
 */
#include "catalog/write_off.h"

#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/text_routines.h"

#include <QSqlError>
#include <QSqlQueryModel>

namespace lectora {

namespace {

// With exceptBarcode a chunk's query binds one value more than this, 401 at most.
constexpr int kInChunk = 400; // bound values per IN list, well below the engine's limit

// The default, not found and not lent, is what copyState gives for an unknown barcode.
struct CopyState
{
    bool found = false;
    bool lent = false;
};

CopyState copyState(QSqlDatabase db, const QString &barcode)
{
    // A null JCYES counts as not lent; with no row for the barcode both flags stay false.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT IFNULL(JCYES, 0) AS JCYES FROM TSG_TXM WHERE TXMBH = ?"),
        { barcode });
    if (!q.next())
        return {};
    return { true, q.value(QStringLiteral("JCYES")).toInt() != 0 };
}

void setWriteoffFields(QSqlDatabase db, const QString &barcode, const QVariant &number,
    const QVariant &date, const QVariant &reason)
{
    execSql(db,
        QStringLiteral("UPDATE TSG_TXM SET ZXNO = ?, ZXDATE = ?, ZXREASON = ? WHERE TXMBH = ?"),
        { number, date, reason, barcode });
}

// A refused outcome changes no copy, so its count is 0.
WriteoffOutcome refused(const QString &message)
{
    return { WriteoffOutcome::Status::Refused, message, 0 };
}

} // namespace

QString nextWriteoffNumber(const QString &number)
{
    // IncNumberString brings the ConversionError for non-digit input. When its result is all zeros
    // for a number not led by "0", a "1" is put in front, so the number grows by one digit; a
    // number led by "0" is returned as incremented.
    const QString next = IncNumberString(number);
    // Only a number without a leading "0" can carry out of its first digit: it grows by
    // one digit, as an integer does, instead of wrapping round to zeros.
    if (!number.startsWith(QLatin1Char('0')) && next.count(QLatin1Char('0')) == next.size())
        return QLatin1Char('1') + next;
    return next;
}

QStringList writeoffNumberRange(const QString &first, int count)
{
    QStringList numbers;
    QString number = first;
    // The increment runs only between numbers, never after the last: a count of 1 gives just
    // `first`, and a count of 0 or less gives an empty list. Example: "8" with count 3 gives "8",
    // "9", "10".
    for (int i = 0; i < count; ++i) {
        numbers << number;
        if (i + 1 < count)
            number = nextWriteoffNumber(number);
    }
    return numbers;
}

int writeoffNumberMaxLength(QSqlDatabase db)
{
    // Table and field names match in any case; with no dictionary row the value is invalid and
    // toInt gives 0, which writeOffCopies takes as no limit.
    return scalar(db,
        QStringLiteral("SELECT Flength FROM fsysdata WHERE UPPER(Ftable) = 'TSG_TXM' "
                       "AND UPPER(Ffield) = 'ZXNO'"))
        .toInt();
}

std::optional<QString> usedWriteoffNumber(
    QSqlDatabase db, const QStringList &numbers, const QString &exceptBarcode)
{
    // An empty list runs no query and gives nullopt.
    for (qsizetype at = 0; at < numbers.size(); at += kInChunk) {
        const QStringList chunk = numbers.mid(at, kInChunk);
        QVariantList values;
        for (const QString &n : chunk)
            values << n.trimmed().toUpper();
        QString sql
            = QStringLiteral("SELECT UPPER(TRIM(ZXNO)) FROM TSG_TXM WHERE UPPER(TRIM(ZXNO)) IN (")
            + QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))
            + QLatin1Char(')');
        // Leaving out the copy being written off lets it keep the number it already carries.
        if (!exceptBarcode.isEmpty()) {
            sql += QStringLiteral(" AND TXMBH <> ?");
            values << exceptBarcode;
        }
        // `used` holds the normalized numbers found; the loop below normalizes each chunk entry
        // the same way but returns it as the caller wrote it.
        const QStringList used = stringColumn(db, sql, values);
        // The first in the batch's own order, so the operator hears of the earliest.
        for (const QString &n : chunk)
            if (used.contains(n.trimmed().toUpper()))
                return n;
    }
    return std::nullopt;
}

QString lentCopyMessage(const QString &barcode)
{
    return QStringLiteral("   图书") + barcode + QStringLiteral("已经借出，不能注销！  ");
}

QString restoreCopyQuestion(const QString &barcode)
{
    return QStringLiteral("  真要恢复条码号为'") + barcode + QStringLiteral("的记录\"吗?  ");
}

QString batchWriteoffQuestion(int copies)
{
    return QStringLiteral("  将注销列表中的全部 %1 册图书，是否继续？  ").arg(copies);
}

QString batchRestoreQuestion(int copies)
{
    return QStringLiteral("  将恢复列表中的全部 %1 册图书，是否继续？  ").arg(copies);
}

WriteoffOutcome writeOffCopy(QSqlDatabase db, const QString &barcode, const WriteoffEntry &entry)
{
    // The number is checked first, so an empty number is refused even for an unknown barcode; an
    // unknown barcode then gets the default outcome, Done with 0 copies.
    if (entry.number.trimmed().isEmpty())
        return refused(kWriteoffNumberEmpty);
    const CopyState copy = copyState(db, barcode);
    if (!copy.found)
        return {};
    if (copy.lent)
        return refused(lentCopyMessage(barcode));
    // The copy's own barcode is excluded, so writing it off again with the number it already
    // carries passes.
    if (usedWriteoffNumber(db, { entry.number }, barcode))
        return refused(kWriteoffNumberUsed);
    // The number is stored as the caller typed it; it is trimmed only for the checks above.
    setWriteoffFields(
        db, barcode, entry.number, textValue(dateText(entry.date)), textValue(entry.reason));
    return { WriteoffOutcome::Status::Done, {}, 1 };
}

WriteoffOutcome writeOffCopies(QSqlDatabase db, const QStringList &barcodes,
    const QString &firstNumber, const QDate &date, const QString &reason, int maxLength)
{
    const QString first = firstNumber.trimmed();
    // A first number that is empty, or that holds anything but digits (the ConversionError below),
    // gets the same message.
    if (first.isEmpty())
        return refused(QStringLiteral("  请输入注销批号!    "));
    QStringList found;
    // The first lent copy met stops the whole batch before any number is worked out; unknown
    // barcodes drop out and take no number.
    for (const QString &barcode : barcodes) {
        const CopyState copy = copyState(db, barcode);
        if (!copy.found)
            continue;
        if (copy.lent)
            return refused(lentCopyMessage(barcode));
        found << barcode;
    }
    if (found.isEmpty())
        return {};
    QStringList numbers;
    try {
        // One number per found copy, matched to `found` by position.
        numbers = writeoffNumberRange(first, int(found.size()));
    } catch (const ConversionError &) {
        return refused(QStringLiteral("  请输入注销批号!    "));
    }
    // Only the last number of the range is measured against the limit.
    if (maxLength > 0 && numbers.last().size() > maxLength)
        return refused(
            QStringLiteral("  注销结束号%1超出注销号的长度，不能注销！  ").arg(numbers.last()));
    // This is the last check; none of them writes, so a refusal leaves every copy as it was.
    if (const auto used = usedWriteoffNumber(db, numbers))
        return refused(QStringLiteral("  注销号%1已经用过，请重新输入！  ").arg(*used));

    // The writes share one transaction and are committed together.
    Transaction transaction(db);
    for (qsizetype i = 0; i < found.size(); ++i)
        setWriteoffFields(
            db, found.at(i), numbers.at(i), textValue(dateText(date)), textValue(reason));
    transaction.commit();
    return { WriteoffOutcome::Status::Done, {}, int(found.size()) };
}

WriteoffOutcome restoreCopies(QSqlDatabase db, const QStringList &barcodes)
{
    // A null value of string type, so the three fields are set to NULL rather than to an empty
    // string.
    const QVariant empty { QMetaType(QMetaType::QString) };
    int changed = 0;
    Transaction transaction(db);
    for (const QString &barcode : barcodes) {
        QSqlQuery q = execSql(db,
            QStringLiteral("UPDATE TSG_TXM SET ZXNO = ?, ZXDATE = ?, ZXREASON = ? WHERE TXMBH = ?"),
            { empty, empty, empty, barcode });
        // A barcode counts once for each update that changed a row: an unknown barcode adds
        // nothing, a barcode listed twice counts twice. The status is always Done.
        changed += q.numRowsAffected() > 0 ? 1 : 0;
    }
    transaction.commit();
    return { WriteoffOutcome::Status::Done, {}, changed };
}

void fillListModel(
    QSqlQueryModel *model, QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    // Every row is fetched so rowCount covers the whole result; the window's row filter and
    // barcode lists walk the model by rowCount.
    model->setQuery(execScrollableSql(db, sql, values));
    fetchAllRows(*model);
}

// The fields are the column names the window reads through rowText and lays out in this order; the
// sort dialog offers all but the last.
const WriteoffListColumn kWriteoffListColumns[8] = {
    { "索书号", "SSH", 50 },
    { "书名", "TITLE", 180 },
    { "ISBN号", "ISBN", 100 },
    { "财产登记号", "TXMBH", 100 },
    { "注销日期", "ZXDATE", 100 },
    { "注销号", "ZXNO", 100 },
    { "注销原因", "ZXREASON", 100 },
    { "第一责任者", "DYZRZ", 80 },
};

std::optional<QString> writeoffSortStatement(QSqlDatabase db, const QString &field)
{
    // The sort field is spliced into the statement, so it must be one of the list's own
    // columns and known to the dictionary; anything else from the settings is refused.
    static const QStringList listed { QStringLiteral("TITLE"), QStringLiteral("SSH"),
        QStringLiteral("DYZRZ"), QStringLiteral("ISBN"), QStringLiteral("TXMBH"),
        QStringLiteral("ZXDATE"), QStringLiteral("ZXNO"), QStringLiteral("ZXREASON") };
    // Example: " ssh " becomes "SSH"; a field in the TSG_TSGC dictionary sorts as A.SSH, one found
    // only in TSG_TXM as B.SSH, and TSG_TSGC is asked first.
    const QString name = field.trimmed().toUpper();
    if (!listed.contains(name))
        return std::nullopt;
    const Dictionary dictionary = Dictionary::fromDatabase(db);
    QString qualified;
    if (isDictionaryField(dictionary, QStringLiteral("TSG_TSGC"), name))
        qualified = QStringLiteral("A.") + name;
    else if (isDictionaryField(dictionary, QStringLiteral("TSG_TXM"), name))
        qualified = QStringLiteral("B.") + name;
    else
        return std::nullopt;
    // No ZXNO condition and no bound values: the window itself sorts copies into stock and written
    // off by ZXNO on the rows it reads.
    return QStringLiteral("SELECT A.TITLE,A.SSH,A.DYZRZ,A.ISBN,A.SJHRK,B.SJHRK,B.TXMBH,B.ZXDATE,"
                          "B.ZXNO,B.ZXREASON FROM TSG_TSGC A,TSG_TXM B WHERE (A.SJHRK=B.SJHRK) "
                          "ORDER BY ")
        + qualified;
}

WrittenOffStatement writtenOffStatement(const QDate &from, const QDate &to)
{
    // The dates are bound as dateText, so ZXDATE is compared as stored text; copies whose ZXNO is
    // null or empty are left out.
    return { QStringLiteral(
                 "SELECT A.DYZRZ, A.ISBN, A.TITLE, A.SSH, ROUND(IFNULL(A.HDFS, 0), 2) AS HDFS, "
                 "ROUND(IFNULL(A.HDFS, 0), 2) AS HDCJ, B.TXMBH, B.ZXDATE, B.ZXNO, B.ZXREASON "
                 "FROM TSG_TSGC A JOIN TSG_TXM B ON A.SJHRK = B.SJHRK "
                 "WHERE B.ZXDATE >= ? AND B.ZXDATE <= ? AND IFNULL(B.ZXNO, '') <> '' "
                 "ORDER BY B.ZXDATE, B.ZXNO, B.TXMBH"),
        { dateText(from), dateText(to) } };
}

qint64 writtenOffTotalFen(QSqlDatabase db, const QDate &from, const QDate &to)
{
    const WrittenOffStatement statement = writtenOffStatement(from, to);
    QSqlQuery q = execSql(db, statement.sql, statement.values);
    // Each price comes rounded to two decimals from the statement and is turned into fen row by
    // row; a range without rows gives 0.
    qint64 fen = 0;
    while (q.next())
        fen += fenFromField(q.value(QStringLiteral("HDFS")));
    return fen;
}

QString writtenOffTotalText(qint64 fen)
{
    return QStringLiteral("￥") + moneyText(fen);
}

} // namespace lectora
