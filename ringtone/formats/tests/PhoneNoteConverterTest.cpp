// Adapting a song to a phone's capability record: the steps, the warnings and the question.
#include "RtttlTestSupport.h"

#include "ringtone/PhoneNoteConverter.h"
#include "ringtone/RingtonePhoneInfo.h"

#include "ui/MessageBox.h"
#include "vxext/CommSet.h"

#include <functional>

namespace phonenotetest {

using rtttltest::NoteSpec;
using rtttltest::NotesOf;

// Marks for the third value of a NoteSpec, after length and pitch. Length codes alternate between
// dotted and plain: 0 is a dotted whole, 1 a whole, 3 a half, 5 a quarter, 7 an eighth, 9 a
// sixteenth and 11 a thirty-second.
constexpr int32_t T = CNote::attrTriplet, Tie = CNote::attrTie, St = CNote::attrStaccato;
constexpr int32_t R = CNote::kRest;

// A record that takes everything: every length, 28..96, 16 tracks, ties and staccato, any tempo.
struct OpenRecord : CRingtonePhoneInfo {
    OpenRecord() : CRingtonePhoneInfo(CE_DEVICE_CABLE)
    {
        CanSet = 1;
        // Percussion tracks are refused with this value; the cases that allow them set 1010.
        MelodyFormat = 3010;
        std::fill(std::begin(Durations), std::end(Durations), 1);
        BottomNote = 28;
        TopNote = 96;
        // Counted on top of the main track, so 15 gives 16 tracks and 0 still gives one.
        NumSubTracks = 15;
        NumTempos = 0;
        MaxNumNotes = 0;
        TieYN = 1;
        StaccatoYN = 1;
        MappedInstYN = 0;
    }
};

struct TrackCase {
    int32_t instrument;
    std::vector<NoteSpec> notes;
};

std::unique_ptr<CSong> SongOf(const std::vector<TrackCase>& tracks, int32_t tempo = 120)
{
    auto song = std::make_unique<CSong>(tempo);
    for (size_t t = 0; t < tracks.size(); ++t) {
        CTrack* track = song->InsertNewTrack(int(t), tracks[t].instrument, 100, {});
        for (const NoteSpec& n : tracks[t].notes) {
            const int at = song->AddNote(int(t), n.length, n.pitch);
            // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value.
            EXPECT_GE(at, 0);
            // AddNote is given only length and pitch, so the marks are set on the stored note
            // afterwards.
            track->GetNote(at)->m_nAttr = n.attr;
        }
    }
    return song;
}

// Keeps the order of the ids, so comparing the result also checks the order in which the warnings
// were raised.
std::vector<std::string> TextsOf(const std::vector<unsigned>& ids)
{
    std::vector<std::string> texts;
    for (unsigned id : ids)
        texts.push_back(CPhoneNoteConverter::Text(id));
    return texts;
}

struct AdaptCase {
    const char* name;
    std::function<void(CRingtonePhoneInfo&)> record;
    std::vector<TrackCase> song;
    std::vector<TrackCase> expected;
    std::vector<unsigned> warnings;
    // Not the same as a song that differs: a mapped instrument alone leaves it false.
    bool changed;
    int32_t tempo = 120;
    int32_t expectedTempo = 120;
};

class Adapt : public ::testing::TestWithParam<AdaptCase> {};

// The constructor that takes a record does the adapting: AdaptWarnings finds the warnings without
// calling Read first.
TEST_P(Adapt, GivesThePhonesSong) {
    const AdaptCase& c = GetParam();
    OpenRecord info;
    if (c.record)
        c.record(info);
    auto song = SongOf(c.song, c.tempo);
    CPhoneNoteConverter converter(*song, &info);
    const CSong& out = *converter.Read();
    ASSERT_EQ(out.GetSize(), int(c.expected.size()));
    for (size_t t = 0; t < c.expected.size(); ++t) {
        EXPECT_EQ(out.GetAt(int(t))->m_nInstrument, c.expected[t].instrument) << "track " << t;
        EXPECT_EQ(NotesOf(out, int(t)), c.expected[t].notes) << "track " << t;
    }
    EXPECT_EQ(converter.Warnings(), TextsOf(c.warnings));
    EXPECT_EQ(converter.IsChanged(), c.changed);
    EXPECT_EQ(out.m_nTempo, c.expectedTempo);
}

const std::vector<NoteSpec> kC4{{5, 60}};

// A triplet mark counts only in a complete group of three equal lengths; other notes lose the mark
// and keep their length. A group the phone cannot play becomes two plain notes with the first and
// third pitches, which fill the same time: three quarter triplets are 3 x 32 = 96 ticks, as are
// two quarters of 48. Whole-note triplets are converted even with an unchanged OpenRecord.
INSTANTIATE_TEST_SUITE_P(
    Steps, Adapt,
    ::testing::Values(
        AdaptCase{"OneEmptyTrackNoSubTracks", [](auto& r) { r.NumSubTracks = 0; }, {{65, {}}}, {{65, {}}}, {},
                  false},
        AdaptCase{"AudioTrackRefused", nullptr, {{CTrack::kAudioTrack, kC4}, {65, kC4}}, {{65, kC4}}, {10117},
                  true},
        AdaptCase{"PercussionRefused", nullptr, {{CTrack::kPercussion, kC4}, {65, kC4}}, {{65, kC4}}, {10118},
                  true},
        AdaptCase{"NothingCountsKeepsOneEmptyTrack", nullptr, {{CTrack::kPercussion, kC4}}, {{65, {}}}, {10118},
                  true},
        AdaptCase{"ExcessMelodicTracks", [](auto& r) { r.NumSubTracks = 1; }, {{1, kC4}, {2, kC4}, {3, kC4}},
                  {{1, kC4}, {2, kC4}}, {10119}, true},
        // Percussion counts when allowed; the walk then keeps tracks in song order.
        AdaptCase{"CountedTracksInSongOrder",
                  [](auto& r) {
                      // Two melodic tracks fit and percussion adds one, a count of three. The
                      // first three in song order fill it, so the third melodic track stays and
                      // the percussion is dropped.
                      r.NumSubTracks = 1;
                      r.MelodyFormat = 1010;
                  },
                  {{1, kC4}, {2, kC4}, {3, kC4}, {CTrack::kPercussion, kC4}},
                  {{1, kC4}, {2, kC4}, {3, kC4}},
                  {10119},
                  true},
        AdaptCase{"TempoSnapsToTheEarlierOfTwo",
                  [](auto& r) {
                      // 120 is 20 away from both 100 and 140; the one listed first wins.
                      r.NumTempos = 2;
                      r.TempoList[0] = 100;
                      r.TempoList[1] = 140;
                  },
                  {{65, kC4}}, {{65, kC4}}, {10120}, true, 120, 100},
        AdaptCase{"BrokenTripletGroupsLoseTheirMarks", nullptr,
                  {{65, {{5, 60, T}, {5, 62, T}, {7, 64, T}, {5, 65}, {5, 67, T}}}},
                  {{65, {{5, 60}, {5, 62}, {7, 64}, {5, 65}, {5, 67}}}}, {10121}, true},
        AdaptCase{"WholeTripletGroupStays", nullptr, {{65, {{7, 60, T}, {7, 62, T}, {7, 64, T}, {5, 65}}}},
                  {{65, {{7, 60, T}, {7, 62, T}, {7, 64, T}, {5, 65}}}}, {}, false},
        AdaptCase{"ThreeQuarterTripletsBecomeTwoQuarters", [](auto& r) { r.Durations[7] = 0; },
                  {{65, {{5, 60, T}, {5, 62, T}, {5, 64, T}}}}, {{65, {{5, 60}, {5, 64}}}}, {10122}, true},
        AdaptCase{"WholeTripletsAreNeverPlayable", nullptr, {{65, {{1, 60, T}, {1, 62, T}, {1, 64, T}}}},
                  {{65, {{1, 60}, {1, 64}}}}, {10122}, true},
        AdaptCase{"PlayableDottedTripletLosesDotAndMark", nullptr,
                  {{65, {{4, 60, T}, {4, 62, T}, {4, 64, T}}}}, {{65, {{5, 60}, {5, 62}, {5, 64}}}}, {10122}, true},
        AdaptCase{"EachDottedLengthSplits",
                  [](auto& r) {
                      // These are the entries for the dotted lengths. A dotted note splits into
                      // its plain length and half of that, so code 0 becomes 1 and 3. The first
                      // part gets the tie, and a slur goes to the last part. Code 10 does not
                      // split and becomes the plain sixteenth, 9.
                      for (int i : {0, 2, 5, 8, 11, 14})
                          r.Durations[i] = 0;
                  },
                  {{65, {{0, 60}, {2, 62}, {4, 64, CNote::attrSlur}, {6, 65}, {8, 67}, {10, 69}}}},
                  {{65,
                    {{1, 60, Tie}, {3, 60}, {3, 62, Tie}, {5, 62}, {5, 64, Tie}, {7, 64, CNote::attrSlur},
                     {7, 65, Tie}, {9, 65}, {9, 67, Tie}, {11, 67}, {9, 69}}}},
                  {10123}, true},
        AdaptCase{"WholeOnAQuarterOnlyPhone",
                  [](auto& r) {
                      // Only entry 6, the quarter, is left playable. A whole then takes four
                      // quarters, with all but the last tied so that they sound as one note.
                      std::fill(std::begin(r.Durations), std::end(r.Durations), 0);
                      r.Durations[6] = 1;
                  },
                  {{65, {{1, 60}}}}, {{65, {{5, 60, Tie}, {5, 60, Tie}, {5, 60, Tie}, {5, 60}}}}, {10124}, true},
        AdaptCase{"ShortNotesLengthenUntilPlayable",
                  [](auto& r) {
                      // Entries 15 and 12 are the thirty-second and the sixteenth. Code 11
                      // lengthens to 9, which is not playable either, and then to 7; code 9 goes
                      // to 7 at once.
                      r.Durations[15] = 0;
                      r.Durations[12] = 0;
                  },
                  {{65, {{11, 60}, {9, 62}}}}, {{65, {{7, 60}, {7, 62}}}}, {10125}, true},
        AdaptCase{"MaxNumNotesKeepsTheFirst", [](auto& r) { r.MaxNumNotes = 3; },
                  {{65, {{5, 60}, {5, 62}, {5, 64}, {5, 65}, {5, 67}}}}, {{65, {{5, 60}, {5, 62}, {5, 64}}}},
                  {10126}, true},
        AdaptCase{"StaccatoAndTieRemoved",
                  [](auto& r) {
                      r.StaccatoYN = 0;
                      r.TieYN = 0;
                  },
                  {{65, {{5, 60, St}, {5, 62, Tie}, {5, 64}}}}, {{65, {{5, 60}, {5, 62}, {5, 64}}}},
                  {10127, 10128}, true},
        AdaptCase{"OutOfRangeBecomesRestButNotOnPercussion",
                  [](auto& r) {
                      // Both limits are themselves playable: 48 and 72 stay, while 47 and 73
                      // become rests, and 47 loses its staccato mark with its pitch. The
                      // percussion pitches 40 and 80 lie outside the range and still stay.
                      r.BottomNote = 48;
                      r.TopNote = 72;
                      r.MelodyFormat = 1010;
                  },
                  {{65, {{5, 47, St}, {5, 48}, {5, 72}, {5, 73}, {5, R}}}, {CTrack::kPercussion, {{5, 40}, {5, 80}}}},
                  {{65, {{5, R}, {5, 48}, {5, 72}, {5, R}, {5, R}}}, {CTrack::kPercussion, {{5, 40}, {5, 80}}}},
                  {10129, 10130}, true},
        AdaptCase{"MappedInstrument",
                  [](auto& r) {
                      r.MappedInstYN = 1;
                      r.MappedInst[65] = 40;
                  },
                  {{65, kC4}}, {{40, kC4}}, {}, false},
        // The map applies to programs only and only gives programs.
        AdaptCase{"MappedInstrumentOutOfRangeKeepsTheInstrument",
                  [](auto& r) {
                      r.MappedInstYN = 1;
                      r.MelodyFormat = 1010;
                      // 300 and -1 are not program numbers, so the tracks with 65 and 127 keep
                      // their own instruments.
                      r.MappedInst[65] = 300;
                      r.MappedInst[127] = -1;
                  },
                  {{65, kC4}, {127, kC4}, {CTrack::kPercussion, kC4}},
                  {{65, kC4}, {127, kC4}, {CTrack::kPercussion, kC4}},
                  {},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdaptWarnings, EachListedOnceInTheOrderRaisedAndAskedInOneQuestion) {
    OpenRecord info;
    info.StaccatoYN = 0;
    info.NumTempos = 1;
    info.TempoList[0] = 100;
    // Entry 7 is the quarter triplet.
    info.Durations[7] = 0;
    // Staccato on both tracks, a quarter triplet group on the second.
    auto song = SongOf({{65, {{5, 60, St}}}, {66, {{5, 60, St}, {5, 60, T}, {5, 62, T}, {5, 64, T}}}});
    CPhoneNoteConverter converter(*song, &info);
    // The tempo comes first, then the staccato from the first track, then the triplet group from
    // the second. Staccato on the second track adds no further line.
    EXPECT_EQ(converter.Warnings(), TextsOf({10120, 10127, 10122}));

    CMessageBoxScript boxes;
    boxes.Queue(IDCANCEL);
    EXPECT_FALSE(converter.ConfirmConversion());
    boxes.Queue(IDOK);
    EXPECT_TRUE(converter.ConfirmConversion());
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0],
              "This ringtone file contains notes that are not supported by your mobile phone.\nThe program will "
              "automatically convert the notes into notes that your phone supports.\n\n"
              "- The selected tempo is not supported.  It will be converted to the closest tempo which is "
              "supported.\n"
              "- This phone model does not support Staccato.  Staccato will be removed.\n"
              "- This triplet is not supported.  It will be converted.");
    EXPECT_EQ(boxes.asked()[0].type, unsigned(MB_OKCANCEL | MB_ICONEXCLAMATION));
}

TEST(AdaptTitles, EmptyTitleAndArtistGetDefaultsAndPropertiesCarryOver) {
    OpenRecord info;
    auto song = SongOf({{65, kC4}});
    song->SetTimeSignature(3, 4, 2);
    song->SetKey(1, 9);
    song->SetMasterVolume(77);
    CPhoneNoteConverter converter(*song, &info);
    const CSong& out = *converter.Read();
    EXPECT_EQ(out.m_strTitle, "Untitled");
    EXPECT_EQ(out.m_strArtist, "Unknown");
    EXPECT_EQ(out.m_nNumerator, 3);
    EXPECT_EQ(out.m_nFirstBeat, 2);
    EXPECT_EQ(out.m_nMode, 1);
    EXPECT_EQ(out.m_nKey, 9);
    EXPECT_EQ(out.m_nVolume, 77);

    song->SetTitleArtist("\x83\x65\x83\x58\x83\x67", "Me");  // double-byte title kept as it is
    // A new converter is needed, since the first one converted the song before its title was set.
    CPhoneNoteConverter named(*song, &info);
    EXPECT_EQ(named.Read()->m_strTitle, "\x83\x65\x83\x58\x83\x67");
    EXPECT_EQ(named.Read()->m_strArtist, "Me");
}

TEST(ReadWorkingSong, DropsEmptyTracksAndFillsMissingVolumes) {
    auto song = SongOf({{65, {}}, {66, kC4}, {67, {}}, {68, kC4}});
    // A volume of 0 counts as missing and becomes 100, for song and track alike, while 50 is kept.
    // Tracks 1 and 3 are the ones with notes, so they come out as 0 and 1.
    song->SetMasterVolume(0);
    song->SetTrackVolume(1, 0);
    song->SetTrackVolume(3, 50);
    CPhoneNoteConverter converter;
    converter.Convert(*song, false);
    const CSong& out = *converter.Read();
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out.m_nVolume, 100);
    EXPECT_EQ(out.GetAt(0)->m_nInstrument, 66);
    EXPECT_EQ(out.GetAt(0)->m_nVolume, 100);
    EXPECT_EQ(out.GetAt(1)->m_nVolume, 50);

