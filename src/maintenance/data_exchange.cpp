#include "maintenance/data_exchange.h"

#include "maintenance/backup_set.h"
#include "maintenance/dbase_table.h"
#include "maintenance/table_rebuild.h"
#include "platform/database_error.h"
#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/library_files.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/table_schema.h"
#include "platform/text_encoding.h"
#include "platform/text_lines.h"
#include "platform/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace lectora::maintenance {

namespace {

const QString kSeparator = QStringLiteral("--------");

bool isTextType(const QString &type)
{
    return type == QLatin1String("A") || type == QLatin1String("C");
}

bool isIntegerType(const QString &type)
{
    return type == QLatin1String("S") || type == QLatin1String("I") || type == QLatin1String("+");
}

bool isFloatType(const QString &type)
{
    return type == QLatin1String("N") || type == QLatin1String("$");
}

bool isDateType(const QString &type)
{
    return type == QLatin1String("D") || type == QLatin1String("T");
}

// Shortest decimal text of up to 15 significant digits.
QString floatText(double value)
{
    return QString::number(value, 'g', 15);
}

// A slot's text as a date (with an optional time, which a date column does not keep).
QVariant dateValue(const QString &type, const QString &text, bool *ok)
{
    if (type == QLatin1String("T")) {
        const QTime time
            = QTime::fromString(text.section(QLatin1Char(' '), -1), QStringLiteral("HH:mm:ss"));
        *ok = time.isValid();
        return time.toString(QStringLiteral("HH:mm:ss"));
    }
    const QDate date = dateFromText(text.left(10));
    *ok = date.isValid()
        && (text.size() == 10
            || (text.at(10) == QLatin1Char(' ')
                && QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss")).isValid()));
    return dateToField(date);
}

QString listOrder(const TableDef &table)
{
    QStringList order;
    if (!table.indexes.isEmpty()) {
        QString primary = table.indexes.first();
        if (primary.startsWith(QLatin1Char('!')))
            primary.remove(0, 1);
        for (const QString &field : primary.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (const FieldDef *def = table.field(field.trimmed()))
                order << quotedName(def->field);
    }
    order << QStringLiteral("rowid");
    return order.join(QStringLiteral(", "));
}

int layoutWidth(const QList<ExchangeSlot> &layout)
{
    int width = 0;
    for (const ExchangeSlot &slot : layout)
        width += slot.width;
    return width;
}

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

bool isAscii(QStringView text)
{
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

using lectora::isAscii;

bool hasLineBreak(QByteArrayView bytes)
{
    return bytes.contains('\n') || bytes.contains('\r');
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

// SQLite's primary result codes that matter here.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteFull = 13;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteMismatch = 20;

} // namespace

bool isRefusedRow(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == kSqliteConstraint || primary == kSqliteMismatch;
}

QString storageFailureText(const DbError &error)
{
    switch (error.sqliteCode() & 0xff) {
    case kSqliteFull:
        return QStringLiteral("磁盘已满，数据未能写入，数据表保持原样。请腾出磁盘空间后重做。");
    case kSqliteIoError:
        return QStringLiteral("读写磁盘出错，数据未能写入，数据表保持原样。");
    case kSqliteBusy:
    case kSqliteLocked:
        return QStringLiteral("数据库正被其他程序占用，数据未能写入，数据表保持原样。");
    default:
        return QStringLiteral("数据库出错（%1），数据未能写入，数据表保持原样。").arg(error.text());
    }
}

QString insertStatement(const QString &table, const QStringList &fields)
{
    QStringList columns;
    for (const QString &field : fields)
        columns << quotedName(field);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quotedName(table), columns.join(QStringLiteral(", ")),
            QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

namespace {

bool isWholeNumber(const QVariant &value)
{
    const int id = value.typeId();
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt
        || id == QMetaType::ULongLong;
}

bool isNumber(const QVariant &value)
{
    return isWholeNumber(value) || value.typeId() == QMetaType::Double;
}

// A read value as text, as it came: numbers in their shortest exact form, dates in the
// library's form.
QString valueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return value.toString();
    }
}

// A value as a log line shows it: quoted, a long one cut short.
QString shownValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("二进制数据");
    const QString text = valueText(value);
    return QStringLiteral("“%1”").arg(
        text.size() > 40 ? text.left(40) + QStringLiteral("…") : text);
}

FieldConversion refused(const QString &why)
{
    return { QVariant(), why };
}

FieldConversion storedText(const FieldDef &field, const QVariant &value, bool memo)
{
    if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::QByteArray)
        return refused(shownValue(value) + QStringLiteral("不能存入字符字段"));
    const QString text = valueText(value);
    if (!memo && field.length > 0 && gbkLength(text) > field.length)
        return refused(
            shownValue(value) + QStringLiteral("超过字段的长度%1字节").arg(field.length));
    return { textValue(text), {} };
}

FieldConversion storedInteger(const QString &type, const QVariant &value)
{
    qlonglong number = 0;
    bool ok = false;
    if (isWholeNumber(value)) {
        number = value.toLongLong(&ok);
    } else if (value.typeId() == QMetaType::Double) {
        const double real = value.toDouble();
        ok = std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e15;
        number = ok ? qlonglong(real) : 0;
    } else if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toLongLong(&ok);
    }
    if (!ok)
        return refused(shownValue(value) + QStringLiteral("不是整数"));
    // A 16-bit or 32-bit field: a larger number would be read back as another one.
    const bool small = type == QLatin1String("S");
    const qlonglong limit = small ? 32767 : 2147483647;
    if (number > limit || number < -limit - 1)
        return refused(shownValue(value)
            + (small ? QStringLiteral("超出短整数的范围") : QStringLiteral("超出整数的范围")));
    return { number, {} };
}

FieldConversion storedFloat(const QVariant &value)
{
    double number = 0;
    bool ok = false;
    if (isWholeNumber(value)) {
        const qlonglong whole = value.toLongLong();
        number = double(whole);
        // Beyond 2^53 a double holds only every other whole number.
        ok = qlonglong(number) == whole;
    } else if (value.typeId() == QMetaType::Double) {
        number = value.toDouble();
        ok = true;
    } else if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return refused(shownValue(value) + QStringLiteral("不是数字"));
    return { number, {} };
}

FieldConversion storedMoney(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        // Text is judged digit by digit: as a double "1.005" would pass for 1.00 or 1.01.
        const QString text = value.toString().trimmed();
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const QStringView below = point < 0 ? QStringView() : QStringView(text).mid(point + 3);
        const std::optional<qint64> fen = parseMoneyFen(text);
        if (!fen)
            return refused(shownValue(value) + QStringLiteral("不是数字"));
        if (std::any_of(below.begin(), below.end(), [](QChar ch) { return ch != u'0'; }))
            return refused(shownValue(value) + QStringLiteral("不是精确到分的金额"));
        return { fenToField(*fen), {} };
    }
    const FieldConversion number = storedFloat(value);
    if (!number.failure.isEmpty())
        return number;
    const double fen = number.value.toDouble() * 100.0;
    const double rounded = std::round(fen);
    // Amounts are kept to the fen: a smaller part would be rounded away.
    if (std::fabs(fen - rounded) > 1e-6 || std::fabs(rounded) > 9.0e15)
        return refused(shownValue(value) + QStringLiteral("不是精确到分的金额"));
    return { fenToField(qint64(rounded)), {} };
}

FieldConversion storedDate(const QVariant &value)
{
    QDate date;
    if (value.typeId() == QMetaType::QDate) {
        date = value.toDate();
    } else if (value.typeId() == QMetaType::QDateTime) {
        if (value.toDateTime().time() != QTime(0, 0))
            return refused(shownValue(value) + QStringLiteral("带有时刻，日期字段不存时刻"));
        date = value.toDateTime().date();
    } else if (value.typeId() == QMetaType::QString) {
        date = dateFromText(value.toString());
    }
    if (!date.isValid())
        return refused(shownValue(value) + QStringLiteral("不是日期（YYYY-MM-DD）"));
    return { dateToField(date), {} };
}

FieldConversion storedTime(const QVariant &value)
{
    QTime time;
    if (value.typeId() == QMetaType::QTime)
        time = value.toTime();
    else if (value.typeId() == QMetaType::QString)
        time = QTime::fromString(value.toString().trimmed(), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return refused(shownValue(value) + QStringLiteral("不是时刻（HH:MM:SS）"));
    return { time.toString(QStringLiteral("HH:mm:ss")), {} };
}

FieldConversion storedLogical(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return { int(value.toBool()), {} };
    if (isNumber(value) && (value.toDouble() == 0.0 || value.toDouble() == 1.0))
        return { int(value.toDouble()), {} };
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return { QVariant(QMetaType::fromType<int>()), {} };
        if (text.size() == 1 && QStringLiteral("TtYy").contains(text))
            return { 1, {} };
        if (text.size() == 1 && QStringLiteral("FfNn").contains(text))
            return { 0, {} };
    }
    return refused(shownValue(value) + QStringLiteral("不是逻辑值（T、F、Y、N）"));
}

} // namespace

