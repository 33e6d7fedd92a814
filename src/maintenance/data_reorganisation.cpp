#include "maintenance/data_reorganisation.h"

#include "maintenance/table_rebuild.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QSqlQuery>

#include <algorithm>

namespace lectora::maintenance {

namespace {
// The dictionary's own tables and the old operators' table are never rebuilt; the
// activity log and the lock live outside the library database.
bool neverRebuilt(const QString &table)
{
    for (const char *name : { "FSYSDATA", "FSYSINDE", "LSYH" })
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return livesOutsideLibraryDatabase(table);
}

bool isDamage(const DbError &error)
{
    return error.engineCode() == EngineError::Corrupt;
}

// Takes the indexes of `table` out of the file's schema without reading them: dropping a
// damaged index fails, as it walks the index's pages to free them. Its pages stay in the
// file, unused, until the file is compacted. Inside the caller's transaction.
void forgetIndexes(QSqlDatabase db, const QString &table)
{
    execSql(db, QStringLiteral("PRAGMA writable_schema=ON"));
    try {
        execSql(db,
            QStringLiteral("DELETE FROM sqlite_master WHERE type = 'index' "
                           "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"),
            { table });
    } catch (const DbError &) {
        execSql(db, QStringLiteral("PRAGMA writable_schema=RESET"));
        throw;
    }
    // The engine reads its schema again, without the indexes.
    execSql(db, QStringLiteral("PRAGMA writable_schema=RESET"));
}

// What the engine keeps beside a table's rows, which a rebuild would lose: the planner's
// statistics of the table and its indexes (the rows are the same, so they still hold) and
// the last key its AUTOINCREMENT gave (a key of a deleted row is never given again).
class TableBookkeeping
{
public:
    TableBookkeeping(QSqlDatabase db, const QString &table)
        : m_table(table)
    {
        if (tableExists(db, QStringLiteral("sqlite_stat1"))) {
            m_hasStatistics = true;
            QSqlQuery rows = execSql(db,
                QStringLiteral("SELECT s.idx, s.stat, m.sql FROM sqlite_stat1 s "
                               "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = s.idx "
                               "WHERE s.tbl = ? COLLATE NOCASE"),
                { table });
            while (rows.next())
                m_statistics << Statistic { rows.value(QStringLiteral("idx")),
                    rows.value(QStringLiteral("stat")), rows.value(QStringLiteral("sql")) };
        }
        if (tableExists(db, QStringLiteral("sqlite_sequence"))) {
            QSqlQuery seq = execSql(db,
                QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
                { table });
            if (seq.next())
                m_sequence = seq.value(QStringLiteral("seq"));
        }
    }

    // Inside the rebuild's transaction, after it: the statistics of an index made as it
    // was come back as they were; a table whose indexes changed is measured anew.
    void restore(QSqlDatabase db) const
    {
        restoreSequence(db);
        if (!m_hasStatistics || m_statistics.isEmpty())
            return;
        // Whatever the engine left of the old table's is replaced whole.
        execSql(db, QStringLiteral("DELETE FROM sqlite_stat1 WHERE tbl = ? COLLATE NOCASE"),
            { m_table });
        bool measure = false;
        for (const Statistic &s : m_statistics) {
            if (!s.index.isNull()) {
                const QVariant sql = scalar(db,
                    QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                   "AND name = ? AND tbl_name = ? COLLATE NOCASE"),
                    { s.index, m_table });
                if (!sql.isValid() || sql.toString() != s.indexSql.toString()) {
                    measure = true;
                    continue;
                }
            }
            execSql(db,
                QStringLiteral("INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?, ?, ?)"),
                { m_table, s.index, s.stat });
        }
        if (measure)
            execSql(db, QStringLiteral("ANALYZE %1").arg(quotedName(m_table)));
    }

private:
    struct Statistic
    {
        QVariant index;
        QVariant stat;
        QVariant indexSql;
    };

    void restoreSequence(QSqlDatabase db) const
    {
        if (!tableExists(db, QStringLiteral("sqlite_sequence")))
            return;
        // The copy leaves a row of its own: of the highest key copied, or 0 for no rows.
        const QVariant copied = scalar(db,
            QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
            { m_table });
        execSql(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
            { m_table });
        const qint64 last = std::max(m_sequence.toLongLong(), copied.toLongLong());
        if (!m_sequence.isValid() && last == 0)
            return;
        execSql(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
            { m_table, last });
    }

    QString m_table;
    bool m_hasStatistics = false;
    QList<Statistic> m_statistics;
    QVariant m_sequence;
};

// Rebuilds `def` from the rows of its old table in one transaction; `forgettingIndexes`
// takes the old indexes out unread first.
void rebuildInTransaction(QSqlDatabase db, const TableDef &def, bool forgettingIndexes)
{
    const LargeRebuildCache cache(db);
    Transaction transaction(db);
    const TableBookkeeping bookkeeping(db, def.table);
    if (forgettingIndexes)
        forgetIndexes(db, def.table);
    rebuildTable(db, def, copyList(def, TableColumns(db, def.table)));
    bookkeeping.restore(db);
    transaction.commit();
}
} // namespace

DataReorganisation::DataReorganisation(QSqlDatabase db)
    : m_db(std::move(db))
{ }

QString DataReorganisation::frameLine(const QString &text)
{
    const QString dashes(15, QLatin1Char('-'));
    return dashes + text + dashes;
}

void DataReorganisation::line(const QString &text)
{
    m_log << text;
    if (m_changed)
        m_changed(m_log);
}

void DataReorganisation::appendToLastLine(const QString &text)
{
    if (m_log.isEmpty())
        m_log << QString();
    m_log.last() += text;
    if (m_changed)
        m_changed(m_log);
}

