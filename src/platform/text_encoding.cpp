#include "platform/text_encoding.h"

#include "platform/gbk.h"
#include "platform/interaction.h"

#include <QDebug>
#include <QDir>
#include <QStringDecoder>

#include <algorithm>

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

bool isPrivateUse(char16_t ch)
{
    return ch >= 0xE000 && ch <= 0xF8FF;
}

bool isAsciiLetter(uchar byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// GB2312's symbols and its first level of characters, the 3,755 most used: what Chinese
// text of a library is made of. Its second level and GBK's additions are rare characters.
bool isCommonPair(uchar lead, uchar trail)
{
    if (trail < 0xA1 || trail > 0xFE)
        return false;
    return (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xD6)
        || (lead == 0xD7 && trail <= 0xF9);
}

constexpr int kSampleBack = 24;
constexpr int kSampleLength = 100;

QString hexByte(uchar byte)
{
    return QStringLiteral("\\x")
        + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString gbkShown(QByteArrayView bytes)
{
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar byte = uchar(bytes[i]);
        if (byte < 0x80) {
            shown += QLatin1Char(char(byte));
            ++i;
            continue;
        }
        const char16_t ch = gbkPairAt(bytes, i);
        if (ch != 0 && !isPrivateUse(ch)) {
            shown += QChar(ch);
            i += 2;
            continue;
        }
        if (ch == 0 && i + 4 <= bytes.size()) {
            if (const std::optional<QString> wide
                = fromGbkExactly(bytes.sliced(i, 4).toByteArray())) {
                shown += *wide;
                i += 4;
                continue;
            }
        }
        const qsizetype length = ch != 0 ? 2 : 1;
        for (qsizetype k = 0; k < length; ++k)
            shown += hexByte(uchar(bytes[i + k]));
        i += length;
    }
    return shown;
}

QString utf8Shown(QByteArrayView bytes)
{
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length <= bytes.size() && bytes.sliced(i, length).isValidUtf8()) {
            shown += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
            continue;
        }
        shown += hexByte(lead);
        ++i;
    }
    return shown;
}

TextEncodingProbe::TextEncodingProbe(TextUnit unit)
    : m_unit(unit)
{ }

void TextEncodingProbe::Reading::add(const Reading &other)
{
    nonAscii = nonAscii || other.nonAscii;
    utf8Invalid = utf8Invalid || other.utf8Invalid;
    utf8Cut = utf8Cut || other.utf8Cut;
    utf8Text = utf8Text && other.utf8Text;
    wide = wide || other.wide;
    letters += other.letters;
    addGbk(other);
}

void TextEncodingProbe::Reading::addGbk(const Reading &other)
{
    if (gbkValid && !other.gbkValid)
        gbkFailure = other.gbkFailure;
    gbkValid = gbkValid && other.gbkValid;
    gbkCommon = gbkCommon && other.gbkCommon;
}

TextEncoding TextEncodingProbe::decide(const Reading &utf8, const Reading &gbk, bool bom)
{
    if (!utf8.nonAscii)
        return TextEncoding::Ascii;
    const bool utf8Text = !utf8.utf8Invalid && !utf8.utf8Cut && utf8.utf8Text;
    // What shows bytes were written as UTF-8, short of what common Chinese in GBK would
    // need to be given up.
    const bool utf8Evident = utf8.utf8Text && (utf8.wide || utf8.letters >= 3);
    // Cut off inside a character, but UTF-8 by the rest.
    const bool utf8Cut = !utf8.utf8Invalid && utf8.utf8Cut && utf8Evident;
    if (bom && !utf8.utf8Invalid)
        return TextEncoding::Utf8;
    if (gbk.gbkValid) {
        if (gbk.gbkCommon)
            return utf8Text ? TextEncoding::Ambiguous : TextEncoding::Gbk;
        if (utf8Text)
            return utf8Evident ? TextEncoding::Utf8 : TextEncoding::Ambiguous;
        return utf8Cut ? TextEncoding::Utf8 : TextEncoding::Gbk;
    }
    if (utf8Text || utf8Cut)
        return TextEncoding::Utf8;
    return TextEncoding::Neither;
}

