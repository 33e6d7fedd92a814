#include "circulation/reader_cancellation.h"

#include "circulation/readers.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"

namespace lectora {

namespace {

// Why a reader may not go, or an empty text. `lead` starts the message ("读者", "该读者").
QString refusalFor(const ReaderObligations &o, const QString &lead, const QString &name)
{
    if (o.openLoans > 0)
        return QStringLiteral("%1'%2'还有书没还，不能注销！").arg(lead, name);
    if (o.unpaidFees > 0)
        return QStringLiteral("%1'%2'还有费用没交，不能注销！").arg(lead, name);
    return {};
}

} // namespace

QString cancelOneQuestion(const QString &name)
{
    return QStringLiteral("真的要注销读者'%1'记录吗？").arg(name);
}

CancelOneOutcome cancelReader(QSqlDatabase db, const SelectedReader &reader)
{
    CancelOneOutcome out;
    try {
        Transaction tx(db);
        const QString refusal = refusalFor(
            readerObligations(db, reader.ZJNO), QStringLiteral("该读者"), reader.READNAME);
        if (!refusal.isEmpty()) {
            out.message = refusal;
            return out;
        }
        execSql(db, QStringLiteral("DELETE FROM TSG_READER WHERE ZJNO = ?"), { reader.ZJNO });
        tx.commit();
        out.ok = true;
        out.message = QStringLiteral("  注销成功！");
    } catch (const DbError &e) {
        out.message = e.text();
    }
    return out;
}

CancelAllOutcome cancelReaders(QSqlDatabase db, const QList<SelectedReader> &selection)
{
    CancelAllOutcome out;
    for (const SelectedReader &reader : selection) {
        // Each reader is his own deletion: one refused or failed leaves the others done.
        try {
            Transaction tx(db);
            const QString refusal = refusalFor(
                readerObligations(db, reader.ZJNO), QStringLiteral("读者"), reader.READNAME);
            if (!refusal.isEmpty()) {
                out.refusals << refusal;
                out.kept << reader;
                continue;
            }
            execSql(db, QStringLiteral("DELETE FROM TSG_READER WHERE ZJNO = ?"), { reader.ZJNO });
            tx.commit();
            ++out.deleted;
        } catch (const DbError &e) {
            out.refusals << e.text();
            out.kept << reader;
        }
    }
    out.closingMessage = out.kept.isEmpty()
        ? QStringLiteral("注销成功！")
        : QStringLiteral("以上读者不能注销，请先还书！其他读者注销成功！");
    return out;
}

} // namespace lectora