bool DataReorganisation::compactAfterMending()
{
    // The pages of the damaged indexes are still in the file, belonging to nothing: the
    // file is written anew without them, and then checked whole.
    line(QStringLiteral("  压缩数据库文件 ..."));
    try {
        execSql(m_db, QStringLiteral("VACUUM"));
        const QStringList problems = stringColumn(m_db, QStringLiteral("PRAGMA integrity_check"));
        if (problems == QStringList { QStringLiteral("ok") }) {
            appendToLastLine(QStringLiteral(" OK!"));
            return true;
        }
        line(QStringLiteral("  数据库文件仍有损坏，整理数据修不好，请从备份恢复："));
        for (const QString &problem : problems.mid(0, 10))
            line(QStringLiteral("    ") + problem);
    } catch (const DbError &error) {
        line(QStringLiteral("  数据库文件没有压缩，损坏的索引所占的空间没有收回："));
        line(QStringLiteral("    ") + error.text());
    }
    return false;
}

bool DataReorganisation::run()
{
    return runOver({});
}

bool DataReorganisation::run(const QString &table)
{
    return runOver(table);
}

// Every listed table, or only `only` when it is given.
bool DataReorganisation::runOver(const QString &only)
{
    m_log.clear();
    m_rebuilt = 0;
    line(frameLine(QStringLiteral("正在整理")));
    QList<ListedTable> listed;
    Dictionary dictionary;
    bool ok = readDictionary(listed, dictionary);
    if (!only.isEmpty()) {
        listed.removeIf([&only](const ListedTable &entry) {
            return entry.table.compare(only, Qt::CaseInsensitive) != 0;
        });
        if (ok && listed.isEmpty()) {
            line(QStringLiteral("  ") + only + QStringLiteral(" 缺数据字典!"));
            ok = false;
        }
    }
    bool mended = false;
    int failed = 0;
    for (const ListedTable &entry : listed) {
        if (entry.table.isEmpty() || neverRebuilt(entry.table))
            continue;
        switch (rebuildListed(entry, dictionary)) {
        case Rebuilt::Mended:
            mended = true;
            [[fallthrough]];
        case Rebuilt::Whole:
            ++m_rebuilt;
            break;
        case Rebuilt::Not:
            ok = false;
            ++failed;
            break;
        }
    }
    if (mended && !compactAfterMending())
        ok = false;
    reloadStatistics();
    // The run ended, but not as if all went well: the tables left as they were are counted.
    if (failed > 0)
        line(QStringLiteral("  %1 个表没有整理，它们的数据保持原样。").arg(failed));
    line(frameLine(QStringLiteral("整理完毕")));
    return ok;
}

void DataReorganisation::reloadStatistics()
{
    // The planner reads the statistics when it reads the schema; the rebuilt tables' are
    // read again now, for this connection's next statements too.
    try {
        if (tableExists(m_db, QStringLiteral("sqlite_stat1")))
            execSql(m_db, QStringLiteral("ANALYZE sqlite_schema"));
    } catch (const DbError &error) {
        line(QStringLiteral("  查询优化的统计数据没有重新读入：") + error.text());
    }
}

// The tables the dictionary lists, by name, and the dictionary; false, and the log says
// why, when it cannot be read.
bool DataReorganisation::readDictionary(QList<ListedTable> &listed, Dictionary &dictionary)
{
    try {
        QSqlQuery rows = execSql(m_db,
            QStringLiteral("SELECT ftable, fcname FROM fsysinde WHERE Fsystem = 'TSG' "
                           "ORDER BY UPPER(ftable)"));
        while (rows.next())
            listed << ListedTable { rows.value(QStringLiteral("ftable")).toString().trimmed(),
                rows.value(QStringLiteral("fcname")).toString() };
        dictionary = Dictionary::fromDatabase(m_db);
        return true;
    } catch (const DbError &error) {
        // Without the dictionary no table can be rebuilt: the log says so, or the run
        // would end with nothing between its frame lines.
        line(QStringLiteral("  数据字典读不出来：") + error.text());
        return false;
    }
}

// Rebuilds one listed table in its own transaction, the log telling how it went.
DataReorganisation::Rebuilt DataReorganisation::rebuildListed(
    const ListedTable &entry, const Dictionary &dictionary)
{
    const QString &table = entry.table;
    line(QStringLiteral("  ") + entry.caption + QStringLiteral(" ..."));
    const TableDef *def = dictionary.table(table);
    if (!def || def->fields.isEmpty()) {
        line(QStringLiteral("  ") + table + QStringLiteral(" 缺数据字典!"));
        return Rebuilt::Not;
    }
    // The dictionary's spelling names the rebuilt table.
    TableDef named = *def;
    named.table = table;
    try {
        Rebuilt rebuilt = Rebuilt::Whole;
        try {
            rebuildInTransaction(m_db, named, false);
        } catch (const DbError &error) {
            if (!isDamage(error))
                throw;
            // A damaged index is made anew from the rows, read without it.
            rebuildInTransaction(m_db, named, true);
            rebuilt = Rebuilt::Mended;
        }
        appendToLastLine(QStringLiteral(" OK!"));
        return rebuilt;
    } catch (const DbError &error) {
        if (isDamage(error))
            // The rows themselves cannot be read: no rebuild brings them back.
            line(QStringLiteral("  ") + table
                + QStringLiteral(" 数据已损坏，整理数据修不好，请从备份恢复这个表!"));
        else
            line(QStringLiteral("  ") + table
                + (error.engineCode() == EngineError::Locked ? QStringLiteral(" 正在使用!")
                                                             : QStringLiteral(" 索引无效!")));
        // Why, under the short text: a full disk is not a damaged index.
        line(QStringLiteral("    ") + error.text());
        return Rebuilt::Not;
    }
}

} // namespace lectora::maintenance