void TextEncodingProbe::add(QByteArrayView bytes)
{
    m_chunk = bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar byte = uchar(bytes[i]);
        m_at = i;
        if (m_seen < 3)
            m_bom = (m_seen == 0 || m_bom) && byte == uchar("\xEF\xBB\xBF"[m_seen]);
        ++m_seen;
        if (byte >= 0x80 && !m_cur.nonAscii) {
            m_cur.nonAscii = true;
            if (m_first.unit == 0)
                startSample(m_first, i, 0);
        }
        if (!m_cur.utf8Invalid)
            addUtf8(byte);
        if (m_cur.gbkValid)
            addGbk(byte);
        if (m_cur.gbkFailure.open)
            extendSample(m_cur.gbkFailure, byte);
        if (m_first.open)
            extendSample(m_first, byte);
        m_prev = byte;
        const bool unitEnd = m_unit == TextUnit::Record
            ? byte == 0x1D
            : byte == '\r' || (byte == '\n' && !m_lastCr);
        m_lastCr = byte == '\r';
        if (unitEnd)
            endUnit();
    }
    const qsizetype keep = kSampleBack + 8;
    m_tail = (m_tail + bytes.last(std::min(bytes.size(), keep)).toByteArray()).right(keep);
    m_chunk = {};
}

TextEncodingProbe::Reading TextEncodingProbe::finishedUnit() const
{
    Reading unit = m_cur;
    unit.utf8Cut = unit.utf8Cut || m_need != 0;
    if (unit.gbkValid && (m_gbkAt != 0 || m_gbkPendingLatin))
        unit.gbkValid = false;
    return unit;
}

void TextEncodingProbe::current(Reading &unit, Reading &file, Reading &gbk) const
{
    unit = finishedUnit();
    file = m_all;
    file.add(unit);
    // A line of a file that is no UTF-8 as a whole, that another program wrote in UTF-8 or
    // that is no GBK text, is that line's fault, not the file's: the file is GBK, of common
    // Chinese when all its lines that read as GBK text are, and its reader refuses that
    // line, naming it.
    gbk = file;
    if (file.utf8Invalid) {
        gbk = m_gbkLines;
        if (unit.nonAscii && unit.gbkValid && decide(unit, unit, false) != TextEncoding::Utf8)
            gbk.addGbk(unit);
    }
}

void TextEncodingProbe::endUnit()
{
    if (m_cur.nonAscii) {
        const Reading unit = finishedUnit();
        m_all.add(unit);
        if (unit.gbkValid && decide(unit, unit, false) != TextEncoding::Utf8)
            m_gbkLines.addGbk(unit);
        m_cur = Reading();
    }
    ++m_units;
    m_need = 0;
    m_low = 0x80;
    m_high = 0xBF;
    m_gbkAt = 0;
    m_gbkPendingLatin = false;
    m_wordLatin = m_wordCjk = false;
    m_wordOther = -1;
}

void TextEncodingProbe::startSample(Sample &sample, qsizetype at, qsizetype back)
{
    // The word of the byte at `at` less `back`, and what follows it up to the next gap (two
    // blanks, as between the slots of a line) or the unit's end.
    const QByteArray context
        = (m_tail + m_chunk.first(at).toByteArray()).right(kSampleBack + 8 + back);
    const qsizetype event = context.size() - back;
    qsizetype from = event;
    while (from > 0 && event - from < kSampleBack && uchar(context[from - 1]) > 0x20)
        --from;
    // Where the word reaches further back than is kept, the stretch may start inside a
    // character: it starts after the other than ASCII there.
    if (event - from == kSampleBack)
        while (from < event && uchar(context[from]) >= 0x80)
            ++from;
    // A value of a MARC record starts after its subfield's code.
    if (from > 0 && from < event && context[from - 1] == '\x1F')
        ++from;
    sample.unit = m_units;
    sample.bytes = context.mid(from);
    sample.open = true;
}

void TextEncodingProbe::extendSample(Sample &sample, uchar byte)
{
    if (byte < 0x20 || (byte < 0x80 && sample.bytes.size() > kSampleLength)) {
        sample.open = false;
        return;
    }
    if (byte == ' ' && sample.bytes.endsWith(' ')) {
        sample.bytes.chop(1);
        sample.open = false;
        return;
    }
    sample.bytes += char(byte);
}

