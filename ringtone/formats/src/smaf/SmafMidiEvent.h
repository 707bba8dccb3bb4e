#pragma once
// Event reader over a format-0 MIDI track, shared by the SMAF converter's parts.

#include "ringtone/smaf/MidiVarLen.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace smafseq {

inline constexpr size_t kTrackStart = 22;

// One event of the track. status: a channel status (0x80-0xEF), 0xFF meta, 0xF0/0xF7 exclusive.
struct MidiEvent {
    uint32_t delta = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t metaType = 0;
    size_t dataPos = 0;
    size_t dataLen = 0;
};

// Reads the event at pos and moves pos past it. False at the end of the data, which also covers
// every event that does not fit: a delta, length or data running past the end, a data byte
// with no running status, a status byte a MIDI file cannot hold, a status byte where a data
// byte belongs. The end-of-track meta is returned and moves pos to the end. Forced inline:
// every pass over the track reads each event through it.
[[gnu::always_inline]] inline bool NextMidiEvent(std::span<const uint8_t> d, size_t& pos, uint8_t& running, MidiEvent& ev)
{
    size_t p = 0;
    if (!smaf::ReadMidiVarLen(d, pos, ev.delta, p) || p >= d.size())
        return false;
    uint8_t status = d[p];
    if (status >= 0x80)
        ++p;
    else if (running == 0)
        return false;
    else
        status = running;
    ev.status = status;
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        if (status == 0xFF) {
            if (p >= d.size())
                return false;
            ev.metaType = d[p++];
        }
        uint32_t len = 0;
        size_t next = 0;
        if (!smaf::ReadMidiVarLen(d, p, len, next) || len > d.size() - next)
            return false;
        ev.dataPos = next;
        ev.dataLen = len;
        pos = next + len;
        if (status == 0xFF && ev.metaType == 0x2F)
            pos = d.size();
        return true;
    }
    if (status >= 0xF0)
        return false;
    running = status;
    const uint8_t kind = status & 0xF0;
    const size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (d.size() - p < count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (d[p + i] >= 0x80)
            return false;
    ev.data1 = d[p];
    ev.data2 = count == 2 ? d[p + 1] : 0;
    pos = p + count;
    return true;
}

// Whether the event at pos (its delta first) has no status byte of its own.
inline bool UsesRunningStatus(std::span<const uint8_t> d, size_t pos)
{
    uint32_t delta = 0;
    size_t p = 0;
    return smaf::ReadMidiVarLen(d, pos, delta, p) && p < d.size() && d[p] < 0x80;
}

inline bool IsMeta(const MidiEvent& ev, uint8_t type) { return ev.status == 0xFF && ev.metaType == type; }
inline bool IsNoteOff(const MidiEvent& ev)
{
    return (ev.status & 0xF0) == 0x80 || ((ev.status & 0xF0) == 0x90 && ev.data2 == 0);
}
inline bool IsNoteOn(const MidiEvent& ev) { return (ev.status & 0xF0) == 0x90 && ev.data2 > 0; }
inline bool IsChannelEvent(const MidiEvent& ev) { return ev.status >= 0x80 && ev.status < 0xF0; }
inline int ChannelOf(const MidiEvent& ev) { return ev.status & 0x0F; }
inline int CentredBend(const MidiEvent& ev) { return (ev.data2 - 64) * 128 + ev.data1; }

// A set-tempo meta event: its microseconds a quarter into tempo.
inline bool ReadTempo(std::span<const uint8_t> d, const MidiEvent& ev, uint32_t& tempo)
{
    if (!IsMeta(ev, 0x51) || ev.dataLen < 3)
        return false;
    const uint8_t* t = d.data() + ev.dataPos;
    tempo = uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
    return true;
}

// A time-signature meta event: its ticks a beat and a measure at division. A signature that
// leaves no tick per beat or measure is passed over (the values stay).
inline bool ReadTimeSignature(std::span<const uint8_t> d, const MidiEvent& ev, uint32_t division,
                              uint64_t& perBeat, uint64_t& perMeasure)
{
    if (!IsMeta(ev, 0x58) || ev.dataLen < 2)
        return false;
    const uint8_t numerator = d[ev.dataPos];
    const uint8_t power = d[ev.dataPos + 1];
    const uint64_t beat = power < 32 ? (uint64_t(division) * 4) >> power : 0;
    const uint64_t measure = power < 32 ? (uint64_t(division) * 4 * numerator) >> power : 0;
    if (beat > 0 && measure > 0) {
        perBeat = beat;
        perMeasure = measure;
    }
    return true;
}

inline bool CueIs(std::span<const uint8_t> d, const MidiEvent& ev, std::string_view text)
{
    return IsMeta(ev, 0x07) && ev.dataLen == text.size()
        && std::memcmp(d.data() + ev.dataPos, text.data(), text.size()) == 0;
}

} // namespace smafseq
