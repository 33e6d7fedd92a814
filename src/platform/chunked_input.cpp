/*
 * Refills the buffer: bytes before m_pos are dropped and added to m_bufferOffset, then up to one
 * chunk is appended behind the kept rest.
 */
#include "platform/chunked_input.h"

#include <QIODevice>

#include <algorithm>

namespace lectora {

bool ChunkedInput::fill()
{
    if (m_eof)
        return false;
    m_buffer.remove(0, m_pos);
    m_bufferOffset += m_pos;
    m_pos = 0;
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + m_chunk);
    const qint64 n = m_device.read(m_buffer.data() + kept, m_chunk);
    // Trims the unfilled tail, so a short or failed read leaves only bytes actually read.
    m_buffer.resize(kept + std::max<qint64>(n, 0));
    if (n <= 0) {
        m_failed = n < 0;
        m_eof = true;
        return false;
    }
    return true;
}

} // namespace lectora