FieldConversion storedFieldValue(const FieldDef &field, const QVariant &value)
{
    if (value.isNull())
        return { value, {} };
    const QString type = field.type.toUpper();
    if (value.metaType() == QMetaType::fromType<WrittenNumber>()) {
        const WrittenNumber number = value.value<WrittenNumber>();
        if (isTextType(type) || type == QLatin1String("M"))
            return storedText(field, number.digits, type == QLatin1String("M"));
        if (!number.failure.isEmpty())
            return refused(number.failure);
        return storedFieldValue(field, number.number);
    }
    if (isTextType(type) || type == QLatin1String("M"))
        return storedText(field, value, type == QLatin1String("M"));
    if (isIntegerType(type))
        return storedInteger(type, value);
    if (type == QLatin1String("$"))
        return storedMoney(value);
    if (type == QLatin1String("N"))
        return storedFloat(value);
    if (type == QLatin1String("D"))
        return storedDate(value);
    if (type == QLatin1String("T"))
        return storedTime(value);
    if (type == QLatin1String("L"))
        return storedLogical(value);
    if ((type == QLatin1String("B") || type == QLatin1String("G"))
        && value.typeId() != QMetaType::QByteArray)
        return refused(shownValue(value) + QStringLiteral("不能存入二进制字段"));
    return { value, {} };
}

