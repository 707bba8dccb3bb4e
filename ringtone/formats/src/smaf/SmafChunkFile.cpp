/*
 * Builds a chunked file in memory, where writes overwrite or extend at the current position.
 * BeginChunk leaves the size at zero and EndChunk, given the same tag, fills it in. One enclosing
 * chunk is remembered, so chunks nest two deep.
 */
#include "ringtone/smaf/SmafChunkFile.h"

#include <algorithm>

void CSmafChunkFile::Write(std::span<const uint8_t> bytes)
{
    if (m_nPosition + bytes.size() > m_bytes.size())
        m_bytes.resize(m_nPosition + bytes.size());
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + ptrdiff_t(m_nPosition));
    m_nPosition += bytes.size();
}

void CSmafChunkFile::SetLength(size_t length)
{
    m_bytes.resize(length);
    m_nPosition = std::min(m_nPosition, length);
    m_current = {};
    m_saved = {};
}

bool CSmafChunkFile::BeginChunk(const std::array<char, 4>& tag)
{
    const uint8_t head[8] = {uint8_t(tag[0]), uint8_t(tag[1]), uint8_t(tag[2]), uint8_t(tag[3]),
                             0, 0, 0, 0};
    Write(head);
    m_saved = m_current;
    m_current = {uint32_t(m_nPosition), 0, tag};
    return true;
}

bool CSmafChunkFile::EndChunk(const std::array<char, 4>& tag)
{
    if (m_current.start == 0 || tag != m_current.tag || m_nPosition < m_current.start)
        return false;
    const uint32_t size = uint32_t(m_nPosition - m_current.start);
    // The size field is the four bytes before the body. Afterwards the position returns to the
    // chunk's end, so later writes follow it.
    m_nPosition = m_current.start - 4;
    const uint8_t be[4] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    Write(be);
    m_nPosition = size_t(m_current.start) + size;
    m_current = m_saved;
    m_saved = {};
    return true;
}
