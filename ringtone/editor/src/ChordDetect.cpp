/*
 * Guesses chord codes bar by bar from the first track and lets codes set by the user replace the
 * guesses. Detect adds up the ticks sounded in a bar on each of the twelve semitones above the
 * song's key and passes these weights to the rule for the song's mode. The rules compare them with
 * note lengths, and the first test that holds decides, so the order of the tests is part of the
 * result.
 */
#include "ringtone/ChordProgression.h"

#include "ringtone/Song.h"

#include <algorithm>
#include <iterator>

namespace chorddetect_detail {

constexpr int32_t Q = 48, E = 24, DQ = 72, H = 96, DH = 144;

} // namespace chorddetect_detail

// The code returned is the chord's root in semitones above the key. A bar of rests fails every
// test and gives 0.
int32_t CChordProgression::MajorRule(const int32_t (&w)[12])
{
    using namespace chorddetect_detail;
    if (w[0] >= Q && w[4] >= Q && w[7] >= Q && w[2] < E && w[5] < E && w[9] < E && w[11] < E)
        return 0;
    const bool skipTonic = w[0] <= Q && w[4] <= Q && w[0] + w[4] <= H && w[0] + w[4] + w[7] < DH
        && (w[4] == 0 || w[9] == 0 || w[4] + w[9] <= Q);
    if (!skipTonic) {
        // About three quarters of w[7]: 96 gives 48 + 24 = 72.
        const int32_t s = w[7] / 2 + (w[7] / 2) / 2;
        if (w[5] < DQ && w[11] < DQ && w[5] + w[9] <= H && w[5] + w[11] + s <= H)
            return 0;
    }
    if ((w[5] > Q || w[9] > Q || w[5] + w[9] > H) && w[0] < DQ && w[4] < DQ && w[0] + w[4] <= H
        && w[7] + w[11] < H && w[9] <= H)
        return 5;
    if (w[7] >= Q && w[11] >= Q && w[2] >= Q)
        return 7;
    if ((w[7] > Q || w[11] > Q || w[2] + w[7] + w[11] > DH || w[7] + w[11] > H) && w[0] + w[4] < H)
        return 7;
    if ((w[9] > Q || w[0] > Q || w[0] + w[9] > H) && w[2] < DQ && w[7] < DQ)
        return 9;
    if ((w[2] > Q || w[5] > Q || w[2] + w[5] > H) && w[9] < DQ)
        return 2;
    if ((w[4] > Q || w[7] > Q || w[4] + w[7] > H) && w[5] < DQ)
        return 4;
    return 0;
}

// Weights still count from the major key, so the minor tonic is w[9]; codes are 12 plus the
// semitones above it, as in 17 for root w[2].
int32_t CChordProgression::MinorRule(const int32_t (&w)[12])
{
    using namespace chorddetect_detail;
    if (w[9] >= Q && w[0] >= Q && w[4] >= Q && w[11] < E && w[2] < E && w[5] < E)
        return 12;
    if (!(w[9] <= Q && w[0] <= Q && w[0] + w[9] <= H)) {
        if (w[2] < DQ && w[2] + w[5] <= H && w[4] + w[7] + w[8] < H)
            return 12;
    }
    if (w[2] >= Q && w[5] >= Q)
        return 17;
    if ((w[2] > Q || w[5] > Q || w[2] + w[5] > H) && w[0] < DQ)
        return 17;
    if (w[4] >= Q && w[7] >= Q && w[11] >= Q)
        return 19;
    if (w[4] > Q || w[7] > Q || w[8] > Q || w[4] + w[7] + w[8] > H)
        return 19;
    return 12;
}

void CChordProgression::Detect(const CSong& song)
{
    clear();
    if (song.GetSize() == 0)
        return;
    const CTrack* track = song.GetAt(0);
    const int count = track->GetNoteCount();
    const auto rule = song.m_nMode == 0 ? &MajorRule : &MinorRule;
    int32_t weights[12] = {};
    int32_t bar = -1;
    for (int i = 0; i < count; ++i) {
        const CNote* n = track->GetNote(i);
        if (n->m_nBar < 0)
            continue;
        const int32_t t = n->GetTicks();
        const bool sounding = !n->IsRest();
        // Pitch 60 in key 7 gives 53 % 12 = 5; the 0 of a rest is not used.
        const size_t r = sounding ? size_t((((n->m_nPitch - song.m_nKey) % 12) + 12) % 12) : 0;
        if (n->m_nBar != bar) {
            if (bar >= 0)
                push_back({0, rule(weights)});
            std::fill(std::begin(weights), std::end(weights), 0);
            ++bar;
            // The first note of a bar weighs about 1.75 times its length.
            if (sounding)
                weights[r] += t / 4 + t / 2;
        }
        // The opening note gets this too: a quarter counts 12 + 24 + 48 = 84 there and 48 later in
        // the bar.
        if (sounding)
            weights[r] += t;
        if (i == count - 1)
            push_back({0, rule(weights)});
    }
}

// Must not be called on song.m_chords itself, since Detect clears this list before the user's
// entries are read. Entries past the last detected bar are ignored.
void CChordProgression::BuildWithUserChords(const CSong& song)
{
    Detect(song);
    const CChordProgression& own = song.m_chords;
    for (size_t i = 0; i < size() && i < own.size(); ++i)
        if (own[i].m_bUserSet != 0 && CChordEntry::IsValidCode(own[i].m_nCode))
            (*this)[i] = own[i];
}
