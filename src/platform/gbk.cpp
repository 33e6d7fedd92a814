#include "platform/gbk.h"

#include <algorithm>
#include <vector>

namespace lectora {

namespace {

// Encodes one character at a time (a code point, given as its one or two UTF-16 units):
// in GBK when it can, else in GB18030. The converters are opened once per use.
class CharEncoder
{
public:
    QByteArray encode(QStringView ch)
    {
        if (ch.size() == 1 && ch.front().unicode() < 0x80)
            return QByteArray(1, char(ch.front().unicode()));
        m_gbk.resetState();
        QByteArray bytes = m_gbk.encode(ch);
        if (!m_gbk.hasError())
            return bytes;
        m_gb18030.resetState();
        return m_gb18030.encode(ch);
    }

private:
    QStringEncoder m_gbk { "GBK", QStringConverter::Flag::Stateless };
    QStringEncoder m_gb18030 { "GB18030", QStringConverter::Flag::Stateless };
};

// Length in UTF-16 units of the character that starts at `i`.
qsizetype charSpan(const QString &text, qsizetype i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

} // namespace

char16_t gbkPairAt(QByteArrayView bytes, qsizetype i)
{
    static const std::vector<char16_t> pairs = [] {
        std::vector<char16_t> t(126 * 191, 0);
        QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = { char(lead), char(trail) };
                gbk.resetState();
                const QString ch = gbk.decode(QByteArrayView(pair, 2));
                if (!gbk.hasError() && ch.size() == 1 && ch.at(0) != QChar::ReplacementCharacter)
                    t[(lead - 0x81) * 191 + (trail - 0x40)] = ch.at(0).unicode();
            }
        }
        return t;
    }();
    const uchar lead = uchar(bytes[i]);
    const uchar trail = i + 1 < bytes.size() ? uchar(bytes[i + 1]) : 0;
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
        return 0;
    return pairs[(lead - 0x81) * 191 + (trail - 0x40)];
}

QString blanks(int n)
{
    return n > 0 ? QString(n, QLatin1Char(' ')) : QString();
}

std::optional<QByteArray> toGbkOnly(const QString &text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; }))
        return text.toLatin1();
    // Opening a converter by name costs more than encoding a field's value: each thread
    // keeps one. The error stays with a converter after a reset and would send every
    // later value the slow way: a new one after a character it could not hold.
    thread_local std::optional<QStringEncoder> gbk;
    if (!gbk)
        gbk.emplace("GBK", QStringConverter::Flag::Stateless);
    gbk->resetState();
    QByteArray bytes = gbk->encode(text);
    if (!gbk->hasError())
        return bytes;
    gbk.reset();
    return std::nullopt;
}

QByteArray toGbk(const QString &text)
{
    if (std::optional<QByteArray> bytes = toGbkOnly(text))
        return *bytes;
    QByteArray bytes;
    // Some character is outside GBK: encode character by character, the rare ones
    // in GB18030.
    CharEncoder encoder;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype span = charSpan(text, i);
        bytes += encoder.encode(QStringView(text).mid(i, span));
        i += span;
    }
    return bytes;
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    QString text = gbk.decode(bytes);
    if (!gbk.hasError())
        return text;
    // Four-byte sequences come from characters GBK cannot hold; GB18030 reads them.
    QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
    QString wide = gb18030.decode(bytes);
    return gb18030.hasError() ? text : wide;
}

std::optional<QString> fromGbkExactly(const QByteArray &bytes)
{
    return ExactGbkDecoder().decode(bytes);
}

namespace {

// The character of each two-byte pair of GB18030 that the converters below read and write
// back as the same two bytes, 0 for the other pairs; made once from them. They read and
// write a character at a time, so bytes of ASCII and such pairs alone are text that reads
// back exactly, the characters the pairs' own: such a value is read here without them.
const std::vector<char16_t> &exactPairs()
{
    static const std::vector<char16_t> pairs = [] {
        std::vector<char16_t> t(126 * 191, 0);
        std::optional<QStringDecoder> decoder;
        std::optional<QStringEncoder> encoder;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                // Fresh converters after an error, which may stay with them.
                if (!decoder || decoder->hasError())
                    decoder.emplace("GB18030", QStringConverter::Flag::Stateless);
                if (!encoder || encoder->hasError())
                    encoder.emplace("GB18030", QStringConverter::Flag::Stateless);
                const char pair[2] = { char(lead), char(trail) };
                decoder->resetState();
                const QString ch = decoder->decode(QByteArrayView(pair, 2));
                if (decoder->hasError() || ch.size() != 1)
                    continue;
                encoder->resetState();
                const QByteArray back = encoder->encode(ch);
                if (!encoder->hasError() && back == QByteArrayView(pair, 2))
                    t[(lead - 0x81) * 191 + (trail - 0x40)] = ch.at(0).unicode();
            }
        }
        return t;
    }();
    return pairs;
}

} // namespace

