#include "maintenance/data_exchange.h"
#include "maintenance/exchange_encoding.h"
#include "maintenance/exchange_log.h"
#include "maintenance/exchange_rows.h"
#include "maintenance/exchange_values.h"
#include "maintenance/table_rebuild.h"
#include "maintenance/text_exchange_layout.h"

#include "platform/database_error.h"
#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/table_schema.h"
#include "platform/text_encoding.h"
#include "platform/text_lines.h"
#include "platform/transaction.h"

#include <QFile>

#include <cerrno>

namespace lectora::maintenance {

namespace {

// The bytes of a slot without the blanks that pad it; a blank is never part of a GBK
// character, so cutting them off before decoding keeps every character whole.
QByteArrayView slotBytes(const QByteArray &line, int at, int width)
{
    QByteArrayView bytes(line.constData() + at, width);
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    while (!bytes.isEmpty() && bytes.front() == ' ')
        bytes = bytes.sliced(1);
    return bytes;
}

} // namespace

bool DataExchange::mayEmptyUnexchanged(const TableDef &table)
{
    QStringList exchanged { QStringLiteral("Mey") };
    for (const ExchangeSlot &slot : exchangeSlots(table))
        exchanged << slot.field;
    QStringList unexchanged;
    for (const FieldDef &field : table.fields)
        if (!exchanged.contains(field.field, Qt::CaseInsensitive))
            unexchanged << field.field;
    const QStringList filled = filledFields(table, unexchanged);
    if (filled.isEmpty() || (m_confirmEmptying && m_confirmEmptying(table.caption, filled)))
        return true;
    line(exchangeLogLine(table.caption,
        QStringLiteral("未转换：保留%1中的数据，数据表未改动")
            .arg(filled.join(QStringLiteral("、")))));
    return false;
}

void DataExchange::importText(const QString &folder)
{
    forEachFile(folder, QStringLiteral(".txt"), QStringLiteral("Start"),
        [this](const TableDef &table, const QString &path) { importTextTable(table, path); });
}

namespace {

// Why bytes of a UTF-8 file are refused: "“…”中有不是UTF-8编码的字节", the characters
// that read and each byte that does not as "\xFF".
QString notUtf8Reason(QByteArrayView bytes)
{
    return QStringLiteral("“%1”中有不是UTF-8编码的字节").arg(utf8Shown(bytes).left(40));
}

} // namespace

void DataExchange::importTextTable(const TableDef &table, const QString &path)
{
    const QList<ExchangeSlot> layout = exchangeSlots(table);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return;
    }
    // The whole file is checked before the table is touched. Nothing of it is kept: the
    // rows are read again as they are written, so a file of any size fits in memory.
    m_encoding.setUtf8(false);
    if (!decideTextEncoding(table, file, path) || !checkTextFile(table, layout, file, path))
        return;
    if (!file.seek(0)) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return;
    }

    if (!mayEmptyUnexchanged(table))
        return;

    writeTextRows(table, layout, file, path);
}

// How the whole file is written (GBK as this program writes it, or UTF-8 as another
// program may), read through once; the file is left at its start. Where both readings are
// text the operator says which, and the log says what he chose. False, and logged, when
// the file cannot be read, is no text of either, or the operator reads it neither way.
bool DataExchange::decideTextEncoding(const TableDef &table, QFile &file, const QString &path)
{
    TextEncodingProbe probe;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 n = 0;
    while (!probe.settled() && (n = file.read(chunk.data(), chunk.size())) > 0)
        probe.add(QByteArrayView(chunk.constData(), n));
    if (n < 0 || !file.seek(0)) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return false;
    }
    const EncodingDecision decision = decideEncoding(path, probe, m_parent);
    if (!decision.encoding) {
        refuseFile(table, decision.refusal + QStringLiteral("，数据表未改动"));
        return false;
    }
    if (!decision.choice.isEmpty())
        line(exchangeLogLine(table.caption, decision.choice));
    m_encoding.setUtf8(decision.encoding == TextEncoding::Utf8);
    m_holdsChinese = decision.holdsChinese;
    if (m_encoding.isUtf8() && decision.choice.isEmpty())
        line(exchangeLogLine(
            table.caption, QStringLiteral("%1是UTF-8编码的文件，按UTF-8读入").arg(path)));
    return true;
}

