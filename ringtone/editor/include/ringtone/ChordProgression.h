#pragma once
// One chord per bar.

#include <cstdint>
#include <vector>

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

    // Every code is one the song file can hold.
    bool IsStorable() const
    {
        for (const CChordEntry& c : *this)
            if (!CChordEntry::IsValidCode(c.m_nCode))
                return false;
        return true;
    }
};
