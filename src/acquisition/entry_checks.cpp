#include "acquisition/entry_checks.h"

#include <cmath>

namespace lectora {

namespace {

QString typedNumber(const QVariant &value)
{
    QString text = value.toString().trimmed();
    text.remove(QLatin1Char(','));
    return text;
}

} // namespace

bool isBlank(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

std::optional<qint64> wholeNumber(const QVariant &value)
{
    if (isBlank(value))
        return std::nullopt;
    bool ok = false;
    const QString text = typedNumber(value);
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    // A number field read back from the table comes as "3.0".
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
        return qint64(number);
    return std::nullopt;
}

std::optional<qint64> moneyFen(const QVariant &value)
{
    if (isBlank(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double amount = value.toDouble();
        if (!std::isfinite(amount) || std::fabs(amount) > 1e13)
            return std::nullopt;
        return qint64(std::llround(amount * 100.0));
    }
    // Typed text is rounded on its decimal digits, so "39.805" is 39.81 and not the
    // 39.80 a binary fraction would give.
    QString text = typedNumber(value);
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if ((whole.isEmpty() && fraction.isEmpty()) || whole.size() > 13)
        return std::nullopt;
    for (const QString &digits : { whole, fraction })
        for (const QChar c : digits)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
    qint64 fen = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    const QString cents = (fraction + QStringLiteral("00")).left(2);
    fen += cents.toLongLong();
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5'))
        ++fen;
    return negative ? -fen : fen;
}

} // namespace lectora
