/*
 * Checks the song model through its public operations: signature and range rules, adding and
 * removing notes and tracks, the swap operations and deep copying. Tables of cases feed the
 * parameterised tests, while the single tests set up a small song by hand. The swap and clone
 * tests share RichSong, whose four tracks fix the indices that the cases use, and compare whole
 * songs through SongBytes. A swap takes its arguments by reference and leaves the previous values
 * in them, so repeating the call with the same holders undoes it.
 */
#include "SongTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace songtest;

namespace {

// Input pair, the pair the song should end up with, and the resulting bar length. A quarter lasts
// 48 ticks, so 3/4 gives 3 * 48 = 144 and 12/8 gives 12 * 24 = 288.
struct SignatureCase {
    int32_t numerator, denominator;
    int32_t expectNumerator, expectDenominator;
    int32_t barTicks;
};

class TimeSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(TimeSignature, OnlyKnownPairsSurvive)
{
    const auto& c = GetParam();
    CSong song(120);
    song.SetTimeSignature(c.numerator, c.denominator, 30);
    EXPECT_EQ(song.m_nNumerator, c.expectNumerator);
    EXPECT_EQ(song.m_nDenominator, c.expectDenominator);
    // The first beat is stored even when the pair itself is replaced by 4/4.
    EXPECT_EQ(song.m_nFirstBeat, 30);
    EXPECT_EQ(song.GetBarTicks(), c.barTicks);
}

// A refused pair becomes 4/4 as a whole, with neither half kept. 6/8 therefore expects 192 ticks
// and not 144, and 12 is accepted over 8 but not over 4.
INSTANTIATE_TEST_SUITE_P(Pairs, TimeSignature, ::testing::Values(
    SignatureCase{1, 4, 1, 4, 48}, SignatureCase{2, 4, 2, 4, 96}, SignatureCase{3, 4, 3, 4, 144},
    SignatureCase{4, 4, 4, 4, 192}, SignatureCase{5, 4, 5, 4, 240}, SignatureCase{7, 4, 7, 4, 336},
    SignatureCase{12, 8, 12, 8, 288}, SignatureCase{6, 8, 4, 4, 192}, SignatureCase{9, 8, 4, 4, 192},
    SignatureCase{6, 4, 4, 4, 192}, SignatureCase{2, 2, 4, 4, 192}, SignatureCase{0, 4, 4, 4, 192},
    SignatureCase{-3, 4, 4, 4, 192}, SignatureCase{12, 4, 4, 4, 192}));

struct BarTicksCase {
    int32_t numerator, denominator, ticks;
};

class StoredBarTicks : public ::testing::TestWithParam<BarTicksCase> {};

// Files keep any pair; the bar length must still be defined for it.
TEST_P(StoredBarTicks, BeatByDenominator)
{
    const auto& c = GetParam();
    // Called directly, because SetTimeSignature would turn pairs such as 6/8 into 4/4 first.
    EXPECT_EQ(CSong::BarTicksOf(c.numerator, c.denominator), c.ticks);
}

// The beat is 96 ticks for denominator 2 and 24 for 8. Denominators 16 and 0 get a beat of 288, so
// 3/16 is 3 * 288 = 864 and 2/0 still has a length, 576. Products that do not fit in 32 bits stop
// at INT32_MAX or INT32_MIN instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Pairs, StoredBarTicks, ::testing::Values(
    BarTicksCase{3, 2, 288}, BarTicksCase{6, 8, 144}, BarTicksCase{3, 16, 864}, BarTicksCase{2, 0, 576},
    BarTicksCase{0, 4, 0}, BarTicksCase{INT32_MAX, 1, INT32_MAX}, BarTicksCase{INT32_MIN, 4, INT32_MIN}));

TEST(Song, AddNoteMovesCursorAfterIt)
{
    CSong song(120);
    AddTrack(song, {});
    // The arguments are track, length and pitch, and the result is the index of the new note. The
    // cursor steps past that note, so the second one lands behind the first, at 1.
    EXPECT_EQ(song.AddNote(0, 5, 60), 0);
    EXPECT_EQ(song.AddNote(0, 3, -1), 1);
    const CTrack& t = *song.GetAt(0);
    EXPECT_EQ(t.m_nCursor, 2);
    EXPECT_EQ(t.m_nSelEnd, 2);
    EXPECT_EQ(WithoutBars(NotesOf(t)), (std::vector<CNote>{CNote(5, 60, 0), CNote(3, -1, 0)}));
}

