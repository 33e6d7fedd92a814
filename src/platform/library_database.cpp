/*
 * Builds a new library database from the program's shipped data dictionary and start data, inside
 * one transaction. createLibraryDatabase creates every dictionary table except the two that live
 * outside it. It then fills the dictionary's own tables, fsysdata and fsysinde, from the table
 * definitions. Next it loads each shipped tab-separated start file through parseStartRows and
 * insertRows, stores the table password hash, and adds the lookup indexes. ensureLookupIndexes can
 * also run alone on an existing database, because it skips absent tables and only logs failures.
 */
#include "library_database.h"

#include "database_error.h"
#include "dictionary.h"
#include "sql_query.h"
#include "table_password.h"
#include "table_schema.h"
#include "transaction.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace lectora {

bool livesOutsideLibraryDatabase(const QString &table)
{
    return table.compare(QLatin1String("TSGLOGIN"), Qt::CaseInsensitive) == 0
        || table.compare(QLatin1String("Fsysusers"), Qt::CaseInsensitive) == 0;
}

// The first line that is neither empty nor a '#' comment gives the field names; every later line
// is one row. A row with fewer cells gets empty text for the missing fields, and cells past the
// header are dropped. So "A\tB" then "1" gives one row of "1" and "".
StartRows parseStartRows(const QString &table, const QString &text)
{
    StartRows result;
    result.table = table;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (result.fields.isEmpty()) {
            for (const QString &cell : cells)
                result.fields << cell.trimmed();
            continue;
        }
        QVariantList row;
        for (int i = 0; i < result.fields.size(); ++i) {
            QString cell = cells.value(i);
            // A two-character backslash-n in the file stands for a line break inside a cell, which
            // the line split would otherwise cut.
            cell.replace(QLatin1String("\\n"), QLatin1String("\n"));
            row << textValue(cell);
        }
        result.rows << row;
    }
    return result;
}

// Files go in name order, and each names its table by its complete base name: "TSG_TXM.tsv" fills
// TSG_TXM. A file that cannot be opened is passed over without a word.
QList<StartRows> shippedStartRows()
{
    QList<StartRows> result;
    const QDir dir(QStringLiteral(":/data/start"));
    const QStringList files = dir.entryList({ QStringLiteral("*.tsv") }, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            result << parseStartRows(
                QFileInfo(name).completeBaseName(), QString::fromUtf8(file.readAll()));
    }
    return result;
}

// Table and field names are double-quoted with embedded quotes doubled. The statement is prepared
// once and executed per row, and the first failing row throws DbError. An empty row list prepares
// nothing, so a table with only a header costs no statement.
void insertRows(QSqlDatabase db, const StartRows &rows)
{
    if (rows.rows.isEmpty())
        return;
    QStringList names;
    QStringList marks;
    for (const QString &field : rows.fields) {
        QString q = field;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        names << QLatin1Char('"') + q + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    QString table = rows.table;
    table.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const QString sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DbError(query.lastError());
    for (const QVariantList &row : rows.rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, row.at(i));
        if (!query.exec())
            throw DbError(query.lastError());
    }
}

// The alias is prefixed as given, so it must carry its own dot: "t." yields "(t.HSBJ IS NULL OR
// t.HSBJ = 0)".
QString openLoanSql(const QString &alias)
{
    return QStringLiteral("(%1HSBJ IS NULL OR %1HSBJ = 0)").arg(alias);
}

void ensureLookupIndexes(QSqlDatabase db)
{
    const struct
    {
        const char *table;
        const char *name;
        QString columns;
        QString where;
    } indexes[] = {
        { "TSG_TSLT", "TSG_TSLT_OpenByReader", QStringLiteral("ZJNO, TSFLH, HSBJ"), openLoanSql() },
        { "TSG_TSLT", "TSG_TSLT_OpenByBarcode", QStringLiteral("TXMBH COLLATE NOCASE, HSBJ"),
            openLoanSql() },
        { "TSG_TXM", "TSG_TXM_BarcodeNocase", QStringLiteral("TXMBH COLLATE NOCASE"), {} },
        // The holdings by class and price read from the index alone, already in the order
        // they are grouped in: no pass over the titles' rows and no sort.
        { "TSG_TSGC", "TSG_TSGC_ClassHoldings", QStringLiteral("FLH, HDFS, FBS"), {} },
    };
    for (const auto &index : indexes) {
        const QString table = QString::fromLatin1(index.table);
        // A table this database lacks gets no index instead of an error.
        if (!tableExists(db, table))
            continue;
        const QString sql
            = QStringLiteral("CREATE INDEX IF NOT EXISTS main.%1 ON %2 (%3)%4")
                  .arg(QString::fromLatin1(index.name), table, index.columns,
                      index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where);
        try {
            execSql(db, sql);
        } catch (const DbError &error) {
            // A library another program holds, or a read-only one, works on without
            // them (the lookups scan); the next open adds them. The log says which.
            qWarning().noquote() << QStringLiteral("lectora: 查找索引 %1 没有建立：%2")
                                        .arg(QString::fromLatin1(index.name), error.text());
        }
    }
}

void createLibraryDatabase(QSqlDatabase db, const QString &tablePassword)
{
    const Dictionary dictionary = Dictionary::shipped();
    Transaction transaction(db);
    const TableDef *fsysdata = dictionary.table(QStringLiteral("fsysdata"));
    const TableDef *fsysinde = dictionary.table(QStringLiteral("fsysinde"));
    // Without these two definitions the rows built below have no tables to go into.
    if (!fsysdata || !fsysinde)
        throw DbError(EngineError::NotFound, QStringLiteral("程序自带的数据字典不全。"));

    for (const TableDef &table : dictionary.tables())
        if (!livesOutsideLibraryDatabase(table.table))
            createTable(db, table);

    StartRows data { QStringLiteral("fsysdata"),
        { QStringLiteral("KEY"), QStringLiteral("Fsystem"), QStringLiteral("Ftable"),
            QStringLiteral("Ffield"), QStringLiteral("Ftype"), QStringLiteral("Flength"),
            QStringLiteral("Fdec"), QStringLiteral("Fcname"), QStringLiteral("Ffrequence") },
        {} };
    StartRows inde { QStringLiteral("fsysinde"),
        { QStringLiteral("Fsystem"), QStringLiteral("ftable"), QStringLiteral("fcname") }, {} };
    for (int i = 1; i <= 10; ++i)
        inde.fields << QStringLiteral("findex%1").arg(i);
    int key = 0;
    // Every dictionary table is described here, the ones created elsewhere too. KEY counts fields
    // across all tables from 1, so the third table's first field follows the last of the second.
    for (const TableDef &table : dictionary.tables()) {
        QVariantList row { QStringLiteral("TSG"), table.table, textValue(table.caption) };
        // value() pads the ten index slots with empty text when a table has fewer indexes.
        for (int i = 0; i < 10; ++i)
            row << textValue(table.indexes.value(i));
        inde.rows << row;
        for (const FieldDef &f : table.fields)
            data.rows << QVariantList { ++key, QStringLiteral("TSG"), f.table, f.field, f.type,
                f.length, f.decimals, textValue(f.caption), QStringLiteral("0") };
    }
    insertRows(db, data);
    insertRows(db, inde);
    for (const StartRows &rows : shippedStartRows())
        insertRows(db, rows);
    storeTablePasswordHash(db, tablePassword);
    // The indexes come after the start rows, so the rows are indexed in one pass at creation, not
    // once per insert.
    ensureLookupIndexes(db);
    transaction.commit();
}

} // namespace lectora
