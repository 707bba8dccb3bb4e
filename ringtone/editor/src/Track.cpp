#include "ringtone/Track.h"

#include "ringtone/Song.h"

#include "NotePool.h"
#include "WindowedFile.h"

#include "core/Archive.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

// Records are checked four at a time in vector registers where SSE2 is there (every x86-64).
#if defined(__SSE2__)
#include <emmintrin.h>
#define VX_RECORDS_BY_FOUR 1
#else
#define VX_RECORDS_BY_FOUR 0
#endif

namespace {

// value + delta without overflow; anything out of int32 range is invalid for the setters anyway.
int32_t Offset(int32_t value, int64_t delta)
{
    return int32_t(std::clamp<int64_t>(value + delta, INT32_MIN, INT32_MAX));
}

// Bar of each note in turn, from the track's first note: -1 until the running sum passes the
// first beat, then 0, 1, ... where a note that does not fit what is left of a bar opens the
// next one (a note never splits).
class CBarCounter {
public:
    explicit CBarCounter(const CSong* song)
        // 64-bit sums: stored signatures and offsets are taken as found.
        : m_firstBeat(song ? song->m_nFirstBeat : 0),
          m_barTicks(song ? song->GetBarTicks() : CSong::BarTicksOf(4, 4))
    {
    }

    int32_t Next(int64_t ticks)
    {
        if (m_beforeFirstBeat) {
            m_sum += ticks;
            if (m_sum <= m_firstBeat)
                return -1;
            m_beforeFirstBeat = false;
        }
        return NextInBars(ticks);
    }
    bool BeforeFirstBeat() const { return m_beforeFirstBeat; }
    // Next once the first beat has passed.
    int32_t NextInBars(int64_t ticks)
    {
        if (m_used + ticks > m_barTicks) {
            ++m_bar;
            m_used = 0;
        }
        m_used += ticks;
        return m_bar;
    }

private:
    int64_t m_firstBeat;  // not const: a load keeps a copy in registers and hands it back
    int64_t m_barTicks;
    bool m_beforeFirstBeat = true;
    int64_t m_sum = 0;
    int64_t m_used = 0;
    int32_t m_bar = 0;
};

// Hands back the unused slots [from, to) of a run.
void FreeRun(CNote* run, size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k)
        notepool::Free(run + k);
}

// Ticks of each length code (0..11) without the triplet mark at the code, with it at 16 + code:
// GetTicks in one look-up, indexed by the code plus the mark's bit.
struct CNoteTicks {
    int32_t ticks[2 * CNote::attrTriplet] = {};
    constexpr CNoteTicks()
    {
        static_assert(CNote::kMaxLength < CNote::attrTriplet);
        for (int32_t length = 0; length <= CNote::kMaxLength; ++length) {
            ticks[length] = CNote::TicksOf(length, false);
            ticks[CNote::attrTriplet + length] = CNote::TicksOf(length, true);
        }
    }
    // For a note whose length is valid.
    int32_t Of(const CNote& note) const
    {
        return ticks[uint32_t(note.m_nLength) + (uint32_t(note.m_nAttr) & CNote::attrTriplet)];
    }
};
constexpr CNoteTicks kNoteTicks;

#if VX_RECORDS_BY_FOUR
// A checked record into its slot: its last 16 bytes (length to bar) whole, then the bar
// counted from the ticks at index (length code plus triplet bit) over the stored one.
[[gnu::always_inline]] inline void PlaceChecked(const uint8_t* record, CNote* slot, uint32_t index, CBarCounter& bars)
{
    // The record's words from the length on are the note's fields in order.
    static_assert(std::endian::native == std::endian::little);
    static_assert(std::is_trivially_copyable_v<CNote> && sizeof(CNote) == CNote::kRecordSize - 4);
    static_assert(offsetof(CNote, m_nLength) == 0 && offsetof(CNote, m_nPitch) == 4 && offsetof(CNote, m_nAttr) == 8
                  && offsetof(CNote, m_nBar) == 12);
    std::memcpy(static_cast<void*>(slot), record + 4, sizeof(CNote));
    slot->m_nBar = bars.NextInBars(kNoteTicks.ticks[index]);
}

