#pragma once
// Byte builders for the SMAF tests, written from the layouts of MIDI files and of the builder's
// ADPCM block; none calls the code under test.

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace smaftest {

using Bytes = std::vector<uint8_t>;

inline Bytes HexBytes(std::string_view text)
{
    Bytes out;
    std::istringstream in{std::string(text)};
    std::string tok;
    while (in >> tok)
        out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
}

inline void PutBe(Bytes& b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void PutVarLen(Bytes& b, uint32_t v)
{
    Bytes rev{uint8_t(v & 0x7F)};
    while (v >>= 7)
        rev.push_back(uint8_t(0x80 | (v & 0x7F)));
    b.insert(b.end(), rev.rbegin(), rev.rend());
}

// One track event: delta ticks, then the event bytes in hex.
struct Ev {
    uint32_t delta;
    std::string_view hex;
};

// Format-0 file: "MThd", 6, format, one track, division; "MTrk", size, the events.
inline Bytes MidiFile0(std::initializer_list<Ev> events, uint16_t division = 125, uint16_t format = 0)
{
    Bytes t;
    for (const Ev& e : events) {
        PutVarLen(t, e.delta);
        const Bytes b = HexBytes(e.hex);
        t.insert(t.end(), b.begin(), b.end());
    }
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    PutBe(b, format, 2);
    PutBe(b, 1, 2);
    PutBe(b, division, 2);
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    PutBe(b, uint32_t(t.size()), 4);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

struct AdpEntry {
    uint8_t program;
    uint8_t note;
    uint16_t rate;
    Bytes adpcm;
};

// ADPCM block: "ADP " size, "FMT " 24 × n, entries (id, "ADP"+id name, program, note, 4, 0,
// rate), then "WA" id size bytes per entry. Wave id 49 × program + note.
inline Bytes AdpBlock(const std::vector<AdpEntry>& entries)
{
    if (entries.empty())
        return {};
    Bytes fmt;
    Bytes was;
    for (const AdpEntry& e : entries) {
        const uint16_t id = uint16_t(49 * e.program + e.note);
        PutBe(fmt, id, 2);
        std::string name = "ADP" + std::to_string(id);
        name.resize(16, '\0');
        fmt.insert(fmt.end(), name.begin(), name.end());
        fmt.insert(fmt.end(), {e.program, e.note, 4, 0});
        PutBe(fmt, e.rate, 2);
        was.insert(was.end(), {'W', 'A'});
        PutBe(was, id, 2);
        PutBe(was, uint32_t(e.adpcm.size()), 4);
        was.insert(was.end(), e.adpcm.begin(), e.adpcm.end());
    }
    Bytes b = {'A', 'D', 'P', ' '};
    PutBe(b, uint32_t(8 + fmt.size() + was.size()), 4);
    b.insert(b.end(), {'F', 'M', 'T', ' '});
    PutBe(b, uint32_t(fmt.size()), 4);
    b.insert(b.end(), fmt.begin(), fmt.end());
    b.insert(b.end(), was.begin(), was.end());
    return b;
}

} // namespace smaftest
