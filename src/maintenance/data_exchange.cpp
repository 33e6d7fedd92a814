/*
 * Shared steps of the table exchange. Every log line is kept and passed to an optional listener,
 * and each file refused whole has its reason kept. The code also picks the tables an exchange
 * covers and drives one import per file found in the folder. A single row is stored so that a row
 * the table refuses is told apart from a failing database. forEachFile wraps each import so that a
 * refused row ends only that table, while any other DbError is logged and rethrown, ending the
 * run.
 */
#include "maintenance/data_exchange.h"

#include "maintenance/backup_set.h"
#include "maintenance/exchange_log.h"
#include "maintenance/exchange_rows.h"
#include "platform/database_error.h"
#include "platform/library_files.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/table_schema.h"

namespace lectora::maintenance {

DataExchange::DataExchange(QSqlDatabase db)
    : m_db(std::move(db))
{ }

void DataExchange::line(const QString &text)
{
    // The line is kept before the listener hears it, so log() holds every line even when no
    // listener is set.
    m_log << text;
    if (m_line)
        m_line(text);
}

void DataExchange::refuseFile(const TableDef &table, const QString &reason)
{
    line(exchangeLogLine(table.caption, QStringLiteral("Error: ") + reason));
    m_refusedFiles << table.caption + QStringLiteral("：") + reason;
}

QList<TableDef> DataExchange::exchangedTables() const
{
    QList<TableDef> tables;
    const Dictionary dictionary = Dictionary::fromDatabase(m_db);
    // The tables of the table list, in its order; field rows of a table it does not list
    // make no table of the exchange.
    const QStringList listed
        = stringColumn(m_db, QStringLiteral("SELECT ftable FROM fsysinde ORDER BY rowid"));
    // Upper-cased names of tables already taken, so a table the list names twice or in another
    // case (as "tsg_reader" after "TSG_READER") is exchanged once.
    QStringList seen;
    for (const QString &name : listed) {
        const TableDef *table = dictionary.table(name);
        if (!table || seen.contains(table->table.toUpper()))
            continue;
        seen << table->table.toUpper();
        // A table the dictionary defines but the database lacks is left out without a log line.
        if (tableExists(m_db, table->table))
            tables << *table;
    }
    return tables;
}

void DataExchange::forEachFile(const QString &folder, const QString &suffix, const QString &start,
    const std::function<void(const TableDef &, const QString &)> &import)
{
    for (const TableDef &table : exchangedTables()) {
        const QString path = findFileCaseBlind(folder, table.table + suffix);
        // A table with no file of the suffix in the folder is skipped silently; the name is
        // matched regardless of case.
        if (path.isEmpty())
            continue;
        line(exchangeLogLine(table.caption, start));
        try {
            import(table, path);
        } catch (const DbError &error) {
            // A row refused by a batch that moves all or nothing ends that table only; a
            // database that cannot take rows (a full disk) ends the run.
            if (isRefusedRow(error.sqliteCode())) {
                line(exchangeLogLine(table.caption, QStringLiteral("Error: ") + error.text()));
                continue;
            }
            const QString text = storageFailureText(error);
            line(exchangeLogLine(table.caption, QStringLiteral("Error: ") + text));
            // Rethrown with the fuller storage text, so the tables after this one are not visited.
            throw DbError(error.engineCode(), text);
        }
    }
}

QStringList DataExchange::filledFields(const TableDef &table, const QStringList &fields)
{
    QStringList filled;
    for (const FieldDef &field : table.fields) {
        if (!fields.contains(field.field, Qt::CaseInsensitive))
            continue;
        // LIMIT 1 is enough: the field counts as filled as soon as one non-null value exists, and
        // no row gives an invalid result.
        if (scalar(m_db,
                QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1")
                    .arg(quotedName(table.table), quotedName(field.field)))
                .isValid())
            filled << field.field;
    }
    return filled;
}

bool DataExchange::storeRow(SqlStatement &insert, QString &refusal)
{
    try {
        insert.run();
        return true;
    } catch (const DbError &error) {
        // Only a row the table refuses is turned into a false return; any other failure reaches
        // forEachFile unchanged.
        if (!isRefusedRow(error.sqliteCode()))
            throw;
        refusal = error.text();
        return false;
    }
}

} // namespace lectora::maintenance
