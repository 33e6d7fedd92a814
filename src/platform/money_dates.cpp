#include "platform/money_dates.h"

#include <QRegularExpression>

#include <cmath>

namespace lectora {

qint64 fenFromField(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return 0;
        if (const auto fen = parseMoneyFen(text))
            return *fen;
    }
    return std::llround(value.toDouble() * 100.0);
}

QVariant fenToField(qint64 fen)
{
    return double(fen) / 100.0;
}

QVariant moneyField(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        return QVariant(QMetaType::fromType<double>());
    return fenToField(fenFromField(value));
}

QString moneyText(qint64 fen)
{
    const QString sign = fen < 0 ? QStringLiteral("-") : QString();
    const quint64 magnitude = fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
    return sign + QString::number(magnitude / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString moneyFieldText(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        return {};
    return moneyText(fenFromField(value));
}

std::optional<qint64> parseMoneyFen(const QString &text)
{
    static const QRegularExpression decimal(
        QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    const QString decimals = m.captured(3);
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    // Exact decimal arithmetic: a double would turn "0.285" into 28.4999... fen.
    if (whole.size() > 15)
        return std::nullopt;
    qint64 fen = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    const QString cents = (decimals + QStringLiteral("00")).left(2);
    fen += cents.toLongLong();
    if (decimals.size() > 2 && decimals.at(2) >= QLatin1Char('5'))
        ++fen;
    return m.captured(1) == QLatin1String("-") ? -fen : fen;
}

QDate dateFromField(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return dateFromText(value.toString().left(10));
}

QVariant dateToField(const QDate &date)
{
    if (!date.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return date.toString(kDateFormat);
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(kDateFormat) : QString();
}

QDate dateFromText(const QString &text)
{
    return QDate::fromString(text.trimmed(), kDateFormat);
}

} // namespace lectora
