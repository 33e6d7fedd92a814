#include "acquisition/entry_checks.h"

#include <cmath>

namespace lectora {

QString typedNumber(const QVariant &value)
{
    // A number read back from a table keeps its plain decimal form; its own text would
    // be "1e+07" for ten million.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'f', 2);
    QString text = value.toString().trimmed();
    text.remove(QLatin1Char(','));
    return text;
}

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

} // namespace lectora
