/*
 * Handles the distribution records in TSG_TSFF. It builds new records, either blank, copied from
 * the current one, or filled from a register row in TSG_TSDJ. It checks and writes them, and
 * weighs copies arrived against copies already handed out. It also searches the register for new
 * books. Money is held as whole fen (qint64) and turned into field values only when written. The
 * amount JINE is always recomputed from FBS and YDJG at save. The statistic functions return rows
 * ending in totals, which makeTitleResultTable and makePaymentResultTable store as new tables in
 * TSGTMP.
 */
#include "acquisition/distribution.h"

#include "acquisition/row_writer.h"
#include "platform/money_dates.h"
#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"
#include "shell/typed_values.h"

namespace lectora {

namespace {

// Sums of money are taken in fen so that many small amounts add up exactly.
const QString kFenSum = QStringLiteral("SUM(CAST(ROUND(IFNULL(JINE, 0) * 100) AS INTEGER))");

// Bound to JZRQ >= ? AND JZRQ <= ?, so both end dates are included.
QVariantList dateRange(const QDate &from, const QDate &to)
{
    return { dateText(from), dateText(to) };
}

QString unitOf(const QVariant &value)
{
    // A blank unit, including one made only of spaces, is labelled kNoUnit.
    const QString unit = value.toString().trimmed();
    return unit.isEmpty() ? kNoUnit : unit;
}

} // namespace

const QStringList &distributionFields()
{
    // saveDistribution builds its values in this order, and writeRowByKey writes these columns.
    static const QStringList fields { "FFSJH", "TITLE", "ZDH", "YDJG", "FBS", "JINE", "JZRQ",
        "GMDW", "FKFS", "ZPBH", "ADDR", "ZIP", "SJR" };
    return fields;
}

AcquisitionRecord newDistribution(
    const AppState &state, const AcquisitionRecord &current, bool copyCurrent)
{
    AcquisitionRecord row;
    // Copies everything except the key and the date, which are always fresh.
    if (copyCurrent)
        for (const char *field :
            { "TITLE", "YDJG", "ZDH", "GMDW", "FKFS", "ADDR", "ZIP", "SJR", "FBS", "JINE" })
            row.insert(QLatin1String(field), current.value(QLatin1String(field)));
    // Keys of new records made here carry the "RK" prefix; distributionFromRegister's keys do not.
    row.insert("FFSJH", QStringLiteral("RK") + NewRecordKey());
    row.insert("JZRQ", dateText(state.WorkDate));
    return row;
}

AcquisitionRecord distributionFromRegister(const AppState &state, const QSqlRecord &registerRow,
    const QString &typedTitle, const QString &typedRegisterNumber)
{
    AcquisitionRecord row;
    row.insert("FFSJH", NewRecordKey());
    row.insert("JZRQ", dateText(state.WorkDate));
    const QString title = registerRow.value(QStringLiteral("TITLE")).toString();
    // When the register row gives no title, only the typed title and register number are kept, and
    // the rest stays blank.
    if (title.isEmpty()) {
        row.insert("TITLE", typedTitle);
        row.insert("ZDH", typedRegisterNumber);
        return row;
    }
    row.insert("TITLE", title);
    row.insert("ZDH", registerRow.value(QStringLiteral("ZDH")));
    const QVariant price = registerRow.value(QStringLiteral("YDJG"));
    // Copies are taken from the register's SDSL count. JINE is filled only when both copies and
    // price parse.
    const QVariant copies = registerRow.value(QStringLiteral("SDSL"));
    row.insert("YDJG", isBlank(price) ? QVariant() : moneyFieldText(price));
    row.insert("FBS", isBlank(copies) ? QVariant() : QVariant(copies.toLongLong()));
    if (const auto amount = distributionAmountFen(copies, price))
        row.insert("JINE", moneyText(*amount));
    return row;
}

std::optional<qint64> distributionAmountFen(const QVariant &copies, const QVariant &price)
{
    const auto count = wholeNumber(copies);
    const auto fen = parseMoneyFen(typedNumber(price));
    if (!count || !fen)
        return std::nullopt;
    // For example, 3 copies at 12.50 gives 1250 × 3 = 3750 fen.
    return *count * *fen;
}

EntryCheck checkDistribution(const AcquisitionRecord &row)
{
    // Checks run in this order and the first failure is returned with the field it concerns. A
    // copy count of zero passes.
    if (isBlank(row.value("TITLE")))
        return entryRefused(QStringLiteral("正题名不能为空!"), "TITLE");
    if (isBlank(row.value("ZDH")))
        return entryRefused(QStringLiteral("请输入登记号 !"), "ZDH");
    if (isBlank(row.value("GMDW")))
        return entryRefused(QStringLiteral("请选择购发单位 !"), "GMDW");
    // Copies are handed out, never taken back by a negative count: the amount and the
    // copies given out would turn negative with it.
    if (const auto copies = wholeNumber(row.value("FBS")); copies && *copies < 0)
        return entryRefused(
            invalidNumberMessage(QStringLiteral("数量"), typedNumber(row.value("FBS"))), "FBS");
    return {};
}

void saveDistribution(QSqlDatabase db, const AcquisitionRecord &row)
{
    QVariantList values;
    for (const QString &field : distributionFields()) {
        const QVariant value = row.value(field);
        if (field == QLatin1String("YDJG")) {
            const auto fen = parseMoneyFen(typedNumber(value));
            // An unparseable price is written as NULL.
            values << (fen ? fenToField(*fen) : QVariant());
        } else if (field == QLatin1String("JINE")) {
            // Any JINE already in the row is ignored and the amount is recomputed from FBS and
            // YDJG.
            const auto amount = distributionAmountFen(row.value("FBS"), row.value("YDJG"));
            values << (amount ? fenToField(*amount) : QVariant());
        } else if (field == QLatin1String("FBS"))
            values << (wholeNumber(value) ? QVariant(*wholeNumber(value)) : QVariant());
        else
            values << textValue(value.toString());
    }
    // If writeRowByKey throws, commit is never reached.
    Transaction transaction(db);
    writeRowByKey(
        db, QStringLiteral("TSG_TSFF"), QStringLiteral("FFSJH"), distributionFields(), values);
    transaction.commit();
}

QString distributionDeleteQuestion(const QString &title)
{
    return QStringLiteral("确认删除图书《") + title + QStringLiteral("》的记录吗?");
}

DistributedCopies distributedCopies(
    QSqlDatabase db, const QString &title, const QString &registerNumber, const QString &exceptKey)
{
    DistributedCopies copies;
    // A blank title or register number gives zero counts and registered false, so
    // overDistributionQuestion then asks nothing.
    if (title.trimmed().isEmpty() || registerNumber.trimmed().isEmpty())
        return copies;
    QSqlQuery arrived = execSql(db,
        QStringLiteral("SELECT COUNT(*) AS N, SUM(IFNULL(SDSL, 0)) AS ARRIVED FROM TSG_TSDJ "
                       "WHERE TITLE = ? AND ZDH = ?"),
        { title, registerNumber.trimmed() });
    // The aggregate always returns one row. registered is true when any register row matches, and
    // arrived sums its SDSL.
    if (arrived.next()) {
        copies.registered = arrived.value(QStringLiteral("N")).toLongLong() > 0;
        copies.arrived = arrived.value(QStringLiteral("ARRIVED")).toLongLong();
    }
    // Leaves out the record with key exceptKey, so the record being edited is not counted against
    // itself. SUM over no rows gives NULL, which reads as 0.
    copies.distributed = scalar(db,
        QStringLiteral("SELECT SUM(IFNULL(FBS, 0)) FROM TSG_TSFF WHERE TITLE = ? AND ZDH = ? "
                       "AND FFSJH IS NOT ?"),
        { title, registerNumber.trimmed(), exceptKey })
                             .toLongLong();
    return copies;
}

QString distributedCopiesText(const DistributedCopies &copies)
{
    if (!copies.registered)
        return QStringLiteral("已发放%1册").arg(copies.distributed);
    return QStringLiteral("到馆%1册，已发放%2册").arg(copies.arrived).arg(copies.distributed);
}

QString overDistributionQuestion(const DistributedCopies &copies, qint64 copiesNow)
{
    // With 10 arrived and 8 distributed, 3 more gives 11 > 10, and the question is asked. 2 more
    // gives 10, and it is not.
    if (!copies.registered || copies.distributed + copiesNow <= copies.arrived)
        return {};
    return QStringLiteral("这本书到馆%1册，已发放%2册，再发放%3册就超过了到馆册数。确认发放吗?")
        .arg(copies.arrived)
        .arg(copies.distributed)
        .arg(copiesNow);
}

BuiltStatement newBookSearchStatement(
    const QString &title, const QString &registerNumber, const QString &place)
{
    BuiltStatement s;
    s.sql = QStringLiteral("SELECT TITLE, ZDH, DGRQ, YDJG, SDSL, CBS, CBD FROM TSG_TSDJ");
    QStringList conditions;
    auto contains = [&](const char *field, const QString &text) {
        conditions << likeCondition(QLatin1String(field));
        s.values << likeContaining(text);
    };
    // With a title, the register number narrows it, or the place when no number is given. Without
    // a title, the number and the place may both apply.
    if (!title.isEmpty()) {
        contains("TITLE", title);
        if (!registerNumber.isEmpty())
            contains("ZDH", registerNumber);
        else if (!place.isEmpty())
            contains("CBD", place);
    } else {
        if (!registerNumber.isEmpty())
            contains("ZDH", registerNumber);
        if (!place.isEmpty())
            contains("CBD", place);
    }
    if (!conditions.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    s.sql += QStringLiteral(" ORDER BY DGRQ DESC, Mey DESC");
    return s;
}

QString distributionOrderField(const QString &column)
{
    const QString c = column.trimmed();
    // Empty falls back to the key. Any caption other than the two named sorts by TITLE.
    if (c.isEmpty())
        return QStringLiteral("FFSJH");
    if (c == QLatin1String("总括登记号"))
        return QStringLiteral("ZDH");
    if (c == QLatin1String("购发单位"))
        return QStringLiteral("GMDW");
    return QStringLiteral("TITLE");
}

QList<DistributionStatRow> titleStatistics(
    QSqlDatabase db, const QDate &from, const QDate &to, const QString &title)
{
    QList<DistributionStatRow> rows;
    // The total row is appended even when nothing matched, holding zeros.
    DistributionStatRow total { QStringLiteral("合计"), {}, 0, 0 };
    QVariantList values = dateRange(from, to);
    values << title;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT IFNULL(GMDW, '') AS UNIT, SUM(IFNULL(FBS, 0)) AS COPIES, ") + kFenSum
            + QStringLiteral(" AS FEN FROM TSG_TSFF WHERE JZRQ >= ? AND JZRQ <= ? AND TITLE = ? "
                             "GROUP BY IFNULL(GMDW, '') ORDER BY IFNULL(GMDW, '')"),
        values);
    while (q.next()) {
        DistributionStatRow row { unitOf(q.value(QStringLiteral("UNIT"))), {},
            q.value(QStringLiteral("COPIES")).toLongLong(),
            q.value(QStringLiteral("FEN")).toLongLong() };
        // N1 counts copies and N2 holds fen.
        total.N1 += row.N1;
        total.N2 += row.N2;
        rows << row;
    }
    rows << total;
    return rows;
}

QList<DistributionStatRow> paymentStatistics(
    QSqlDatabase db, const QDate &from, const QDate &to, const QString &method)
{
    QList<DistributionStatRow> rows;
    QVariantList values = dateRange(from, to);
    values << method;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT IFNULL(GMDW, '') AS UNIT, IFNULL(TITLE, '') AS TITLE, "
                       "SUM(IFNULL(FBS, 0)) AS COPIES, ")
            + kFenSum
            + QStringLiteral(" AS FEN FROM TSG_TSFF WHERE JZRQ >= ? AND JZRQ <= ? AND FKFS = ? "
                             "GROUP BY IFNULL(GMDW, ''), IFNULL(TITLE, '') "
                             "ORDER BY IFNULL(GMDW, ''), IFNULL(TITLE, '')"),
        values);
    DistributionStatRow subtotal { QStringLiteral("小计"), {}, 0, 0 };
    DistributionStatRow total { QStringLiteral("合计"), {}, 0, 0 };
    bool first = true;
    QString unit;
    while (q.next()) {
        const QString groupUnit = unitOf(q.value(QStringLiteral("UNIT")));
        // Rows arrive sorted by unit. A change of unit first writes the finished unit's subtotal
        // and clears it.
        const bool newUnit = first || groupUnit != unit;
        if (newUnit && !first) {
            rows << subtotal;
            subtotal.N1 = subtotal.N2 = 0;
        }
        // The unit is named only on its first row. Units A (two titles) and B (one) give A, blank,
        // 小计, B, 小计, 合计.
        DistributionStatRow row { newUnit ? groupUnit : QString(),
            q.value(QStringLiteral("TITLE")).toString(),
            q.value(QStringLiteral("COPIES")).toLongLong(),
            q.value(QStringLiteral("FEN")).toLongLong() };
        rows << row;
        subtotal.N1 += row.N1;
        subtotal.N2 += row.N2;
        total.N1 += row.N1;
        total.N2 += row.N2;
        unit = groupUnit;
        first = false;
    }
    // The last subtotal and the total are appended even with no rows.
    rows << subtotal << total;
    return rows;
}

