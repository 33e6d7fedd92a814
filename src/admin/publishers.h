#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace lectora {

// One row of the publisher table TSG_D_CBS: the ISBN prefix of a publisher ("7-5321")
// with its name and place of publication.
struct Publisher
{
    QString isbn; // ISBN prefix, compared ignoring letter case
    QString name; // CBS
    QString place; // CBD
};

// The publisher whose prefix equals `prefix` ignoring case, if any.
std::optional<Publisher> findPublisherByPrefix(QSqlDatabase db, const QString &prefix);

// Adds a publisher row; false, and nothing written, for a prefix already there in any
// letter case. A failure of the engine throws DbError.
[[nodiscard]] bool addPublisher(QSqlDatabase db, const Publisher &publisher);

// True when a row other than `exceptMey` (0: none excepted) has this prefix, ignoring case.
bool publisherPrefixTaken(QSqlDatabase db, const QString &prefix, qint64 exceptMey = 0);

} // namespace lectora
