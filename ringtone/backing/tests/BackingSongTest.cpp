/*
 * Renders small hand-made patterns behind short melodies and compares the resulting notes with
 * lists worked out by hand. A test builds a melody, constructs the backing from it, which pads the
 * tracks and works out the chords, then calls MakeBacking and reads the working song. The numeric
 * arguments after the pattern are the chord tone level, the riff mask, the octave threshold and
 * the bar cycle, followed by the obbligato option; a zero leaves that feature idle. Chord tone
 * adjustment is also tested alone, through the static AdjustChordTone.
 */
#include "BackingTestUtil.h"

#include "ringtone/BackingSong.h"
#include "ringtone/ScoreEditor.h"

#include <gtest/gtest.h>

using namespace backingtest;

namespace {

using Pitches = std::vector<int32_t>;

// The defaults describe an empty track, so {} in a pattern holds a place without notes. Instrument
// -1 makes a percussion track.
struct PatternTrack {
    int32_t instrument = 0;
    int32_t volume = 100;
    std::vector<std::pair<int32_t, int32_t>> notes;  // length code, pitch
};

std::unique_ptr<CSong> MakePattern(const std::vector<PatternTrack>& tracks, int32_t numerator = 4, int32_t tempo = 120)
{
    auto song = std::make_unique<CSong>(tempo);
    for (const PatternTrack& t : tracks) {
        // Inserted at the end, so a track's place in the list is its number in the pattern.
        CTrack* track = song->InsertNewTrack(song->GetSize(), t.instrument, t.volume, {});
        for (const auto& [length, pitch] : t.notes)
            track->m_notes.push_back(std::make_unique<CNote>(length, pitch, 0));
    }
    song->SetTimeSignature(numerator, 4, 0);
    return song;
}

// Exposes the working song without the hand-out's tidying.
class TestBacking : public CBackingSong {
public:
    using CBackingSong::CBackingSong;
    const CSong& Working() { return Editor().Song(); }
    // Rests are not filtered out, so the expected lists suit songs without a lead-in.
    Pitches PitchesOf(int track)
    {
        Pitches out;
        const CTrack* t = Working().GetAt(track);
        for (int i = 0; i < t->GetNoteCount(); ++i)
            out.push_back(t->GetNote(i)->m_nPitch);
        return out;
    }
};

// Bars in C: whole C (I), F A F A (IV), G B D G (V), whole C (I).
const std::vector<std::pair<int32_t, int32_t>> kIivVi = {
    {1, 60}, {5, 65}, {5, 69}, {5, 65}, {5, 69}, {5, 67}, {5, 71}, {5, 74}, {5, 67}, {1, 60}};

// A whole note fills a 4/4 bar, so the count of notes is also the count of bars.
std::vector<std::pair<int32_t, int32_t>> Wholes(int bars, int32_t pitch = 60)
{
    return std::vector<std::pair<int32_t, int32_t>>(size_t(bars), {1, pitch});
}

} // namespace

TEST(BackingSong, ConstructionPadsTracksAndDoublesChords)
{
    auto melody = MakeSong(kIivVi);
    // The second bar, F A F A, would give 5 by itself. The entry {1, 9} given here is kept
    // instead, while the two bars without an entry get 7 and 0 from the melody. Each entry then
    // appears twice.
    melody->m_chords = {{0, 0}, {1, 9}};
    TestBacking backing(*melody);
    ASSERT_EQ(backing.Working().GetSize(), 16);
    EXPECT_EQ(backing.Working().GetAt(15)->m_nInstrument, 65);
    EXPECT_EQ(backing.Working().GetAt(15)->m_nVolume, 100);
    EXPECT_EQ(backing.Chords(), (CChordProgression{{0, 0}, {0, 0}, {1, 9}, {1, 9}, {0, 7}, {0, 7}, {0, 0}, {0, 0}}));
}