QVariant dbaseValue(const DbfTable &table, int row, int column, QString *failure)
{
    if (!table.fields().at(column).isNumber())
        return table.value(row, column, failure);
    const QVariant digits = table.numberText(row, column, failure);
    if (digits.isNull())
        return {};
    WrittenNumber number;
    number.digits = digits.toString();
    number.number = table.value(row, column, &number.failure);
    return QVariant::fromValue(number);
}

QList<ExchangeSlot> exchangeSlots(const TableDef &table)
{
    QList<ExchangeSlot> layout;
    for (const FieldDef &field : table.fields) {
        if (field.field.toUpper() == QLatin1String("MEY"))
            continue;
        ExchangeSlot slot;
        slot.field = field.field;
        slot.type = field.type.toUpper();
        slot.length = field.length;
        if (isTextType(slot.type))
            slot.width = field.length + 1;
        else if (slot.type == QLatin1String("S"))
            slot.width = 4;
        else if (slot.type == QLatin1String("I") || slot.type == QLatin1String("+"))
            slot.width = 8;
        else if (isFloatType(slot.type))
            slot.width = 16;
        else if (isDateType(slot.type))
            slot.width = 20;
        else if (slot.type == QLatin1String("L"))
            slot.width = 6;
        else
            continue; // memo, binary and graphic fields are not exchanged
        layout << slot;
    }
    return layout;
}

QString exchangeHeader(const QList<ExchangeSlot> &layout)
{
    QString header;
    for (const ExchangeSlot &slot : layout) {
        QString name = slot.field;
        if (name.size() >= slot.width)
            name = name.left(slot.width - 1);
        header += gbkPadRight(name, slot.width);
    }
    return header;
}

QString exchangeValueText(const ExchangeSlot &slot, const QVariant &value)
{
    if (value.isNull())
        return {};
    if (isTextType(slot.type))
        return value.toString();
    if (isIntegerType(slot.type))
        return QString::number(value.toLongLong());
    if (slot.type == QLatin1String("$"))
        return floatText(double(fenFromField(value)) / 100.0);
    if (isFloatType(slot.type))
        return floatText(value.toDouble());
    if (slot.type == QLatin1String("D")) {
        // Stored dates carry no time; a date-time kept as text shows its time unless
        // it is midnight.
        const QString text = value.toString();
        // Stored as written: a sound date in the fixed form is its own text.
        if (text.size() == 10 && text.at(4) == u'-' && text.at(7) == u'-' && !text.at(0).isSpace()
            && !text.at(9).isSpace())
            return dateFromText(text).isValid() ? text : QString();
        if (text.size() > 10) {
            const QDateTime stamp = QDateTime::fromString(text, Qt::ISODate);
            if (stamp.isValid() && stamp.time() != QTime(0, 0))
                return dateText(stamp.date()) + QLatin1Char(' ')
                    + stamp.time().toString(QStringLiteral("HH:mm:ss"));
        }
        return dateText(dateFromField(value));
    }
    if (slot.type == QLatin1String("T"))
        return value.toString();
    if (slot.type == QLatin1String("L"))
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return value.toString();
}

FieldConversion exchangeStoredValue(const ExchangeSlot &slot, const QString &text)
{
    if (text.isEmpty())
        return {};
    if (isTextType(slot.type)) {
        // The slot is a byte wider than the field: a value that fills it would not fit.
        if (slot.length > 0 && gbkLength(text) > slot.length)
            return refused(
                shownValue(text) + QStringLiteral("超过字段的长度%1字节").arg(slot.length));
        return { text, {} };
    }
    if (isIntegerType(slot.type))
        return storedInteger(slot.type, text);
    if (slot.type == QLatin1String("$"))
        return storedMoney(text);
    if (isFloatType(slot.type))
        return storedFloat(text);
    if (isDateType(slot.type)) {
        bool ok = false;
        const QVariant value = dateValue(slot.type, text, &ok);
        if (!ok)
            return refused(shownValue(text)
                + (slot.type == QLatin1String("T") ? QStringLiteral("不是时刻")
                                                   : QStringLiteral("不是日期")));
        return { value, {} };
    }
    if (slot.type == QLatin1String("L")) {
        // A flag is read as written or refused: "X" or "YES" taken for false would store
        // the opposite of what the other system meant, with no word in the log.
        const QString upper = text.toUpper();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("YES")
            || upper == QLatin1String("1"))
            return { 1, {} };
        if (upper == QLatin1String("FALSE") || upper == QLatin1String("NO")
            || upper == QLatin1String("0"))
            return { 0, {} };
        return storedLogical(text);
    }
    return { text, {} };
}

QString exchangeLogLine(const QString &caption, const QString &word)
{
    return caption + kSeparator + word;
}

DataExchange::DataExchange(QSqlDatabase db)
    : m_db(std::move(db))
{ }

void DataExchange::line(const QString &text)
{
    m_log << text;
    if (m_line)
        m_line(text);
}

