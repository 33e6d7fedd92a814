#pragma once

#include "platform/chunked_input.h"

#include <QByteArray>

namespace lectora {

// Reads the lines of a text file from outside: CR LF, LF and a CR alone each end a line
// (files of Windows, of Unix and of the old Macintosh), a last line without an end is a
// line too. The bytes are read in chunks, so a file of any size is read in little memory.
class TextLineReader : public ChunkedInput
{
public:
    // Read `chunk` bytes at a time: a file is read through with few calls of the system.
    explicit TextLineReader(QIODevice &device, qsizetype chunk = 1 << 20);
    // The next line without its end; false at the end of the file or when it cannot be
    // read (`failed()` tells).
    bool next(QByteArray &line);

private:
    // Where the line from `from` ends: the next CR or LF, or the buffer's end.
    qsizetype lineEnd(qsizetype from);

    // The next LF and CR at or after where they were last looked for (the buffer's size
    // when it has none); -1 when not looked for since the buffer moved.
    qsizetype m_nextLf = -1;
    qsizetype m_nextCr = -1;
};

} // namespace lectora
