/*
 * Checks the text the RTTTL writer makes from a track, and how it saves that text to a file object
 * or a path. Songs come from MakeSong as lists of length code, pitch and attribute, and most tests
 * compare the built string, whole or from its last ':' on. Build reports refusal by returning
 * false, and Save passes that on and also turns a failed write into false. The last test gives the
 * text to gammu and compares the resulting MIDI notes with the ones put in.
 */
#include "RtttlTestSupport.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/Rtttl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using rtttltest::NoteSpec;

namespace {

// A refused build is recorded as a failure, but the test goes on with whatever text came back.
std::string BuildRtttlText(const CSong& song, int track = 0)
{
    std::string text;
    EXPECT_TRUE(CRtttlWriter(&song, track).Build(text));
    return text;
}

// Takes what follows the last ':', as the notes themselves contain none.
std::string RtttlNotesSection(const std::string& text) { return text.substr(text.rfind(':') + 1); }

TEST(RtttlWriter, WritesTheTrackWithFixedDefaults)
{
    // Traced: {5, 60} is a quarter in octave 5, both defaults, so only "c" is left; {7, 62} needs
    // its length, "8d"; {2, 72} is a dotted half in octave 6, "2c6.", with the dot after the
    // octave. The blanks around the title are trimmed.
    const auto song = rtttltest::MakeSong("  Melody one  ", 120, {{5, 60}, {7, 62}, {5, CNote::kRest}, {2, 72}});
    EXPECT_EQ(BuildRtttlText(*song), "Melody one:o=5,d=4,b=125,s=n:c,8d,p4,2c6.");
}

TEST(RtttlWriter, TempoSnapsUpToTheTable)
{
    // The tempo moves to the next higher table entry, even when it already equals one: 125 becomes
    // 140. 900 is the top, so 900 and 5000 both give 900.
    const std::pair<int32_t, int32_t> cases[] = {
        {120, 125}, {125, 140}, {24, 25}, {1, 25}, {899, 900}, {900, 900}, {5000, 900}, {63, 70}};
    for (const auto& [tempo, written] : cases) {
        const auto song = rtttltest::MakeSong("t", tempo, {{5, 60}});
        EXPECT_EQ(BuildRtttlText(*song), "t:o=5,d=4,b=" + std::to_string(written) + ",s=n:c") << "tempo " << tempo;
    }
}

TEST(RtttlWriter, StyleIsStaccatoOnlyWhenEveryNoteIsStaccatoAlone)
{
    struct Case {
        std::vector<NoteSpec> notes;
        const char* style;
    };
    // The attribute must be exactly 2 on all entries: 2 | 4 fails, and so does a rest with its 0.
    // An empty track has nothing to contradict it and counts as staccato.
    const Case cases[] = {
        {{{5, 60, 2}, {7, 62, 2}}, "s=s"},
        {{}, "s=s"},
        {{{5, 60, 2}, {5, CNote::kRest, 0}, {7, 62, 2}}, "s=n"},
        {{{5, 60, 2}, {7, 62, 0}}, "s=n"},
        {{{5, 60, 2 | 4}}, "s=n"},  // staccato with a tie
    };
    for (const Case& c : cases) {
        const auto song = rtttltest::MakeSong("t", 120, c.notes);
        EXPECT_NE(BuildRtttlText(*song).find(c.style), std::string::npos) << BuildRtttlText(*song);
    }
}

TEST(RtttlWriter, NameIsTrimmedCutAndKeepsNoColon)
{
    // The limit is 10 bytes, counted after trimming: "Ten chars!" survives whole although two
    // blanks precede it. In CP932 a two-byte character that would straddle the limit is left out,
    // so "123456789" plus one stops at 9 bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"Fourteen chars", "Fourteen c"},
        {"\t Ten chars! \t", "Ten chars!"},
        {"   ", ""},
        {"a:b:c", "abc"},                               // ':' would end the name early
        {"\x83\x81\x83\x8d\x83\x66\x83\x42", "\x83\x81\x83\x8d\x83\x66\x83\x42"},  // CP932 "melody"
        {"123456789\x83\x81", "123456789"},                // no half character
        {"\x83\x81\x83\x8d\x83\x66\x83\x42\x81\x5b\x82\xa0", "\x83\x81\x83\x8d\x83\x66\x83\x42\x81\x5b"},
    };
    for (const auto& [title, name] : cases) {
        const auto song = rtttltest::MakeSong(title, 120, {});
        EXPECT_EQ(BuildRtttlText(*song), std::string(name) + ":o=5,d=4,b=125,s=s:") << title;
    }
}

