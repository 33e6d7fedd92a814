#include "platform/text_lines.h"

#include <QIODevice>

#include <algorithm>

namespace lectora {

TextLineReader::TextLineReader(QIODevice &device)
    : m_device(device)
{ }

bool TextLineReader::fill()
{
    constexpr qsizetype chunk = 1 << 16;
    if (m_eof)
        return false;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + chunk);
    const qint64 n = m_device.read(m_buffer.data() + kept, chunk);
    m_buffer.resize(kept + std::max<qint64>(n, 0));
    if (n <= 0) {
        m_failed = n < 0;
        m_eof = true;
        return false;
    }
    return true;
}

bool TextLineReader::next(QByteArray &line)
{
    for (qsizetype from = m_pos;;) {
        qsizetype end = from;
        while (end < m_buffer.size() && m_buffer.at(end) != '\n' && m_buffer.at(end) != '\r')
            ++end;
        // A CR at the end of what is read may be the first half of a CR LF.
        const bool complete = end < m_buffer.size()
            && (m_buffer.at(end) == '\n' || end + 1 < m_buffer.size() || m_eof);
        if (complete) {
            line = m_buffer.mid(m_pos, end - m_pos);
            const bool pair = m_buffer.at(end) == '\r' && end + 1 < m_buffer.size()
                && m_buffer.at(end + 1) == '\n';
            m_pos = end + (pair ? 2 : 1);
            return true;
        }
        const qsizetype scanned = end - m_pos;
        if (!fill()) {
            if (m_failed || m_pos >= m_buffer.size())
                return false;
            // The last line, without an end (or with a CR alone).
            end = m_pos;
            while (end < m_buffer.size() && m_buffer.at(end) != '\r')
                ++end;
            line = m_buffer.mid(m_pos, end - m_pos);
            m_pos = std::min(end + 1, m_buffer.size());
            return true;
        }
        from = m_pos + scanned;
    }
}

} // namespace lectora