QList<TableDef> DataExchange::exchangedTables() const
{
    QList<TableDef> tables;
    const Dictionary dictionary = Dictionary::fromDatabase(m_db);
    // The tables of the table list, in its order; field rows of a table it does not list
    // make no table of the exchange.
    const QStringList listed
        = stringColumn(m_db, QStringLiteral("SELECT ftable FROM fsysinde ORDER BY rowid"));
    QStringList seen;
    for (const QString &name : listed) {
        const TableDef *table = dictionary.table(name);
        if (!table || seen.contains(table->table.toUpper()))
            continue;
        seen << table->table.toUpper();
        if (tableExists(m_db, table->table))
            tables << *table;
    }
    return tables;
}

QStringEncoder &DataExchange::gbkEncoder()
{
    // An error stays with a converter after a reset, and a converter is never moved: its
    // engine keeps where its state is, and would count the next errors elsewhere.
    if (!m_encoder || m_encoder->hasError())
        m_encoder.emplace("GBK", QStringConverter::Flag::Stateless);
    m_encoder->resetState();
    return *m_encoder;
}

QByteArray DataExchange::encoded(const QString &text, bool *outsideGbk)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder &gbk = gbkEncoder();
    const QByteArray bytes = gbk.encode(text);
    if (!gbk.hasError())
        return bytes;
    // A character outside GBK: the platform's conversion writes it in GB18030.
    if (outsideGbk)
        *outsideGbk = true;
    return toGbk(text);
}

bool DataExchange::appendGbk(QByteArray &line, QByteArrayView utf8, int width)
{
    if (hasLineBreak(utf8))
        return false;
    // No text of more UTF-16 units than it has UTF-8 bytes.
    std::array<QChar, 512> wide;
    if (utf8.size() > qsizetype(wide.size()))
        return false;
    m_utf8.resetState();
    const QStringView text(wide.data(), m_utf8.appendToBuffer(wide.data(), utf8));
    if (m_utf8.hasError())
        return false;
    const qsizetype at = line.size();
    QStringEncoder &gbk = gbkEncoder();
    line.resize(at + gbk.requiredSpace(text.size()));
    const qsizetype written = gbk.appendToBuffer(line.data() + at, text) - (line.data() + at);
    if (gbk.hasError() || written > width) {
        line.resize(at);
        return false;
    }
    line.resize(at + written);
    line.append(width - written, ' ');
    return true;
}

