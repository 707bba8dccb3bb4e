/*
 * Converts a song into an MFi file. The CMfiWriter constructor does all the conversion: each
 * usable song track becomes a list of timed events, up to four lists merge into one MFi track, and
 * setup and end events are added. BuildFile then only serialises, and deltas are worked out there,
 * because each event asks the one before it to bridge the time between them. Note events point
 * back to the writer for the version and the note chunk flag, and the title is read from the song
 * while building, so both must still be there at that time.
 */
#include "ringtone/MfiWriter.h"

#include "core/CodePage.h"
#include "core/File.h"
#include "core/StringTable.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <map>

namespace {

constexpr uint32_t kMfiFillerTicks = 255;
// One tick less than the longest gate, so each repeat of a long note starts while the one before
// it still sounds.
constexpr uint32_t kMfiRepeatDelta = 254;
constexpr uint32_t kMfiMaxGate = 255;
constexpr size_t kMfiTitleBytes = 16;
constexpr int kMfiChannels = 4;

// High byte first: 0x0102 goes out as 01 02. The casts drop anything above 16 bits.
void PutMfiU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutMfiU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutMfiU16(out, v >> 16);
    PutMfiU16(out, v);
}

// Copies exactly four characters, without a terminator, so tag must have at least four.
void PutMfiTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Delta 255 with status DE, data 00.
void PutMfiFiller(std::vector<uint8_t>& out) { out.insert(out.end(), {0xFF, 0xFF, 0xDE, 0x00}); }

// Fillers for a delta longer than one byte; the delta left for the next event.
uint32_t PutMfiFillers(std::vector<uint8_t>& out, uint32_t d)
{
    if (d > kMfiFillerTicks) {
        // Dividing d - 1 instead of d leaves 1 to 255 ticks for the next event, not 0. With d =
        // 510 there is one filler and 255 is left; with d = 600 there are two and 90 is left.
        const uint32_t fillers = (d - 1) / kMfiFillerTicks;
        for (uint32_t i = 0; i < fillers; ++i)
            PutMfiFiller(out);
        d -= fillers * kMfiFillerTicks;
    }
    return d;
}

} // namespace

// --- Events ---

uint32_t CMfiEvent::DeltaTo(std::vector<uint8_t>& out, const CMfiTrack&, uint32_t time) const
{
    // The subtraction is unsigned, so time must not lie before this event's start; the start order
    // of m_events ensures that.
    return PutMfiFillers(out, time - m_nStart);
}

// The part of the length that sounds. Tenuto is tested before staccato and wins when both are set.
// An unmarked version 2 note of 48 ticks gets 48 * 85 / 100 = 40.
uint32_t CMfiNoteEvent::GetFullGate() const
{
    if (IsRest())
        return 0;
    if (m_pWriter->GetVersion() == 1 || m_bTenuto)
        return m_nLength;
    if (m_bStaccato)
        return m_nLength / 2;
    return uint32_t(uint64_t(m_nLength) * 85 / 100);
}

void CMfiNoteEvent::WriteBytes(std::vector<uint8_t>& out, const CMfiTrack& track, uint32_t delta, uint32_t gate) const
{
    // A track that is not in the channel list gives -1 and is written as channel 0.
    const int channel = std::max(track.ChannelOf(m_pTrack), 0);
    out.push_back(uint8_t(delta));
    // The channel takes the top two bits and the note number the low six, which is why numbers
    // stay within 0..62. Note 10 on channel 2 gives 2 * 64 + 10 = 138.
    out.push_back(uint8_t(channel * 64 + (IsRest() ? 0 : m_nNote)));
    out.push_back(uint8_t(IsRest() ? 0 : std::min(gate, kMfiMaxGate)));
    // With the note chunk, notes without a shift get this byte too, so all notes in the file have
    // the same size.
    if (m_pWriter->HasNoteChunk())
        out.push_back(uint8_t(0xFC + (m_nShift & 3)));  // FC 0, FD +1, FE -2, FF -1
}

