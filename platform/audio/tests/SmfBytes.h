#pragma once
// Standard MIDI file pieces, written from the file format itself (tests and benchmarks).

#include <cstdint>
#include <vector>

namespace smfbytes {

// A variable-length quantity: 7-bit groups, most significant first, bit 7 set on all but the last.
inline void AppendVarLen(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1)
        out.push_back(uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

inline void AppendU32Be(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

} // namespace smfbytes