namespace {

QString makeResultTable(
    QSqlDatabase db, const QString &columns, bool withTitle, const QList<DistributionStatRow> &rows)
{
    // A new table named "TMP" plus a new record key is created and filled in one transaction. Its
    // name is returned for the caller to use.
    const QString name = QStringLiteral("TMP") + NewRecordKey();
    Transaction transaction(db);
    execSql(db, QStringLiteral("CREATE TABLE TSGTMP.") + name + QLatin1Char(' ') + columns);
    for (const DistributionStatRow &row : rows) {
        if (withTitle)
            execSql(db,
                QStringLiteral("INSERT INTO TSGTMP.") + name
                    + QStringLiteral(" (A1, A2, N1, N2) VALUES (?, ?, ?, ?)"),
                { row.A1, textValue(row.A2), row.N1, fenToField(row.N2) });
        else
            execSql(db,
                QStringLiteral("INSERT INTO TSGTMP.") + name
                    + QStringLiteral(" (A1, N1, N2) VALUES (?, ?, ?)"),
                { row.A1, row.N1, fenToField(row.N2) });
    }
    transaction.commit();
    return name;
}

} // namespace

QString makeTitleResultTable(QSqlDatabase db, const QList<DistributionStatRow> &rows)
{
    return makeResultTable(
        db, QStringLiteral("(A1 CHAR(50), N1 INTEGER, N2 NUMERIC(12, 2))"), false, rows);
}

QString makePaymentResultTable(QSqlDatabase db, const QList<DistributionStatRow> &rows)
{
    return makeResultTable(db,
        QStringLiteral("(A1 CHAR(62), A2 CHAR(100), N1 INTEGER, N2 NUMERIC(10,2))"), true, rows);
}

} // namespace lectora
