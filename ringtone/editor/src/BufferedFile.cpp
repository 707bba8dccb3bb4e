/*
 * Puts one 4096-byte buffer in front of another file, used either for bytes read ahead or for
 * bytes waiting to be written. The base therefore stands ahead of the caller's position after a
 * buffered read and behind it after a buffered write, and positions are corrected by that
 * difference. Going from writing to reading needs a Flush or Seek in between, because Read fills
 * the buffer without looking at pending bytes.
 */
#include "BufferedFile.h"

#include <algorithm>
#include <cstring>

CBufferedFile::CBufferedFile(CFile& base)
    : m_base(base), m_baseLength(base.GetLength()), m_basePos(base.GetPosition())
{
}

CBufferedFile::~CBufferedFile()
{
    try {
        if (m_pending)
            Flush();
        DropReadAhead();
    } catch (...) {
    }
}

void CBufferedFile::DropReadAhead()
{
    // With 4096 bytes read and 100 consumed this seeks back 3996, so that the base stands at 100
    // and writing starts there.
    if (m_readEnd > m_readPos)
        m_basePos = m_base.Seek(-int64_t(m_readEnd - m_readPos), current);
    m_readPos = m_readEnd = 0;
}

size_t CBufferedFile::Read(void* buf, size_t count)
{
    auto* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < count) {
        if (m_readPos == m_readEnd) {
            if (count - done >= kBufferSize) {  // large reads skip the buffer
                const size_t n = m_base.Read(out + done, count - done);
                m_basePos += n;
                done += n;
                break;
            }
            m_readPos = 0;
            m_readEnd = m_base.Read(m_buffer.data(), kBufferSize);
            m_basePos += m_readEnd;
            if (m_readEnd == 0)
                break;
        }
        const size_t n = std::min(count - done, m_readEnd - m_readPos);
        std::memcpy(out + done, m_buffer.data() + m_readPos, n);
        m_readPos += n;
        done += n;
    }
    return done;
}

void CBufferedFile::Write(const void* buf, size_t count)
{
    DropReadAhead();
    if (m_pending + count > kBufferSize) {
        Flush();
        if (count >= kBufferSize) {
            m_base.Write(buf, count);
            m_basePos += count;
            m_baseLength = std::max(m_baseLength, m_basePos);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_pending, buf, count);
    m_pending += count;
}

uint64_t CBufferedFile::GetLength() const
{
    return std::max(m_baseLength, GetPosition());
}

uint64_t CBufferedFile::GetPosition() const
{
    return m_basePos - (m_readEnd - m_readPos) + m_pending;
}

uint64_t CBufferedFile::Seek(int64_t offset, SeekPosition from)
{
    if (m_pending)
        Flush();
    // The base is past the caller by the unread bytes: with 3996 unread, a move of 10 becomes
    // -3986.
    if (from == current)
        offset -= int64_t(m_readEnd - m_readPos);
    m_readPos = m_readEnd = 0;
    m_basePos = m_base.Seek(offset, from);
    return m_basePos;
}

void CBufferedFile::Flush()
{
    if (m_pending) {
        const size_t n = m_pending;
        // Cleared before the write, so that after a throw the destructor does not write the same
        // bytes again.
        m_pending = 0;
        m_base.Write(m_buffer.data(), n);
        m_basePos += n;
        m_baseLength = std::max(m_baseLength, m_basePos);
    }
    m_base.Flush();
}
