/*
 * Turns acquisition orders into accepted register rows. newArrival and orderForAcceptance prepare
 * the record the acceptance window edits, checkAcceptance and the two questions decide whether it
 * may go on, and acceptOrder writes it. Acceptance sets ZKYF to 1 on the order and inserts a
 * TSG_TSDJ row keyed SJHRK, both in one transaction, while a ZKYF of 0 leaves the order among the
 * pending ones.
 */
#include "acquisition/acceptance.h"

#include "acquisition/orders.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

namespace lectora {

const QStringList &registerCopiedFields()
{
    // Twenty-two fields; acceptOrder puts them after SJHRK, BMYN and ZKYN, so its INSERT has 25
    // columns and 25 placeholders.
    static const QStringList fields { "TITLE", "DYZRZ", "ISBN", "CBS", "CBD", "CBRQ", "KB", "YSJS",
        "YDJG", "SDSL", "BBBC", "WXLX", "DGRQ", "ZDH", "FBS", "CBM", "CBBZ", "FTITLE", "FXDW",
        "DGH", "FLH", "SJH" };
    return fields;
}

AcquisitionRecord newArrival(const AppState &state)
{
    AcquisitionRecord order;
    order.insert("DGRQ", state.WorkDate.toString(Qt::ISODate));
    order.insert("SJH", QStringLiteral("RK") + NewRecordKey());
    order.insert("ZDRY", state.OperatorName);
    // ZKYF 0 keeps the arrival among the orders the acceptance window lists as not yet
    // transferred.
    order.insert("ZKYF", 0);
    return order;
}

AcquisitionRecord orderForAcceptance(const AppState &state, AcquisitionRecord order)
{
    if (isBlank(order.value("DGRQ")))
        order.insert("DGRQ", state.WorkDate.toString(Qt::ISODate));
    return order;
}

EntryCheck checkAcceptance(const AcquisitionRecord &order)
{
    if (isBlank(order.value("ZDH")))
        return entryRefused(QStringLiteral("总括登记号不能为空！"), "ZDH");
    // A blank SDSL yields no number and gets the "at least 1" message; non-blank text that
    // wholeNumber can't read is refused as not whole; "0" passes that test and is refused by the
    // next one.
    const QVariant typed = order.value("SDSL");
    const auto arrived = wholeNumber(typed);
    if (!isBlank(typed) && !arrived)
        return entryRefused(QStringLiteral("实到册数必须是整数!"), "SDSL");
    if (!arrived || *arrived < 1)
        return entryRefused(QStringLiteral("实到册数不能小于1"), "SDSL");
    return checkOrderNumbers(order);
}

bool arrivedExceedsOrdered(const AcquisitionRecord &order)
{
    const auto ordered = wholeNumber(order.value("FBS"));
    const auto arrived = wholeNumber(order.value("SDSL"));
    return ordered && arrived && *arrived > *ordered;
}

// Dereferences both numbers unchecked, so call it only after arrivedExceedsOrdered has returned
// true.
QString arrivedExceedsQuestion(const AcquisitionRecord &order)
{
    return QStringLiteral("实到册数(%1)多于预订册数(%2)，确定验收吗?")
        .arg(*wholeNumber(order.value("SDSL")))
        .arg(*wholeNumber(order.value("FBS")));
}

QString transferQuestion(const AcquisitionRecord &order)
{
    return QStringLiteral("将新书《") + order.value("TITLE").toString()
        + QStringLiteral("》转入新书登记库吗?  ");
}

QString acceptOrder(
    QSqlDatabase db, const AcquisitionRecord &order, const std::function<void()> &beforeCommit)
{
    AcquisitionRecord accepted = order;
    accepted.insert("ZKYF", 1);
    const AcquisitionRecord stored = normalisedOrder(accepted);
    const QString key = QStringLiteral("RK") + NewRecordKey();

    QStringList fields { "SJHRK", "BMYN", "ZKYN" };
    QVariantList values { key, 0, 0 };
    for (const QString &field : registerCopiedFields()) {
        fields << field;
        values << stored.value(field);
    }
    // The insert, writeOrder and beforeCommit all run before commit; an exception from any of them
    // leaves the transaction uncommitted.
    Transaction transaction(db);
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TSDJ (") + fields.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (")
            + QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "))
            + QLatin1Char(')'),
        values);
    writeOrder(db, accepted);
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
    return key;
}

} // namespace lectora
