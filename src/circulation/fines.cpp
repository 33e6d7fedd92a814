/*
 * Keeps the fee table TSG_DZFK for the fines register. FinesService makes or loads a FineRow, then
 * fills it from a typed card (fillReader), a typed barcode (fillCopy) or a chosen open loan
 * (applyPick). computeFine then works out the overdue fee, and save stores the row. Money travels
 * as qint64 fen and is converted only at the field boundary. save writes the fee row, closes the
 * matching open loan in TSG_TSLT and clears the copy's lent flag in one transaction. It then adds
 * the amount to the program-wide FineTotal, which sums consecutive fines for one card.
 */
#include "circulation/fines.h"

#include "circulation/overdue_days.h"
#include "circulation/returning.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

#include <QSqlQuery>

namespace lectora {

FineTotal &FineTotal::current()
{
    // A function-local static, made on first use and shared by every caller for the rest of the
    // run.
    static FineTotal total;
    return total;
}

void FineTotal::add(const QString &cardNo, qint64 amount)
{
    const QString trimmed = cardNo.trimmed();
    // Fines for the same card, compared after trimming, add up; a different card starts again:
    // card A 300 then A 200 gives 500, and then B 100 gives 100.
    if (hasCard && trimmed == card) {
        total += amount;
    } else {
        total = amount;
        card = trimmed;
        hasCard = true;
    }
}

FinesService::FinesService(QSqlDatabase db, const AppState &state, const MoneyRate &fineRate)
    : m_db(db)
    , m_state(state)
    , m_fineRate(fineRate)
{ }

// A new row gets a fresh key and today's work date as its fee date; isNew makes save insert it.
FineRow FinesService::newRow() const
{
    FineRow row;
    row.isNew = true;
    row.SJHFK = NewRecordKey();
    row.FKRQ = m_state.WorkDate;
    return row;
}

FineRow FinesService::loadRow(const QString &sjhfk) const
{
    FineRow row;
    QSqlQuery q = execSql(m_db,
        QStringLiteral(
            "SELECT SJHFK, BMNM, ZJNO, DZXM, TXMBH, TITLE, DYZRZ, CBZ, HDFS, JSRQ, YHRQ, "
            "FKRQ, CQTS, FKJE, FKYY, PAYED FROM TSG_DZFK WHERE SJHFK = ?"),
        { sjhfk });
    // An unknown key returns a default FineRow, which is still marked new.
    if (!q.next())
        return row;
    row.isNew = false;
    row.SJHFK = q.value(QStringLiteral("SJHFK")).toString();
    row.BMNM = q.value(QStringLiteral("BMNM")).toString();
    row.ZJNO = q.value(QStringLiteral("ZJNO")).toString();
    row.DZXM = q.value(QStringLiteral("DZXM")).toString();
    row.TXMBH = q.value(QStringLiteral("TXMBH")).toString();
    row.TITLE = q.value(QStringLiteral("TITLE")).toString();
    row.DYZRZ = q.value(QStringLiteral("DYZRZ")).toString();
    row.CBZ = q.value(QStringLiteral("CBZ")).toString();
    // A null price is recorded separately from 0 so that save can write it back as null.
    row.hasPrice = !q.value(QStringLiteral("HDFS")).isNull();
    row.HDFS = fenFromField(q.value(QStringLiteral("HDFS")));
    row.JSRQ = dateFromField(q.value(QStringLiteral("JSRQ")));
    row.YHRQ = dateFromField(q.value(QStringLiteral("YHRQ")));
    row.FKRQ = dateFromField(q.value(QStringLiteral("FKRQ")));
    row.CQTS = q.value(QStringLiteral("CQTS")).toInt();
    row.FKJE = fenFromField(q.value(QStringLiteral("FKJE")));
    row.FKYY = q.value(QStringLiteral("FKYY")).toString();
    row.PAYED = q.value(QStringLiteral("PAYED")).toString();
    return row;
}

// On a refusal the row is untouched. Otherwise the padded card is stored even when no reader has
// it, and the name and department are overwritten only when the reader is found.
FinesService::ReaderFill FinesService::fillReader(FineRow &row, const QString &typedCard) const
{
    ReaderFill fill;
    const CodeReading reading = cardNumberAtCounter(m_state, typedCard);
    if (!reading.ok()) {
        fill.refusal = reading.refusal;
        return fill;
    }
    fill.card = reading.code;
    row.ZJNO = fill.card;
    fill.reader = findReader(m_db, fill.card);
    fill.found = fill.reader.found;
    if (fill.found) {
        row.DZXM = fill.reader.READNAME;
        row.BMNM = fill.reader.BMNAME;
    }
    return fill;
}

FinesService::LoanFill FinesService::fillCopy(FineRow &row, const QString &typedBarcode) const
{
    LoanFill fill;
    const CodeReading reading = copyCodeAtCounter(m_db, m_state, typedBarcode);
    if (!reading.ok()) {
        fill.refusal = reading.refusal;
        return fill;
    }
    fill.barcode = reading.code;
    row.TXMBH = fill.barcode;
    // The catalogue fields are overwritten even when no copy is found; hasPrice then stays false,
    // so the price is saved as null.
    const CopyRecord copy = findCopy(m_db, fill.barcode);
    row.TITLE = copy.TITLE;
    row.DYZRZ = copy.DYZRZ;
    row.CBZ = copy.CBZ;
    row.HDFS = copy.HDFS;
    row.hasPrice = copy.found;
    // Uses row.ZJNO, so the card must be filled first; openLoanSql supplies the condition that
    // keeps only open loans.
    QSqlQuery q = execSql(m_db,
        QStringLiteral("SELECT JSDATE, YHDATE FROM TSG_TSLT WHERE ZJNO = ? AND TXMBH = ? AND %1")
            .arg(openLoanSql()),
        { row.ZJNO, fill.barcode });
    // With no open loan, the loan dates stay as they were, and the question names the book when
    // its title is known, or the barcode when it is not.
    if (!q.next()) {
        fill.question = !row.TITLE.isEmpty()
            ? QStringLiteral("读者(") + row.DZXM + QStringLiteral(")没借图书《") + row.TITLE
                + QStringLiteral("》") + QStringLiteral("，是否继续进行？ ")
            : QStringLiteral("馆藏库中没有这本图书《") + fill.barcode + QStringLiteral("》")
                + QStringLiteral("，是否继续进行？ ");
        return fill;
    }
    fill.loanFound = true;
    row.JSRQ = dateFromField(q.value(QStringLiteral("JSDATE")));
    row.YHRQ = dateFromField(q.value(QStringLiteral("YHDATE")));
    return fill;
}

bool FinesService::computeFine(FineRow &row, QString *notOverdueMessage) const
{
    // The work date must be strictly after the due date: a book due today is not overdue, and a
    // row with no due date never is.
    if (row.YHRQ.isValid() && m_state.WorkDate > row.YHRQ) {
        // The calendar as it stands now: days opened or closed since the last count count.
        row.CQTS = OverdueDays(
            OpenDayCalendar(m_db), row.YHRQ, m_state.WorkDate, m_state.OverdueDayMode);
        row.FKJE = feeForDays(row.CQTS, m_fineRate);
        row.FKYY = QStringLiteral("借阅超期");
        return true;
    }
    // When the copy is not overdue, CQTS, FKJE and FKYY keep their earlier values; the message
    // pointer may be null.
    if (notOverdueMessage)
        *notOverdueMessage = QStringLiteral("图书《") + row.TITLE + QStringLiteral("》还没超期! ");
    return false;
}

QList<FinePick> FinesService::openLoans(const QString &titleText, const QString &readerText) const
{
    QList<FinePick> picks;
    // A non-empty title wins and readerText is ignored; the text is matched as a prefix, with
    // backslash as the LIKE escape.
    const bool byTitle = !titleText.isEmpty();
    QSqlQuery q = execSql(m_db,
        QStringLiteral(
            "SELECT L.TXMBH, L.TITLE, L.SSH, L.ZJNO, R.READNAME, L.READLX, L.BMNAME, "
            "L.JSDATE, L.YHDATE FROM TSG_TSLT L LEFT JOIN TSG_READER R ON R.ZJNO = L.ZJNO "
            "WHERE %1 AND %2 LIKE ? ESCAPE '\\' ORDER BY L.Mey")
            .arg(openLoanSql(QStringLiteral("L.")),
                byTitle ? QStringLiteral("L.TITLE") : QStringLiteral("R.READNAME")),
        { likeStartingWith(byTitle ? titleText : readerText) });
    // The LEFT JOIN keeps loans whose card has no reader row; they come back with an empty
    // READNAME.
    while (q.next())
        picks << FinePick { q.value(QStringLiteral("TXMBH")).toString(),
            q.value(QStringLiteral("TITLE")).toString(), q.value(QStringLiteral("SSH")).toString(),
            q.value(QStringLiteral("ZJNO")).toString(),
            q.value(QStringLiteral("READNAME")).toString(),
            q.value(QStringLiteral("READLX")).toString(),
            q.value(QStringLiteral("BMNAME")).toString(),
            dateFromField(q.value(QStringLiteral("JSDATE"))),
            dateFromField(q.value(QStringLiteral("YHDATE"))) };
    return picks;
}

void FinesService::applyPick(FineRow &row, const FinePick &pick) const
{
    row.TXMBH = pick.TXMBH;
    row.TITLE = pick.TITLE;
    row.JSRQ = pick.JSDATE;
    row.YHRQ = pick.YHDATE;
    row.ZJNO = pick.ZJNO;
    const CopyRecord copy = findCopy(m_db, pick.TXMBH);
    // The catalogue title is preferred, and the picked loan's title is used when the copy is not
    // found. No fine is computed here.
    row.TITLE = copy.found ? copy.TITLE : pick.TITLE;
    row.DYZRZ = copy.DYZRZ;
    row.CBZ = copy.CBZ;
    row.HDFS = copy.HDFS;
    row.hasPrice = copy.found;
}

QString FinesService::save(FineRow &row) const
{
    // A failure of the engine is told after the register's own status text.
    withLeadOnFailure(QStringLiteral("登记失败，请检查！"), [&] {
        // Nothing is committed unless every statement before commit() has run.
        Transaction transaction(m_db);
        // The loan this fine settles is the one this reader holds of this copy.
        const LoanRecord loan = [&] {
            QSqlQuery q = execSql(m_db,
                QStringLiteral("SELECT LTSJH FROM TSG_TSLT WHERE ZJNO = ? AND TXMBH = ? AND %1")
                    .arg(openLoanSql()),
                { row.ZJNO, row.TXMBH });
            // No open loan gives a default LoanRecord, so the loan and the copy are left alone and
            // only the fee row is written.
            return q.next() ? findLoan(m_db, q.value(QStringLiteral("LTSJH")).toString())
                            : LoanRecord();
        }();
        if (loan.found) {
            // Closes the loan: the return date is the work date, HSBJ is set to 1, and the days
            // and fee are copied from the fine.
            execSql(m_db,
                QStringLiteral(
                    "UPDATE TSG_TSLT SET HSDATE = ?, HSBJ = 1, CQTS = ?, FKJE = ? WHERE LTSJH = ?"),
                { dateToField(m_state.WorkDate), row.CQTS, fenToField(row.FKJE), loan.LTSJH });
            // A closed loan frees its copy, as a return does.
            execSql(m_db, QStringLiteral("UPDATE TSG_TXM SET JCYES = 0 WHERE TXMBH = ?"),
                { loan.TXMBH });
        }
        // The values follow the INSERT column order and the UPDATE SET order alike, with SJHFK
        // last as the UPDATE's key. PAYED is always written as "1".
        const QVariantList values { textValue(row.BMNM), textValue(row.ZJNO), textValue(row.DZXM),
            textValue(row.TXMBH), textValue(row.TITLE), textValue(row.DYZRZ), textValue(row.CBZ),
            row.hasPrice ? fenToField(row.HDFS) : QVariant(QMetaType::fromType<double>()),
            dateToField(row.JSRQ), dateToField(row.YHRQ), dateToField(row.FKRQ), row.CQTS,
            fenToField(row.FKJE), textValue(row.FKYY), QStringLiteral("1"), row.SJHFK };
        if (row.isNew)
            execSql(m_db,
                QStringLiteral(
                    "INSERT INTO TSG_DZFK (BMNM, ZJNO, DZXM, TXMBH, TITLE, DYZRZ, CBZ, HDFS, "
                    "JSRQ, YHRQ, FKRQ, CQTS, FKJE, FKYY, PAYED, SJHFK) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
        else
            execSql(m_db,
                QStringLiteral(
                    "UPDATE TSG_DZFK SET BMNM = ?, ZJNO = ?, DZXM = ?, TXMBH = ?, TITLE = ?, "
                    "DYZRZ = ?, CBZ = ?, HDFS = ?, JSRQ = ?, YHRQ = ?, FKRQ = ?, CQTS = ?, "
                    "FKJE = ?, FKYY = ?, PAYED = ? WHERE SJHFK = ?"),
                values);
        transaction.commit();
    });
    // These lines run only after the commit. A failure that leaves the lambda skips them, so the
    // row stays new and the total is not changed.
    row.PAYED = QStringLiteral("1");
    row.isNew = false;
    FineTotal::current().add(row.ZJNO, row.FKJE);
    return QStringLiteral("登记成功，请继续。");
}

void FinesService::deleteRow(const QString &sjhfk) const
{
    // Removes only the fee row; any loan it closed stays closed.
    execSql(m_db, QStringLiteral("DELETE FROM TSG_DZFK WHERE SJHFK = ?"), { sjhfk });
}

} // namespace lectora
