/*
 * Checks single tracks: bar numbers, triplet groups, selection, inserting, cutting and
 * transforming notes, and the storage behind loaded notes. Tracks are built inside a song because
 * bar numbers depend on its signature and first beat. Lengths are codes in which a larger number
 * means a shorter note: 1 fills a 4/4 bar, 3 is half of that and 5 a quarter. Pitch -1 is a rest.
 * Notes change hands through unique_ptr, so several tests compare addresses to see that the same
 * objects were moved.
 */
#include "SongTestUtil.h"

#include <gtest/gtest.h>

#include <set>

using namespace songtest;

namespace {

// The triplet bit, which the Transform cases toggle as 16.
constexpr int32_t T = CNote::attrTriplet;

struct BarCase {
    const char* name;
    int32_t numerator, denominator, firstBeat;
    std::vector<CNote> notes;
    std::vector<int32_t> bars;
};

class BarNumbering : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarNumbering, FollowsSignatureAndPickUp)
{
    const auto& c = GetParam();
    CSong song(120);
    CTrack* track = AddTrack(song, c.notes);
    // The notes are already in the track at this point, so rows with another signature or a
    // pick-up pass only if this call renumbers existing tracks.
    song.SetTimeSignature(c.numerator, c.denominator, c.firstBeat);
    EXPECT_EQ(BarsOf(*track), c.bars);
}

