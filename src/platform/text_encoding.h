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

// What the bytes of a file show, read each way: everything the decision on its encoding
// looks at (decideTextEncoding). TextEncodingProbe gathers it.
struct TextEvidence
{
    bool nonAscii = false;
    bool bom = false; // the file starts with UTF-8's byte-order mark
    // UTF-8: a byte no character takes (one that starts none, or a sequence another
    // non-ASCII byte breaks); a character cut off by a line end or an ASCII byte; a
    // character no text means (a C1 control, a private, unassigned or noncharacter code).
    bool utf8Invalid = false;
    bool utf8Cut = false;
    bool utf8NoText = false;
    // What shows bytes were written as UTF-8: a character of three bytes or more, or
    // three letters of two bytes.
    bool utf8Shows = false;
    // A line or record whose GBK reading is GB2312 text with Chinese in it reads in UTF-8
    // with a character beyond the Basic Multilingual Plane (卢皓华 reads "¬𩻪"), a letter
    // of another script standing alone against other than ASCII, or a word of letters of
    // two scripts where one is neither Latin nor Chinese (农业医学院 reads "ũҵҽѧԺ"): what
    // GBK Chinese gives, not what UTF-8 text holds.
    bool utf8Against = false;
    // GBK: a byte that starts no character, or a character of the user-defined areas
    // (Big5 and other pages read as GBK give them); a character beyond GB2312 (its second
    // level included: GBK's additions, and GB18030's four-byte characters).
    bool gbkBroken = false;
    bool gbkOther = false;
    // Chinese text in the lines or records that GBK reads whole: Chinese characters
    // side by side, not both ends against Latin letters ("卢皓华", "Windows平台"), or one
    // character of GB2312 with no Latin letter on either side ("王 玥"). A letter written
    // in UTF-8 inside a Latin word reads as one Chinese character stuck to letters
    // ("José" reads "Jos茅"): no Chinese text.
    bool chinese = false;

    // The GBK reading is text; the UTF-8 reading is text, whole.
    bool gbkText() const { return !gbkBroken && (!gbkOther || chinese); }
    bool utf8Text() const { return !utf8Invalid && !utf8Cut && !utf8NoText; }
};

// The rule every reader of outside text (text exchange, CNMARC, code lists, the settings
// file) decides a file's encoding by. The library's own encoding is GBK: a file whose GBK
// reading is text of the national standard set is GBK. That reading is text when no byte
// of it starts no character, no character is of the user-defined areas, and it holds no
// character beyond GB2312 unless it holds Chinese text (there, GBK's other characters,
// 玥 or 黃, are names; in a file of Latin text they are letters of a Western page or of
// UTF-8 read wrongly: "Mis閞ables", "Voyage 脿 Paris"). Where the UTF-8 reading is text
// too, and no line of GB2312 Chinese reads in UTF-8 as what GBK Chinese gives, the
// operator says which is meant (Ambiguous). UTF-8 is taken unasked only where the GBK
// reading is no text and the UTF-8 reading is (or would be, but for a character cut off
// in a file that shows UTF-8 plainly: its reader refuses that line), or where the file
// starts with UTF-8's byte-order mark and UTF-8 reads it whole. A file that is no UTF-8 at
// all is GBK, its reader refusing each line or record whose GBK reading is no text.
// Otherwise it is Neither.
TextEncoding decideTextEncoding(const TextEvidence &evidence);

// Gathers a file's TextEvidence from all its bytes, fed in order in pieces of any size,
// in one pass. It stops once the decision cannot change (the file is no UTF-8 and holds
// Chinese text): settled() tells the caller the rest need not be read.
class TextEncodingProbe
{
public:
    explicit TextEncodingProbe(TextUnit unit = TextUnit::Line);

    void add(QByteArrayView bytes);
    bool settled() const { return m_settled; }
    // The evidence of everything added so far, taken as the whole file, and the decision.
    TextEvidence evidence() const;
    TextEncoding encoding() const { return decideTextEncoding(evidence()); }
    // The GBK reading holds Chinese text: GBK's characters beyond GB2312 are text in it.
    bool holdsChinese() const { return evidence().chinese; }
    // The place shown of an Ambiguous file (its first line or record that holds other than
    // ASCII, where the readings differ) or of one that is Neither (where GBK fails), as
    // "第 3 行" or "第 3 条记录", and that stretch of it as each reading gives it.
    QString placeName() const;
    QString utf8Sample() const;
    QString gbkSample() const;

private:
    struct Sample
    {
        qint64 unit = 0; // 1-based; 0 while none is kept
        QByteArray bytes;
        bool open = false; // still taking the bytes that follow
    };
    void endUnit();
    void addUtf8(uchar byte);
    void utf8Fails();
    void addCodePoint(char32_t code);
    void startUtf8Letter();
    void wordEnd(bool byOtherThanAscii, bool &lone, bool &several) const;
    void endUtf8Word(bool byOtherThanAscii);
    void addGbk(uchar byte);
    void addGbkCharacter(int kind, qsizetype back);
    void endHanRun(bool letterAfter);
    void gbkFails(qsizetype back);
    void startSample(Sample &sample, qsizetype at, qsizetype back);
    void extendSample(Sample &sample, uchar byte);
    const Sample &shownSample() const;