uint32_t CMfiNoteEvent::DeltaTo(std::vector<uint8_t>& out, const CMfiTrack& track, uint32_t time) const
{
    uint32_t d = time - m_nStart;
    // A gate longer than one byte holds: the note again every 254 ticks while it sounds on.
    uint32_t gate = GetFullGate();
    // Both the gate and the distance must exceed one byte. For gate 600 and distance 706 the first
    // repeat leaves 346 and 452, the second 92 and 198; the loop ends and 198 becomes the next
    // event's delta. Rests skip the loop and are bridged by fillers alone.
    while (!IsRest() && gate > kMfiMaxGate && d > kMfiFillerTicks) {
        WriteBytes(out, track, kMfiRepeatDelta, kMfiMaxGate);
        d -= kMfiRepeatDelta;
        gate -= kMfiRepeatDelta;
    }
    return PutMfiFillers(out, d);
}

void CMfiNoteEvent::Write(std::vector<uint8_t>& out, const CMfiTrack& track, const CMfiEvent* prev) const
{
    // The previous event may append repeats or fillers here, so this must run before the event's
    // own bytes are written. The first event of a track has delta 0.
    const uint32_t delta = prev ? prev->DeltaTo(out, track, m_nStart) : 0;
    WriteBytes(out, track, delta, GetFullGate());
}

void CMfiStatusEvent::Write(std::vector<uint8_t>& out, const CMfiTrack& track, const CMfiEvent* prev) const
{
    const uint32_t delta = prev ? prev->DeltaTo(out, track, m_nStart) : 0;
    out.insert(out.end(), {uint8_t(delta), 0xFF, m_nStatus, m_nData});
}

// --- Tracks ---

void CMfiTrack::Insert(std::unique_ptr<CMfiEvent> event)
{
    // upper_bound places the event behind those with the same start, so simultaneous events keep
    // the order in which they were inserted.
    const auto at = std::upper_bound(m_events.begin(), m_events.end(), event->m_nStart,
                                     [](uint32_t start, const auto& e) { return start < e->m_nStart; });
    m_events.insert(at, std::move(event));
}

// The position in m_channels is the channel number in the file.
int CMfiTrack::ChannelOf(const CTrack* track) const
{
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i].track == track)
            return int(i);
    return -1;
}

std::vector<uint8_t> CMfiTrack::EventBytes() const
{
    std::vector<uint8_t> out;
    const CMfiEvent* prev = nullptr;
    for (const auto& e : m_events) {
        e->Write(out, *this, prev);
        prev = e.get();
    }
    return out;
}

// --- Writer ---

const std::string& CMfiWriter::WarningText(uint32_t id)
{
    static const std::map<uint32_t, std::string> kTexts = {
        {IDS_MFI_TOO_MANY_TRACKS, "- There are too many tracks.  Excess tracks will be removed."},
        {IDS_MFI_LOW_NOTES, "- The file contains some low notes that are not supported by the phone. These will be "
                            "converted to Rest."},
        {IDS_MFI_HIGH_NOTES, "- The file contains some high notes that are not supported by the phone. These will be "
                             "converted to Rest."},
        {IDS_MFI_PERCUSSION_MOVED, "- The file contains some percussion notes that are not supported by the phone. "
                                   "These will be moved into the playable range."},
        {IDS_MFI_CONFIRM, "The melody will be changed as listed below. Do you want to continue?"},
        {IDS_MFI_V1_LENGTHS, "- The file contains some note lengths (dotted sixteenth, thirty-second) that version 1 "
                             "files do not support."},
    };
    static const std::string kNone;
    // A text in the current string table takes precedence over the built-in English one; an id
    // found in neither gives an empty string.
    const CStringTable& program = CStringTable::Current();
    if (program.Contains(id))
        return program.Get(id);
    const auto it = kTexts.find(id);
    return it == kTexts.end() ? kNone : it->second;
}

