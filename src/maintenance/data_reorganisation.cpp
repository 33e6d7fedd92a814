#include "maintenance/data_reorganisation.h"

#include "maintenance/table_rebuild.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QSqlQuery>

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

bool DataReorganisation::run()
{
    m_log.clear();
    m_rebuilt = 0;
    line(frameLine(QStringLiteral("正在整理")));
    bool ok = true;
    int failed = 0;

    struct Listed
    {
        QString table;
        QString caption;
    };
    QList<Listed> listed;
    Dictionary dictionary;
    try {
        QSqlQuery rows = execSql(m_db,
            QStringLiteral("SELECT ftable, fcname FROM fsysinde WHERE Fsystem = 'TSG' "
                           "ORDER BY UPPER(ftable)"));
        while (rows.next())
            listed << Listed { rows.value(QStringLiteral("ftable")).toString().trimmed(),
                rows.value(QStringLiteral("fcname")).toString() };
        dictionary = Dictionary::fromDatabase(m_db);
    } catch (const DbError &error) {
        // Without the dictionary no table can be rebuilt: the log says so, or the run
        // would end with nothing between its frame lines.
        line(QStringLiteral("  数据字典读不出来：") + error.text());
        ok = false;
    }

    for (const Listed &entry : listed) {
        const QString &table = entry.table;
        if (table.isEmpty() || neverRebuilt(table))
            continue;
        line(QStringLiteral("  ") + entry.caption + QStringLiteral(" ..."));
        const TableDef *def = dictionary.table(table);
        if (!def || def->fields.isEmpty()) {
            line(QStringLiteral("  ") + table + QStringLiteral(" 缺数据字典!"));
            ok = false;
            ++failed;
            continue;
        }
        // The dictionary's spelling names the rebuilt table.
        TableDef named = *def;
        named.table = table;
        try {
            const LargeRebuildCache cache(m_db);
            Transaction transaction(m_db);
            rebuildTable(m_db, named, copyList(named, TableColumns(m_db, table)));
            transaction.commit();
            appendToLastLine(QStringLiteral(" OK!"));
            ++m_rebuilt;
        } catch (const DbError &error) {
            ok = false;
            ++failed;
            line(QStringLiteral("  ") + table
                + (error.engineCode() == EngineError::Locked ? QStringLiteral(" 正在使用!")
                                                             : QStringLiteral(" 索引无效!")));
            // Why, under the short text: a full disk is not a damaged index.
            line(QStringLiteral("    ") + error.text());
        }
    }
    // The run ended, but not as if all went well: the tables left as they were are counted.
    if (failed > 0)
        line(QStringLiteral("  %1 个表没有整理，它们的数据保持原样。").arg(failed));
    line(frameLine(QStringLiteral("整理完毕")));
    return ok;
}

} // namespace lectora::maintenance
