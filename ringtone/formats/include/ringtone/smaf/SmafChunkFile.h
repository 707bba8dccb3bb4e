#pragma once
// In-memory writer of chunks with big-endian sizes: one chunk being written and one saved
// enclosing chunk, which is what the two-level ADPCM block needs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CSmafChunkFile
{
public:
    // Writes the tag and four zero bytes; the open chunk becomes the saved enclosing one.
    bool BeginChunk(const std::array<char, 4>& tag);
    // Writes the size of the open chunk and restores the enclosing one. False when no chunk is
    // open or tag is not the open chunk's.
    bool EndChunk(const std::array<char, 4>& tag);

    void Write(std::span<const uint8_t> bytes);
    void SeekToBegin() { m_nPosition = 0; }
    void SetLength(size_t length);
    // Does nothing: the bytes stay readable until the object ends.
    void Close() {}

    std::span<const uint8_t> GetBytes() const { return m_bytes; }

private:
    struct Open {
        uint32_t start = 0;  // position after the size field; 0 when none
        uint32_t size = 0;
        std::array<char, 4> tag{' ', ' ', ' ', ' '};
    };

    std::vector<uint8_t> m_bytes;
    size_t m_nPosition = 0;
    Open m_current;
    Open m_saved;
};
