#include "maintenance/table_rebuild.h"

#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/record_keys.h"
#include "shell/text_routines.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <sqlite3.h>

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

namespace {

// The engine's handle of a connection of the QSQLITE driver; null for another driver.
sqlite3 *engineOf(QSqlDatabase db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The engine's steps for each row of the copy of `sql`, from its program: the loops of
// the statement's body (before the preamble its first step jumps to), each from the
// target of the step that closes it to that step, less the Halts inside that a row which
// fits jumps over (key checks). A copy that reads its rows in a coroutine has two such
// loops, the reading and the writing one. 0 when the program has no loop.
int stepsPerRow(QSqlDatabase db, const QString &sql)
{
    QSqlQuery program = execSql(db, QStringLiteral("EXPLAIN ") + sql);
    QStringList codes;
    QList<int> targets;
    while (program.next()) {
        codes << program.value(QStringLiteral("opcode")).toString();
        targets << program.value(QStringLiteral("p2")).toInt();
    }
    const qsizetype body = !codes.isEmpty() && codes.first() == QLatin1String("Init")
            && targets.first() > 0 && targets.first() <= codes.size()
        ? targets.first()
        : codes.size();
    int steps = 0;
    for (int at = 0; at < body; ++at) {
        const int head = targets.at(at);
        if ((codes.at(at) != QLatin1String("Next") && codes.at(at) != QLatin1String("Goto"))
            || head >= at || head < 0)
            continue;
        steps += at - head + 1;
        for (int i = head; i < at; ++i)
            steps -= codes.at(i) == QLatin1String("Halt") ? 1 : 0;
    }
    return std::max(steps, 0);
}

// Tells the rows copied so far while a statement runs, at most every tenth of a second.
// A statement cannot be asked for its rows before it ends, nor for its steps (it counts
// them up as it returns); the engine calls the watch every kSteps of its steps, so the
// calls count the steps, and the copy loop's steps per row turn them into rows.
class CopyWatch
{
public:
    CopyWatch(QSqlDatabase db, const CopiedRows &copied)
        : m_engine(engineOf(db))
        , m_copied(copied)
    {
        if (m_engine && m_copied)
            sqlite3_progress_handler(m_engine, kSteps, &CopyWatch::step, this);
    }
    ~CopyWatch()
    {
        if (m_engine && m_copied)
            sqlite3_progress_handler(m_engine, 0, nullptr, nullptr);
    }
    CopyWatch(const CopyWatch &) = delete;
    CopyWatch &operator=(const CopyWatch &) = delete;

    // The next steps are those of the copy, `perRow` for each row, until copied().
    void watch(int perRow)
    {
        m_perRow = perRow;
        m_calls = 0;
    }
    void copied(qint64 rows)
    {
        m_perRow = 0;
        m_rows = rows;
        tell(rows);
    }

private:
    static constexpr int kSteps = 1000;

    static int step(void *self)
    {
        auto *watch = static_cast<CopyWatch *>(self);
        ++watch->m_calls;
        if (watch->m_shown.isValid() && watch->m_shown.elapsed() < 100)
            return 0;
        if (watch->m_perRow > 0)
            watch->tell(watch->m_calls * kSteps / watch->m_perRow);
        else if (watch->m_rows >= 0)
            watch->tell(watch->m_rows);
        return 0; // never stops the work
    }
    void tell(qint64 rows)
    {
        m_shown.start();
        // Nothing may be thrown through the engine's own frames: a count that cannot be
        // shown is logged, and the copy goes on.
        try {
            m_copied(rows);
        } catch (const std::exception &error) {
            qWarning().noquote() << QStringLiteral("lectora: 复制进度没有显示：")
                                 << QString::fromUtf8(error.what());
        } catch (...) {
            qWarning().noquote() << QStringLiteral("lectora: 复制进度没有显示。");
        }
    }

    sqlite3 *m_engine = nullptr;
    const CopiedRows &m_copied;
    int m_perRow = 0;
    qint64 m_calls = 0;
    qint64 m_rows = -1;
    QElapsedTimer m_shown;
};

// The old table steps aside under a work name until its rows are copied; its indexes go
// first, so that the new table's indexes can take their names. The work name.
QString stepAside(QSqlDatabase db, const QString &table)
{
    const QString oldName = QStringLiteral("S") + RightStr(NewRecordKey(), 7);
    const QStringList oldIndexes = stringColumn(db,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                       "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"),
        { table });
    for (const QString &index : oldIndexes)
        execSql(db, QStringLiteral("DROP INDEX %1").arg(quotedName(index)));
    execSql(db,
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedName(table), quotedName(oldName)));
    return oldName;
}