TEST(BackingSong, EachBarOnItsChord)
{
    // One bar of quarters on C: I, IV, V, I shift it by 0, 5, 7, 0.
    auto melody = MakeSong(kIivVi);
    // The first pattern track is empty, so song track 1 stays empty and the quarters land on track
    // 2. In the second bar 48, 52, 55, 52 plus 5 gives 53, 57, 60, 57.
    auto pattern = MakePattern({{}, {33, 100, {{5, 48}, {5, 52}, {5, 55}, {5, 52}}}});
    TestBacking backing(*melody);
    backing.MakeBacking(*pattern, 0, 0, 0, 0, true);
    EXPECT_EQ(backing.PitchesOf(1), Pitches{});
    EXPECT_EQ(backing.PitchesOf(2), (Pitches{48, 52, 55, 52, 53, 57, 60, 57, 55, 59, 62, 59, 48, 52, 55, 52}));
    EXPECT_EQ(backing.PitchesOf(0), Pitches({60, 65, 69, 65, 69, 67, 71, 74, 67, 60}));  // melody kept
}

TEST(BackingSong, ObbligatoMaskLeavesRiffTracksOut)
{
    // Mask 224: bits 5, 6, 7. Pattern tracks 5 and 7 hold notes, 6 does not: the riffs on
    // pattern tracks 4 and 6 are left out, 5 stays.
    std::vector<PatternTrack> tracks(8, PatternTrack{0, 100, {{1, 48}}});
    tracks[6].notes.clear();
    auto pattern = MakePattern(tracks);
    auto melody = MakeSong(Wholes(1));
    struct Case { bool obbligato; std::vector<int> filled; };
    // The lists name song tracks, one higher than the pattern's. Without the option pattern track
    // 4 is dropped, which removes song track 5. Song track 7 is absent in both cases because its
    // pattern track has no notes.
    for (const Case& c : {Case{false, {1, 2, 3, 4, 6, 8}}, Case{true, {1, 2, 3, 4, 5, 6, 8}}}) {
        TestBacking backing(*melody);
        backing.MakeBacking(*pattern, 0, 224, 0, 0, c.obbligato);
        std::vector<int> filled;
        for (int t = 1; t < 16; ++t)
            if (backing.Working().GetAt(t)->GetNoteCount() > 0)
                filled.push_back(t);
        EXPECT_EQ(filled, c.filled) << c.obbligato;
        // The flags are indexed by song track and come out the same with the option on or off; the
        // option decides only whether they are acted on.
        EXPECT_EQ(backing.SkipFlags()[5], 1);
        EXPECT_EQ(backing.SkipFlags()[6], 0);
        EXPECT_EQ(backing.SkipFlags()[7], 1);
    }
}

TEST(BackingSong, FourBeatPatternRestartsEveryBarOfAThreeFourSong)
{
    auto melody = MakeSong({{2, 60}, {5, 65}, {5, 69}, {5, 65}, {5, 67}, {5, 71}, {5, 67}});
    melody->SetTimeSignature(3, 4, 0);
    TestBacking backing(*melody);
    ASSERT_EQ(backing.Chords(), (CChordProgression{{0, 0}, {0, 0}, {0, 5}, {0, 5}, {0, 7}, {0, 7}}));
    auto pattern = MakePattern({{0, 100, {{5, 48}, {5, 50}, {5, 52}, {5, 53}}}});
    backing.MakeBacking(*pattern, 0, 0, 0, 0, true);
    // Each bar takes the first three quarters, 48, 50, 52, shifted by 0, 5 and 7. The fourth, 53,
    // is never reached; the 53 in the list is 48 + 5.
    EXPECT_EQ(backing.PitchesOf(1), (Pitches{48, 50, 52, 53, 55, 57, 55, 57, 59}));
}