TEST(Song, AddNoteRefusedOnFullTrackOrBadValues)
{
    CSong song(120);
    AddTrack(song, Repeat(CNote(), CTrack::kMaxNotes));
    AddTrack(song, {});
    // Four reasons to refuse: track 0 is full, length 12 and pitch 97 are just past the top values
    // 11 and 96, and there is no track 2. Track 1 must still be empty afterwards.
    EXPECT_EQ(song.AddNote(0, 5, 60), -1);
    EXPECT_EQ(song.AddNote(1, 12, 60), -1);
    EXPECT_EQ(song.AddNote(1, 5, 97), -1);
    EXPECT_EQ(song.AddNote(2, 5, 60), -1);
    EXPECT_EQ(song.GetAt(1)->GetNoteCount(), 0);
}

TEST(Song, TrackLimit)
{
    CSong song(120);
    for (int i = 0; i < CSong::kMaxTracks; ++i)
        ASSERT_NE(song.InsertNewTrack(i, 65, 100, {}), nullptr);
    EXPECT_EQ(song.InsertNewTrack(0, 65, 100, {}), nullptr);
    auto extra = std::make_unique<CTrack>(&song, 65, 100, CWaveEntryArray{});
    // The pointer is passed by reference, and on refusal the track stays with the caller.
    EXPECT_FALSE(song.InsertTrack(0, extra));
    EXPECT_NE(extra, nullptr);
    EXPECT_EQ(song.GetSize(), CSong::kMaxTracks);
}

TEST(Song, RemoveTrackHandsItOver)
{
    CSong song(120);
    AddTrack(song, {});
    CTrack* second = AddTrack(song, {CNote()});
    std::unique_ptr<CTrack> removed = song.RemoveTrack(1);
    // The result is the very object that AddTrack returned, so ownership moves to the caller
    // without a copy. An index past the end gives nullptr.
    EXPECT_EQ(removed.get(), second);
    EXPECT_EQ(song.GetSize(), 1);
    EXPECT_EQ(song.RemoveTrack(5), nullptr);
}

// The selection before the call, the one passed to the call, and the expected return value.
struct SelectionResultCase {
    const char* name;
    int cursor0, end0, cursor, end;
    bool changed;
};

class TrackSelectionResult : public ::testing::TestWithParam<SelectionResultCase> {};

TEST_P(TrackSelectionResult, ReportsSizeChangeOrNonEmpty)
{
    const auto& c = GetParam();
    CSong song(120);
    AddTrack(song, Repeat(CNote(), 10));
    song.SetTrackSelection(0, c.cursor0, c.end0);
    EXPECT_EQ(song.SetTrackSelection(0, c.cursor, c.end), c.changed);
}

