// What the score view marks as not playable: whole tracks and single notes.
#include "RingtoneTestSupport.h"

namespace {

using rttest::PhoneFolders;

// Fixture for the mark tests. Each test gets a fresh CRingtonePhone and edits the phone's current
// record in place before it asks for a mark.
class UnsupportedMarks : public PhoneFolders {
protected:
    void SetUp() override {
        PhoneFolders::SetUp();
        // Built after the base SetUp has run, so whatever the base fixture prepares is in place
        // before the phone is constructed.
        m_phone = std::make_unique<CRingtonePhone>();
    }
    // Gives the phone's own record by reference, so a field set through it is what the next mark
    // query works with. It needs m_phone, so it can be used only once SetUp has run.
    CRingtonePhoneInfo& Info() { return *m_phone->GetCurRingtoneInfo(); }
    std::unique_ptr<CRingtonePhone> m_phone;
};

struct TrackCase {
    // Becomes part of the gtest test name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    int format;
    // Slots beyond the first track. With 2, the track at index 2 has two slots taken before it and
    // fits, while the one at index 3 has three and is marked. Track 0 is exempt: 0 is more than
    // -5, yet it stays unmarked.
    int subTracks;
    std::vector<int32_t> instruments;
    int current;
    bool unsupported;
};

class TrackCheck : public UnsupportedMarks, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(TrackCheck, CountsTheSlotsOfTheTracksBefore) {
    const TrackCase& c = GetParam();
    Info().MelodyFormat = c.format;
    Info().NumSubTracks = c.subTracks;
    CSong song(120);
    for (size_t i = 0; i < c.instruments.size(); ++i)
        song.InsertNewTrack(int(i), c.instruments[i], 100, {});
    CScoreEditor editor(song);
    editor.SelectTrack(c.current);
    // Stops here if the selection was refused, because the mark is asked for the editor's current
    // track and would then be about a different one.
    ASSERT_EQ(editor.GetCurTrack(), c.current);
    EXPECT_EQ(m_phone->IsTrackUnsupported(editor), c.unsupported);
}

const int32_t P = CTrack::kPercussion;
const int32_t A = CTrack::kAudioTrack;

// The mixed rows add up the slots before the current track. For {P, P, 65, 65} at index 3, format
// 3 counts 1 + 0 + 1 = 2, which fits in 2, while format 5 counts 1 + 1 + 1 = 3 and is marked. For
// {A, 65, 65} at index 2, format 6 counts 1 + 1 = 2 against a limit of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackCheck,
    ::testing::Values(
        // A phone with two sub-tracks plays three melodic tracks.
        TrackCase{"ThirdMelodicFits", 1010, 2, {65, 1, 2, 3}, 2, false},
        TrackCase{"FourthMelodicDoesNot", 1010, 2, {65, 1, 2, 3}, 3, true},
        TrackCase{"NoSubTracksFirstTrackOnly", 1010, 0, {65, 1}, 1, true},
        TrackCase{"CountNeverRulesOutTrackZero", 1010, -5, {65, 1}, 0, false},
        // Percussion: only formats 3, 5 and 6, although 1010, 1020 and 1030 allow it elsewhere.
        TrackCase{"PercussionOnMfi2", 1010, 2, {P}, 0, true},
        TrackCase{"PercussionOnMidi1", 1031, 2, {P}, 0, true},
        TrackCase{"PercussionOnMfi2Upload", 3, 2, {P}, 0, false},
        TrackCase{"PercussionOnMidiUpload", 5, 2, {P}, 0, false},
        TrackCase{"PercussionOnSmaf", 6, 2, {P}, 0, false},
        // Percussion tracks before take a slot; for format 3 only the first one does.
        TrackCase{"Format3SecondPercussionFree", 3, 2, {P, P, 65, 65}, 3, false},
        TrackCase{"Format5EveryPercussionCounts", 5, 2, {P, P, 65, 65}, 3, true},
        TrackCase{"PercussionFreeOnOtherFormats", 1010, 1, {65, P, 65}, 2, false},
        // Audio tracks: only SMAF; the first takes a slot, later ones none.
        TrackCase{"AudioOnSmaf", 6, 0, {A}, 0, false},
        TrackCase{"AudioElsewhere", 5, 2, {A}, 0, true},
        TrackCase{"LaterAudioTracksFree", 6, 2, {A, A, 65, 65}, 3, false},
        TrackCase{"FirstAudioTakesASlot", 6, 1, {A, 65, 65}, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnsupportedMarks, EmptySongHasNoUnsupportedTrack) {
    Info().MelodyFormat = 1010;
    CScoreEditor editor;  // no track, current track -1
    EXPECT_FALSE(m_phone->IsTrackUnsupported(editor));
}

struct MarkCase {
    const char* name;
    // A length code, not a duration: 0 to 11 are valid, so 12 in the last row has to be marked.
    int32_t length;
    int32_t pitch;
    bool triplet;
    bool unsupported;
};

class NoteCheck : public UnsupportedMarks, public ::testing::WithParamInterface<MarkCase> {};

// A narrow phone: notes 60..72, quarter, eighth and quarter triplet only.
TEST_P(NoteCheck, PitchRangeAndPlayableLengths) {
    const MarkCase& c = GetParam();
    Info().MelodyFormat = 3010;
    Info().BottomNote = 60;
    Info().TopNote = 72;
    std::fill(std::begin(Info().Durations), std::end(Info().Durations), 0);
    // Code 5 reads entry 6 plain and 7 as a triplet; code 7 reads 9 plain and 10 as a triplet.
    // Entry 10 stays 0, which is why the eighth triplet is marked although the plain eighth is
    // not.
    Info().Durations[6] = Info().Durations[7] = Info().Durations[9] = 1;
    CNote note(c.length, c.pitch, c.triplet ? CNote::attrTriplet : 0);
    EXPECT_EQ(m_phone->IsNoteUnsupported(note), c.unsupported);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteCheck,
                         ::testing::Values(MarkCase{"InRange", 5, 60, false, false},
                                           MarkCase{"TopNote", 5, 72, false, false},
                                           MarkCase{"BelowRange", 5, 59, false, true},
                                           MarkCase{"AboveRange", 5, 73, false, true},
                                           MarkCase{"RestHasNoPitch", 5, -1, false, false},
                                           MarkCase{"HalfRest", 3, -1, false, true},
                                           MarkCase{"DottedQuarter", 4, 64, false, true},
                                           MarkCase{"Eighth", 7, 64, false, false},
                                           MarkCase{"EighthTriplet", 7, 64, true, true},
                                           MarkCase{"QuarterTriplet", 5, 64, true, false},
                                           MarkCase{"BadLength", 12, 64, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which Durations entries each length code needs, plain and as a triplet.
TEST_F(UnsupportedMarks, EachLengthCodeReadsItsDurationsEntry) {
    Info().MelodyFormat = 3010;
    // The widest pitch range, so that pitch 64 cannot cause a mark and the result depends on
    // Durations alone.
    Info().BottomNote = 0;
    Info().TopNote = 127;
    const int plain[12] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15};
    // -1 stands for a code without a triplet entry of its own; such a note is judged by its plain
    // entry even when it carries the triplet attribute.
    const int triplet[12] = {-1, -1, -1, 4, -1, 7, -1, 10, -1, 13, -1, 16};
    for (int code = 0; code < 12; ++code) {
        // Enables one of the 17 entries at a time. A plain note may pass for its own entry alone,
        // so a lookup that is off by one fails for two values.
        for (int only = 0; only < 17; ++only) {
            std::fill(std::begin(Info().Durations), std::end(Info().Durations), 0);
            Info().Durations[only] = 1;
            EXPECT_EQ(m_phone->IsNoteUnsupported(CNote(code, 64, 0)), only != plain[code])
                << "code " << code << " entry " << only;
            Info().Durations[triplet[code] < 0 ? plain[code] : triplet[code]] = 1;
            Info().Durations[plain[code]] = 1;
            EXPECT_FALSE(m_phone->IsNoteUnsupported(CNote(code, 64, CNote::attrTriplet))) << "code " << code;
            if (triplet[code] >= 0) {
                // The plain entry is still 1 here, so the mark shows that a playable plain length
                // does not stand in for a missing triplet.
                Info().Durations[triplet[code]] = 0;
                EXPECT_TRUE(m_phone->IsNoteUnsupported(CNote(code, 64, CNote::attrTriplet))) << "code " << code;
            }
        }
    }
}

// No field is set, so the marks come from the values a new record starts with. The test does not
// tell whether pitch or length causes them.
TEST_F(UnsupportedMarks, DefaultRecordMarksEveryPitchedNote) {
    for (int32_t pitch : {28, 60, 96})
        EXPECT_TRUE(m_phone->IsNoteUnsupported(CNote(5, pitch, 0)));
}

} // namespace
