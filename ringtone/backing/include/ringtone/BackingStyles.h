#pragma once
// The backing styles: ten genres, each with its pattern songs (in the program folder's
// "Ringtone/pat") and the values MakeBacking takes for them.

#include <cstdint>
#include <span>

struct CBackingPattern {
    int m_nIndex;           // within the genre, from 1
    unsigned m_nNameId;     // string id of the pattern's name
    const char* m_pszFile;  // file name in "Ringtone/pat"
    int m_nAdjust;          // a: chord-tone adjustment level
    uint16_t m_nMask;       // b: obbligato mask
    int m_nFold;            // c: octave-fold threshold
    int m_nCycle;           // d: cycle code
};

struct CBackingGenre {
    int m_nGenre;
    unsigned m_nNameId;
    unsigned m_nBitmapId;
    std::span<const CBackingPattern> m_patterns;
};

// The ten genres in table order.
std::span<const CBackingGenre> BackingStyles();
