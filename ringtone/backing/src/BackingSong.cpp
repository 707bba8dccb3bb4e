/*
 * Keeps a song with its melody on track 0 and writes a pattern, moved to fit the song's chords,
 * onto the tracks above it. The constructor copies the song and derives the chords once;
 * MakeBacking can then be called again and again, as it empties the backing tracks first. It
 * inserts the lead-in, has RenderTrack repeat each pattern track over the chord list, and finally
 * takes over instruments, volumes and tempo from the pattern.
 */
#include "ringtone/BackingSong.h"

#include "ringtone/PitchFold.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/Song.h"

namespace backingsong_detail {

constexpr int32_t kPadInstrument = 65;
constexpr int32_t kPadVolume = 100;

// The remainder of a negative number is negative in C++; the second step brings -1 to 11.
int PitchClassOf(int32_t pitch)
{
    return int(((pitch % 12) + 12) % 12);
}

bool HasNotes(const CSong& song, int track)
{
    return song.IsValidTrack(track) && song.GetAt(track)->GetNoteCount() > 0;
}

} // namespace backingsong_detail

CBackingSong::CBackingSong(const CSong& song)
{
    CopySong(song);
    CScoreEditor& editor = Editor();
    // Leaves the loop when a track cannot be added, as the size would then never reach kTracks.
    while (editor.Song().GetSize() < kTracks)
        if (!editor.AddTrack(backingsong_detail::kPadInstrument, backingsong_detail::kPadVolume, {}))
            break;
    const CChordProgression chords(song);
    // Each chord is stored twice, so bar n starts at position 2 * n; RenderTrack relies on this
    // when it moves on by two per bar.
    for (const CChordEntry& e : chords) {
        m_chords.push_back(e);
        m_chords.push_back(e);
    }
}

CBackingSong::~CBackingSong() = default;

// With a = 1 only thirds are corrected. In C major, 63 over code 0 is three above the root and
// becomes 64; 66 over code 2 is four above its root and becomes 65. Codes in neither group leave
// the pitch alone.
int32_t CBackingSong::AdjustChordTone(int32_t pitch, int a, int32_t chord, int32_t key, int32_t mode)
{
    // Pattern thirds and sevenths are written for a major chord with a minor seventh.
    //   quality  codes (major song / minor song)   third      seventh (a = 2)
    //   major    0 5 7 / 15 16                      R+3 up     R+10 up, not on code 7
    //   minor    2 4 9 11 / 12 17 19                R+4 down   R+11 down
    const bool major = mode == 0 ? (chord == 0 || chord == 5 || chord == 7) : (chord == 15 || chord == 16);
    const bool minor = mode == 0 ? (chord == 2 || chord == 4 || chord == 9 || chord == 11)
                                 : (chord == 12 || chord == 17 || chord == 19);
    const int rel = backingsong_detail::PitchClassOf(pitch - RootShift(chord, key, mode));
    if (major) {
        if (rel == 3 || (a == 2 && chord != 7 && rel == 10))
            return pitch + 1;
    } else if (minor) {
        if (rel == 4 || (a == 2 && rel == 11))
            return pitch - 1;
    }
    return pitch;
}

// The result can pass an octave: minor code 19 with key 9 gives 19 - 12 + 9 + 9 = 25. RenderTrack
// reduces it.
int32_t CBackingSong::RootShift(int32_t chord, int32_t key, int32_t mode)
{
    // Minor codes count from the minor tonic, nine semitones above the key's major tonic.
    return mode == 0 ? chord + key : chord - 12 + key + 9;
}

void CBackingSong::MakeBacking(const CSong& pattern, int a, uint16_t mask, int c, int d, bool obbligato)
{
    CScoreEditor& editor = Editor();
    // Starts at 1 to spare the melody, and removes what an earlier call wrote.
    for (int t = 1; t < editor.Song().GetSize(); ++t) {
        editor.SelectTrack(t);
        editor.SetSelection(0, editor.GetCurTrackPtr()->GetNoteCount());
        editor.DeleteSelection();
    }
    if (editor.Song().GetSize() == 0 || editor.Song().GetAt(0)->GetNoteCount() == 0)
        return;
    while (editor.Song().GetSize() < kTracks)
        if (!editor.AddTrack(backingsong_detail::kPadInstrument, backingsong_detail::kPadVolume, {}))
            break;

    // Lead-in rests, longest first; a remainder below a thirty-second gets none.
    CNoteArray rests;
    int32_t offset = editor.Song().m_nFirstBeat;
    for (int32_t length : {1, 3, 5, 7, 9, 11})
        while (offset >= CNote::TicksOfLength(length)) {
            rests.push_back(std::make_unique<CNote>(length, CNote::kRest, 0));
            offset -= CNote::TicksOfLength(length);
        }
    // Every backing track gets the same rests, so that its first bar starts where the melody's
    // first full bar does.
    if (!rests.empty())
        for (int t = 1; t < kTracks && t < editor.Song().GetSize(); ++t) {
            editor.SelectTrack(t);
            editor.InsertNotes(rests);
        }

    m_skip.fill(0);
    m_nFolded = 0;
    // The flags are looked up by destination track, hence the i + 1 below. A mask of 96 has bits 5
    // and 6 set; obbligato overrides the flags.
    for (int t = 1; t < kTracks && t < pattern.GetSize(); ++t)
        m_skip[size_t(t)] = backingsong_detail::HasNotes(pattern, t) && (mask >> t) & 1 ? 1 : 0;

    // Track 0 belongs to the melody, so pattern track i lands on song track i + 1.
    for (int i = 0; i < pattern.GetSize() && i + 1 < kTracks; ++i)
        if (obbligato || !m_skip[size_t(i + 1)])
            RenderTrack(pattern, i, i + 1, a, c, d, obbligato);

    for (int t = 1; t < editor.Song().GetSize() && t <= pattern.GetSize(); ++t) {
        const CTrack* source = pattern.GetAt(t - 1);
        editor.SelectTrack(t);
        editor.SetTrackProperties(source->m_nInstrument, source->m_nVolume, {});
    }
    editor.SetTempo(pattern.m_nTempo);
}

