#pragma once

#include "shell/query_builder.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// The catalogue columns of the lent copies, with the copy's barcode last.
const QStringList &lentCopyColumns();

// Every copy out on an open loan, one row per copy with its title's catalogue columns;
// with conditions, only the copies whose title meets them. The conditions are taken
// together as one bracketed whole, so an "或者" never reaches past the lent copies.
// Fields must be among `allowedFields` of `dictTable`; every value is bound. Throws
// QueryBuildError for a field or value that cannot be used.
BuiltStatement lentCopiesStatement(QSqlDatabase db, const QString &dictTable,
    const QList<QueryCondition> &conditions, const QStringList &allowedFields);

// The keys a keyed list reads the rows of lentCopiesStatement() by.
const QStringList &lentCopyKeys();

// The use count a picked field is raised to: one more, but never above 32766.
void countLentCopyFieldPick(QueryField &field);

// The highest use count among `fields`.
int highestUseCount(const QList<QueryField> &fields);

// Closes the gaps in the use counts of `dictTable` so they become consecutive numbers in
// the same order (0, 1, 5, 7, 40000 become 0, 1, 2, 3, 4). Returns true when a count
// changed. Runs in one transaction; throws DbError.
bool renumberUseCounts(QSqlDatabase db, const QString &dictTable);

} // namespace lectora
