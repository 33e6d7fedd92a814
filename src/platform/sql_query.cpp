#include "sql_query.h"

#include "connection_state.h"
#include "database_error.h"
#include "work_progress.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQueryModel>

namespace lectora {

namespace {

// The failure of a statement on `db`, naming its file where the disk or file failed.
[[noreturn]] void fail(const QSqlError &sqlError, const QSqlDatabase &db)
{
    // The driver gives a statement on a closed connection no error of its own.
    if (!db.isOpen())
        throw connectionNotOpen(db);
    DbError error(sqlError);
    throw namingFile(error, db);
}

void bindAndExec(QSqlQuery &query, QSqlDatabase db, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        fail(query.lastError(), db);
}

QSqlQuery runSql(QSqlDatabase db, const QString &sql, const QVariantList &values, bool forwardOnly)
{
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        fail(query.lastError(), db);
    bindAndExec(query, db, values);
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
        fail(query.lastError(), db);
    return {};
}

QStringList stringColumn(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QStringList texts;
    QSqlQuery query = execSql(db, sql, values);
    while (query.next())
        texts << query.value(0).toString();
    if (query.lastError().isValid())
        fail(query.lastError(), db);
    return texts;
}

DbError queryFailure(const QSqlQuery &query)
{
    DbError error(query.lastError());
    const QSqlDriver *driver = query.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        namingFile(error, *static_cast<sqlite3 *const *>(handle.constData()));
    return error;
}

DbError databaseFailure(const QSqlError &sqlError, const QSqlDatabase &db)
{
    DbError error(sqlError);
    return namingFile(error, db);
}

QVariant textValue(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}
void fetchAllRows(QSqlQueryModel &model)
{
    // The model takes a failed step for the end of the rows; only the query knows better.
    WorkProgress work(kReadingRows);
    while (model.canFetchMore()) {
        model.fetchMore();
        work.step(model.rowCount());
    }
    if (model.lastError().isValid())
        throw DbError(model.lastError());
    // A cleared model holds a query of no connection at all, whose only error is that it
    // has no driver: an empty list, not a failure.
    const QSqlQuery query = model.query();
    if (!query.isActive() && query.lastQuery().isEmpty())
        return;
    const QSqlError stepError = query.lastError();
    if (stepError.isValid())
        throw DbError(stepError);
}

} // namespace lectora
