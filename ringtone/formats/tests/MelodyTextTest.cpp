// eMelody and iMelody texts: reading the signs of the melody line, writing, the round trip and
// iMelody written by gammu.
#include "RtttlTestSupport.h"

#include "core/FileUtil.h"
#include "ringtone/MelodyText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using rtttltest::NoteSpec;

namespace meltexttest {

constexpr int32_t R = CNote::kRest;

// One row of the read tables below. The notes are pairs of length code and pitch: the odd codes 1,
// 3, 5, 7, 9, 11 run from a whole note to a thirty-second, and the even code just below each is
// its dotted form, so 5 is a quarter and 4 a dotted quarter.
struct MelodyTextCase {
    const char* name;
    std::string text;
    bool ok;
    std::string title;
    // Rows with ok false put 0 here; the tests return before they compare it.
    int32_t tempo;
    std::vector<NoteSpec> notes;
    const char* why = "";  // the reader's reason when it gives no song
};

// The extra header lines go in directly before MELODY, so each of them must bring its own CR LF.
std::string Emy(const std::string& melody, const std::string& extra = {})
{
    return "BEGIN:EMELODY\r\nVERSION:1.0\r\n" + extra + "MELODY:" + melody + "\r\nEND:EMELODY\r\n";
}

// A plain small letter is an eighth in the lowest octave (c is 36), a capital a half, and a dot
// doubles either: code 7 becomes 5 and 3 becomes 1. Signs stand before their letter and hold for
// that note alone: "#++f" is 41 + 1 + 24 = 66, and the g after it is a plain 43 again.
const std::vector<MelodyTextCase>& EMelodyCases()
{
    // BEAT counts from 1 to 999; outside that the tempo stays 120. Eight plus signs would give 36
    // + 96 = 132, which folds down by whole octaves to 96. A text with BEGIN that stops before its
    // MELODY line is complete "ends early", while one framed to its END line without a melody is
    // "not an eMelody file".
    static const std::vector<MelodyTextCase> cases = {
        {"OctavePlusSigns", Emy("c+c++c"), true, "", 120, {{7, 36}, {7, 48}, {7, 60}}},
        {"UpperDottedWholeAndQuarterRest", Emy("C.p."), true, "", 120, {{1, 36}, {5, R}}},
        {"PlainLengths", Emy("CcP"), true, "", 120, {{3, 36}, {7, 36}, {3, R}}},
        {"FlatSign", Emy("(b)e"), true, "", 120, {{7, 39}}},
        {"BadFlatSignFailsTheRead", Emy("(x)e"), false, "", 0, {}, "a \"(\" in the melody is not \"(b)\""},
        {"UnclosedFlatSignFailsTheRead", Emy("c(b"), false, "", 0, {}, "a \"(\" in the melody is not \"(b)\""},
        {"SharpAndOctaveResetAfterEachNote", Emy("#++fg"), true, "", 120, {{7, 66}, {7, 43}}},
        {"OtherCharactersPassedOver", Emy("c x,1 d"), true, "", 120, {{7, 36}, {7, 38}}},
        {"LowerCaseKeywords", "begin:emelody\r\nname:Tune\r\nmelody:c\r\n", true, "Tune", 120, {{7, 36}}},
        {"NameAndBeat", Emy("c", "NAME:My Tune\r\nBEAT:90\r\n"), true, "My Tune", 90, {{7, 36}}},
        {"JapaneseName", Emy("c", "NAME:\x83\x81\x83\x8D\r\n"), true, "\x83\x81\x83\x8D", 120, {{7, 36}}},
        {"BeatOutOfRangeKeepsTempo", Emy("c", "BEAT:1000\r\n"), true, "", 120, {{7, 36}}},
        {"BeatZeroKeepsTempo", Emy("c", "BEAT:0\r\n"), true, "", 120, {{7, 36}}},
        {"BeatHighestAccepted", Emy("c", "BEAT:999\r\n"), true, "", 999, {{7, 36}}},
        {"BeatSaturates", Emy("c", "BEAT:99999999999999999999\r\n"), true, "", 120, {{7, 36}}},
        {"LineFeedEnds", "BEGIN:EMELODY\nNAME:Tune\nBEAT:100\nMELODY:c\nEND:EMELODY\n", true, "Tune", 100, {{7, 36}}},
        {"PlusSignsBeyondRangeFold", Emy("++++++++c"), true, "", 120, {{7, 96}}},
        {"NoMelodyLine", "BEGIN:EMELODY\r\nNAME:x\r\n", false, "", 0, {}, "the file ends early"},
        {"CutInTheMelodyLine", "BEGIN:EMELODY\r\nMELODY:c+", false, "", 0, {}, "the file ends early"},
        {"CutBeforeTheEndLine", "BEGIN:EMELODY\r\nMELODY:c\r\n", true, "", 120, {{7, 36}}},
        {"MelodyLineAtTheEndWithoutBegin", "MELODY:c", true, "", 120, {{7, 36}}},
        {"NoMelodyLineNorBegin", "NAME:x\r\n", false, "", 0, {}, "not an eMelody file"},
        {"FramedWithoutMelody", "BEGIN:EMELODY\r\nEND:EMELODY\r\n", false, "", 0, {}, "not an eMelody file"},
        {"EmptyText", "", false, "", 0, {}, "the file is empty"},
        {"EmptyMelody", Emy(""), true, "", 120, {}},
    };
    return cases;
}

class EMelodyRead : public ::testing::TestWithParam<MelodyTextCase> {};

TEST_P(EMelodyRead, GivesTheNotes)
{
    const MelodyTextCase& c = GetParam();
    // The test does not delete the song, and the reader stays in scope until the last check on it.
    CEMelodyFormat format;
    CSong* song = format.Read(c.text);
    ASSERT_EQ(song != nullptr, c.ok);
    // Compared for good rows too: their reason is "", so a read that succeeds must leave no error
    // text behind.
    EXPECT_EQ(format.GetError(), c.why);
    if (!song)
        return;
    EXPECT_EQ(song->m_strTitle, c.title);
    // No row has a COMPOSER line, so the artist stays empty.
    EXPECT_EQ(song->m_strArtist, "");
    EXPECT_EQ(song->m_nTempo, c.tempo);
    ASSERT_EQ(song->GetSize(), 1);
    // The texts name neither instrument nor volume, so the same two values are expected for every
    // row.
    EXPECT_EQ(song->GetAt(0)->m_nInstrument, 65);
    EXPECT_EQ(song->GetAt(0)->m_nVolume, 100);
    EXPECT_EQ(rtttltest::NotesOf(*song), c.notes);
}

// The row's name becomes the end of the test's name, so it must be unique in its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EMelodyRead, ::testing::ValuesIn(EMelodyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Imy(const std::string& melody, const std::string& extra = {})
{
    return "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\n" + extra + "MELODY:" + melody + "\r\nEND:IMELODY\r\n";
}

// The digit writes the note, not the letter: digit n gives length code 2n + 1, less one when a
// dotting sign follows, so "c2." is 4. A letter without a digit adds nothing, a digit without a
// new letter repeats the last pitch, and before the first letter that pitch is a rest, as "C2"
// shows.
const std::vector<MelodyTextCase>& IMelodyCases()
{
    // The octave sign holds for one letter, then octave 4 (c is 48) returns. Signs outside 3 to 5
    // read as the nearest of these. The beat 4294967396 is 2^32 + 100: a 32-bit count that wrapped
    // would give 100, and the expected 120 shows that it does not.
    static const std::vector<MelodyTextCase> cases = {
        {"OctaveFiveQuarterAndEighthRest", Imy("*5c2r3"), true, "", 120, {{5, 60}, {7, R}}},
        {"OctavesAboveFourReadAsFive", Imy("*6c2"), true, "", 120, {{5, 60}}},
        {"OctavesBelowFourReadAsThree", Imy("*2c2*0d2"), true, "", 120, {{5, 36}, {5, 38}}},
        {"DefaultOctaveFour", Imy("e2"), true, "", 120, {{5, 52}}},
        {"Flat", Imy("&e2"), true, "", 120, {{5, 51}}},
        {"Sharp", Imy("#f1"), true, "", 120, {{3, 54}}},
        {"OctaveResetAfterLetter", Imy("*5c2d2"), true, "", 120, {{5, 60}, {5, 50}}},
        {"DottedSigns", Imy("c2.;d1:e0;"), true, "", 120, {{4, 48}, {2, 50}, {0, 52}}},
        {"AllDurations", Imy("c0c1c2c3c4c5"), true, "", 120, {{1, 48}, {3, 48}, {5, 48}, {7, 48}, {9, 48}, {11, 48}}},
        {"LetterWithoutDurationAddsNothing", Imy("cd2"), true, "", 120, {{5, 50}}},
        {"DurationWithoutLetterRepeatsPitch", Imy("c2 3"), true, "", 120, {{5, 48}, {7, 48}}},
        {"RestLetterP", Imy("p4"), true, "", 120, {{9, R}}},
        {"AtSignSkipsNext", Imy("@2c2"), true, "", 120, {{5, 48}}},
        {"UpperCaseLettersPassedOver", Imy("C2(c2)"), true, "", 120, {{5, R}, {5, 48}}},
        {"StarAtEnd", Imy("c2*"), true, "", 120, {{5, 48}}},
        {"AtSignAtEnd", Imy("c2@"), true, "", 120, {{5, 48}}},
        {"LowerCaseKeywords", "begin:imelody\r\nname:Tune\r\nbeat:140\r\nmelody:c2\r\n", true, "Tune", 140, {{5, 48}}},
        {"JapaneseName", Imy("c2", "NAME:\x83\x81\x83\x8D\r\n"), true, "\x83\x81\x83\x8D", 120, {{5, 48}}},
        {"BeatLimits", Imy("c2", "BEAT:0\r\n"), true, "", 120, {{5, 48}}},
        {"BeatOne", Imy("c2", "BEAT:1\r\n"), true, "", 1, {{5, 48}}},
        {"BeatSaturates", Imy("c2", "BEAT:4294967396\r\n"), true, "", 120, {{5, 48}}},
        {"LineFeedEnds", "BEGIN:IMELODY\nNAME:Tune\nBEAT:100\nMELODY:c2\nEND:IMELODY\n", true, "Tune", 100, {{5, 48}}},
        {"NoMelodyLine", "BEGIN:IMELODY\r\nNAME:x\r\n", false, "", 0, {}, "the file ends early"},
        {"CutInTheMelodyLine", "BEGIN:IMELODY\r\nMELODY:c2*", false, "", 0, {}, "the file ends early"},
        {"CutBeforeTheEndLine", "BEGIN:IMELODY\r\nMELODY:c2\n", true, "", 120, {{5, 48}}},
        {"NoMelodyLineNorBegin", "just some text\r\n", false, "", 0, {}, "not an iMelody file"},
        {"EmptyText", "", false, "", 0, {}, "the file is empty"},
    };
    return cases;
}

// These tests run under the suite name "Cases/IMelodyRead", so the plain TEST of the same name
// near the end of the file does not clash with them.
class IMelodyRead : public ::testing::TestWithParam<MelodyTextCase> {};

TEST_P(IMelodyRead, GivesTheNotes)
{
    const MelodyTextCase& c = GetParam();
    CIMelodyFormat format;
    CSong* song = format.Read(c.text);
    ASSERT_EQ(song != nullptr, c.ok);
    EXPECT_EQ(format.GetError(), c.why);
    if (!song)
        return;
    EXPECT_EQ(song->m_strTitle, c.title);
    EXPECT_EQ(song->m_nTempo, c.tempo);
    ASSERT_EQ(song->GetSize(), 1);
    EXPECT_EQ(song->GetAt(0)->m_nInstrument, 65);
    EXPECT_EQ(song->GetAt(0)->m_nVolume, 100);
    EXPECT_EQ(rtttltest::NotesOf(*song), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Cases, IMelodyRead, ::testing::ValuesIn(IMelodyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A text with LF line ends reads as the same text with CR LF.
TEST(MelodyText, LineFeedTextReadsAsCrLf)
{
    const std::string crlf = Imy("*5c2r3", "NAME:Bell\r\nBEAT:100\r\n");
    std::string lf;
    // The second text is made from the first by dropping its CRs, so the two cannot drift apart.
    for (const char c : crlf)
        if (c != '\r')
            lf += c;
    CIMelodyFormat a, b;
    CSong* x = a.Read(crlf);
    CSong* y = b.Read(lf);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(y->m_strTitle, x->m_strTitle);
    EXPECT_EQ(y->m_nTempo, x->m_nTempo);
    EXPECT_EQ(rtttltest::NotesOf(*y), rtttltest::NotesOf(*x));

    // eMelody is checked against fixed notes instead: "+c." is 36 + 12 = 48 as a quarter, "P" a
    // half rest.
    const std::string emy = "BEGIN:EMELODY\nNAME:Bell\nMELODY:+c.P\nEND:EMELODY\n";
    CEMelodyFormat e;
    CSong* z = e.Read(emy);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->m_strTitle, "Bell");
    EXPECT_EQ(rtttltest::NotesOf(*z), (std::vector<NoteSpec>{{5, 48}, {3, R}}));
}

TEST(EMelodyWrite, WritesTheLinesAndNotes)
{
    struct WriteCase {
        std::vector<NoteSpec> notes;
        std::string melody;
    };
    // What eMelody cannot hold is brought to the nearest thing it can. Dotted lengths lose their
    // dot (code 4 is written as a quarter, "e."), and anything shorter than an eighth becomes an
    // eighth. Pitches move by octaves into 36 to 71: 28 is written as 40, "e", and 96 as 60,
    // "++c".
    const WriteCase cases[] = {
        {{{4, 64}}, "++e."},
        {{{9, 36}}, "c"},
        {{{7, 28}}, "e"},
        {{{0, 61}, {1, R}, {2, 75}, {3, 50}, {5, 47}, {11, 96}}, "++#C.P.++#D+Db.++c"},
        {{}, ""},
    };
    for (const WriteCase& c : cases) {
        const auto song = rtttltest::MakeSong(" Bell ", 120, c.notes);
        // The artist comes out as the COMPOSER line, and the blanks around the title are trimmed.
        // The tempo appears nowhere in the text.
        song->SetTitleArtist(" Bell ", "\x83\x81");
        std::string text;
        ASSERT_TRUE(CEMelodyFormat().Write(*song, text));
        EXPECT_EQ(text, "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:Bell\r\nCOMPOSER:\x83\x81\r\nMELODY:" + c.melody +
                            "\r\nEND:EMELODY\r\n");
    }
    // A title of blanks trims to nothing, and then the whole NAME line is left out.
    const auto blank = rtttltest::MakeSong("  ", 120, {{5, 60}});
    std::string text;
    ASSERT_TRUE(CEMelodyFormat().Write(*blank, text));
    EXPECT_EQ(text, "BEGIN:EMELODY\r\nVERSION:1.0\r\nMELODY:++c.\r\nEND:EMELODY\r\n");
}

TEST(IMelodyWrite, WritesTheLinesAndNotes)
{
    // Each sounding note carries its octave sign, even for the default octave: 58 is 48 + 10 and
    // is written "*4#a". Code 2, a dotted half, becomes "1.".
    const auto song = rtttltest::MakeSong("Bell", 120, {{5, 60}, {7, R}, {2, 58}});
    std::string text;
    ASSERT_TRUE(CIMelodyFormat().Write(*song, text));
    EXPECT_EQ(text, "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Bell\r\nBEAT:120\r\nSTYLE:S1\r\n"
                    "VOLUME:V7\r\nMELODY:*5c2r3*4#a1.\r\nEND:IMELODY\r\n");

    // BEAT is written for tempos from 25 to 900; both limits are tried from inside and outside.
    // Outside them the line is left out, not clamped to the nearest limit.
    struct TempoCase {
        int32_t tempo;
        const char* beatLine;
    };
    for (const TempoCase& c : {TempoCase{20, ""}, TempoCase{24, ""}, TempoCase{25, "BEAT:25\r\n"},
                               TempoCase{900, "BEAT:900\r\n"}, TempoCase{901, ""}}) {
        const auto t = rtttltest::MakeSong("", c.tempo, {});
        ASSERT_TRUE(CIMelodyFormat().Write(*t, text));
        EXPECT_EQ(text, std::string("BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\n") + c.beatLine +
                            "STYLE:S1\r\nVOLUME:V7\r\nMELODY:\r\nEND:IMELODY\r\n")
            << c.tempo;
    }
    // Indexed by length code: the digit is code / 2, and even codes carry the dot, so code 4 is
    // "2.".
    const std::string lengths[] = {"0.", "0", "1.", "1", "2.", "2", "3.", "3", "4.", "4", "5.", "5"};
    for (int32_t code = 0; code <= 11; ++code) {
        const auto t = rtttltest::MakeSong("", 120, {{code, R}});
        ASSERT_TRUE(CIMelodyFormat().Write(*t, text));
        // The line end belongs to the search text: without it "r0" would also be found in "r0.".
        EXPECT_NE(text.find("MELODY:r" + lengths[code] + "\r\n"), std::string::npos) << code;
    }
}

TEST(MelodyText, SongWithoutTracksIsNotWritten)
{
    CSong song(120);
    // Old content makes it visible that a refused write still empties the text.
    std::string text = "old";
    EXPECT_FALSE(CEMelodyFormat().Write(song, text));
    EXPECT_EQ(text, "");
    text = "old";
    EXPECT_FALSE(CIMelodyFormat().Write(song, text));
    EXPECT_EQ(text, "");
}

// Every length code and pitch class of octaves 3..5, and a title in CP932.
TEST(MelodyText, WriterThenReaderKeepsWhatTheFormatHolds)
{
    std::vector<NoteSpec> all;
    // Over three octaves each of the twelve length codes comes up three times, from code 0 at
    // pitch 36 to code 11 at pitch 71.
    for (int32_t pitch = 36; pitch <= 71; ++pitch)
        all.push_back({int32_t(pitch % 12), pitch});
    all.push_back({7, R});
    const std::string title = "Bell \x83\x81\x83\x8D";

    // A tempo other than the reader's 120, so that a lost BEAT line would show.
    const auto imySong = rtttltest::MakeSong(title, 133, all);
    std::string text;
    ASSERT_TRUE(CIMelodyFormat().Write(*imySong, text));
    CIMelodyFormat imy;
    CSong* back = imy.Read(text);
    ASSERT_NE(back, nullptr) << text;
    EXPECT_EQ(back->m_strTitle, title);
    EXPECT_EQ(back->m_nTempo, 133);
    EXPECT_EQ(rtttltest::NotesOf(*back), all) << text;

    // eMelody holds the plain lengths 1, 3, 5, 7 and no tempo.
    std::vector<NoteSpec> plain;
    // Pitches 36, 37, 38, 39 get the codes 1, 3, 5, 7, and so on in turn.
    for (int32_t pitch = 36; pitch <= 71; ++pitch)
        plain.push_back({int32_t(1 + 2 * (pitch % 4)), pitch});
    plain.push_back({3, R});
    const auto emySong = rtttltest::MakeSong(title, 133, plain);
    ASSERT_TRUE(CEMelodyFormat().Write(*emySong, text));
    CEMelodyFormat emy;
    back = emy.Read(text);
    ASSERT_NE(back, nullptr) << text;
    EXPECT_EQ(back->m_strTitle, title);
    // The writer leaves the tempo out, so the reader falls back to 120 instead of the song's 133.
    EXPECT_EQ(back->m_nTempo, 120);
    EXPECT_EQ(rtttltest::NotesOf(*back), plain) << text;
}

// gammu writes iMelody from RTTTL and a MIDI file of the same fixture. gammu writes pitch 60 as
// "c" in its default octave 4 while ours writes "*5c": our reading sits one octave (12) below
// the MIDI pitches.
TEST(IMelodyRead, ReadsGammusTextAsGammuPlaysItAnOctaveLower)
{
    // Without the tools the test fails; it is not skipped.
    ASSERT_TRUE(rtttltest::HaveGammuAndMido());
    constexpr int kGammuOctaveOffset = 12;
    // The tunes keep to the octaves 4 to 6, three in all, as many as our iMelody reader tells
    // apart. A wider tune would be folded on our side and no longer differ by a constant 12.
    const char* fixtures[] = {
        "Scale:d=4,o=5,b=125:c,d,e,f,g,a,b,c6,8p,8b,a,g,f,e,d,c\n",
        "Mixed:d=8,o=6,b=180:c,p,a#,16g,32e,4c4,2f#5,1b4,16d#6,4p,g,a,4c.5,8e.6,2g.4\n",
        "Low:d=16,o=4,b=90:c,c#,d,d#,e,f,f#,g,g#,a,a#,b,8p,2c5\n",
    };
    CVxTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    for (const char* fixture : fixtures) {
        const std::string src = dir.FilePath("in.txt");
        const std::string imyPath = dir.FilePath("out.imy");
        const std::string mid = dir.FilePath("out.mid");
        // The unnamed stream closes at the end of this statement, so the fixture is on disk before
        // gammu opens it.
        std::ofstream(src, std::ios::binary | std::ios::trunc) << fixture;
        // The file names are the same for each fixture, so a failed conversion must stop the test
        // here, before the last fixture's output is read in its place.
        ASSERT_TRUE(rtttltest::GammuConvert(src, imyPath)) << fixture;
        ASSERT_TRUE(rtttltest::GammuConvert(src, mid)) << fixture;
        std::ifstream in(imyPath, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string gammuText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CIMelodyFormat format;
        CSong* song = format.Read(gammuText);
        ASSERT_NE(song, nullptr) << gammuText;
        rtttltest::Sounded played = rtttltest::MidiNotes(mid);
        ASSERT_FALSE(played.empty()) << fixture;
        // The pitches are changed in place through the reference; entries below 0 have no pitch to
        // shift and stay as they are.
        for (auto& [pitch, ticks] : played)
            if (pitch >= 0)
                pitch -= kGammuOctaveOffset;
        EXPECT_EQ(rtttltest::SoundedOf(rtttltest::NotesOf(*song)), played) << gammuText;
    }
}

} // namespace meltexttest