// A note belongs to the bar in which it ends, and one that ends exactly on a boundary counts to
// the earlier bar. This fits (end - firstBeat - 1) / bar length, with -1 for the pick-up. In
// pickUpThenBars the bar is 96 ticks: the half ends at 120, and (120 - 24 - 1) / 96 is 0; the next
// quarter ends at 168 and gives 1. A triplet quarter lasts 32 ticks, so three of them and a half
// fill 192.
INSTANTIATE_TEST_SUITE_P(Cases, BarNumbering, ::testing::Values(
    BarCase{"quarters44", 4, 4, 0, Repeat(CNote(5, 60, 0), 5), {0, 0, 0, 0, 1}},
    BarCase{"pickUpQuarter", 4, 4, 48, Repeat(CNote(5, 60, 0), 2), {-1, 0}},
    BarCase{"halfEndsBeyondPickUp", 4, 4, 48, {CNote(3, 60, 0), CNote(5, 60, 0)}, {0, 0}},
    BarCase{"pickUpBetweenNotes", 4, 4, 50, Repeat(CNote(5, 60, 0), 3), {-1, 0, 0}},
    BarCase{"twoPickUpNotes", 4, 4, 96, Repeat(CNote(5, -1, 0), 6), {-1, -1, 0, 0, 0, 0}},
    BarCase{"halfOpensNextBar", 4, 4, 0, {CNote(2, 60, 0), CNote(3, 60, 0)}, {0, 1}},
    BarCase{"threeFour", 3, 4, 0, Repeat(CNote(5, 60, 0), 4), {0, 0, 0, 1}},
    BarCase{"twelveEight", 12, 8, 0, Repeat(CNote(5, 60, 0), 7), {0, 0, 0, 0, 0, 0, 1}},
    BarCase{"tripletsFillBar", 4, 4, 0,
            {CNote(5, 60, T), CNote(5, 62, T), CNote(5, 64, T), CNote(3, 60, 0), CNote(5, 60, 0)},
            {0, 0, 0, 0, 1}},
    BarCase{"pickUpThenBars", 2, 4, 24,
            {CNote(7, 60, 0), CNote(3, 60, 0), CNote(5, 60, 0), CNote(5, 60, 0), CNote(7, 60, 0)},
            {-1, 0, 1, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The range runs from first up to but not including end. With toggle false the marks already
// present are put in order; with toggle true the range is marked or unmarked.
struct TripletCase {
    const char* name;
    std::vector<CNote> notes;
    int first, end;
    bool toggle;
    std::vector<CNote> expected;
};

class Triplets : public ::testing::TestWithParam<TripletCase> {};

TEST_P(Triplets, GroupsOfThree)
{
    const auto& c = GetParam();
    CSong song(120);
    CTrack* track = AddTrack(song, c.notes);
    track->ApplyTriplets(c.first, c.end, c.toggle);
    EXPECT_EQ(WithoutBars(NotesOf(*track)), c.expected);
}

// Groups of three start at the first marked note, and that note decides: the other two take its
// length and mark and lose their other bits, so lengths 7, 5, 3 become 7, 7, 7. A rest takes the
// first note's pitch, a pitched note keeps its own, and a leading rest silences both. A group cut
// short by the range or the track loses its mark, while notes outside the range stay as they are.
INSTANTIATE_TEST_SUITE_P(Cases, Triplets, ::testing::Values(
    TripletCase{"fourMarkedFourthLosesBit",
                {CNote(5, 60, T), CNote(5, 62, T), CNote(5, 64, T), CNote(5, 65, T)}, 0, 4, false,
                {CNote(5, 60, T), CNote(5, 62, T), CNote(5, 64, T), CNote(5, 65, 0)}},
    TripletCase{"membersTakeLengthAndMark",
                {CNote(7, 60, T), CNote(5, 62, 1), CNote(3, 64, 0), CNote(5, 65, 0)}, 0, 4, false,
                {CNote(7, 60, T), CNote(7, 62, T), CNote(7, 64, T), CNote(5, 65, 0)}},
    TripletCase{"restMemberTakesGroupPitch",
                {CNote(5, 60, T), CNote(5, -1, 0), CNote(5, 67, 0)}, 0, 3, false,
                {CNote(5, 60, T), CNote(5, 60, T), CNote(5, 67, T)}},
    TripletCase{"restGroupSilencesMembers",
                {CNote(9, -1, T), CNote(5, 62, 0), CNote(5, 64, T)}, 0, 3, false,
                {CNote(9, -1, T), CNote(9, -1, T), CNote(9, -1, T)}},
    TripletCase{"unmarkedNotesBeforeGroupUntouched",
                {CNote(5, 60, 2), CNote(5, 62, T), CNote(7, 64, 0), CNote(3, 65, 0)}, 0, 4, false,
                {CNote(5, 60, 2), CNote(5, 62, T), CNote(5, 64, T), CNote(5, 65, T)}},
    TripletCase{"incompleteGroupAtEnd",
                {CNote(5, 60, T), CNote(5, 62, 0)}, 0, 2, false,
                {CNote(5, 60, 0), CNote(5, 62, 0)}},
    TripletCase{"rangeEndCutsGroup",
                {CNote(5, 60, T), CNote(5, 62, T), CNote(5, 64, T)}, 0, 2, false,
                {CNote(5, 60, 0), CNote(5, 62, 0), CNote(5, 64, T)}},
    TripletCase{"toggleMarksAndClearsOtherMarks",
                {CNote(5, 60, 1), CNote(5, 62, 4), CNote(5, 64, 0)}, 0, 3, true,
                {CNote(5, 60, T), CNote(5, 62, T), CNote(5, 64, T)}},
    TripletCase{"toggleUnmarksGroup",
                {CNote(5, 60, T), CNote(5, 62, T), CNote(5, 64, T)}, 0, 3, true,
                {CNote(5, 60, 0), CNote(5, 62, 0), CNote(5, 64, 0)}},
    TripletCase{"toggleInsideRangeOnly",
                {CNote(5, 60, 0), CNote(5, 62, 0), CNote(5, 64, 0), CNote(5, 65, 0), CNote(5, 67, 0)}, 1, 4, true,
                {CNote(5, 60, 0), CNote(5, 62, T), CNote(5, 64, T), CNote(5, 65, T), CNote(5, 67, 0)}},
    TripletCase{"rangeClampedToTrack",
                {CNote(5, 60, 0), CNote(5, 62, 0), CNote(5, 64, 0)}, -5, 99, true,
                {CNote(5, 60, T), CNote(5, 62, T), CNote(5, 64, T)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first pair prepares a selection, the second is the call under test, and the third is the
// outcome.
struct SelectionCase {
    const char* name;
    int notes;
    int cursor0, end0;
    int cursor, end;
    int expectCursor, expectEnd;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, ClampsAndKeepsOtherEnd)
{
    const auto& c = GetParam();
    CSong song(120);
    CTrack* track = AddTrack(song, Repeat(CNote(5, 60, 0), c.notes));
    track->SetSelection(c.cursor0, c.end0);
    track->SetSelection(c.cursor, c.end);
    EXPECT_EQ(track->m_nCursor, c.expectCursor);
    EXPECT_EQ(track->m_nSelEnd, c.expectEnd);
}

// An end of -1 leaves that end where it was, so (3, -1) after (5, 8) gives 3 and 8, whereas a
// negative cursor goes to 0. Positions run from 0 to the note count inclusive: 9 in a track of
// four notes becomes 4, behind the last note.
INSTANTIATE_TEST_SUITE_P(Cases, Selection, ::testing::Values(
    SelectionCase{"moveCursorOnly", 10, 5, 8, 3, -1, 3, 8},
    SelectionCase{"bothEnds", 10, 0, 0, 2, 7, 2, 7},
    SelectionCase{"cursorClampedHigh", 4, 0, 0, 9, 1, 4, 1},
    SelectionCase{"cursorClampedLow", 4, 2, 2, -3, 3, 0, 3},
    SelectionCase{"endClamped", 4, 0, 0, 1, 40, 1, 4},
    SelectionCase{"emptyTrack", 0, 0, 0, 5, 5, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Track, SelectionRangeIsOrdered)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Repeat(CNote(), 10));
    track->SetSelection(8, 5);
    // The two ends are stored unsorted, as cursorClampedHigh shows with 4 and 1. These getters
    // sort them, and the larger one is exclusive, so 8 - 5 = 3 notes are selected.
    EXPECT_EQ(track->GetSelStart(), 5);
    EXPECT_EQ(track->GetSelEnd(), 8);
    EXPECT_EQ(track->GetSelCount(), 3);
}

TEST(Track, FullTrackRefusesInsertAndCallerKeepsNote)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Repeat(CNote(5, 60, 0), CTrack::kMaxNotes));
    auto note = std::make_unique<CNote>(3, 70, 0);
    // The pointer goes in by reference, and a refusal must leave the note in it.
    EXPECT_EQ(track->InsertNote(note), -1);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(track->GetNoteCount(), CTrack::kMaxNotes);
}

TEST(Track, InsertNoteAtCursorKeepsCursor)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Repeat(CNote(5, 60, 0), 3));
    track->SetSelection(1, 1);
    auto note = std::make_unique<CNote>(3, 70, 0);
    EXPECT_EQ(track->InsertNote(note), 1);
    EXPECT_EQ(note, nullptr);
    EXPECT_EQ(track->GetNote(1)->m_nPitch, 70);
    // Unlike AddNote and InsertNotes, InsertNote leaves the cursor in front of the new note. The
    // inserted half moves the end of the last quarter to 48 + 96 + 48 + 48 = 240, hence bar 1.
    EXPECT_EQ(track->m_nCursor, 1);
    EXPECT_EQ(BarsOf(*track), (std::vector<int32_t>{0, 0, 0, 1}));
}

TEST(Track, InsertNotesDropsExcessFromEnd)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Repeat(CNote(5, 60, 0), CTrack::kMaxNotes - 2));
    track->SetSelection(1, 1);
    CNoteArray notes;
    for (int32_t p : {40, 41, 42, 43})
        notes.push_back(std::make_unique<CNote>(7, p, 0));
    // Two places are free, so 40 and 41 go in while 42 and 43 are dropped. The array comes back
    // empty even so, and the cursor moves from 1 to 1 + 2 = 3.
    EXPECT_EQ(track->InsertNotes(notes), 2);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(track->GetNoteCount(), CTrack::kMaxNotes);
    EXPECT_EQ(track->GetNote(1)->m_nPitch, 40);
    EXPECT_EQ(track->GetNote(2)->m_nPitch, 41);
    EXPECT_EQ(track->m_nCursor, 3);
    EXPECT_EQ(track->m_nSelEnd, 3);
}

TEST(Track, CutSelectionMovesNotesOut)
{
    CSong song(120);
    CTrack* track = AddTrack(song, {CNote(5, 60, 0), CNote(5, 62, 0), CNote(5, 64, 0), CNote(1, 65, 0)});
    // Given backwards, this still selects notes 1 and 2, and out receives them in track order.
    track->SetSelection(3, 1);
    const CNote* second = track->GetNote(1);
    CNoteArray out;
    ASSERT_TRUE(track->CutSelection(out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].get(), second);
    EXPECT_EQ(out[1]->m_nPitch, 64);
    EXPECT_EQ(WithoutBars(NotesOf(*track)), (std::vector<CNote>{CNote(5, 60, 0), CNote(1, 65, 0)}));
    EXPECT_EQ(track->m_nCursor, 1);
    EXPECT_EQ(track->m_nSelEnd, 1);
    // The whole note now ends at 48 + 192 = 240, beyond the first bar of 192 ticks.
    EXPECT_EQ(BarsOf(*track), (std::vector<int32_t>{0, 1}));
    // The cut left nothing selected, so there is nothing more to take.
    EXPECT_FALSE(track->CutSelection(out));
}

// The field can is the expected answer of CanTransformSelection, result that of
// TransformSelection. They may differ: the first tells whether something would change, the second
// whether there was a selection to replace. In pitchOutOfRangeEverywhere they are false and true.
struct TransformCase {
    const char* name;
    std::vector<CNote> notes;
    int cursor, end;
    // The toggles value is a mask of attribute bits. Bits 4 and 8 exclude each other: toggling 4
    // on a note with 8 leaves 4, and toggling both on a bare note leaves 8. Bit 2 is not set on a
    // rest.
    int pitchDelta, lengthDelta, toggles;
    // With nothing selected, this is true for the triplet bit if three notes follow the cursor,
    // although TransformSelection then returns false and changes nothing.
    bool can;
    bool result;
    std::vector<CNote> expected;
};

class Transform : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Transform, ChangesCopiesAndHandsBackOriginals)
{
    const auto& c = GetParam();
    CSong song(120);
    CTrack* track = AddTrack(song, c.notes);
    track->SetSelection(c.cursor, c.end);
    EXPECT_EQ(track->CanTransformSelection(c.pitchDelta, c.lengthDelta, c.toggles), c.can);
    // Addresses taken before the call show that the original objects come back in out, in order,
    // while the track gets new ones.
    std::vector<const CNote*> before;
    for (int i = track->GetSelStart(); i < track->GetSelEnd(); ++i)
        before.push_back(track->GetNote(i));
    CNoteArray out;
    EXPECT_EQ(track->TransformSelection(c.pitchDelta, c.lengthDelta, c.toggles, out), c.result);
    EXPECT_EQ(WithoutBars(NotesOf(*track)), c.expected);
    ASSERT_EQ(out.size(), before.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].get(), before[i]);
        // The originals must also keep their old values, so the change has to be made on the
        // copies. The start index is read after the call, which works because the selection start
        // has not moved.
        EXPECT_EQ(WithoutBars({*out[i]})[0], c.notes[size_t(track->GetSelStart()) + i]);
    }
}

