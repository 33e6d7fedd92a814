#include "maintenance/dbase_code_page.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lectora::maintenance {

namespace {

// The language-driver marks of the dBASE and FoxPro programs and the code page each names.
constexpr std::pair<int, int> kMarks[] = {
    { 0x01, 437 },
    { 0x02, 850 },
    { 0x03, 1252 },
    { 0x04, 10000 },
    { 0x08, 865 },
    { 0x09, 437 },
    { 0x0A, 850 },
    { 0x0B, 437 },
    { 0x0D, 437 },
    { 0x0E, 850 },
    { 0x0F, 437 },
    { 0x10, 850 },
    { 0x11, 437 },
    { 0x12, 850 },
    { 0x13, 932 },
    { 0x14, 850 },
    { 0x15, 437 },
    { 0x16, 850 },
    { 0x17, 865 },
    { 0x18, 437 },
    { 0x19, 437 },
    { 0x1A, 850 },
    { 0x1B, 437 },
    { 0x1C, 863 },
    { 0x1D, 850 },
    { 0x1F, 852 },
    { 0x22, 852 },
    { 0x23, 852 },
    { 0x24, 860 },
    { 0x25, 850 },
    { 0x26, 866 },
    { 0x37, 850 },
    { 0x40, 852 },
    { 0x4D, 936 },
    { 0x4E, 949 },
    { 0x4F, 950 },
    { 0x50, 874 },
    { 0x58, 1252 },
    { 0x59, 1252 },
    { 0x64, 852 },
    { 0x65, 866 },
    { 0x66, 865 },
    { 0x67, 861 },
    { 0x68, 895 },
    { 0x69, 620 },
    { 0x6A, 737 },
    { 0x6B, 857 },
    { 0x6C, 863 },
    { 0x78, 950 },
    { 0x79, 949 },
    { 0x7A, 936 },
    { 0x7B, 932 },
    { 0x7C, 874 },
    { 0x7D, 1255 },
    { 0x7E, 1256 },
    { 0x86, 737 },
    { 0x87, 852 },
    { 0x88, 857 },
    { 0x96, 10007 },
    { 0x97, 10029 },
    { 0x98, 10006 },
    { 0xC8, 1250 },
    { 0xC9, 1251 },
    { 0xCA, 1254 },
    { 0xCB, 1253 },
    { 0xCC, 1257 },
};

// The platform's converters that give every character of their page as the page defines
// it, checked byte for byte against the vendors' tables. Those left out differ in some
// character (932, 1253, the DOS pages that read 0xE6 as Greek mu) or were not checked:
// their tables are refused rather than read almost right.
struct Converter
{
    int codePage;
    const char *name;
    bool doubleByte;
};
constexpr Converter kConverters[] = {
    { 850, "IBM850", false },
    { 852, "IBM852", false },
    { 857, "IBM857", false },
    { 866, "IBM866", false },
    { 737, "IBM737", false },
    { 874, "windows-874", false },
    { 1250, "windows-1250", false },
    { 1251, "windows-1251", false },
    { 1252, "windows-1252", false },
    { 1254, "windows-1254", false },
    { 1255, "windows-1255", false },
    { 1256, "windows-1256", false },
    { 10000, "macintosh", false },
    { 949, "windows-949", true },
    { 950, "windows-950", true },
};

// Code page 437 above 0x7F. The platform's table reads 0xE6 as the Greek mu rather than
// the micro sign of the page, and swaps control characters below 0x80.
constexpr std::array<char16_t, 128> kCodePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
};

// A character a converter gives for a byte its page leaves undefined: a C1 control, a
// private-use character or the replacement mark. No page of a dBASE file means one.
bool guessed(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= 0x80 && u <= 0x9F) || (u >= 0xE000 && u <= 0xF8FF) || u == 0xFFFD;
}

} // namespace

int dbaseCodePageOfMark(int mark)
{
    if (mark == 0)
        return 936;
    for (const auto &[m, page] : kMarks)
        if (m == mark)
            return page;
    return 0;
}

