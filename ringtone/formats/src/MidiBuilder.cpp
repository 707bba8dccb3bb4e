#include "ringtone/MidiBuilder.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_set>

namespace vxmidi {

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kControl = 0xB0;
constexpr uint8_t kProgram = 0xC0;
constexpr uint8_t kVelocityMelodic = 96;
constexpr uint8_t kVelocityPercussion = 80;
constexpr uint8_t kVelocityAudio = 127;
constexpr uint32_t kAudioDelay = 3;  // MIDI ticks the audio track's note-ons come late
constexpr int kMaxWaveIndex = 9;

bool IsPercussion(const CTrack& track) { return track.m_nInstrument == CTrack::kPercussion; }
bool IsAudio(const CTrack& track) { return track.m_nInstrument == CTrack::kAudioTrack; }

// Variable-length quantity: 7-bit groups, most significant first, bit 7 set on all but the
// last. Returns the end of what was written (at most 5 bytes).
uint8_t* PutVarLen(uint8_t* out, uint32_t value)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        *out++ = uint8_t(groups[--n] | 0x80);
    *out++ = groups[0];
    return out;
}

} // namespace vxmidi

// Note-ons and note-offs placed so far, per written channel and key, in file order: the same
// relative order the whole event array gives them. A key's entries stay in a plain array while
// they arrive in time order (the usual case); the first entry that arrives earlier than the last
// moves that key into a tree, so late entries never cost more than a logarithmic insertion.
class CMidiBuilder::COverlapIndex {
public:
    // True when the last note-on of the key at or before time has no following note-off, or
    // that note-off lies at or after time.
    bool StillSounds(uint8_t channel, uint8_t key, uint32_t time) const
    {
        const KeyList& list = m_keys[Slot(channel, key)];
        if (list.tree) {
            const Tree& tree = *list.tree;
            return Sounds(tree, tree.upper_bound(time), time);
        }
        const auto pos = std::upper_bound(list.ordered.begin(), list.ordered.end(), time,
                                          [](uint32_t t, const Entry& e) { return t < e.first; });
        return Sounds(list.ordered, pos, time);
    }
    // Behind every entry of the same or an earlier time.
    void Add(uint8_t channel, uint8_t key, uint32_t time, bool on)
    {
        KeyList& list = m_keys[Slot(channel, key)];
        if (!list.tree && (list.ordered.empty() || list.ordered.back().first <= time)) {
            list.ordered.emplace_back(time, on);
            return;
        }
        if (!list.tree) {
            list.tree = std::make_unique<Tree>(list.ordered.begin(), list.ordered.end());
            list.ordered = {};
        }
        list.tree->emplace(time, on);  // a multimap inserts at the end of an equal range
    }

private:
    using Entry = std::pair<uint32_t, bool>;  // time, note-on
    using Tree = std::multimap<uint32_t, bool>;
    struct KeyList {
        std::vector<Entry> ordered;
        std::unique_ptr<Tree> tree;
    };
    static size_t Slot(uint8_t channel, uint8_t key) { return size_t(channel & 15) << 7 | (key & 127); }

    // pos: the first entry after time.
    template <class List, class It>
    static bool Sounds(const List& list, It pos, uint32_t time)
    {
        while (pos != list.begin()) {
            --pos;
            if (!pos->second)
                continue;
            const auto off = std::find_if(std::next(pos), list.end(), [](const auto& e) { return !e.second; });
            return off == list.end() || off->first >= time;
        }
        return false;
    }

    std::vector<KeyList> m_keys = std::vector<KeyList>(16 * 128);
};

CMidiBuilder::CMidiBuilder(CSong* song) : m_pSong(song)
{
    uint32_t next = 0;
    for (int i = 0; i < song->GetSize(); ++i) {
        CTrack* track = song->GetAt(i);
        if (track->IsAllRests())
            continue;
        CChannelRecord record{track, uint32_t(i), 0, 0};
        if (vxmidi::IsPercussion(*track)) {
            record.channel = kPercussionChannel;
        } else {
            if (next == kPercussionChannel)
                ++next;
            record.channel = next++;
        }
        m_records.push_back(record);
    }
}

