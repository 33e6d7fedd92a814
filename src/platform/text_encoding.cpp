#include "platform/text_encoding.h"

#include "platform/gbk.h"
#include "platform/interaction.h"

#include <QDebug>
#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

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

// What a two-byte GBK character is, for judging text.
enum GbkKind : uchar {
    NoCharacter, // no pair, or one of the user-defined areas
    Gb2312Symbol,
    Gb2312Hanzi, // the two levels of GB2312's characters
    OtherSymbol, // GBK's additions
    OtherHan,
};

// The cells of GB2312's rows of symbols that hold one; the rows 0xA1 and 0xA3 are full.
bool isGb2312Symbol(uchar lead, uchar trail)
{
    const auto in = [trail](uchar from, uchar to) { return trail >= from && trail <= to; };
    switch (lead) {
    case 0xA1:
    case 0xA3:
        return true;
    case 0xA2:
        return in(0xB1, 0xE2) || in(0xE5, 0xEE) || in(0xF1, 0xFC);
    case 0xA4:
        return in(0xA1, 0xF3);
    case 0xA5:
        return in(0xA1, 0xF6);
    case 0xA6:
        return in(0xA1, 0xB8) || in(0xC1, 0xD8);
    case 0xA7:
        return in(0xA1, 0xC1) || in(0xD1, 0xF1);
    case 0xA8:
        return in(0xA1, 0xBA) || in(0xC5, 0xE9);
    case 0xA9:
        return in(0xA4, 0xEF);
    default:
        return false;
    }
}

GbkKind gbkKind(uchar lead, uchar trail)
{
    static const std::vector<GbkKind> kinds = [] {
        std::vector<GbkKind> t(126 * 191, NoCharacter);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = { char(lead), char(trail) };
                const char16_t ch = gbkPairAt(QByteArrayView(pair, 2), 0);
                GbkKind &kind = t[(lead - 0x81) * 191 + (trail - 0x40)];
                if (ch == 0 || isPrivateUse(ch))
                    kind = NoCharacter;
                else if (trail >= 0xA1 && lead >= 0xB0 && lead <= 0xF7
                    && !(lead == 0xD7 && trail > 0xF9))
                    kind = Gb2312Hanzi;
                else if (trail >= 0xA1 && isGb2312Symbol(uchar(lead), uchar(trail)))
                    kind = Gb2312Symbol;
                else
                    kind = QChar::script(ch) == QChar::Script_Han ? OtherHan : OtherSymbol;
            }
        }
        return t;
    }();
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return NoCharacter;
    return kinds[(lead - 0x81) * 191 + (trail - 0x40)];
}