std::optional<QString> ExactGbkDecoder::decode(QByteArrayView bytes)
{
    // Values of ASCII and two-byte characters, nearly all a library has, read from the
    // table; any other byte sends the whole value through the converters.
    const std::vector<char16_t> &pairs = exactPairs();
    QString read(bytes.size(), Qt::Uninitialized);
    QChar *const out = read.data();
    qsizetype n = 0;
    qsizetype i = 0;
    for (; i < bytes.size(); ++i) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80) {
            out[n++] = QChar(lead);
            continue;
        }
        const uchar trail = i + 1 < bytes.size() ? uchar(bytes[i + 1]) : 0;
        if (lead > 0xFE || lead < 0x81 || trail < 0x40 || trail > 0xFE || trail == 0x7F)
            break;
        const char16_t ch = pairs[(lead - 0x81) * 191 + (trail - 0x40)];
        if (ch == 0)
            break;
        out[n++] = QChar(ch);
        ++i;
    }
    if (i == bytes.size()) {
        read.truncate(n);
        return read;
    }
    // GB18030 holds all of GBK; its converter also refuses bytes GBK's would quietly map
    // or drop, and the round trip catches whatever a converter passes without a word.
    m_decoder.resetState();
    QString text = m_decoder.decode(bytes);
    m_encoder.resetState();
    const QByteArray back = m_decoder.hasError() ? QByteArray() : m_encoder.encode(text);
    if (!m_decoder.hasError() && !m_encoder.hasError() && back == bytes)
        return text;
    // A converter that has met bad bytes may go on reporting them after its state is
    // reset (or may miss the next): sound text that follows is read by new ones.
    m_decoder = QStringDecoder("GB18030", QStringConverter::Flag::Stateless);
    m_encoder = QStringEncoder("GB18030", QStringConverter::Flag::Stateless);
    return std::nullopt;
}

QString notGbkReason(const QByteArray &bytes)
{
    // The characters that read, and each byte that does not as "\xFF": a converter's
    // guess would show other characters than the file holds.
    ExactGbkDecoder decoder;
    QString shown;
    for (qsizetype i = 0; i < bytes.size() && shown.size() < 40;) {
        const uchar byte = uchar(bytes.at(i));
        if (byte < 0x80) {
            shown += QLatin1Char(char(byte));
            ++i;
            continue;
        }
        // A character of GBK is two bytes, one of GB18030 beyond it four.
        qsizetype length = 0;
        for (const qsizetype n : { 2, 4 }) {
            if (i + n > bytes.size())
                break;
            if (const std::optional<QString> character
                = decoder.decode(QByteArrayView(bytes).sliced(i, n))) {
                shown += *character;
                length = n;
                break;
            }
        }
        if (length == 0) {
            shown += QStringLiteral("\\x")
                + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            length = 1;
        }
        i += length;
    }
    return QStringLiteral("“%1”中有不是GBK编码的字节").arg(shown.left(40));
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char ch) { return uchar(ch) < 0x80; });
}

QString charactersOutsideGbk(const QString &text)
{
    QString outside;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype span = charSpan(text, i);
        const QStringView ch = QStringView(text).mid(i, span);
        i += span;
        if (ch.front().unicode() < 0x80 || outside.contains(ch))
            continue;
        // A converter of its own for each: an error stays with a converter after a reset,
        // and one moved into another's place no longer reports its errors.
        QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
        const QByteArray encoded = gbk.encode(ch);
        if (gbk.hasError() || encoded.isEmpty())
            outside += ch;
    }
    return outside;
}

int gbkLength(const QString &text)
{
    return int(toGbk(text).size());
}

QString gbkLeft(const QString &text, int maxBytes)
{
    return gbkMid(text, 0, maxBytes);
}

QString gbkMid(const QString &text, int from, int count)
{
    if (count <= 0)
        return {};
    const qint64 to = qint64(from) + count;
    QString result;
    CharEncoder encoder;
    qint64 pos = 0;
    for (qsizetype i = 0; i < text.size() && pos < to;) {
        const qsizetype span = charSpan(text, i);
        const qsizetype n = encoder.encode(QStringView(text).mid(i, span)).size();
        if (pos >= from && pos + n <= to)
            result += QStringView(text).mid(i, span);
        pos += n;
        i += span;
    }
    return result;
}

QString gbkPadRight(const QString &text, int width)
{
    const QString cut = gbkLeft(text, width);
    return cut + blanks(width - gbkLength(cut));
}

} // namespace lectora
