// Reading a MIDI file and building the melody block of chosen channels.
#include "audio/MidiEditor.h"

#include "core/FileError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace vxmidiedit {

// Channels count from 0 here, so this is the one MIDI numbers 10.
constexpr int kPercussionChannel = 9;
// Cannot be mistaken for a key, since ReadTrack refuses data bytes above 127.
constexpr uint8_t kRestPitch = 0xFF;
constexpr uint8_t kPercussionFlag = 0x20;

// Low byte first: 300 is stored as 2C 01. The vector must already reach past at + 1, as nothing is
// appended.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

// The casts come before the shifts because a first byte of 0x80 or more would overflow a signed
// int.
uint32_t GetU32Be(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Variable-length quantity of at most 4 bytes inside [pos, end); false when it runs over.
bool ReadVarLen(const uint8_t* data, size_t& pos, size_t end, uint32_t& value)
{
    // Each byte adds seven bits, the highest first, and a clear top bit ends the number: 81 48
    // gives 1 * 128 + 72 = 200. pos moves on even when the result is false.
    value = 0;
    for (int i = 0; i < 4 && pos < end; ++i) {
        const uint8_t c = data[pos++];
        value = value << 7 | (c & 0x7F);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

// One event of a track in file ticks: a channel message, or a meta event (status 0xFF) whose
// data lies at [metaPos, metaPos + metaLength) of the file (of at most kMaxFileSize bytes).
struct TimedEvent {
    // Summed from deltas of up to 28 bits each, so a long track can pass 32 bits.
    int64_t time;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t metaType;
    uint32_t metaPos;
    uint32_t metaLength;
};

// One track chunk's events into out: every length inside the chunk, data bytes below 0x80,
// running status only after a channel message, and the end-of-track event last. Empty when
// the chunk holds all that; else what is wrong.
std::string ReadTrack(const uint8_t* data, size_t pos, size_t end, std::vector<TimedEvent>& out)
{
    // Zero means that no channel message can be continued.
    uint8_t running = 0;
    int64_t time = 0;
    while (pos < end) {
        uint32_t delta = 0;
        if (!ReadVarLen(data, pos, end, delta) || pos >= end)
            return "an event is cut short";
        time += delta;
        const size_t at = pos;
        uint8_t status = data[pos];
        // A byte below 0x80 is already the first data byte of a repeated status, so pos stays on
        // it.
        if (status >= 0x80)
            ++pos;
        else if (running)
            status = running;
        else
            return "running status without a channel message at byte " + std::to_string(at);
        if (status < 0xF0) {
            // 0xC0 and 0xD0 share their top three bits: C5 & E0 is C0, one data byte, while E3 &
            // E0 is E0, two.
            const size_t count = (status & 0xE0) == 0xC0 ? 1 : 2;  // program and pressure: one
            if (end - pos < count)
                return "an event is cut short";
            for (size_t i = 0; i < count; ++i)
                if (data[pos + i] >= 0x80)
                    return "a data byte above 127 at byte " + std::to_string(pos + i);
            out.push_back({time, status, data[pos], count == 2 ? data[pos + 1] : uint8_t(0), 0, 0, 0});
            pos += count;
            running = status;
            continue;
        }
        running = 0;
        uint32_t length = 0;
        if (status == 0xFF) {
            if (pos >= end)
                return "an event is cut short";
            const uint8_t type = data[pos++];
            // The length is compared with what remains, not added to pos first; ReadVarLen keeps
            // pos at or below end, so the subtraction cannot wrap.
            if (!ReadVarLen(data, pos, end, length) || length > end - pos)
                return "a meta event runs past its track";
            out.push_back({time, status, 0, 0, type, uint32_t(pos), length});
            pos += length;
            // The one successful way out: the end event must be empty and close the chunk exactly.
            if (type == 0x2F)
                return length == 0 && pos == end ? std::string() : "events after the end of a track";
        } else if (status == 0xF0 || status == 0xF7) {
            if (!ReadVarLen(data, pos, end, length) || length > end - pos)
                return "a system exclusive message runs past its track";
            pos += length;
        } else {
            return "an unknown status byte at byte " + std::to_string(at);
        }
    }
    return "a track has no end";
}

} // namespace vxmidiedit

using namespace vxmidiedit;

bool CMidiEditorFile::LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (const std::string reason = vxfs::ReadFailureReason(path); !in || !reason.empty()) {
        *this = CMidiEditorFile();
        // Set after the reset, which would wipe it.
        m_strReason = reason.empty() ? "it cannot be opened" : reason;
        return false;
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The last read usually comes up short and fails, but gcount still tells of bytes that belong
    // to the file.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        // Checked before appending, so the buffer does not grow past the limit however long the
        // file is.
        if (bytes.size() + size_t(in.gcount()) > kMaxFileSize) {
            *this = CMidiEditorFile();
            m_strReason = "the file is larger than 16 MB";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    return Load(bytes.data(), bytes.size());
}

// All checks of the chunks come before the first change to notes, tempo or signatures, so a
// refused file sets only the reason. Notes are gathered afterwards from the merged events of all
// tracks.
bool CMidiEditorFile::ReadEvents(const uint8_t* data, size_t size, int64_t& ppqn)
{
    // Header chunk, then as many track chunks as it declares (chunks of other types skipped).
    if (size > kMaxFileSize) {
        m_strReason = "the file is larger than 16 MB";
        return false;
    }
    // 14 bytes are the chunk's 8-byte head and its 6 bytes of fields. The size test comes first so
    // that the reads and size - 8 are valid. A longer header is accepted and its extra bytes are
    // passed over.
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0 || GetU32Be(data + 4) < 6 || GetU32Be(data + 4) > size - 8) {
        m_strReason = "it is no Standard MIDI file";
        return false;
    }
    const unsigned format = unsigned(data[8]) << 8 | data[9];
    const unsigned tracks = unsigned(data[10]) << 8 | data[11];
    const unsigned division = unsigned(data[12]) << 8 | data[13];
    if (format > 1 || tracks == 0 || (format == 0 && tracks != 1)) {
        m_strReason = "it is a MIDI file of format " + std::to_string(format) + " with " + std::to_string(tracks) +
                      " tracks (format 0 with one track or format 1 can be read)";
        return false;
    }
    // A set top bit means time-code frames, which give no ticks per quarter.
    if (division == 0 || (division & 0x8000)) {
        m_strReason = "its time base is no number of ticks a quarter note";
        return false;
    }
    ppqn = division;
    std::vector<TimedEvent> events;
    size_t pos = 8 + GetU32Be(data + 4);
    // Only MTrk chunks count towards the declared number. Each turn moves pos by at least 8 bytes,
    // so a file with too few tracks ends in the error below and not in an endless loop.
    for (unsigned found = 0; found < tracks;) {
        // pos stays at or below size because each length is checked here before it is added, so
        // neither subtraction wraps.
        if (size - pos < 8 || GetU32Be(data + pos + 4) > size - pos - 8) {
            m_strReason = "track " + std::to_string(found + 1) + " is cut short";
            return false;
        }
        const size_t length = GetU32Be(data + pos + 4);
        if (std::memcmp(data + pos, "MTrk", 4) == 0) {
            if (std::string error = ReadTrack(data, pos + 8, pos + 8 + length, events); !error.empty()) {
                m_strReason = "track " + std::to_string(found + 1) + ": " + error;
                return false;
            }
            ++found;
        }
        pos += 8 + length;
    }
    // One time line; at equal times the earlier track first.
    const auto earlier = [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; };
    // The sort must be stable: if the on and off of a note share a tick and changed places, the
    // off would find nothing to end and the note would sound to the end of the file.
    if (!std::is_sorted(events.begin(), events.end(), earlier))  // one track is in order already
        std::stable_sort(events.begin(), events.end(), earlier);

    bool keySeen = false, timeSeen = false;
    std::vector<size_t> open[16][128];  // indices of sounding notes per channel and key
    int64_t end = 0;
    for (const TimedEvent& e : events) {
        // With the events in order this ends as the time of the last one, whatever its kind.
        end = e.time;
        if (e.status == 0xFF) {
            const uint8_t* d = data + e.metaPos;
            if (e.metaType == 0x51 && e.metaLength == 3) {
                const uint32_t usPerQuarter = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
                if (usPerQuarter > 0) {
                    // 500000 microseconds a quarter give 60e6 / 500000 = 120. The upper limit is
                    // what the block's two-byte tempo field can hold.
                    const int tempo = int(std::clamp<long>(std::lround(60e6 / usPerQuarter), 1, 65535));
                    // Tested before the flag is set, so the first tempo event is no change, nor is
                    // a repeat that rounds to the same tempo. The first one found sets the tempo,
                    // even when it comes late in the file.
                    m_bTempoChanges = m_bTempoChanges || (m_bTempoEvent && tempo != m_nFileTempo);
                    if (!m_bTempoEvent)
                        m_nTempo = m_nFileTempo = tempo;
                    m_bTempoEvent = true;
                }
            } else if (e.metaType == 0x59 && !keySeen && e.metaLength == 2) {
                // The byte is signed: FD means -3, three flats.
                m_nSharps = int8_t(d[0]);
                m_nMode = d[1];
                keySeen = true;
            } else if (e.metaType == 0x58 && !timeSeen && e.metaLength >= 2) {
                m_nNumerator = d[0];
                // The file stores a power of two: 3 means eighths. Powers above 7 become 0, as 256
                // would not fit the block's single byte.
                m_nDenominator = d[1] <= 7 ? 1 << d[1] : 0;
                timeSeen = true;
            }
            continue;
        }
        const int status = e.status & 0xF0;
        const int ch = e.status & 0x0F;
        Channel& c = m_channels[ch];
        if (status == 0x90 || status == 0x80) {
            auto& sounding = open[ch][e.data1];
            // A note-on of velocity 0 is a release and falls through to the branch below.
            if (status == 0x90 && e.data2 > 0) {
                sounding.push_back(c.notes.size());
                c.notes.push_back({e.time, e.time, e.data1, e.data2});
            } else if (!sounding.empty()) {
                // When a key sounds more than once, the oldest note ends first. A release with
                // nothing sounding is ignored.
                c.notes[sounding.front()].off = e.time;
                sounding.erase(sounding.begin());
            }
        } else if (status == 0xC0 && c.program < 0) {
            // Below zero means not yet set, so the first program of a channel stays and later
            // changes are dropped; the volume from controller 7 works alike.
            c.program = e.data1;
        } else if (status == 0xB0 && e.data1 == 7 && c.volume < 0) {
            c.volume = e.data2;
        }
    }
    for (int ch = 0; ch < 16; ++ch)
        for (const auto& sounding : open[ch])
            for (const size_t i : sounding)
                m_channels[ch].notes[i].off = end;  // never released: sounds to the end
    return true;
}

// Starts from an empty object, so nothing of an earlier file remains. Voices and heldOver are
// taken from the file's own times, before ChooseReading replaces them, and the tempo fit uses
// both.
bool CMidiEditorFile::Load(const uint8_t* data, size_t size)
{
    *this = CMidiEditorFile();
    int64_t ppqn = 0;
    if (!ReadEvents(data, size, ppqn))
        return false;
    for (Channel& c : m_channels) {
        size_t cut = 0;
        c.voices = Voices(c.notes, &cut);
        m_nCut += cut;
        // Notes in start order: the first later start, and whether it comes before the note ends.
        c.heldOver.assign(c.notes.size(), false);
        // next only moves forward, so the scan is linear, which relies on the notes being in start
        // order. Notes starting together are passed over: with starts at 0, 0 and 60, a first note
        // ending at 100 is held over and one ending at 60 is not.
        for (size_t i = 0, next = 0; i < c.notes.size(); ++i) {
            next = std::max(next, i + 1);
            while (next < c.notes.size() && c.notes[next].on <= c.notes[i].on)
                ++next;
            c.heldOver[i] = next < c.notes.size() && c.notes[next].on < c.notes[i].off;
        }
    }
    ChooseReading(ppqn);
    return true;
}

// One line for each kind of change made while reading; an empty list means there is nothing to
// tell.
std::vector<std::string> CMidiEditorFile::Notices() const
{
    std::vector<std::string> out;
    if (m_nMerged > 0)
        out.push_back(std::to_string(m_nMerged) + (m_nMerged == 1 ? " note lies" : " notes lie") +
                      " closer to the one before than the shortest note length and " +
                      (m_nMerged == 1 ? "was" : "were") + " merged with it.");
    if (m_nMoved > 0)
        out.push_back(std::to_string(m_nMoved) + (m_nMoved == 1 ? " note lies" : " notes lie") +
                      " too close to another for the shortest note length and " + (m_nMoved == 1 ? "was" : "were") +
                      " moved by up to " + std::to_string(std::lround(m_dMovedMs)) + " ms.");
    if (m_nCut > 0)
        out.push_back(std::to_string(m_nCut) + (m_nCut == 1 ? " note sounds" : " notes sound") +
                      " while more notes of its channel sound than a song has tracks and " +
                      (m_nCut == 1 ? "was" : "were") + " cut short by the next.");
    if (m_bTempoChanges)
        out.push_back("The tempo changes of the file were not kept: it is read at tempo " + std::to_string(m_nTempo) +
                      " throughout.");
    return out;
}

std::vector<CMidiEditorFile::ChannelInfo> CMidiEditorFile::Channels() const
{
    std::vector<ChannelInfo> out;
    for (int ch = 0; ch < 16; ++ch) {
        const Channel& c = m_channels[ch];
        if (c.notes.empty())
            continue;
        // A channel that sets no program counts as 0, and one that sets no volume as 100.
        out.push_back({ch, std::max(c.program, 0), c.volume < 0 ? 100 : c.volume, int(c.notes.size())});
    }
    return out;
}

// Adds an 8-byte head (channel, a zero, program, volume, a four-byte piece count with the low byte
// first) and then four bytes a piece: key, length code, velocity and flags. The channel must have
// notes, because its entry from Channels is used without a test; BuildMelodyBlock skips channels
// that have none.
void CMidiEditorFile::AppendTrackRecord(std::vector<uint8_t>& block, int ch, const std::vector<size_t>& voice) const
{
    const Channel& c = m_channels[ch];
    const std::vector<Segment> segments = VoiceSegments(c.notes, voice);
    std::vector<Piece> pieces;
    int64_t cost = 0;
    // ChooseReading sets this when it settled on a tempo fit; otherwise the notes lie on the grid
    // and are split there.
    if (m_bExact)
        SplitExact(segments, &pieces, cost);
    else
        SplitOnGrid(segments, pieces);

    std::vector<uint8_t> notes;
    const uint8_t percussion = ch == kPercussionChannel ? kPercussionFlag : 0;
    for (const Piece& p : pieces) {
        // A negative index marks a rest, written with key FF and velocity 0.
        const Note* n = p.index >= 0 ? &c.notes[size_t(p.index)] : nullptr;
        notes.insert(notes.end(), {n ? n->key : kRestPitch, p.code, n ? n->velocity : uint8_t(0), uint8_t(p.flags | percussion)});
    }
    // Counts pieces, not notes: a note tied over three lengths adds three, and rests count too.
    const size_t count = pieces.size();
    const auto info = Channels();
    const auto it = std::find_if(info.begin(), info.end(), [ch](const ChannelInfo& i) { return i.channel == ch; });
    block.insert(block.end(), {uint8_t(ch), 0, uint8_t(it->program), uint8_t(it->volume), uint8_t(count),
                               uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)});
    block.insert(block.end(), notes.begin(), notes.end());
}

// Writes the song's fields into a zeroed header and appends one record for each voice that gets a
// track. leftOut, if given, receives the number of notes in the chosen channels that found no
// place.
std::vector<uint8_t> CMidiEditorFile::BuildMelodyBlock(const std::vector<int>& channels, size_t* leftOut) const
{
    std::vector<uint8_t> block(kHeaderSize, 0);
    // Clamped to a signed byte and stored as such: -3 becomes FD.
    block[2] = uint8_t(int8_t(std::clamp(m_nSharps, -128, 127)));
    block[3] = uint8_t(m_nMode);
    block[4] = uint8_t(m_nDenominator);
    block[5] = uint8_t(m_nNumerator);
    PutU16(block, 520, uint32_t(m_nTempo));
    // The voices of the chosen channels, and how many of each the song's tracks hold: every
    // channel's first voice, then every second one, and so on.
    std::vector<std::vector<size_t>> voices[16];
    size_t kept[16] = {}, widest = 0, tracks = 0, out = 0;
    for (int ch = 0; ch < 16; ++ch) {
        if (m_channels[ch].notes.empty() || std::find(channels.begin(), channels.end(), ch) == channels.end())
            continue;
        voices[ch] = m_channels[ch].voices;
        widest = std::max(widest, voices[ch].size());
        size_t inVoices = 0;
        for (const auto& v : voices[ch])
            inVoices += v.size();
        // Notes that belong to no voice are counted here, since the loop over voices below cannot
        // see them.
        out += m_channels[ch].notes.size() - inVoices;  // beyond the voices a song holds
    }
    // With room for three tracks, channel 0 having three voices and channel 3 one, the places go
    // to the first of channel 0, the first of channel 3 and the second of channel 0; the third of
    // channel 0 is left out.
    for (size_t rank = 0; rank < widest; ++rank)
        for (int ch = 0; ch < 16; ++ch)
            if (voices[ch].size() > rank && tracks < kMaxTracks) {
                ++kept[ch];
                ++tracks;
            }
    // Places were given out rank by rank, but the records are written channel by channel, each
    // channel's voices together. Since ranks fill from the first, a channel keeps its first
    // kept[ch] voices, and the notes of the others add to the count left out.
    for (int ch = 0; ch < 16; ++ch) {
        for (size_t v = 0; v < voices[ch].size(); ++v) {
            if (v < kept[ch])
                AppendTrackRecord(block, ch, voices[ch][v]);
            else
                out += voices[ch][v].size();
        }
    }
    // Equals the number of records appended above, as each place given out is one voice below
    // kept.
    PutU16(block, 522, uint32_t(tracks));
    if (leftOut)
        *leftOut = out;
    return block;
}
