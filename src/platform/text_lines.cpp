#include "platform/text_lines.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace lectora {

namespace {

// Where the next `ch` at or after `from` is, or `size` when there is none.
qsizetype nextOf(const QByteArray &buffer, qsizetype from, char ch)
{
    const void *found
        = std::memchr(buffer.constData() + from, ch, std::size_t(buffer.size() - from));
    return found ? static_cast<const char *>(found) - buffer.constData() : buffer.size();
}

// `line` becomes the `n` bytes at `from`, in the room it has when nobody shares it.
void setLine(QByteArray &line, const char *from, qsizetype n)
{
    line.resize(n);
    if (n > 0)
        std::memcpy(line.data(), from, std::size_t(n));
}

} // namespace

TextLineReader::TextLineReader(QIODevice &device, qsizetype chunk)
    : ChunkedInput(device, chunk)
{ }

qsizetype TextLineReader::lineEnd(qsizetype from)
{
    // Each kind of line end is looked for once per stretch of the buffer, not at every
    // line: a file with one kind never has the other searched for again until the next
    // chunk.
    if (m_nextLf < from)
        m_nextLf = nextOf(m_buffer, from, '\n');
    if (m_nextCr < from)
        m_nextCr = nextOf(m_buffer, from, '\r');
    return std::min(m_nextLf, m_nextCr);
}

bool TextLineReader::next(QByteArray &line)
{
    for (qsizetype from = m_pos;;) {
        qsizetype end = lineEnd(from);
        // A CR at the end of what is read may be the first half of a CR LF.
        const bool complete = end < m_buffer.size()
            && (m_buffer.at(end) == '\n' || end + 1 < m_buffer.size() || m_eof);
        if (complete) {
            setLine(line, m_buffer.constData() + m_pos, end - m_pos);
            const bool pair = m_buffer.at(end) == '\r' && end + 1 < m_buffer.size()
                && m_buffer.at(end + 1) == '\n';
            m_pos = end + (pair ? 2 : 1);
            return true;
        }
        const qsizetype scanned = end - m_pos;
        const bool more = fill();
        // The buffer moved: where the line ends is looked for again.
        m_nextLf = m_nextCr = -1;
        if (!more) {
            if (m_failed || m_pos >= m_buffer.size())
                return false;
            // The last line, without an end (or with a CR alone).
            end = nextOf(m_buffer, m_pos, '\r');
            setLine(line, m_buffer.constData() + m_pos, end - m_pos);
            m_pos = std::min(end + 1, m_buffer.size());
            return true;
        }
        from = m_pos + scanned;
    }
}

} // namespace lectora
