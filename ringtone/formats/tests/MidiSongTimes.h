#pragma once
// What a song and a Standard MIDI file sound, for the MIDI import's tests: a song's sounding
// notes in song ticks, and a file's note events in seconds, read from the file format's own
// table (header, track chunks, variable-length deltas, running status, meta and system events).

#include "ringtone/Song.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace midisongtimes {

// A sounding note or tied chain in song ticks (48 a quarter): start, written end, pitch.
struct Chain {
    int64_t start, end;
    int32_t pitch;
    bool operator==(const Chain&) const = default;
};
using Chains = std::vector<std::vector<Chain>>;  // per track

// The chains of a song's tracks, as the export joins them: a tied note goes on into the next.
inline Chains ChainsOf(const CSong& song)
{
    Chains out;
    for (int t = 0; t < song.GetSize(); ++t) {
        const CTrack& track = *song.GetAt(t);
        std::vector<Chain> chains;
        int64_t time = 0;
        bool open = false;
        for (int i = 0; i < track.GetNoteCount(); ++i) {
            const CNote& n = *track.GetNote(i);
            const int64_t end = time + n.GetTicks();
            if (open)
                chains.back().end = end;
            else if (!n.IsRest())
                chains.push_back({time, end, n.m_nPitch});
            open = !n.IsRest() && (n.m_nAttr & CNote::attrTie) && i + 1 < track.GetNoteCount();
            time = end;
        }
        out.push_back(chains);
    }
    return out;
}

// Whether two melodic tracks of the song have one instrument: the format-1 export writes them on
// one channel, which does not keep which track a note came from.
inline bool SharesInstrument(const CSong& song)
{
    for (int a = 0; a < song.GetSize(); ++a)
        for (int b = a + 1; b < song.GetSize(); ++b)
            if (song.GetAt(a)->m_nInstrument == song.GetAt(b)->m_nInstrument &&
                song.GetAt(a)->m_nInstrument != CTrack::kPercussion)
                return true;
    return false;
}

// The chains of the tracks of each instrument as one list (in order of start, pitch and end), the
// instruments in the order they first come: what a file with a channel per instrument holds.
inline Chains ByInstrument(const CSong& song, const Chains& chains)
{
    Chains out;
    std::vector<int32_t> instruments;
    for (int t = 0; t < song.GetSize() && size_t(t) < chains.size(); ++t) {
        const int32_t instrument = song.GetAt(t)->m_nInstrument;
        const auto it = std::find(instruments.begin(), instruments.end(), instrument);
        if (it == instruments.end() || instrument == CTrack::kPercussion) {
            instruments.push_back(instrument);
            out.push_back(chains[size_t(t)]);
        } else {
            std::vector<Chain>& merged = out[size_t(it - instruments.begin())];
            merged.insert(merged.end(), chains[size_t(t)].begin(), chains[size_t(t)].end());
        }
    }
    for (std::vector<Chain>& c : out)
        std::stable_sort(c.begin(), c.end(), [](const Chain& a, const Chain& b) {
            return std::tie(a.start, a.pitch, a.end) < std::tie(b.start, b.pitch, b.end);
        });
    return out;
}