// Four records side by side checked as one: their words transposed into a register per field
// (version, length, pitch, attribute), each field checked in all four lanes at once. False,
// with nothing written, when one of them is refused (the one-at-a-time loop then finds it).
// About a third fewer instructions a note than one at a time.
[[gnu::always_inline]] inline bool PlaceFour(const uint8_t* record, CNote* slot, CBarCounter& bars)
{
    constexpr size_t kSize = CNote::kRecordSize;
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i r0 = load(record), r1 = load(record + kSize), r2 = load(record + 2 * kSize),
                  r3 = load(record + 3 * kSize);
    const __m128i lo01 = _mm_unpacklo_epi32(r0, r1), lo23 = _mm_unpacklo_epi32(r2, r3);
    const __m128i hi01 = _mm_unpackhi_epi32(r0, r1), hi23 = _mm_unpackhi_epi32(r2, r3);
    const __m128i version = _mm_unpacklo_epi64(lo01, lo23), length = _mm_unpackhi_epi64(lo01, lo23);
    const __m128i pitch = _mm_unpacklo_epi64(hi01, hi23), attr = _mm_unpackhi_epi64(hi01, hi23);
    // Unsigned compares through the sign bit; a rest passes the pitch check by its own compare.
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    const __m128i longer = _mm_cmpgt_epi32(_mm_xor_si128(length, sign), _mm_set1_epi32(CNote::kMaxLength ^ INT32_MIN));
    const __m128i outside = _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(pitch, _mm_set1_epi32(CNote::kMinPitch)), sign),
                                            _mm_set1_epi32((CNote::kMaxPitch - CNote::kMinPitch) ^ INT32_MIN));
    const __m128i badPitch = _mm_andnot_si128(_mm_cmpeq_epi32(pitch, _mm_set1_epi32(CNote::kRest)), outside);
    const __m128i good = _mm_andnot_si128(_mm_or_si128(longer, badPitch),
                                          _mm_cmpeq_epi32(version, _mm_set1_epi32(int32_t(CNote::kVersion))));
    if (_mm_movemask_epi8(good) != 0xFFFF)
        return false;
    alignas(16) uint32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(length, _mm_and_si128(attr, _mm_set1_epi32(CNote::attrTriplet))));
    PlaceChecked(record, slot, index[0], bars);
    PlaceChecked(record + kSize, slot + 1, index[1], bars);
    PlaceChecked(record + 2 * kSize, slot + 2, index[2], bars);
    PlaceChecked(record + 3 * kSize, slot + 3, index[3], bars);
    return true;
}
#endif

// Decodes records [0, n) into the side-by-side slots from first on and numbers them. Stops at a
// record DecodeRecord refuses; returns how many were placed. Not inlined, the counter copied in
// and out and the note list left to the caller: in a function of its own, writing nothing else,
// the loop keeps its state in registers (inlined into CTrack::Load it spilled the bar and the
// bar length). The notes before the first beat have a loop of their own.
[[gnu::noinline]] size_t PlaceRun(const uint8_t* records, size_t n, CNote* first, CBarCounter& counter)
{
    CBarCounter bars = counter;
    const uint8_t* record = records;
    const uint8_t* const end = records + n * CNote::kRecordSize;
    CNote* slot = first;
    CNote note;
    for (; record != end && bars.BeforeFirstBeat(); record += CNote::kRecordSize, ++slot) {
        if (!CNote::DecodeRecord(record, note))
            break;
        note.m_nBar = bars.Next(kNoteTicks.Of(note));
        ::new (slot) CNote(note);
    }
    if (!bars.BeforeFirstBeat()) {
#if VX_RECORDS_BY_FOUR
        for (; end - record >= ptrdiff_t(4 * CNote::kRecordSize); record += 4 * CNote::kRecordSize, slot += 4) {
            if (!PlaceFour(record, slot, bars))
                break;  // the loop below places the good ones and stops at the first refused
        }
#endif
        for (; record != end; record += CNote::kRecordSize, ++slot) {
            if (!CNote::DecodeRecord(record, note))
                break;
            note.m_nBar = bars.NextInBars(kNoteTicks.Of(note));
            ::new (slot) CNote(note);
        }
    }
    counter = bars;
    return size_t(slot - first);
}

