/*
 * Reader rows of TSG_READER: reading them, padding card numbers, finding types by department or by
 * name, and validating, saving and deleting readers. saveReader checks the department, card, type
 * and card uniqueness in that order, then inserts or updates inside a transaction. On update it
 * leaves the lost-card flag as stored. deleteReader refuses a reader who still has open loans or
 * unpaid fees. Column order is fixed by kReaderFields, and the value list and the lost-card
 * removal in saveReader both depend on it.
 */
#include "circulation/readers.h"

#include "circulation/circulation_records.h"

#include "platform/database_error.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/text_routines.h"

#include <QSqlRecord>

namespace lectora {

namespace {

// Index positions: ZJNO 0 through ZP 11, with LOSEBJ at 10, the index that saveReader drops on
// update.
const QString kReaderFields = QStringLiteral(
    "ZJNO, READNAME, BMNAME, LXBH, READLX, SENDDATE, YXNO, YJYJ, ICTF, ICPASS, LOSEBJ, ZP");

Reader readerFromQuery(const QSqlQuery &q)
{
    Reader r;
    r.ZJNO = q.value(QStringLiteral("ZJNO")).toString();
    r.READNAME = q.value(QStringLiteral("READNAME")).toString();
    r.BMNAME = q.value(QStringLiteral("BMNAME")).toString();
    r.LXBH = q.value(QStringLiteral("LXBH")).toString();
    r.READLX = q.value(QStringLiteral("READLX")).toString();
    r.SENDDATE = dateFromField(q.value(QStringLiteral("SENDDATE")));
    r.YXNO = q.value(QStringLiteral("YXNO")).toString();
    r.YJYJ = q.value(QStringLiteral("YJYJ"));
    // Any non-zero stored value means set, for both flags.
    r.ICTF = q.value(QStringLiteral("ICTF")).toInt() != 0;
    r.ICPASS = q.value(QStringLiteral("ICPASS")).toString();
    r.LOSEBJ = q.value(QStringLiteral("LOSEBJ")).toInt() != 0;
    r.ZP = q.value(QStringLiteral("ZP")).toByteArray();
    return r;
}

int count(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    return scalar(db, sql, values).toInt();
}

} // namespace

QString padCardNumber(const AppState &state, const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return t;
    // An empty card stays empty, so saveReader can refuse it. Otherwise PadNumber gets the smaller
    // of CardNoLength and the typed length plus 15: with CardNoLength 8, "123" gets 8.
    return PadNumber(t, qMin(int(state.CardNoLength), int(t.size()) + 15));
}

Reader newReader(const AppState &state)
{
    Reader r;
    r.SENDDATE = state.WorkDate;
    return r;
}

void copyPreviousReader(Reader &target, const Reader &previous)
{
    // Copies seven fields, the card number included. Deposit, IC flags, password, lost-card flag
    // and photo are not copied.
    target.BMNAME = previous.BMNAME;
    target.READNAME = previous.READNAME;
    target.ZJNO = previous.ZJNO;
    target.SENDDATE = previous.SENDDATE;
    target.LXBH = previous.LXBH;
    target.READLX = previous.READLX;
    target.YXNO = previous.YXNO;
}

Reader readReader(QSqlDatabase db, const QString &cardNo)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 FROM TSG_READER WHERE ZJNO = ?").arg(kReaderFields), { cardNo });
    return q.next() ? readerFromQuery(q) : Reader {};
}

bool readerExists(QSqlDatabase db, const QString &cardNo)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_READER WHERE ZJNO = ?"), { cardNo })
        > 0;
}

QStringList readerCardNumbers(QSqlDatabase db)
{
    return stringColumn(db, QStringLiteral("SELECT ZJNO FROM TSG_READER ORDER BY ZJNO"));
}

TypeChoice departmentDefaultType(QSqlDatabase db, const QString &departmentName)
{
    // The inner join returns nothing when the department is unknown or names no existing type;
    // either way an empty TypeChoice comes back.
    QSqlQuery q = execSql(db,
        QStringLiteral(
            "SELECT t.LXBH, t.LXMC, t.LT_ICTF FROM TSG_DZBM d JOIN TSG_LTCS t ON t.LXBH = d.LXBH "
            "WHERE d.BMMC = ?"),
        { departmentName });
    if (!q.next())
        return {};
    return { q.value(QStringLiteral("LXBH")).toString(), q.value(QStringLiteral("LXMC")).toString(),
        q.value(QStringLiteral("LT_ICTF")).toString() };
}

TypeChoice readerTypeChoice(QSqlDatabase db, const QString &typeName)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT LXBH, LXMC, LT_ICTF FROM TSG_LTCS WHERE LXMC = ?"), { typeName });
    if (!q.next())
        return {};
    return { q.value(QStringLiteral("LXBH")).toString(), q.value(QStringLiteral("LXMC")).toString(),
        q.value(QStringLiteral("LT_ICTF")).toString() };
}

bool asksToKeepIcCard(const Reader &reader, bool existing)
{
    // True only for a stored reader whose IC flag is off while an IC password is still held.
    return existing && !reader.ICTF && !reader.ICPASS.isEmpty();
}