TEST(BackingSong, BarCycles)
{
    // Four pattern bars of whole notes; the melody's five bars are all on I.
    auto pattern = MakePattern({{0, 100, {{1, 48}, {1, 50}, {1, 52}, {1, 53}}}});
    auto melody = MakeSong(Wholes(5));
    struct Case { int d; bool obbligato; Pitches expected; };
    // With no cycle the fifth bar wraps round to the pattern's first. A cycle of 2 repeats bars
    // one and two, so 52 and 53 are not heard.
    const Case cases[] = {
        {0, false, {48, 50, 52, 53, 48}},
        {2, false, {48, 50, 48, 50, 48}},
        {2, true, {48, 50, 52, 53, 48}},  // the option turns the two-bar cycle off
    };
    for (const Case& c : cases) {
        TestBacking backing(*melody);
        backing.MakeBacking(*pattern, 0, 0, 0, c.d, c.obbligato);
        EXPECT_EQ(backing.PitchesOf(1), c.expected) << c.d << c.obbligato;
    }
}

TEST(BackingSong, LeadInRestsFromTheFirstBeatOffset)
{
    struct Case { int32_t firstBeat; std::vector<int32_t> lengths; };
    // The offset is split into rests from long to short, with a quarter counting 48. 72 is 48 +
    // 24, codes 5 and 7. 186 is 96 + 48 + 24 + 12 + 6, which uses all five codes. 75 leaves 3
    // over, too little for another rest, so it gives the same rests as 72.
    for (const Case& c : {Case{72, {5, 7}}, Case{75, {5, 7}}, Case{186, {3, 5, 7, 9, 11}}, Case{0, {}}}) {
        auto melody = MakeSong(Wholes(2));
        melody->SetTimeSignature(4, 4, c.firstBeat);
        auto pattern = MakePattern({{0, 100, {{1, 48}}}});
        TestBacking backing(*melody);
        backing.MakeBacking(*pattern, 0, 0, 0, 0, true);
        // The tracks that the one-track pattern does not fill need the rests too, so the loop runs
        // over all fifteen behind the melody.
        for (int t = 1; t < 16; ++t) {
            const CTrack* track = backing.Working().GetAt(t);
            ASSERT_GE(track->GetNoteCount(), int(c.lengths.size())) << t;
            for (size_t k = 0; k < c.lengths.size(); ++k) {
                EXPECT_TRUE(track->GetNote(int(k))->IsRest()) << c.firstBeat << " track " << t;
                EXPECT_EQ(track->GetNote(int(k))->m_nLength, c.lengths[k]) << c.firstBeat << " track " << t;
            }
        }
        const CTrack* first = backing.Working().GetAt(1);
        EXPECT_FALSE(first->GetNote(int(c.lengths.size()))->IsRest()) << c.firstBeat;
    }
}

TEST(BackingSong, AnotherPatternReplacesTheFirst)
{
    auto melody = MakeSong(kIivVi);
    // Three tracks against one in the second pattern: notes left behind on song tracks 2 and 3
    // would show up as a difference.
    auto first = MakePattern({{0, 100, {{5, 48}}}, {-1, 100, {{3, 36}}}, {0, 100, {{1, 60}}}});
    auto second = MakePattern({{24, 90, {{3, 55}}}});
    TestBacking once(*melody);
    once.MakeBacking(*second, 0, 0, 0, 0, true);
    TestBacking twice(*melody);
    twice.MakeBacking(*first, 0, 0, 0, 0, true);
    twice.MakeBacking(*second, 0, 0, 0, 0, true);
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(twice.PitchesOf(t), once.PitchesOf(t)) << t;
}

// The pitch is one that has already been moved to its chord, and a is the adjustment level: 1
// corrects thirds, 2 sevenths as well.
struct ToneCase {
    const char* name;
    int32_t pitch;
    int a;
    int32_t chord, key, mode;
    int32_t expected;
};

class ChordTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ChordTone, ThirdsAndSevenths)
{
    const auto& c = GetParam();
    EXPECT_EQ(CBackingSong::AdjustChordTone(c.pitch, c.a, c.chord, c.key, c.mode), c.expected);
}

