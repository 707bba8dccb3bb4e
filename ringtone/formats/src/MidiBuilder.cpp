#include "ringtone/MidiBuilder.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <utility>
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

inline bool IsPercussion(const CTrack& track) { return track.m_nInstrument == CTrack::kPercussion; }
inline bool IsAudio(const CTrack& track) { return track.m_nInstrument == CTrack::kAudioTrack; }

// An event's message word: in memory the status, key and velocity bytes, then a zero pad.
constexpr uint32_t Message(uint8_t status, uint8_t key, uint8_t velocity)
{
    if constexpr (std::endian::native == std::endian::little)
        return uint32_t(status) | uint32_t(key) << 8 | uint32_t(velocity) << 16;
    else
        return uint32_t(status) << 24 | uint32_t(key) << 16 | uint32_t(velocity) << 8;
}

// Variable-length quantity: 7-bit groups, most significant first, bit 7 set on all but the
// last. Returns the end of what was written (at most 5 bytes).
inline uint8_t* PutVarLen(uint8_t* out, uint32_t value)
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
// A channel that only one record writes, its events made in time order, keeps just each key's
// last note-off: its note-ons and note-offs alternate in time order, so that note-off gives the
// same answer as the whole list.
class CMidiBuilder::COverlapIndex {
public:
    // Only one record writes channel, and it makes its events in time order.
    void SetAlone(uint8_t channel)
    {
        if (m_lastOff.empty())
            m_lastOff.assign(16 * 128, kNoOff);
        m_alone.set(channel & 15);
    }
    bool IsAlone(uint8_t channel) const { return m_alone.test(channel & 15); }