// Owners of side-by-side notes, for appending a run to a note list with one insert: the list's
// end stays in a register while the pointers are written (emplace_back goes through memory;
// 10 % of the load at 625 notes a track). Random access so that insert takes the count by
// subtraction.
class COwners {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::unique_ptr<CNote>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::unique_ptr<CNote>;

    explicit COwners(CNote* note) : m_note(note) {}
    [[gnu::always_inline]] reference operator*() const { return reference(m_note); }
    reference operator[](difference_type n) const { return reference(m_note + n); }
    [[gnu::always_inline]] COwners& operator++()
    {
        ++m_note;
        return *this;
    }
    COwners operator++(int)
    {
        COwners was = *this;
        ++m_note;
        return was;
    }
    COwners& operator--()
    {
        --m_note;
        return *this;
    }
    COwners operator--(int)
    {
        COwners was = *this;
        --m_note;
        return was;
    }
    COwners& operator+=(difference_type n)
    {
        m_note += n;
        return *this;
    }
    COwners& operator-=(difference_type n)
    {
        m_note -= n;
        return *this;
    }
    COwners operator+(difference_type n) const { return COwners(m_note + n); }
    friend COwners operator+(difference_type n, const COwners& it) { return it + n; }
    COwners operator-(difference_type n) const { return COwners(m_note - n); }
    difference_type operator-(const COwners& other) const { return m_note - other.m_note; }
    [[gnu::always_inline]] bool operator==(const COwners&) const = default;
    auto operator<=>(const COwners&) const = default;

private:
    CNote* m_note;
};

} // namespace

CTrack::CTrack(CSong* song, int32_t instrument, int32_t volume, const CWaveEntryArray& waves)
    : m_nVolume(std::clamp(volume, int32_t(0), kMaxVolume)),
      m_nInstrument(std::clamp(instrument, kAudioTrack, int32_t(127))),
      m_waves(waves),
      m_pSong(song)
{
}

CTrack::~CTrack()
{
    notepool::DeleteMany(m_notes.data(), m_notes.size());  // all at once
    m_notes.clear();
}

void CTrack::SetSelection(int cursor, int end)
{
    const int count = GetNoteCount();
    m_nCursor = std::clamp(cursor, 0, count);
    if (end >= 0)
        m_nSelEnd = std::min(end, count);
}

void CTrack::InsertAt(int index, CNoteArray& notes)
{
    m_notes.insert(m_notes.begin() + index, std::make_move_iterator(notes.begin()),
                   std::make_move_iterator(notes.end()));
    notes.clear();
}

int CTrack::InsertNote(std::unique_ptr<CNote>& note)
{
    if (!note || !note->IsStorable() || GetNoteCount() >= kMaxNotes)
        return -1;
    const int index = std::clamp(m_nCursor, 0, GetNoteCount());
    m_notes.insert(m_notes.begin() + index, std::move(note));
    RenumberBars();
    return index;
}

int CTrack::InsertNotes(CNoteArray& notes)
{
    std::erase_if(notes, [](const auto& n) { return !n || !n->IsStorable(); });
    while (!notes.empty() && GetNoteCount() + int(notes.size()) > kMaxNotes)
        notes.pop_back();
    const int inserted = int(notes.size());
    const int index = std::clamp(m_nCursor, 0, GetNoteCount());
    InsertAt(index, notes);
    m_nCursor = m_nSelEnd = index + inserted;
    RenumberBars();
    return inserted;
}

bool CTrack::CutSelection(CNoteArray& out)
{
    const int first = GetSelStart(), last = GetSelEnd();
    if (first == last)
        return false;
    out.insert(out.end(), std::make_move_iterator(m_notes.begin() + first),
               std::make_move_iterator(m_notes.begin() + last));
    m_notes.erase(m_notes.begin() + first, m_notes.begin() + last);
    m_nCursor = m_nSelEnd = first;
    RenumberBars();
    return true;
}

