#pragma once

#include "catalog/marc_record.h"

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
// field or the record does not fit its length digits.
QByteArray writeIso2709(const MarcRecord &record);

// The parts of one record read in place: the directory checked against the data, no
// text decoded until asked for. Throws MarcError as readIso2709 does.
class Iso2709View
{
public:
    explicit Iso2709View(QByteArrayView bytes);

    QByteArrayView leader() const { return m_bytes.first(Iso2709::LeaderLength); }
    int fieldCount() const { return int(m_directory.size() / Iso2709::DirectoryEntryLength); }
    QByteArrayView tagAt(int i) const;
    // The field's bytes without its terminator.
    QByteArrayView fieldAt(int i) const;
    // The index of the last field with the tag, or -1.
    int lastField(QByteArrayView tag) const;

    static bool hasSubfield(QByteArrayView field, char code);
    // Every value of the code joined with "; ", separators removed.
    static QString subfieldText(QByteArrayView field, char code);

private:
    QByteArrayView m_bytes;
    QByteArrayView m_directory;
    QByteArrayView m_data;
};

// Reads one record from its bytes (a line of an exchange file without its line end).
// The directory runs from the end of the leader to the first field terminator; field
// positions count from the first byte after it. Throws MarcError on a record shorter
// than the leader or a directory that does not describe the data.
MarcRecord readIso2709(QByteArrayView bytes);

// Reads the records of an exchange file in chunks. A record ends at its record
// terminator, so files written without line ends (as most other systems write ISO 2709)
// read as well as ours with one record a line. A line end (LF, CR LF or CR alone) also
// ends a record that lacks its terminator, and so does the length its leader gives when
// another record follows straight on. Line ends between records are passed over. A
// record is valid until the next call.
class MarcRecordReader
{
public:
    explicit MarcRecordReader(QIODevice &device);
    // False at the end of the file or on a read error (`failed()` tells).
    bool next(QByteArrayView &record);
    bool failed() const { return m_failed; }

private:
    // Reads more of the file; false at its end or on an error.
    bool fill();

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
};

// Number of bytes `text` takes in a record.
int marcTextLength(const QString &text);

// Text of GBK (or GB18030) bytes; quick for plain ASCII.
QString decodeMarcText(QByteArrayView bytes);

} // namespace lectora
