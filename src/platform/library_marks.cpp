/*
 * Keeps named text values in the lectora_meta table of a library database, which the writer
 * creates on first use.
 */
#include "library_marks.h"

#include "sql_query.h"
#include "table_schema.h"

namespace lectora {

namespace {
const QString kMarkTable = QStringLiteral("lectora_meta");
} // namespace

void writeLibraryMark(QSqlDatabase db, const QString &name, const QString &value)
{
    execSql(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS lectora_meta (name TEXT PRIMARY KEY, "
                       "value TEXT)"));
    // The name is the primary key, so writing a name again replaces its earlier value.
    execSql(db, QStringLiteral("INSERT OR REPLACE INTO lectora_meta (name, value) VALUES (?, ?)"),
        { name, value });
}

QString libraryMark(QSqlDatabase db, const QString &name)
{
    // A database never marked has no table; it reads as empty rather than failing the query.
    if (!tableExists(db, kMarkTable))
        return {};
    return scalar(db, QStringLiteral("SELECT value FROM lectora_meta WHERE name = ?"), { name })
        .toString();
}

} // namespace lectora
