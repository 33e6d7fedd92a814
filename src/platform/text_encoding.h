#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QWidget;

namespace lectora {

// How the text of a file from outside is written.
enum class TextEncoding {
    Ascii, // no byte above 0x7F: it reads alike as GBK and as UTF-8
    Gbk,
    Utf8,
    Ambiguous, // both readings are text: the operator says which one is meant
    Neither, // no reading is text: the file is refused
};

// What a file is made of, for naming a place in it: lines, or ISO 2709 records (which end
// in 0x1D).
enum class TextUnit { Line, Record };

// Decides how a file's text is written, on the evidence of all its bytes, fed in order in
// pieces of any size. Every reader of outside text (text exchange, CNMARC, code lists, the
// settings file) takes its decision here:
//
// This system's own files and its peers' are GBK, and GBK bytes of common Chinese (GB2312's
// symbols and first level) are often valid UTF-8 as well, as letters of other scripts
// (医学 reads "ҽѧ", 平台 "ƽ̨"); UTF-8 of Latin, Greek or Cyrillic letters reads as GBK
// characters the same way. So a GBK reading of common Chinese is never given up for
// another: where the UTF-8 reading is text too, the operator is shown both and says which
// (Ambiguous). A UTF-8 reading wins outright only where GBK reads no common Chinese and
// UTF-8 shows itself: a character of three bytes or more (every Chinese one), or three
// letters of two bytes, reading as text. A GBK reading that holds a character of the
// user-defined areas (Big5 and other pages read as GBK give them), or a rare character
// alone among Latin letters (cp1252's "Misérables" reads "Mis閞ables"), is no GBK text;
// UTF-8 that is cut off inside a character is still UTF-8 where the rest shows it is, the
// reader refusing the cut line or record. A file that is no UTF-8 as a whole is GBK (of
// common Chinese when all its lines that read as GBK text are); a line of it that reads
// as UTF-8 by itself, or as no GBK text, is refused by its reader, named. Neither reading
// being text, the file is refused.
class TextEncodingProbe
{
public:
    explicit TextEncodingProbe(TextUnit unit = TextUnit::Line);

    void add(QByteArrayView bytes);
    // The decision on everything added so far, taken as the whole file.
    TextEncoding encoding() const;
    // The place shown of an Ambiguous file (its first line or record that holds other than
    // ASCII, where the readings differ) or of one that is Neither (where GBK fails), as
    // "第 3 行" or "第 3 条记录", and that stretch of it as each reading gives it.
    QString placeName() const;
    QString utf8Sample() const;
    QString gbkSample() const;
    // True when every line or record added reads as GBK text by the rule above (no byte
    // that starts no character, no character of the user-defined areas, no rare character
    // alone among Latin letters).
    bool readsAsGbkText() const;

private:
    struct Sample
    {
        qint64 unit = 0; // 1-based; 0 while none is kept
        QByteArray bytes;
        bool open = false; // still taking the bytes that follow
    };
    // What the bytes of a line or record, or of several, read as.
    struct Reading
    {
        bool nonAscii = false;
        bool utf8Invalid = false; // a byte that starts nothing, or a sequence another breaks
        bool utf8Cut = false; // a sequence cut off by a line end or another ASCII byte
        bool utf8Text = true;
        bool wide = false; // a character of three bytes or more
        int letters = 0; // letters of more than one byte
        bool gbkValid = true;
        bool gbkCommon = true;
        Sample gbkFailure; // where GBK fails first

        void add(const Reading &other);
        void addGbk(const Reading &other);
    };
    static TextEncoding decide(const Reading &utf8, const Reading &gbk, bool bom);
    // The unit under way, as if it ended here.
    Reading finishedUnit() const;
    // The unit under way, finished as if the file ended here, and what the file reads as
    // with it: `gbk` holds the GBK reading that counts (see encoding()).
    void current(Reading &unit, Reading &file, Reading &gbk) const;
    void endUnit();
    void addUtf8(uchar byte);
    void addCodePoint(char32_t code);
    void addGbk(uchar byte);
    void gbkFails(qsizetype back);
    void startSample(Sample &sample, qsizetype at, qsizetype back);
    void extendSample(Sample &sample, uchar byte);
    const Sample &shownSample() const;

    TextUnit m_unit;
    qint64 m_seen = 0;
    qint64 m_units = 1; // the unit under way, 1-based
    bool m_lastCr = false;
    bool m_bom = false;
    QByteArrayView m_chunk; // the bytes being added, for samples
    qsizetype m_at = 0; // the byte of them under way
    QByteArray m_tail; // the last bytes before this chunk, for samples
    uchar m_prev = 0; // the byte before the one under way
    Reading m_cur; // the unit under way
    Reading m_all; // the units done
    // The GBK reading of the units done that read as GBK text and not as UTF-8 alone.
    Reading m_gbkLines;
    mutable Sample m_shown;
    Sample m_first; // the first unit with other than ASCII
    // UTF-8: the sequence under way.
    int m_need = 0;
    char32_t m_code = 0;
    uchar m_low = 0x80;
    uchar m_high = 0xBF;
    bool m_afterDelimiter = false;
    // The scripts of the word under way: Latin (plain and accented letters), Chinese-
    // Japanese-Korean, and another one.
    bool m_wordLatin = false;
    bool m_wordCjk = false;
    int m_wordOther = -1;
    // GBK: the character under way.
    uchar m_gbkLead = 0;
    int m_gbkAt = 0;
    bool m_gbkLeadAfterAscii = false;
    bool m_gbkPendingLatin = false; // a rare character with a letter as its second byte
};

// The decision on one line or record taken alone. In a file of GBK, a line another program
// wrote in UTF-8 is one whose own bytes decide Utf8.
TextEncoding unitEncoding(QByteArrayView bytes, TextUnit unit = TextUnit::Line);

// The characters UTF-8 reads in `bytes`, each byte it does not as "\xFF": a reason that
// shows where a value is not UTF-8.
QString utf8Shown(QByteArrayView bytes);
// The characters GBK reads in `bytes`, each byte that starts none and each character of
// the user-defined areas as "\xFF".
QString gbkShown(QByteArrayView bytes);

// TextEncodingProbe::readsAsGbkText() for bytes held whole, and why they do not:
// "“…”不是GBK编码的文字", the characters that read, each other byte as "\xFF".
bool readsAsGbkText(QByteArrayView bytes);
QString notGbkTextReason(QByteArrayView bytes);

// What a reader does with a file, after its bytes were probed.
struct EncodingDecision
{
    // Gbk, Utf8 or Ascii when the file is read; nothing when it is refused.
    std::optional<TextEncoding> encoding;
    // Why the file is refused, naming it, the place and both readings.
    QString refusal;
    // For the reader's log: how a file the operator was asked about is read. Empty when
    // nobody was asked.
    QString choice;
};

// Takes the probe's decision on `fileName`: an Ambiguous file is put to the operator
// through the Interaction seam (GBK, UTF-8, or not read at all), and the choice is also
// written to the program's log; a file that is Neither is refused.
EncodingDecision decideEncoding(
    const QString &fileName, const TextEncodingProbe &probe, QWidget *parent = nullptr);

// The question an Ambiguous file puts to the operator.
QString encodingQuestion(const QString &fileName, const TextEncodingProbe &probe);

} // namespace lectora
