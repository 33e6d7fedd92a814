#pragma once

#include <QByteArray>

class QIODevice;

namespace lectora {

// A file from outside read in chunks into one buffer, so a file of any size is read in
// little memory: the readers of lines and of records parse from `m_pos` and ask for more
// with `fill`, which drops what they have passed.
class ChunkedInput
{
public:
    explicit ChunkedInput(QIODevice &device, qsizetype chunk)
        : m_device(device)
        , m_chunk(chunk)
    { }
    // True when the file could not be read (not at its end).
    bool failed() const { return m_failed; }

protected:
    // Reads one more chunk behind what is kept from `m_pos`; false at the end of the file
    // or on a read error.
    bool fill();

    QIODevice &m_device;
    const qsizetype m_chunk;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_bufferOffset = 0; // file position of the buffer's first byte
    bool m_eof = false;
    bool m_failed = false;
};

} // namespace lectora