TEST(RtttlWriter, EachLengthCodeAndPitchHasItsSpelling)
{
    // Length codes 0..11 on C5: prefix by pair, dot on the even codes.
    std::vector<NoteSpec> lengths;
    for (int32_t code = 0; code <= 11; ++code)
        lengths.push_back({code, 60});
    EXPECT_EQ(RtttlNotesSection(BuildRtttlText(*rtttltest::MakeSong("t", 120, lengths))),
              "1c.,1c,2c.,2c,c.,c,8c.,8c,16c.,16c,32c.,32c");

    // The octave is the pitch divided by 12 and the note is the remainder: 28 is 2 * 12 + 4, "e2",
    // and 85 is 7 * 12 + 1, "c#7". Octave 5, pitches 60 to 71, is the default and is not written.
    const std::pair<int32_t, const char*> pitches[] = {
        {28, "e2"}, {47, "b3"}, {48, "c4"}, {59, "b4"}, {60, "c"}, {61, "c#"}, {70, "a#"}, {71, "b"},
        {72, "c6"}, {85, "c#7"}, {95, "b7"}, {96, "c8"}, {CNote::kRest, "p4"}};
    for (const auto& [pitch, written] : pitches)
        EXPECT_EQ(RtttlNotesSection(BuildRtttlText(*rtttltest::MakeSong("t", 120, {{5, pitch}}))), written) << pitch;

    // Triplet, tie, slur and tenuto are not written.
    EXPECT_EQ(RtttlNotesSection(BuildRtttlText(*rtttltest::MakeSong("t", 120, {{7, 62, 16}, {7, 62, 4}, {6, 62, 8}, {5, 62, 1}}))),
              "8d,8d,8d.,d");
}

TEST(RtttlWriter, BadTrackIsRefused)
{
    const auto song = rtttltest::MakeSong("t", 120, {{5, 60}});
    // Starts non-empty to show that a refused Build clears the string rather than leaving stale
    // text.
    std::string text = "old";
    EXPECT_FALSE(CRtttlWriter(song.get(), 1).Build(text));
    EXPECT_FALSE(CRtttlWriter(song.get(), -1).Build(text));
    EXPECT_FALSE(CRtttlWriter(nullptr, 0).Build(text));
    EXPECT_TRUE(text.empty());
}

class ThrowingRtttlFile : public CMemFile {
public:
    // Fails on any write, as a full disk would, so Save has to catch the exception and return
    // false.
    void Write(const void*, size_t) override { throw CFileException(CFileException::diskFull, 28, "full"); }
};

TEST(RtttlWriter, SaveWritesTheTextAndReportsFailedWrites)
{
    const auto song = rtttltest::MakeSong("Melody one", 120, {{5, 60}});
    CMemFile file;
    ASSERT_TRUE(CRtttlWriter(song.get(), 0).Save(file));
    EXPECT_EQ(std::string(file.Data().begin(), file.Data().end()), "Melody one:o=5,d=4,b=125,s=n:c");

    ThrowingRtttlFile full;
    EXPECT_FALSE(CRtttlWriter(song.get(), 0).Save(full));
    CMemFile unused;
    EXPECT_FALSE(CRtttlWriter(song.get(), 3).Save(unused));
}

TEST(RtttlWriter, SaveToPathIsAtomic)
{
    CVxTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = dir.FilePath("tone.txt");
    const auto song = rtttltest::MakeSong("Melody one", 120, {{5, 60}, {7, 62}});
    ASSERT_TRUE(CRtttlWriter(song.get(), 0).Save(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "Melody one:o=5,d=4,b=125,s=n:c,8d");

    // The folder does not exist, and Save neither creates it nor throws.
    EXPECT_FALSE(CRtttlWriter(song.get(), 0).Save(dir.GetPath() + "/missing/tone.txt"));
    // A refused build leaves the old file as it was.
    EXPECT_FALSE(CRtttlWriter(song.get(), 2).Save(path));
    // Opened anew so that the file now at the path is read, not the one the first stream has open.
    std::ifstream again(path, std::ios::binary);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), got.str());
}

// gammu reads octaves 4-7 and a dot only right after the note name (octave 5 here), and needs a
// line end after the last note.
TEST(RtttlWriter, GammuPlaysTheTrackWeWrote)
{
    ASSERT_TRUE(rtttltest::HaveGammuAndMido());
    // All even codes here, the dotted ones, have pitches in 60..71. Their octave goes unwritten,
    // which puts the dot right after the note name. The other notes stay within 48..95, octaves 4
    // to 7.
    const std::vector<NoteSpec> notes = {
        {5, 60}, {7, 62}, {5, CNote::kRest}, {3, 72}, {4, 64}, {6, 67}, {2, 69}, {0, 71}, {1, 48},
        {9, 59}, {11, 91}, {7, CNote::kRest}, {8, 61}, {10, 70}, {5, 78}, {1, 84}, {5, 95}, {3, 50}};
    // The tempo is changed by the writer, but the comparison is in ticks per quarter, which do not
    // depend on it.
    const auto song = rtttltest::MakeSong("Check", 140, notes);
    std::string text;
    ASSERT_TRUE(CRtttlWriter(song.get(), 0).Build(text));
    CVxTempFolder dir;
    const std::string txt = dir.FilePath("x.txt");
    const std::string mid = dir.FilePath("x.mid");
    std::ofstream(txt, std::ios::binary) << text << "\n";
    ASSERT_TRUE(rtttltest::GammuConvert(txt, mid)) << text;
    EXPECT_EQ(rtttltest::MidiNotes(mid), rtttltest::SoundedOf(notes)) << text;
}

} // namespace