namespace {

// The header line of a text file, without a byte-order mark (as Notepad writes one).
bool readHeader(TextLineReader &lines, QByteArray &header)
{
    if (!lines.next(header))
        return false;
    if (header.startsWith("\xEF\xBB\xBF"))
        header.remove(0, 3);
    return true;
}

// The line of the text file that each of `places` (sorted, 1 for the first row stored)
// came from: the rows went in from its records in order, all but those of the lines
// `notStored`, so nothing need be kept for the rows stored. A place the file does not reach
// (it changed) has line 0. False when the file cannot be read again.
bool linesOfPlaces(QFile &file, const std::vector<qint64> &notStored,
    const std::vector<qint64> &places, std::vector<qint64> &lines)
{
    lines.assign(places.size(), 0);
    if (!file.seek(0))
        return false;
    TextLineReader reader(file);
    QByteArray bytes;
    // The header is line 1.
    qint64 number = 1;
    qint64 place = 0;
    std::size_t skipped = 0;
    std::size_t found = 0;
    if (!readHeader(reader, bytes))
        return !reader.failed();
    while (found < places.size() && reader.next(bytes)) {
        ++number;
        if (bytes.isEmpty())
            continue;
        if (skipped < notStored.size() && notStored.at(skipped) == number) {
            ++skipped;
            continue;
        }
        if (++place == places.at(found))
            lines[found++] = number;
    }
    return !reader.failed();
}

// Why a header line is not the table's: the first slot whose name differs.
QString headerMismatch(const QList<ExchangeSlot> &layout, const QByteArray &header)
{
    const QByteArray expected = toGbk(exchangeHeader(layout));
    int at = 0;
    for (const ExchangeSlot &slot : layout) {
        const QByteArray want = expected.mid(at, slot.width);
        const QByteArray have = header.mid(at, slot.width);
        if (want != have)
            return QStringLiteral("第%1字节起应为字段%2，文件中是“%3”")
                .arg(at + 1)
                .arg(slot.field, fromGbk(have.trimmed()));
        at += slot.width;
    }
    return QStringLiteral("标题行长%1字节，应为%2字节").arg(header.size()).arg(expected.size());
}

} // namespace

// The header and every line of the file: the length, the GBK of each field. Tells what
// is wrong; true when the file may be loaded.
bool DataExchange::checkTextFile(
    const TableDef &table, const QList<ExchangeSlot> &layout, QFile &file, const QString &path)
{
    const int lineWidth = layoutWidth(layout);
    TextLineReader lines(file);
    QByteArray header;
    if (!readHeader(lines, header)) {
        refuseFile(table,
            lines.failed() ? fileFailureText(file, false, errno)
                           : QStringLiteral("文件是空的，没有标题行，数据表未改动"));
        return false;
    }
    if (header != toGbk(exchangeHeader(layout))) {
        refuseFile(table,
            QStringLiteral("文件的标题行与数据表的字段不符（%1），数据表未改动")
                .arg(headerMismatch(layout, header)));
        return false;
    }
    bool sound = true;
    // Every line after the header is a record: record n is line n + 1.
    int number = 1;
    ValueFailures failures(layout.size());
    // Slots of a UTF-8 file are cut by their bytes as well.
    QByteArray bytes;
    while (lines.next(bytes)) {
        ++number;
        if (bytes.isEmpty())
            continue;
        // A line of a GBK file is refused only where its GBK reading is no text (a byte
        // that starts no character, a character of the user-defined areas, one beyond
        // GB2312 in a file without Chinese text); the reason says when another program
        // wrote it in UTF-8, as its own bytes tell.
        const bool gbkText = m_encoding.isUtf8() || readsAsGbkText(bytes, m_holdsChinese);
        const bool utf8Line = !gbkText && unitEncoding(bytes) == TextEncoding::Utf8;
        if (bytes.size() != lineWidth) {
            line(exchangeLogLine(table.caption,
                QStringLiteral("Error: 第%1行的长度%2不是%3")
                    .arg(number)
                    .arg(bytes.size())
                    .arg(lineWidth)));
            sound = false;
            continue;
        }
        // Bytes that are not GBK would be stored as other characters, or as marks of
        // characters that cannot be read.
        int at = 0;
        for (int i = 0; i < layout.size(); ++i) {
            const QByteArrayView slot = slotBytes(bytes, at, layout.at(i).width);
            at += layout.at(i).width;
            const bool slotGbkText = gbkText || readsAsGbkText(slot, m_holdsChinese);
            if (utf8Line && !slotGbkText && slot.isValidUtf8())
                failures.add(i, number - 1,
                    QStringLiteral("“%1”是UTF-8编码，文件的其他行是GBK编码")
                        .arg(QString::fromUtf8(slot)));
            else if (!m_encoding.isText(slot))
                failures.add(i, number - 1,
                    m_encoding.isUtf8() ? notUtf8Reason(slot) : notGbkReason(slot.toByteArray()));
            else if (!slotGbkText)
                failures.add(i, number - 1, notGbkTextReason(slot));
        }
        failures.endRecord();
    }
    if (lines.failed()) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return false;
    }
    if (!sound) {
        line(exchangeLogLine(table.caption, QStringLiteral("Error: 文件有误，数据表未改动")));
        return false;
    }
    if (!failures.isEmpty()) {
        const QStringList lines = failures.lines(table.caption, path,
            [&layout](int i) { return QStringLiteral("字段") + layout.at(i).field; });
        for (const QString &text : lines)
            line(text);
        return false;
    }
    return true;
}

