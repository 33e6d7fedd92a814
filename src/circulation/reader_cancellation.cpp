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
    // A failure of the engine is told after the window's own words.
    return withLeadOnFailure(QStringLiteral("读者'%1'没有注销。").arg(reader.READNAME), [&] {
        CancelOneOutcome out;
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
        return out;
    });
}

CancelAllOutcome cancelReaders(QSqlDatabase db, const QList<SelectedReader> &selection)
{
    CancelAllOutcome out;
    for (qsizetype at = 0; at < selection.size(); ++at) {
        const SelectedReader &reader = selection.at(at);
        // Each reader is his own deletion: one refused leaves the others done. A failure
        // of the engine (a full or read-only disk) would fail every reader after him
        // alike, so the walk stops there and says how far it came.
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
        } catch (const DbError &error) {
            out.kept << selection.mid(at);
            out.failure = error.withLead(
                QStringLiteral("注销中断：已注销 %1 位读者，读者'%2'及其后的 %3 位读者没有注销。")
                    .arg(out.deleted)
                    .arg(reader.READNAME)
                    .arg(selection.size() - at - 1));
            out.closingMessage.clear();
            return out;
        }
    }
    out.closingMessage = out.kept.isEmpty()
        ? QStringLiteral("注销成功！")
        : QStringLiteral("以上读者不能注销，请先还书！其他读者注销成功！");
    return out;
}

} // namespace lectora
