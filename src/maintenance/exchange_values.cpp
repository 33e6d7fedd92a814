/*
 * Turns values read from another system's tables into what a library field stores, and refuses any
 * value that would have to be cut, rounded or guessed. storedFieldValue picks a converter from the
 * field's upper-cased type code. Each converter returns a FieldConversion that holds either the
 * value or a Chinese reason that quotes the value through shownValue. For numeric dBASE columns,
 * dbaseValue produces a WrittenNumber that carries both the digits as written and the parsed
 * number. A text field then takes the digits, and any other field takes the number.
 */
#include "maintenance/exchange_values.h"

#include "maintenance/dbase_table.h"
#include "platform/gbk.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace lectora::maintenance {

namespace {

// Whether the type code `type` is one of the one-letter `codes`: asked for every value of
// a file, so without comparing strings.
bool isTypeOf(const QString &type, std::u16string_view codes)
{
    // An empty code or a code of more than one letter never matches.
    return type.size() == 1 && codes.find(type.front().unicode()) != std::u16string_view::npos;
}

} // namespace

bool isTextType(const QString &type)
{
    return isTypeOf(type, u"AC");
}

bool isIntegerType(const QString &type)
{
    return isTypeOf(type, u"SI+");
}

bool isFloatType(const QString &type)
{
    return isTypeOf(type, u"N$");
}

bool isDateType(const QString &type)
{
    return isTypeOf(type, u"DT");
}

namespace {

// Double is left out on purpose, so callers can check that a real number is whole before using it
// as an integer.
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
        // The shortest form that reads back to the same double, so 0.1 shows as "0.1" and not as
        // its full binary expansion.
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

} // namespace

// A value as a log line shows it: quoted, a long one cut short.
QString shownValue(const QVariant &value)
{
    // Binary values are shown as a fixed placeholder, not as their bytes.
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("二进制数据");
    const QString text = valueText(value);
    // The value is cut at 40 UTF-16 units, with an ellipsis added.
    return QStringLiteral("“%1”").arg(
        text.size() > 40 ? text.left(40) + QStringLiteral("…") : text);
}

FieldConversion refusedValue(const QString &why)
{
    return { QVariant(), why };
}

namespace {

FieldConversion storedText(const FieldDef &field, const QVariant &value, bool memo)
{
    // Logical and binary values are refused for text fields and not turned into text.
    if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::QByteArray)
        return refusedValue(shownValue(value) + QStringLiteral("不能存入字符字段"));
    const QString text = valueText(value);
    // The length is measured with gbkLength and not in characters. A memo field, or a field with
    // length 0, takes text of any length.
    if (!memo && field.length > 0 && gbkLength(text) > field.length)
        return refusedValue(
            shownValue(value) + QStringLiteral("超过字段的长度%1字节").arg(field.length));
    return { textValue(text), {} };
}

} // namespace

FieldConversion storedInteger(const QString &type, const QVariant &value)
{
    qlonglong number = 0;
    bool ok = false;
    if (isWholeNumber(value)) {
        number = value.toLongLong(&ok);
    } else if (value.typeId() == QMetaType::Double) {
        const double real = value.toDouble();
        // A double is taken only if it is finite, whole and below 9e15 in size, so the cast to
        // qlonglong is exact. 3.0 gives 3; 3.5 and infinity are refused.
        ok = std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e15;
        number = ok ? qlonglong(real) : 0;
    } else if (value.typeId() == QMetaType::QString) {
        // Text is trimmed first, so " 42 " gives 42, while "4.0" fails toLongLong and is refused.
        number = value.toString().trimmed().toLongLong(&ok);
    }
    if (!ok)
        return refusedValue(shownValue(value) + QStringLiteral("不是整数"));
    // A 16-bit or 32-bit field: a larger number would be read back as another one.
    const bool small = type == QLatin1String("S");
    // Type S allows -32768..32767; every other integer type allows the 32-bit range. 40000 is
    // refused for S but accepted for I.
    const qlonglong limit = small ? 32767 : 2147483647;
    if (number > limit || number < -limit - 1)
        return refusedValue(shownValue(value)
            + (small ? QStringLiteral("超出短整数的范围") : QStringLiteral("超出整数的范围")));
    return { number, {} };
}

