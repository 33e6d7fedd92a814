/*
 * Finds, adds and checks publisher rows in TSG_D_CBS by ISBN prefix, trimming the prefix and
 * comparing it in upper case. addPublisher runs the same duplicate test as publisherPrefixTaken
 * before it inserts.
 */
#include "publishers.h"

#include "platform/sql_query.h"

namespace lectora {

std::optional<Publisher> findPublisherByPrefix(QSqlDatabase db, const QString &prefix)
{
    // When several rows share a prefix, the row with the smallest Mey is the one returned.
    QSqlQuery query = execSql(db,
        QStringLiteral("SELECT ISBN, CBS, CBD FROM TSG_D_CBS "
                       "WHERE UPPER(ISBN) = UPPER(?) ORDER BY Mey LIMIT 1"),
        { prefix.trimmed() });
    if (!query.next())
        return std::nullopt;
    return Publisher { query.value(QStringLiteral("ISBN")).toString(),
        query.value(QStringLiteral("CBS")).toString(),
        query.value(QStringLiteral("CBD")).toString() };
}

bool addPublisher(QSqlDatabase db, const Publisher &publisher)
{
    // The prefix is the key cataloguing looks publishers up by, so a second row with the
    // same prefix (in any letter case) is refused.
    if (publisherPrefixTaken(db, publisher.isbn))
        return false;
    execSql(db, QStringLiteral("INSERT INTO TSG_D_CBS (ISBN, CBS, CBD) VALUES (?, ?, ?)"),
        { textValue(publisher.isbn.trimmed()), textValue(publisher.name.trimmed()),
            textValue(publisher.place.trimmed()) });
    return true;
}

bool publisherPrefixTaken(QSqlDatabase db, const QString &prefix, qint64 exceptMey)
{
    // Editing row Mey 12 with prefix "7-5321" passes 12, so only another row holding "7-5321"
    // counts as taken.
    return scalar(db,
               QStringLiteral("SELECT COUNT(*) FROM TSG_D_CBS WHERE UPPER(ISBN) = UPPER(?) "
                              "AND Mey <> ?"),
               { prefix.trimmed(), exceptMey })
               .toInt()
        > 0;
}

} // namespace lectora
