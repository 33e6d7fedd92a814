#include "sql_query.h"

#include "database_error.h"

#include <QSqlError>
#include <QSqlQueryModel>

namespace lectora {

namespace {

void bindAndExec(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw DbError(query.lastError());
}

QSqlQuery runSql(QSqlDatabase db, const QString &sql, const QVariantList &values, bool forwardOnly)
{
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        throw DbError(query.lastError());
    bindAndExec(query, values);
    return query;
}

} // namespace

QSqlQuery execSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    return runSql(db, sql, values, true);
}

QSqlQuery execScrollableSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    return runSql(db, sql, values, false);
}

QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = execSql(db, sql, values);
    if (query.next())
        return query.value(0);
    // No row, or a step that failed (a damaged page): only the latter is an error.
    if (query.lastError().isValid())
        throw DbError(query.lastError());
    return {};
}

QStringList stringColumn(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QStringList texts;
    QSqlQuery query = execSql(db, sql, values);
    while (query.next())
        texts << query.value(0).toString();
    if (query.lastError().isValid())
        throw DbError(query.lastError());
    return texts;
}

QVariant textValue(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}
void fetchAllRows(QSqlQueryModel &model)
{
    // The model takes a failed step for the end of the rows; only the query knows better.
    while (model.canFetchMore())
        model.fetchMore();
    if (model.lastError().isValid())
        throw DbError(model.lastError());
    const QSqlError stepError = model.query().lastError();
    if (stepError.isValid())
        throw DbError(stepError);
}

} // namespace lectora
