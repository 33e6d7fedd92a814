#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

namespace lectora {

// Money is stored as REAL yuan already rounded to the fen and computed in integer fen;
// dates are stored as "YYYY-MM-DD" text. Every conversion between those forms is here.

// The stored date format, also the display format of date editors.
inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A stored amount in fen, rounded half away from zero; NULL or empty is 0.
qint64 fenFromField(const QVariant &value);
// Fen as the stored REAL yuan.
QVariant fenToField(qint64 fen);
// A typed or computed amount as it is stored: rounded to the fen, empty text as NULL.
QVariant moneyField(const QVariant &value);
// Fen as text with two decimals ("-0.05", "12.30"), without grouping.
QString moneyText(qint64 fen);
// A stored amount as text with two decimals; NULL or empty is ""; a number beyond
// kMaxMoneyFen as the number it is.
QString moneyFieldText(const QVariant &value);
// The largest amount a money field holds, in fen: a REAL keeps 15 significant digits
// exactly, so 13 digits of yuan and the two of the fen.
constexpr qint64 kMaxMoneyFen = 999'999'999'999'999;
// A stored amount (REAL yuan) in fen, or nothing when it is beyond kMaxMoneyFen or no
// number at all (a value written before the limit held).
std::optional<qint64> storedMoneyFen(double yuan);

// A decimal money text as fen, rounded half away from zero on the third decimal
// ("0.1" gives 10, "0.285" gives 29); nothing when it is no decimal number or beyond
// kMaxMoneyFen.
std::optional<qint64> parseMoneyFen(const QString &text);

// An amount per unit (the fee per day) exactly as written: "0.125" is 125 at scale 3.
// It is never rounded; only what it comes to for a number of units is, once.
struct MoneyRate
{
    qint64 digits = 0; // the decimal's digits without the point, signed
    int scale = 0; // how many of them stand after the point

    static constexpr MoneyRate fen(qint64 fen) { return { fen, 2 }; }
};
// A decimal text as a rate, exact: nothing when it is no decimal number (empty included)
// or holds more than 18 digits (trailing zeros of the decimals do not count).
std::optional<MoneyRate> parseMoneyRate(const QString &text);
// `units` at `rate` in fen: the exact product rounded once, half away from zero on the
// fen (3 × 0.125 = 0.375 gives 38 fen); nothing when it is beyond kMaxMoneyFen.
std::optional<qint64> fenForUnits(qint64 units, const MoneyRate &rate);

// A stored date (text, date or date-time); NULL, empty or malformed gives an invalid date.
QDate dateFromField(const QVariant &value);
// A date as stored: "YYYY-MM-DD", an invalid date as NULL text.
QVariant dateToField(const QDate &date);
// A date as "YYYY-MM-DD"; an invalid date is "".
QString dateText(const QDate &date);
// "YYYY-MM-DD" text as a date; anything else gives an invalid date.
QDate dateFromText(const QString &text);

} // namespace lectora
