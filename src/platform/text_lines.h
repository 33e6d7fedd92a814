#pragma once

#include <QByteArray>

class QIODevice;

namespace lectora {

// Reads the lines of a text file from outside: CR LF, LF and a CR alone each end a line
// (files of Windows, of Unix and of the old Macintosh), a last line without an end is a
// line too. The bytes are read in chunks, so a file of any size is read in little memory.
class TextLineReader
{
public:
    explicit TextLineReader(QIODevice &device);
    // The next line without its end; false at the end of the file or when it cannot be
    // read (`failed()` tells).
    bool next(QByteArray &line);
    bool failed() const { return m_failed; }

private:
    bool fill();

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
};

} // namespace lectora
