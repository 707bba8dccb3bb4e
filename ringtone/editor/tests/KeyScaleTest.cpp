/*
 * Checks how a key is guessed from the notes of a song and how lists of keys are built. Pitches go
 * into a CSong as notes, DetectKeys looks at them for a given level, and the resulting CKeyList is
 * compared by key number through KeysOf. A key number is the pitch class of the major tonic, so 0
 * is C and 11 is B. The choice from twelve counts, the test for an ending on the relative minor
 * tonic and the fixed list of twelve keys are checked on their own.
 */
#include "SongTestUtil.h"

#include "ringtone/KeyScale.h"

#include <gtest/gtest.h>

using namespace songtest;

namespace {

std::vector<int32_t> KeysOf(const CKeyList& list)
{
    std::vector<int32_t> keys;
    for (const CKeyScale& k : list)
        keys.push_back(k.m_nKey);
    return keys;
}

// Entries must lie in 0 to 11, since they index the array with no check. A repeated class counts
// up: {6, 6} gives 2 at index 6.
std::array<int32_t, 12> CountsOf(const std::vector<int>& pitchClasses)
{
    std::array<int32_t, 12> counts{};
    for (int pc : pitchClasses)
        ++counts[size_t(pc)];
    return counts;
}

// The default length code 5 is a quarter note of 48 ticks; DetectLevel passes other codes to get
// the same pitches at other lengths. CNote::kRest may stand among the pitches to make a rest.
std::vector<CNote> Quarters(const std::vector<int32_t>& pitches, int32_t length = 5)
{
    std::vector<CNote> notes;
    for (int32_t p : pitches)
        notes.emplace_back(length, p, 0);
    return notes;
}

struct CountsCase {
    const char* name;
    std::vector<int> present;
    int32_t key;
};

class KeyFromCounts : public ::testing::TestWithParam<CountsCase> {};

TEST_P(KeyFromCounts, FirstAcceptedCandidateWins)
{
    EXPECT_EQ(DetectKeyFromCounts(CountsOf(GetParam().present)), GetParam().key);
}

// Where two candidates fit, the earlier one wins: {6, 10} holds both F sharp and B flat, and the
// expected key is 7 (G), not 5 (F). Class 4 (E) separates G flat from B: the five black keys with
// 11 give 6 without it and 11 with it. No counts at all give 0, the same answer as the white keys.
INSTANTIATE_TEST_SUITE_P(Cases, KeyFromCounts, ::testing::Values(
    CountsCase{"none", {}, 0},
    CountsCase{"whiteKeys", {0, 2, 4, 5, 7, 9, 11}, 0},
    CountsCase{"gFlatWithoutE", {1, 3, 6, 8, 10, 11}, 6},
    CountsCase{"gFlatSetWithEIsB", {1, 3, 6, 8, 10, 11, 4}, 11},
    CountsCase{"fiveBlackKeysWithEIsB", {1, 3, 6, 8, 10, 4}, 11},
    CountsCase{"fiveBlackKeysWithoutEIsDFlat", {1, 3, 6, 8, 10}, 1},
    CountsCase{"eBeforeAFlat", {1, 3, 6, 8, 10, 4, 0}, 11},
    CountsCase{"fourSharps", {1, 3, 6, 8}, 4},
    CountsCase{"fourFlats", {1, 3, 8, 10}, 8},
    CountsCase{"threeSharps", {1, 6, 8}, 9},
    CountsCase{"threeFlats", {3, 8, 10}, 3},
    CountsCase{"twoSharps", {1, 6}, 2},
    CountsCase{"twoFlats", {3, 10}, 10},
    CountsCase{"gBeforeF", {6, 10}, 7},
    CountsCase{"oneSharp", {6}, 7},
    CountsCase{"oneFlat", {10}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
    const char* name;
    std::vector<int32_t> scale;  // the major scale, written out by hand
    std::vector<int32_t> keys;
};

class DetectedList : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DetectedList, AddsOneAccidentalMore)
{
    CSong song(120);
    AddTrack(song, Quarters(GetParam().scale));
    for (int level : {0, 1, 2}) {
        // DetectKeys appends, so each level needs a fresh list.
        CKeyList list;
        DetectKeys(song, level, list);
        EXPECT_EQ(KeysOf(list), GetParam().keys) << "level " << level;
    }
}

// The second key has one more sharp or flat than the detected one. On the sharp side it lies 7
// semitones up modulo 12, so D (2) is followed by 9; on the flat side 5 up, so B flat (10) is
// followed by 3. C goes to the flat side and is followed by F. G flat and B end their rows and
// stand alone.
INSTANTIATE_TEST_SUITE_P(Keys, DetectedList, ::testing::Values(
    ScaleCase{"C", {60, 62, 64, 65, 67, 69, 71}, {0, 5}},
    ScaleCase{"F", {65, 67, 69, 70, 72, 74, 76}, {5, 10}},
    ScaleCase{"Bb", {58, 60, 62, 63, 65, 67, 69}, {10, 3}},
    ScaleCase{"Eb", {63, 65, 67, 68, 70, 72, 74}, {3, 8}},
    ScaleCase{"Ab", {56, 58, 60, 61, 63, 65, 67}, {8, 1}},
    ScaleCase{"Db", {61, 63, 65, 66, 68, 70, 72}, {1, 6}},
    ScaleCase{"Gb", {54, 56, 58, 59, 61, 63, 65}, {6}},
    ScaleCase{"G", {67, 69, 71, 72, 74, 76, 78}, {7, 2}},
    ScaleCase{"D", {62, 64, 66, 67, 69, 71, 73}, {2, 9}},
    ScaleCase{"A", {57, 59, 61, 62, 64, 66, 68}, {9, 4}},
    ScaleCase{"E", {64, 66, 68, 69, 71, 73, 75}, {4, 11}},
    ScaleCase{"B", {59, 61, 63, 64, 66, 68, 70}, {11}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelCase {
    const char* name;
    int32_t length;
    int level;
    std::vector<int32_t> keys;
};

class DetectLevel : public ::testing::TestWithParam<LevelCase> {};

// A D major scale: counted, it gives D, A; not counted, C, F.
TEST_P(DetectLevel, FiltersByLengthCode)
{
    CSong song(120);
    AddTrack(song, Quarters({62, 64, 66, 67, 69, 71, 73}, GetParam().length));
    CKeyList list;
    DetectKeys(song, GetParam().level, list);
    EXPECT_EQ(KeysOf(list), GetParam().keys);
}

// Level 0 takes codes 6 and 7 but not 9, level 1 takes 0 and 5 but not 6 or 7, and level 2 takes 7
// and 9. An unknown level such as 3 counts nothing, even quarters, and so gives {0, 5}.
INSTANTIATE_TEST_SUITE_P(Cases, DetectLevel, ::testing::Values(
    LevelCase{"eighthsAtLevel0", 7, 0, {2, 9}},
    LevelCase{"eighthsAtLevel1", 7, 1, {0, 5}},
    LevelCase{"eighthsAtLevel2", 7, 2, {2, 9}},
    LevelCase{"dottedEighthAtLevel0", 6, 0, {2, 9}},
    LevelCase{"dottedEighthAtLevel1", 6, 1, {0, 5}},
    LevelCase{"quartersAtLevel1", 5, 1, {2, 9}},
    LevelCase{"dottedWholeAtLevel1", 0, 1, {2, 9}},
    LevelCase{"sixteenthsAtLevel0", 9, 0, {0, 5}},
    LevelCase{"sixteenthsAtLevel2", 9, 2, {2, 9}},
    LevelCase{"unknownLevel", 5, 3, {0, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectKeys, ReadsOnlyTheFirstTrack)
{
    CSong noTrack(120);
    CSong emptyFirst(120);
    AddTrack(emptyFirst, {});
    AddTrack(emptyFirst, Quarters({62, 64, 66, 67, 69, 71, 73}));
    CSong restsOnly(120);
    AddTrack(restsOnly, Quarters({CNote::kRest, CNote::kRest}));
    // Nothing is counted in these three songs, so key 0 and its follower 5 come back. The D major
    // scale in the second track would give {2, 9} if it were read.
    for (const CSong* song : {&noTrack, &emptyFirst, &restsOnly}) {
        CKeyList list;
        DetectKeys(*song, 2, list);
        EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{0, 5}));
    }
}

TEST(DetectKeys, CountsNotesNotDuration)
{
    // One F# against a long F: F# still counts, the signature of G fits.
    CSong song(120);
    AddTrack(song, {CNote(0, 65, 0), CNote(9, 66, 0)});
    CKeyList list;
    // Level 2 is needed, as level 0 would skip the sixteenth. Class 6 is then present although it
    // lasts 12 ticks against 288, and that gives 7 followed by 2.
    DetectKeys(song, 2, list);
    EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{7, 2}));
}

TEST(DetectKeys, AppendsToTheList)
{
    CSong song(120);
    CKeyList list{CKeyScale::Of(9)};
    DetectKeys(song, 0, list);
    EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{9, 0, 5}));
}

struct MinorEndCase {
    const char* name;
    std::vector<CNote> notes;
    int32_t key;
    bool expected;
};

class RelativeMinorEnd : public ::testing::TestWithParam<MinorEndCase> {};

TEST_P(RelativeMinorEnd, LastSoundingNote)
{
    CSong song(120);
    AddTrack(song, GetParam().notes);
    EXPECT_EQ(EndsOnRelativeMinorTonic(song, GetParam().key), GetParam().expected);
}

// The tonic sought is (key + 9) % 12 in whatever octave: for key 7 that is 4, and 40 % 12 is 4.
// For key 11 the sum 20 wraps to 8, so 56 matches and 45, class 9, does not. Trailing rests are
// passed over, and a track without a sounding note gives false.
INSTANTIATE_TEST_SUITE_P(Cases, RelativeMinorEnd, ::testing::Values(
    MinorEndCase{"endsOnA", Quarters({60, 64, 69}), 0, true},
    MinorEndCase{"restsAfterA", Quarters({60, 69, CNote::kRest, CNote::kRest}), 0, true},
    MinorEndCase{"endsOnC", Quarters({69, 60}), 0, false},
    MinorEndCase{"lowAInG", Quarters({40}), 7, true},
    MinorEndCase{"aBelowKeyWraps", Quarters({45}), 11, false},
    MinorEndCase{"gSharpInB", Quarters({56}), 11, true},
    MinorEndCase{"restsOnly", Quarters({CNote::kRest}), 0, false},
    MinorEndCase{"empty", {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndsOnRelativeMinorTonic, NoTrack)
{
    CSong song(120);
    EXPECT_FALSE(EndsOnRelativeMinorTonic(song, 0));
}

TEST(GetAllKeys, TwelveKeysInOrderWithTheirTexts)
{
    struct Row { unsigned id; const char* text; };
    // The name ids do not follow key order: keys 9 to 11 have 12646 to 12648, between C at 12645
    // and D flat at 12651, so an id can't be computed as a base plus the key.
    const Row rows[12] = {
        {12645, "C  /  Am"}, {12651, "Db /  Bbm"}, {12652, "D  /  Bm"}, {12653, "Eb /  Cm"},
        {12654, "E  /  C#m"}, {12655, "F  /  Dm"}, {12656, "Gb /  Ebm"}, {12657, "G  /  Em"},
        {12658, "Ab /  Fm"}, {12646, "A  /  F#m"}, {12647, "Bb /  Gm"}, {12648, "B  /  G#m"},
    };
    // Unlike DetectKeys, GetAllKeys replaces what the list held; this entry must be gone for the
    // size to be 12.
    CKeyList list{CKeyScale::Of(3)};
    GetAllKeys(list);
    ASSERT_EQ(list.size(), 12u);
    for (int32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(list[size_t(k)].m_nKey, k);
        EXPECT_EQ(list[size_t(k)].m_nNameId, rows[k].id) << k;
        EXPECT_STREQ(list[size_t(k)].m_pszText, rows[k].text) << k;
    }
}

} // namespace