// The file with a tempo event of tempo (FF 51 03, microseconds a quarter, big-endian) at the
// head of its first track chunk, whose length grows by the event's 7 bytes; tempo 4 or more.
inline std::vector<uint8_t> WithTempoEvent(std::vector<uint8_t> bytes, int32_t tempo)
{
    const uint32_t us = uint32_t(std::lround(60e6 / tempo));
    constexpr size_t kChunk = 14, kBody = kChunk + 8;
    bytes.insert(bytes.begin() + kBody, {0x00, 0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
    uint32_t length = uint32_t(bytes[kChunk + 4]) << 24 | uint32_t(bytes[kChunk + 5]) << 16 |
                      uint32_t(bytes[kChunk + 6]) << 8 | bytes[kChunk + 7];
    length += 7;
    for (int i = 0; i < 4; ++i)
        bytes[kChunk + 4 + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    return bytes;
}

// Seconds of a song tick at tempo.
inline double SongSeconds(int64_t ticks, int32_t tempo) { return double(ticks) * 60.0 / (48.0 * tempo); }

// One note of a file: channel, key, note-on and note-off in seconds.
struct FileNote {
    int channel, key;
    double on, off;
};

// A file's notes by channel, then in start order (then key), and the length of its tick in seconds
// (the first tempo event's, 120 a minute without one); empty notes for bytes that are no file
// of format 0 or 1. A later tempo event is not applied (the files measured have none).
struct FileNotes {
    std::vector<FileNote> notes;
    double tick = 0;
};
inline FileNotes NotesOfFile(const std::vector<uint8_t>& f)
{
    FileNotes out;
    const auto u32 = [&f](size_t at) {
        return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
    };
    if (f.size() < 14 || std::string(f.begin(), f.begin() + 4) != "MThd")
        return out;
    const unsigned tracks = unsigned(f[10]) << 8 | f[11], division = unsigned(f[12]) << 8 | f[13];
    uint32_t usPerQuarter = 500000;
    struct Event {
        uint64_t time;
        int status, key, velocity;
    };
    std::vector<Event> events;
    size_t pos = 8 + u32(4);
    for (unsigned t = 0; t < tracks && pos + 8 <= f.size(); ++t) {
        const size_t end = std::min(f.size(), pos + 8 + u32(pos + 4));
        size_t at = pos + 8;
        uint64_t time = 0;
        int running = 0;
        const auto varLen = [&] {
            uint32_t v = 0;
            while (at < end) {
                const uint8_t c = f[at++];
                v = v << 7 | (c & 0x7F);
                if (!(c & 0x80))
                    break;
            }
            return v;
        };
        while (at < end) {
            time += varLen();
            int status = f[at] >= 0x80 ? f[at++] : running;
            if (status == 0xFF) {
                const uint8_t type = f[at++];
                const uint32_t length = varLen();
                if (type == 0x51 && length == 3 && time == 0)
                    usPerQuarter = uint32_t(f[at]) << 16 | uint32_t(f[at + 1]) << 8 | f[at + 2];
                at += length;
            } else if (status == 0xF0 || status == 0xF7) {
                at += varLen();
            } else {
                running = status;
                const int data = (status & 0xE0) == 0xC0 ? 1 : 2;
                events.push_back({time, status, f[at], data == 2 ? f[at + 1] : 0});
                at += size_t(data);
            }
        }
        pos = end;
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    out.tick = usPerQuarter / 1e6 / division;
    std::vector<size_t> open[16][128];
    for (const Event& e : events) {
        const int kind = e.status & 0xF0, ch = e.status & 0x0F;
        if (kind == 0x90 && e.velocity > 0) {
            open[ch][e.key].push_back(out.notes.size());
            out.notes.push_back({ch, e.key, double(e.time) * out.tick, -1});
        } else if ((kind == 0x80 || kind == 0x90) && !open[ch][e.key].empty()) {
            out.notes[open[ch][e.key].front()].off = double(e.time) * out.tick;
            open[ch][e.key].erase(open[ch][e.key].begin());
        }
    }
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const FileNote& a, const FileNote& b) {
        return std::tie(a.channel, a.on, a.key) < std::tie(b.channel, b.on, b.key);
    });
    return out;
}

// Whether two files sound the same notes, each event within a tick of the coarser file.
inline bool SameNoteEvents(const FileNotes& a, const FileNotes& b)
{
    const double tolerance = std::max(a.tick, b.tick) * 1.0001;
    if (a.notes.size() != b.notes.size())
        return false;
    for (size_t i = 0; i < a.notes.size(); ++i) {
        const FileNote &x = a.notes[i], &y = b.notes[i];
        if (x.key != y.key || x.channel != y.channel || std::abs(x.on - y.on) > tolerance ||
            std::abs(x.off - y.off) > tolerance)
            return false;
    }
    return true;
}

} // namespace midisongtimes