ReaderSaveOutcome saveReader(
    QSqlDatabase db, const AppState &state, Reader r, const QString &originalCardNo)
{
    // The card is padded before the checks, so the duplicate test and the stored key both use the
    // padded form.
    r.ZJNO = padCardNumber(state, r.ZJNO);
    // A failure of the engine is told after the window's own status text.
    return withLeadOnFailure(QStringLiteral("数据写入失败。"), [&] {
        ReaderSaveOutcome out;
        // A name the department or type table does not hold is named in the message: the
        // field shows it, so "empty" would tell the operator something he can see is wrong.
        if (r.BMNAME.isEmpty()) {
            out.message = QStringLiteral("读者部门为空！");
            // On the first day there is none to choose: the operator learns where to begin.
            if (count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_DZBM"), {}) == 0)
                out.message += kNoDepartmentsYet;
            out.focusField = QStringLiteral("BMNAME");
            return out;
        }
        if (count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_DZBM WHERE BMMC = ?"), { r.BMNAME })
            == 0) {
            out.message = QStringLiteral("读者部门不在部门表中：") + r.BMNAME;
            out.focusField = QStringLiteral("BMNAME");
            return out;
        }
        if (r.ZJNO.isEmpty()) {
            out.message = QStringLiteral("证件号码为空！");
            out.focusField = QStringLiteral("ZJNO");
            return out;
        }
        // Lending finds a reader's limits through his type: a reader without one could
        // be registered but never served.
        if (r.READLX.isEmpty()) {
            out.message = QStringLiteral("读者类型为空！");
            out.focusField = QStringLiteral("READLX");
            return out;
        }
        const TypeChoice type = readerTypeChoice(db, r.READLX);
        if (type.LXMC.isEmpty()) {
            out.message = QStringLiteral("读者类型不在类型表中：") + r.READLX;
            out.focusField = QStringLiteral("READLX");
            return out;
        }
        // LXBH always comes from the type table by name, whatever number the caller set.
        r.LXBH = type.LXBH;
        // An unchanged card skips the duplicate test, so editing a reader never clashes with his
        // own row.
        if (r.ZJNO != originalCardNo && readerExists(db, r.ZJNO)) {
            out.status = ReaderSaveOutcome::Status::Duplicate;
            out.message = QStringLiteral("读者证件号码重复，请重新输入！");
            out.focusField = QStringLiteral("ZJNO");
            return out;
        }

        const QVariantList values { r.ZJNO, textValue(r.READNAME), textValue(r.BMNAME),
            textValue(r.LXBH), textValue(r.READLX), dateToField(r.SENDDATE), textValue(r.YXNO),
            moneyField(r.YJYJ), int(r.ICTF), textValue(r.ICPASS), int(r.LOSEBJ),
            r.ZP.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.ZP) };
        Transaction tx(db);
        if (originalCardNo.isEmpty()) {
            execSql(db,
                QStringLiteral("INSERT INTO TSG_READER (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
                    .arg(kReaderFields),
                values);
        } else {
            // The lost-card flag is set and cleared only where a loss is told; an edit of
            // the reader keeps it as stored, so a row read before a loss never unblocks
            // the card.
            QVariantList edited = values;
            // Drops LOSEBJ (index 10) so the values match the UPDATE's column list. The original
            // card goes last for the WHERE.
            edited.removeAt(10);
            const int changed = execSql(db,
                QStringLiteral(
                    "UPDATE TSG_READER SET ZJNO=?, READNAME=?, BMNAME=?, LXBH=?, READLX=?, "
                    "SENDDATE=?, YXNO=?, YJYJ=?, ICTF=?, ICPASS=?, ZP=? "
                    "WHERE ZJNO = ?"),
                edited + QVariantList { originalCardNo })
                                    .numRowsAffected();
            // No row changed means the reader is gone; the function returns before commit.
            if (changed != 1) {
                out.message = kReaderGoneElsewhere;
                return out;
            }
        }
        tx.commit();
        out.status = ReaderSaveOutcome::Status::Saved;
        out.statusText = QStringLiteral("数据写入成功。");
        return out;
    });
}

ReaderObligations readerObligations(QSqlDatabase db, const QString &cardNo)
{
    ReaderObligations o;
    // Card numbers match regardless of case here. A loan counts as open while HSBJ is null or 0.
    o.openLoans = count(db,
        QStringLiteral(
            "SELECT COUNT(*) FROM TSG_TSLT WHERE UPPER(ZJNO) = UPPER(?) AND IFNULL(HSBJ, 0) = 0"),
        { cardNo });
    o.unpaidFees = count(db,
        QStringLiteral(
            "SELECT COUNT(*) FROM TSG_DZFK WHERE UPPER(ZJNO) = UPPER(?) AND PAYED = '0'"),
        { cardNo });
    return o;
}

QString readerDeleteQuestion(const QString &name)
{
    return QStringLiteral("确认删除\"读者%1记录\"吗?").arg(name);
}

ReaderDeleteOutcome deleteReader(QSqlDatabase db, const QString &cardNo)
{
    ReaderDeleteOutcome out;
    Transaction tx(db);
    // Obligations are counted inside the same transaction as the delete. Open loans are reported
    // before unpaid fees.
    const ReaderObligations o = readerObligations(db, cardNo);
    if (o.openLoans > 0) {
        out.message = QStringLiteral("该读者没还完书，不能删除!");
        return out;
    }
    if (o.unpaidFees > 0) {
        out.message = QStringLiteral("该读者还有费用未交，不能删除!");
        return out;
    }
    execSql(db, QStringLiteral("DELETE FROM TSG_READER WHERE ZJNO = ?"), { cardNo });
    tx.commit();
    out.ok = true;
    return out;
}

} // namespace lectora
