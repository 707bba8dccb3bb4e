#pragma once
// One chord per bar.

#include <cstdint>
#include <vector>

class CSong;

struct CChordEntry {
    // Major songs use codes 0..11, minor songs 12..23.
    static constexpr int32_t kMinCode = 0;
    static constexpr int32_t kMaxCode = 23;

    int32_t m_bUserSet = 0;  // non-zero: chosen by the user, kept over detection
    int32_t m_nCode = 0;

    static bool IsValidCode(int32_t code) { return code >= kMinCode && code <= kMaxCode; }
    bool operator==(const CChordEntry&) const = default;
};

class CChordProgression : public std::vector<CChordEntry> {
public:
    using std::vector<CChordEntry>::vector;
    CChordProgression() = default;
    // The song's chords: BuildWithUserChords.
    explicit CChordProgression(const CSong& song) { BuildWithUserChords(song); }

    // One entry per bar of the first track, from the notes' durations relative to the song's key
    // and mode; every entry gets user-set flag 0. Pick-up notes take no part.
    void Detect(const CSong& song);
    // Detect, then the song's own user-set entries laid over the detected bars. Stored entries
    // with a code outside 0..23 are not taken.
    void BuildWithUserChords(const CSong& song);
    // The rules over twelve weights (ticks by pitch class relative to the key).
    static int32_t MajorRule(const int32_t (&w)[12]);
    static int32_t MinorRule(const int32_t (&w)[12]);

    // Every code is one the song file can hold.
    bool IsStorable() const
    {
        for (const CChordEntry& c : *this)
            if (!CChordEntry::IsValidCode(c.m_nCode))
                return false;
        return true;
    }
};