CMidiBuilder::~CMidiBuilder() = default;

bool CMidiBuilder::Write(CFile& file)
{
    if (!Prepare())
        return true;
    return WriteFile(file);
}

bool CMidiBuilder::WriteFile(CFile&) { return false; }

bool CMidiBuilder::SaveFile(const std::string& path)
{
    if (!Prepare())
        return true;
    bool written = false;
    const bool saved = vxfs::AtomicSave(path, [&](CFile& file) {
        written = WriteFile(file);
        if (!written)
            ThrowFileException(CFileException::genericException, 0, path);
    });
    return saved && written;
}

bool CMidiBuilder::HasPercussion() const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [](const CChannelRecord& r) { return vxmidi::IsPercussion(*r.track); });
}

int CMidiBuilder::FindRecord(const CTrack* track) const
{
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].track == track)
            return int(i);
    return -1;
}

int CMidiBuilder::GetPercussionCount() const
{
    return int(std::count_if(m_records.begin(), m_records.end(),
                             [](const CChannelRecord& r) { return vxmidi::IsPercussion(*r.track); }));
}

bool CMidiBuilder::IsExcludedDrumKey(int32_t key) const
{
    const auto it = m_drumKeys.find(uint32_t(key));
    return it != m_drumKeys.end() && it->second == 0;
}

bool CMidiBuilder::IsInPercussionRange(int32_t key) const
{
    return key >= m_nPercussionMin && key <= m_nPercussionMax;
}

int CMidiBuilder::GetDrumKeyCount() const
{
    std::unordered_set<int32_t> keys;
    for (const CChannelRecord& r : m_records) {
        if (!vxmidi::IsPercussion(*r.track))
            continue;
        for (const auto& note : r.track->m_notes)
            if (!note->IsRest() && IsInPercussionRange(note->m_nPitch)
                && !IsExcludedDrumKey(note->m_nPitch))
                keys.insert(note->m_nPitch);
    }
    return int(keys.size());
}

void CMidiBuilder::MarkDrumKeys(int limit)
{
    int kept = 0;
    for (const CChannelRecord& r : m_records) {
        if (!vxmidi::IsPercussion(*r.track))
            continue;
        for (const auto& note : r.track->m_notes) {
            if (note->IsRest() || !IsInPercussionRange(note->m_nPitch)
                || m_drumKeys.count(uint32_t(note->m_nPitch)))
                continue;
            const bool keep = kept < limit;
            m_drumKeys.emplace(uint32_t(note->m_nPitch), keep ? 1 : 0);
            kept += keep;
        }
    }
}

void CMidiBuilder::AppendSetup(std::vector<uint8_t>& out, const CChannelRecord& record) const
{
    const CTrack& track = *record.track;
    const uint8_t c = uint8_t(record.channel & 15);
    const bool percussion = vxmidi::IsPercussion(track);
    const bool audio = vxmidi::IsAudio(track);
    //                 melodic      percussion        audio
    // reserve         01           drum keys in use  01
    // bank MSB        7A           7B                7B
    // bank LSB        four-op      00                00
    // program (delta) 00, instr.   00, four-op       03, 02
    const uint8_t reserve = percussion ? uint8_t(GetDrumKeyCount()) : 1;
    const uint8_t bankMsb = (percussion || audio) ? 0x7B : 0x7A;
    const uint8_t bankLsb = (percussion || audio) ? 0 : record.fourOp;
    const uint8_t programDelta = audio ? 3 : 0;
    const uint8_t program = percussion ? record.fourOp : audio ? 2 : uint8_t(track.m_nInstrument);
    const uint8_t bytes[] = {
        0, uint8_t(vxmidi::kControl + c), 0x37, reserve,
        0, 0x00, bankMsb,
        0, 0x20, bankLsb,
        programDelta, uint8_t(vxmidi::kProgram + c), program,
        0, uint8_t(vxmidi::kControl + c), 0x07, uint8_t(track.m_nVolume),
    };
    out.insert(out.end(), std::begin(bytes), std::end(bytes));
}