std::optional<QString> DataExchange::decoded(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (!m_utf8Text)
        return m_gbk.decode(bytes);
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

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
    QByteArray piece = encoded(value, &outside);
    if (outside)
        m_outsideGbk << QStringLiteral("字段%1“%2”含有GBK编码以外的字符%3")
                            .arg(slot.field, value, charactersOutsideGbk(value));
    if (piece.size() > slot.width) {
        // A value wider than its slot would shift every following slot.
        this->line(exchangeLogLine(caption, slot.field + QStringLiteral(" 超长已截断: ") + value));
        piece = encoded(gbkLeft(value, slot.width));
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

void DataExchange::exportTable(const TableDef &table, const QString &path)
{
    const QList<ExchangeSlot> layout = exchangeSlots(table);
    // The new file takes the old one's place only when it is whole.
    QSaveFile file(path);
    auto fail = [&] {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, true, errno)));
    };
    if (!openLibrarySaveFile(file)) {
        fail();
        return;
    }
    QStringList columns;
    QList<SlotKind> kinds;
    for (const ExchangeSlot &slot : layout) {
        columns << quotedName(slot.field);
        kinds << slotKindOf(slot.type);
    }
    // Records written with characters GBK cannot hold, and with line breaks, as the log
    // names them.
    QStringList outside;
    QStringList breaks;
    qint64 records = 0;
    m_outsideGbk.clear();
    m_lineBreaks.clear();
    try {
        file.write(toGbk(exchangeHeader(layout)) + "\r\n");
        if (!columns.isEmpty()) {
            // One forward read of the table in its order; the lines go out in large writes.
            SqlStatement rows(m_db,
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(columns.join(QStringLiteral(", ")), quotedName(table.table),
                        listOrder(table)));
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
                    const bool text
                        = kinds.at(i) == SlotKind::Text || kinds.at(i) == SlotKind::Time;
                    if (text && rows.storage(i) == SqlStatement::Storage::Text
                        && appendGbk(chunk, rows.utf8(i), slot.width))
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
    } catch (const DbError &) {
        // The old file stays; the rows could not all be read.
        file.cancelWriting();
        throw;
    }
    if (!file.commit()) {
        fail();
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

void DataExchange::forEachFile(const QString &folder, const QString &suffix, const QString &start,
    const std::function<void(const TableDef &, const QString &)> &import)
{
    for (const TableDef &table : exchangedTables()) {
        const QString path = findFileCaseBlind(folder, table.table + suffix);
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
        if (scalar(m_db,
                QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1")
                    .arg(quotedName(table.table), quotedName(field.field)))
                .isValid())
            filled << field.field;
    }
    return filled;
}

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

bool DataExchange::storeRow(QSqlQuery &query)
{
    if (query.exec())
        return true;
    if (isRefusedRow(query.lastError().nativeErrorCode().toInt()))
        return false;
    // The engine has rolled the transaction back by itself (a full disk): nothing more
    // may go in, or the rest would be committed on their own.
    throw DbError(query.lastError());
}

namespace {

// The values of a file that do not convert, field by field (the first record, why, and how
// many records), and how many records hold any: a table is refilled only from a file
// without them.
class ValueFailures
{
public:
    explicit ValueFailures(qsizetype fields)
        : m_fields(fields)
    { }

    // Value `field` of `record` (1-based) does not convert, for `why`.
    void add(int field, qint64 record, const QString &why)
    {
        Field &failed = m_fields[field];
        if (failed.count++ == 0) {
            failed.first = record;
            failed.why = why;
        }
        m_inRecord = true;
    }
    // The record whose values were added is done.
    void endRecord()
    {
        m_failedRecords += m_inRecord;
        m_inRecord = false;
    }
    bool isEmpty() const { return m_failedRecords == 0; }

    // The log lines under `caption`: one per field, naming `path` and the field as `where`
    // names it, then the total.
    QStringList lines(
        const QString &caption, const QString &path, const std::function<QString(int)> &where) const
    {
        QStringList lines;
        for (int f = 0; f < m_fields.size(); ++f) {
            const Field &failed = m_fields.at(f);
            if (failed.count == 0)
                continue;
            lines << exchangeLogLine(caption,
                QStringLiteral("Error: %1的%2，第%3条记录：%4；共%5条记录不能转换")
                    .arg(path, where(f))
                    .arg(failed.first)
                    .arg(failed.why)
                    .arg(failed.count));
        }
        lines << exchangeLogLine(caption,
            QStringLiteral("Error: 共%1条记录有不能转换的值，数据表未改动").arg(m_failedRecords));
        return lines;
    }

private:
    struct Field
    {
        qint64 first = 0;
        QString why;
        int count = 0;
    };
    QList<Field> m_fields;
    qint64 m_failedRecords = 0;
    bool m_inRecord = false;
};

} // namespace

// Where each stored row came from: its line or record in the file, by its rowid, in the
// order the rows were stored (rowids only grow as rows are appended).
class RowSources
{
public:
    void add(qint64 rowid, qint64 number) { m_rows.push_back({ rowid, number }); }
    // 0 when the row is none of those added.
    qint64 numberOf(qint64 rowid) const
    {
        const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(),
            std::pair<qint64, qint64>(rowid, std::numeric_limits<qint64>::min()));
        return at != m_rows.cend() && at->first == rowid ? at->second : 0;
    }

private:
    std::vector<std::pair<qint64, qint64>> m_rows;
};

namespace {

// The columns of each unique index of `table` (those made from the dictionary, not the
// engine's own).
QList<QStringList> uniqueKeys(QSqlDatabase db, const QString &table)
{
    const QStringList names = stringColumn(db,
        QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 "
                       "AND origin = 'c' ORDER BY name"),
        { table });
    QList<QStringList> keys;
    for (const QString &name : names)
        keys << stringColumn(
            db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), { name });
    return keys;
}

// "关键字段ZJNO的值“0001”" (several fields and values joined with "、").
QString keyText(const QStringList &columns, const QVariantList &values)
{
    QStringList shown;
    for (const QVariant &value : values)
        shown << shownValue(value);
    return QStringLiteral("关键字段%1的值%2")
        .arg(columns.join(QStringLiteral("、")), shown.join(QStringLiteral("、")));
}

} // namespace

qint64 DataExchange::cancelDuplicateKeys(const TableDef &table, const QString &path,
    const QList<QStringList> &keys, const RowSources &sources)
{
    qint64 cancelled = 0;
    for (const QStringList &key : keys) {
        QStringList columns;
        QStringList present;
        for (const QString &column : key) {
            columns << quotedName(column);
            present << quotedName(column) + QStringLiteral(" IS NOT NULL");
        }
        const QString list = columns.join(QStringLiteral(", "));
        // Every row but the first of each key; a key with a null part is no duplicate.
        QSqlQuery later = execSql(m_db,
            QStringLiteral("SELECT r, first, %1 FROM (SELECT rowid AS r, %1, MIN(rowid) OVER "
                           "(PARTITION BY %1) AS first FROM %2 WHERE %3) WHERE r <> first "
                           "ORDER BY r")
                .arg(list, quotedName(table.table), present.join(QStringLiteral(" AND "))));
        QList<qint64> rows;
        while (later.next()) {
            QVariantList values;
            for (const QString &column : key)
                values << later.value(column);
            const qint64 row = later.value(QStringLiteral("r")).toLongLong();
            rows << row;
            line(exchangeLogLine(table.caption,
                QStringLiteral("Error：%1的第%2行：%3与第%4行重复，这条记录未存入")
                    .arg(path)
                    .arg(sources.numberOf(row))
                    .arg(keyText(key, values))
                    .arg(sources.numberOf(later.value(QStringLiteral("first")).toLongLong()))));
        }
        later = QSqlQuery();
        for (const qint64 row : std::as_const(rows))
            execSql(m_db,
                QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quotedName(table.table)),
                { row });
        cancelled += rows.size();
    }
    return cancelled;
}

