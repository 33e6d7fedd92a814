/*
 * Computes report columns that are not stored: copies on the shelf of a title (GCSY, SYS), a
 * reader's open loans (JSZS) and a card's end date (SHRQ). text answers one column for the current
 * row with one or two queries; the methods ending in Of, and cardYearsByType, answer many keys at
 * once, returning counts or years in a hash so a report can look each row up without a query of
 * its own.
 */
#include "shell/computed_columns.h"

#include "platform/library_database.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "shell/card_validity.h"

#include <QSqlQuery>

namespace lectora {

namespace {

// Stays well below the engine's limit on bound values in one statement.
constexpr int kKeysPerStatement = 500;

} // namespace

bool ComputedColumns::isComputed(const QString &name)
{
    // Names match after trimming and upper-casing, so " gcsy " counts.
    const QString upper = name.trimmed().toUpper();
    return upper == QLatin1String("GCSY") || upper == QLatin1String("SYS")
        || upper == QLatin1String("JSZS") || upper == QLatin1String("SHRQ");
}

QString ComputedColumns::text(const QString &name, const report::RowContext &context) const
{
    // With no current row every column is empty.
    if (!context.hasRow())
        return {};
    const QString upper = name.trimmed().toUpper();
    if (upper == QLatin1String("GCSY") || upper == QLatin1String("SYS"))
        return QString::number(copiesOnShelf(context.value(QStringLiteral("SJHRK"))));
    if (upper == QLatin1String("JSZS"))
        return QString::number(openLoans(context.value(QStringLiteral("ZJNO"))));
    if (upper == QLatin1String("SHRQ"))
        return cardEndDate(
            context.value(QStringLiteral("ZJNO")), context.value(QStringLiteral("READLX")));
    return {};
}

int ComputedColumns::copiesOnShelf(const QVariant &sjhrk) const
{
    // A copy counts when JCYES is null or 0 and ZXNO is null or empty.
    return scalar(m_db,
        QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = ? AND IFNULL(JCYES, 0) = 0 "
                       "AND IFNULL(ZXNO, '') = ''"),
        { sjhrk })
        .toInt();
}

int ComputedColumns::openLoans(const QVariant &zjno) const
{
    // Uses cachedScalar, unlike the other lookups here, with the open-loan condition from
    // openLoanSql.
    return cachedScalar(m_db,
        QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE ZJNO = ? AND %1").arg(openLoanSql()),
        { zjno })
        .toInt();
}

QString ComputedColumns::cardEndDate(const QVariant &zjno, const QVariant &readerType) const
{
    const QVariant sent
        = scalar(m_db, QStringLiteral("SELECT SENDDATE FROM TSG_READER WHERE ZJNO = ?"), { zjno });
    // Only the first ten characters are read as the date, dropping any time stored after it.
    const QDate date = dateFromText(sent.toString().left(10));
    if (!date.isValid())
        return {};
    // A value that is not a number reads as 0 years, giving the issue date itself as the end date.
    const int years = scalar(
        m_db, QStringLiteral("SELECT LT_LIMT FROM TSG_LTCS WHERE LXMC = ?"), { readerType })
                          .toInt();
    return cardEndDateText(date, years);
}

QHash<QString, int> ComputedColumns::countsByKey(
    const QString &sqlHead, const QString &sqlTail, const QStringList &keys) const
{
    QHash<QString, int> counts;
    QStringList distinct;
    // Empty and repeated keys are dropped so each key is bound once.
    for (const QString &key : keys)
        if (!key.isEmpty() && !distinct.contains(key))
            distinct << key;
    // Keys go in slices of 500: 1200 keys give three statements of 500, 500 and 200 placeholders.
    for (qsizetype start = 0; start < distinct.size(); start += kKeysPerStatement) {
        const QStringList part = distinct.mid(start, kKeysPerStatement);
        QStringList marks;
        QVariantList values;
        for (const QString &key : part) {
            marks << QStringLiteral("?");
            values << key;
        }
        // The statement is head, a parenthesised list of one ? per key, then tail; its select must
        // name the key K and the count N.
        QSqlQuery rows = execSql(m_db,
            sqlHead + QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')') + sqlTail,
            values);
        // Keys with no matching rows are absent from the result.
        while (rows.next())
            counts.insert(rows.value(QStringLiteral("K")).toString(),
                rows.value(QStringLiteral("N")).toInt());
    }
    return counts;
}

QHash<QString, int> ComputedColumns::openLoansOf(const QStringList &cards) const
{
    return countsByKey(
        QStringLiteral("SELECT ZJNO AS K, COUNT(*) AS N FROM TSG_TSLT WHERE %1 AND ZJNO IN ")
            .arg(openLoanSql()),
        QStringLiteral(" GROUP BY ZJNO"), cards);
}

QHash<QString, int> ComputedColumns::copiesOnShelfOf(const QStringList &titleKeys) const
{
    return countsByKey(
        QStringLiteral("SELECT SJHRK AS K, COUNT(*) AS N FROM TSG_TXM WHERE "
                       "IFNULL(JCYES, 0) = 0 AND IFNULL(ZXNO, '') = '' AND SJHRK IN "),
        QStringLiteral(" GROUP BY SJHRK"), titleKeys);
}

QHash<QString, int> ComputedColumns::cardYearsByType() const
{
    QHash<QString, int> years;
    QSqlQuery rows = execSql(m_db, QStringLiteral("SELECT LXMC, LT_LIMT FROM TSG_LTCS"));
    while (rows.next()) {
        const QString name = rows.value(QStringLiteral("LXMC")).toString();
        // When a type name repeats, the first row read wins.
        if (!years.contains(name))
            years.insert(name, rows.value(QStringLiteral("LT_LIMT")).toInt());
    }
    return years;
}

} // namespace lectora
