#include "maintenance/table_rebuild.h"

#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/record_keys.h"
#include "shell/text_routines.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace lectora::maintenance {

bool isKnownFieldType(const QString &type)
{
    static const QStringList known { QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("N"),
        QStringLiteral("I"), QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("M"),
        QStringLiteral("L"), QStringLiteral("$"), QStringLiteral("B"), QStringLiteral("G"),
        QStringLiteral("T"), QStringLiteral("+") };
    return known.contains(type.toUpper());
}

TableDef rebuiltDefinition(const TableDef &def)
{
    TableDef made = def;
    made.fields.clear();
    for (const FieldDef &field : def.fields)
        if (isKnownFieldType(field.type))
            made.fields << field;
    return made;
}

QStringList copyList(const TableDef &def, const TableColumns &source)
{
    QStringList columns;
    for (const FieldDef &field : def.fields)
        if (source.contains(field.field))
            columns << field.field;
    return columns;
}

LargeRebuildCache::LargeRebuildCache(QSqlDatabase db)
    : EngineSettingForAWhile(std::move(db), QStringLiteral("main.cache_size"),
        QStringLiteral("-262144")) // 256 MB
{ }

SorterThreads::SorterThreads(QSqlDatabase db)
    : EngineSettingForAWhile(
        std::move(db), QStringLiteral("threads"), QString::number(QThread::idealThreadCount()))
{ }

void rebuildTable(QSqlDatabase db, const TableDef &def, const QStringList &columns,
    const QString &sourceSchema, const QString &sourceTable, RebuildIndexes indexes)
{
    // Rows from another file: the old table is not read, so it goes at once and the new
    // rows take over its pages instead of growing the file.
    const bool fromElsewhere = !sourceSchema.isEmpty() && !sourceTable.isEmpty()
        && sourceSchema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0;
    QString oldName;
    if (fromElsewhere && tableExists(db, def.table)) {
        execSql(db, QStringLiteral("DROP TABLE main.%1").arg(quotedName(def.table)));
    } else if (tableExists(db, def.table)) {
        // The old table steps aside under a work name until its rows are copied; its
        // indexes go first, so that the new table's indexes can take their names.
        oldName = QStringLiteral("S") + RightStr(NewRecordKey(), 7);
        const QStringList oldIndexes = stringColumn(db,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                           "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"),
            { def.table });
        for (const QString &index : oldIndexes)
            execSql(db, QStringLiteral("DROP INDEX %1").arg(quotedName(index)));
        execSql(db,
            QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                .arg(quotedName(def.table), quotedName(oldName)));
    }
    // The indexes are made after the rows: sorting the keys once is many times faster
    // than inserting a million keys in random order into each index.
    const QStringList statements = createTableStatements(rebuiltDefinition(def));
    execSql(db, statements.first());

    QString source;
    if (!sourceTable.isEmpty())
        source = (sourceSchema.isEmpty() ? QString() : sourceSchema + QLatin1Char('.'))
            + quotedName(sourceTable);
    else if (!oldName.isEmpty())
        source = quotedName(oldName);
    if (!source.isEmpty() && !columns.isEmpty()) {
        QStringList quoted;
        for (const QString &column : columns)
            quoted << quotedName(column);
        const QString list = quoted.join(QLatin1Char(','));
        // A source in another file with the new table's columns, by name and in their
        // order, is copied whole: the engine then moves each row as it is stored instead of
        // taking it apart and putting it together again. Such sources (table files and the
        // work copy) have no indexes, so their rows come in row id order all the same.
        const QStringList made = TableColumns(db, def.table).names();
        auto namedAsMade = [&](const QStringList &names) {
            return std::equal(names.cbegin(), names.cend(), made.cbegin(), made.cend(),
                [](const QString &a, const QString &b) {
                    return a.compare(b, Qt::CaseInsensitive) == 0;
                });
        };
        const bool whole = fromElsewhere && columns.size() == made.size()
            && namedAsMade(TableColumns(db, sourceTable, sourceSchema).names());
        execSql(db,
            whole ? QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2")
                        .arg(quotedName(def.table), source)
                  : QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                        .arg(quotedName(def.table), list, source));
    }
    if (!oldName.isEmpty())
        execSql(db, QStringLiteral("DROP TABLE %1").arg(quotedName(oldName)));
    if (indexes == RebuildIndexes::Made) {
        for (qsizetype i = 1; i < statements.size(); ++i)
            execSql(db, statements.at(i));
        ensureLookupIndexes(db); // the old table's went with it
    }
}

} // namespace lectora::maintenance