void CMfiWriter::AddWarning(uint32_t id)
{
    // Each id is kept once, in order of first occurrence, however many notes cause it.
    if (std::find(m_warnings.begin(), m_warnings.end(), id) == m_warnings.end())
        m_warnings.push_back(id);
}

std::unique_ptr<CMfiTrack> CMfiWriter::ConvertTrack(const CTrack& track)
{
    const bool percussion = track.m_nInstrument == CTrack::kPercussion;
    // The octave shifts a note can carry: two bits in version 2, for -2 to +1, and none in version
    // 1.
    const int32_t lowShift = m_nVersion == 1 ? 0 : -2;
    const int32_t highShift = m_nVersion == 1 ? 0 : 1;

    // Note number and shift of every note, and the warnings of what had to change.
    std::vector<std::unique_ptr<CMfiNoteEvent>> notes;
    uint32_t start = 0;
    for (int i = 0; i < track.GetNoteCount(); ++i) {
        const CNote& n = *track.GetNote(i);
        int32_t number = -1;
        int32_t shift = 0;
        if (!n.IsRest() && percussion) {
            // Key 35 becomes number 0 and key 97 becomes 62. Keys outside are moved to the nearest
            // end and do not become rests.
            number = n.m_nPitch - 35;
            if (number < 0 || number > 62) {
                number = std::clamp(number, 0, 62);
                AddWarning(IDS_MFI_PERCUSSION_MOVED);
            }
        } else if (!n.IsRest()) {
            // Pitch 45 is number 0 and pitch 107 is 62; others are folded by octaves. Pitch 30
            // starts at -15 and ends as number 9 with shift -2, which version 2 can hold. Pitch 20
            // would need shift -3 and becomes a rest.
            number = n.m_nPitch - 45;
            while (number < 0) {
                number += 12;
                --shift;
            }
            while (number > 62) {
                number -= 12;
                ++shift;
            }
            if (shift < lowShift || shift > highShift) {
                AddWarning(shift < lowShift ? IDS_MFI_LOW_NOTES : IDS_MFI_HIGH_NOTES);
                number = -1;
                shift = 0;
            }
        }
        // This only warns; the note keeps its ticks.
        if (m_nVersion == 1 && (n.m_nLength == 8 || n.m_nLength == 10 || n.m_nLength == 11))
            AddWarning(IDS_MFI_V1_LENGTHS);
        // A negative tick count would turn into a huge unsigned length, so it is raised to 0.
        const uint32_t ticks = uint32_t(std::max(n.GetTicks(), 0));
        notes.push_back(std::make_unique<CMfiNoteEvent>(start, this, &track, number, shift, ticks,
                                                        (n.m_nAttr & CNote::attrTie) != 0,
                                                        (n.m_nAttr & CNote::attrStaccato) != 0,
                                                        (n.m_nAttr & CNote::attrTenuto) != 0));
        start += ticks;
    }

    // A tied note takes the following notes up to the first untied one; a rest takes the rests
    // right after it.
    auto mfi = std::make_unique<CMfiTrack>();
    for (size_t i = 0; i < notes.size();) {
        std::unique_ptr<CMfiNoteEvent> e = std::move(notes[i++]);
        if (e->IsRest()) {
            while (i < notes.size() && notes[i]->IsRest())
                e->m_nLength += notes[i++]->m_nLength;
        } else if (e->m_bTie) {
            // The pitch of the following notes is not compared: the first note's number and marks
            // hold for the whole chain. Lengths 48 tied, 24 tied and 12 untied give one note of
            // 84.
            bool tied = true;
            while (tied && i < notes.size()) {
                tied = notes[i]->m_bTie;
                e->m_nLength += notes[i++]->m_nLength;
            }
        }
        // Looks only at notes that remain after joining; the shift of a note taken into a chain
        // does not count.
        if (e->m_nShift != 0)
            mfi->m_bOctaveShift = true;
        mfi->Insert(std::move(e));
    }
    mfi->m_channels.push_back({&track, track.m_nInstrument, track.m_nVolume});
    return mfi;
}

