/*
 * Checks the RTTTL reader from three sides: a table of short texts with the song or refusal
 * expected, a round trip through the writer, and a comparison with what gammu makes of the same
 * tunes. Texts reach the reader either through CRtttlFileReader over a memory file or straight
 * through vxrtttl::ReadText with a caller's CScoreEditor. Both hand back a raw CSong pointer, null
 * on refusal, which the tests assert before use and do not delete. Results are flattened with
 * NotesOf into length code, pitch and attribute, so whole tracks compare in one step. The gammu
 * comparison goes further down to pitch and ticks, the form a MIDI file can confirm.
 */
#include "RtttlTestSupport.h"

#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/Rtttl.h"

#include <gtest/gtest.h>

#include <fstream>

using rtttltest::NoteSpec;

namespace {

constexpr int32_t R = CNote::kRest;

// Reads text through a file reader; nullptr passes through.
CSong* ReadRtttl(CRtttlFileReader& reader) { return reader.Read(); }

// One row of the table. The fields are filled by position, so their order matters to the rows
// below. On a refused text only the name, text, ok and why count, since the test returns before it
// looks at the rest.
struct RtttlReadCase {
    const char* name;
    std::string text;
    bool ok;
    std::string title;
    int32_t tempo;
    std::vector<NoteSpec> notes;
    const char* why = "";  // the reader's reason when it gives no song
};

// Length codes pair up: 1, 3, 5, 7, 9, 11 are whole to thirty-second, and the dotted form is one
// less, so a dotted eighth is 6. Pitch 60 is c in octave 5, the octave used when none is given,
// and an octave is 12 steps. Attribute 2 marks staccato, which s=s puts on notes but not on rests.
std::vector<RtttlReadCase> RtttlReadCases()
{
    // In the first row d=8 and o=6 make a plain c {7, 72}; "a#." is 72 + 10 with a dot, {6, 82};
    // "16g7" is 84 + 7, {9, 91}. In FoldUp, o=0 puts c at 0, raised three octaves to 36, while b
    // at 11 needs two and gives 35. In FoldDown, c# at 97 drops to 85. HugeDuration is 2^32 + 8,
    // which would pass for an eighth if it wrapped to 32 bits; a quarter is expected.
    return {
        {"DefaultsAndNotes", "x:d=8,o=6,b=140:c,p,a#.,16g7,32e", true, "x", 140,
         {{7, 72}, {7, R}, {6, 82}, {9, 91}, {11, 76}}},
        {"DefaultsInAnyOrder", "x:b=100,d=8,o=4:c", true, "x", 100, {{7, 48}}},
        {"StyleStaccato", "x:d=4,s=s:c,p,8d", true, "x", 120, {{5, 60, 2}, {5, R, 0}, {7, 62, 2}}},
        {"StyleNormal", "x:d=4,s=n:c,8d", true, "x", 120, {{5, 60}, {7, 62}}},
        {"EightCharTokenEnds", "x:d=4:c,abcdefgh", true, "x", 120, {{5, 60}}},
        {"NoSecondColon", "x:d=4", false, "", 0, {}, "the file ends early"},
        {"EmptyDefaults", "x::c", false, "", 0, {}, "not an RTTTL file: the settings between the two ':' are empty"},
        {"BlankDefaults", "x: \t:c", false, "", 0, {}, "not an RTTTL file: the settings between the two ':' are empty"},
        {"NoColon", "xd=4c", false, "", 0, {}, "not an RTTTL file: no ':' ends a name within the first 254 characters of its line"},
        {"OnlyBlanks", " \r\n\t", false, "", 0, {}, "not an RTTTL file: it holds only blanks"},
        {"NoSecondColonWithNotes", "x:d=4,o=5,b=100,s=n,,,,c", false, "", 0, {}, "not an RTTTL file: no second ':' ends the settings (d=, o=, b=)"},
        {"NoSecondColonOnTheLine", "x:d=4,o=5\r\nb=100:c", false, "", 0, {}, "not an RTTTL file: no second ':' ends the settings (d=, o=, b=)"},
        {"Empty", "", false, "", 0, {}, "the file is empty"},
        {"DefaultsOf21", "x:d=4,o=5,b=100,s=n,,,,:c", true, "x", 100, {{5, 60}}},
        {"DefaultsOf20", "x:d=4,o=5,b=100,s=n,,,:c", true, "x", 100, {{5, 60}}},
        {"EmptyNameKeepsTitle", ":d=4:c", true, "", 120, {{5, 60}}},
        {"JapaneseName", "\x83\x81\x83\x8d:d=4:c", true, "\x83\x81\x83\x8d", 120, {{5, 60}}},
        {"AllDurations", "x:d=4:1c,2c,4c,8c,16c,32c,1c.,2c.,4c.,8c.,16c.,32c.", true, "x", 120,
         {{1, 60}, {3, 60}, {5, 60}, {7, 60}, {9, 60}, {11, 60}, {0, 60}, {2, 60}, {4, 60}, {6, 60}, {8, 60}, {10, 60}}},
        {"NoteNamesAndSharps", "x:d=4:c#,D#,e,f#,G#,a#,b,h,e#", true, "x", 120,
         {{5, 61}, {5, 63}, {5, 64}, {5, 66}, {5, 68}, {5, 70}, {5, 71}, {5, 71}, {5, 64}}},
        {"UnknownNoteIsC", "x:d=4:x,8z4", true, "x", 120, {{5, 60}, {7, 48}}},
        {"ThreeWithoutTwo", "x:d=8:3,32c", true, "x", 120, {{7, 60}, {11, 60}}},
        {"TempoOutOfRangeKeeps120", "x:b=1000:c", true, "x", 120, {{5, 60}}},
        {"TempoOne", "x:b=1:c", true, "x", 1, {{5, 60}}},
        {"EmptyTokenEnds", "x:d=4:c,,d", true, "x", 120, {{5, 60}}},
        {"TokenWithoutNoteEnds", "x:d=4:c,16,d", true, "x", 120, {{5, 60}}},
        {"NoNotes", "x:d=4:", true, "x", 120, {}},
        {"CrLfDropped", "x:d=4:c,\r\n8d,e\r\n", true, "x", 120, {{5, 60}, {7, 62}, {5, 64}}},
        {"LoneLfDropped", "x:d=4:c,\n8d,\ne\n", true, "x", 120, {{5, 60}, {7, 62}, {5, 64}}},
        // A first note without a usable length is a quarter; later ones keep the previous length.
        {"FirstNoteWithoutLengthIsQuarter", "x:d=3:c,8d,e,f", true, "x", 120, {{5, 60}, {7, 62}, {7, 64}, {7, 65}}},
        {"OtherTrailerKeepsLength", "x:d=4:8c,dx,e6x,f..", true, "x", 120, {{7, 60}, {7, 62}, {7, 76}, {7, 65}}},
        // The dot before the octave, as gammu and many web pages write it.
        {"DotBeforeOctave", "x:d=4:8c.6,g.6.,e.,f#.4", true, "x", 120, {{6, 72}, {6, 79}, {4, 64}, {4, 54}}},
        // Pitches fold into 28..96 by octaves.
        {"FoldUp", "x:o=0:c,b,c1,e2", true, "x", 120, {{5, 36}, {5, 35}, {5, 36}, {5, 28}}},
        {"FoldDown", "x:o=8:c,b,c#", true, "x", 120, {{5, 96}, {5, 95}, {5, 85}}},
        {"HugeNumbersSaturate", "x:o=2147483648:c,b", true, "x", 120, {{5, 96}, {5, 95}}},
        {"HugeDuration", "x:d=4294967304:c", true, "x", 120, {{5, 60}}},
    };
}

class RtttlReadTable : public ::testing::TestWithParam<RtttlReadCase> {};

// Runs one row through the file reader: the error text first, then either the null result or the
// song's header fields, its single track and the notes.
TEST_P(RtttlReadTable, ReadsAsExpected)
{
    const RtttlReadCase& c = GetParam();
    CMemFile file(std::vector<uint8_t>(c.text.begin(), c.text.end()));
    CRtttlFileReader reader(file);
    CSong* song = ReadRtttl(reader);
    // Compared for good texts too: their why stays at the default "", so a song returned together
    // with an error text fails here.
    EXPECT_EQ(reader.GetError(), c.why);
    if (!c.ok) {
        EXPECT_EQ(song, nullptr);
        return;
    }
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->m_strTitle, c.title);
    EXPECT_EQ(song->m_strArtist, "");
    EXPECT_EQ(song->m_nTempo, c.tempo);
    // Fatal on mismatch, because the lines below reach into track 0.
    ASSERT_EQ(song->GetSize(), 1);
    // RTTTL names no instrument or volume, so the reader supplies 65 and 100, the same values
    // MakeSong gives its track.
    EXPECT_EQ(song->GetAt(0)->m_nInstrument, 65);
    EXPECT_EQ(song->GetAt(0)->m_nVolume, 100);
    EXPECT_EQ(rtttltest::NotesOf(*song), c.notes);
}