    TextUnit m_unit;
    TextEvidence m_file; // of the units done
    bool m_settled = false;
    qint64 m_seen = 0;
    bool m_bomSoFar = false; // the bytes seen are the start of the byte-order mark
    qint64 m_units = 1; // the unit under way, 1-based
    bool m_lastCr = false;
    QByteArrayView m_chunk; // the bytes being added, for samples
    qsizetype m_at = 0; // the byte of them under way
    QByteArray m_tail; // the last bytes before this chunk, for samples
    uchar m_prev = 0; // the byte before the one under way
    Sample m_first; // the first unit with other than ASCII
    Sample m_gbkBroken; // where GBK first fails
    Sample m_gbkOther; // the first character beyond GB2312

    // The unit under way: a character beyond the BMP in its UTF-8 reading, a word of two
    // scripts, a letter of another script alone as a word, a word of several; where its
    // GBK reading fails, a
    // character beyond GB2312, one of GB2312's two levels, Chinese text.
    bool m_utf8Beyond = false;
    bool m_utf8Mixed = false;
    bool m_loneOther = false;
    bool m_severalOther = false;
    bool m_gbkBrokenHere = false;
    bool m_gbkOtherHere = false;
    bool m_gbkHanzi = false;
    bool m_chineseHere = false;
    // UTF-8: the sequence under way.
    int m_need = 0;
    char32_t m_code = 0;
    uchar m_low = 0x80;
    uchar m_high = 0xBF;
    int m_letters = 0; // letters of more than one byte, in the whole file
    // The scripts of the word under way: Latin (plain and accented letters), Chinese-
    // Japanese-Korean, and another one; and how many letters it has.
    bool m_wordLatin = false;
    bool m_wordCjk = false;
    int m_wordOther = -1;
    int m_wordLetters = 0;
    bool m_wordTouched = false; // other than ASCII right before its first letter
    bool m_utf8PrevWide = false; // the character before is other than ASCII
    // GBK: the character under way, and the run of Chinese characters before it.
    uchar m_gbkLead = 0;
    int m_gbkAt = 0;
    bool m_letterBefore = false; // an ASCII letter before the run
    int m_hanRun = 0;
    bool m_hanRunHanzi = false;
};

// The decision on one line or record taken alone: says why a line of a GBK file that is
// refused cannot be read (it reads as UTF-8 by itself).
TextEncoding unitEncoding(QByteArrayView bytes, TextUnit unit = TextUnit::Line);

// The characters UTF-8 reads in `bytes`, each byte it does not as "\xFF": a reason that
// shows where a value is not UTF-8.
QString utf8Shown(QByteArrayView bytes);
// The characters GBK reads in `bytes`, each byte that starts none and each character of
// the user-defined areas as "\xFF".
QString gbkShown(QByteArrayView bytes);

// A line, record or value of a file whose GBK reading is text (decideTextEncoding):
// every byte in a character, none of the user-defined areas, and one beyond GB2312 only
// where the file `holdsChinese` (TextEncodingProbe::holdsChinese()). Why they do not:
// "“…”不是GBK编码的文字", the characters that read, each other byte as "\xFF".
bool readsAsGbkText(QByteArrayView bytes, bool holdsChinese);
// A pair of GB2312 (its symbols and both levels of characters): text in any GBK file. A
// reader that decodes pair by pair asks readsAsGbkText() only of values with other bytes.
bool isGb2312Pair(uchar lead, uchar trail);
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
    // The file holds Chinese text (TextEncodingProbe::holdsChinese()): what a GBK file's
    // lines are judged by (readsAsGbkText).
    bool holdsChinese = false;
};

// Takes the probe's decision on `fileName`: an Ambiguous file is put to the operator
// through the Interaction seam (GBK, UTF-8, or not read at all), and the choice is also
// written to the program's log; a file that is Neither is refused.
EncodingDecision decideEncoding(
    const QString &fileName, const TextEncodingProbe &probe, QWidget *parent = nullptr);

// The question an Ambiguous file puts to the operator.
QString encodingQuestion(const QString &fileName, const TextEncodingProbe &probe);

} // namespace lectora
