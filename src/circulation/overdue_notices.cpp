/*
 * Builds the bound SQL for the overdue notice list: open loans of TSG_TSLT due on or before a
 * date, with each non-blank typed condition added as an exact or LIKE test. The stored order is
 * appended only when it passes the check against the loan table's sort fields. padNoticeBarcode
 * gives the barcode the same padding the condition dialog uses.
 */
#include "circulation/overdue_notices.h"

#include "platform/library_database.h"
#include "platform/money_dates.h"
#include "platform/sql_like.h"

#include "circulation/circulation_records.h"
#include "shell/sort_order.h"
#include "shell/text_routines.h"

namespace lectora {

const QStringList &overdueNoticeColumns()
{
    static const QStringList columns { QStringLiteral("ZJNO"), QStringLiteral("READNAME"),
        QStringLiteral("TXMBH"), QStringLiteral("TITLE"), QStringLiteral("JSDATE"),
        QStringLiteral("YHDATE"), QStringLiteral("SSH"), QStringLiteral("TSFLH"),
        QStringLiteral("BMNAME"), QStringLiteral("READLX") };
    return columns;
}

BuiltStatement overdueNoticeStatement(QSqlDatabase db, const QDate &dueDate,
    const OverdueConditions &conditions, const QString &orderClause)
{
    BuiltStatement statement;
    // Only loans not yet returned are reminded of; a returned loan whose copy is lent
    // again is the new loan's business.
    statement.sql = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE %2 AND YHDATE <= ?")
                        .arg(overdueNoticeColumns().join(QStringLiteral(", ")), openLoanSql());
    // The due date is the first bound value, matching the placeholder written just before it.
    statement.values << dateText(dueDate);

    const QList<QPair<QString, QString>> typed {
        { QStringLiteral("TITLE"), conditions.TITLE },
        { QStringLiteral("SSH"), conditions.SSH },
        { QStringLiteral("TSFLH"), conditions.TSFLH },
        { QStringLiteral("TXMBH"), conditions.TXMBH },
        { QStringLiteral("READNAME"), conditions.READNAME },
        { QStringLiteral("READLX"), conditions.READLX },
        { QStringLiteral("BMNAME"), conditions.BMNAME },
    };
    for (const auto &[field, text] : typed) {
        // Blankness is judged on the trimmed text, but the untrimmed text is what gets bound.
        if (text.trimmed().isEmpty())
            continue;
        // Each condition adds one placeholder and one value in the same order, keeping the SQL and
        // the value list aligned.
        if (conditions.fuzzy) {
            statement.sql += QStringLiteral(" AND (%1)").arg(likeCondition(field));
            statement.values << likeContaining(text);
        } else {
            statement.sql += QStringLiteral(" AND (%1 = ?)").arg(field);
            statement.values << text;
        }
    }

    QStringList loanFields;
    for (const SortField &f : sortFieldsOf(db, QStringLiteral("TSG_TSLT")))
        loanFields << f.field;
    // A blank or rejected clause leaves the list with no ORDER BY at all.
    if (!orderClause.trimmed().isEmpty() && isAcceptedOrderClause(orderClause, loanFields))
        statement.sql += QLatin1Char(' ') + orderClause.trimmed();
    return statement;
}

QString padNoticeBarcode(const QString &typed, int barcodeLength)
{
    // Empty text is returned as it is, without calling PadNumber.
    if (typed.isEmpty())
        return typed;
    return PadNumber(typed, barcodeLength);
}

} // namespace lectora
