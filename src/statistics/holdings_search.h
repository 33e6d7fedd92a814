#pragma once

#include "shell/query_builder.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace lectora {

// The boxes of the conditions dialog.
struct HoldingsConditions
{
    QString title; // TITLE
    QString author; // DYZRZ
    QString isbn; // ISBN
    QString callNumber; // SSH
    QString barcode; // a copy's TXMBH
    bool exact = true;
};

// A barcode typed in exact mode: left-padded with "0" to `barcodeLength` (at most 20
// zeros are added).
QString padHoldingsBarcode(const QString &typed, int barcodeLength);

// The condition of the boxes that are not empty, in the order title, author, ISBN, call
// number, barcode, joined with " AND "; every typed text is bound. Nothing when all
// boxes are empty. In exact mode the texts must match whole and the barcode names its
// copy's title (none when no copy has it); in fuzzy mode each text is contained, and the
// titles are those with a copy whose barcode contains the typed text.
std::optional<BuiltStatement> holdingsCondition(const HoldingsConditions &conditions);

// The fields of the browse list, in their order.
const QStringList &holdingsFields();

// The browse statement: the fields of TSG_TSGC (alias a) and the count "SYS" of each
// title's copies on the shelf, under `condition`, ordered by `orderClause` when it is a
// plain order of TSG_TSGC fields.
BuiltStatement holdingsSearchStatement(const BuiltStatement &condition, const QString &orderClause);

// The number of rows of a browse statement, counted apart so that a large find is not
// read whole to tell its size. Throws DbError.
int holdingsRowCount(QSqlDatabase db, const BuiltStatement &browse);

// The same over the rows the query builder chose (its statement selects from TSG_TSGC).
BuiltStatement holdingsOfStatement(const BuiltStatement &builderStatement);

// A browse statement that finds nothing, for the list before the first search.
BuiltStatement emptyHoldingsStatement();

// The copies of a title, for the copy list: barcode, number, lent flag, write-off
// number, date and reason, location.
BuiltStatement holdingsCopiesStatement(const QString &sjhrk);

// The text of the lent flag in the copy list.
QString lentFlagText(const QVariant &jcyes);

} // namespace lectora