void TextEncodingProbe::addUtf8(uchar byte)
{
    // Strict UTF-8: no overlong form, no surrogate, nothing beyond U+10FFFF. A sequence
    // that a line end or another ASCII byte cuts short is a character cut off; one that
    // another byte of its own range breaks is no UTF-8.
    if (m_need > 0) {
        if (byte >= m_low && byte <= m_high) {
            m_code = (m_code << 6) | (byte & 0x3F);
            m_low = 0x80;
            m_high = 0xBF;
            if (--m_need == 0)
                addCodePoint(m_code);
            return;
        }
        if (byte >= 0x80) {
            m_cur.utf8Invalid = true;
            return;
        }
        m_cur.utf8Cut = true;
        m_need = 0;
        m_low = 0x80;
        m_high = 0xBF;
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
        m_cur.utf8Invalid = true;
    }
}

void TextEncodingProbe::addCodePoint(char32_t code)
{
    if (!m_cur.utf8Text)
        return;
    if (code < 0x80) {
        // The quick path of most bytes. The code after a MARC subfield delimiter is no part
        // of the value that follows it.
        const bool letter = isAsciiLetter(uchar(code));
        const bool subfieldCode = m_afterDelimiter;
        m_afterDelimiter = code == 0x1F;
        if (letter && !subfieldCode) {
            m_wordLatin = true;
            m_cur.utf8Text = m_wordOther < 0;
        } else if (code < '0' || code > '9') {
            m_wordLatin = m_wordCjk = false;
            m_wordOther = -1;
        }
        return;
    }
    m_afterDelimiter = false;
    if (isNoText(code)) {
        m_cur.utf8Text = false;
        return;
    }
    // Three bytes or more: the form of every Chinese character, which GBK bytes of common
    // Chinese never make.
    m_cur.wide = m_cur.wide || code >= 0x800;
    if (!QChar::isLetterOrNumber(code) && !QChar::isMark(code)) {
        m_wordLatin = m_wordCjk = false;
        m_wordOther = -1;
        return;
    }
    if (QChar::isLetter(code))
        ++m_cur.letters;
    // Latin letters stand beside Chinese ones in real text ("A1书库"); a letter of any other
    // script stands only among its own.
    const QChar::Script script = QChar::script(code);
    if (script == QChar::Script_Common || script == QChar::Script_Inherited)
        return;
    if (script == QChar::Script_Latin)
        m_wordLatin = true;
    else if (isCjkScript(script))
        m_wordCjk = true;
    else if (m_wordOther < 0)
        m_wordOther = script;
    else if (m_wordOther != script)
        m_cur.utf8Text = false;
    if (m_wordOther >= 0 && (m_wordLatin || m_wordCjk))
        m_cur.utf8Text = false;
}

void TextEncodingProbe::gbkFails(qsizetype back)
{
    // The place shown starts at the character that failed, `back` bytes before this one.
    startSample(m_cur.gbkFailure, m_at, back);
    m_cur.gbkValid = false;
}

void TextEncodingProbe::addGbk(uchar byte)
{
    // A rare character whose second byte is a Latin letter, with ASCII on both sides, is a
    // letter of a Western page read as GBK (cp1252's "é" before "r"), not Chinese text.
    if (m_gbkPendingLatin) {
        m_gbkPendingLatin = false;
        if (byte < 0x80) {
            gbkFails(2);
            return;
        }
    }
    switch (m_gbkAt) {
    case 0:
        if (byte < 0x80)
            return;
        if (byte < 0x81 || byte > 0xFE) {
            gbkFails(0);
            return;
        }
        m_gbkLead = byte;
        m_gbkLeadAfterAscii = m_prev < 0x80;
        m_gbkAt = 1;
        return;
    case 1: {
        if (byte >= 0x30 && byte <= 0x39) {
            m_cur.gbkCommon = false;
            m_gbkAt = 2;
            return;
        }
        m_gbkAt = 0;
        const char pair[2] = { char(m_gbkLead), char(byte) };
        const char16_t ch = gbkPairAt(QByteArrayView(pair, 2), 0);
        // A character of the user-defined areas is none a file of text means: Big5 and
        // other pages read as GBK are full of them.
        if (ch == 0 || isPrivateUse(ch)) {
            gbkFails(1);
            return;
        }
        if (!isCommonPair(m_gbkLead, byte)) {
            m_cur.gbkCommon = false;
            m_gbkPendingLatin = isAsciiLetter(byte) && m_gbkLeadAfterAscii;
        }
        return;
    }
    case 2:
        m_gbkAt = byte >= 0x81 && byte <= 0xFE ? 3 : 0;
        if (m_gbkAt == 0)
            gbkFails(2);
        return;
    default:
        m_gbkAt = 0;
        if (byte < 0x30 || byte > 0x39)
            gbkFails(3);
        return;
    }
}