void CMidiBuilder::AppendNoteEvents(const CChannelRecord& record, std::vector<CEvent>& events,
                                    COverlapIndex& index) const
{
    const CTrack& track = *record.track;
    const bool percussion = vxmidi::IsPercussion(track);
    const bool audio = vxmidi::IsAudio(track);
    const uint8_t c = uint8_t(record.channel & 15);
    // The model keeps the tempo at 1 or more; a stray 0 must not divide.
    const uint64_t tempo = uint64_t(std::max<int32_t>(m_pSong->m_nTempo, 1));
    // Song ticks to MIDI ticks (240 / tempo each); 32-bit division while the product fits.
    const auto toMidi = [tempo](uint64_t songTicks) {
        const uint64_t scaled = songTicks * 240;
        return scaled <= UINT32_MAX ? uint32_t(scaled) / uint32_t(tempo) : uint32_t(scaled / tempo);
    };
    const uint8_t velocity = percussion ? vxmidi::kVelocityPercussion
                             : audio    ? vxmidi::kVelocityAudio
                                        : vxmidi::kVelocityMelodic;
    const int count = track.GetNoteCount();
    uint64_t t = 0;  // song ticks
    for (int i = 0; i < count;) {
        const CNote& first = *track.GetNote(i);
        // A tie chain runs up to and including the first note without the tie bit.
        uint64_t length = 0;
        int j = i;
        while ((track.GetNote(j)->m_nAttr & CNote::attrTie) && j + 1 < count)
            length += uint64_t(track.GetNote(j++)->GetTicks());
        length += uint64_t(track.GetNote(j)->GetTicks());
        i = j + 1;
        const uint64_t end = t + length;
        const uint64_t start = t;
        t = end;

        if (first.IsRest())
            continue;
        int32_t key = first.m_nPitch;
        if (audio) {
            key = track.m_waves.FindTone(uint32_t(first.m_nPitch));
            if (key < 0 || key > vxmidi::kMaxWaveIndex)
                continue;
        } else if (percussion) {
            if (!IsInPercussionRange(key) || IsExcludedDrumKey(key))
                continue;
        } else if (key < m_nMelodicMin || key > m_nMelodicMax) {
            continue;
        }

        const uint32_t onTime = toMidi(start) + (audio ? vxmidi::kAudioDelay : 0);
        if (!m_bOverlap && index.StillSounds(c, uint8_t(key), onTime))
            continue;
        events.push_back({onTime, uint8_t(vxmidi::kNoteOn + c), uint8_t(key), velocity});
        if (!m_bOverlap)
            index.Add(c, uint8_t(key), onTime, true);

        uint64_t shorten = length * 2 / 10;
        if (first.m_nAttr & CNote::attrStaccato)
            shorten = length * 5 / 10;
        else if (first.m_nAttr & (CNote::attrTenuto | CNote::attrSlur))
            shorten = length / 10;
        const uint32_t offTime = toMidi(end - shorten);
        events.push_back({offTime, uint8_t(vxmidi::kNoteOff + c), uint8_t(key), velocity});
        if (!m_bOverlap)
            index.Add(c, uint8_t(key), offTime, false);
    }
}

// Stable by time: an event goes behind every event of the same or an earlier time,
// the order one-by-one insertion would give. runs holds the start of each record's events and
// then the end; each run is sorted on its own (they nearly always are already), then
// neighbouring runs are merged, earlier runs first on equal times.
void CMidiBuilder::SortEvents(std::vector<CEvent>& events, std::vector<size_t> runs)
{
    const auto byTime = [](const CEvent& a, const CEvent& b) { return a.time < b.time; };
    const auto at = [&](size_t i) { return events.begin() + std::ptrdiff_t(i); };
    for (size_t r = 0; r + 1 < runs.size(); ++r)
        if (!std::is_sorted(at(runs[r]), at(runs[r + 1]), byTime))
            std::stable_sort(at(runs[r]), at(runs[r + 1]), byTime);
    // Bottom-up merges between two buffers; std::merge takes the first range's event on a tie.
    std::vector<CEvent> other(events.size());
    while (runs.size() > 2) {
        std::vector<size_t> merged;
        size_t r = 0;
        for (; r + 2 < runs.size(); r += 2) {
            std::merge(at(runs[r]), at(runs[r + 1]), at(runs[r + 1]), at(runs[r + 2]),
                       other.begin() + std::ptrdiff_t(runs[r]), byTime);
            merged.push_back(runs[r]);
        }
        if (r + 1 < runs.size())
            std::copy(at(runs[r]), events.end(), other.begin() + std::ptrdiff_t(runs[r]));
        for (; r < runs.size(); ++r)
            merged.push_back(runs[r]);
        events.swap(other);
        runs = std::move(merged);
    }
}

