#pragma once
// One note or rest of a track.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class CArchive;

class CNote {
public:
    // Attribute bits 0-4 exclude each other; bits 5-7 are carried along unchanged.
    enum Attr : int32_t {
        attrTenuto = 1,
        attrStaccato = 2,
        attrTie = 4,
        attrSlur = 8,
        attrTriplet = 16,
        attrMarks = 0x1F,
    };
    static constexpr int32_t kRest = -1;
    static constexpr int32_t kMinPitch = 28;
    static constexpr int32_t kMaxPitch = 96;
    static constexpr int32_t kMinLength = 0;   // dotted whole
    static constexpr int32_t kMaxLength = 11;  // thirty-second
    static constexpr int32_t kQuarterTicks = 48;
    static constexpr uint32_t kVersion = 100;
    static constexpr size_t kRecordSize = 20;  // version and the four fields

    CNote() = default;  // quarter rest
    // Values are taken as given; callers pass a length 0..11 and a pitch 28..96 or -1.
    CNote(int32_t length, int32_t pitch, int32_t attr) : m_nLength(length), m_nPitch(pitch), m_nAttr(attr) {}

    // Ticks of a length code (0 for a code outside 0..11), without triplet shortening.
    static constexpr int32_t TicksOfLength(int32_t length)
    {
        return IsValidLength(length) ? kLengthTicks[length] : 0;
    }
    static constexpr bool IsValidLength(int32_t length) { return length >= kMinLength && length <= kMaxLength; }
    static bool IsValidPitch(int32_t pitch) { return pitch >= kMinPitch && pitch <= kMaxPitch; }

    // Ticks of a note of this length code; a triplet lasts two thirds, rounded down.
    static constexpr int32_t TicksOf(int32_t length, bool triplet)
    {
        const int32_t ticks = TicksOfLength(length);
        return triplet ? ticks * 2 / 3 : ticks;
    }
    int32_t GetTicks() const { return TicksOf(m_nLength, IsTriplet()); }
    bool IsDotted() const { return IsValidLength(m_nLength) && m_nLength % 2 == 0; }
    bool IsRest() const { return m_nPitch == kRest; }
    bool IsTriplet() const { return (m_nAttr & attrTriplet) != 0; }
    // A note the song file can hold: length 0..11, pitch 28..96 or a rest.
    bool IsStorable() const { return IsValidLength(m_nLength) && (IsRest() || IsValidPitch(m_nPitch)); }

    // Refused (false, note unchanged) outside 0..11.
    bool SetLength(int32_t length);
    // Refused outside 28..96 and on a rest.
    bool SetPitch(int32_t pitch);
    // Each clears bits 0-4 first, then sets its own bit when asked.
    // Tenuto and staccato are never set on a rest.
    void SetTenuto(bool on);
    void SetStaccato(bool on);
    void SetTie(bool on);
    void SetSlur(bool on);
    void SetTriplet(bool on);

    // Note record; reading throws CArchiveException for a version other than 100
    // (badSchema) or a length or pitch no note can hold (badIndex).
    void Serialize(CArchive& ar);
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);
    // The same record in memory (kRecordSize bytes), for tracks that move all notes at once.
    void StoreRecord(uint8_t* record) const;
    void LoadRecord(const uint8_t* record);
    // Decodes a record, its bar as stored; false (out unchanged) where Load would throw, which
    // CheckRecord then does. Inline: a song decodes up to a million of them in one loop.
    [[gnu::always_inline]] static bool DecodeRecord(const uint8_t* record, CNote& out)
    {
        const uint64_t length = RecordLength(record);
        const uint32_t pitch = RecordWord(record, 2);
        if (!IsValidRecord(length, pitch))
            return false;
        out.m_nLength = int32_t(length);
        out.m_nPitch = int32_t(pitch);
        out.m_nAttr = int32_t(RecordWord(record, 3));
        out.m_nBar = int32_t(RecordWord(record, 4));
        return true;
    }
    // Throws CArchiveException as Load does for a record DecodeRecord refuses.
    static void CheckRecord(const uint8_t* record);

    // Notes live in slabs of a shared pool (see NotePool.cpp); addresses stay fixed.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    bool operator==(const CNote&) const = default;

    int32_t m_nLength = 5;
    int32_t m_nPitch = kRest;
    int32_t m_nAttr = 0;
    int32_t m_nBar = 0;  // -1 before the first beat; computed by CTrack::RenumberBars

private:
    // Word i of a record, stored little-endian. Word by word into registers: a copy of the
    // whole record goes through the stack.
    static uint32_t RecordWord(const uint8_t* record, size_t i)
    {
        uint32_t w;
        std::memcpy(&w, record + i * 4, 4);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap32(w);
        return w;
    }
    // The record's first two words (version, length) as one: with the version taken off and
    // the halves swapped, it is the length when the version is 100, and above 11 otherwise
    // (a non-zero high half, or a borrow). One load and two operations instead of two checks.
    static uint64_t RecordLength(const uint8_t* record)
    {
        uint64_t w;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&w, record, 8);
        else
            w = RecordWord(record, 0) | uint64_t(RecordWord(record, 1)) << 32;
        return std::rotr(w - kVersion, 32);
    }
    // The check of DecodeRecord, without a branch: version 100 and length 0..11 (RecordLength),
    // pitch a rest or 28..96 (a rest is checked as the lowest pitch: one unsigned compare).
    static constexpr bool IsValidRecord(uint64_t length, uint32_t pitch)
    {
        const uint32_t checked = pitch == uint32_t(kRest) ? uint32_t(kMinPitch) : pitch;
        return !((length > uint64_t(kMaxLength)) | (checked - uint32_t(kMinPitch) > uint32_t(kMaxPitch - kMinPitch)));
    }
    // Dotted whole down to thirty-second; a quarter is 48 ticks.
    static constexpr int32_t kLengthTicks[kMaxLength + 1] = {288, 192, 144, 96, 72, 48, 36, 24, 18, 12, 9, 6};
    void SetMark(int32_t bit, bool on, bool allowedOnRest);
};
