#pragma once

#include "platform/money_dates.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class QSqlQueryModel;

namespace lectora::periodicals {

// The periodical tables by name.
inline const QString kSubscriptions = QStringLiteral("TSG_QKZD");
inline const QString kArrivals = QStringLiteral("TSG_QKDL");
inline const QString kIssues = QStringLiteral("TSG_QKFQ");
inline const QString kPreCatalogue = QStringLiteral("TSG_QKYB");
inline const QString kCatalogue = QStringLiteral("TSG_QKBM");
inline const QString kBoundVolumes = QStringLiteral("TSG_QKBIND");
inline const QString kArticleIndex = QStringLiteral("TSG_QKZTC");

// The ten frequencies every frequency list offers, in their order.
QStringList periodicalFrequencies();
// Issues a year of a frequency; 0 for none or a text outside the list.
int issuesPerYear(const QString &frequency);
// The annual price of a periodical: the price of one issue times the issues a year of
// its frequency, in fen.
qint64 annualPriceFen(qint64 unitPriceFen, const QString &frequency);

// The unified serial number always begins with "CN".
QString withCnPrefix(const QString &text);
// Whether the ISSN field accepts `ch` typed after `text`: digits, "-", and "X" or "x"
// once the text has 12 characters.
bool issnAccepts(const QString &text, QChar ch);

// A copy count as typed: a whole number of at least 1.
bool isCopyCount(const QString &text);

// A new key, "DL" + key for an arrival, "RK" + key for a (pre-)catalogue row.
QString newArrivalKey();
QString newCatalogueKey();

// The fields of `table` (without the row number Mey), upper-cased, in table order.
QStringList tableFields(QSqlDatabase db, const QString &table);
// Inserts `row` into `table`: only the names the table has, Mey left out, empty text as
// NULL. Throws DbError.
void insertRow(QSqlDatabase db, const QString &table, const QVariantMap &row);
// The fields of `record` that `table` has too, except Mey, as a row to insert.
QVariantMap sameNamedFields(
    QSqlDatabase db, const QString &table, const QSqlRecord &record, const QStringList &only = {});

// Fills `result` with the rows of `select` (a statement ending in a WHERE condition) whose
// TITLE, ZRZ and ISSN contain the typed texts (an empty text sets no condition; "%" and
// "_" are no wildcards), ordered by `orderBy`. Throws DbError.
void searchTitlesContaining(QSqlDatabase db, const QString &select, const QString &orderBy,
    const QString &title, const QString &responsible, const QString &issn, QSqlQueryModel *result);

} // namespace lectora::periodicals
