/*
 * Builds the SQL for the holdings search. It makes a condition from the search boxes, a select
 * list of the holdings fields plus a count of copies on the shelf, wrapping statements for
 * counting and for builder results, and the query for the copies of one title. Each BuiltStatement
 * carries its values in the same order as its "?" placeholders.
 */
#include "statistics/holdings_search.h"

#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "shell/sort_order.h"

namespace lectora {

namespace {

// On the shelf: not lent, and no write-off number (empty and NULL alike, as stored).
const QString kShelfCount = QStringLiteral(
    "(SELECT COUNT(*) FROM TSG_TXM t WHERE t.SJHRK = a.SJHRK AND IFNULL(t.JCYES, 0) = 0 "
    "AND IFNULL(t.ZXNO, '') = '') AS SYS");

QString selectList()
{
    // Fields are prefixed with the alias "a.", and the shelf count comes last as the column SYS.
    QStringList fields;
    for (const QString &f : holdingsFields())
        fields << QStringLiteral("a.") + f;
    return fields.join(QStringLiteral(", ")) + QStringLiteral(", ") + kShelfCount;
}

} // namespace

QString padHoldingsBarcode(const QString &typed, int barcodeLength)
{
    // For a length of 8, typed "123" gets 5 zeros and becomes "00000123"; input at or over the
    // length gets no zeros, and at most 20 zeros are ever added.
    const int zeros = qBound(0, barcodeLength - int(typed.size()), 20);
    return QString(zeros, QLatin1Char('0')) + typed;
}

std::optional<BuiltStatement> holdingsCondition(const HoldingsConditions &c)
{
    BuiltStatement s;
    QStringList parts;
    const std::pair<const QString *, const char *> boxes[] = { { &c.title, "TITLE" },
        { &c.author, "DYZRZ" }, { &c.isbn, "ISBN" }, { &c.callNumber, "SSH" } };
    // Values are appended box by box, in the same order as their conditions, so they line up with
    // the placeholders.
    for (const auto &[text, field] : boxes) {
        if (text->isEmpty())
            continue;
        if (c.exact) {
            parts << QStringLiteral("a.%1 = ?").arg(QLatin1String(field));
            s.values << *text;
        } else {
            parts << likeCondition(QStringLiteral("a.") + QLatin1String(field));
            s.values << likeContaining(*text);
        }
    }
    if (!c.barcode.isEmpty()) {
        if (c.exact) {
            // The condition takes the SJHRK of one copy with this barcode; if no copy matches, the
            // subquery is NULL and no row qualifies.
            parts << QStringLiteral(
                "a.SJHRK = (SELECT SJHRK FROM TSG_TXM WHERE TXMBH = ? LIMIT 1)");
            s.values << c.barcode;
        } else {
            parts << QStringLiteral(
                "a.SJHRK IN (SELECT SJHRK FROM TSG_TXM WHERE TXMBH LIKE ? ESCAPE '\\')");
            s.values << likeContaining(c.barcode);
        }
    }
    // When every box is empty, the result is nullopt rather than a condition that matches
    // everything.
    if (parts.isEmpty())
        return std::nullopt;
    s.sql = parts.join(QStringLiteral(" AND "));
    return s;
}

const QStringList &holdingsFields()
{
    // The list is split on single blanks, and its order is the column order of every select list
    // built here.
    static const QStringList fields = QStringLiteral(
        "DGRQ FLH PJH JS TITLE BLTITLE FTITLE DYZRZ QTZRZ BBBC KB CBD CBZ CBRQ YJCS TB FJ CBM CBBZ "
        "BMRQ FBS FLMC ISBN SSH WXLX ZD HDFS ZPYZ PH BLCBM FCBM SJHRK XSZR ZTC")
                                          .split(QLatin1Char(' '));
    return fields;
}

BuiltStatement holdingsSearchStatement(const BuiltStatement &condition, const QString &orderClause)
{
    BuiltStatement s;
    s.sql = QStringLiteral("SELECT %1 FROM TSG_TSGC a WHERE %2").arg(selectList(), condition.sql);
    // An order clause that isCceptedOrderClause rejects is dropped, which leaves the rows
    // unordered.
    if (isAcceptedOrderClause(orderClause, holdingsFields()))
        s.sql += QLatin1Char(' ') + orderClause;
    s.values = condition.values;
    return s;
}

int holdingsRowCount(QSqlDatabase db, const BuiltStatement &browse)
{
    // The engine leaves the shelf count out of the count: only the condition is run.
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(browse.sql), browse.values)
        .toInt();
}

// The builder's statement must yield every field of holdingsFields, because the outer select names
// them through the alias a.
BuiltStatement holdingsOfStatement(const BuiltStatement &builderStatement)
{
    // The builder's rows keep their order; the shelf count is added to each.
    return { QStringLiteral("SELECT %1 FROM (%2) a").arg(selectList(), builderStatement.sql),
        builderStatement.values };
}

BuiltStatement emptyHoldingsStatement()
{
    // "WHERE 0" returns no rows but the same columns as a real search.
    return { QStringLiteral("SELECT %1 FROM TSG_TSGC a WHERE 0").arg(selectList()), {} };
}

BuiltStatement holdingsCopiesStatement(const QString &sjhrk)
{
    // The copies are ordered by rowid, unlike the dialog's ordering by XH.
    return { QStringLiteral("SELECT TXMBH, XH, JCYES, ZXNO, ZXDATE, ZXREASON, CFD FROM TSG_TXM "
                            "WHERE SJHRK = ? ORDER BY rowid"),
        { sjhrk } };
}

QString lentFlagText(const QVariant &jcyes)
{
    // Produces the same texts as the dialog's CASE expression, including the leading blank in "
    // 已借".
    return jcyes.toBool() ? QStringLiteral(" 已借") : QStringLiteral("未借出");
}

} // namespace lectora
