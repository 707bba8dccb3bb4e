#pragma once
// The twelve keys by their key signatures, and the key a melody suggests.

#include <array>
#include <cstdint>
#include <vector>

class CSong;

class CKeyScale {
public:
    int32_t m_nKey = 0;         // pitch class of the major tonic, 0 C .. 11 B
    unsigned m_nNameId = 0;     // string id of the display text
    const char* m_pszText = ""; // the display text, blanks as stored
    std::array<bool, 12> m_bAltered{};  // by pitch class: written with a sharp or a flat

    // The key's object; key is taken modulo 12.
    static const CKeyScale& Of(int32_t key);
    // Keys by number of flats (C, F, Bb, Eb, Ab, Db, Gb) and by number of sharps (C, G, D, A, E, B).
    static const std::vector<CKeyScale>& FlatSide();
    static const std::vector<CKeyScale>& SharpSide();
};

using CKeyList = std::vector<CKeyScale>;

// Filters of DetectKeys: which length codes count.
enum : int {
    kKeyLevelEighths = 0,  // dotted whole .. eighth
    kKeyLevelQuarters = 1, // dotted whole .. quarter
    kKeyLevelAll = 2,      // every note
};

// Appends the detected key and, unless it has the most accidentals of its side, the key with
// one accidental more. Only the song's first track is read; another level counts no note.
void DetectKeys(const CSong& song, int level, CKeyList& list);
// The key (0..11) whose signature best covers the pitch classes with a count above zero.
int32_t DetectKeyFromCounts(const std::array<int32_t, 12>& counts);
// True when the last note (not rest) of the first track lies nine semitones above key.
bool EndsOnRelativeMinorTonic(const CSong& song, int32_t key);
// Empties list, then the twelve keys in order 0..11.
void GetAllKeys(CKeyList& list);
