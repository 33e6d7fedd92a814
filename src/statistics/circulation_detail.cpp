/*
 * Computes the per-class circulation detail from TSG_TSLT loans and the TSG_LMB class table. Two
 * grouped queries count loans made and loans returned in the period by class number and reader
 * type into sorted maps. Each class entry then sums every count whose class number starts with its
 * own number, first as a whole and then by reader type.
 */
#include "statistics/circulation_detail.h"

#include "platform/sql_query.h"

#include <QMap>
#include <QSqlQuery>

#include <map>

namespace lectora {

namespace {

// Counts by class number and reader type.
using Counts = std::map<QString, QMap<QString, qint64>>;

// An empty code compares as empty text; a null one would match nothing.
QVariant boundText(const QString &text)
{
    return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The condition's two placeholders are bound first, then the prefix length and the prefix. With an
// empty code, SUBSTR(TSFLH, 1, 0) is '' and every non-null class number matches.
Counts countByClass(
    QSqlDatabase db, const QString &classCode, const QString &condition, const StatPeriod &period)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT TSFLH, READLX, COUNT(*) AS N FROM TSG_TSLT "
                       "WHERE %1 AND SUBSTR(TSFLH, 1, ?) = ? GROUP BY TSFLH, READLX")
            .arg(condition),
        { period.from, period.to, int(classCode.size()), boundText(classCode) });
    Counts counts;
    while (q.next())
        counts[q.value("TSFLH").toString()][q.value("READLX").toString()]
            += q.value("N").toLongLong();
    return counts;
}

// The counts of every class number that begins with `prefix`, by reader type, in type
// order.
QMap<QString, qint64> underPrefix(const Counts &counts, const QString &prefix, qint64 &total)
{
    QMap<QString, qint64> byType;
    total = 0;
    // Keys beginning with the prefix are adjacent in the sorted map, so the walk starts at
    // lower_bound and stops at the first key without it: prefix I2 takes I2, I21 and I247, then
    // stops at I3.
    for (auto it = counts.lower_bound(prefix); it != counts.end() && it->first.startsWith(prefix);
         ++it)
        for (auto t = it->second.cbegin(); t != it->second.cend(); ++t) {
            byType[t.key()] += t.value();
            total += t.value();
        }
    return byType;
}

QVariant countValue(qint64 n)
{
    return n == 0 ? QVariant() : QVariant(n);
}

} // namespace

QList<CirculationDetailRow> circulationDetail(
    QSqlDatabase db, const QString &classCode, const StatPeriod &period)
{
    const Counts loans
        = countByClass(db, classCode, QStringLiteral("JSDATE >= ? AND JSDATE <= ?"), period);
    const Counts returns = countByClass(
        db, classCode, QStringLiteral("HSDATE >= ? AND HSDATE <= ? AND HSBJ = 1"), period);

    QSqlQuery entries = execSql(db,
        QStringLiteral("SELECT LMBH, LMMC FROM TSG_LMB WHERE SUBSTR(LMBH, 1, ?) = ? "
                       "ORDER BY LMBH"),
        { int(classCode.size()), boundText(classCode) });
    QList<CirculationDetailRow> rows;
    while (entries.next()) {
        const QString number = entries.value("LMBH").toString();
        qint64 lent = 0;
        qint64 returned = 0;
        const QMap<QString, qint64> lentBy = underPrefix(loans, number, lent);
        const QMap<QString, qint64> returnedBy = underPrefix(returns, number, returned);

        CirculationDetailRow classRow;
        classRow.label = number + QLatin1Char(' ') + entries.value("LMMC").toString();
        if (lent != 0 || returned != 0) {
            classRow.lent = countValue(lent);
            classRow.returned = countValue(returned);
            // An entry with no loans and no returns keeps all three cells empty. Returns in the
            // period may belong to loans made before it, so out can be negative: 3 lent and 5
            // returned give -2.
            classRow.out = lent - returned;
        }
        rows << classRow;

        // Index of this entry's first reader-type row; the match below searches only from here on.
        const qsizetype first = rows.size();
        for (auto t = lentBy.cbegin(); t != lentBy.cend(); ++t) {
            if (t.key().trimmed().isEmpty())
                continue;
            rows << CirculationDetailRow { QStringLiteral("  ") + t.key(), countValue(t.value()),
                {}, countValue(t.value()) };
        }
        for (auto t = returnedBy.cbegin(); t != returnedBy.cend(); ++t) {
            if (t.key().trimmed().isEmpty())
                continue;
            CirculationDetailRow *found = nullptr;
            for (qsizetype i = first; i < rows.size() && !found; ++i)
                if (rows[i].label.mid(2).compare(t.key(), Qt::CaseInsensitive) == 0)
                    found = &rows[i];
            if (!found) {
                // A type that was only returned gets a row after the lent types, with lent empty;
                // an invalid lent reads as 0, so out becomes minus the returns.
                rows << CirculationDetailRow { QStringLiteral("  ") + t.key(), {}, {}, {} };
                found = &rows.last();
            }
            found->returned = countValue(t.value());
            found->out = found->lent.toLongLong() - t.value();
        }
    }
    return rows;
}

} // namespace lectora
