/*
 * Builds a dBASE III table file in memory from one SQLite table. dbfColumns turns the dictionary's
 * field types into fixed-width dBASE columns. dbaseTableFile selects those columns in rowid order,
 * and cellBytes formats each value into exactly its column's width. The file is a 32-byte header,
 * one 32-byte descriptor per column, a 0x0D terminator, the records and a 0x1A end mark. The
 * header's record length and header size are summed from the same column list that cellBytes pads
 * to, so the two must agree.
 */
#include "maintenance/dbase_writer.h"

#include "platform/gbk.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"

#include <QSqlQuery>
#include <QtEndian>

namespace lectora::maintenance {

namespace {

// One dBASE column: its name, its one-letter dBASE type, its byte width and its count of digits
// after the point.
struct DbfColumn
{
    QString field;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

// Any field named Mey (in any case) is skipped, and so is any type code not matched below, such as
// memo or picture fields. Text widths are clamped to 1..254, so a length of 300 becomes 254 and a
// length of 0 becomes 1.
QList<DbfColumn> dbfColumns(const TableDef &table)
{
    QList<DbfColumn> columns;
    for (const FieldDef &f : table.fields) {
        const QString t = f.type.toUpper();
        if (f.field.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0)
            continue;
        if (t == QLatin1String("A") || t == QLatin1String("C"))
            columns << DbfColumn { f.field, 'C', std::clamp(f.length, 1, 254), 0 };
        else if (t == QLatin1String("T"))
            columns << DbfColumn { f.field, 'C', 8, 0 };
        else if (t == QLatin1String("N"))
            columns << DbfColumn { f.field, 'N', 20, 4 };
        else if (t == QLatin1String("$"))
            columns << DbfColumn { f.field, 'N', 15, 2 };
        else if (t == QLatin1String("I") || t == QLatin1String("+"))
            columns << DbfColumn { f.field, 'N', 11, 0 };
        else if (t == QLatin1String("S"))
            columns << DbfColumn { f.field, 'N', 6, 0 };
        else if (t == QLatin1String("D"))
            columns << DbfColumn { f.field, 'D', 8, 0 };
        else if (t == QLatin1String("L"))
            columns << DbfColumn { f.field, 'L', 1, 0 };
    }
    return columns;
}

// A null value leaves the text empty, so the cell becomes all blanks, except for a logical cell.
QByteArray cellBytes(const DbfColumn &column, const QVariant &value)
{
    QByteArray text;
    if (!value.isNull()) {
        switch (column.type) {
        case 'C':
            text = toGbk(gbkLeft(value.toString(), column.length));
            break;
        case 'N':
            // For example, 1234.5 in an N column of width 15 with 2 decimals gives "1234.50",
            // right-justified to 15 bytes.
            text = QByteArray::number(value.toDouble(), 'f', column.decimals);
            if (text.size() > column.length)
                text.clear(); // no room: left blank, which reads as no value
            text = text.rightJustified(column.length, ' ');
            break;
        case 'D': {
            const QDate date = dateFromField(value);
            if (date.isValid())
                text = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            break;
        }
        case 'L':
            text = value.toBool() ? "T" : "F";
            break;
        }
    }
    // A logical with no value is written as "?", dBASE's mark for an unknown logical, instead of
    // blanks.
    if (column.type == 'L' && text.isEmpty())
        text = "?";
    // Padding with truncation makes every cell exactly column.length bytes, so each record has the
    // length written in the header. An invalid date, for example, becomes 8 blanks.
    return text.leftJustified(column.length, ' ', true);
}

void putDbf16(QByteArray &out, int value)
{
    // The value is written as 16 bits, least significant byte first; anything above 65535 keeps
    // only its low 16 bits.
    const quint16 le = qToLittleEndian(quint16(value));
    out.append(reinterpret_cast<const char *>(&le), 2);
}

} // namespace

QByteArray dbaseTableFile(QSqlDatabase db, const TableDef &table, const QDate &today)
{
    const QList<DbfColumn> columns = dbfColumns(table);
    const TableColumns present(db, table.table);
    QStringList selected;
    for (const DbfColumn &c : columns)
        selected << (present.contains(c.field) ? present.quoted(c.field) : QStringLiteral("NULL"));
    // The extra byte is each record's leading deletion flag.
    int recordLength = 1;
    for (const DbfColumn &c : columns)
        recordLength += c.length;

    QByteArray records;
    quint32 count = 0;
    // With no columns there is nothing to select, so no query runs and the file has zero records.
    if (!columns.isEmpty()) {
        QSqlQuery rows = execSql(db,
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                .arg(selected.join(QStringLiteral(", ")), quotedName(table.table)));
        while (rows.next()) {
            records += ' '; // not deleted
            for (int i = 0; i < columns.size(); ++i)
                records += cellBytes(columns.at(i), rows.value(i));
            ++count;
        }
    }

    QByteArray file;
    file += char(0x03); // dBASE III without memo
    // The year is stored as years since 1900; a year before 1900 gives 0.
    file += char(std::max(today.year() - 1900, 0));
    file += char(today.month());
    file += char(today.day());
    const quint32 le = qToLittleEndian(count);
    file.append(reinterpret_cast<const char *>(&le), 4);
    // Header length is the 32-byte header, 32 bytes per column and the one terminator byte; for 3
    // columns that is 32 + 96 + 1 = 129.
    putDbf16(file, 32 + 32 * int(columns.size()) + 1);
    putDbf16(file, recordLength);
    QByteArray reserved(20, '\0');
    // The reserved block covers header offsets 12 to 31, so index 17 is header byte 29.
    reserved[29 - 12] = char(0x7A); // code page 936 (GBK)
    file += reserved;
    for (const DbfColumn &c : columns) {
        // Field names are upper-cased, cut to 10 bytes and zero-filled to the 11-byte name slot.
        QByteArray name = c.field.toUpper().toLatin1().left(10);
        name.append(11 - name.size(), '\0');
        file += name;
        file += c.type;
        // Four zero bytes fill the descriptor's field address; the 14 zero bytes after the width
        // and decimals fill the rest of the 32 bytes.
        file += QByteArray(4, '\0');
        file += char(c.length);
        file += char(c.decimals);
        file += QByteArray(14, '\0');
    }
    file += char(0x0D);
    file += records;
    file += char(0x1A);
    return file;
}

} // namespace lectora::maintenance