FieldConversion storedFloat(const QVariant &value)
{
    double number = 0;
    bool ok = false;
    if (isWholeNumber(value)) {
        const qlonglong whole = value.toLongLong();
        // The round-trip check refuses whole numbers a double cannot hold exactly, for example
        // 2^53 + 1, which becomes 2^53 as a double.
        number = double(whole);
        // Beyond 2^53 a double holds only every other whole number.
        ok = qlonglong(number) == whole;
    } else if (value.typeId() == QMetaType::Double) {
        number = value.toDouble();
        ok = true;
    } else if (value.typeId() == QMetaType::QString) {
        // A NaN or infinity parsed from text is refused by the isfinite check below.
        number = value.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return refusedValue(shownValue(value) + QStringLiteral("不是数字"));
    return { number, {} };
}

FieldConversion storedMoney(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        // Text is judged digit by digit: as a double "1.005" would pass for 1.00 or 1.01.
        const QString text = value.toString().trimmed();
        // Once parseMoneyFen has accepted the text, any non-zero digit after the second decimal
        // refuses it: "1.2300" passes, "1.005" does not. Past the end of the text, mid gives an
        // empty view, so "1.2" passes.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const QStringView below = point < 0 ? QStringView() : QStringView(text).mid(point + 3);
        const std::optional<qint64> fen = parseMoneyFen(text);
        if (!fen)
            return refusedValue(shownValue(value) + QStringLiteral("不是数字"));
        if (std::any_of(below.begin(), below.end(), [](QChar ch) { return ch != u'0'; }))
            return refusedValue(shownValue(value) + QStringLiteral("不是精确到分的金额"));
        return { fenToField(*fen), {} };
    }
    const FieldConversion number = storedFloat(value);
    if (!number.failure.isEmpty())
        return number;
    // Floating error is allowed up to 1e-6 fen: 12.34 * 100 rounds to 1234 fen, while 0.125 gives
    // 12.5 fen and is refused. The 9e15 bound keeps the cast to qint64 exact.
    const double fen = number.value.toDouble() * 100.0;
    const double rounded = std::round(fen);
    // Amounts are kept to the fen: a smaller part would be rounded away.
    if (std::fabs(fen - rounded) > 1e-6 || std::fabs(rounded) > 9.0e15)
        return refusedValue(shownValue(value) + QStringLiteral("不是精确到分的金额"));
    return { fenToField(qint64(rounded)), {} };
}

namespace {

FieldConversion storedDate(const QVariant &value)
{
    QDate date;
    if (value.typeId() == QMetaType::QDate) {
        date = value.toDate();
    } else if (value.typeId() == QMetaType::QDateTime) {
        // A date-time counts as a date only at exactly midnight; any other time of day is refused.
        if (value.toDateTime().time() != QTime(0, 0))
            return refusedValue(shownValue(value) + QStringLiteral("带有时刻，日期字段不存时刻"));
        date = value.toDateTime().date();
    } else if (value.typeId() == QMetaType::QString) {
        date = dateFromText(value.toString());
    }
    if (!date.isValid())
        return refusedValue(shownValue(value) + QStringLiteral("不是日期（YYYY-MM-DD）"));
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
        return refusedValue(shownValue(value) + QStringLiteral("不是时刻（HH:MM:SS）"));
    // A valid time is stored as "HH:mm:ss" text, not as a time value.
    return { time.toString(QStringLiteral("HH:mm:ss")), {} };
}

} // namespace

FieldConversion storedLogical(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return { int(value.toBool()), {} };
    // A number is taken only when it equals 0 or 1, either whole or real; 2 and 0.5 are refused.
    if (isNumber(value) && (value.toDouble() == 0.0 || value.toDouble() == 1.0))
        return { int(value.toDouble()), {} };
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Blank text gives a null typed as int, so an empty logical is stored as null and is not
        // refused.
        if (text.isEmpty())
            return { QVariant(QMetaType::fromType<int>()), {} };
        if (text.size() == 1 && QStringLiteral("TtYy").contains(text))
            return { 1, {} };
        if (text.size() == 1 && QStringLiteral("FfNn").contains(text))
            return { 0, {} };
    }
    return refusedValue(shownValue(value) + QStringLiteral("不是逻辑值（T、F、Y、N）"));
}

FieldConversion storedFieldValue(const FieldDef &field, const QVariant &value)
{
    // A null passes unchanged for every field type, before any type check.
    if (value.isNull())
        return { value, {} };
    const QString type = field.type.toUpper();
    // A text or memo field takes the digits as written, so leading zeros stay. Any other field
    // gets the read failure if the number could not be read, and otherwise the number itself,
    // converted for that field's type.
    if (value.metaType() == QMetaType::fromType<WrittenNumber>()) {
        const WrittenNumber number = value.value<WrittenNumber>();
        if (isTextType(type) || type == QLatin1String("M"))
            return storedText(field, number.digits, type == QLatin1String("M"));
        if (!number.failure.isEmpty())
            return refusedValue(number.failure);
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
    // Binary field types B and G accept only byte arrays. Any type code not handled above passes
    // its value unchanged.
    if ((type == QLatin1String("B") || type == QLatin1String("G"))
        && value.typeId() != QMetaType::QByteArray)
        return refusedValue(shownValue(value) + QStringLiteral("不能存入二进制字段"));
    return { value, {} };
}

QVariant dbaseValue(const DbfTable &table, int row, int column, QString *failure)
{
    // A non-numeric column is read directly, with any failure going to the caller's `failure`.
    if (!table.fields().at(column).isNumber())
        return table.value(row, column, failure);
    const QVariant digits = table.numberText(row, column, failure);
    // When numberText returns null, the cell has no number and no value is returned. A failure met
    // while reading the number itself goes into number.failure, not into the caller's `failure`,
    // and storedFieldValue reports it only for non-text fields.
    if (digits.isNull())
        return {};
    WrittenNumber number;
    number.digits = digits.toString();
    number.number = table.value(row, column, &number.failure);
    return QVariant::fromValue(number);
}

} // namespace lectora::maintenance