CodePageText::CodePageText(int codePage)
    : m_codePage(codePage)
{
    if (codePage == 936) {
        m_gbk = m_readable = true;
        return;
    }
    if (codePage == 437) {
        // Its 0x8D is "ì".
        m_ownTable = m_readable = true;
        m_softBreaks = false;
        return;
    }
    for (const Converter &converter : kConverters) {
        if (converter.codePage != codePage)
            continue;
        m_codec = converter.name;
        m_doubleByte = converter.doubleByte;
        m_decoder = QStringDecoder(m_codec.constData(), QStringConverter::Flag::Stateless);
        m_encoder = QStringEncoder(m_codec.constData(), QStringConverter::Flag::Stateless);
        m_readable = m_decoder.isValid() && m_encoder.isValid();
    }
    // In a page of one byte a character, 0x8D may be a letter of the page (Ќ in 1251, ì in
    // 437 and 850, Н in 866): there it is that letter, and the line feed after it is text.
    if (m_readable && !m_doubleByte) {
        const char softBreak = char(0x8D);
        m_softBreaks = !decodeSingleByte(QByteArrayView(&softBreak, 1));
    }
}

std::optional<QString> CodePageText::decode(QByteArrayView bytes)
{
    if (!m_readable)
        return std::nullopt;
    if (m_gbk)
        return m_gbkDecoder.decode(bytes);
    return m_doubleByte ? decodeDoubleByte(bytes) : decodeSingleByte(bytes);
}

QByteArray CodePageText::withoutSoftBreaks(QByteArrayView bytes) const
{
    const auto byteAt = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    QByteArray kept;
    kept.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar byte = byteAt(i);
        if (m_softBreaks && byte == 0x8D && byteAt(i + 1) == 0x0A) {
            i += 2;
            continue;
        }
        // How many bytes the character that starts here takes: a lead byte of a
        // double-byte page and the byte after it (four bytes for GB18030's own), else one.
        qsizetype length = 1;
        if ((m_gbk || m_doubleByte) && byte >= 0x81 && byte <= 0xFE) {
            const uchar next = byteAt(i + 1);
            length = m_gbk && next >= 0x30 && next <= 0x39 ? 4 : 2;
        }
        length = std::min(length, bytes.size() - i);
        kept.append(bytes.sliced(i, length));
        i += length;
    }
    return kept;
}

std::optional<QString> CodePageText::decodeSingleByte(QByteArrayView bytes)
{
    // Below 0x80 every page of these files is ASCII.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const uchar byte = uchar(ch);
        if (byte < 0x80) {
            *out++ = QChar(byte);
        } else if (m_ownTable) {
            *out++ = QChar(kCodePage437[byte - 0x80]);
        } else {
            m_decoder.resetState();
            const QString one = m_decoder.decode(QByteArrayView(&ch, 1));
            if (m_decoder.hasError() || one.size() != 1 || guessed(one.front())) {
                m_decoder = QStringDecoder(m_codec.constData(), QStringConverter::Flag::Stateless);
                return std::nullopt;
            }
            *out++ = one.front();
        }
    }
    return text;
}

std::optional<QString> CodePageText::decodeDoubleByte(QByteArrayView bytes)
{
    m_decoder.resetState();
    const QString text = m_decoder.decode(bytes);
    bool sound = !m_decoder.hasError();
    for (qsizetype i = 0; sound && i < text.size(); ++i)
        sound = !guessed(text.at(i));
    // The round trip catches whatever a converter passes without a word.
    if (sound) {
        m_encoder.resetState();
        const QByteArray back = m_encoder.encode(text);
        sound = back == bytes && !m_encoder.hasError();
    }
    if (sound)
        return text;
    // A converter that has met bad bytes may go on reporting them after a reset.
    m_decoder = QStringDecoder(m_codec.constData(), QStringConverter::Flag::Stateless);
    m_encoder = QStringEncoder(m_codec.constData(), QStringConverter::Flag::Stateless);
    return std::nullopt;
}

QString CodePageText::failure(const QByteArray &bytes)
{
    if (m_gbk)
        return notGbkReason(bytes);
    // The characters that read, and each byte that does not as "\xFF".
    QString shown;
    for (qsizetype i = 0; i < bytes.size() && shown.size() < 40;) {
        qsizetype length = 0;
        for (const qsizetype n : { 1, 2 }) {
            if (i + n > bytes.size() || (n == 2 && !m_doubleByte))
                break;
            if (const std::optional<QString> character
                = decode(QByteArrayView(bytes).sliced(i, n))) {
                shown += *character;
                length = n;
                break;
            }
        }
        if (length == 0) {
            shown += QStringLiteral("\\x")
                + QString::number(uchar(bytes.at(i)), 16)
                      .toUpper()
                      .rightJustified(2, QLatin1Char('0'));
            length = 1;
        }
        i += length;
    }
    return QStringLiteral("“%1”中有不是代码页%2编码的字节").arg(shown.left(40)).arg(m_codePage);
}

} // namespace lectora::maintenance