// The interval is counted from the chord's root. In subdominantInD the root is 2 + 5 = 7 and pitch
// 70 is class 10, three semitones above it, a minor third in a major chord, so it rises to 71. In
// a minor song code 12 stands on key + 9: minorSongSubdominantInDMinor has root 5 + 9 + 5 = 19,
// class 7, and 71 lies four above it, so it falls to 70. Chord codes that do not fit the mode
// leave the pitch alone.
INSTANTIATE_TEST_SUITE_P(Cases, ChordTone, ::testing::Values(
    ToneCase{"majorMinorThirdUp", 63, 1, 0, 0, 0, 64},
    ToneCase{"majorSeventhOnlyAtLevel2", 70, 1, 0, 0, 0, 70},
    ToneCase{"majorSeventhUp", 70, 2, 0, 0, 0, 71},
    ToneCase{"dominantKeepsSeventh", 77, 2, 7, 0, 0, 77},
    ToneCase{"dominantThirdUp", 70, 2, 7, 0, 0, 71},
    ToneCase{"subdominantInD", 70, 1, 5, 2, 0, 71},
    ToneCase{"minorThirdDown", 66, 1, 2, 0, 0, 65},
    ToneCase{"minorSeventhAtLevel1", 73, 1, 2, 0, 0, 73},
    ToneCase{"minorSeventhDown", 73, 2, 2, 0, 0, 72},
    // A minor (key 0): Im's root is A, so C# is its third; III's root is C.
    ToneCase{"minorSongTonic", 61, 1, 12, 0, 1, 60},
    ToneCase{"minorSongTonicKeepsMajorTonicsThird", 64, 1, 12, 0, 1, 64},
    ToneCase{"minorSongMajorThird", 63, 1, 15, 0, 1, 64},
    ToneCase{"minorSongSubdominantInDMinor", 71, 1, 17, 5, 1, 70},
    ToneCase{"majorCodeInMinorSong", 70, 2, 7, 0, 1, 70},
    ToneCase{"otherCode", 63, 2, 3, 0, 0, 63},
    ToneCase{"minorCodeInMajorSong", 64, 1, 12, 0, 0, 64}),
    [](const auto& info) { return std::string(info.param.name); });

struct MinorCase {
    const char* name;
    int32_t key;      // the relative major's tonic
    Pitches expected; // Im, IVm, Vm bars of a C E G E pattern, thirds adjusted
};

class MinorSong : public ::testing::TestWithParam<MinorCase> {};

