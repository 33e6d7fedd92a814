#include "circulation/lent_copies_condition.h"

#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"

#include <QSqlQuery>

namespace lectora {

namespace {

constexpr int kHighestPickedCount = 32766;

QString selectedColumns()
{
    QStringList columns;
    for (const QString &c : lentCopyColumns())
        columns << (c == QLatin1String("TXMBH") ? QStringLiteral("B.") : QStringLiteral("A.")) + c;
    return columns.join(QStringLiteral(", "));
}

} // namespace

const QStringList &lentCopyColumns()
{
    static const QStringList columns { QStringLiteral("SSH"), QStringLiteral("TITLE"),
        QStringLiteral("DYZRZ"), QStringLiteral("KB"), QStringLiteral("YJCS"),
        QStringLiteral("CBD"), QStringLiteral("CBZ"), QStringLiteral("CBRQ"), QStringLiteral("FBS"),
        QStringLiteral("TXMBH") };
    return columns;
}

BuiltStatement lentCopiesStatement(QSqlDatabase db, const QString &dictTable,
    const QList<QueryCondition> &conditions, const QStringList &allowedFields)
{
    BuiltStatement statement;
    statement.sql = QStringLiteral("SELECT %1 FROM TSG_TSGC A, TSG_TXM B, TSG_TSLT C WHERE "
                                   "A.SJHRK = B.SJHRK AND B.TXMBH = C.TXMBH AND "
                                   "%2")
                        .arg(selectedColumns(), openLoanSql(QStringLiteral("C.")));
    if (!conditions.isEmpty()) {
        // The shared builder makes the conditions on the title table, values bound; the
        // lent copies keep the titles it finds.
        const BuiltStatement titles
            = buildQueryStatement(db, dictTable, conditions, {}, allowedFields);
        statement.sql += QStringLiteral(" AND A.Mey IN (SELECT Mey FROM (%1))").arg(titles.sql);
        statement.values = titles.values;
    }
    // One row per copy and catalogue entry, listed in the grouping's order.
    const QString grouping = selectedColumns();
    statement.sql += QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(grouping);
    return statement;
}

const QStringList &lentCopyKeys()
{
    // The barcode, a term of the grouping, finds a page's copies through its index; the
    // first title row of a group, whose catalogue columns are the group's, tells apart the
    // groups that share a barcode.
    static const QStringList keys { QStringLiteral("B.TXMBH"), QStringLiteral("MIN(A.rowid)") };
    return keys;
}

void countLentCopyFieldPick(QueryField &field)
{
    if (field.useCount < kHighestPickedCount)
        ++field.useCount;
}

int highestUseCount(const QList<QueryField> &fields)
{
    int highest = 0;
    for (const QueryField &f : fields)
        highest = qMax(highest, f.useCount);
    return highest;
}

bool renumberUseCounts(QSqlDatabase db, const QString &dictTable)
{
    Transaction transaction(db);
    QList<int> counts;
    QSqlQuery rows = execSql(db,
        QStringLiteral("SELECT DISTINCT CAST(IFNULL(Ffrequence, '0') AS INTEGER) AS N FROM "
                       "fsysdata WHERE Ftable = ? ORDER BY N"),
        { dictTable });
    while (rows.next())
        counts << rows.value(QStringLiteral("N")).toInt();
    rows.finish();
    bool changed = false;
    int running = 0;
    for (const int count : std::as_const(counts)) {
        if (count <= running + 1) {
            running = qMax(running, count);
            continue;
        }
        ++running;
        execSql(db,
            QStringLiteral("UPDATE fsysdata SET Ffrequence = ? WHERE Ftable = ? AND "
                           "CAST(IFNULL(Ffrequence, '0') AS INTEGER) = ?"),
            { QString::number(running), dictTable, count });
        changed = true;
    }
    transaction.commit();
    return changed;
}

} // namespace lectora
