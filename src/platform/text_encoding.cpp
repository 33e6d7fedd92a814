#include "platform/text_encoding.h"

#include "platform/gbk.h"

#include <QDir>

namespace lectora {

namespace {

// A character no text of a file means: a C1 control, a private-use or unassigned code, a
// noncharacter.
bool isNoText(char32_t code)
{
    if (code >= 0x80 && code <= 0x9F)
        return true;
    switch (QChar::category(code)) {
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
        return true;
    default:
        return (code & 0xFFFE) == 0xFFFE || (code >= 0xFDD0 && code <= 0xFDEF);
    }
}

bool isCjkScript(QChar::Script script)
{
    return script == QChar::Script_Han || script == QChar::Script_Hiragana
        || script == QChar::Script_Katakana || script == QChar::Script_Hangul
        || script == QChar::Script_Bopomofo;
}

// A byte that ends the stretch shown of a file: a line end, a tab, a separator of a record.
bool endsStretch(char byte)
{
    return uchar(byte) < 0x20;
}

} // namespace

void TextEncodingProbe::add(QByteArrayView bytes)
{
    // Bytes that are no UTF-8 decide for GBK: the rest of the file changes nothing.
    if (m_nonAscii && !m_utf8Valid)
        return;
    for (qsizetype i = 0; i < bytes.size() && (m_utf8Valid || !m_nonAscii); ++i) {
        const uchar byte = uchar(bytes[i]);
        if (m_seen < 3)
            m_bom = (m_seen == 0 || m_bom) && byte == uchar("\xEF\xBB\xBF"[m_seen]);
        ++m_seen;
        if (byte >= 0x80 && !m_nonAscii) {
            m_nonAscii = true;
            keepSample(bytes, i);
        }
        if (m_utf8Valid)
            addUtf8(byte);
        if (m_gbkValid)
            addGbk(byte);
    }
}

void TextEncodingProbe::addUtf8(uchar byte)
{
    // Strict UTF-8: no overlong form, no surrogate, nothing beyond U+10FFFF.
    if (m_need > 0) {
        if (byte < m_low || byte > m_high) {
            m_utf8Valid = false;
            return;
        }
        m_code = (m_code << 6) | (byte & 0x3F);
        m_low = 0x80;
        m_high = 0xBF;
        if (--m_need == 0)
            addCodePoint(m_code);
        return;
    }
    if (byte < 0x80) {
        addCodePoint(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        m_need = 1;
        m_code = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        m_need = 2;
        m_code = byte & 0x0F;
        m_low = byte == 0xE0 ? 0xA0 : 0x80;
        m_high = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        m_need = 3;
        m_code = byte & 0x07;
        m_low = byte == 0xF0 ? 0x90 : 0x80;
        m_high = byte == 0xF4 ? 0x8F : 0xBF;
    } else {
        m_utf8Valid = false;
    }
}

void TextEncodingProbe::addCodePoint(char32_t code)
{
    if (!m_utf8Text)
        return;
    if (code < 0x80) {
        // The quick path of most bytes. The code after a MARC subfield delimiter is no part
        // of the value that follows it.
        const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        const bool subfieldCode = m_afterDelimiter;
        m_afterDelimiter = code == 0x1F;
        if (letter && !subfieldCode) {
            m_wordLatin = m_wordAscii = true;
            m_utf8Sure = m_utf8Sure || m_wordAccent;
            m_utf8Text = m_wordOther < 0;
        } else if (code < '0' || code > '9') {
            m_wordLatin = m_wordAscii = m_wordAccent = m_wordCjk = false;
            m_wordOther = -1;
        }
        return;
    }
    m_afterDelimiter = false;
    if (isNoText(code)) {
        m_utf8Text = false;
        return;
    }
    // Three bytes or more: the form of every Chinese character, which GBK bytes seldom make.
    m_utf8Sure = m_utf8Sure || code >= 0x800;
    if (!QChar::isLetterOrNumber(code) && !QChar::isMark(code)) {
        m_wordLatin = m_wordAscii = m_wordAccent = m_wordCjk = false;
        m_wordOther = -1;
        return;
    }
    if (QChar::isLetter(code))
        ++m_letters;
    // Latin letters stand beside Chinese ones in real text ("A1书库"); a letter of any other
    // script stands only among its own. An accented letter in a word of plain Latin ones
    // (José) is what Western text looks like, and what GBK bytes almost never make.
    const QChar::Script script = QChar::script(code);
    if (script == QChar::Script_Common || script == QChar::Script_Inherited)
        return;
    if (script == QChar::Script_Latin) {
        m_wordLatin = m_wordAccent = true;
        m_utf8Sure = m_utf8Sure || m_wordAscii;
    } else if (isCjkScript(script)) {
        m_wordCjk = true;
    } else if (m_wordOther < 0) {
        m_wordOther = script;
    } else if (m_wordOther != script) {
        m_utf8Text = false;
    }
    if (m_wordOther >= 0 && (m_wordLatin || m_wordCjk))
        m_utf8Text = false;
}

void TextEncodingProbe::addGbk(uchar byte)
{
    // A character of GBK is a lead byte and a trail byte, one of GB18030 beyond it four
    // bytes; the user-defined areas hold no character a file of text means.
    switch (m_gbkAt) {
    case 0:
        if (byte >= 0x80) {
            m_gbkValid = byte >= 0x81 && byte <= 0xFE;
            m_gbkLead = byte;
            m_gbkAt = 1;
        }
        return;
    case 1:
        if (byte >= 0x30 && byte <= 0x39) {
            m_gbkAt = 2;
            return;
        }
        m_gbkAt = 0;
        m_gbkValid = byte >= 0x40 && byte <= 0xFE && byte != 0x7F
            && !(m_gbkLead >= 0xAA && m_gbkLead <= 0xAF && byte >= 0xA1)
            && !(m_gbkLead >= 0xF8 && byte >= 0xA1)
            && !(m_gbkLead >= 0xA1 && m_gbkLead <= 0xA7 && byte <= 0xA0);
        return;
    case 2:
        m_gbkValid = byte >= 0x81 && byte <= 0xFE;
        m_gbkAt = 3;
        return;
    default:
        m_gbkValid = byte >= 0x30 && byte <= 0x39;
        m_gbkAt = 0;
        return;
    }
}

void TextEncodingProbe::keepSample(QByteArrayView bytes, qsizetype at)
{
    // The word of the first such byte and what follows it up to the next gap (two blanks,
    // as between the slots of a line), never starting or ending inside a character.
    qsizetype from = at;
    while (from > 0 && at - from < 24 && uchar(bytes[from - 1]) > 0x20)
        --from;
    while (from < at && uchar(bytes[from]) >= 0x80)
        ++from;
    // A value of a MARC record starts after its subfield's code.
    if (from > 0 && from < at && bytes[from - 1] == '\x1F')
        ++from;
    qsizetype to = at;
    while (to < bytes.size() && !endsStretch(bytes[to])
        && !(bytes[to] == ' ' && to + 1 < bytes.size() && bytes[to + 1] == ' ')
        && (to - at < 80 || uchar(bytes[to]) >= 0x80))
        ++to;
    m_sample = bytes.sliced(from, to - from).toByteArray();
}

bool TextEncodingProbe::isUtf8Text() const
{
    return m_nonAscii && m_utf8Valid && m_need == 0 && m_utf8Text && (m_bom || m_utf8Sure);
}

TextEncoding TextEncodingProbe::encoding() const
{
    if (!m_nonAscii)
        return TextEncoding::Ascii;
    if (!m_utf8Valid || m_need != 0)
        return TextEncoding::Gbk;
    if (m_bom || !m_gbkValid || m_gbkAt != 0 || isUtf8Text())
        return TextEncoding::Utf8;
    // Letters of two bytes (Cyrillic, Greek) are as often two GBK characters: a few of
    // them tell nothing, a longer text of them is no chance of GBK bytes.
    constexpr int kTellingLetters = 3;
    if (m_utf8Text && m_letters >= kTellingLetters)
        return TextEncoding::Utf8;
    return TextEncoding::Ambiguous;
}

QString TextEncodingProbe::utf8Sample() const
{
    return QString::fromUtf8(m_sample).left(40);
}

QString TextEncodingProbe::gbkSample() const
{
    return fromGbk(m_sample).left(40);
}

bool readsAsUtf8Text(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        return false;
    TextEncodingProbe probe;
    probe.add(bytes);
    return probe.isUtf8Text();
}

QString ambiguousEncodingReason(const QString &fileName, const TextEncodingProbe &probe)
{
    return QStringLiteral("文件“%1”既可读作UTF-8编码（“%2”），也可读作GBK编码（“%3”），"
                          "不能确定是哪一种，整个文件未导入")
        .arg(QDir::toNativeSeparators(fileName), probe.utf8Sample(), probe.gbkSample());
}

} // namespace lectora
