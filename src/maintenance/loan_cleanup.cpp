/*
 * Builds the confirmation text for the loan cleanup and deletes returned loans up to a date inside
 * one transaction.
 */
#include "maintenance/loan_cleanup.h"

#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"

namespace lectora::maintenance {

QString loanCleanupQuestion(const QDate &upTo)
{
    return QStringLiteral("真要清除“") + dateText(upTo) + QStringLiteral("”以前图书流通记录吗?");
}

int deleteReturnedLoans(QSqlDatabase db, const QDate &upTo)
{
    Transaction transaction(db);
    // Dates are stored as "YYYY-MM-DD" text, so text order is date order.
    const QSqlQuery query = execSql(db,
        QStringLiteral("DELETE FROM TSG_TSLT WHERE HSBJ = 1 AND HSDATE IS NOT NULL "
                       "AND HSDATE <= ?"),
        { dateToField(upTo) });
    // The count is read before commit; if execSql throws, commit is never reached.
    const int deleted = query.numRowsAffected();
    transaction.commit();
    return deleted;
}

} // namespace lectora::maintenance