// The row name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Texts, RtttlReadTable, ::testing::ValuesIn(RtttlReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtttlReader, NameMustEndWithinTheFirst255Characters)
{
    // With 254 characters of name the ':' is the 255th character and still counts. One more 'n'
    // moves it to the 256th and the text is refused.
    const std::string name254(254, 'n');
    CSong* song = nullptr;
    CScoreEditor editor;
    const std::string ok = name254 + ":d=4:c";
    song = vxrtttl::ReadText(editor, ok.data(), ok.size());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->m_strTitle, name254);

    CScoreEditor editor2;
    const std::string tooLong = name254 + "n:d=4:c";
    EXPECT_EQ(vxrtttl::ReadText(editor2, tooLong.data(), tooLong.size()), nullptr);
}

TEST(RtttlReader, ReadsOnlyTheBytesPresent)
{
    // The size cuts the text: the note after it is not seen, nor is a ':' beyond it.
    const std::string text = "x:d=4:c,d,e";
    CScoreEditor editor;
    // Nine bytes are "x:d=4:c,d", so the last token ends at the size rather than at a comma and
    // still gives its note.
    CSong* song = vxrtttl::ReadText(editor, text.data(), 9);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(rtttltest::NotesOf(*song), (std::vector<NoteSpec>{{5, 60}, {5, 62}}));
    CScoreEditor editor2;
    // Five bytes are "x:d=4", which leaves the second ':' outside the size, so there is no song.
    EXPECT_EQ(vxrtttl::ReadText(editor2, text.data(), 5), nullptr);

    // A NUL ends the text.
    const std::string withNul("x:d=4:c,8d\0,e", 13);
    CScoreEditor editor3;
    // The string was built with an explicit length of 13 because the NUL sits inside it. The size
    // passed covers ",e" as well, yet the e must not turn into a note.
    song = vxrtttl::ReadText(editor3, withNul.data(), withNul.size());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(rtttltest::NotesOf(*song), (std::vector<NoteSpec>{{5, 60}, {7, 62}}));
}

