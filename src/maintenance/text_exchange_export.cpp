#include "maintenance/data_exchange.h"
#include "maintenance/exchange_encoding.h"
#include "maintenance/exchange_log.h"
#include "maintenance/exchange_rows.h"
#include "maintenance/text_exchange_layout.h"

#include "platform/database_error.h"
#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/library_files.h"
#include "platform/safe_file.h"
#include "platform/sql_statement.h"
#include "platform/table_schema.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace lectora::maintenance {

namespace {

QString listOrder(const TableDef &table)
{
    QStringList order;
    for (const QString &field : primaryKeyFields(table))
        order << quotedName(field);
    order << QStringLiteral("rowid");
    return order.join(QStringLiteral(", "));
}

// How a slot's value is written, decided once for a table rather than on every row.
enum class SlotKind { Text, Integer, Float, Money, Date, Time, Logical };

SlotKind slotKindOf(const QString &type)
{
    if (isIntegerType(type))
        return SlotKind::Integer;
    if (type == QLatin1String("$"))
        return SlotKind::Money;
    if (isFloatType(type))
        return SlotKind::Float;
    if (type == QLatin1String("D"))
        return SlotKind::Date;
    if (type == QLatin1String("T"))
        return SlotKind::Time;
    if (type == QLatin1String("L"))
        return SlotKind::Logical;
    return SlotKind::Text;
}

// A sound date in the stored form "YYYY-MM-DD", which is its own text in the file.
bool isStoredDate(QByteArrayView bytes)
{
    if (bytes.size() != 10 || bytes[4] != '-' || bytes[7] != '-')
        return false;
    int digits[8];
    int n = 0;
    for (const int at : { 0, 1, 2, 3, 5, 6, 8, 9 }) {
        const char ch = bytes[at];
        if (ch < '0' || ch > '9')
            return false;
        digits[n++] = ch - '0';
    }
    return QDate::isValid(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
        digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
}

// The shortest text of up to 15 significant digits, as floatText() writes it, when it is
// plain decimal notation; false for the rest (exponents, a negative zero), which go the
// long way.
bool plainFloatText(double value, std::array<char, 32> &text, int &size)
{
    if (value == 0.0 && std::signbit(value))
        return false;
    const auto [end, error] = std::to_chars(
        text.data(), text.data() + text.size(), value, std::chars_format::general, 15);
    if (error != std::errc())
        return false;
    size = int(end - text.data());
    return std::find_if(text.data(), end, [](char ch) {
        return ch == 'e' || ch == 'n' || ch == 'i';
    }) == end;
}

// Appends the value of `column` of the current row in its slot where the engine holds it
// as the slot's text already (plain text, whole numbers, sound dates...): false, with
// nothing appended, for anything else, which is written the long way from the value as a
// query gives it.
bool appendPlainValue(
    QByteArray &line, const ExchangeSlot &slot, SlotKind kind, const SqlStatement &row, int column)
{
    auto plain = [&](QByteArrayView bytes) {
        if (bytes.size() > slot.width || !isAscii(bytes) || hasLineBreak(bytes))
            return false;
        line.append(bytes);
        line.append(slot.width - bytes.size(), ' ');
        return true;
    };
    std::array<char, 32> text;
    int size = 0;
    auto number = [&](double value) {
        return plainFloatText(value, text, size) && plain(QByteArrayView(text.data(), size));
    };
    using Storage = SqlStatement::Storage;
    const Storage storage = row.storage(column);
    const bool numeric = storage == Storage::Integer || storage == Storage::Real;
    if (storage == Storage::Null) {
        line.append(slot.width, ' ');
        return true;
    }
    switch (kind) {
    case SlotKind::Text:
    case SlotKind::Time:
        return storage == Storage::Text && plain(row.utf8(column));
    case SlotKind::Integer: {
        if (storage != Storage::Integer)
            return false;
        const auto end
            = std::to_chars(text.data(), text.data() + text.size(), row.integer(column)).ptr;
        return plain(QByteArrayView(text.data(), end - text.data()));
    }
    case SlotKind::Float:
        return numeric && number(row.real(column));
    case SlotKind::Money:
        return numeric && number(double(std::llround(row.real(column) * 100.0)) / 100.0);
    case SlotKind::Date:
        return storage == Storage::Text && isStoredDate(row.utf8(column))
            && plain(row.utf8(column));
    case SlotKind::Logical:
        return storage == Storage::Integer
            && plain(row.integer(column) != 0 ? QByteArrayView("TRUE") : QByteArrayView("FALSE"));
    }
    return false;
}

} // namespace

void DataExchange::appendSlot(
    QByteArray &line, const ExchangeSlot &slot, const QString &given, const QString &caption)
{
    QString value = given;
    if (value.contains(u'\n') || value.contains(u'\r')) {
        // A line break would end the record halfway: each is written as a blank, a byte as
        // it is, so the slots keep their places, and the value is named.
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        QString shown = given;
        shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
        m_lineBreaks << QStringLiteral("字段%1“%2”").arg(slot.field, shown);
    }
    if (value.size() <= slot.width && isAscii(value)) {
        // Most values: one byte a character, appended as they are.
        for (const QChar ch : value)
            line.append(char(ch.unicode()));
        line.append(slot.width - value.size(), ' ');
        return;
    }
    bool outside = false;
    QByteArray piece = m_encoding.encoded(value, &outside);
    if (outside)
        m_outsideGbk << QStringLiteral("字段%1“%2”含有GBK编码以外的字符%3")
                            .arg(slot.field, value, charactersOutsideGbk(value));
    if (piece.size() > slot.width) {
        // A value wider than its slot would shift every following slot.
        this->line(exchangeLogLine(caption, slot.field + QStringLiteral(" 超长已截断: ") + value));
        piece = m_encoding.encoded(gbkLeft(value, slot.width));
    }
    line += piece;
    line.append(slot.width - piece.size(), ' ');
}

QByteArray DataExchange::exchangeLine(
    const QList<ExchangeSlot> &layout, const QVariantList &values, const QString &caption)
{
    QByteArray bytes;
    bytes.reserve(layoutWidth(layout));
    for (int i = 0; i < layout.size(); ++i)
        appendSlot(bytes, layout.at(i), exchangeValueText(layout.at(i), values.value(i)), caption);
    return bytes;
}

void DataExchange::exportText(const QString &folder)
{
    for (const TableDef &table : exchangedTables()) {
        line(exchangeLogLine(table.caption, QStringLiteral("Start")));
        exportTable(table, QDir(folder).filePath(table.table + QStringLiteral(".txt")));
    }
}

// Writes the rows of `table` to `file` after the header, one line a record, in the
// table's order; the records (by their line in `path`) written with characters GBK cannot
// hold go to `outside`, those with line breaks to `breaks`. Throws DbError.
void DataExchange::writeTextRecords(QIODevice &file, const TableDef &table,
    const QList<ExchangeSlot> &layout, const QString &path, QStringList &outside,
    QStringList &breaks)
{
    QStringList columns;
    QList<SlotKind> kinds;
    for (const ExchangeSlot &slot : layout) {
        columns << quotedName(slot.field);
        kinds << slotKindOf(slot.type);
    }
    m_outsideGbk.clear();
    m_lineBreaks.clear();
    if (columns.isEmpty())
        return;
    qint64 records = 0;
    // One forward read of the table in its order; the lines go out in large writes.
    SqlStatement rows(m_db,
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
            .arg(columns.join(QStringLiteral(", ")), quotedName(table.table), listOrder(table)));
    rows.exec();
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray chunk;
    // Room for a last line and the converter's margin.
    chunk.reserve(kChunk + 4 * layoutWidth(layout) + 4096);
    while (rows.next()) {
        for (int i = 0; i < layout.size(); ++i) {
            const ExchangeSlot &slot = layout.at(i);
            if (appendPlainValue(chunk, slot, kinds.at(i), rows, i))
                continue;
            // Chinese text goes from the engine's bytes straight into GBK.
            const bool text = kinds.at(i) == SlotKind::Text || kinds.at(i) == SlotKind::Time;
            if (text && rows.storage(i) == SqlStatement::Storage::Text
                && m_encoding.appendGbk(chunk, rows.utf8(i), slot.width))
                continue;
            appendSlot(chunk, slot, exchangeValueText(slot, rows.value(i)), table.caption);
        }
        chunk.append("\r\n", 2);
        ++records;
        // The header is line 1.
        const auto note = [&](QStringList &notes, QStringList &values) {
            if (values.isEmpty())
                return;
            notes << QStringLiteral("%1的第%2行：%3")
                         .arg(path)
                         .arg(records + 1)
                         .arg(values.join(QStringLiteral("；")));
            values.clear();
        };
        note(outside, m_outsideGbk);
        note(breaks, m_lineBreaks);
        if (chunk.size() >= kChunk) {
            file.write(chunk);
            chunk.resize(0);
        }
    }
    file.write(chunk);
}

void DataExchange::exportTable(const TableDef &table, const QString &path)
{
    const QList<ExchangeSlot> layout = exchangeSlots(table);
    // The new file takes the old one's place only when every byte of it is on the disk.
    WholeFileWriter file(path);
    auto fail = [&](int error) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(path, error, true)));
    };
    if (const int error = file.open()) {
        fail(error);
        return;
    }
    giveLibraryMode(file.handle(), path);
    // Records written with characters GBK cannot hold, and with line breaks, as the log
    // names them.
    QStringList outside;
    QStringList breaks;
    try {
        QIODevice &device = file.device();
        device.write(toGbk(exchangeHeader(layout)) + "\r\n");
        writeTextRecords(device, table, layout, path, outside, breaks);
    } catch (const DbError &) {
        // The old file stays; the rows could not all be read.
        file.cancel();
        throw;
    }
    if (const int error = file.commit()) {
        fail(error);
        return;
    }
    // As many as a reader of the log reads; the count tells the rest.
    const auto name = [&](const QStringList &notes, const QString &each, const QString &all) {
        constexpr qsizetype kNamed = 100;
        for (qsizetype i = 0; i < notes.size() && i < kNamed; ++i)
            line(exchangeLogLine(table.caption, notes.at(i) + each));
        if (notes.size() > kNamed)
            line(exchangeLogLine(table.caption, all.arg(path).arg(notes.size())));
    };
    name(outside, QStringLiteral("，已按GB18030编码写出，只读GBK编码的系统读不出"),
        QStringLiteral("%1中共%2行含有GBK编码以外的字符，已按GB18030编码写出"));
    name(breaks, QStringLiteral("中的换行已写成空格（文件一行一条记录），导入时读作空格"),
        QStringLiteral("%1中共%2行的值含有换行，已写成空格"));
    line(exchangeLogLine(table.caption, QStringLiteral("Ok")));
}

} // namespace lectora::maintenance