QString DataExchange::dbaseDuplicateKey(const TableDef &table, const QString &path,
    const QStringList &fields, const QSqlQuery &refused, int record, const RowSources &sources)
{
    for (const QStringList &key : uniqueKeys(m_db, table.table)) {
        QStringList conditions;
        QVariantList values;
        for (const QString &column : key) {
            const auto found
                = std::find_if(fields.cbegin(), fields.cend(), [&](const QString &field) {
                      return field.compare(column, Qt::CaseInsensitive) == 0;
                  });
            const qsizetype at = found == fields.cend() ? -1 : found - fields.cbegin();
            if (at < 0 || refused.boundValue(int(at)).isNull())
                break;
            conditions << quotedName(column) + QStringLiteral(" = ?");
            values << refused.boundValue(int(at));
        }
        if (conditions.size() != key.size())
            continue;
        const QVariant first = scalar(m_db,
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 LIMIT 1")
                .arg(quotedName(table.table), conditions.join(QStringLiteral(" AND "))),
            values);
        if (first.isValid())
            return QStringLiteral("Error: %1的第%2条记录：%3与第%4条记录重复，数据表未改动")
                .arg(path)
                .arg(record)
                .arg(keyText(key, values))
                .arg(sources.numberOf(first.toLongLong()));
    }
    return {};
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
    QString shown;
    for (qsizetype i = 0; i < bytes.size() && shown.size() < 40;) {
        const uchar lead = uchar(bytes[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length <= bytes.size() && bytes.sliced(i, length).isValidUtf8()) {
            shown += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
            continue;
        }
        shown += QStringLiteral("\\x")
            + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return QStringLiteral("“%1”中有不是UTF-8编码的字节").arg(shown.left(40));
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
    m_utf8Text = false;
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
// program may), read through once; the file is left at its start. False, and logged, when
// the file cannot be read or nothing tells which of the two it is.
bool DataExchange::decideTextEncoding(const TableDef &table, QFile &file, const QString &path)
{
    TextEncodingProbe probe;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 n = 0;
    while ((n = file.read(chunk.data(), chunk.size())) > 0)
        probe.add(QByteArrayView(chunk.constData(), n));
    if (n < 0 || !file.seek(0)) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return false;
    }
    if (probe.encoding() == TextEncoding::Ambiguous) {
        line(exchangeLogLine(table.caption,
            QStringLiteral("Error: ") + ambiguousEncodingReason(path, probe)
                + QStringLiteral("，数据表未改动")));
        return false;
    }
    m_utf8Text = probe.encoding() == TextEncoding::Utf8;
    if (m_utf8Text)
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
        line(exchangeLogLine(table.caption,
            lines.failed() ? QStringLiteral("Error: ") + fileFailureText(file, false, errno)
                           : QStringLiteral("Error: 文件是空的，没有标题行，数据表未改动")));
        return false;
    }
    if (header != toGbk(exchangeHeader(layout))) {
        line(exchangeLogLine(table.caption,
            QStringLiteral("Error: 文件的标题行与数据表的字段不符（%1），数据表未改动")
                .arg(headerMismatch(layout, header))));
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
        // A line of a GBK file that another program wrote in UTF-8.
        const bool utf8Line = !m_utf8Text && readsAsUtf8Text(bytes);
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
            if (utf8Line && readsAsUtf8Text(slot))
                failures.add(i, number - 1,
                    QStringLiteral("“%1”是UTF-8编码，文件的其他行是GBK编码")
                        .arg(QString::fromUtf8(slot)));
            else if (!decoded(slot))
                failures.add(i, number - 1,
                    m_utf8Text ? notUtf8Reason(slot) : notGbkReason(slot.toByteArray()));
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
    Transaction transaction(m_db);
    const QList<QStringList> keys = uniqueKeys(m_db, table.table);
    IndexesAfterRows indexes(m_db, table.table);
    execSql(m_db, QStringLiteral("DELETE FROM %1").arg(quotedName(table.table)));
    QSqlQuery query(m_db);
    query.prepare(insertStatement(table.table, fields));
    RowSources sources;
    // The header is line 1.
    qint64 number = 1;
    qint64 stored = 0;
    qint64 refusedRows = 0;
    TextLineReader lines(file);
    QByteArray bytes;
    if (!readHeader(lines, bytes)) {
        line(exchangeLogLine(table.caption, QStringLiteral("Error: 文件有误，数据表未改动")));
        return;
    }
    while (lines.next(bytes)) {
        ++number;
        if (bytes.isEmpty())
            continue;
        if (bytes.size() != lineWidth) {
            // The file changed since it was checked: the table keeps its rows.
            line(exchangeLogLine(table.caption, QStringLiteral("Error: 文件有误，数据表未改动")));
            return;
        }
        int at = 0;
        QStringList failures;
        for (int i = 0; i < layout.size(); ++i) {
            const ExchangeSlot &slot = layout.at(i);
            const std::optional<QString> text = decoded(slotBytes(bytes, at, slot.width));
            at += slot.width;
            if (!text) {
                line(exchangeLogLine(
                    table.caption, QStringLiteral("Error: 文件有误，数据表未改动")));
                return;
            }
            const FieldConversion value = exchangeStoredValue(slot, text->trimmed());
            query.bindValue(i, value.value);
            if (!value.failure.isEmpty())
                failures << slot.field + value.failure;
        }
        if (failures.isEmpty() && !storeRow(query))
            failures << QStringLiteral("数据表不接受这条记录（%1）")
                            .arg(DbError(query.lastError()).text());
        if (failures.isEmpty()) {
            ++stored;
            if (!keys.isEmpty())
                sources.add(query.lastInsertId().toLongLong(), number);
            continue;
        }
        ++refusedRows;
        line(exchangeLogLine(table.caption,
            QStringLiteral("Error：第%1行 %2")
                .arg(number)
                .arg(failures.join(QStringLiteral("；")))));
    }
    if (lines.failed()) {
        line(exchangeLogLine(
            table.caption, QStringLiteral("Error: ") + fileFailureText(file, false, errno)));
        return;
    }
    // The keys are checked as the indexes are made again, in one sort each, rather than
    // row by row: a key the file holds twice keeps its first line, and the later ones are
    // cancelled as any record the table refuses.
    try {
        indexes.remake();
    } catch (const DbError &error) {
        if (!isRefusedRow(error.sqliteCode()))
            throw;
        const qint64 cancelled = cancelDuplicateKeys(table, path, keys, sources);
        if (cancelled == 0)
            throw;
        stored -= cancelled;
        refusedRows += cancelled;
        indexes.remake();
    }
    transaction.commit();
    if (refusedRows > 0)
        line(exchangeLogLine(table.caption,
            QStringLiteral("Error：%1中共%2条记录未能存入，已存入%3条")
                .arg(path)
                .arg(refusedRows)
                .arg(stored)));
    line(exchangeLogLine(table.caption, QStringLiteral("Ok")));
}

void DataExchange::importDbase(const QString &folder)
{
    forEachFile(folder, QStringLiteral(".dbf"), QStringLiteral("start"),
        [this](const TableDef &table, const QString &path) { importDbaseTable(table, path); });
}

QList<int> DataExchange::dbaseColumnTargets(
    const QList<DbfField> &columns, const QList<FieldDef> &targets, const QString &caption)
{
    QList<int> targetOf(columns.size(), -1);
    bool anyByName = false;
    for (int c = 0; c < columns.size(); ++c) {
        for (int t = 0; t < targets.size(); ++t) {
            if (targets.at(t).field.compare(columns.at(c).name, Qt::CaseInsensitive) == 0) {
                targetOf[c] = t;
                anyByName = true;
                break;
            }
        }
    }
    // A file from another system names its columns otherwise: they go by position. Names
    // and positions are never mixed, or a column would land in a field of another kind.
    if (!anyByName) {
        for (int c = 0; c < columns.size() && c < targets.size(); ++c) {
            targetOf[c] = c;
            line(exchangeLogLine(caption,
                columns.at(c).name + QStringLiteral(" 按位置对应 ") + targets.at(c).field));
        }
    }
    return targetOf;
}

bool DataExchange::everyDbaseValueConverts(const DbfTable &source, const QString &path,
    const QList<int> &targetOf, const QList<FieldDef> &targets, const QString &caption)
{
    ValueFailures failures(targetOf.size());
    for (int row = 0; row < source.recordCount(); ++row) {
        if (source.isDeleted(row))
            continue;
        for (int c = 0; c < targetOf.size(); ++c) {
            if (targetOf.at(c) < 0)
                continue;
            QString why;
            const QVariant value = dbaseValue(source, row, c, &why);
            if (why.isEmpty())
                why = storedFieldValue(targets.at(targetOf.at(c)), value).failure;
            if (!why.isEmpty())
                failures.add(c, row + 1, why);
        }
        failures.endRecord();
    }
    if (failures.isEmpty())
        return true;
    const QStringList lines = failures.lines(caption, path, [&](int c) {
        const QString name = source.fields().at(c).name;
        const QString field = targets.at(targetOf.at(c)).field;
        return name.compare(field, Qt::CaseInsensitive) == 0
            ? QStringLiteral("字段") + field
            : QStringLiteral("列%1（字段%2）").arg(name, field);
    });
    for (const QString &text : lines)
        line(text);
    return false;
}

namespace {

// The fields of a table's primary index, which every row needs to be found by.
QStringList keyFields(const TableDef &table)
{
    if (table.indexes.isEmpty())
        return {};
    QString primary = table.indexes.first();
    if (primary.startsWith(QLatin1Char('!')))
        primary.remove(0, 1);
    QStringList fields;
    for (const QString &field : primary.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const FieldDef *def = table.field(field.trimmed()))
            fields << def->field;
    return fields;
}

} // namespace

bool DataExchange::mayReplaceFromDbase(const TableDef &table, const QString &path,
    const QList<DbfField> &columns, const QList<int> &targetOf, const QList<FieldDef> &targets)
{
    QStringList taken;
    QStringList unmatched;
    for (int c = 0; c < columns.size(); ++c) {
        if (targetOf.at(c) >= 0)
            taken << targets.at(targetOf.at(c)).field;
        else
            unmatched << columns.at(c).name;
    }
    const QString separator = QStringLiteral("、");
    QStringList keyless;
    for (const QString &key : keyFields(table))
        if (!taken.contains(key, Qt::CaseInsensitive))
            keyless << key;
    if (!keyless.isEmpty()) {
        // Every row would come in without its key (a damaged column name, a file of
        // another table): the table keeps its rows.
        QString why
            = QStringLiteral("Error: %1中没有关键字段%2的列").arg(path, keyless.join(separator));
        if (!unmatched.isEmpty())
            why += QStringLiteral("（列%1在表中没有对应的字段）").arg(unmatched.join(separator));
        line(exchangeLogLine(table.caption, why + QStringLiteral("，数据表未改动")));
        return false;
    }
    QStringList untaken;
    for (const FieldDef &field : targets)
        if (!taken.contains(field.field, Qt::CaseInsensitive))
            untaken << field.field;
    const QStringList emptied = filledFields(table, untaken);
    if (unmatched.isEmpty() && emptied.isEmpty())
        return true;
    QStringList parts;
    if (!unmatched.isEmpty())
        parts
            << QStringLiteral("列%1在表中没有对应的字段，不会转换").arg(unmatched.join(separator));
    if (!emptied.isEmpty())
        parts << QStringLiteral("字段%1中有数据，文件中没有对应的列，转换后将被清空")
                     .arg(emptied.join(separator));
    const QString question = QStringLiteral("“%1”的文件%2中，%3。是否仍然转换这个表？")
                                 .arg(table.caption, path, parts.join(QStringLiteral("；")));
    if (!m_confirm || !m_confirm(question)) {
        line(exchangeLogLine(table.caption,
            QStringLiteral("未转换：%1，数据表未改动").arg(parts.join(QStringLiteral("；")))));
        return false;
    }
    for (const QString &column : std::as_const(unmatched))
        line(exchangeLogLine(table.caption, column + QStringLiteral(" 无对应字段，未转换")));
    for (const QString &field : emptied)
        line(exchangeLogLine(table.caption, field + QStringLiteral(" 无对应的列，已清空")));
    return true;
}

void DataExchange::importDbaseTable(const TableDef &table, const QString &path)
{
    DbfTable source;
    if (!source.open(path)) {
        line(exchangeLogLine(table.caption, QStringLiteral("Error: ") + source.errorText()));
        return;
    }
    QList<FieldDef> targets;
    for (const FieldDef &field : table.fields)
        if (field.field.toUpper() != QLatin1String("MEY") && isKnownFieldType(field.type))
            targets << field;

    const QList<int> targetOf = dbaseColumnTargets(source.fields(), targets, table.caption);
    // The whole file is read through before the table is touched, and the operator asked
    // only about a file that can go in.
    if (!everyDbaseValueConverts(source, path, targetOf, targets, table.caption)
        || !mayReplaceFromDbase(table, path, source.fields(), targetOf, targets))
        return;
    QStringList fields;
    QList<int> sourceColumns;
    for (int c = 0; c < source.fields().size(); ++c) {
        if (targetOf.at(c) < 0)
            continue;
        fields << targets.at(targetOf.at(c)).field;
        sourceColumns << c;
    }

    Transaction transaction(m_db);
    execSql(m_db, QStringLiteral("DELETE FROM %1").arg(quotedName(table.table)));
    int deleted = 0;
    if (!fields.isEmpty()) {
        QSqlQuery query(m_db);
        query.prepare(insertStatement(table.table, fields));
        RowSources sources;
        for (int row = 0; row < source.recordCount(); ++row) {
            if (source.isDeleted(row)) {
                ++deleted;
                continue;
            }
            for (int i = 0; i < sourceColumns.size(); ++i) {
                const int c = sourceColumns.at(i);
                QString why;
                const QVariant value = dbaseValue(source, row, c, &why);
                const FieldConversion stored = storedFieldValue(targets.at(targetOf.at(c)), value);
                if (!why.isEmpty() || !stored.failure.isEmpty()) {
                    // The file changed since it was read through.
                    line(exchangeLogLine(table.caption,
                        QStringLiteral("Error: %1在转换中被改动，数据表未改动").arg(path)));
                    return;
                }
                query.bindValue(i, stored.value);
            }
            if (!query.exec()) {
                // A key the file holds twice ends this table's import, told in words.
                const DbError error(query.lastError());
                if (isRefusedRow(error.sqliteCode())) {
                    const QString twice
                        = dbaseDuplicateKey(table, path, fields, query, row + 1, sources);
                    if (!twice.isEmpty()) {
                        line(exchangeLogLine(table.caption, twice));
                        return;
                    }
                }
                throw error;
            }
            sources.add(query.lastInsertId().toLongLong(), row + 1);
        }
    } else {
        for (int row = 0; row < source.recordCount(); ++row)
            deleted += source.isDeleted(row);
    }
    transaction.commit();
    line(exchangeLogLine(table.caption,
        deleted == 0 ? QStringLiteral("ok")
                     : QStringLiteral("ok，文件中%1条标有删除标记的记录未转换").arg(deleted)));
}

} // namespace lectora::maintenance