namespace {

// The blanks and controls QString::trimmed() takes off the ends of ASCII text.
bool isAsciiSpace(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

QByteArrayView trimmedAscii(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && isAsciiSpace(bytes.back()))
        bytes.chop(1);
    while (!bytes.isEmpty() && isAsciiSpace(bytes.front()))
        bytes = bytes.sliced(1);
    return bytes;
}

} // namespace

// Binds the values of the record `bytes` (a line of the layout's width) to `insert`: why
// each value its field cannot keep as written fails, or nothing when a slot is not text of
// the file's encoding (the file changed since it was checked).
std::optional<QStringList> DataExchange::bindTextRecord(
    SqlStatement &insert, const QList<ExchangeSlot> &layout, const QByteArray &bytes)
{
    int at = 0;
    QStringList failures;
    for (int i = 0; i < layout.size(); ++i) {
        const ExchangeSlot &slot = layout.at(i);
        const QByteArrayView piece = slotBytes(bytes, at, slot.width);
        at += slot.width;
        FieldConversion value;
        if (isAscii(piece)) {
            const QByteArrayView ascii = trimmedAscii(piece);
            // ASCII text is its own UTF-8, one byte a character in GBK too: text that fits
            // its field goes to the engine as the file has it, with no characters made on
            // the way. Anything else is judged as any other value.
            if (!ascii.isEmpty() && isTextType(slot.type)
                && (slot.length <= 0 || ascii.size() <= slot.length)) {
                insert.bindUtf8(i + 1, ascii);
                continue;
            }
            // So is a date in the stored form: it is stored as written.
            if (ascii.size() == 10 && slot.type == QLatin1String("D")
                && dateFromText(QString::fromLatin1(ascii)).isValid()) {
                insert.bindUtf8(i + 1, ascii);
                continue;
            }
            value = exchangeStoredValue(slot, QString::fromLatin1(ascii));
        } else {
            const std::optional<QString> text = m_encoding.decoded(piece);
            if (!text)
                return std::nullopt;
            // No character of a GBK file takes more bytes in GBK than it has in the file:
            // text whose bytes fit its field fits, without writing it out again to count.
            if (!m_encoding.isUtf8() && isTextType(slot.type)
                && (slot.length <= 0 || piece.size() <= slot.length)) {
                const QString trimmed = text->trimmed();
                insert.bind(i + 1, trimmed.isEmpty() ? QVariant() : QVariant(trimmed));
                continue;
            }
            value = exchangeStoredValue(slot, text->trimmed());
        }
        insert.bind(i + 1, value.value);
        if (!value.failure.isEmpty())
            failures << slot.field + value.failure;
    }
    return failures;
}

