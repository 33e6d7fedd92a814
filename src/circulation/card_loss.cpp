#include "circulation/card_loss.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/text_routines.h"

#include <QSqlQuery>

namespace lectora {

CardLossService::CardLossService(QSqlDatabase db, const AppState &state)
    : m_db(db)
    , m_state(state)
{ }

CardCheck CardLossService::checkCard(const QString &typedCard, CardAction action) const
{
    CardCheck result;
    if (!findReaderByCard(result, m_db, m_state, typedCard, QStringLiteral("读者不存在！"))) {
        return result;
    }
    if (action == CardAction::Loss && result.reader.LOSEBJ) {
        result.message = QStringLiteral("该读者已挂失！");
        return result;
    }
    if (action == CardAction::Recovery && !result.reader.LOSEBJ) {
        result.message = QStringLiteral("该读者未挂失！");
        return result;
    }
    result.ok = true;
    return result;
}

CardOutcome CardLossService::writeFlag(
    const QString &card, CardAction action, const QString &yxno) const
{
    CardOutcome outcome;
    try {
        Transaction transaction(m_db);
        QSqlQuery q = execSql(m_db,
            QStringLiteral("UPDATE TSG_READER SET LOSEBJ = ?, YXNO = ? WHERE ZJNO = ?"),
            { action == CardAction::Loss ? 1 : 0, textValue(yxno), card });
        if (q.numRowsAffected() != 1)
            throw DbError(EngineError::General, QStringLiteral("reader row missing"));
        transaction.commit();
    } catch (const DbError &) {
        outcome.message = QStringLiteral("  挂失失败!");
        return outcome;
    }
    outcome.ok = true;
    outcome.message = action == CardAction::Loss ? QStringLiteral("  挂失成功!")
                                                 : QStringLiteral("  恢复成功.");
    return outcome;
}

} // namespace lectora
