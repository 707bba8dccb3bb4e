/*
 * Holds the twelve keys and guesses a melody's key from the first track. DetectKeys counts how
 * often each pitch class occurs among notes long enough for the level, picks a key whose altered
 * pitch classes all occur, and appends that key with its neighbour from the flat or sharp side.
 * Whether the melody ends like the relative minor is asked separately, from its last sounding
 * note.
 */
#include "ringtone/KeyScale.h"

#include "ringtone/Song.h"

#include <algorithm>
#include <initializer_list>

namespace keyscale_detail {

CKeyScale Make(int32_t key, unsigned nameId, const char* text, std::initializer_list<int> altered)
{
    CKeyScale k;
    k.m_nKey = key;
    k.m_nNameId = nameId;
    k.m_pszText = text;
    for (int pc : altered)
        k.m_bAltered[size_t(pc)] = true;
    return k;
}

// CKeyScale::Of indexes this table by key, so entry i must be key i. The numbers in braces are the
// pitch classes outside C major that the key uses.
const std::array<CKeyScale, 12> kAllKeys = {
    Make(0, 12645, "C  /  Am", {}),
    Make(1, 12651, "Db /  Bbm", {1, 3, 6, 8, 10}),
    Make(2, 12652, "D  /  Bm", {1, 6}),
    Make(3, 12653, "Eb /  Cm", {3, 8, 10}),
    Make(4, 12654, "E  /  C#m", {1, 3, 6, 8}),
    Make(5, 12655, "F  /  Dm", {10}),
    Make(6, 12656, "Gb /  Ebm", {1, 3, 6, 8, 10, 11}),
    Make(7, 12657, "G  /  Em", {6}),
    Make(8, 12658, "Ab /  Fm", {1, 3, 8, 10}),
    Make(9, 12646, "A  /  F#m", {1, 6, 8}),
    Make(10, 12647, "Bb /  Gm", {3, 10}),
    Make(11, 12648, "B  /  G#m", {1, 3, 6, 8, 10}),
};

// Each key adds one altered pitch class to the one before it, and DetectKeys relies on that order
// for the neighbour it offers. Both lists copy from kAllKeys, which must stay defined above them
// to be initialised first.
const std::vector<CKeyScale> kFlatSide = {kAllKeys[0], kAllKeys[5], kAllKeys[10], kAllKeys[3],
                                          kAllKeys[8], kAllKeys[1], kAllKeys[6]};
const std::vector<CKeyScale> kSharpSide = {kAllKeys[0], kAllKeys[7], kAllKeys[2],
                                           kAllKeys[9], kAllKeys[4], kAllKeys[11]};

// Lower codes are longer notes: up to 7 keeps 24 ticks and more, up to 5 keeps 48 and more. An
// unknown level counts nothing.
bool CountsLevel(int level, int32_t length)
{
    switch (level) {
    case kKeyLevelEighths: return length >= 0 && length <= 7;
    case kKeyLevelQuarters: return length >= 0 && length <= 5;
    case kKeyLevelAll: return true;
    default: return false;
    }
}

int PitchClass(int32_t pitch)
{
    return int(((pitch % 12) + 12) % 12);
}

} // namespace keyscale_detail

const CKeyScale& CKeyScale::Of(int32_t key)
{
    return keyscale_detail::kAllKeys[size_t(keyscale_detail::PitchClass(key))];
}

const std::vector<CKeyScale>& CKeyScale::FlatSide()
{
    return keyscale_detail::kFlatSide;
}

const std::vector<CKeyScale>& CKeyScale::SharpSide()
{
    return keyscale_detail::kSharpSide;
}

int32_t DetectKeyFromCounts(const std::array<int32_t, 12>& counts)
{
    // Only presence is tested; notes outside the key do not count against it.
    const auto fits = [&](int32_t key) {
        const CKeyScale& k = CKeyScale::Of(key);
        for (size_t pc = 0; pc < 12; ++pc)
            if (k.m_bAltered[pc] && counts[pc] <= 0)
                return false;
        return true;
    };
    const bool hasE = counts[4] > 0;
    // First accepted wins: flat before sharp, six accidentals down to one; E natural decides
    // between the pairs whose altered sets are alike.
    if (fits(6) && !hasE) return 6;
    if (fits(11) && hasE) return 11;
    if (fits(1) && !hasE) return 1;
    // More accidentals come first because a smaller set can be part of a larger one: with 1 and 6
    // present both key 2 and key 7 fit, and 2 must win.
    for (int32_t key : {4, 8, 9, 3, 2, 10, 7, 5})
        if (fits(key))
            return key;
    return 0;
}

void DetectKeys(const CSong& song, int level, CKeyList& list)
{
    std::array<int32_t, 12> counts{};
    if (song.GetSize() > 0) {
        const CTrack* track = song.GetAt(0);
        for (int i = 0; i < track->GetNoteCount(); ++i) {
            const CNote* n = track->GetNote(i);
            if (!n->IsRest() && keyscale_detail::CountsLevel(level, n->m_nLength))
                ++counts[size_t(keyscale_detail::PitchClass(n->m_nPitch))];
        }
    }
    const int32_t key = DetectKeyFromCounts(counts);
    const auto appendFrom = [&](const std::vector<CKeyScale>& side) {
        const auto it = std::find_if(side.begin(), side.end(), [&](const CKeyScale& k) { return k.m_nKey == key; });
        if (it == side.end())
            return false;
        list.push_back(*it);
        if (it + 1 != side.end())
            list.push_back(*(it + 1));
        return true;
    };
    // Key 0 is on both sides; the flat side is asked first, so it is followed by key 5. Keys 6 and
    // 11 end their sides and are appended alone.
    if (!appendFrom(CKeyScale::FlatSide()))
        appendFrom(CKeyScale::SharpSide());
}

bool EndsOnRelativeMinorTonic(const CSong& song, int32_t key)
{
    if (song.GetSize() == 0)
        return false;
    const CTrack* track = song.GetAt(0);
    for (int i = track->GetNoteCount() - 1; i >= 0; --i) {
        const CNote* n = track->GetNote(i);
        if (n->IsRest())
            continue;
        // The relative minor's tonic lies 9 semitones above the major one: pitch 64 in key 7 gives
        // 4 - 7 = -3, which becomes 9.
        return keyscale_detail::PitchClass(keyscale_detail::PitchClass(n->m_nPitch) - key) == 9;
    }
    return false;
}

void GetAllKeys(CKeyList& list)
{
    list.assign(keyscale_detail::kAllKeys.begin(), keyscale_detail::kAllKeys.end());
}