// The result is true when the selected count changes or the new selection is not empty. Moving a
// bare cursor from 2 to 5 gives false, while going from 2..4 to 3..5 gives true although both hold
// two notes.
INSTANTIATE_TEST_SUITE_P(Cases, TrackSelectionResult, ::testing::Values(
    SelectionResultCase{"emptyToEmpty", 2, 2, 5, 5, false},
    SelectionResultCase{"emptyToSome", 2, 2, 2, 4, true},
    SelectionResultCase{"someToEmpty", 2, 4, 4, 4, true},
    SelectionResultCase{"sameSizeNotEmpty", 2, 4, 3, 5, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Tracks are described by their note counts alone. {1, 0, 3, 0} must leave {1, 3} in the same
// order, three empty tracks leave one, and a song with no tracks gets none added.
struct RemoveEmptyCase {
    const char* name;
    std::vector<int> noteCounts;
    std::vector<int> kept;
};

class RemoveEmpty : public ::testing::TestWithParam<RemoveEmptyCase> {};

TEST_P(RemoveEmpty, KeepsAtLeastOneTrack)
{
    const auto& c = GetParam();
    CSong song(120);
    for (int n : c.noteCounts)
        AddTrack(song, Repeat(CNote(), n));
    song.RemoveEmptyTracks();
    std::vector<int> kept;
    for (int i = 0; i < song.GetSize(); ++i)
        kept.push_back(song.GetAt(i)->GetNoteCount());
    EXPECT_EQ(kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveEmpty, ::testing::Values(
    RemoveEmptyCase{"allEmptyKeepsFirst", {0, 0, 0}, {0}},
    RemoveEmptyCase{"emptyFirst", {0, 2}, {2}},
    RemoveEmptyCase{"mixed", {1, 0, 3, 0}, {1, 3}},
    RemoveEmptyCase{"none", {}, {}},
    RemoveEmptyCase{"single", {0}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Song, ResetKeepsTempoOnlyForZero)
{
    CSong song(120);
    AddTrack(song, {CNote()});
    song.SetTitleArtist("t", "a");
    song.SetTimeSignature(3, 4, 48);
    song.SetKey(1, 9);
    song.SetMasterVolume(50);
    song.SetChords({{1, 3}});
    // Zero means "leave the tempo alone"; a non-zero argument, as in the second call, becomes the
    // new tempo.
    song.Reset(0);
    EXPECT_EQ(song.m_nTempo, 120);
    EXPECT_EQ(song.GetSize(), 0);
    EXPECT_TRUE(song.m_strTitle.empty() && song.m_strArtist.empty() && song.m_chords.empty());
    EXPECT_EQ(song.m_nVolume, 100);
    EXPECT_EQ(song.GetBarTicks(), 192);
    // One sum covers three fields that held 48, 9 and 1 before the reset.
    EXPECT_EQ(song.m_nFirstBeat + song.m_nKey + song.m_nMode, 0);
    song.Reset(90);
    EXPECT_EQ(song.m_nTempo, 90);
}

// The setters keep every value inside what the song file reader accepts.
TEST(Song, SettersKeepStorableRanges)
{
    CSong song(120);
    AddTrack(song, {});
    song.SetTempo(0);
    EXPECT_EQ(song.m_nTempo, 1);
    song.SetMasterVolume(-4);
    EXPECT_EQ(song.m_nVolume, 0);
    song.SetTrackVolume(0, 128);
    EXPECT_EQ(song.GetAt(0)->m_nVolume, 127);
    song.SetTrackVolume(0, -1);
    EXPECT_EQ(song.GetAt(0)->m_nVolume, 0);
    // Tempo and volumes are pulled to the nearest limit, but SetKey refuses a bad pair as a whole.
    // (2, 3) has a bad mode and (0, 12) a bad key, so mode 1 and key 11 from the first call must
    // both remain.
    song.SetKey(1, 11);
    song.SetKey(2, 3);
    song.SetKey(0, 12);
    EXPECT_EQ(song.m_nMode, 1);
    EXPECT_EQ(song.m_nKey, 11);
}

// A song with something in every field, so a swap that loses anything shows in the bytes.
std::unique_ptr<CSong> RichSong()
{
    auto song = std::make_unique<CSong>(132);
    song->SetTitleArtist("Title", "Artist");
    song->SetTimeSignature(3, 4, 48);
    song->SetKey(1, 7);
    song->SetMasterVolume(80);
    song->SetChords({{0, 12}, {1, 17}, {0, 19}});
    // The tracks hold 5, 3, 1 and 0 notes. The swap cases and the cursor and bar tests below count
    // on these numbers and on the track order.
    AddTrack(*song, {CNote(5, 60, 0), CNote(7, 62, 4), CNote(3, -1, 0), CNote(5, 67, 2), CNote(1, 72, 0)});
    AddTrack(*song, {CNote(9, 40, 16), CNote(9, 41, 16), CNote(9, 42, 16)}, -1);
    CTrack* audio = AddTrack(*song, {CNote(1, 50, 0)}, -2);
    // The explicit 12 keeps the four zero bytes inside the data; without it the string would end
    // after RIFF. The 50 equals the pitch of the track's one note.
    audio->m_waves.push_back(CWaveEntry(50, std::string("RIFF\0\0\0\0WAVE", 12), "kick"));
    AddTrack(*song, {});
    song->SetTrackMute(1, true);
    return song;
}

// One swap operation together with the values it exchanges. The lambdas are mutable because the
// call writes the song's old values into their captures, and both calls must go through the same
// function object for the second to undo the first.
struct SwapCase {
    const char* name;
    std::function<void(CSong&)> swap;  // holders live in the function object
};

class SwapTwice : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapTwice, RestoresTheSong)
{
    auto song = RichSong();
    const auto original = SongBytes(*song);
    // Declared after song and so destroyed before it, which means tracks left in a holder go
    // before the song they point to. Plain captures are duplicated here, while a shared_ptr
    // capture still refers to the same array; the second swap gives that array its first contents
    // back.
    auto swap = GetParam().swap;  // a fresh copy of the holders
    swap(*song);
    // Guards against a case whose holders equal the song's values, which would pass the last check
    // without testing anything.
    EXPECT_NE(SongBytes(*song), original) << "the swap changed nothing";
    swap(*song);
    EXPECT_EQ(SongBytes(*song), original);
}

// Takes notes by value because the elements of an initializer_list are const, so unique_ptr
// elements could not be moved out of it.
CNoteArray Notes(std::initializer_list<CNote> notes)
{
    CNoteArray out;
    for (const CNote& n : notes)
        out.push_back(std::make_unique<CNote>(n));
    return out;
}

// Builds tracks that know the song but are not yet in it. Instruments 30, 31 and pitches 70, 71
// rise with the index, so no two tracks are alike.
CTrackArray Tracks(CSong& song, int count)
{
    CTrackArray out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<CTrack>(&song, 30 + i, 90, CWaveEntryArray{}));
        out.back()->m_notes = Notes({CNote(3, 70 + i, 0)});
    }
    return out;
}

// For the replace calls, count says how many items to take out at the index and the array holds
// what goes in; afterwards both describe the reverse step. replaceNotesInserted first takes two
// notes out, leaving count at 0 and two notes in the array, then puts them back. The arrays sit
// behind shared_ptr because std::function needs a copyable callable and an array of unique_ptr
// cannot be copied.
INSTANTIATE_TEST_SUITE_P(Operations, SwapTwice, ::testing::Values(
    SwapCase{"replaceNotesInserted", [count = 2, notes = std::make_shared<CNoteArray>()](CSong& s) mutable {
        s.ReplaceNotes(0, 1, count, *notes); }},
    SwapCase{"replaceNotesRemoved", [count = 0, notes = std::make_shared<CNoteArray>(Notes({CNote(11, 90, 0), CNote(4, -1, 8)}))](CSong& s) mutable {
        // Index 5 is the end of track 0, so this case appends.
        s.ReplaceNotes(0, 5, count, *notes); }},
    SwapCase{"replaceNotesChanged", [count = 3, notes = std::make_shared<CNoteArray>(Notes({CNote(9, 44, 0)}))](CSong& s) mutable {
        s.ReplaceNotes(1, 0, count, *notes); }},
    SwapCase{"replaceTracksInserted", [count = 2, tracks = std::make_shared<CTrackArray>()](CSong& s) mutable {
        s.ReplaceTracks(1, count, *tracks); }},
    SwapCase{"replaceTracksRemoved", [count = 0, tracks = std::shared_ptr<CTrackArray>()](CSong& s) mutable {
        // The tracks need a song pointer, which is known once the call is made. They must be built
        // on the first call alone: after it count is 2 and the array is empty, so the second call
        // takes those two tracks out again.
        if (!tracks)
            tracks = std::make_shared<CTrackArray>(Tracks(s, 2));
        s.ReplaceTracks(4, count, *tracks); }},
    SwapCase{"moveTrackDown", [from = 0, to = 2](CSong& s) mutable { s.MoveTrack(from, to); }},
    SwapCase{"moveTrackUp", [from = 3, to = 1](CSong& s) mutable { s.MoveTrack(from, to); }},
    SwapCase{"trackProperties", [instrument = int32_t(-2), volume = int32_t(5), mute = true,
                                 waves = CWaveEntryArray{CWaveEntry(61, "data", "name")}](CSong& s) mutable {
        s.SwapTrackProperties(0, instrument, volume, mute, waves); }},
    SwapCase{"songProperties", [title = std::string("Other"), artist = std::string(), tempo = int32_t(60),
                                volume = int32_t(100), num = int32_t(12), den = int32_t(8), first = int32_t(0),
                                key = int32_t(0), mode = int32_t(0),
                                chords = CChordProgression{{0, 5}}](CSong& s) mutable {
        s.SwapSongProperties(title, artist, tempo, volume, num, den, first, key, mode, chords); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Song, SongPropertiesSwapRenumbersBars)
{
    auto song = RichSong();
    std::string title, artist;
    int32_t tempo = 120, volume = 100, num = 4, den = 4, first = 0, key = 0, mode = 0;
    CChordProgression chords;
    // With 3/4 and a pick-up of 48 ticks, the first quarter ends at 48 and lies before bar 0. The
    // last note ends at tick 408, and (408 - 48 - 1) / 144 is 2. In 4/4 without a pick-up the same
    // first quarter belongs to bar 0.
    EXPECT_EQ(BarsOf(*song->GetAt(0)), (std::vector<int32_t>{-1, 0, 0, 1, 2}));
    song->SwapSongProperties(title, artist, tempo, volume, num, den, first, key, mode, chords);
    EXPECT_EQ(BarsOf(*song->GetAt(0)), (std::vector<int32_t>{0, 0, 0, 1, 2}));
    EXPECT_EQ(num, 3);
    EXPECT_EQ(first, 48);
}

TEST(Song, ReplaceNotesPutsCursorAfterInserted)
{
    auto song = RichSong();
    int count = 1;
    CNoteArray notes = Notes({CNote(5, 30, 0), CNote(5, 31, 0)});
    // Noted before the swap, so that the moved note can be told from an equal copy.
    const CNote* removed = song->GetAt(0)->GetNote(2);
    song->ReplaceNotes(0, 2, count, notes);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].get(), removed);
    // Index 2 plus the two inserted notes, with nothing left selected.
    EXPECT_EQ(song->GetAt(0)->m_nCursor, 4);
    EXPECT_EQ(song->GetAt(0)->m_nSelEnd, 4);
}

TEST(Song, MoveTrackExchangesIndices)
{
    auto song = RichSong();
    CTrack* moved = song->GetAt(0);
    int from = 0, to = 3;
    // The indices come back exchanged, so a second call with the same variables would move the
    // track home.
    song->MoveTrack(from, to);
    EXPECT_EQ(song->GetAt(3), moved);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 0);
}

} // namespace

namespace {

TEST(SongClone, CopyIsDeepAndIndependent)
{
    auto source = RichSong();
    // The copy starts with its cursor at 0 and yet its bytes match, so the selection is not part
    // of what SongBytes compares.
    source->GetAt(0)->SetSelection(1, 3);
    const auto original = SongBytes(*source);
    std::unique_ptr<CSong> copy = source->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SongBytes(*copy), original);
    EXPECT_EQ(copy->m_nTempo, source->m_nTempo);
    for (int i = 0; i < copy->GetSize(); ++i) {
        EXPECT_NE(copy->GetAt(i), source->GetAt(i));
        EXPECT_EQ(copy->GetAt(i)->GetSong(), copy.get());
        EXPECT_EQ(copy->GetAt(i)->m_nCursor, 0);
    }

    // Changing either side leaves the other alone.
    source->GetAt(0)->GetNote(0)->SetPitch(61);
    // Together these edits touch a note, wave data, a chord, the texts and the track list, which
    // are the places where a shallow copy would share storage.
    source->GetAt(2)->m_waves[0].m_strData += "more";
    source->m_chords[0].m_nCode = 2;
    source->SetTitleArtist("changed", "changed");
    source->RemoveTrack(3);
    EXPECT_EQ(SongBytes(*copy), original);

    const auto changedSource = SongBytes(*source);
    copy->AddNote(1, 5, 50);
    copy->SetTimeSignature(12, 8, 0);
    EXPECT_EQ(SongBytes(*source), changedSource);
}

TEST(SongClone, EmptySong)
{
    CSong song(77);
    auto copy = song.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSize(), 0);
    EXPECT_EQ(copy->m_nTempo, 77);
}

} // namespace