// Each turn of the outer loop is one pass over the pattern from its first note. The inner loop
// copies notes and changes the chord at bar ends; ticks and barInCycle live outside both, so a bar
// may continue into the next pass.
void CBackingSong::RenderTrack(const CSong& pattern, int index, int dest, int a, int c, int d, bool obbligato)
{
    if (index >= pattern.GetSize() || m_chords.empty())
        return;
    CScoreEditor& editor = Editor();
    const CSong& song = editor.Song();
    const CTrack* source = pattern.GetAt(index);
    const bool percussion = source->m_nInstrument == CTrack::kPercussion;
    const int32_t patternBeats =
        pattern.m_nDenominator == 4 && (pattern.m_nNumerator == 2 || pattern.m_nNumerator == 3) ? pattern.m_nNumerator : 4;
    const bool song44 = song.m_nNumerator == 4 && song.m_nDenominator == 4;
    // A quarter counts 48 ticks and other beat units 24, so 4/4 gives 192, and 3/4 and 6/8 both
    // give 144.
    const int32_t barTicks = song.m_nNumerator * (song.m_nDenominator == 4 ? 48 : 24);
    const bool twoBarCycle = !obbligato && d == 2;
    const size_t count = m_chords.size();

    size_t p = 0;
    int32_t ticks = 0;
    int barInCycle = 0;
    while (p < count) {
        if (p > size_t(kMaxChordPosition))
            return;
        int32_t chord = m_chords[p].m_nCode;
        CNoteArray notes;
        int32_t passTicks = 0;
        for (int j = 0; j < source->GetNoteCount(); ++j) {
            const CNote& n = *source->GetNote(j);
            int32_t pitch = n.m_nPitch;
            if (!n.IsRest() && !percussion) {
                int32_t shift = RootShift(chord, song.m_nKey, song.m_nMode);
                const bool rolled = shift >= 12;
                // A shift of an octave or more is reduced, such as 14 to 2, and is then exempt
                // from the octave drop below.
                shift = rolled ? backingsong_detail::PitchClassOf(shift) : shift;
                pitch += shift;
                if (a != 0)
                    pitch = AdjustChordTone(pitch, a, chord, song.m_nKey, song.m_nMode);
                // Large upward shifts go down instead: with c = 7 a shift of 9 ends up 3 below the
                // pattern's pitch. The track's first note is exempt.
                if (!rolled && c != 0 && j != 0 && c <= shift)
                    pitch -= 12;
                const int32_t folded = FoldPitchByOctaves(pitch);
                m_nFolded += folded != pitch ? 1 : 0;
                pitch = folded;
            }
            notes.push_back(std::make_unique<CNote>(n.m_nLength, pitch, n.m_nAttr));
            passTicks += n.GetTicks();
            ticks += n.GetTicks();
            if (int16_t(ticks) < int16_t(barTicks))
                continue;
            // Reached when a note fills or crosses the bar. If the chords run out, the notes
            // gathered so far are still inserted.
            p += 2;
            if (p >= count)
                break;
            // The excess carries over: 168 ticks plus a note of 48 make 216, which leaves 24 in
            // the next 4/4 bar.
            ticks -= barTicks;
            // Up to four bars of the pattern (two with the two-bar cycle, one when a 4-beat
            // pattern meets a song that is not 4/4), each on its own chord.
            if (!song44 && patternBeats == 4) {
                barInCycle = 0;
                break;
            }
            // barInCycle counts the bar ends passed, 1, 2, 3, and the fourth ends the pass; with
            // the two-bar cycle the second does. The next pass starts again at the first pattern
            // note.
            if (barInCycle == 0) {
                barInCycle = 1;
                chord = m_chords[p].m_nCode;
                if (chord == -1)
                    break;
            } else if (twoBarCycle || barInCycle >= 3) {
                barInCycle = 0;
                break;
            } else {
                ++barInCycle;
                chord = m_chords[p].m_nCode;
                if (chord == -1) {
                    barInCycle = 0;
                    break;
                }
            }
        }
        editor.SelectTrack(dest);
        editor.InsertNotes(notes);
        // A pass that adds no time would never move the chord position.
        if (passTicks == 0)
            return;
    }
}