    // True when the last note-on of the key at or before time has no following note-off, or
    // that note-off lies at or after time.
    bool StillSounds(uint8_t channel, uint8_t key, uint32_t time) const
    {
        if (IsAlone(channel)) {
            const uint64_t off = m_lastOff[Slot(channel, key)];
            return off != kNoOff && off >= time;
        }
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
        if (IsAlone(channel)) {
            if (!on)
                m_lastOff[Slot(channel, key)] = time;
            return;
        }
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

    static constexpr uint64_t kNoOff = UINT64_MAX;

    std::vector<KeyList> m_keys = std::vector<KeyList>(16 * 128);
    std::bitset<16> m_alone;
    std::vector<uint64_t> m_lastOff;  // per slot of an alone channel; kNoOff before its first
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
    if (m_drumKeys.empty())
        return false;
    const auto it = m_drumKeys.find(uint32_t(key));
    return it != m_drumKeys.end() && it->second == 0;
}

bool CMidiBuilder::IsInPercussionRange(int32_t key) const
{
    return key >= m_nPercussionMin && key <= m_nPercussionMax;
}

int CMidiBuilder::GetDrumKeyCount() const
{
    std::bitset<128> keys;                // MIDI keys: every key a note can hold
    std::unordered_set<int32_t> otherKeys;  // anything else
    const int32_t low = m_nPercussionMin, high = m_nPercussionMax;
    const bool excluding = !m_drumKeys.empty();
    for (const CChannelRecord& r : m_records) {
        if (!vxmidi::IsPercussion(*r.track))
            continue;
        for (const auto& note : r.track->m_notes) {
            const int32_t key = note->m_nPitch;
            if (note->IsRest() || key < low || key > high || (excluding && IsExcludedDrumKey(key)))
                continue;
            if (uint32_t(key) < keys.size())
                keys.set(size_t(key));
            else
                otherKeys.insert(key);
        }
    }
    return int(keys.count() + otherKeys.size());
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

namespace vxmidi {

// Song ticks to MIDI ticks (240 / tempo each). While the product fits 32 bits the quotient is
// a multiplication by ceil(2^64 / tempo), taking the high 64 bits: exact for every 32-bit
// dividend (Lemire, Kaser and Kurz, "Faster remainder by direct computation", 2019).
class CTickScale {
public:
    // The model keeps the tempo at 1 or more; a stray 0 must not divide.
    explicit CTickScale(int32_t tempo)
        : m_tempo(uint64_t(std::max<int32_t>(tempo, 1))), m_reciprocal(m_tempo > 1 ? UINT64_MAX / m_tempo + 1 : 0)
    {
    }
    uint32_t ToMidi(uint64_t songTicks) const
    {
        const uint64_t scaled = songTicks * 240;
        if (scaled > UINT32_MAX)
            return uint32_t(scaled / m_tempo);
        return m_tempo > 1 ? uint32_t((static_cast<unsigned __int128>(m_reciprocal) * scaled) >> 64) : uint32_t(scaled);
    }

private:
    uint64_t m_tempo;
    uint64_t m_reciprocal;
};

// The same for song ticks whose product with 240 fits 32 bits, without a branch: the quotient
// is (x * ceil(2^63 / tempo)) >> 63, exact for every 32-bit x and any tempo below 2^31, 1
// included (63 bits cover the dividend's 32 and the divisor's 31).
class CTickScale32 {
public:
    static constexpr uint64_t kMaxSongTicks = UINT32_MAX / 240;

    explicit CTickScale32(int32_t tempo)
    {
        const uint64_t d = uint64_t(std::max<int32_t>(tempo, 1));
        m_reciprocal = (uint64_t(1) << 63) / d + ((uint64_t(1) << 63) % d != 0);
    }
    // songTicks: at most kMaxSongTicks. The dividend doubled takes the shift to the high word.
    uint32_t ToMidi(uint64_t songTicks) const
    {
        return uint32_t((static_cast<unsigned __int128>(m_reciprocal) * (songTicks * 480)) >> 64);
    }

private:
    uint64_t m_reciprocal;
};

// Ticks of every length code, plain and triplet, as the notes give them (0 for a code outside
// 0..11): looked up per note.
class CNoteTicks {
public:
    CNoteTicks()
    {
        for (int32_t code = 0; code <= CNote::kMaxLength; ++code) {
            m_ticks[0][code] = CNote(code, CNote::kRest, 0).GetTicks();
            m_ticks[1][code] = CNote(code, CNote::kRest, CNote::attrTriplet).GetTicks();
        }
    }
    uint64_t Of(const CNote& n) const
    {
        return CNote::IsValidLength(n.m_nLength) ? uint64_t(m_ticks[n.IsTriplet()][n.m_nLength]) : 0;
    }

private:
    int32_t m_ticks[2][CNote::kMaxLength + 1];
};

// The helpers of the note loops are marked inline: at this build's optimisation level only such
// functions are folded into the loops.

// How much of a sounding length is cut before the note-off: a fifth (a half staccato, a tenth
// tenuto or slur).
inline uint64_t Shortening(uint64_t length, int32_t attr)
{
    if (attr & CNote::attrStaccato)
        return length * 5 / 10;
    if (attr & (CNote::attrTenuto | CNote::attrSlur))
        return length / 10;
    return length * 2 / 10;
}

// A tie chain: from a note up to and including the first note without the tie bit.
struct CChain {
    uint64_t length;  // song ticks
    int next;         // the note after it
};

inline CChain ChainAt(const std::unique_ptr<CNote>* notes, int i, int count, const CNoteTicks& ticks)
{
    uint64_t length = 0;
    int j = i;
    while ((notes[j]->m_nAttr & CNote::attrTie) && j + 1 < count)
        length += ticks.Of(*notes[j++]);
    length += ticks.Of(*notes[j]);
    return {length, j + 1};
}

// A note without the tie bit, by its mark bits and length code: its ticks, and the part of them
// that sounds (the ticks less the shortening), packed in one word so a note takes one load.
class CNoteLengths {
public:
    static const CNoteLengths& Get()
    {
        static const CNoteLengths lengths;
        return lengths;
    }
    // marks: the mark bits alone; code: 0..CNote::kMaxLength. Ticks in the low half, the
    // sounding part in the high half.
    uint64_t Of(uint32_t marks, uint32_t code) const { return m_lengths[marks << kCodeBits | code]; }

private:
    static constexpr uint32_t kCodeBits = 4;  // rows of 16 codes: the index is a shift and an or
    static_assert(CNote::kMaxLength < (1 << kCodeBits));

    CNoteLengths()
    {
        for (int32_t marks = 0; marks <= CNote::attrMarks; ++marks) {
            for (int32_t code = 0; code <= CNote::kMaxLength; ++code) {
                const uint64_t ticks = uint64_t(CNote(code, CNote::kRest, marks).GetTicks());
                const uint64_t sounding = ticks - Shortening(ticks, marks);
                m_lengths[uint32_t(marks) << kCodeBits | uint32_t(code)] = ticks | sounding << 32;
            }
        }
    }

    uint64_t m_lengths[(CNote::attrMarks + 1) << kCodeBits] = {};
};

} // namespace vxmidi

size_t CMidiBuilder::MakeNoteEvents(const CChannelRecord& record, CNoteCursor& cursor, CEvent* out, size_t room,
                                    COverlapIndex* index) const
{
    const CTrack& track = *record.track;
    const bool percussion = vxmidi::IsPercussion(track);
    const bool audio = vxmidi::IsAudio(track);
    if (!index && !audio && (!percussion || m_drumKeys.empty())) {
        return percussion ? MakePlainNoteEvents(record, cursor, out, room, m_nPercussionMin, m_nPercussionMax)
                          : MakePlainNoteEvents(record, cursor, out, room, m_nMelodicMin, m_nMelodicMax);
    }
    const uint8_t c = uint8_t(record.channel & 15);
    const vxmidi::CTickScale scale(m_pSong->m_nTempo);
    const uint8_t velocity = percussion ? vxmidi::kVelocityPercussion
                             : audio    ? vxmidi::kVelocityAudio
                                        : vxmidi::kVelocityMelodic;
    const vxmidi::CNoteTicks ticks;
    const std::unique_ptr<CNote>* notes = track.m_notes.data();
    const int count = track.GetNoteCount();
    size_t made = 0;
    int i = cursor.note;
    uint64_t t = cursor.songTicks;  // song ticks
    while (i < count && room - made >= 2) {
        const CNote& first = *notes[i];
        const vxmidi::CChain chain = vxmidi::ChainAt(notes, i, count, ticks);
        const uint64_t length = chain.length;
        i = chain.next;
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

        const uint32_t onTime = scale.ToMidi(start) + (audio ? vxmidi::kAudioDelay : 0);
        if (index && index->StillSounds(c, uint8_t(key), onTime))
            continue;
        out[made++] = {onTime, vxmidi::Message(uint8_t(vxmidi::kNoteOn + c), uint8_t(key), velocity)};
        if (index)
            index->Add(c, uint8_t(key), onTime, true);

        const uint32_t offTime = scale.ToMidi(end - vxmidi::Shortening(length, first.m_nAttr));
        out[made++] = {offTime, vxmidi::Message(uint8_t(vxmidi::kNoteOff + c), uint8_t(key), velocity)};
        if (index)
            index->Add(c, uint8_t(key), offTime, false);
    }
    cursor.note = i;
    cursor.songTicks = t;
    return made;
}

namespace vxmidi {

// CEvent's layout (time, then message) as one word: an event is one store.
inline uint64_t EventWord(uint32_t time, uint32_t message)
{
    return std::endian::native == std::endian::little ? uint64_t(message) << 32 | time
                                                      : uint64_t(time) << 32 | message;
}

// What the note loop of MakePlainNoteEvents keeps and how it scales times. The fast form serves
// a track whose times all fit 32 bits once scaled, with a key range inside 0..: one unsigned
// compare keeps a key (a rest's -1 falls outside), and no time takes a branch.
struct CFastPlain {
    CTickScale32 scale;
    uint32_t low;
    uint32_t span;  // high - low
    bool Keeps(int32_t key) const { return uint32_t(key) - low <= span; }
};
struct CGeneralPlain {
    CTickScale scale;
    int32_t low;
    int32_t high;
    bool Keeps(int32_t key) const { return key != CNote::kRest && key >= low && key <= high; }
};

// The note loop: the events from the cursor's note on into [out, last], each note's pair whole;
// the cursor moves on. on, off: the event words of the two messages without key and time.
template <class Event, class Cursor, class Plain>
inline Event* MakePlain(const std::unique_ptr<CNote>* notes, int count, Cursor& cursor, Event* out,
                        const Event* last, uint64_t on, uint64_t off, const Plain plain)
{
    static_assert(sizeof(Event) == 8 && offsetof(Event, message) == 4);
    static const CNoteTicks ticks;
    const CNoteLengths& lengths = CNoteLengths::Get();
    // Locals: stores through next may alias the cursor.
    int i = cursor.note;
    uint64_t t = cursor.songTicks;  // song ticks
    Event* next = out;
    while (i < count && next < last) {
        const CNote& first = *notes[i];
        const uint64_t start = t;
        uint64_t soundEnd;  // where the note-off goes, in song ticks
        const uint32_t code = uint32_t(first.m_nLength);
        const uint32_t marks = uint32_t(first.m_nAttr) & CNote::attrMarks;
        if (code <= uint32_t(CNote::kMaxLength) && !(marks & CNote::attrTie)) {
            const uint64_t length = lengths.Of(marks, code);
            t += uint32_t(length);
            soundEnd = start + (length >> 32);
            ++i;
        } else {
            const CChain chain = ChainAt(notes, i, count, ticks);
            i = chain.next;
            t += chain.length;
            soundEnd = t - Shortening(chain.length, first.m_nAttr);
        }
        const int32_t key = first.m_nPitch;
        if (!plain.Keeps(key))
            continue;
        const uint64_t keyWord = EventWord(0, Message(0, uint8_t(key), 0));
        const uint64_t words[2] = {on | keyWord | EventWord(plain.scale.ToMidi(start), 0),
                                   off | keyWord | EventWord(plain.scale.ToMidi(soundEnd), 0)};
        std::memcpy(static_cast<void*>(next), words, sizeof words);
        next += 2;
    }
    cursor.note = i;
    cursor.songTicks = t;
    return next;
}

} // namespace vxmidi

size_t CMidiBuilder::MakePlainNoteEvents(const CChannelRecord& record, CNoteCursor& cursor, CEvent* out,
                                         size_t room, int32_t lowKey, int32_t highKey) const
{
    const CTrack& track = *record.track;
    const uint8_t c = uint8_t(record.channel & 15);
    const uint8_t velocity = vxmidi::IsPercussion(track) ? vxmidi::kVelocityPercussion : vxmidi::kVelocityMelodic;
    // The key and the times are or-ed into the words per note.
    const uint64_t on = vxmidi::EventWord(0, vxmidi::Message(uint8_t(vxmidi::kNoteOn + c), 0, velocity));
    const uint64_t off = vxmidi::EventWord(0, vxmidi::Message(uint8_t(vxmidi::kNoteOff + c), 0, velocity));
    const std::unique_ptr<CNote>* notes = track.m_notes.data();
    const int count = track.GetNoteCount();
    const CEvent* const last = out + room - 1;  // room for a note's two events before it
    // A note lasts at most 288 song ticks (a tie chain no more than its notes), so the rest of
    // the track ends by 288 song ticks a note left.
    const uint64_t left = uint64_t(std::max(count - cursor.note, 0));
    const bool fits32 = left <= vxmidi::CTickScale32::kMaxSongTicks / 288
                        && cursor.songTicks + left * 288 <= vxmidi::CTickScale32::kMaxSongTicks;
    const CEvent* end;
    if (fits32 && lowKey >= 0 && lowKey <= highKey) {
        const vxmidi::CFastPlain plain{vxmidi::CTickScale32(m_pSong->m_nTempo), uint32_t(lowKey),
                                       uint32_t(highKey - lowKey)};
        end = vxmidi::MakePlain(notes, count, cursor, out, last, on, off, plain);
    } else {
        const vxmidi::CGeneralPlain plain{vxmidi::CTickScale(m_pSong->m_nTempo), lowKey, highKey};
        end = vxmidi::MakePlain(notes, count, cursor, out, last, on, off, plain);
    }
    return size_t(end - out);
}

// Events are made a slice at a time while the chunk is written, or whole beforehand.
class CMidiBuilder::CEventSource {
public:
    // Made whole: count events in time order.
    CEventSource(std::unique_ptr<CEvent[]> events, size_t count) : m_events(std::move(events)), m_count(count) {}
    // Made from the record's notes a slice at a time; the record outlives the source.
    CEventSource(const CMidiBuilder& builder, const CChannelRecord& record, COverlapIndex* index)
        : m_events(std::make_unique_for_overwrite<CEvent[]>(kSlice)), m_builder(&builder), m_record(&record),
          m_index(index)
    {
    }

    // The next events in time order; empty at the end. The span lasts until the next call.
    std::span<const CEvent> Next()
    {
        if (!m_builder) {
            const size_t count = std::exchange(m_count, 0);
            return {m_events.get(), count};
        }
        // Every note makes at most two events, so a slice comes back empty only at the end.
        return {m_events.get(), m_builder->MakeNoteEvents(*m_record, m_cursor, m_events.get(), kSlice, m_index)};
    }

private:
    static constexpr size_t kSlice = 1024;

    std::unique_ptr<CEvent[]> m_events;
    size_t m_count = 0;
    const CMidiBuilder* m_builder = nullptr;  // null: made whole
    const CChannelRecord* m_record = nullptr;
    COverlapIndex* m_index = nullptr;
    CNoteCursor m_cursor;
};

bool CMidiBuilder::IsInTimeOrder(const CChannelRecord& record)
{
    // A note's events follow the note order in time, except where the audio track's note-ons
    // come late, or where MIDI ticks would pass 32 bits (a note is at most 288 song ticks).
    const uint64_t count = uint64_t(record.track->GetNoteCount());
    return !vxmidi::IsAudio(*record.track) && count * 288 * 240 <= UINT32_MAX;
}

void CMidiBuilder::MarkAloneChannels(COverlapIndex& index) const
{
    int writers[16] = {};
    for (const CChannelRecord& r : m_records)
        ++writers[r.channel & 15];
    for (const CChannelRecord& r : m_records)
        if (writers[r.channel & 15] == 1 && IsInTimeOrder(r))
            index.SetAlone(uint8_t(r.channel));
}

std::unique_ptr<CMidiBuilder::CEventSource> CMidiBuilder::MakeSource(const CChannelRecord& record,
                                                                     COverlapIndex* index, bool whole) const
{
    const uint64_t count = uint64_t(record.track->GetNoteCount());
    const bool ordered = IsInTimeOrder(record);
    if (ordered && !whole)
        return std::make_unique<CEventSource>(*this, record, index);
    auto events = std::make_unique_for_overwrite<CEvent[]>(2 * count);
    CNoteCursor cursor;
    const size_t made = MakeNoteEvents(record, cursor, events.get(), 2 * count, index);
    const auto byTime = [](const CEvent& a, const CEvent& b) { return a.time < b.time; };
    if (!std::is_sorted(events.get(), events.get() + made, byTime))
        std::stable_sort(events.get(), events.get() + made, byTime);
    return std::make_unique<CEventSource>(std::move(events), made);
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

namespace vxmidi {

// A track chunk in pieces: "MTrk", the length (filled in by Finish), the body. One piece needs
// no seeking; a longer chunk has its length written over the placeholder at the end.
class CChunkOut {
public:
    static constexpr size_t kPiece = 64u << 10;
    static constexpr size_t kMaxEvent = 9;  // five delta bytes and a message with its pad byte

    explicit CChunkOut(CFile& file)
        : m_file(file), m_start(file.GetPosition()), m_buffer(std::make_unique_for_overwrite<uint8_t[]>(kPiece))
    {
        std::copy_n("MTrk\0\0\0\0", 8, m_buffer.get());
        m_used = 8;
    }

    void Put(const uint8_t* bytes, size_t count)
    {
        while (count > 0) {
            if (m_used == kPiece)
                Flush();
            const size_t n = std::min(count, kPiece - m_used);
            std::copy_n(bytes, n, m_buffer.get() + m_used);
            m_used += n;
            bytes += n;
            count -= n;
        }
    }
    // The events go straight into the piece: Cursor hands out where the next one goes, Room
    // makes sure one more fits (writing the piece out when it does not), Advance takes back
    // where they end.
    uint8_t* Cursor() const { return m_buffer.get() + m_used; }
    // The last place where one more event fits without Room writing the piece out.
    const uint8_t* RoomEnd() const { return m_buffer.get() + kPiece - kMaxEvent; }
    uint8_t* Room(uint8_t* at)
    {
        if (at + kMaxEvent <= m_buffer.get() + kPiece)
            return at;
        Advance(at);
        Flush();
        return m_buffer.get();
    }
    void Advance(uint8_t* at) { m_used = size_t(at - m_buffer.get()); }

    // Delta (variable length) and a three-byte message at at; returns the end. The message's pad
    // byte goes one past the end, where the next bytes land.
    static uint8_t* PutEvent(uint8_t* at, uint32_t delta, uint32_t message)
    {
        if (delta < 0x80) {
            // The delta byte and the message's three bytes as one word.
            const uint32_t word = std::endian::native == std::endian::little ? delta | message << 8
                                                                             : delta << 24 | message >> 8;
            std::memcpy(at, &word, 4);
            return at + 4;
        }
        at = PutVarLen(at, delta);
        std::memcpy(at, &message, 4);
        return at + 3;
    }

    void Finish()
    {
        const uint32_t length = uint32_t(m_flushed + m_used - 8);
        const uint8_t bytes[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
        if (m_flushed == 0) {
            std::copy_n(bytes, 4, m_buffer.get() + 4);
            Flush();
            return;
        }
        Flush();
        m_file.Seek(int64_t(m_start + 4), CFile::begin);
        m_file.Write(bytes, sizeof bytes);
        m_file.Seek(int64_t(m_start + m_flushed), CFile::begin);
    }

private:
    void Flush()
    {
        m_file.Write(m_buffer.get(), m_used);
        m_flushed += m_used;
        m_used = 0;
    }

    CFile& m_file;
    uint64_t m_start;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_used = 0;
    uint64_t m_flushed = 0;
};

} // namespace vxmidi

// The merge of a track chunk: at each event time, the sources in order, each with all its
// events of that time, so equal times go out in source order (deltas from 0). Tracks share most
// of their times (beats), so a pass over the sources serves several events. Run writes until it
// needs what only a call gives (a source's next slice, a new piece) and returns for it: nothing
// in its loop calls out, so the loop keeps its state in registers.
class CMidiBuilder::CTimeSweep {
public:
    // A source's events not yet written; next == end once the source has no more.
    struct Head {
        const CEvent* next = nullptr;
        const CEvent* end = nullptr;
    };
    enum class Need { Nothing, Slice, Room };  // Nothing: every event is written

    // heads: every source's first slice.
    explicit CTimeSweep(std::vector<Head>& heads) : m_first(heads.data()), m_stop(heads.data() + heads.size())
    {
        m_h = m_first;
        for (const Head& h : heads)
            if (h.next != h.end)
                m_now = std::min<uint64_t>(m_now, h.next->time);
    }

    // Writes events from at (moving it) while one more fits below roomEnd. Need::Slice: the
    // head Stalled() holds has run out of events and must be given its next slice.
    Need Run(uint8_t*& atRef, const uint8_t* roomEnd)
    {
        // Locals: bytes stored through at may alias the members.
        Head* const first = m_first;
        Head* const stop = m_stop;
        Head* h = m_h;
        uint64_t now = m_now, next = m_next;
        uint32_t last = m_last;
        uint8_t* at = atRef;
        Need need = Need::Nothing;
        while (now != kNone && need == Need::Nothing) {
            for (; h != stop; ++h) {
                const CEvent* e = h->next;
                const CEvent* const end = h->end;
                if (e == end)
                    continue;
                while (e->time == now) {
                    if (at > roomEnd) {
                        need = Need::Room;
                        break;
                    }
                    // Every event written in this pass lies at now.
                    at = vxmidi::CChunkOut::PutEvent(at, uint32_t(now) - last, e->message);
                    last = uint32_t(now);
                    if (++e == end) {
                        need = Need::Slice;
                        break;
                    }
                }
                h->next = e;
                if (need != Need::Nothing)
                    break;
                next = std::min<uint64_t>(next, e->time);
            }
            if (need == Need::Nothing) {
                now = next;
                next = kNone;
                h = first;
            }
        }
        m_h = h;
        m_now = now;
        m_next = next;
        m_last = last;
        atRef = at;
        return need;
    }
    Head* Stalled() const { return m_h; }

private:
    static constexpr uint64_t kNone = UINT64_MAX;

    Head* m_first;
    Head* m_stop;
    Head* m_h;                // the head being written; the pass is over the heads before it
    uint64_t m_now = kNone;   // the time being written
    uint64_t m_next = kNone;  // the earliest later time seen in this pass
    uint32_t m_last = 0;      // time of the last event written
};

void CMidiBuilder::WriteTrackChunk(CFile& file, const std::vector<uint8_t>& setup, CEventSources& sources)
{
    static constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
    vxmidi::CChunkOut out(file);
    out.Put(setup.data(), setup.size());
    std::vector<CTimeSweep::Head> heads(sources.size());
    const auto refill = [&sources, &heads](CTimeSweep::Head* h) {
        const std::span<const CEvent> slice = sources[size_t(h - heads.data())]->Next();
        *h = {slice.data(), slice.data() + slice.size()};
    };
    for (CTimeSweep::Head& h : heads)
        refill(&h);
    CTimeSweep sweep(heads);
    uint8_t* at = out.Cursor();
    const uint8_t* const roomEnd = out.RoomEnd();
    for (;;) {
        const CTimeSweep::Need need = sweep.Run(at, roomEnd);
        if (need == CTimeSweep::Need::Room)
            at = out.Room(at);
        else if (need == CTimeSweep::Need::Slice)
            refill(sweep.Stalled());
        else
            break;
    }
    out.Advance(at);
    out.Put(kEndOfTrack, sizeof kEndOfTrack);
    out.Finish();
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
    // The overlap check sees every earlier record on the channel whole, so those events are made
    // up front; a record alone on its channel is checked against itself only.
    std::unique_ptr<COverlapIndex> index;
    if (!m_bOverlap) {
        index = std::make_unique<COverlapIndex>();
        MarkAloneChannels(*index);
    }
    CEventSources sources;
    for (const CChannelRecord& r : m_records)
        sources.push_back(MakeSource(r, index.get(), index && !index->IsAlone(uint8_t(r.channel))));
    WriteHeader(file, 0, 1);
    WriteTrackChunk(file, setup, sources);
    return true;
}

CSmfFormat1Writer::CSmfFormat1Writer(CSong* song) : CMidiBuilder(song)
{
    std::map<int32_t, uint32_t> channelOf;  // instrument -> channel
    uint32_t instruments = 0;
    for (CChannelRecord& r : m_records) {
        if (vxmidi::IsPercussion(*r.track))
            continue;
        const auto [it, fresh] = channelOf.try_emplace(r.track->m_nInstrument, 0);
        if (fresh) {
            const uint32_t melodic = instruments++ % 15;  // 15 channels besides the percussion one
            it->second = melodic < kPercussionChannel ? melodic : melodic + 1;
        }
        r.channel = it->second;
    }
}

bool CSmfFormat1Writer::WriteFile(CFile& file)
{
    WriteHeader(file, 1, uint16_t(m_records.size()));
    std::unique_ptr<COverlapIndex> index;  // shared: earlier tracks on a channel still sound
    if (!m_bOverlap) {
        index = std::make_unique<COverlapIndex>();
        MarkAloneChannels(*index);
    }
    std::vector<uint8_t> setup;
    CEventSources sources;
    for (const CChannelRecord& r : m_records) {
        setup.clear();
        AppendSetup(setup, r);
        sources.clear();
        sources.push_back(MakeSource(r, index.get(), false));
        WriteTrackChunk(file, setup, sources);
    }
    return true;
}