TextEncoding TextEncodingProbe::encoding() const
{
    Reading unit;
    Reading file;
    Reading gbk;
    current(unit, file, gbk);
    return decide(file, gbk, m_bom);
}

const TextEncodingProbe::Sample &TextEncodingProbe::shownSample() const
{
    // Where GBK fails in a file that is Neither, else where the readings first differ.
    Reading unit;
    Reading file;
    Reading gbk;
    current(unit, file, gbk);
    if (decide(file, gbk, m_bom) != TextEncoding::Neither || gbk.gbkFailure.unit == 0)
        return m_first;
    m_shown = gbk.gbkFailure;
    return m_shown;
}

bool TextEncodingProbe::readsAsGbkText() const
{
    Reading unit;
    Reading file;
    Reading gbk;
    current(unit, file, gbk);
    return file.gbkValid;
}

QString TextEncodingProbe::placeName() const
{
    const qint64 unit = shownSample().unit;
    return m_unit == TextUnit::Record ? QStringLiteral("第 %1 条记录").arg(unit)
                                      : QStringLiteral("第 %1 行").arg(unit);
}

QString TextEncodingProbe::utf8Sample() const
{
    return utf8Shown(shownSample().bytes).left(40);
}

QString TextEncodingProbe::gbkSample() const
{
    return gbkShown(shownSample().bytes).left(40);
}

bool readsAsGbkText(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return true;
    TextEncodingProbe probe;
    probe.add(bytes);
    return probe.readsAsGbkText();
}

QString notGbkTextReason(QByteArrayView bytes)
{
    return QStringLiteral("“%1”不是GBK编码的文字").arg(gbkShown(bytes).left(40));
}

TextEncoding unitEncoding(QByteArrayView bytes, TextUnit unit)
{
    if (isAscii(bytes))
        return TextEncoding::Ascii;
    TextEncodingProbe probe(unit);
    probe.add(bytes);
    return probe.encoding();
}

QString encodingQuestion(const QString &fileName, const TextEncodingProbe &probe)
{
    return QStringLiteral("文件“%1”%2既可读作GBK编码的“%3”，也可读作UTF-8编码的“%4”，"
                          "程序分辨不出是哪一种。\n\n按GBK编码读入请选“是”，按UTF-8编码读入请选"
                          "“否”，不读入这个文件请选“取消”。")
        .arg(QDir::toNativeSeparators(fileName), probe.placeName(), probe.gbkSample(),
            probe.utf8Sample());
}

EncodingDecision decideEncoding(
    const QString &fileName, const TextEncodingProbe &probe, QWidget *parent)
{
    EncodingDecision decision;
    const TextEncoding encoding = probe.encoding();
    const QString name = QDir::toNativeSeparators(fileName);
    if (encoding == TextEncoding::Neither) {
        decision.refusal
            = QStringLiteral("文件“%1”%2既不是GBK编码的文字（按GBK读作“%3”），"
                             "也不是UTF-8编码的文字（按UTF-8读作“%4”），整个文件未导入")
                  .arg(name, probe.placeName(), probe.gbkSample(), probe.utf8Sample());
        return decision;
    }
    if (encoding != TextEncoding::Ambiguous) {
        decision.encoding = encoding;
        return decision;
    }
    const QMessageBox::StandardButton answer = Interaction::current().message(parent, kMessageTitle,
        encodingQuestion(fileName, probe), MessageIcon::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    const QString readings
        = QStringLiteral("文件“%1”%2既可读作GBK编码（“%3”），也可读作UTF-8编码"
                         "（“%4”），")
              .arg(name, probe.placeName(), probe.gbkSample(), probe.utf8Sample());
    if (answer == QMessageBox::Yes || answer == QMessageBox::No) {
        decision.encoding = answer == QMessageBox::Yes ? TextEncoding::Gbk : TextEncoding::Utf8;
        decision.choice = readings
            + (answer == QMessageBox::Yes ? QStringLiteral("操作员选定按GBK编码读入")
                                          : QStringLiteral("操作员选定按UTF-8编码读入"));
        qInfo().noquote() << decision.choice;
        return decision;
    }
    decision.refusal = readings + QStringLiteral("操作员未选定读法，整个文件未导入");
    qInfo().noquote() << decision.refusal;
    return decision;
}

} // namespace lectora
