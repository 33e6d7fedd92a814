#pragma once

#include "maintenance/exchange_values.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace lectora::maintenance {

// One fixed-width slot of a table's exchange text file.
struct ExchangeSlot
{
    QString field;
    QString type; // the dictionary type code
    int width = 0;
    int length = 0; // text length of the field
};

// The slots of `table`: its fields in order, without "Mey", memo and graphic fields.
QList<ExchangeSlot> exchangeSlots(const TableDef &table);
// The bytes of a line of `layout`.
int layoutWidth(const QList<ExchangeSlot> &layout);
// The header line (without the line end).
QString exchangeHeader(const QList<ExchangeSlot> &layout);
// The text of one value in its slot, unpadded; empty for a null value.
QString exchangeValueText(const ExchangeSlot &slot, const QVariant &value);
// The stored value of a slot's text (already trimmed), or why the field cannot keep it as
// written (not a value of the field's type, text longer than the field, money below the
// fen). An empty text is null.
FieldConversion exchangeStoredValue(const ExchangeSlot &slot, const QString &text);

} // namespace lectora::maintenance