// Empties the table and writes the file's rows in one transaction; a row with a value its
// field cannot keep as written, or one the engine refuses, is logged with its line, field
// and why, and the others go in.
void DataExchange::writeTextRows(
    const TableDef &table, const QList<ExchangeSlot> &layout, QFile &file, const QString &path)
{
    const int lineWidth = layoutWidth(layout);
    QStringList fields;
    for (const ExchangeSlot &slot : layout)
        fields << slot.field;
    // The rows go in and the indexes are made again without going back to the disk for
    // pages just written, the keys sorted in pieces side by side.
    const LargeRebuildCache cache(m_db);
    const SorterThreads threads(m_db);
    Transaction transaction(m_db);
    const QList<QStringList> keys = uniqueKeys(m_db, table.table);
    IndexesAfterRows indexes(m_db, table.table);
    execSql(m_db, QStringLiteral("DELETE FROM %1").arg(quotedName(table.table)));
    SqlStatement insert(m_db, insertStatement(m_db, table.table, fields));
    const QString fileChanged = QStringLiteral("Error: 文件有误，数据表未改动");
    // The lines of the records refused: with them a stored row's line is found again from
    // its place among the rows, so the rows that go in cost no memory.
    std::vector<qint64> notStored;
    // The header is line 1.
    qint64 number = 1;
    qint64 stored = 0;
    TextLineReader lines(file);
    QByteArray bytes;
    if (!readHeader(lines, bytes)) {
        line(exchangeLogLine(table.caption, fileChanged));
        return;
    }
    while (lines.next(bytes)) {
        ++number;
        if (bytes.isEmpty())
            continue;
        // A line of another length, or bytes that are no text: the file changed since it
        // was checked, and the table keeps its rows.
        std::optional<QStringList> failures;
        if (bytes.size() == lineWidth)
            failures = bindTextRecord(insert, layout, bytes);
        if (!failures) {
            line(exchangeLogLine(table.caption, fileChanged));
            return;
        }
        QString refusal;
        if (failures->isEmpty() && !storeRow(insert, refusal))
            *failures << QStringLiteral("数据表不接受这条记录（%1）").arg(refusal);
        if (failures->isEmpty()) {
            ++stored;
            continue;
        }
        notStored.push_back(number);
        line(exchangeLogLine(table.caption,
            QStringLiteral("Error：第%1行 %2")
                .arg(number)
                .arg(failures->join(QStringLiteral("；")))));
    }
    if (lines.failed()) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return;
    }
    const std::optional<qint64> cancelled
        = remakeIndexes(table, indexes, keys, file, path, notStored);
    if (!cancelled)
        return;
    stored -= *cancelled;
    const qint64 refusedRows = qint64(notStored.size()) + *cancelled;
    transaction.commit();
    if (refusedRows > 0)
        line(exchangeLogLine(table.caption,
            QStringLiteral("Error：%1中共%2条记录未能存入，已存入%3条")
                .arg(path)
                .arg(refusedRows)
                .arg(stored)));
    line(exchangeLogLine(table.caption, QStringLiteral("Ok")));
}

// The keys are checked as the indexes are made again, in one sort each, rather than row by
// row: a key the file holds twice keeps its first line, and the later ones are cancelled
// as any record the table refuses.
std::optional<qint64> DataExchange::remakeIndexes(const TableDef &table, IndexesAfterRows &indexes,
    const QList<QStringList> &keys, QFile &file, const QString &path,
    const std::vector<qint64> &notStored)
{
    try {
        indexes.remake();
        return 0;
    } catch (const DbError &error) {
        if (!isRefusedRow(error.sqliteCode()))
            throw;
        const std::optional<qint64> cancelled
            = cancelDuplicateKeys(table, file, path, keys, notStored);
        if (cancelled == 0)
            throw;
        if (cancelled)
            indexes.remake();
        return cancelled;
    }
}

