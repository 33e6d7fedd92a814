#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lectora {

// How the text of a file from outside is written.
enum class TextEncoding {
    Ascii, // no byte above 0x7F: it reads alike as GBK and as UTF-8
    Gbk,
    Utf8,
    Ambiguous, // valid as both, and neither reading shows itself as the text meant
};

// Decides how a file's text is written on the evidence of all its bytes, fed in order in
// pieces of any size (a reader that works in chunks feeds each chunk as it reads it).
//
// GBK text of a few Chinese characters is almost never valid UTF-8 as a whole, whereas
// UTF-8 text of two-byte letters (é, ü, Cyrillic, Greek) reads as other, valid GBK
// characters as well: so a whole file that is valid UTF-8 and holds multi-byte sequences
// is UTF-8, whatever the length of its sequences, when it reads as text. Where its UTF-8
// reading is no text (a control or private-use character, an unassigned code, a word that
// mixes scripts, as GBK bytes read as UTF-8 give), or only one or two two-byte letters of
// a script other than Latin (GBK's 药学 is valid UTF-8, "ҩѧ"), and it reads as GBK too,
// nothing tells which one was meant: the file is ambiguous, and a reader refuses it rather
// than guess. A UTF-8 byte-order mark on a valid file says UTF-8.
class TextEncodingProbe
{
public:
    void add(QByteArrayView bytes);
    // The decision on everything added so far, taken as the whole file.
    TextEncoding encoding() const;
    // True when the bytes are valid UTF-8 that shows itself as such whatever else they
    // could be: a text with a character of three bytes or more (every Chinese one), an
    // accented Latin letter within a word of plain ones, or the byte-order mark. What tells
    // a line another program wrote in UTF-8 inside a file of GBK, where a few two-byte
    // letters are GBK's own characters.
    bool isUtf8Text() const;
    // The first stretch of the file that holds other than ASCII, as each reading gives it:
    // what the operator is shown of an ambiguous file.
    QString utf8Sample() const;
    QString gbkSample() const;

private:
    void addUtf8(uchar byte);
    void addCodePoint(char32_t code);
    void addGbk(uchar byte);
    void keepSample(QByteArrayView bytes, qsizetype at);

    qint64 m_seen = 0;
    bool m_bom = false;
    bool m_nonAscii = false;
    // UTF-8: the sequence under way, whether the bytes are valid so far, and whether the
    // characters read as text.
    int m_need = 0;
    char32_t m_code = 0;
    uchar m_low = 0x80;
    uchar m_high = 0xBF;
    bool m_utf8Valid = true;
    bool m_utf8Text = true;
    bool m_utf8Sure = false; // see isUtf8Text()
    bool m_afterDelimiter = false;
    int m_letters = 0; // letters of more than one byte
    // The scripts of the word under way: Latin (plain and accented letters), Chinese-
    // Japanese-Korean, and another one.
    bool m_wordLatin = false;
    bool m_wordAscii = false;
    bool m_wordAccent = false;
    bool m_wordCjk = false;
    int m_wordOther = -1;
    // GBK: the bytes of the character under way, and whether all read as GBK text.
    uchar m_gbkLead = 0;
    int m_gbkAt = 0;
    bool m_gbkValid = true;
    QByteArray m_sample;
};

// TextEncodingProbe::isUtf8Text() for bytes held whole.
bool readsAsUtf8Text(QByteArrayView bytes);

// The operator's reason for a file refused as ambiguous: the file and both readings.
QString ambiguousEncodingReason(const QString &fileName, const TextEncodingProbe &probe);

} // namespace lectora