// For aMinor the tonic lies 9 above the key, so 48, 52, 55 become 57, 61, 64, and level 1 lowers
// the major third 61 to 60. The fourth gives a shift of 14, which rolls over to 2: 50, 54, 57 with
// 54 lowered to 53.
TEST_P(MinorSong, BacksInTheSongsKey)
{
    // Bars on the minor tonic (A C E A), the fourth (D F D F) and the fifth (E G# B E),
    // moved to the row's key.
    const auto& c = GetParam();
    const int32_t up = c.key;
    auto melody = MakeSong({{5, 69 + up}, {5, 72 + up}, {5, 76 + up}, {5, 69 + up},
                            {5, 62 + up}, {5, 65 + up}, {5, 62 + up}, {5, 65 + up},
                            {5, 64 + up}, {5, 68 + up}, {5, 71 + up}, {5, 64 + up}},
                           c.key, 1);
    TestBacking backing(*melody);
    // Codes are relative to the key, so one list serves all three rows. The raised third in the
    // bar on the fifth, G# in A minor, still gives 19.
    ASSERT_EQ(backing.Chords(), (CChordProgression{{0, 12}, {0, 12}, {0, 17}, {0, 17}, {0, 19}, {0, 19}}));
    auto pattern = MakePattern({{0, 100, {{5, 48}, {5, 52}, {5, 55}, {5, 52}}}});
    backing.MakeBacking(*pattern, 1, 0, 0, 0, true);
    EXPECT_EQ(backing.PitchesOf(1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, MinorSong, ::testing::Values(
    MinorCase{"aMinor", 0, {57, 60, 64, 60, 50, 53, 57, 53, 52, 55, 59, 55}},
    MinorCase{"dMinor", 5, {50, 53, 57, 53, 55, 58, 62, 58, 57, 60, 64, 60}},
    MinorCase{"eMinor", 7, {52, 55, 59, 55, 57, 60, 64, 60, 59, 62, 66, 62}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BackingSong, AdjustmentAndOctaveFoldWhileRendering)
{
    // Bars: I, IIm (D F A D), V; pattern E then two Gs.
    auto melody = MakeSong({{1, 60}, {5, 62}, {5, 65}, {5, 69}, {5, 62}, {5, 67}, {5, 71}, {5, 74}, {5, 67}});
    TestBacking backing(*melody);
    ASSERT_EQ(backing.Chords()[2].m_nCode, 2);
    auto pattern = MakePattern({{0, 100, {{3, 52}, {5, 55}, {5, 55}}}});
    // In the V bar 52 + 7 = 59 stays as the first note, while each 55 + 7 = 62 drops to 50. The
    // IIm shift of 2 is below the threshold, so nothing drops there.
    backing.MakeBacking(*pattern, 1, 0, 7, 0, true);
    // IIm: 54 lowered to 53; V (shift 7 >= c): all but the first note an octave lower.
    EXPECT_EQ(backing.PitchesOf(1), (Pitches{52, 55, 55, 53, 57, 57, 59, 50, 50}));
}

TEST(BackingSong, RolledShiftIsNotFoldedByThreshold)
{
    // Key 7, chord V: shift 14 rolls over to 2; the threshold then plays no part.
    auto melody = MakeSong({{5, 67}, {5, 71}, {5, 67}, {5, 71}, {5, 62}, {5, 66}, {5, 69}, {5, 62}}, 7, 0);
    TestBacking backing(*melody);
    ASSERT_EQ(backing.Chords()[2].m_nCode, 7);
    auto pattern = MakePattern({{0, 100, {{3, 48}, {3, 52}}}});
    backing.MakeBacking(*pattern, 0, 0, 7, 0, true);
    EXPECT_EQ(backing.PitchesOf(1), (Pitches{55, 47, 50, 54}));
}

TEST(BackingSong, PercussionKeepsItsKeys)
{
    auto melody = MakeSong(kIivVi, 3, 0);
    auto pattern = MakePattern({{-1, 100, {{5, 36}, {5, 38}, {5, 42}, {5, 46}}}});
    TestBacking backing(*melody);
    // Key 3, the chord shifts, level 2 and threshold 7 could each move a melodic pitch, so
    // unchanged drum keys show that percussion bypasses them all.
    backing.MakeBacking(*pattern, 2, 0, 7, 0, true);
    EXPECT_EQ(backing.PitchesOf(1), (Pitches{36, 38, 42, 46, 36, 38, 42, 46, 36, 38, 42, 46, 36, 38, 42, 46}));
}

TEST(BackingSong, InstrumentsVolumesAndTempoFromThePattern)
{
    auto melody = MakeSong(kIivVi);
    auto pattern = MakePattern({{0, 90, {{1, 48}}}, {33, 80, {{1, 36}}}, {-1, 70, {{1, 36}}}}, 4, 150);
    TestBacking backing(*melody);
    backing.MakeBacking(*pattern, 0, 0, 0, 0, true);
    const CSong& song = backing.Working();
    struct Row { int track; int32_t instrument, volume; };
    // Row 0 is the melody track and row 4 a padding track, both left at 65 and 100. Rows 1 to 3
    // take their values from pattern tracks 0 to 2.
    for (const Row& r : {Row{0, 65, 100}, Row{1, 0, 90}, Row{2, 33, 80}, Row{3, -1, 70}, Row{4, 65, 100}}) {
        EXPECT_EQ(song.GetAt(r.track)->m_nInstrument, r.instrument) << r.track;
        EXPECT_EQ(song.GetAt(r.track)->m_nVolume, r.volume) << r.track;
    }
    EXPECT_EQ(song.m_nTempo, 150);
}

TEST(BackingSong, NoMelodyNoBacking)
{
    auto pattern = MakePattern({{0, 100, {{1, 48}}}});
    // Two ways of having no melody: a song without notes here, and further down one to which no
    // track was ever added. Both must come back with silent tracks.
    auto empty = MakeSong({});
    TestBacking backing(*empty);
    backing.MakeBacking(*pattern, 0, 0, 0, 0, true);
    for (int t = 0; t < backing.Working().GetSize(); ++t)
        EXPECT_EQ(backing.Working().GetAt(t)->GetNoteCount(), 0) << t;
    CSong none(120);
    TestBacking noTrack(none);
    noTrack.MakeBacking(*pattern, 0, 0, 0, 0, true);
    for (int t = 0; t < noTrack.Working().GetSize(); ++t)
        EXPECT_EQ(noTrack.Working().GetAt(t)->GetNoteCount(), 0) << t;
}

TEST(BackingSong, PatternTrackWithoutNotesEndsItsRendering)
{
    auto melody = MakeSong(kIivVi);
    // An empty track has nothing to repeat up to the song's end, so its rendering must stop by
    // itself. The next track still follows the chords: 48 plus 0, 5, 7 and 0.
    auto pattern = MakePattern({{0, 100, {}}, {0, 100, {{1, 48}}}});
    TestBacking backing(*melody);
    backing.MakeBacking(*pattern, 0, 0, 0, 0, true);  // returns
    EXPECT_EQ(backing.PitchesOf(1), Pitches{});
    EXPECT_EQ(backing.PitchesOf(2), (Pitches{48, 53, 55, 48}));
}

TEST(BackingSong, ShiftedPitchesFoldIntoTheSongsRange)
{
    // Key 11, chord I: +11 takes 90 to 101, folded to 89; key 0, chord V with threshold 7 takes
    // the second 30 to 25, folded to 37.
    auto high = MakeSong(Wholes(1, 71), 11, 0);
    auto low = MakeSong({{5, 67}, {5, 71}, {5, 74}, {5, 67}});
    auto pattern = MakePattern({{0, 100, {{3, 90}, {3, 30}}}});
    TestBacking a(*high);
    a.MakeBacking(*pattern, 0, 0, 0, 0, true);
    // 30 + 11 = 41 is already in range, so only the first note is folded and the count below is 1.
    EXPECT_EQ(a.PitchesOf(1), (Pitches{89, 41}));
    TestBacking b(*low);
    b.MakeBacking(*pattern, 0, 0, 7, 0, true);
    // 90 + 7 = 97 is the first note, which the threshold spares, but it is too high and folds to
    // 85. The second goes 30, 37, 25 and back up to 37. Both needed a range fold, hence 2.
    EXPECT_EQ(b.PitchesOf(1), (Pitches{97 - 12, 37}));
    EXPECT_EQ(a.FoldedCount(), 1);
    EXPECT_EQ(b.FoldedCount(), 2);
    for (TestBacking* backing : {&a, &b})
        EXPECT_NE(backing->Read()->Clone(), nullptr);  // the song file holds it
}

TEST(BackingSong, PatternTracksPastTheLastAreLeftOut)
{
    auto melody = MakeSong(Wholes(1));
    std::vector<PatternTrack> tracks;
    // Seventeen tracks with pitches 40 to 56, so a pitch tells which pattern track it came from.
    for (int32_t i = 0; i < 17; ++i)
        tracks.push_back({0, 100, {{1, 40 + i}}});
    auto pattern = MakePattern(tracks);
    TestBacking backing(*melody);
    backing.MakeBacking(*pattern, 0, 0, 0, 0, true);
    ASSERT_EQ(backing.Working().GetSize(), 16);
    // The last song track holds pattern track 14, whose pitch is 40 + 14 = 54. Pattern tracks 15
    // and 16 have no place to go.
    EXPECT_EQ(backing.PitchesOf(15), Pitches{54});
}
