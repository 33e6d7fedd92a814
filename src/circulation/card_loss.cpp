/*
 * Checks a typed card against the action asked for, then writes the reader's LOSEBJ flag.
 * checkCard is meant to come first. writeFlag then sets LOSEBJ and YXNO together in one
 * transaction, matching the row by ZJNO against the card it is given.
 */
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
    // When no reader matches, the result goes back as findReaderByCard left it.
    if (!findReaderByCard(result, m_db, m_state, typedCard, QStringLiteral("读者不存在！"))) {
        return result;
    }
    // A reader already flagged can't be blocked again, nor an unflagged one freed; ok is set only
    // once both checks pass.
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

QString CardLossService::writeFlag(
    const QString &card, CardAction action, const QString &yxno) const
{
    // A failure of the engine is told after the window's own words, for a loss and for a
    // recovery alike.
    const bool written = withLeadOnFailure(QStringLiteral("  挂失失败!"), [&] {
        Transaction transaction(m_db);
        QSqlQuery q = execSql(m_db,
            QStringLiteral("UPDATE TSG_READER SET LOSEBJ = ?, YXNO = ? WHERE ZJNO = ?"),
            { action == CardAction::Loss ? 1 : 0, textValue(yxno), card });
        // Any count of changed rows but one returns false before commit, and the false answer
        // becomes kReaderGoneElsewhere below.
        if (q.numRowsAffected() != 1)
            return false;
        transaction.commit();
        return true;
    });
    if (!written)
        return kReaderGoneElsewhere;
    return action == CardAction::Loss ? QStringLiteral("  挂失成功!")
                                      : QStringLiteral("  恢复成功.");
}

} // namespace lectora