    // A song of empty tracks keeps one.
    auto empty = SongOf({{65, {}}, {66, {}}});
    converter.Convert(*empty, false);
    EXPECT_EQ(converter.Read()->GetSize(), 1);
}

TEST(CopySong, CopiesTracksNotesAndProperties) {
    auto song = SongOf({{CTrack::kPercussion, {{3, 40, Tie}, {5, R}}}, {12, kC4}}, 97);
    song->SetTitleArtist("t", "a");
    // Waves are left behind, unlike the notes and properties.
    song->GetAt(1)->m_waves.push_back({});
    CPhoneNoteConverter converter;
    // Convert is given no phone record, so percussion and ties come through and nothing counts as
    // changed.
    converter.Convert(*song, false);
    const CSong& out = *converter.Read();
    EXPECT_FALSE(converter.IsChanged());
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out.m_nTempo, 97);
    EXPECT_EQ(out.m_strTitle, "t");
    EXPECT_EQ(NotesOf(out, 0), (std::vector<NoteSpec>{{3, 40, Tie}, {5, R}}));
    EXPECT_EQ(out.GetAt(1)->m_nInstrument, 12);
    EXPECT_TRUE(out.GetAt(1)->m_waves.empty());
}

TEST(NoteLength, InSixteenthsRoundedDown) {
    // A quarter has 48 ticks, so a sixteenth has 12. A dotted whole has 288 ticks and gives 24, a
    // triplet quarter gives 2 because 32 / 12 is cut down, and a thirty-second has 6 and gives 0.
    EXPECT_EQ(CPhoneNoteConverter::NoteLengthIn16ths(CNote(0, 60, 0)), 24);
    EXPECT_EQ(CPhoneNoteConverter::NoteLengthIn16ths(CNote(5, 60, 0)), 4);
    EXPECT_EQ(CPhoneNoteConverter::NoteLengthIn16ths(CNote(5, 60, T)), 2);  // 32 ticks
    EXPECT_EQ(CPhoneNoteConverter::NoteLengthIn16ths(CNote(11, 60, 0)), 0);
}

} // namespace phonenotetest
