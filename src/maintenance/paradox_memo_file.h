#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lectora::maintenance {

// Reads memos, formatted memos and binary blobs out of a Paradox memo file (.MB).
//
// A blob field in a record ends in a 10-byte pointer: the offset of its block in the memo
// file with the entry's index in the low byte (0xFF for a block that holds one memo
// alone), the blob's length and its modification number. The file is made of 4 KB
// blocks: a header block, blocks holding a single blob (type 2: a 9-byte header, then the
// data, which may run over several blocks) and sub-allocated blocks (type 3: a 12-byte
// header, then an index of 5-byte entries giving each small blob's offset in 16-byte units
// from the start of its block).
//
// Every offset and length is checked against the file: a damaged or short file gives what
// can be read of the blob and says so, never anything from outside the file.
class ParadoxMemoFile
{
public:
    // Bytes of the pointer at the end of a blob field.
    static constexpr int kPointerSize = 10;

    // False when the file cannot be opened.
    bool open(const QString &path);
    void close() { m_file.close(); }

    // The blob the 10-byte `pointer` points to. `whole` is false (and `problem` says why)
    // when the file holds less of it than the pointer promises.
    QByteArray read(const char *pointer, bool *whole, QString *problem = nullptr);

    // The blob's full length as the pointer gives it.
    static qint64 pointedLength(const char *pointer);

private:
    QByteArray readAt(qint64 offset, qint64 count);

    QFile m_file;
};

} // namespace lectora::maintenance