bool CTrack::TransformSelection(int pitchDelta, int lengthDelta, int toggles, CNoteArray& out)
{
    const int first = GetSelStart(), last = GetSelEnd();
    for (int i = first; i < last; ++i) {
        auto copy = std::make_unique<CNote>(*m_notes[size_t(i)]);
        out.push_back(std::move(m_notes[size_t(i)]));
        copy->SetPitch(Offset(copy->m_nPitch, pitchDelta));
        copy->SetLength(Offset(copy->m_nLength, -int64_t(lengthDelta)));
        // Each setter clears all five marks, so the order decides which one a mixed toggle keeps.
        if (toggles & CNote::attrTie)
            copy->SetTie(!(copy->m_nAttr & CNote::attrTie));
        if (toggles & CNote::attrSlur)
            copy->SetSlur(!(copy->m_nAttr & CNote::attrSlur));
        if (toggles & CNote::attrStaccato)
            copy->SetStaccato(!(copy->m_nAttr & CNote::attrStaccato));
        if (toggles & CNote::attrTenuto)
            copy->SetTenuto(!(copy->m_nAttr & CNote::attrTenuto));
        m_notes[size_t(i)] = std::move(copy);
    }
    if (toggles & CNote::attrTriplet)
        ApplyTriplets(first, last, true);
    RenumberBars();
    return first != last;
}

bool CTrack::CanTransformSelection(int pitchDelta, int lengthDelta, int toggles) const
{
    const int first = GetSelStart(), last = GetSelEnd();
    for (int i = last - 1; i >= first; --i) {
        const CNote& n = *m_notes[size_t(i)];
        if (pitchDelta != 0 && !n.IsRest() && CNote::IsValidPitch(Offset(n.m_nPitch, pitchDelta)))
            return true;
        if (lengthDelta != 0 && CNote::IsValidLength(Offset(n.m_nLength, -int64_t(lengthDelta))))
            return true;
    }
    const int selected = last - first;
    if (toggles & CNote::attrTriplet) {
        if (selected >= 3)
            return true;
        if (selected == 0 && GetNoteCount() - m_nCursor >= 3)
            return true;
    }
    const int marks = CNote::attrTenuto | CNote::attrStaccato | CNote::attrTie | CNote::attrSlur;
    return (toggles & marks) != 0 && selected >= 1;
}

void CTrack::ApplyTriplets(int first, int end, bool toggle)
{
    first = std::clamp(first, 0, GetNoteCount());
    end = std::clamp(end, first, GetNoteCount());
    if (toggle) {
        for (int i = first; i < end; ++i) {
            CNote& n = *m_notes[size_t(i)];
            n.SetTriplet(!n.IsTriplet());
        }
    }
    // Members seen of the open group (0: no group); the group's first note sets length and pitch.
    int members = 0;
    int groupStart = first;
    int32_t groupLength = 0, groupPitch = 0;
    for (int i = first; i < end; ++i) {
        CNote& n = *m_notes[size_t(i)];
        if (members == 0) {
            if (n.IsTriplet()) {
                members = 1;
                groupStart = i;
                groupLength = n.m_nLength;
                groupPitch = n.m_nPitch;
            }
            continue;
        }
        if (!n.IsTriplet())
            n.SetTriplet(true);
        n.m_nLength = groupLength;
        if (groupPitch == CNote::kRest)
            n.m_nPitch = CNote::kRest;
        else if (n.IsRest())
            n.m_nPitch = groupPitch;
        members = members == 2 ? 0 : members + 1;
    }
    if (members != 0) {
        for (int i = groupStart; i < end; ++i)
            m_notes[size_t(i)]->m_nAttr &= ~int32_t(CNote::attrTriplet);
    }
    RenumberBars();
}

void CTrack::RenumberBars()
{
    CBarCounter bars(m_pSong);
    for (const auto& n : m_notes)
        n->m_nBar = bars.Next(n->GetTicks());
}

bool CTrack::IsAllRests() const
{
    return std::all_of(m_notes.begin(), m_notes.end(), [](const auto& n) { return n->IsRest(); });
}

bool CTrack::IsStorable() const
{
    return IsValidInstrument(m_nInstrument) && IsValidVolume(m_nVolume) && GetNoteCount() <= kMaxNotes
        && std::all_of(m_notes.begin(), m_notes.end(), [](const auto& n) { return n && n->IsStorable(); });
}

std::vector<uint8_t> CTrack::CopySelectionToGlobal() const
{
    if (GetSelCount() == 0)
        return {};
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    Store(ar, true);
    ar.Flush();
    return file.Detach();
}