void CMfiWriter::AddSetupEvents(CMfiTrack& track, int index) const
{
    std::vector<std::unique_ptr<CMfiEvent>> head;
    // Snapping leaves two tempos, 125 up to 132 and 150 above. Otherwise the clamp keeps the value
    // within the one data byte.
    const int32_t tempo = m_bTempoSnap ? (m_pSong->m_nTempo <= 132 ? 125 : 150) : std::clamp(m_pSong->m_nTempo, 20, 255);
    head.push_back(std::make_unique<CMfiStatusEvent>(0, 0xC3, uint8_t(tempo)));
    for (size_t i = 0; i < track.m_channels.size(); ++i) {
        const CMfiTrack::Channel& c = track.m_channels[i];
        const int channel = int(i) * 64;
        const bool percussion = c.instrument == CTrack::kPercussion;
        // Counts channels across all MFi tracks from 0, so 9 is channel 1 of the third track (4 *
        // 2 + 1). The BA event is written just where the kind of track differs from what this
        // place implies: percussion elsewhere, or another instrument here.
        const bool ninthOfSixteen = kMfiChannels * index + int(i) == 9;
        if (percussion && !ninthOfSixteen)
            head.push_back(std::make_unique<CMfiStatusEvent>(0, 0xBA, uint8_t(channel + 1)));
        else if (!percussion && ninthOfSixteen)
            head.push_back(std::make_unique<CMfiStatusEvent>(0, 0xBA, 0x48));
        const int32_t instrument = percussion ? 0 : std::clamp(c.instrument, 0, 127);
        // The instrument has seven bits but E0 has room for six beside the channel, so the top bit
        // goes ahead in E1. Instrument 70 on channel 1 gives E1 data 64 + 3 and E0 data 64 + 6.
        head.push_back(std::make_unique<CMfiStatusEvent>(0, 0xE1, uint8_t(channel + 2 + (instrument >= 64 ? 1 : 0))));
        head.push_back(std::make_unique<CMfiStatusEvent>(0, 0xE0, uint8_t(channel + (instrument & 63))));
        head.push_back(std::make_unique<CMfiStatusEvent>(0, 0xE2, uint8_t(channel + ((c.volume / 2) & 63))));
    }
    // Insert would put these behind notes that start at 0, so they go straight to the front, ahead
    // of every note.
    track.m_events.insert(track.m_events.begin(), std::make_move_iterator(head.begin()),
                          std::make_move_iterator(head.end()));
}

