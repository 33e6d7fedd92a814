#pragma once

#include <QString>
#include <QVariant>

namespace lectora::report {

// Formats a number with a picture such as "#,##0.00", "#,###", ",0" or "0.##":
//   0  a digit, always written (leading or trailing zero when needed)
//   #  a digit, written only when significant
//   .  the decimal point (the first one); the count of placeholders after it is the
//      number of decimals, the last "0" among them the decimals always written
//   ,  anywhere in the number part: group the integer digits by thousands
//   '…' or "…"  literal text; any other character is literal too
// Up to three sections separated by ";" are used for positive, negative and zero values;
// a negative value formatted by its own section gets no minus sign.
// Values are rounded half away from zero on their 15 significant decimal digits, so a
// sum like 0.1 + 0.2 prints as 0.30 and 2.675 as 2.68. An empty picture gives the
// shortest plain form ("12.5", "3").
// "#,###" of 0 is the empty text, "#,##0" of 0 is "0".
QString formatNumeric(const QString &picture, double value);
QString formatNumeric(const QString &picture, qint64 value);

// The text a report prints for a field value: empty for NULL; numbers through
// formatNumeric when a picture is given; dates as "yyyy-MM-dd" (or `format` as a QDate
// format), times as "HH:mm:ss", date-times as "yyyy-MM-dd HH:mm:ss"; binary data as
// nothing; everything else as its text.
QString displayText(const QVariant &value, const QString &format = {});

} // namespace lectora::report