void CMidiBuilder::WriteHeader(CFile& file, uint16_t format, uint16_t trackCount)
{
    const uint8_t header[14] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6,
        uint8_t(format >> 8), uint8_t(format),
        uint8_t(trackCount >> 8), uint8_t(trackCount),
        uint8_t(kDivision >> 8), uint8_t(kDivision),
    };
    file.Write(header, sizeof header);
}

void CMidiBuilder::WriteTrackChunk(CFile& file, const std::vector<uint8_t>& setup,
                                   const std::vector<CEvent>& events)
{
    static constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
    // An event takes at most 5 delta bytes and 3 more; every byte used is written below.
    const size_t capacity = 8 + setup.size() + events.size() * 8 + sizeof kEndOfTrack;
    const auto chunk = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    uint8_t* out = chunk.get();
    out = std::copy_n("MTrk", 4, out) + 4;
    out = std::copy(setup.begin(), setup.end(), out);
    uint32_t last = 0;
    for (const CEvent& e : events) {
        out = vxmidi::PutVarLen(out, e.time - last);
        last = e.time;
        *out++ = e.status;
        *out++ = e.data1;
        *out++ = e.data2;
    }
    out = std::copy(std::begin(kEndOfTrack), std::end(kEndOfTrack), out);
    const size_t size = size_t(out - chunk.get());
    const uint32_t length = uint32_t(size - 8);
    chunk[4] = uint8_t(length >> 24);
    chunk[5] = uint8_t(length >> 16);
    chunk[6] = uint8_t(length >> 8);
    chunk[7] = uint8_t(length);
    file.Write(chunk.get(), size);
}

bool CSmfFormat0Writer::Prepare()
{
    bool removed = false;
    for (size_t i = m_records.size(); i-- > 0;) {
        if (m_records[i].channel >= 16) {
            m_records.erase(m_records.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    }
    if (!removed)
        return true;
    return VxMessageBox(RingtonePhoneText(IDS_TOO_MANY_TRACKS), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CSmfFormat0Writer::WriteFile(CFile& file)
{
    std::vector<uint8_t> setup;
    bool percussionDone = false;
    for (const CChannelRecord& r : m_records) {
        if (vxmidi::IsPercussion(*r.track)) {
            if (percussionDone)
                continue;
            percussionDone = true;
        }
        AppendSetup(setup, r);
    }
    std::vector<CEvent> events;
    std::vector<size_t> runs;
    size_t notes = 0;
    for (const CChannelRecord& r : m_records)
        notes += size_t(r.track->GetNoteCount());
    events.reserve(2 * notes);
    COverlapIndex index;
    for (const CChannelRecord& r : m_records) {
        runs.push_back(events.size());
        AppendNoteEvents(r, events, index);
    }
    runs.push_back(events.size());
    SortEvents(events, std::move(runs));
    WriteHeader(file, 0, 1);
    WriteTrackChunk(file, setup, events);
    return true;
}

bool CSmfFormat1Writer::WriteFile(CFile& file)
{
    WriteHeader(file, 1, uint16_t(m_records.size()));
    COverlapIndex index;  // shared: earlier tracks on a channel still sound
    std::vector<uint8_t> setup;
    std::vector<CEvent> events;
    for (const CChannelRecord& r : m_records) {
        setup.clear();
        events.clear();
        events.reserve(2 * size_t(r.track->GetNoteCount()));
        AppendSetup(setup, r);
        AppendNoteEvents(r, events, index);
        SortEvents(events, {0, events.size()});
        WriteTrackChunk(file, setup, events);
    }
    return true;
}