namespace {

// A later row of a key the file holds twice: its place and that of the key's first row
// among the rows as they were stored (1 for the first), and the key as the log shows it.
struct Duplicate
{
    qint64 place = 0;
    qint64 firstPlace = 0;
    QString key;
};

// How many of `sorted` are below `value`.
qint64 countBelow(const std::vector<qint64> &sorted, qint64 value)
{
    return std::lower_bound(sorted.cbegin(), sorted.cend(), value) - sorted.cbegin();
}

// Deletes the later rows of `key` (the columns of a unique index) from `table`, adding each
// to `duplicates`. Rows are appended in the file's order, so a row's place among those
// stored is its rank by rowid, counting the rows `cancelled` before (rowids, sorted), which
// take the rows deleted now.
void cancelLaterRows(QSqlDatabase db, const QString &table, const QStringList &key,
    std::vector<Duplicate> &duplicates, std::vector<qint64> &cancelled)
{
    QStringList columns;
    QStringList present;
    for (const QString &column : key) {
        columns << quotedName(column);
        present << quotedName(column) + QStringLiteral(" IS NOT NULL");
    }
    const QString list = columns.join(QStringLiteral(", "));
    // Every row but the first of each key; a key with a null part is no duplicate.
    QSqlQuery later = execSql(db,
        QStringLiteral(
            "SELECT exchange_row, exchange_place, exchange_first_row, exchange_first_place, %1 "
            "FROM (SELECT exchange_row, exchange_place, %1, "
            "MIN(exchange_row) OVER (PARTITION BY %1) AS exchange_first_row, "
            "MIN(exchange_place) OVER (PARTITION BY %1) AS exchange_first_place "
            "FROM (SELECT rowid AS exchange_row, ROW_NUMBER() OVER (ORDER BY rowid) "
            "AS exchange_place, %1 FROM %2) WHERE %3) "
            "WHERE exchange_row <> exchange_first_row ORDER BY exchange_row")
            .arg(list, quotedName(table), present.join(QStringLiteral(" AND "))));
    std::vector<qint64> rows;
    while (later.next()) {
        QVariantList values;
        for (const QString &column : key)
            values << later.value(column);
        const qint64 row = later.value(QStringLiteral("exchange_row")).toLongLong();
        const qint64 first = later.value(QStringLiteral("exchange_first_row")).toLongLong();
        rows.push_back(row);
        duplicates.push_back({ later.value(QStringLiteral("exchange_place")).toLongLong()
                + countBelow(cancelled, row),
            later.value(QStringLiteral("exchange_first_place")).toLongLong()
                + countBelow(cancelled, first),
            keyText(key, values) });
    }
    later = QSqlQuery();
    for (const qint64 row : rows)
        execSql(
            db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quotedName(table)), { row });
    cancelled.insert(cancelled.end(), rows.cbegin(), rows.cend());
    std::sort(cancelled.begin(), cancelled.end());
}

} // namespace

std::optional<qint64> DataExchange::cancelDuplicateKeys(const TableDef &table, QFile &file,
    const QString &path, const QList<QStringList> &keys, const std::vector<qint64> &notStored)
{
    std::vector<Duplicate> duplicates;
    std::vector<qint64> cancelled;
    for (const QStringList &key : keys)
        cancelLaterRows(m_db, table.table, key, duplicates, cancelled);
    std::vector<qint64> places;
    for (const Duplicate &duplicate : duplicates) {
        places.push_back(duplicate.place);
        places.push_back(duplicate.firstPlace);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::vector<qint64> lines;
    if (!linesOfPlaces(file, notStored, places, lines)) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return std::nullopt;
    }
    if (std::find(lines.cbegin(), lines.cend(), 0) != lines.cend()) {
        // The file changed since its rows went in: the table keeps its rows.
        line(exchangeLogLine(table.caption, QStringLiteral("Error: 文件有误，数据表未改动")));
        return std::nullopt;
    }
    const auto lineOf = [&](qint64 place) { return lines.at(countBelow(places, place)); };
    for (const Duplicate &duplicate : duplicates)
        line(exchangeLogLine(table.caption,
            QStringLiteral("Error：%1的第%2行：%3与第%4行重复，这条记录未存入")
                .arg(path)
                .arg(lineOf(duplicate.place))
                .arg(duplicate.key)
                .arg(lineOf(duplicate.firstPlace))));
    return qint64(duplicates.size());
}

} // namespace lectora::maintenance
