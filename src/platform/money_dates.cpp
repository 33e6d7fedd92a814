#include "platform/money_dates.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace lectora {

namespace {

// A decimal number as typed: sign, whole part, decimals; blanks around it.
const QRegularExpression &decimalNumber()
{
    static const QRegularExpression decimal(
        QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    return decimal;
}

} // namespace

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
    // A stored number beyond any amount (written before the limit held) is shown as it
    // stands: in fen it would wrap into some other amount.
    if (value.typeId() != QMetaType::QString && !storedMoneyFen(value.toDouble()))
        return QString::number(value.toDouble(), 'g', 15);
    return moneyText(fenFromField(value));
}

namespace {

bool isAsciiBlank(QChar ch)
{
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

bool isAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// The sign, whole part and decimals of `text` as decimalNumber() takes them apart, read
// by hand when the text is ASCII (an amount read from a file: the expression would cost
// more than the rest of its row). False when the text is no decimal number.
bool decimalParts(const QString &text, QStringView &sign, QStringView &whole, QStringView &decimals)
{
    const bool ascii
        = std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
    if (!ascii) {
        const QRegularExpressionMatch m = decimalNumber().match(text);
        if (!m.hasMatch())
            return false;
        sign = QStringView(text).mid(m.capturedStart(1), m.capturedLength(1));
        whole = QStringView(text).mid(m.capturedStart(2), m.capturedLength(2));
        decimals = m.capturedStart(3) < 0
            ? QStringView()
            : QStringView(text).mid(m.capturedStart(3), m.capturedLength(3));
        return true;
    }
    QStringView rest(text);
    while (!rest.isEmpty() && isAsciiBlank(rest.front()))
        rest = rest.sliced(1);
    while (!rest.isEmpty() && isAsciiBlank(rest.back()))
        rest.chop(1);
    qsizetype at = 0;
    if (at < rest.size() && (rest.at(at) == u'+' || rest.at(at) == u'-'))
        ++at;
    sign = rest.first(at);
    const qsizetype wholeStart = at;
    while (at < rest.size() && isAsciiDigit(rest.at(at)))
        ++at;
    whole = rest.sliced(wholeStart, at - wholeStart);
    decimals = QStringView();
    if (at < rest.size() && rest.at(at) == u'.') {
        const qsizetype decimalsStart = ++at;
        while (at < rest.size() && isAsciiDigit(rest.at(at)))
            ++at;
        decimals = rest.sliced(decimalsStart, at - decimalsStart);
    }
    return at == rest.size();
}

} // namespace

std::optional<qint64> parseMoneyFen(const QString &text)
{
    QStringView sign, whole, decimals;
    if (!decimalParts(text, sign, whole, decimals))
        return std::nullopt;
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    // Exact decimal arithmetic: a double would turn "0.285" into 28.4999... fen. Leading
    // zeros take no room; more digits than the field holds would wrap.
    qsizetype lead = 0;
    while (lead < whole.size() - 1 && whole.at(lead) == QLatin1Char('0'))
        ++lead;
    if (whole.size() - lead > 13)
        return std::nullopt;
    qint64 fen = whole.isEmpty() ? 0 : whole.mid(lead).toLongLong() * 100;
    const QString cents = (decimals.toString() + QStringLiteral("00")).left(2);
    fen += cents.toLongLong();
    if (decimals.size() > 2 && decimals.at(2) >= QLatin1Char('5'))
        ++fen;
    if (fen > kMaxMoneyFen)
        return std::nullopt;
    return sign == QLatin1String("-") ? -fen : fen;
}

std::optional<MoneyRate> parseMoneyRate(const QString &text)
{
    const QRegularExpressionMatch m = decimalNumber().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    QString decimals = m.captured(3);
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    // Zeros that change nothing take no room: leading ones of the whole part, trailing
    // ones of the decimals.
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    const QString digits = whole + decimals;
    if (digits.size() > 18)
        return std::nullopt;
    const qint64 value = digits.isEmpty() ? 0 : digits.toLongLong();
    return MoneyRate { m.captured(1) == QLatin1String("-") ? -value : value, int(decimals.size()) };
}

std::optional<qint64> fenForUnits(qint64 units, const MoneyRate &rate)
{
    // In fen the rate has scale - 2 decimals; the product is exact in 128 bits (at most
    // 18 digits of rate and 19 of units) and is divided once, rounding half away from zero.
    __int128 product = __int128(units) * rate.digits;
    const bool negative = product < 0;
    if (negative)
        product = -product;
    int decimals = rate.scale - 2;
    for (; decimals < 0; ++decimals) {
        product *= 10;
        if (product > __int128(kMaxMoneyFen))
            return std::nullopt;
    }
    __int128 divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    const __int128 fen = (product + divisor / 2) / divisor;
    if (fen > __int128(kMaxMoneyFen))
        return std::nullopt;
    return negative ? -qint64(fen) : qint64(fen);
}

std::optional<qint64> storedMoneyFen(double yuan)
{
    if (!std::isfinite(yuan) || std::abs(yuan) * 100.0 > double(kMaxMoneyFen) + 0.5)
        return std::nullopt;
    return std::llround(yuan * 100.0);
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

namespace {

// The stored form "YYYY-MM-DD" written and read directly: a date format string costs
// more than the rest of a row's work in an export, and a good part of a renewal's.
QString fixedDateText(const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return date.toString(kDateFormat);
    const char16_t text[10] = { char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
        char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10), u'-',
        char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'-', char16_t(u'0' + day / 10),
        char16_t(u'0' + day % 10) };
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

int digitAt(QStringView text, int at)
{
    const char16_t ch = text.at(at).unicode();
    return ch >= u'0' && ch <= u'9' ? int(ch - u'0') : -1;
}

} // namespace

QVariant dateToField(const QDate &date)
{
    if (!date.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return fixedDateText(date);
}

QString dateText(const QDate &date)
{
    return date.isValid() ? fixedDateText(date) : QString();
}

QDate dateFromText(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.size() == 10 && trimmed.at(4) == u'-' && trimmed.at(7) == u'-') {
        int digits[8];
        int n = 0;
        for (const int at : { 0, 1, 2, 3, 5, 6, 8, 9 })
            if ((digits[n++] = digitAt(trimmed, at)) < 0)
                return {};
        const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
        const int month = digits[4] * 10 + digits[5];
        const int day = digits[6] * 10 + digits[7];
        // QDate refuses a day that does not exist, as the format's reading does.
        return QDate(year, month, day);
    }
    return QDate::fromString(trimmed.toString(), kDateFormat);
}

} // namespace lectora