// A pitch with room to move, a rest, and a pitch one below the upper limit of 96.
const std::vector<CNote> kThree = {CNote(5, 60, 0), CNote(5, -1, 0), CNote(5, 95, 0)};

// A change that would leave the range is skipped for that note, not clamped: with +2, pitch 60
// becomes 62 but 95 stays, as 97 is too high. A positive length delta means longer and is
// subtracted from the code: 5 with +1 becomes 4. With -2, code 9 becomes 11, while 11 stays
// because 13 does not exist.
INSTANTIATE_TEST_SUITE_P(Cases, Transform, ::testing::Values(
    TransformCase{"pitchUpSkipsRestAndLimit", kThree, 0, 3, 2, 0, 0, true, true,
                  {CNote(5, 62, 0), CNote(5, -1, 0), CNote(5, 95, 0)}},
    TransformCase{"pitchOutOfRangeEverywhere", {CNote(5, 96, 0), CNote(5, -1, 0)}, 0, 2, 1, 0, 0, false, true,
                  {CNote(5, 96, 0), CNote(5, -1, 0)}},
    TransformCase{"longerByOne", kThree, 0, 2, 0, 1, 0, true, true,
                  {CNote(4, 60, 0), CNote(4, -1, 0), CNote(5, 95, 0)}},
    TransformCase{"lengthOutOfRange", {CNote(0, 60, 0)}, 0, 1, 0, 1, 0, false, true, {CNote(0, 60, 0)}},
    TransformCase{"shorterPastLimitRefused", {CNote(11, 60, 0), CNote(9, 60, 0)}, 0, 2, 0, -2, 0, true, true,
                  {CNote(11, 60, 0), CNote(11, 60, 0)}},
    TransformCase{"tieToggle", {CNote(5, 60, 4), CNote(5, 62, 8)}, 0, 2, 0, 0, 4, true, true,
                  {CNote(5, 60, 0), CNote(5, 62, 4)}},
    TransformCase{"tieThenSlurKeepsSlur", {CNote(5, 60, 0)}, 0, 1, 0, 0, 4 | 8, true, true, {CNote(5, 60, 8)}},
    TransformCase{"staccatoNotOnRest", {CNote(5, -1, 0), CNote(5, 60, 0)}, 0, 2, 0, 0, 2, true, true,
                  {CNote(5, -1, 0), CNote(5, 60, 2)}},
    TransformCase{"marksNeedSelection", kThree, 1, 1, 0, 0, 1, false, false, kThree},
    TransformCase{"tripletToggleGroups", {CNote(5, 60, 0), CNote(7, -1, 0), CNote(3, 64, 0), CNote(5, 65, 0)},
                  0, 3, 0, 0, 16, true, true,
                  {CNote(5, 60, T), CNote(5, 60, T), CNote(5, 64, T), CNote(5, 65, 0)}},
    // The incomplete group drops its marks but keeps what its member took over.
    TransformCase{"tripletNeedsThree", kThree, 0, 2, 0, 0, 16, false, true,
                  {CNote(5, 60, 0), CNote(5, 60, 0), CNote(5, 95, 0)}},
    TransformCase{"tripletThreeAfterCursor", kThree, 0, 0, 0, 0, 16, true, false, kThree},
    TransformCase{"tripletTwoAfterCursor", kThree, 1, 1, 0, 0, 16, false, false, kThree},
    TransformCase{"nothingAsked", kThree, 0, 3, 0, 0, 0, false, true, kThree}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Track, AllRests)
{
    CSong song(120);
    // A track without notes counts as all rests, and so does one of default-built notes.
    EXPECT_TRUE(AddTrack(song, {})->IsAllRests());
    EXPECT_TRUE(AddTrack(song, Repeat(CNote(), 3))->IsAllRests());
    EXPECT_FALSE(AddTrack(song, {CNote(), CNote(5, 60, 0)})->IsAllRests());
}

TEST(Track, ByteSizeCountsFourExtraNotes)
{
    CSong song(120);
    // Sixteen bytes per note, with four added to the count: (0 + 4) * 16 = 64 and (10 + 4) * 16 =
    // 224.
    EXPECT_EQ(AddTrack(song, {})->GetByteSize(), 64);
    EXPECT_EQ(AddTrack(song, Repeat(CNote(), 10))->GetByteSize(), 224);
}

TEST(Track, ConstructorClampsVolumeAndInstrument)
{
    CSong song(120);
    // The numbers are instrument, then volume. Volume is held to 0..127 but instrument to -2..127,
    // so -5 becomes -2 and not 0.
    const CTrack loud(&song, 200, 300, {});
    EXPECT_EQ(loud.m_nVolume, 127);
    EXPECT_EQ(loud.m_nInstrument, 127);
    const CTrack quiet(&song, -9, -5, {});
    EXPECT_EQ(quiet.m_nVolume, 0);
    EXPECT_EQ(quiet.m_nInstrument, -2);
}

// Notes of loaded tracks share storage: deleting some and making others must neither disturb
// the notes that stay nor hand one place out twice.
TEST(Track, NotesStayWholeWhileOthersAreDeletedAndMade)
{
    // Runs through lengths 0 to 11, pitches 28 to 96 with a rest at each seventh note, and
    // attribute values 0 to 31. Adding the track number shifts the pitches, so the tracks differ
    // from one another.
    auto noteFor = [](int track, int i) { return CNote(i % 12, i % 7 ? 28 + (i + track) % 69 : -1, i % 32); };
    CSong source(120);
    for (int t = 0; t < 3; ++t) {
        std::vector<CNote> notes;
        for (int i = 0; i < 5000; ++i)
            notes.push_back(noteFor(t, i));
        AddTrack(source, notes);
    }
    const std::vector<uint8_t> bytes = SongBytes(source);
    std::unique_ptr<CSong> loaded = SongFromBytes(bytes);
    const std::vector<CNote> kept = NotesOf(*loaded->GetAt(2));

    loaded->RemoveTrack(1).reset();  // frees notes in the middle of the storage
    CTrack& grown = *loaded->GetAt(0);
    grown.SetSelection(0, 0);
    // Track 0 grows from 5000 to 9000 notes, which kMaxNotes has to allow.
    for (int i = 0; i < 4000; ++i)
        ASSERT_GE(loaded->AddNote(0, 5, 60 + i % 12), 0);
    // Loaded while the first song is still alive and altered, so the new notes must not take a
    // place that is in use.
    std::unique_ptr<CSong> again = SongFromBytes(bytes);

    EXPECT_EQ(NotesOf(*loaded->GetAt(1)), kept);  // the third track, now second
    EXPECT_EQ(NotesOf(*again->GetAt(1)), NotesOf(*source.GetAt(1)));
    std::set<const CNote*> places;
    size_t total = 0;
    for (const CSong* song : {loaded.get(), again.get()})
        for (int t = 0; t < song->GetSize(); ++t)
            for (int i = 0; i < song->GetAt(t)->GetNoteCount(); ++i, ++total)
                places.insert(song->GetAt(t)->GetNote(i));
    // Two live notes at one address would make the set smaller than the count.
    EXPECT_EQ(places.size(), total);
    // 9000 in the grown track, 5000 in the one that stayed, and 3 * 5000 in the second load.
    EXPECT_EQ(total, size_t(9000 + 5000 + 15000));
}

} // namespace
