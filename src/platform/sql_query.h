#pragma once

#include "database_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQueryModel;

namespace lectora {

// Runs a statement with bound positional values; throws DbError on failure.
QSqlQuery execSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The same for a grid's model: the query can move back and forth over its rows (a model
// given a forward-only query shows none).
QSqlQuery execScrollableSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The first column of the first row, or an invalid QVariant when there is no row. A row the
// engine could not read throws DbError.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The first column of every row, as text. A row the engine could not read throws DbError.
QStringList stringColumn(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// What a library table stores for a text: empty text is NULL, as the old engine kept it.
QVariant textValue(const QString &text);

// The failure of `query`, naming its database file where the disk or file failed.
DbError queryFailure(const QSqlQuery &query);
// The failure `error` a model or query reported on `db`, the same way.
DbError databaseFailure(const QSqlError &error, const QSqlDatabase &db);

// Reads every row of a model's query into the model. A statement or a row the engine
// could not read throws DbError: a short or empty list must never pass for the whole one.
void fetchAllRows(QSqlQueryModel &model);

} // namespace lectora
