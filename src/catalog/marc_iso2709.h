#pragma once

#include "catalog/marc_record.h"
#include "platform/chunked_input.h"
#include "platform/text_encoding.h"

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace lectora {

namespace Iso2709 {
constexpr char SubfieldDelimiter = '\x1F';
constexpr char FieldTerminator = '\x1E';
constexpr char RecordTerminator = '\x1D';
constexpr int LeaderLength = 24;
constexpr int DirectoryEntryLength = 12;
constexpr int MaxFieldLength = 9999; // four digits in a directory entry
constexpr int MaxRecordLength = 99999; // five digits in the leader
} // namespace Iso2709

// The ISO 2709 bytes of `record`: leader, directory, fields, record terminator. Texts are
// written in GBK (a character GBK cannot hold in GB18030); every length and position
// counts those bytes. A line break or a separator byte inside a value is written as a
// blank, so a record never spans lines of an exchange file. Throws MarcError when a
// field or the record does not fit its length digits. `outsideGbk`, when given, gets
// every character written in GB18030, once each, in the order met: a reader that
// knows only GBK cannot read those.
QByteArray writeIso2709(const MarcRecord &record, QString *outsideGbk = nullptr);

// The parts of one record read in place: the leader, the directory checked against the
// data, no text decoded until asked for. `encoding` and `holdsChinese` are the file's
// (decideEncoding): a record of a UTF-8 file is read as UTF-8; in a file of GBK a value
// whose GBK reading is no text (readsAsGbkText) is refused, as UTF-8 text (MarcError
// Utf8Text) where the record's own bytes say it is that. Throws MarcError as readIso2709
// does.
class Iso2709View
{
public:
    explicit Iso2709View(
        QByteArrayView bytes, TextEncoding encoding = TextEncoding::Gbk, bool holdsChinese = true);

    QByteArrayView leader() const { return m_bytes.first(Iso2709::LeaderLength); }
    int fieldCount() const { return int(m_directory.size() / Iso2709::DirectoryEntryLength); }
    QByteArrayView tagAt(int i) const;
    // The field's bytes without its terminator.
    QByteArrayView fieldAt(int i) const;
    // The index of the last field with the tag, or -1.
    int lastField(QByteArrayView tag) const;

    static bool hasSubfield(QByteArrayView field, char code);
    // Every value of the code joined with "; ", separators removed. Throws MarcError
    // (NotGbk, NotUtf8) when a value holds bytes that are no text of the record's encoding.
    QString subfieldText(QByteArrayView field, char code) const;
    // The text of field `i` without separators, as subfieldText() reads it.
    QString fieldText(int i) const;
    // The text of bytes of a field in the record's encoding, separators removed.
    QString valueText(QByteArrayView bytes) const;

private:
    // Throws MarcError (BadDirectory, or FieldTooLong for a field the four length digits
    // cannot describe) when the entry is not exactly one field of the data.
    void checkEntry(QByteArrayView entry) const;
    void checkIndicators() const;
    QString gbkValueText(QByteArrayView bytes) const;

    QByteArrayView m_bytes;
    bool m_utf8 = false;
    bool m_holdsChinese = true;
    QByteArrayView m_directory;
    QByteArrayView m_data;
};

// Reads one record from its bytes (a line of an exchange file without its line end).
// The directory runs from the end of the leader to the first field terminator; field
// positions count from the first byte after it. Throws MarcError on a record shorter
// than the leader or longer than 99,999 bytes, a leader without its digits or with a base
// address that is not where the directory ends, a directory that does not describe the
// data, a field of data without its two indicators, a record without a data field, and
// a value that is no text of its encoding (Iso2709View).
MarcRecord readIso2709(
    QByteArrayView bytes, TextEncoding encoding = TextEncoding::Gbk, bool holdsChinese = true);

// Reads the records of an exchange file in chunks. A record starts at a leader (its
// digits in place and its directory ending where its base address says) and ends where
// its leader's length says, when its record terminator stands there and nowhere before;
// so a directory that lies about a field (or cannot tell its length, over 9,999 bytes)
// leaves the record whole, for the view to refuse. Otherwise it ends where its
// directory's last field ends, at its record terminator when one follows: files written
// without line ends or without terminators read as well as ours with one record a line,
// a wrong record length in a leader costs nothing, and a directory that claims more than
// the record holds is cut at the next terminator, line end or leader. Bytes
// that start no record, up to the next leader, are passed back as one damaged piece (its
// bytes too when they are not too many to keep, for the view to tell what is wrong).
// Line ends and blanks between records are passed over. A record is valid until the
// next call.
class MarcRecordReader : public ChunkedInput
{
public:
    explicit MarcRecordReader(QIODevice &device);
    // False at the end of the file or on a read error (`failed()` tells). For a damaged
    // piece `damaged()` is true, and `record` its bytes or, for a long one, empty.
    bool next(QByteArrayView &record);
    bool damaged() const { return m_damaged; }
    // The file position of the record or damaged piece last passed back.
    qint64 offset() const { return m_offset; }

private:
    // True when the buffer holds `n` bytes from the current position, reading on when
    // it must.
    bool ensure(qsizetype n);
    // Where the record that starts `at` bytes past the current position ends (counted
    // from the same place, without a record terminator), or -1 when no leader stands there.
    qsizetype recordEnd(qsizetype at);
    // Where the record at the current position ends by its leader's length (after its
    // record terminator), or -1 when the leader's length does not end at one.
    qsizetype byLeaderLength(qsizetype base);
    // How much of the record at the current position, whose directory says it ends at
    // `end`, really belongs to it.
    qsizetype recordStop(qsizetype base, qsizetype end);

    qint64 m_offset = 0;
    bool m_damaged = false;
};

// Number of bytes `text` takes in a record.
int marcTextLength(const QString &text);

// Text of GBK (or GB18030) bytes; quick for plain ASCII. Throws MarcError (NotGbk) on a
// byte that starts no character, its detail the text with such bytes shown as "\xFF", and
// on bytes that are no GBK text of a file that `holdsChinese` or not (readsAsGbkText).
QString decodeMarcText(QByteArrayView bytes, bool holdsChinese = true);

} // namespace lectora