std::vector<uint8_t> CTrack::CutSelectionToGlobal(CNoteArray& out)
{
    std::vector<uint8_t> block = CopySelectionToGlobal();
    if (!block.empty())
        CutSelection(out);
    return block;
}

int CTrack::PasteFromGlobal(const std::vector<uint8_t>& block)
{
    CTrack pasted(m_pSong, kDefaultInstrument, kDefaultVolume, {});
    {
        CMemFile file(block.data(), block.size());
        CArchive ar(&file, CArchive::load);
        pasted.Load(ar);
    }
    const int count = pasted.GetNoteCount();
    if (GetNoteCount() + count > kMaxNotes)
        return -1;
    const int index = std::clamp(m_nCursor, 0, GetNoteCount());
    InsertAt(index, pasted.m_notes);
    m_nCursor = m_nSelEnd = index + count;
    RenumberBars();
    return count;
}

void CTrack::Serialize(CArchive& ar, bool selectionOnly)
{
    if (ar.IsStoring())
        Store(ar, selectionOnly);
    else
        Load(ar);
}

void CTrack::Store(CArchive& ar, bool selectionOnly) const
{
    ar << kVersion << m_nVolume << m_nInstrument << uint32_t(m_bMute ? 1 : 0);
    m_waves.Store(ar);
    const int first = selectionOnly ? GetSelStart() : 0;
    const int last = selectionOnly ? GetSelEnd() : GetNoteCount();
    ar << uint32_t(last - first);
    std::vector<uint8_t> records(size_t(last - first) * CNote::kRecordSize);
    for (int i = first; i < last; ++i)
        m_notes[size_t(i)]->StoreRecord(records.data() + size_t(i - first) * CNote::kRecordSize);
    ar.Write(records.data(), records.size());
}

void CTrack::Load(CArchive& ar)
{
    if (ar.ReadUInt32() != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "track record version");
    int32_t volume, instrument;
    uint32_t mute;
    ar >> volume >> instrument >> mute;
    if (instrument < kAudioTrack || instrument > 127)
        ThrowArchiveException(CArchiveException::badIndex, "track instrument");
    CWaveEntryArray waves;
    waves.Load(ar);
    const uint32_t count = ar.ReadUInt32();
    if (count > uint32_t(kMaxNotes - GetNoteCount()))
        ThrowArchiveException(CArchiveException::badIndex, "too many notes");
    ar.CheckCount(count, CNote::kRecordSize);
    // Records are taken a block at a time, in place when the file allows (else copied out);
    // each is checked, placed in the pool and numbered in one pass. A track read onto notes it
    // already holds is numbered again afterwards.
    constexpr size_t kBlock = 512;
    uint8_t scratch[kBlock * CNote::kRecordSize];
    CNoteArray notes;
    notes.reserve(count);
    CBarCounter bars(m_pSong);
    for (size_t done = 0; done < count;) {
        size_t n = 0;
        auto* run = static_cast<CNote*>(notepool::AllocateRun(std::min<size_t>(kBlock, count - done), n));
        const uint8_t* records = nullptr;
        try {
            records = TakeInPlace(ar, n * CNote::kRecordSize);  // a failed read throws: the run goes back
            if (!records) {
                ar.Read(scratch, n * CNote::kRecordSize);
                records = scratch;
            }
        } catch (...) {
            FreeRun(run, 0, n);
            throw;
        }
        const size_t placed = PlaceRun(records, n, run, bars);
        notes.insert(notes.end(), COwners(run), COwners(run + placed));  // reserved: cannot throw
        if (placed < n) {
            FreeRun(run, placed, n);  // notes owns the slots before placed
            CNote::CheckRecord(records + placed * CNote::kRecordSize);
        }
        done += n;
    }
    // Nothing changes until the whole record has been read.
    m_nVolume = std::clamp(volume, int32_t(0), kMaxVolume);
    m_nInstrument = instrument;
    m_bMute = mute != 0;
    m_waves = std::move(waves);
    m_nCursor = m_nSelEnd = 0;
    if (m_notes.empty()) {
        m_notes.swap(notes);
    } else {
        InsertAt(GetNoteCount(), notes);
        RenumberBars();
    }
}