// Any version other than 1 is treated as 2. Without a song the writer has no tracks.
CMfiWriter::CMfiWriter(const CSong* song, int32_t version, bool tempoSnap)
    : m_pSong(song), m_nVersion(version == 1 ? 1 : 2), m_bTempoSnap(tempoSnap)
{
    if (!m_pSong)
        return;
    std::vector<std::unique_ptr<CMfiTrack>> converted;
    for (int t = 0; t < m_pSong->GetSize(); ++t) {
        const CTrack& track = *m_pSong->GetAt(t);
        if (track.m_nInstrument == CTrack::kAudioTrack || (m_nVersion == 1 && track.m_nInstrument == CTrack::kPercussion))
            continue;
        auto mfi = ConvertTrack(track);
        // Tracks without events are dropped before grouping, so they use up no channel.
        if (!mfi->m_events.empty())
            converted.push_back(std::move(mfi));
    }

    // Four song tracks to an MFi track, as its channels 0..3.
    for (size_t i = 0; i < converted.size(); i += kMfiChannels) {
        std::unique_ptr<CMfiTrack> group = std::move(converted[i]);
        for (size_t k = i + 1; k < std::min(converted.size(), i + kMfiChannels); ++k) {
            // Insert merges by start time; at equal starts the lower channel stays first.
            for (auto& e : converted[k]->m_events)
                group->Insert(std::move(e));
            // Channels must be appended in group order, since ChannelOf takes the position as the
            // number.
            group->m_channels.push_back(converted[k]->m_channels.front());
            group->m_bOctaveShift = group->m_bOctaveShift || converted[k]->m_bOctaveShift;
        }
        m_tracks.push_back(std::move(group));
    }

    // Counts MFi tracks, so version 1 keeps up to four converted song tracks and version 2 up to
    // sixteen.
    const size_t maxTracks = m_nVersion == 1 ? 1 : 4;
    if (m_tracks.size() > maxTracks) {
        m_tracks.resize(maxTracks);
        AddWarning(IDS_MFI_TOO_MANY_TRACKS);
    }

    for (size_t k = 0; k < m_tracks.size(); ++k) {
        CMfiTrack& track = *m_tracks[k];
        AddSetupEvents(track, int(k));
        // The end is the maximum over all events, because a long note on one channel can outlast a
        // later one on another.
        uint32_t end = 0;
        for (const auto& e : track.m_events)
            end = std::max(end, e->GetEndTime());
        track.m_events.push_back(std::make_unique<CMfiStatusEvent>(end, 0xDF, 0x00));
        // Set after the surplus tracks are gone, so a shift in a removed track does not bring in
        // the note chunk. One shifted track is enough to turn it on for the whole file.
        m_bNoteChunk = m_bNoteChunk || (m_nVersion == 2 && track.m_bOctaveShift);
    }
}

CMfiWriter::~CMfiWriter() = default;

std::vector<uint8_t> CMfiWriter::BuildFile() const
{
    std::vector<uint8_t> header = {0x01, 0x01, uint8_t(m_tracks.size())};
    const std::string title = m_pSong ? cp932::CutBytes(m_pSong->m_strTitle, kMfiTitleBytes) : std::string();
    PutMfiTag(header, "titl");
    PutMfiU16(header, uint32_t(title.size()));
    header.insert(header.end(), title.begin(), title.end());
    if (!m_bTempoSnap) {
        PutMfiTag(header, "sorc");
        PutMfiU16(header, 1);
        header.push_back(0x04);
    }
    PutMfiTag(header, "vers");
    PutMfiU16(header, 4);
    const char* version = m_nVersion == 1 ? "0100" : "0200";
    header.insert(header.end(), version, version + 4);
    if (m_bNoteChunk) {
        PutMfiTag(header, "note");
        PutMfiU16(header, 2);
        PutMfiU16(header, 1);
    }

    std::vector<uint8_t> tracks;
    for (const auto& t : m_tracks) {
        const std::vector<uint8_t> events = t->EventBytes();
        PutMfiTag(tracks, "trac");
        PutMfiU32(tracks, uint32_t(events.size()));
        tracks.insert(tracks.end(), events.begin(), events.end());
    }

    std::vector<uint8_t> file;
    PutMfiTag(file, "melo");
    // Counts the two-byte header length, the header and the tracks, but not the tag or this field.
    // A header of 40 and tracks of 100 bytes give 142 in a file of 150.
    PutMfiU32(file, uint32_t(2 + header.size() + tracks.size()));
    PutMfiU16(file, uint32_t(header.size()));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), tracks.begin(), tracks.end());
    return file;
}

bool CMfiWriter::Write(CFile& file) const
{
    const std::vector<uint8_t> bytes = BuildFile();
    file.Write(bytes.data(), bytes.size());
    return true;
}

// Without warnings the user is not asked and the answer is true; otherwise only Yes counts as
// consent.
bool CMfiWriter::ConfirmWarnings(QWidget* parent) const
{
    if (m_warnings.empty())
        return true;
    std::string text = WarningText(IDS_MFI_CONFIRM) + "\n";
    for (const uint32_t id : m_warnings)
        text += "\n" + WarningText(id);
    return VxMessageBox(text, MB_YESNO | MB_ICONQUESTION, parent) == IDYES;
}