// The statement copying `columns` of `source` into the new table. A source in another
// file with the new table's columns, by name and in their order, is copied whole: the
// engine then moves each row as it is stored instead of taking it apart and putting it
// together again. Such sources (table files and the work copy) have no indexes, so their
// rows come in row id order all the same.
QString copyStatement(QSqlDatabase db, const QString &table, const QStringList &columns,
    const QString &source, bool fromElsewhere, const QString &sourceSchema,
    const QString &sourceTable)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quotedName(column);
    const QString list = quoted.join(QLatin1Char(','));
    const QStringList made = TableColumns(db, table).names();
    auto namedAsMade = [&](const QStringList &names) {
        return std::equal(names.cbegin(), names.cend(), made.cbegin(), made.cend(),
            [](const QString &a, const QString &b) {
                return a.compare(b, Qt::CaseInsensitive) == 0;
            });
    };
    const bool whole = fromElsewhere && columns.size() == made.size()
        && namedAsMade(TableColumns(db, sourceTable, sourceSchema).names());
    return whole
        ? QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2").arg(quotedName(table), source)
        : QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
              .arg(quotedName(table), list, source);
}

// Runs the copy, telling the rows copied as it goes when someone listens.
void copyRows(QSqlDatabase db, const QString &insert, CopyWatch &watch, const CopiedRows &copied)
{
    if (!copied) {
        execSql(db, insert);
        return;
    }
    const int perRow = stepsPerRow(db, insert);
    QSqlQuery query(db);
    if (!query.prepare(insert))
        throw DbError(query.lastError());
    watch.watch(perRow);
    if (!query.exec())
        throw DbError(query.lastError());
    watch.copied(query.numRowsAffected());
}

} // namespace

void rebuildTable(QSqlDatabase db, const TableDef &def, const QStringList &columns,
    const QString &sourceSchema, const QString &sourceTable, RebuildIndexes indexes,
    const CopiedRows &copied)
{
    // Rows from another file: the old table is not read, so it goes at once and the new
    // rows take over its pages instead of growing the file.
    const bool fromElsewhere = !sourceSchema.isEmpty() && !sourceTable.isEmpty()
        && sourceSchema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0;
    QString oldName;
    if (fromElsewhere && tableExists(db, def.table))
        execSql(db, QStringLiteral("DROP TABLE main.%1").arg(quotedName(def.table)));
    else if (tableExists(db, def.table))
        oldName = stepAside(db, def.table);
    // The indexes are made after the rows: sorting the keys once is many times faster
    // than inserting a million keys in random order into each index.
    const QStringList statements = createTableStatements(rebuiltDefinition(def));
    execSql(db, statements.first());
    CopyWatch watch(db, copied);

    QString source;
    if (!sourceTable.isEmpty())
        source = (sourceSchema.isEmpty() ? QString() : sourceSchema + QLatin1Char('.'))
            + quotedName(sourceTable);
    else if (!oldName.isEmpty())
        source = quotedName(oldName);
    if (!source.isEmpty() && !columns.isEmpty())
        copyRows(db,
            copyStatement(db, def.table, columns, source, fromElsewhere, sourceSchema, sourceTable),
            watch, copied);
    if (!oldName.isEmpty())
        execSql(db, QStringLiteral("DROP TABLE %1").arg(quotedName(oldName)));
    if (indexes == RebuildIndexes::Made) {
        for (qsizetype i = 1; i < statements.size(); ++i)
            execSql(db, statements.at(i));
        ensureLookupIndexes(db); // the old table's went with it
    }
}

} // namespace lectora::maintenance
