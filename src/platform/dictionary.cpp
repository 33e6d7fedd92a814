/*
 * Builds the table and field dictionary from tab-separated text rows or from a database's fsysinde
 * and fsysdata tables, and turns one table of it into CREATE statements. Table rows are read first
 * in each source, and field rows attach to their table by a case-blind name through ownerOf.
 * shipped merges every resource file in name order, so a later file only fills a table's empty
 * caption and indexes and appends its fields. createTable runs what createTableStatements builds:
 * the table first, then its indexes.
 */
#include "dictionary.h"

#include "sql_query.h"
#include "table_schema.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace lectora {

namespace {

// The table a field row belongs to, found case-blind (the last of that name, where a
// dictionary names one twice), or added for it when no table row came before.
TableDef &ownerOf(QList<TableDef> &tables, const QString &table)
{
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        if (it->table.compare(table, Qt::CaseInsensitive) == 0)
            return *it;
    // A field row with no table row before it gets a bare table with no caption or indexes, named
    // as the field row spells it.
    tables << TableDef { table, {}, {}, {} };
    // The caller appends the field at once; the reference is not kept, because adding a table may
    // move the list.
    return tables.last();
}

} // namespace

const FieldDef *TableDef::field(const QString &name) const
{
    // The first match wins where merge has left a field listed twice.
    for (const FieldDef &f : fields)
        if (f.field.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

Dictionary Dictionary::shipped()
{
    Dictionary result;
    // Files are taken in name order, so the first file that gives a table a caption or indexes
    // keeps them.
    const QDir dir(QStringLiteral(":/data/dictionary"));
    const QStringList files = dir.entryList({ QStringLiteral("*.tsv") }, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        // A resource that will not open is skipped silently.
        if (file.open(QIODevice::ReadOnly))
            result.merge(parse(QString::fromUtf8(file.readAll())));
    }
    return result;
}

Dictionary Dictionary::parse(const QString &text)
{
    Dictionary result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Drops the carriage return of a CRLF line so the last cell does not carry it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only a '#' in the very first column makes a comment; rows of any kind other than T or F
        // are ignored.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // value() reads missing trailing cells as empty, so a short row gives empty names and zero
        // numbers instead of failing.
        const QStringList cells = line.split(QLatin1Char('\t'));
        const QString kind = cells.value(0).trimmed();
        if (kind == QLatin1String("T")) {
            TableDef def;
            def.table = cells.value(1).trimmed();
            def.caption = cells.value(2).trimmed();
            // Cells 3 to 12 hold up to ten index lists, and the first empty one ends them:
            // "T\tbook\tx\t!id\t\tname" keeps only "!id".
            for (int i = 3; i < cells.size() && i < 13; ++i) {
                const QString index = cells.at(i).trimmed();
                if (index.isEmpty())
                    break;
                def.indexes << index;
            }
            result.m_tables << def;
        } else if (kind == QLatin1String("F")) {
            FieldDef f;
            f.table = cells.value(1).trimmed();
            f.field = cells.value(2).trimmed();
            // Upper-casing lets sqlTypeOf compare exact codes; toInt gives 0 for an empty or
            // non-numeric cell.
            f.type = cells.value(3).trimmed().toUpper();
            f.length = cells.value(4).trimmed().toInt();
            f.decimals = cells.value(5).trimmed().toInt();
            f.caption = cells.value(6).trimmed();
            ownerOf(result.m_tables, f.table).fields << f;
        }
    }
    return result;
}

Dictionary Dictionary::fromDatabase(QSqlDatabase db)
{
    Dictionary result;
    QSqlQuery tables = execSql(db,
        QStringLiteral("SELECT ftable, fcname, findex1, findex2, findex3, findex4, findex5, "
                       "findex6, findex7, findex8, findex9, findex10 FROM fsysinde "
                       "ORDER BY rowid"));
    // Rows are read in rowid order, which keeps the tables in the order they were written.
    while (tables.next()) {
        TableDef def;
        def.table = tables.value(QStringLiteral("ftable")).toString();
        def.caption = tables.value(QStringLiteral("fcname")).toString();
        // As in parse, at most ten index columns are read and the first blank one ends the list;
        // only index names are trimmed here.
        for (int i = 1; i <= 10; ++i) {
            const QString index
                = tables.value(QStringLiteral("findex%1").arg(i)).toString().trimmed();
            if (index.isEmpty())
                break;
            def.indexes << index;
        }
        result.m_tables << def;
    }
    // KEY order fixes the order of each table's fields, and so the column order when the table is
    // made.
    QSqlQuery fields = execSql(db,
        QStringLiteral("SELECT Ftable, Ffield, Ftype, Flength, Fdec, "
                       "Fcname, Flinktable, FlinkKey FROM fsysdata "
                       "ORDER BY KEY"));
    while (fields.next()) {
        // Unlike parse, this fills linkTable and linkKey.
        FieldDef f { fields.value(QStringLiteral("Ftable")).toString(),
            fields.value(QStringLiteral("Ffield")).toString(),
            fields.value(QStringLiteral("Ftype")).toString().toUpper(),
            fields.value(QStringLiteral("Flength")).toInt(),
            fields.value(QStringLiteral("Fdec")).toInt(),
            fields.value(QStringLiteral("Fcname")).toString(),
            fields.value(QStringLiteral("Flinktable")).toString(),
            fields.value(QStringLiteral("FlinkKey")).toString() };
        ownerOf(result.m_tables, f.table).fields << f;
    }
    return result;
}

void Dictionary::merge(const Dictionary &other)
{
    // A table of `other` matching one here only fills an empty caption or index list and appends
    // all its fields, duplicates included; an unmatched table is added whole.
    for (const TableDef &t : other.m_tables) {
        bool found = false;
        for (TableDef &mine : m_tables) {
            if (mine.table.compare(t.table, Qt::CaseInsensitive) == 0) {
                if (mine.caption.isEmpty())
                    mine.caption = t.caption;
                if (mine.indexes.isEmpty())
                    mine.indexes = t.indexes;
                mine.fields += t.fields;
                found = true;
                break;
            }
        }
        if (!found)
            m_tables << t;
    }
}

const TableDef *Dictionary::table(const QString &name) const
{
    for (const TableDef &t : m_tables)
        if (t.table.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString sqlTypeOf(const FieldDef &field)
{
    const QString t = field.type;
    // Codes are compared exactly, so an unconverted lower-case code falls through to TEXT.
    if (t == QLatin1String("+"))
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    if (t == QLatin1String("N") || t == QLatin1String("$"))
        return QStringLiteral("REAL");
    if (t == QLatin1String("I") || t == QLatin1String("S") || t == QLatin1String("L"))
        return QStringLiteral("INTEGER");
    if (t == QLatin1String("B") || t == QLatin1String("G"))
        return QStringLiteral("BLOB");
    return QStringLiteral("TEXT"); // A C D T M
}

QStringList createTableStatements(const TableDef &table, const QString &schema)
{
    // With schema "old", "old." goes before the table name and the index name, while the ON clause
    // names the table bare, as SQLite wants for an index in the same schema.
    const QString prefix = schema.isEmpty() ? QString() : schema + QLatin1Char('.');
    QStringList columns;
    for (const FieldDef &f : table.fields)
        columns << quotedName(f.field) + QLatin1Char(' ') + sqlTypeOf(f);
    QStringList statements;
    statements << QStringLiteral("CREATE TABLE %1%2 (%3)")
                      .arg(prefix, quotedName(table.table), columns.join(QStringLiteral(", ")));
    for (int i = 0; i < table.indexes.size(); ++i) {
        QString list = table.indexes.at(i);
        const bool unique = list.startsWith(QLatin1Char('!'));
        if (unique)
            list.remove(0, 1);
        QStringList parts;
        for (const QString &name : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            parts << quotedName(name.trimmed());
        // An entry with no field names, such as "!" or ";", makes no index.
        if (parts.isEmpty())
            continue;
        // Numbering follows list position even past a skipped entry: for {"!id", ";", "name"} on
        // book the indexes are book_Index1 (unique) and book_Index3.
        const QString indexName = table.table + QStringLiteral("_Index") + QString::number(i + 1);
        statements << QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
                          .arg(unique ? QStringLiteral("UNIQUE ") : QString(), prefix,
                              quotedName(indexName), quotedName(table.table),
                              parts.join(QStringLiteral(", ")));
    }
    return statements;
}

void createTable(QSqlDatabase db, const TableDef &table, const QString &schema)
{
    // A failing statement throws DbError and ends the loop there, leaving the table and any
    // earlier indexes made.
    for (const QString &sql : createTableStatements(table, schema))
        execSql(db, sql);
}

bool isDictionaryField(const Dictionary &dictionary, const QString &table, const QString &name)
{
    const TableDef *def = dictionary.table(table);
    // Both lookups are case-blind, so "BOOK" and "title" match "book" and "Title".
    return def && def->field(name);
}

} // namespace lectora
