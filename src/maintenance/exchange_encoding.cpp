#include "maintenance/exchange_encoding.h"

#include "platform/gbk.h"

#include <array>

namespace lectora::maintenance {

bool isAscii(QStringView text)
{
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

bool hasLineBreak(QByteArrayView bytes)
{
    return bytes.contains('\n') || bytes.contains('\r');
}

QStringEncoder &ExchangeEncoding::gbkEncoder()
{
    // An error stays with a converter after a reset, and a converter is never moved: its
    // engine keeps where its state is, and would count the next errors elsewhere.
    if (!m_encoder || m_encoder->hasError())
        m_encoder.emplace("GBK", QStringConverter::Flag::Stateless);
    m_encoder->resetState();
    return *m_encoder;
}

QByteArray ExchangeEncoding::encoded(const QString &text, bool *outsideGbk)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder &gbk = gbkEncoder();
    const QByteArray bytes = gbk.encode(text);
    if (!gbk.hasError())
        return bytes;
    // A character outside GBK: the platform's conversion writes it in GB18030.
    if (outsideGbk)
        *outsideGbk = true;
    return toGbk(text);
}

bool ExchangeEncoding::appendGbk(QByteArray &line, QByteArrayView utf8, int width)
{
    if (hasLineBreak(utf8))
        return false;
    // No text of more UTF-16 units than it has UTF-8 bytes.
    std::array<QChar, 512> wide;
    if (utf8.size() > qsizetype(wide.size()))
        return false;
    m_utf8Decoder.resetState();
    const QStringView text(wide.data(), m_utf8Decoder.appendToBuffer(wide.data(), utf8));
    if (m_utf8Decoder.hasError())
        return false;
    const qsizetype at = line.size();
    QStringEncoder &gbk = gbkEncoder();
    line.resize(at + gbk.requiredSpace(text.size()));
    const qsizetype written = gbk.appendToBuffer(line.data() + at, text) - (line.data() + at);
    if (gbk.hasError() || written > width) {
        line.resize(at);
        return false;
    }
    line.resize(at + written);
    line.append(width - written, ' ');
    return true;
}

std::optional<QString> ExchangeEncoding::decoded(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (!m_utf8)
        return m_gbk.decode(bytes);
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

bool ExchangeEncoding::isText(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return true;
    if (m_utf8)
        return bytes.isValidUtf8();
    return m_gbk.decode(bytes).has_value();
}

} // namespace lectora::maintenance
