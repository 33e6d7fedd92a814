/*
 * Holds the subscription window's logic apart from its widgets: question texts, the copied-field
 * list, the values of a new order, the transfer to the arrival table and the duplicate check.
 * transfer reads the order again by key inside one Transaction, writes the arrival row, flags the
 * order, and commits only after both succeed. A refusal returns before commit. findDuplicates
 * looks in the catalogue first and falls back to the subscriptions, leaving the last query's rows
 * in the caller's model.
 */
#include "subscription.h"

#include "periodical_tables.h"

#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

#include <QSqlQueryModel>

namespace lectora::periodicals {

QString subscriptionDeleteQuestion(const QString &title)
{
    return QStringLiteral("确认删除期刊《") + title + QStringLiteral("》的记录吗?");
}

QString subscriptionTransferQuestion(const QString &title)
{
    return QStringLiteral("确认将期刊《") + title + QStringLiteral("》的记录转入期刊记录库吗?  ");
}

QStringList copiedSubscriptionFields()
{
    return { QStringLiteral("TITLE"), QStringLiteral("ISSN"), QStringLiteral("CN"),
        QStringLiteral("QKLX"), QStringLiteral("CGFS"), QStringLiteral("YFDH"),
        QStringLiteral("ZRZ"), QStringLiteral("ZPYZ"), QStringLiteral("BJB"),
        QStringLiteral("BJBDH"), QStringLiteral("BJBLXR"), QStringLiteral("DGDJ"),
        QStringLiteral("DGZJ"), QStringLiteral("BJBKHYH"), QStringLiteral("BJBZH"),
        QStringLiteral("BJBTXDZ"), QStringLiteral("QZDQ"), QStringLiteral("DJCS"),
        QStringLiteral("CKN"), QStringLiteral("TKN") };
}

SubscriptionService::SubscriptionService(QSqlDatabase db, const AppState &state)
    : m_db(db)
    , m_state(state)
{ }

// ZKBJ 0 marks the order as not transferred. YDRQ is the working date as ISO text (yyyy-MM-dd).
// The key is NewRecordKey without the prefix that arrival and catalogue keys carry.
QVariantMap SubscriptionService::newRowDefaults() const
{
    return { { QStringLiteral("ZKBJ"), 0 },
        { QStringLiteral("YDRQ"), m_state.WorkDate.toString(Qt::ISODate) },
        { QStringLiteral("CGSJH"), NewRecordKey() } };
}

QVariantMap SubscriptionService::rowFromDuplicate(const QSqlRecord &found) const
{
    // Only fields the subscription table has are copied from the found row, which may come from
    // the catalogue table.
    QVariantMap row = sameNamedFields(m_db, kSubscriptions, found);
    const QVariantMap defaults = newRowDefaults();
    // The defaults go in last and overwrite the copied ZKBJ, YDRQ and CGSJH. A copy of a
    // transferred order therefore starts untransferred, under a key of its own.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

SubscriptionTransfer SubscriptionService::transfer(const QString &CGSJH)
{
    SubscriptionTransfer out;
    Transaction transaction(m_db);
    // Read again by key rather than taken from the window, so a deletion or transfer done at
    // another station is seen before anything is written.
    QSqlQuery order
        = execSql(m_db, QStringLiteral("SELECT * FROM TSG_QKZD WHERE CGSJH = ?"), { CGSJH });
    if (!order.next()) {
        out.message = QStringLiteral("期刊征订记录 %1 已在别处被删除。").arg(CGSJH);
        return out;
    }
    if (order.value(QStringLiteral("ZKBJ")).toInt() != 0) {
        out.alreadyTransferred = true;
        out.message = kAlreadyTransferred;
        return out;
    }
    // CGSJH is carried, so the arrival row keeps the key of the order it came from.
    static const QStringList carried { QStringLiteral("TITLE"), QStringLiteral("ISSN"),
        QStringLiteral("CN"), QStringLiteral("QKLX"), QStringLiteral("ZRZ"), QStringLiteral("BJB"),
        QStringLiteral("DGDJ"), QStringLiteral("DGZJ"), QStringLiteral("CGSJH"),
        QStringLiteral("YDRQ"), QStringLiteral("ZPYZ"), QStringLiteral("YFDH"),
        QStringLiteral("CKN"), QStringLiteral("TKN") };
    QVariantMap arrival;
    for (const QString &field : carried)
        arrival.insert(field, order.value(field));
    arrival.insert(QStringLiteral("ZKBJ"), 0);
    out.DJSJH = newArrivalKey();
    arrival.insert(QStringLiteral("DJSJH"), out.DJSJH);
    // The subscription year stays empty: a title is often ordered in the year before the
    // one it is for, and the check-in sets the year it files the issues under.
    insertRow(m_db, kArrivals, arrival);
    // Runs only after the insert succeeded; a DbError from either statement leaves before
    // commit().
    execSql(m_db, QStringLiteral("UPDATE TSG_QKZD SET ZKBJ = 1 WHERE CGSJH = ?"), { CGSJH });
    transaction.commit();
    out.ok = true;
    out.message = kTransferred;
    return out;
}

DuplicateSource SubscriptionService::findDuplicates(const QString &title,
    const QString &responsible, const QString &issn, QSqlQueryModel *result) const
{
    QStringList conditions;
    QVariantList values;
    auto beginsWith = [&](const char *field, const QString &text) {
        if (text.isEmpty())
            return;
        // A prefix match that treats "%" and "_" typed by the operator as themselves.
        conditions << QStringLiteral("SUBSTR(%1, 1, ?) = ?").arg(QLatin1String(field));
        // The length is counted in code points and bound before the text, matching the placeholder
        // order. Example: title "中国" gives "SUBSTR(TITLE, 1, ?) = ?" with values [2, "中国"].
        values << int(text.toUcs4().size()) << text;
    };
    beginsWith("TITLE", title);
    beginsWith("ZRZ", responsible);
    beginsWith("ISSN", issn);
    // With every box empty there is no WHERE, so the whole table is listed.
    const QString where = conditions.isEmpty()
        ? QString()
        : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    for (const QString &table : { kCatalogue, kSubscriptions }) {
        result->setQuery(
            execScrollableSql(m_db, QStringLiteral("SELECT * FROM ") + table + where, values));
        fetchAllRows(*result);
        // Found rows in the catalogue stop the loop; otherwise the subscription query's rows are
        // left in `result`, even when there are none.
        if (result->rowCount() > 0 || table == kSubscriptions)
            return table == kCatalogue ? DuplicateSource::Holdings : DuplicateSource::Subscriptions;
    }
    return DuplicateSource::Subscriptions;
}

} // namespace lectora::periodicals