TEST(RtttlReader, NotesStopAtTheTrackLimit)
{
    std::string text = "x:d=4:";
    // Five notes more than a track holds. The surplus is dropped and the song is still returned,
    // so a long tune is shortened, not refused.
    for (int i = 0; i < CTrack::kMaxNotes + 5; ++i)
        text += "c,";
    CMemFile file(std::vector<uint8_t>(text.begin(), text.end()));
    CRtttlFileReader reader(file);
    CSong* song = reader.Read();
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->GetAt(0)->GetNoteCount(), CTrack::kMaxNotes);
}

TEST(RtttlReader, EachReadBuildsAFreshSong)
{
    const std::string text = "x:d=4:c,d";
    CMemFile file(std::vector<uint8_t>(text.begin(), text.end()));
    CRtttlFileReader reader(file);
    CSong* first = reader.Read();
    ASSERT_NE(first, nullptr);
    CScoreEditor kept(*first);  // the caller copies before the next read
    // The same reader and file are used again without a rewind here, so Read has to start from the
    // beginning of the text by itself.
    CSong* second = reader.Read();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetSize(), 1);
    // Two notes, not four: the second read must not append to the first one's track.
    EXPECT_EQ(second->GetAt(0)->GetNoteCount(), 2);
    EXPECT_EQ(rtttltest::NotesOf(kept.Song()), rtttltest::NotesOf(*second));
}

