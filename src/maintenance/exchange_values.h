#pragma once

#include "platform/dictionary.h"

#include <QString>
#include <QVariant>

namespace lectora::maintenance {

class DbfTable;

// What a library field stores for a value read from another system's table, or why it
// cannot store it as given.
struct FieldConversion
{
    QVariant value;
    QString failure; // empty when the value converts; else why, in Chinese, with the value
};
// A number read from a file with its digits as the file writes them: a text field keeps
// the digits ("0000000001" stays a card number), any other field takes the number.
struct WrittenNumber
{
    QVariant number; // null with `failure` when no field but a text field can hold it
    QString digits;
    QString failure;
};
// The value of column `column` of record `row` of a dBASE table as storedFieldValue() takes
// it: a WrittenNumber for a numeric column, else the value as read. Null, with `failure`,
// when its bytes are no value of the column's type.
QVariant dbaseValue(const DbfTable &table, int row, int column, QString *failure);

// A value converts only when the field keeps it exactly: text within the field's length
// (empty text null), whole numbers within the field's range, numbers, money to the fen,
// dates (a date, or text "YYYY-MM-DD"), times ("HH:MM:SS"), a WrittenNumber as its digits
// into text and as its number into the rest, and flags (a logical value,
// 0 or 1, or one letter T, t, Y, y for true and F, f, N, n for false). A null is null.
// Nothing is cut, rounded or guessed.
FieldConversion storedFieldValue(const FieldDef &field, const QVariant &value);

// The kinds of the dictionary's type codes (upper case).
bool isTextType(const QString &type);
bool isIntegerType(const QString &type);
bool isFloatType(const QString &type);
bool isDateType(const QString &type);

// A value as a log line shows it: quoted, a long one cut short.
QString shownValue(const QVariant &value);
// No value, for `why`.
FieldConversion refusedValue(const QString &why);
// The conversions of storedFieldValue() into a field of one kind.
FieldConversion storedInteger(const QString &type, const QVariant &value);
FieldConversion storedFloat(const QVariant &value);
FieldConversion storedMoney(const QVariant &value);
FieldConversion storedLogical(const QVariant &value);

} // namespace lectora::maintenance

Q_DECLARE_METATYPE(lectora::maintenance::WrittenNumber)
