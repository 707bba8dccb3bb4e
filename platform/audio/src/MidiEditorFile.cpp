// Reading a MIDI file through libsmf and building the melody block of chosen channels.
#include "audio/MidiEditor.h"

#include <smf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace vxmidiedit {

constexpr int kPercussionChannel = 9;
constexpr uint8_t kRestPitch = 0xFF;
constexpr uint8_t kTieFlag = 0x40;
constexpr uint8_t kPercussionFlag = 0x20;
constexpr uint8_t kTripletFlag = 0x10;
constexpr int64_t kGrid = 6;  // thirty-second at 48 ticks a quarter
constexpr int kMaxTempo = 255;
constexpr int kFileTempo = 120;  // what a file without a tempo event plays at
constexpr size_t kMaxFittedNotes = 100000;  // more than a song's first tracks hold; larger files are not fitted

// Lengths the pieces of a note are cut into, longest first, with their length codes.
struct LengthStep {
    int64_t ticks;
    uint8_t code;
};
constexpr LengthStep kLengthSteps[] = {{288, 0}, {192, 1}, {144, 2}, {96, 3}, {72, 4}, {48, 5},
                                       {36, 6},  {24, 7},  {18, 8},  {12, 9}, {6, 11}};

// Triplet lengths that are no plain length (two thirds of a plain one), with their codes: a
// triplet of a dotted length lasts a plain length and reads as one.
constexpr LengthStep kTripletSteps[] = {{128, 1}, {64, 3}, {32, 5}, {16, 7}, {8, 9}, {4, 11}};
constexpr LengthStep kDottedThirtySecond = {9, 10};

bool IsPlainLength(int64_t t)
{
    return t == kDottedThirtySecond.ticks ||
           std::any_of(std::begin(kLengthSteps), std::end(kLengthSteps), [t](const LengthStep& l) { return l.ticks == t; });
}

const LengthStep* TripletStep(int64_t t)
{
    const auto it = std::find_if(std::begin(kTripletSteps), std::end(kTripletSteps),
                                 [t](const LengthStep& l) { return l.ticks == t; });
    return it == std::end(kTripletSteps) ? nullptr : it;
}

// What the export takes off a note of length L at its end, by the note's marks: none (a file
// that holds written lengths), a fifth (plain notes), a tenth (tenuto, slur), a half (staccato).
constexpr int64_t kReleaseTenths[] = {2, 1, 5, 0};

int64_t Sounding(int64_t length, int64_t releaseTenths) { return length - length * releaseTenths / 10; }

