/*
 * Defines a book order in TSG_TSZD and the path one takes from creation to the table. newOrder or
 * orderFromFound builds the record, checkOrder or checkOrderNumbers refuses bad entries,
 * writeOrder normalises the record and writes it by its SJH, and saveOrder wraps that write in a
 * transaction. The ZKYF flag decides the question asked before an order is edited or deleted, and
 * duplicateStatement builds the LIKE search used by the duplicate check.
 */
#include "acquisition/orders.h"

#include "acquisition/row_writer.h"
#include "platform/database_error.h"
#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

#include <QSqlQuery>

namespace lectora {

namespace {

// The text form of an accepted ZKYF, compared in normalisedOrder next to the boolean form.
const QString kYes = QStringLiteral("1");

} // namespace

const QStringList &orderFields()
{
    // writeOrder builds its values in this same order and passes this list as the columns, so the
    // two must stay aligned.
    static const QStringList fields { "SJH", "TITLE", "FTITLE", "DYZRZ", "ISBN", "CBS", "CBD",
        "CBRQ", "KB", "YSJS", "YDJG", "FBS", "BBBC", "WXLX", "ZPYZ", "CBM", "CBBZ", "FLH", "DGH",
        "ZDRY", "FXDW", "YDRQ", "ZDH", "SDSL", "DGRQ", "ZKYF" };
    return fields;
}

const QStringList &orderCopiedFields()
{
    static const QStringList fields { "TITLE", "FTITLE", "DYZRZ", "BBBC", "CBS", "CBD", "CBRQ",
        "KB", "YSJS", "YDJG", "FBS", "WXLX", "ZPYZ", "CBM", "CBBZ", "ISBN", "ZDH", "FLH", "FXDW" };
    return fields;
}

const QStringList &orderFoundFields()
{
    static const QStringList fields { "BBBC", "CBD", "CBRQ", "CBS", "DYZRZ", "ISBN", "KB", "TITLE",
        "WXLX", "YSJS", "ZPYZ", "FTITLE" };
    return fields;
}

AcquisitionRecord newOrder(
    const AppState &state, const AcquisitionRecord &previous, bool copyPrevious)
{
    AcquisitionRecord order;
    if (copyPrevious)
        for (const QString &field : orderCopiedFields())
            order.insert(field, previous.value(field));
    // None of the fixed values is in orderCopiedFields, so a copied order still gets today's
    // working date, a fresh key, ZKYF 0 and the current operator.
    order.insert("YDRQ", state.WorkDate.toString(Qt::ISODate));
    order.insert("SJH", NewRecordKey());
    order.insert("ZKYF", 0);
    order.insert("ZDRY", state.OperatorName);
    return order;
}

AcquisitionRecord orderFromFound(const AppState &state, const QSqlRecord &found)
{
    AcquisitionRecord order = newOrder(state, {}, false);
    // Only fields the found row has are taken. The holdings statement renames CBZ to CBS and YJCS
    // to YSJS so that they match here; absent fields stay unset.
    for (const QString &field : orderFoundFields())
        if (found.indexOf(field) >= 0)
            order.insert(field, found.value(field));
    return order;
}

EntryCheck checkOrderNumbers(const AcquisitionRecord &order)
{
    const QVariant copies = order.value("FBS");
    // A blank count passes here; checkOrder has already required FBS before calling this. A count
    // of "0" or "-3" gives n below 1 and is refused.
    if (!isBlank(copies)) {
        const auto n = wholeNumber(copies);
        if (!n || *n < 1)
            return entryRefused(QStringLiteral("预定册数必须是不小于1的整数!"), "FBS");
    }
    const QVariant price = order.value("YDJG");
    if (!isBlank(price)) {
        // The price is compared in fen: "0" passes, while a negative or unparseable price is
        // refused.
        const auto fen = parseMoneyFen(typedNumber(price));
        if (!fen || *fen < 0)
            return entryRefused(QStringLiteral("预订价格必须是不小于0的数!"), "YDJG");
    }
    // A row without its key (one brought over from another program) could not be written
    // back over itself; the key has no field to go to.
    if (isBlank(order.value("SJH")))
        return entryRefused(kOrderWithoutKey, "SJH");
    return {};
}

EntryCheck checkOrder(const AcquisitionRecord &order)
{
    // The first failing check wins and names the field to focus, so an empty title is reported
    // before an empty copies count.
    if (isBlank(order.value("TITLE")))
        return entryRefused(QStringLiteral("正题名不能为空!"), "TITLE");
    if (isBlank(order.value("FBS")))
        return entryRefused(QStringLiteral("预定册数不能为空!"), "FBS");
    if (isBlank(order.value("DYZRZ")))
        return entryRefused(QStringLiteral("第一责任者不能为空!"), "DYZRZ");
    if (isBlank(order.value("ISBN")))
        return entryRefused(QStringLiteral("ISBN号不能为空!"), "ISBN");
    return checkOrderNumbers(order);
}

AcquisitionRecord normalisedOrder(const AcquisitionRecord &order)
{
    AcquisitionRecord stored;
    for (const QString &field : orderFields()) {
        const QVariant value = order.value(field);
        // The price is parsed to fen and written back in field form; a value that does not parse
        // is stored as NULL. FBS and SDSL likewise become NULL when they are not whole numbers.
        if (field == QLatin1String("YDJG")) {
            const auto fen = parseMoneyFen(typedNumber(value));
            stored.insert(field, fen ? fenToField(*fen) : QVariant());
        } else if (field == QLatin1String("FBS") || field == QLatin1String("SDSL")) {
            const auto n = wholeNumber(value);
            stored.insert(field, n ? QVariant(*n) : QVariant());
        } else if (field == QLatin1String("ZKYF")) {
            // Either true or the text "1" gives 1; anything else, including NULL, gives 0.
            stored.insert(field, value.toBool() || value.toString() == kYes ? 1 : 0);
        } else if (field == QLatin1String("ISBN") || field == QLatin1String("FLH")) {
            stored.insert(field, textValue(value.toString().trimmed().toUpper()));
        } else {
            stored.insert(field, textValue(value.toString()));
        }
    }
    return stored;
}

void writeOrder(QSqlDatabase db, const AcquisitionRecord &order)
{
    const AcquisitionRecord stored = normalisedOrder(order);
    // Read after normalisation, so a blank key becomes an empty string.
    const QString sjh = stored.value("SJH").toString();
    // The windows' checks refuse such a row; a release build refuses it here too rather
    // than append a row no one can find again.
    Q_ASSERT_X(!sjh.isEmpty(), "writeOrder", "an order written without its checks");
    if (sjh.isEmpty())
        throw DbError(EngineError::RequiredField, kOrderWithoutKey);
    QVariantList values;
    for (const QString &field : orderFields())
        values << stored.value(field);
    writeRowByKey(db, QStringLiteral("TSG_TSZD"), QStringLiteral("SJH"), orderFields(), values);
}

void saveOrder(QSqlDatabase db, const AcquisitionRecord &order)
{
    Transaction transaction(db);
    // If writeOrder throws, commit() is never reached.
    writeOrder(db, order);
    transaction.commit();
}

bool orderIsAccepted(QSqlDatabase db, const QString &sjh)
{
    // IFNULL makes a row with no ZKYF count as not accepted.
    return scalar(db, QStringLiteral("SELECT IFNULL(ZKYF, 0) AS ZKYF FROM TSG_TSZD WHERE SJH = ?"),
               { sjh })
               .toInt()
        != 0;
}

QString orderEditQuestion(QSqlDatabase db, const QString &sjh)
{
    if (!orderIsAccepted(db, sjh))
        return {};
    return QStringLiteral("该订单已验收转入新书登记库，确定要修改吗?");
}

QString orderDeleteQuestion(QSqlDatabase db, const QString &sjh)
{
    if (orderIsAccepted(db, sjh))
        return QStringLiteral("该订单已验收转入新书登记库，确定删除当前记录吗?");
    return QStringLiteral("    确定删除当前记录吗?   ");
}

void deleteOrder(QSqlDatabase db, const QString &sjh)
{
    // Only the order row with this SJH is removed.
    execSql(db, QStringLiteral("DELETE FROM TSG_TSZD WHERE SJH = ?"), { sjh });
}

BuiltStatement duplicateStatement(DuplicateSource source, const DuplicateSearch &search)
{
    BuiltStatement statement;
    // The holdings columns are aliased to the order's field names, so the result grid and
    // orderFromFound can read either source the same way.
    statement.sql = source == DuplicateSource::Orders
        ? QStringLiteral("SELECT * FROM TSG_TSZD")
        : QStringLiteral("SELECT FTITLE, BBBC, CBD, CBM, CBRQ, CBZ AS CBS, DYZRZ, ISBN, KB, "
                         "TITLE, WXLX, YJCS AS YSJS, ZPYZ FROM TSG_TSGC");
    // This fixed condition lets each typed input be appended with AND. Empty inputs add nothing,
    // so with all four empty every row whose title is not '0' matches.
    statement.sql += QStringLiteral(" WHERE (IFNULL(TITLE, '') <> '0')");
    const std::pair<const char *, QString> inputs[] = { { "TITLE", search.title },
        { "DYZRZ", search.author }, { "ISBN", search.isbn }, { "CBM", search.series } };
    for (const auto &[field, typed] : inputs) {
        if (typed.isEmpty())
            continue;
        // Each condition's placeholder pairs with the value appended on the next line, in the same
        // order.
        statement.sql += QStringLiteral(" AND ") + likeCondition(QLatin1String(field));
        statement.values << likeContaining(typed);
    }
    statement.sql += QStringLiteral(" ORDER BY Mey");
    return statement;
}

} // namespace lectora
