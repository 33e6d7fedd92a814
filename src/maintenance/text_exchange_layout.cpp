#include "maintenance/text_exchange_layout.h"

#include "platform/gbk.h"
#include "platform/money_dates.h"

#include <QDateTime>

namespace lectora::maintenance {

namespace {

// Whether the type code `type` is `code`, without comparing strings: asked of every value.
bool isCode(const QString &type, char16_t code)
{
    return type.size() == 1 && type.front() == code;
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

} // namespace

int layoutWidth(const QList<ExchangeSlot> &layout)
{
    int width = 0;
    for (const ExchangeSlot &slot : layout)
        width += slot.width;
    return width;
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
            return refusedValue(
                shownValue(text) + QStringLiteral("超过字段的长度%1字节").arg(slot.length));
        return { text, {} };
    }
    if (isIntegerType(slot.type))
        return storedInteger(slot.type, text);
    if (isCode(slot.type, u'$'))
        return storedMoney(text);
    if (isFloatType(slot.type))
        return storedFloat(text);
    if (isDateType(slot.type)) {
        bool ok = false;
        const QVariant value = dateValue(slot.type, text, &ok);
        if (!ok)
            return refusedValue(shownValue(text)
                + (isCode(slot.type, u'T') ? QStringLiteral("不是时刻")
                                           : QStringLiteral("不是日期")));
        return { value, {} };
    }
    if (isCode(slot.type, u'L')) {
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

} // namespace lectora::maintenance