struct SmfDeleter {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

// One channel or meta event in file time.
struct TimedEvent {
    int64_t time;
    const smf_event_t* event;
};

// Data of a meta event of the given type; empty when the event is not one or is malformed.
std::span<const uint8_t> MetaData(const smf_event_t* e, uint8_t type)
{
    const auto* b = e->midi_buffer;
    const size_t n = e->midi_buffer_length > 0 ? size_t(e->midi_buffer_length) : 0;
    if (n < 3 || b[0] != 0xFF || b[1] != type)
        return {};
    size_t pos = 2;
    uint64_t len = 0;
    for (int i = 0; i < 4 && pos < n; ++i) {
        const uint8_t c = b[pos++];
        len = len << 7 | (c & 0x7F);
        if (!(c & 0x80))
            break;
    }
    if (len > n - pos)
        return {};
    return {b + pos, size_t(len)};
}

uint32_t GetU32Be(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Variable-length quantity of at most 4 bytes inside [pos, end); false when it runs over.
bool SkipVarLen(const uint8_t* data, size_t& pos, size_t end, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4 && pos < end; ++i) {
        const uint8_t c = data[pos++];
        value = value << 7 | (c & 0x7F);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

// One track chunk's events: every length inside the chunk, data bytes below 0x80, running
// status only after a channel message, and the end-of-track event last.
bool IsWellFormedTrack(const uint8_t* data, size_t pos, size_t end)
{
    uint8_t running = 0;
    while (pos < end) {
        uint32_t value = 0;
        if (!SkipVarLen(data, pos, end, value) || pos >= end)
            return false;
        uint8_t status = data[pos];
        if (status >= 0x80)
            ++pos;
        else if (running)
            status = running;
        else
            return false;
        if (status < 0xF0) {
            const size_t count = (status & 0xE0) == 0xC0 ? 1 : 2;  // program and pressure: one
            if (end - pos < count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (data[pos + i] >= 0x80)
                    return false;
            pos += count;
            running = status;
            continue;
        }
        running = 0;
        if (status == 0xFF) {
            if (pos >= end)
                return false;
            const uint8_t type = data[pos++];
            if (!SkipVarLen(data, pos, end, value) || value > end - pos)
                return false;
            pos += value;
            if (type == 0x2F)
                return value == 0 && pos == end;
        } else if (status == 0xF0) {  // libsmf takes no 0xF7 escapes
            if (!SkipVarLen(data, pos, end, value) || value > end - pos)
                return false;
            pos += value;
        } else {
            return false;
        }
    }
    return false;  // no end of track
}

// Header and chunks of a Standard MIDI file of format 0 or 1 (libsmf reads no other): every
// chunk inside the data, as many well-formed track chunks as the header declares, a time base
// in ticks a quarter.
bool IsWellFormedSmf(const uint8_t* data, size_t size)
{
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0 || GetU32Be(data + 4) < 6 || GetU32Be(data + 4) > size - 8)
        return false;
    const unsigned format = unsigned(data[8]) << 8 | data[9];
    const unsigned tracks = unsigned(data[10]) << 8 | data[11];
    const unsigned division = unsigned(data[12]) << 8 | data[13];
    if (format > 1 || tracks == 0 || (format == 0 && tracks != 1) || division == 0 || (division & 0x8000))
        return false;
    size_t pos = 8 + GetU32Be(data + 4);
    unsigned found = 0;
    while (found < tracks) {
        if (size - pos < 8)
            return false;
        const uint32_t length = GetU32Be(data + pos + 4);
        if (length > size - pos - 8)
            return false;
        if (std::memcmp(data + pos, "MTrk", 4) == 0) {
            if (!IsWellFormedTrack(data, pos + 8, pos + 8 + length))
                return false;
            ++found;
        }
        pos += 8 + length;
    }
    return true;
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

} // namespace vxmidiedit

using namespace vxmidiedit;

bool CMidiEditorFile::LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        if (bytes.size() + size_t(in.gcount()) > kMaxFileSize)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    return Load(bytes.data(), bytes.size());
}

bool CMidiEditorFile::Load(const uint8_t* data, size_t size)
{
    *this = CMidiEditorFile();
    // libsmf aborts on some malformed files: it sees only files whose structure holds.
    if (size > kMaxFileSize || !IsWellFormedSmf(data, size))
        return false;
    std::unique_ptr<smf_t, SmfDeleter> smf(smf_load_from_memory(data, int(size)));
    if (!smf || smf->ppqn <= 0)
        return false;
    const int64_t ppqn = smf->ppqn;

    std::vector<TimedEvent> events;
    for (int t = 1; t <= smf->number_of_tracks; ++t) {
        smf_track_t* track = smf_get_track_by_number(smf.get(), t);
        if (!track)
            continue;
        for (int i = 1; i <= track->number_of_events; ++i) {
            const smf_event_t* e = smf_track_get_event_by_number(track, i);
            if (e && e->midi_buffer && e->midi_buffer_length > 0)
                events.push_back({std::max(e->time_pulses, 0), e});
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });

    bool tempoSeen = false, keySeen = false, timeSeen = false;
    std::vector<size_t> open[16][128];  // indices of sounding notes per channel and key
    int64_t end = 0;
    for (const auto& [time, e] : events) {
        end = time;
        const uint8_t* b = e->midi_buffer;
        if (b[0] == 0xFF) {
            if (const auto d = MetaData(e, 0x51); !tempoSeen && d.size() == 3) {
                const uint32_t usPerQuarter = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
                if (usPerQuarter > 0) {
                    m_nTempo = int(std::clamp<long>(std::lround(60e6 / usPerQuarter), 1, 65535));
                    tempoSeen = true;
                }
            } else if (const auto k = MetaData(e, 0x59); !keySeen && k.size() == 2) {
                m_nSharps = int8_t(k[0]);
                m_nMode = k[1];
                keySeen = true;
            } else if (const auto s = MetaData(e, 0x58); !timeSeen && s.size() >= 2) {
                m_nNumerator = s[0];
                m_nDenominator = s[1] <= 7 ? 1 << s[1] : 0;
                timeSeen = true;
            }
            continue;
        }
        const int status = b[0] & 0xF0;
        const int ch = b[0] & 0x0F;
        const int len = e->midi_buffer_length;
        Channel& c = m_channels[ch];
        if ((status == 0x90 || status == 0x80) && len >= 3) {
            const uint8_t key = b[1] & 0x7F;
            const uint8_t velocity = b[2] & 0x7F;
            auto& sounding = open[ch][key];
            if (status == 0x90 && velocity > 0) {
                sounding.push_back(c.notes.size());
                c.notes.push_back({time, time, key, velocity});
            } else if (!sounding.empty()) {
                c.notes[sounding.front()].off = time;
                sounding.erase(sounding.begin());
            }
        } else if (status == 0xC0 && len >= 2 && c.program < 0) {
            c.program = b[1] & 0x7F;
        } else if (status == 0xB0 && len >= 3 && b[1] == 7 && c.volume < 0) {
            c.volume = b[2] & 0x7F;
        }
    }
    for (int ch = 0; ch < 16; ++ch)
        for (const auto& sounding : open[ch])
            for (const size_t i : sounding)
                m_channels[ch].notes[i].off = end;  // never released: sounds to the end
    size_t noteCount = 0;
    for (const Channel& c : m_channels)
        noteCount += c.notes.size();
    if (!tempoSeen && noteCount <= kMaxFittedNotes) {
        // Notes on written lengths at 120 with their own ends are read so (triplets too). Else
        // the tempo whose written lengths the notes fall on, ends released as the export
        // releases them, when it needs no more notes (of as many, no more dotted ones) than the
        // grid at 120 gives; the nearest to 120 of equals.
        Channel fitted[16];
        int64_t cost = 0;
        int tempo = FitTempo(ppqn, kFileTempo, true, fitted, cost) ? kFileTempo : 0;
        if (!tempo) {
            int64_t bestCost = GridCost(ppqn);
            const auto distance = [](int t) { return std::abs(std::log(double(t) / kFileTempo)); };
            for (int t = 1; t <= kMaxTempo; ++t) {
                if (FitTempo(ppqn, t, false, nullptr, cost) &&
                    (cost < bestCost || (cost == bestCost && (!tempo || distance(t) < distance(tempo))))) {
                    tempo = t;
                    bestCost = cost;
                }
            }
            if (tempo)
                FitTempo(ppqn, tempo, false, fitted, cost);
        }
        if (tempo) {
            for (int ch = 0; ch < 16; ++ch)
                m_channels[ch].notes = std::move(fitted[ch].notes);
            m_nTempo = tempo;
            m_bExact = true;
            return true;
        }
    }
    QuantiseOnGrid(m_channels, ppqn);
    return true;
}

void CMidiEditorFile::QuantiseOnGrid(Channel (&channels)[16], int64_t ppqn)
{
    // File ticks to 48 a quarter on the 6-tick grid.
    const auto quantise = [ppqn](int64_t t) { return (t * 8 + ppqn / 2) / ppqn * kGrid; };
    for (Channel& c : channels) {
        RestoreReleasedLengths(c.notes, ppqn);
        for (auto& n : c.notes) {
            n.on = quantise(n.on);
            n.off = std::max(quantise(n.off), n.on + kGrid);
        }
    }
}

int64_t CMidiEditorFile::GridCost(int64_t ppqn) const
{
    Channel channels[16];
    for (int ch = 0; ch < 16; ++ch)
        channels[ch].notes = m_channels[ch].notes;
    QuantiseOnGrid(channels, ppqn);
    int64_t cost = 0;
    for (const Channel& c : channels) {
        std::vector<Piece> pieces;
        SplitOnGrid(TopSegments(c.notes), pieces);
        for (const Piece& p : pieces)
            cost += PieceCost(p);
    }
    return cost;
}

bool CMidiEditorFile::FitTempo(int64_t ppqn, int tempo, bool exactEnds, Channel* fitted, int64_t& cost) const
{
    // A song tick lasts num / den file ticks; the export writes floor(ticks * num / den).
    const int64_t num = 5 * ppqn, den = 2 * int64_t(tempo);
    if (num * 2 < den)
        return false;  // more than two song ticks a file tick: the file cannot tell them
    const auto fileTime = [num, den](int64_t t) { return t * num / den; };
    const auto firstSongTick = [num, den](int64_t x) { return (x * den + num - 1) / num; };  // of file time x
    cost = 0;
    for (int ch = 0; ch < 16; ++ch) {
        const std::vector<Note>& notes = m_channels[ch].notes;
        if (notes.empty())
            continue;
        std::vector<Note> exact(notes.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            exact[i] = notes[i];
            exact[i].on = firstSongTick(notes[i].on);
            if (fileTime(exact[i].on) != notes[i].on)
                return false;
        }
        int64_t nextOn = -1;  // the next later start
        for (size_t i = notes.size(); i-- > 0;) {
            if (i + 1 < notes.size() && exact[i + 1].on > exact[i].on)
                nextOn = exact[i + 1].on;
            // The written length, by the release the end shows (none with exactEnds): the next
            // start when it fits, else a written length before the next start (on the drum
            // channel, where several tracks meet, also past it), else for the channel's last
            // note or before a rest a tied chain.
            const int64_t on = exact[i].on;
            int64_t chosen = -1;
            int rank = 4;
            for (int64_t endTick = firstSongTick(notes[i].off); fileTime(endTick) == notes[i].off; ++endTick) {
                const int64_t sounding = endTick - on;
                for (const int64_t tenths : kReleaseTenths) {
                    if (exactEnds && tenths != 0)
                        continue;
                    const int64_t guess = sounding * 10 / (10 - tenths);
                    for (int64_t length = std::max<int64_t>(guess - 2, 1); length <= guess + 2; ++length) {
                        if (sounding < 1 || Sounding(length, tenths) != sounding)
                            continue;
                        const int64_t e = on + length;
                        const bool written = IsPlainLength(length) || TripletStep(length);
                        const int r = e == nextOn                         ? 0
                                      : written && (nextOn < 0 || e < nextOn) ? 1
                                      : written && ch == kPercussionChannel ? 2
                                      : length % 3 == 0 && length >= kGrid && (nextOn < 0 || e < nextOn) ? 3
                                                                          : 4;
                        if (r < rank) {
                            rank = r;
                            chosen = e;
                        }
                    }
                }
            }
            if (rank == 4)
                return false;
            exact[i].off = chosen;
        }
        std::vector<Piece> pieces;
        int64_t channelCost = 0;
        if (!SplitExact(TopSegments(exact), pieces, channelCost))
            return false;
        cost += channelCost;
        if (fitted)
            fitted[ch].notes = std::move(exact);
    }
    return true;
}

void CMidiEditorFile::RestoreReleasedLengths(std::vector<Note>& notes, int64_t ppqn)
{
    // Players, and our own export, release a note a little before the next starts; read as
    // written, nearly every note would be followed by a short rest. A gap of at most a third
    // of the note before is its release and joins it, unless the note sounds exactly a
    // written length (then the gap is a rest). When a channel's notes end early that way and
    // none runs into the next, its other notes were shortened as much: each is lengthened to
    // the next written length, by at most a quarter of its sounding length and not past the
    // next start. Times are in file ticks; a written length is one of kLengthSteps.
    const auto written = [ppqn](int64_t ticks) {
        if (ticks * 48 % ppqn != 0)
            return false;
        const int64_t t = ticks * 48 / ppqn;
        return t % 48 == 0 || std::any_of(std::begin(kLengthSteps), std::end(kLengthSteps),
                                          [t](const LengthStep& l) { return l.ticks == t; });
    };
    std::vector<int64_t> nextOn(notes.size(), -1);  // the next later start; -1: none
    for (size_t i = notes.size(); i-- > 1;)
        nextOn[i - 1] = notes[i].on > notes[i - 1].on ? notes[i].on : nextOn[i];
    bool released = false, legato = false;
    std::vector<bool> joined(notes.size(), false);
    for (size_t i = 0; i < notes.size(); ++i) {
        if (nextOn[i] < 0 || notes[i].off > nextOn[i])
            continue;
        const int64_t gap = nextOn[i] - notes[i].off, sounding = notes[i].off - notes[i].on;
        if (gap == 0) {
            legato = true;
        } else if (gap * 3 <= sounding && !written(sounding)) {
            released = joined[i] = true;
            notes[i].off = nextOn[i];
        }
    }
    if (!released || legato)
        return;
    for (size_t i = 0; i < notes.size(); ++i) {
        const int64_t sounding = notes[i].off - notes[i].on;
        if (joined[i] || written(sounding))
            continue;
        // The shortest written length (in file ticks) the note reaches by a quarter more.
        for (auto step = std::rbegin(kLengthSteps); step != std::rend(kLengthSteps); ++step) {
            const int64_t length = (step->ticks * ppqn + 24) / 48;
            if (length < sounding)
                continue;
            if (length * 4 <= sounding * 5 + ppqn / 2 && (nextOn[i] < 0 || notes[i].on + length <= nextOn[i]))
                notes[i].off = notes[i].on + length;
            break;
        }
    }
}

std::vector<CMidiEditorFile::ChannelInfo> CMidiEditorFile::Channels() const
{
    std::vector<ChannelInfo> out;
    for (int ch = 0; ch < 16; ++ch) {
        const Channel& c = m_channels[ch];
        if (c.notes.empty())
            continue;
        out.push_back({ch, std::max(c.program, 0), c.volume < 0 ? 100 : c.volume, int(c.notes.size())});
    }
    return out;
}

std::vector<CMidiEditorFile::Segment> CMidiEditorFile::TopSegments(const std::vector<Note>& notes)
{
    // The highest sounding note at each moment: segments between note boundaries.
    struct Edge {
        int64_t time;
        bool on;
        size_t index;
    };
    std::vector<Edge> edges;
    edges.reserve(notes.size() * 2);
    for (size_t i = 0; i < notes.size(); ++i) {
        edges.push_back({notes[i].on, true, i});
        edges.push_back({notes[i].off, false, i});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return a.time != b.time ? a.time < b.time : a.on < b.on;  // offs first
    });
    std::vector<Segment> segments;
    std::set<std::pair<int, size_t>> sounding;  // key, note index
    int64_t cursor = 0;
    long top = -1;
    for (size_t i = 0; i < edges.size();) {
        const int64_t t = edges[i].time;
        if (t > cursor) {
            if (!segments.empty() && segments.back().index == top)
                segments.back().end = t;
            else
                segments.push_back({cursor, t, top});
            cursor = t;
        }
        for (; i < edges.size() && edges[i].time == t; ++i) {
            const auto entry = std::make_pair(int(notes[edges[i].index].key), edges[i].index);
            if (edges[i].on)
                sounding.insert(entry);
            else
                sounding.erase(entry);
        }
        top = sounding.empty() ? -1 : long(sounding.rbegin()->second);
    }
    return segments;
}

void CMidiEditorFile::SplitOnGrid(const std::vector<Segment>& segments, std::vector<Piece>& pieces)
{
    for (const Segment& s : segments) {
        int64_t left = s.end - s.start;
        while (left >= kGrid && pieces.size() < kMaxBlockNotes) {
            const auto step = std::find_if(std::begin(kLengthSteps), std::end(kLengthSteps),
                                           [left](const LengthStep& l) { return l.ticks <= left; });
            left -= step->ticks;
            pieces.push_back({step->code, uint8_t(s.index >= 0 && left >= kGrid ? kTieFlag : 0), s.index});
        }
    }
}

bool CMidiEditorFile::SplitExact(const std::vector<Segment>& segments, std::vector<Piece>& pieces, int64_t& cost)
{
    cost = 0;
    const auto add = [&](const LengthStep& step, uint8_t flags, long index) {
        const Piece piece{step.code, flags, index};
        if (pieces.size() < kMaxBlockNotes)
            pieces.push_back(piece);
        cost += PieceCost(piece);
    };
    const LengthStep* group = nullptr;  // the open triplet group's length
    int members = 0;                    // members it still needs
    for (const Segment& s : segments) {
        int64_t left = s.end - s.start;
        // A triplet group goes on with a note of its length or a rest holding it.
        while (members > 0 && left > 0) {
            if (left < group->ticks || (s.index >= 0 && left != group->ticks))
                return false;
            add(*group, kTripletFlag, s.index);
            left -= group->ticks;
            --members;
        }
        if (left == 0)
            continue;
        if (const LengthStep* triplet = TripletStep(left); triplet && s.index >= 0) {
            add(*triplet, kTripletFlag, s.index);  // a note opens a group
            group = triplet;
            members = 2;
            continue;
        }
        if (left % 3 != 0 || left < kGrid)
            return false;
        // Plain lengths, longest first; an odd number of sixths ends on a dotted thirty-second.
        const bool dottedEnd = left % kGrid != 0;
        for (int64_t rest = left - (dottedEnd ? kDottedThirtySecond.ticks : 0); rest > 0;) {
            const auto step = std::find_if(std::begin(kLengthSteps), std::end(kLengthSteps),
                                           [rest](const LengthStep& l) { return l.ticks <= rest; });
            if (pieces.size() >= kMaxBlockNotes) {  // what no block holds weighs a note a step
                cost += rest / step->ticks * PieceCost({step->code, 0, s.index});
                break;
            }
            rest -= step->ticks;
            add(*step, uint8_t(s.index >= 0 && (rest > 0 || dottedEnd) ? kTieFlag : 0), s.index);
        }
        if (dottedEnd)
            add(kDottedThirtySecond, 0, s.index);
    }
    return members == 0;
}

void CMidiEditorFile::AppendTrackRecord(std::vector<uint8_t>& block, int ch) const
{
    const Channel& c = m_channels[ch];
    const std::vector<Segment> segments = TopSegments(c.notes);
    std::vector<Piece> pieces;
    int64_t cost = 0;
    if (m_bExact)
        SplitExact(segments, pieces, cost);
    else
        SplitOnGrid(segments, pieces);

    std::vector<uint8_t> notes;
    const uint8_t percussion = ch == kPercussionChannel ? kPercussionFlag : 0;
    for (const Piece& p : pieces) {
        const Note* n = p.index >= 0 ? &c.notes[size_t(p.index)] : nullptr;
        notes.insert(notes.end(), {n ? n->key : kRestPitch, p.code, n ? n->velocity : uint8_t(0), uint8_t(p.flags | percussion)});
    }
    const size_t count = pieces.size();
    const auto info = Channels();
    const auto it = std::find_if(info.begin(), info.end(), [ch](const ChannelInfo& i) { return i.channel == ch; });
    block.insert(block.end(), {uint8_t(ch), 0, uint8_t(it->program), uint8_t(it->volume), uint8_t(count),
                               uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)});
    block.insert(block.end(), notes.begin(), notes.end());
}

std::vector<uint8_t> CMidiEditorFile::BuildMelodyBlock(const std::vector<int>& channels) const
{
    std::vector<uint8_t> block(kHeaderSize, 0);
    block[2] = uint8_t(int8_t(std::clamp(m_nSharps, -128, 127)));
    block[3] = uint8_t(m_nMode);
    block[4] = uint8_t(m_nDenominator);
    block[5] = uint8_t(m_nNumerator);
    PutU16(block, 520, uint32_t(m_nTempo));
    uint32_t tracks = 0;
    for (int ch = 0; ch < 16; ++ch) {
        if (m_channels[ch].notes.empty() || std::find(channels.begin(), channels.end(), ch) == channels.end())
            continue;
        AppendTrackRecord(block, ch);
        ++tracks;
    }
    PutU16(block, 522, tracks);
    return block;
}