// A run of `length` Chinese characters, `hanzi` when one is of GB2312, between what stands
// before and after it: Chinese text, or letters of a Western page or of UTF-8 read as GBK
// (TextEvidence::chinese).
bool isChineseRun(int length, bool hanzi, bool letterBefore, bool letterAfter)
{
    if (length >= 2)
        return !(letterBefore && letterAfter);
    return length == 1 && hanzi && !letterBefore && !letterAfter;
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

TextEncoding decideTextEncoding(const TextEvidence &e)
{
    if (!e.nonAscii)
        return TextEncoding::Ascii;
    const bool gbkText = e.gbkText();
    const bool utf8Text = e.utf8Text();
    // UTF-8 text, but for a character cut off in a file that plainly is UTF-8.
    const bool utf8Reads = !e.utf8Invalid && !e.utf8NoText && (!e.utf8Cut || e.utf8Shows);
    if (e.bom && utf8Text)
        return TextEncoding::Utf8;
    if (gbkText)
        return utf8Text && !e.utf8Against ? TextEncoding::Ambiguous : TextEncoding::Gbk;
    if (utf8Reads)
        return TextEncoding::Utf8;
    return e.utf8Invalid ? TextEncoding::Gbk : TextEncoding::Neither;
}

TextEncodingProbe::TextEncodingProbe(TextUnit unit)
    : m_unit(unit)
{ }

void TextEncodingProbe::add(QByteArrayView bytes)
{
    if (m_settled)
        return;
    m_chunk = bytes;
    for (qsizetype i = 0; i < bytes.size() && !m_settled; ++i) {
        const uchar byte = uchar(bytes[i]);
        m_at = i;
        if (m_seen < 3) {
            m_bomSoFar = (m_seen == 0 || m_bomSoFar) && byte == uchar("\xEF\xBB\xBF"[m_seen]);
            m_file.bom = m_seen == 2 && m_bomSoFar;
        }
        ++m_seen;
        if (byte >= 0x80 && !m_file.nonAscii) {
            m_file.nonAscii = true;
            startSample(m_first, i, 0);
        }
        if (!m_file.utf8Invalid)
            addUtf8(byte);
        if (!m_gbkBrokenHere)
            addGbk(byte);
        for (Sample *sample : { &m_first, &m_gbkBroken, &m_gbkOther })
            if (sample->open)
                extendSample(*sample, byte);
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

void TextEncodingProbe::wordEnd(bool byOtherThanAscii, bool &lone, bool &several) const
{
    // A letter of a script other than Latin and Chinese alone as a word, standing against
    // other than ASCII (as GBK Chinese read as UTF-8 gives one: 魏 after 卢 reads "¬κ"), or
    // a word of several such letters.
    const bool other = m_wordOther >= 0 && !m_wordLatin && !m_wordCjk;
    lone = other && m_wordLetters == 1 && (m_wordTouched || byOtherThanAscii);
    several = other && m_wordLetters > 1;
}

TextEvidence TextEncodingProbe::evidence() const
{
    // The unit under way, as if it ended here.
    TextEvidence e = m_file;
    e.utf8Cut = e.utf8Cut || (m_need != 0 && !e.utf8Invalid);
    const bool broken = m_gbkBrokenHere || m_gbkAt != 0;
    e.gbkBroken = e.gbkBroken || broken;
    e.gbkOther = e.gbkOther || m_gbkOtherHere;
    const bool chinese
        = m_chineseHere || isChineseRun(m_hanRun, m_hanRunHanzi, m_letterBefore, false);
    e.chinese = e.chinese || (chinese && !broken);
    bool lone = false;
    bool several = false;
    wordEnd(false, lone, several);
    const bool strange
        = m_utf8Beyond || m_utf8Mixed || ((m_loneOther || lone) && !m_severalOther && !several);
    e.utf8Against = e.utf8Against || (strange && !broken && !m_gbkOtherHere && m_gbkHanzi);
    return e;
}

void TextEncodingProbe::endUnit()
{
    m_file = evidence();
    m_settled = m_file.utf8Invalid && m_file.chinese;
    ++m_units;
    m_utf8Beyond = m_utf8Mixed = m_loneOther = m_severalOther = m_utf8PrevWide = false;
    m_gbkBrokenHere = m_gbkOtherHere = m_gbkHanzi = m_chineseHere = false;
    m_need = 0;
    m_low = 0x80;
    m_high = 0xBF;
    m_wordLatin = m_wordCjk = m_wordTouched = false;
    m_wordOther = -1;
    m_wordLetters = 0;
    m_gbkAt = 0;
    m_hanRun = 0;
    m_hanRunHanzi = m_letterBefore = false;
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
            utf8Fails();
            return;
        }
        m_file.utf8Cut = true;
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
        utf8Fails();
    }
}

void TextEncodingProbe::utf8Fails()
{
    // The file is no UTF-8: it is GBK, whatever follows (decideTextEncoding).
    m_file.utf8Invalid = true;
    m_need = 0;
}

void TextEncodingProbe::endUtf8Word(bool byOtherThanAscii)
{
    bool lone = false;
    bool several = false;
    wordEnd(byOtherThanAscii, lone, several);
    m_loneOther = m_loneOther || lone;
    m_severalOther = m_severalOther || several;
    m_wordLatin = m_wordCjk = m_wordTouched = false;
    m_wordOther = -1;
    m_wordLetters = 0;
}

void TextEncodingProbe::addCodePoint(char32_t code)
{
    if (code < 0x80) {
        // The quick path of most bytes. The code after a MARC subfield delimiter is no part
        // of the value that follows it.
        if (isAsciiLetter(uchar(code)) && m_prev != 0x1F) {
            startUtf8Letter();
            m_wordLatin = true;
            ++m_wordLetters;
            m_utf8Mixed = m_utf8Mixed || m_wordOther >= 0;
        } else if (code < '0' || code > '9') {
            endUtf8Word(false);
        }
        m_utf8PrevWide = false;
        return;
    }
    if (isNoText(code)) {
        m_file.utf8NoText = true;
        return;
    }
    // Three bytes or more: the form of every Chinese character.
    m_file.utf8Shows = m_file.utf8Shows || code >= 0x800;
    m_utf8Beyond = m_utf8Beyond || code > 0xFFFF;
    if (!QChar::isLetterOrNumber(code) && !QChar::isMark(code)) {
        endUtf8Word(true);
        m_utf8PrevWide = true;
        return;
    }
    if (QChar::isLetter(code)) {
        startUtf8Letter();
        ++m_wordLetters;
        m_file.utf8Shows = m_file.utf8Shows || ++m_letters >= 3;
    }
    m_utf8PrevWide = true;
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
        m_utf8Mixed = true;
    if (m_wordOther >= 0 && (m_wordLatin || m_wordCjk))
        m_utf8Mixed = true;
}

void TextEncodingProbe::startUtf8Letter()
{
    if (m_wordLetters == 0)
        m_wordTouched = m_utf8PrevWide;
}

void TextEncodingProbe::gbkFails(qsizetype back)
{
    // The place shown starts at the character that failed, `back` bytes before this one.
    if (m_gbkBroken.unit == 0)
        startSample(m_gbkBroken, m_at, back);
    m_gbkBrokenHere = true;
    m_gbkAt = 0;
    m_hanRun = 0;
}

void TextEncodingProbe::addGbk(uchar byte)
{
    switch (m_gbkAt) {
    case 0:
        if (byte < 0x80) {
            // A letter, not a MARC subfield's code, against which a run of Chinese stands.
            const bool letter = isAsciiLetter(byte) && m_prev != 0x1F;
            endHanRun(letter);
            m_letterBefore = letter;
        } else if (byte == 0x80 || byte == 0xFF) {
            gbkFails(0);
        } else {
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
        addGbkCharacter(gbkKind(m_gbkLead, byte), 1);
        return;
    case 2:
        m_gbkAt = 3;
        if (byte < 0x81 || byte > 0xFE)
            gbkFails(2);
        return;
    default:
        m_gbkAt = 0;
        // A character of GB18030's four bytes: beyond GBK, as the program writes one.
        if (byte < 0x30 || byte > 0x39)
            gbkFails(3);
        else
            addGbkCharacter(OtherSymbol, 3);
        return;
    }
}

void TextEncodingProbe::addGbkCharacter(int kind, qsizetype back)
{
    if (kind == NoCharacter) {
        gbkFails(back);
        return;
    }
    if (kind == OtherSymbol || kind == OtherHan) {
        m_gbkOtherHere = true;
        if (m_gbkOther.unit == 0)
            startSample(m_gbkOther, m_at, back);
    }
    if (kind == Gb2312Hanzi || kind == OtherHan) {
        ++m_hanRun;
        m_hanRunHanzi = m_hanRunHanzi || kind == Gb2312Hanzi;
        m_gbkHanzi = m_gbkHanzi || kind == Gb2312Hanzi;
        return;
    }
    endHanRun(false);
    m_letterBefore = false;
}

void TextEncodingProbe::endHanRun(bool letterAfter)
{
    if (m_hanRun == 0)
        return;
    m_chineseHere
        = m_chineseHere || isChineseRun(m_hanRun, m_hanRunHanzi, m_letterBefore, letterAfter);
    m_hanRun = 0;
    m_hanRunHanzi = false;
}

const TextEncodingProbe::Sample &TextEncodingProbe::shownSample() const
{
    // Where GBK fails in a file that is Neither, else where the readings first differ.
    if (encoding() == TextEncoding::Neither) {
        if (m_gbkBroken.unit != 0)
            return m_gbkBroken;
        if (m_gbkOther.unit != 0)
            return m_gbkOther;
    }
    return m_first;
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

bool readsAsGbkText(QByteArrayView bytes, bool holdsChinese)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80)
            continue;
        const uchar trail = i + 1 < bytes.size() ? uchar(bytes[i + 1]) : 0;
        if (trail >= 0x30 && trail <= 0x39) {
            // A character of GB18030's four bytes.
            if (i + 3 >= bytes.size() || uchar(bytes[i + 2]) < 0x81 || uchar(bytes[i + 2]) > 0xFE
                || uchar(bytes[i + 3]) < 0x30 || uchar(bytes[i + 3]) > 0x39 || !holdsChinese)
                return false;
            i += 3;
            continue;
        }
        const GbkKind kind = gbkKind(lead, trail);
        if (kind == NoCharacter || (!holdsChinese && kind != Gb2312Symbol && kind != Gb2312Hanzi))
            return false;
        ++i;
    }
    return true;
}

bool isGb2312Pair(uchar lead, uchar trail)
{
    const GbkKind kind = gbkKind(lead, trail);
    return kind == Gb2312Symbol || kind == Gb2312Hanzi;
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
    decision.holdsChinese = probe.holdsChinese();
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
