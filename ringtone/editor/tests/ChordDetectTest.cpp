#include "SongTestUtil.h"

#include <gtest/gtest.h>

#include <map>

using namespace songtest;

inline void PrintTo(const CChordEntry& e, std::ostream* os)
{
    *os << "{" << e.m_bUserSet << ", " << e.m_nCode << "}";
}

namespace {

struct RuleCase {
    const char* name;
    std::map<int, int32_t> weights;  // relative pitch class -> ticks
    int32_t code;
};

class ChordRule : public ::testing::TestWithParam<RuleCase> {
protected:
    static void Weights(const RuleCase& c, int32_t (&w)[12])
    {
        std::fill(std::begin(w), std::end(w), 0);
        for (const auto& [pc, ticks] : c.weights)
            w[pc] = ticks;
    }
};

class MajorChordRule : public ChordRule {};
class MinorChordRule : public ChordRule {};

TEST_P(MajorChordRule, FirstMatchWins)
{
    int32_t w[12];
    Weights(GetParam(), w);
    EXPECT_EQ(CChordProgression::MajorRule(w), GetParam().code);
}

TEST_P(MinorChordRule, FirstMatchWins)
{
    int32_t w[12];
    Weights(GetParam(), w);
    EXPECT_EQ(CChordProgression::MinorRule(w), GetParam().code);
}

// Each row reaches its step with every earlier step failing; where a later step would give
// another code, the row shows that the step itself decided.
INSTANTIATE_TEST_SUITE_P(Steps, MajorChordRule, ::testing::Values(
    RuleCase{"s1TriadOverMediant", {{0, 48}, {4, 48}, {7, 48}}, 0},
    RuleCase{"s1RefusedByNeighbour", {{0, 48}, {4, 48}, {7, 48}, {11, 72}, {2, 48}}, 7},
    RuleCase{"s2SkipLetsSixthDecide", {{0, 48}, {9, 60}}, 5},
    RuleCase{"s3TonicOverSixth", {{0, 100}, {9, 60}}, 0},
    RuleCase{"s3DominantShareRefuses", {{0, 100}, {5, 40}, {7, 80}}, 4},
    RuleCase{"s4Subdominant", {{5, 132}, {9, 96}}, 5},
    RuleCase{"s4SixthTooLong", {{9, 100}}, 9},
    RuleCase{"s5DominantTriad", {{2, 48}, {7, 48}, {11, 48}}, 7},
    RuleCase{"s5LongDominant", {{7, 100}}, 7},
    RuleCase{"s6Submediant", {{9, 100}, {2, 40}}, 9},
    RuleCase{"s7Supertonic", {{2, 100}}, 2},
    RuleCase{"s8Mediant", {{4, 100}, {11, 72}}, 4},
    RuleCase{"s9Nothing", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Steps, MinorChordRule, ::testing::Values(
    RuleCase{"s1TonicTriad", {{9, 48}, {0, 48}, {4, 100}}, 12},
    RuleCase{"s2TonicOverLeadingNote", {{9, 100}, {8, 60}}, 12},
    RuleCase{"s2SkippedShortTonic", {{9, 48}, {8, 60}}, 19},
    RuleCase{"s3SubdominantPair", {{2, 48}, {5, 48}}, 17},
    RuleCase{"s3LongSubdominant", {{5, 100}, {0, 60}}, 17},
    RuleCase{"s3RefusedByThird", {{5, 100}, {0, 72}}, 12},
    RuleCase{"s4DominantTriad", {{4, 48}, {7, 48}, {11, 48}}, 19},
    RuleCase{"s5Nothing", {}, 12}),
    [](const auto& info) { return std::string(info.param.name); });

struct DetectCase {
    const char* name;
    int32_t key, mode, firstBeat;
    std::vector<CNote> notes;
    CChordProgression expected;
};

class ChordDetect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(ChordDetect, OneEntryPerBar)
{
    const auto& c = GetParam();
    CSong song(120);
    AddTrack(song, c.notes);
    song.SetTimeSignature(4, 4, c.firstBeat);
    song.SetKey(c.mode, c.key);
    song.m_chords = {{1, 11}};  // detection alone ignores the song's own entries
    CChordProgression chords{{1, 3}};
    chords.Detect(song);
    EXPECT_EQ(chords, c.expected);
}

const CNote kWholeC(1, 60, 0);

INSTANTIATE_TEST_SUITE_P(Cases, ChordDetect, ::testing::Values(
    // w0 = 192 + 48 + 96 = 336: the tonic test fails on w4 = 0, the next one gives I.
    DetectCase{"wholeC", 0, 0, 0, {kWholeC}, {{0, 0}}},
    // w5 = 84 + 48 = 132, w9 = 96.
    DetectCase{"quartersFAFA", 0, 0, 0, {CNote(5, 65, 0), CNote(5, 69, 0), CNote(5, 65, 0), CNote(5, 69, 0)}, {{0, 5}}},
    DetectCase{"relativeToKey", 2, 0, 0, {CNote(5, 67, 0), CNote(5, 71, 0), CNote(5, 67, 0), CNote(5, 71, 0)}, {{0, 5}}},
    DetectCase{"threeBars", 0, 0, 0,
               {kWholeC, CNote(5, 65, 0), CNote(5, 69, 0), CNote(5, 65, 0), CNote(5, 69, 0),
                CNote(5, 67, 0), CNote(5, 71, 0), CNote(5, 74, 0), CNote(5, 67, 0)},
               {{0, 0}, {0, 5}, {0, 7}}},
    // A rest opens the bar: w9 = 96 (no bonus), w2 = 48 gives IV; a bonus on A would give VIm.
    DetectCase{"restOpensBar", 0, 0, 0, {CNote(5, -1, 0), CNote(3, 69, 0), CNote(5, 62, 0)}, {{0, 5}}},
    // A triplet quarter D opening the bar: w2 = 32 + 8 + 16 = 56, above a quarter: IIm.
    DetectCase{"tripletOpensBar", 0, 0, 0, {CNote(5, 62, CNote::attrTriplet)}, {{0, 2}}},
    // The first note's extra three quarters of its length decide these bars; weighed like the
    // others they give the chord after the colon.
    // w2 = 96 + 72 = 168, w4 = w7 = 48: w2 + w7 + w11 > 144 gives V (IIm).
    DetectCase{"firstHalfTipsToDominant", 0, 0, 0, {CNote(3, 62, 0), CNote(5, 64, 0), CNote(5, 67, 0)}, {{0, 7}}},
    // w2 = 72 + 54 = 126, w7 = 24: w2 + w7 + w11 = 150 > 144 gives V; with half the length
    // added instead of three quarters w2 = 108 falls short of it and gives IIm.
    DetectCase{"firstDottedQuarterTipsToDominant", 0, 0, 0, {CNote(4, 62, 0), CNote(7, 67, 0), CNote(3, -1, 0)},
               {{0, 7}}},
    // Each bar's first note carries it, the second bar's too.
    DetectCase{"secondBarsFirstNote", 0, 0, 0, {kWholeC, CNote(3, 62, 0), CNote(5, 64, 0), CNote(5, 67, 0)},
               {{0, 0}, {0, 7}}},
    // A minor: w5 = 168 > a half keeps Im out, IVm (Im).
    DetectCase{"minorFirstHalfTipsToSubdominant", 0, 1, 0, {CNote(3, 65, 0), CNote(5, 69, 0), CNote(5, 69, 0)},
               {{0, 17}}},
    // A minor: w0 = 84 reaches a dotted quarter, so IVm is refused and Im stays (IVm).
    DetectCase{"minorFirstQuarterKeepsTheTonic", 0, 1, 0, {CNote(5, 72, 0), CNote(5, 69, 0), CNote(3, 74, 0)},
               {{0, 12}}},
    DetectCase{"pickUpAddsNothing", 0, 0, 48, {CNote(5, 69, 0), kWholeC}, {{0, 0}}},
    DetectCase{"onlyPickUp", 0, 0, 96, {CNote(5, 69, 0)}, {}},
    DetectCase{"minorWholeA", 0, 1, 0, {CNote(1, 69, 0)}, {{0, 12}}},
        // D minor: G gives w2 = 132, B flat w5 = 96.
    DetectCase{"minorSubdominantInDMinor", 5, 1, 0, {CNote(5, 67, 0), CNote(5, 67, 0), CNote(3, 70, 0)}, {{0, 17}}},
    DetectCase{"empty", 0, 0, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChordDetect, NoTrack)
{
    CSong song(120);
    CChordProgression chords{{0, 5}};
    chords.Detect(song);
    EXPECT_TRUE(chords.empty());
}

struct UserCase {
    const char* name;
    CChordProgression own;
    CChordProgression expected;
};

class UserChords : public ::testing::TestWithParam<UserCase> {};

// Two detected bars: I, IV.
TEST_P(UserChords, LaidOverDetectedBars)
{
    CSong song(120);
    AddTrack(song, {kWholeC, CNote(5, 65, 0), CNote(5, 69, 0), CNote(5, 65, 0), CNote(5, 69, 0)});
    song.m_chords = GetParam().own;
    CChordProgression built{{1, 3}, {1, 3}, {1, 3}};
    built.BuildWithUserChords(song);
    EXPECT_EQ(built, GetParam().expected);
    EXPECT_EQ(CChordProgression(song), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserChords, ::testing::Values(
    UserCase{"none", {}, {{0, 0}, {0, 5}}},
    UserCase{"userSetKept", {{1, 7}, {0, 9}}, {{1, 7}, {0, 5}}},
    UserCase{"beyondDetectedIgnored", {{0, 0}, {0, 0}, {1, 2}}, {{0, 0}, {0, 5}}},
    UserCase{"shortOwnList", {{0, 9}}, {{0, 0}, {0, 5}}},
    UserCase{"unstorableCodeNotTaken", {{1, 24}, {1, -1}}, {{0, 0}, {0, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserChords, NoTrackGivesNothing)
{
    CSong song(120);
    song.m_chords = {{1, 7}};
    EXPECT_TRUE(CChordProgression(song).empty());
}

} // namespace