TEST(RtttlReader, WriterThenReaderKeepsTheTrack)
{
    std::vector<NoteSpec> notes;
    // Pairs the twelve length codes with pitches six steps apart, from 28 for code 0 to 94 for
    // code 11.
    for (int32_t code = 0; code <= 11; ++code)
        notes.push_back({code, 28 + code * 6});
    // Covers both ends of the range 28..96 and the b and c around octave changes, such as 47 (b3)
    // and 48 (c4), where a wrong octave number would show.
    for (int32_t pitch : {28, 35, 47, 48, 59, 60, 71, 72, 83, 84, 95, 96})
        notes.push_back({5, pitch});
    notes.push_back({4, R});
    notes.push_back({11, R});
    for (const bool staccato : {false, true}) {
        // A fresh copy for each pass, since the staccato pass changes attributes and drops the two
        // rests at the end.
        std::vector<NoteSpec> track = notes;
        if (staccato)
            for (NoteSpec& n : track)
                n.attr = n.pitch == R ? 0 : 2;
        if (staccato)
            track.erase(track.end() - 2, track.end());  // a rest would make the style "n"
        const auto song = rtttltest::MakeSong("Round trip", 112, track);
        std::string text;
        ASSERT_TRUE(CRtttlWriter(song.get(), 0).Build(text));
        CScoreEditor editor;
        CSong* back = vxrtttl::ReadText(editor, text.data(), text.size());
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(back->m_strTitle, "Round trip");
        // The writer replaces 112 by the next tempo in its table, 125, so the tempo does not
        // survive the round trip as the notes do.
        EXPECT_EQ(back->m_nTempo, 125);
        EXPECT_EQ(rtttltest::NotesOf(*back), track) << text;
    }
}

// gammu writes RTTTL of its own (defaults in another order, "h" for b, "s=N", the dot before the
// octave) and a MIDI file from the same fixture; our reading of the fixture and of gammu's text
// must sound like its MIDI.
TEST(RtttlReader, ReadsGammusTextAsGammuPlaysIt)
{
    ASSERT_TRUE(rtttltest::HaveGammuAndMido());
    // Between them the tunes use sharps, dotted notes and rests, the dot before the octave,
    // octaves 4 to 7 and upper-case setting keys.
    const char* fixtures[] = {
        "Scale:d=4,o=5,b=125:c,d,e,f,g,a,b,c6,8p,8b,a,g,f,e,d,c\n",
        "Mixed:d=8,o=6,b=180:c,p,a#,16g7,32e,4c4,2f#5,1b4,16d#7,4p,g,a\n",
        "Low:d=16,o=4,b=90:c,c#,d,d#,e,f,f#,g,g#,a,a#,b,8p,2c5\n",
        "Simpsons:d=4,o=5,b=160:c.6,e6,f#6,8a6,g.6,e6,c6,8a,8f#,8f#,8f#,2g,8p,8f#,8f#,8f#,8g,a#.,8c6\n",
        "Dots:d=8,o=5,b=100:c.,4d.6,2e.,16f#.4,32g.,p.,1a.\n",
        "Keys:D=8,O=6,B=200:c,d,e,4p,2f\n",
    };
    CVxTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    for (const char* fixture : fixtures) {
        const std::string src = dir.FilePath("in.txt");
        const std::string txt = dir.FilePath("out.txt");
        const std::string mid = dir.FilePath("out.mid");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // gammu opens it. The three files are reused for each tune.
        std::ofstream(src, std::ios::binary | std::ios::trunc) << fixture;
        ASSERT_TRUE(rtttltest::GammuConvert(src, txt)) << fixture;
        ASSERT_TRUE(rtttltest::GammuConvert(src, mid)) << fixture;
        std::ifstream in(txt, std::ios::binary);
        const std::string gammuText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CMemFile file(std::vector<uint8_t>(gammuText.begin(), gammuText.end()));
        CRtttlFileReader reader(file);
        CSong* song = reader.Read();
        ASSERT_NE(song, nullptr) << gammuText;
        const rtttltest::Sounded played = rtttltest::MidiNotes(mid);
        // The script's exit status is not looked at, so an empty list is how a failed run shows
        // up.
        ASSERT_FALSE(played.empty()) << fixture;
        // SoundedOf keeps pitch and ticks and drops the attribute, so staccato does not take part
        // in this comparison.
        EXPECT_EQ(rtttltest::SoundedOf(rtttltest::NotesOf(*song)), played) << gammuText;
        const std::string own = fixture;
        CScoreEditor editor;
        CSong* direct = vxrtttl::ReadText(editor, own.data(), own.size());
        ASSERT_NE(direct, nullptr) << fixture;
        EXPECT_EQ(rtttltest::SoundedOf(rtttltest::NotesOf(*direct)), played) << fixture;
    }
}

} // namespace
