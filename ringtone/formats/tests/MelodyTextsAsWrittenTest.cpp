// RTTTL, iMelody and eMelody texts as ringtone web pages, mail and phones write them: blanks,
// keys in upper case, several tunes in one file, repeat blocks, volume steps, folded lines.
// Every text is written out by hand from the formats' own descriptions.

#include "RtttlTestSupport.h"

#include "core/File.h"
#include "ringtone/MelodyText.h"
#include "ringtone/Rtttl.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using rtttltest::NoteSpec;

constexpr int32_t R = CNote::kRest;

// Chooses the reader in AnyReader::Read.
enum class Kind { Rtttl, IMelody, EMelody };

// One text and what its read must give. A note may have a third value for its style, as in {5, 60,
// 2} for "S=S"; rows that leave it out expect the default.
struct WrittenCase {
    const char* name;
    Kind kind;
    std::string text;
    const char* title;  // nullptr: not checked
    int32_t tempo;
    std::vector<NoteSpec> notes;
    std::string notice;  // what the user is told after the read; empty for nothing
    // nullptr means that the text must give a song. When a reason is set, title, tempo, notes and
    // notice are not compared.
    const char* why = nullptr;  // the refusal, for a text that gives no song
};

// A head passed in replaces both default lines, so Imy("c2", "NAME:First\r\n") has no BEAT line
// and reads at tempo 120.
std::string Imy(const std::string& melody, const std::string& head = "NAME:Tune\r\nBEAT:120\r\n")
{
    return "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\n" + head + "MELODY:" + melody + "\r\nEND:IMELODY\r\n";
}

// As for iMelody, the head takes the place of the default NAME and BEAT lines and needs its own
// line ends.
std::string Emy(const std::string& melody, const std::string& head = "NAME:Tune\r\nBEAT:120\r\n")
{
    return "BEGIN:EMELODY\r\nVERSION:1.0\r\n" + head + "MELODY:" + melody + "\r\nEND:EMELODY\r\n";
}

// n copies of the notes.
std::vector<NoteSpec> Times(int n, const std::vector<NoteSpec>& notes)
{
    // With n at 0 the result is empty.
    std::vector<NoteSpec> out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), notes.begin(), notes.end());
    return out;
}

// Joins two note lists so that expected tunes can be put together like their texts. The left one
// is taken by value and extended as a copy, which leaves constants such as kC2 unchanged.
std::vector<NoteSpec> operator+(std::vector<NoteSpec> a, const std::vector<NoteSpec>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// iMelody's default octave is 4: c2 is pitch 48, a quarter (length code 5).
const std::vector<NoteSpec> kC2{{5, 48}}, kD2{{5, 50}}, kE2{{5, 52}}, kF1{{3, 53}}, kD3{{7, 50}};

// 38 notes on a MELODY line folded after its 34th as a mail program folds a long line.
std::string FoldedImelody()
{
    // The first part has 34 notes of two characters, 68 in all, which with "MELODY:" makes a line
    // of 75.
    std::string first, second;
    for (int i = 0; i < 34; ++i)
        first += i % 2 ? "d3" : "c2";
    for (int i = 0; i < 4; ++i)
        second += "e2";
    // The blank that opens the second line marks it as a continuation. It is no part of the
    // melody, and the notes must run on across the fold. There is no NAME line, so the table does
    // not check the title.
    return "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nBEAT:140\r\nMELODY:" + first + "\r\n " + second +
           "\r\nEND:IMELODY\r\n";
}

std::vector<NoteSpec> FoldedImelodyNotes()
{
    std::vector<NoteSpec> out;
    // Even places hold c2 and odd ones d3, in step with the text built in FoldedImelody; a change
    // to one loop needs the same change in the other.
    for (int i = 0; i < 34; ++i)
        out.push_back(i % 2 ? kD3[0] : kC2[0]);
    return out + Times(4, kE2);
}

std::vector<WrittenCase> WrittenCases()
{
    // All three readers tell of further tunes in these same words. The row with two more tunes
    // spells out its own notice, since the number and the plural differ there.
    const std::string more1 = "The file holds 1 more tune after the first; only the first was read.";
    // In RTTTL a line break may follow a comma, stand before it or replace it. A later line that
    // is no run of notes, such as a web address or a title, ends the tune silently, and one that
    // opens a new tune is counted for the notice. A bad or empty note after a comma on the same
    // line stops the read with a notice, but the notes before it are kept. The notice quotes at
    // most the first seven characters of a longer bad note: "xyz123456" becomes "xyz1234...".
    return {
        // RTTTL as web pages and forums write it.
        {"RtttlBlanksAfterCommas", Kind::Rtttl, "Nokia:d=4,o=5,b=180:8e6, 8d6, 4f#, 4g#", "Nokia", 180,
         {{7, 76}, {7, 74}, {5, 66}, {5, 68}}, ""},
        {"RtttlBlanksInSettings", Kind::Rtttl, "Nokia:d=4, o=5, b=180:8e6,d", "Nokia", 180, {{7, 76}, {5, 62}}, ""},
        {"RtttlTabsEverywhere", Kind::Rtttl, "Tab\t:\td\t=\t8\t,\to=6,\tb=125\t:\tc\t,\td#\t,\t4p", "Tab", 125,
         {{7, 72}, {7, 75}, {5, R}}, ""},
        {"RtttlBlankBeforeComma", Kind::Rtttl, "x:d=4,o=5,b=100:8c ,4d. ,e", "x", 100, {{7, 60}, {4, 62}, {5, 64}}, ""},
        {"RtttlUpperCaseKeys", Kind::Rtttl, "Tune:D=8,O=6,B=200:c,d", "Tune", 200, {{7, 72}, {7, 74}}, ""},
        {"RtttlUpperCaseStyle", Kind::Rtttl, "x:D=4,S=S:c,p", "x", 120, {{5, 60, 2}, {5, R}}, ""},
        {"RtttlUpperCaseNotes", Kind::Rtttl, "x:d=4,o=5,b=63:8C6,D#,P,H", "x", 63, {{7, 72}, {5, 63}, {5, R}, {5, 71}}, ""},
        {"RtttlLongSettings", Kind::Rtttl, "x:d = 4 , o = 5 , b = 112 , s = n:c", "x", 112, {{5, 60}}, ""},
        {"RtttlDotBeforeOctave", Kind::Rtttl, "Simpsons:d=4,o=5,b=160:c.6,e6,8a.", "Simpsons", 160,
         {{4, 72}, {5, 76}, {6, 69}}, ""},
        {"RtttlSecondTuneTold", Kind::Rtttl, "One:d=4,o=5,b=100:c,d\r\nTwo:d=8,o=6,b=200:e,f\r\n", "One", 100,
         {{5, 60}, {5, 62}}, more1},
        {"RtttlThreeTunesLf", Kind::Rtttl, "A:d=4,o=5,b=90:c\nB:d=4,o=5,b=90:d\nC:d=4,o=5,b=90:e\n", "A", 90, {{5, 60}},
         "The file holds 2 more tunes after the first; only the first was read."},
        {"RtttlBlankLineBetweenTunes", Kind::Rtttl, "A:d=4,o=5,b=90:c,e\r\n\r\nB:d=4,o=5,b=90:d\r\n", "A", 90,
         {{5, 60}, {5, 64}}, more1},
        {"RtttlWebAddressAfter", Kind::Rtttl, "Axel:d=8,o=5,b=125:16g,16a#.\r\nhttp://ringtones.example/axel\r\n",
         "Axel", 125, {{9, 67}, {8, 70}}, ""},
        {"RtttlWordsAfter", Kind::Rtttl, "Axel:d=8,o=5,b=125:16g,a\r\nEnjoy this tone!\r\n", "Axel", 125,
         {{9, 67}, {7, 69}}, ""},
        {"RtttlWrappedAfterCommas", Kind::Rtttl, "Long:d=8,o=5,b=112:c,d,\r\ne, f,\r\n  g\r\n", "Long", 112,
         {{7, 60}, {7, 62}, {7, 64}, {7, 65}, {7, 67}}, ""},
        {"RtttlWrappedAfterSettings", Kind::Rtttl, "Long:d=8,o=5,b=112:\r\nc,d", "Long", 112, {{7, 60}, {7, 62}}, ""},
        {"RtttlLoopKeyAfterTempo", Kind::Rtttl, "Popcorn:d=4,o=5,b=160,l=15:8c6,8a#,8c6", "Popcorn", 160,
         {{7, 72}, {7, 70}, {7, 72}}, ""},
        {"RtttlLoopKeyBetween", Kind::Rtttl, "x:d=8,l=2,o=6,b=100:c,d", "x", 100, {{7, 72}, {7, 74}}, ""},
        {"RtttlVolumeKeyUpperCase", Kind::Rtttl, "x:D=8,O=6,B=100,V=10,S=S:c", "x", 100, {{7, 72, 2}}, ""},
        {"RtttlBreakBeforeComma", Kind::Rtttl, "Nokia:d=4,o=5,b=180:8e6,8d6,4f#\r\n,4g#,8b\r\n", "Nokia", 180,
         {{7, 76}, {7, 74}, {5, 66}, {5, 68}, {7, 71}}, ""},
        {"RtttlBreakBetweenNotes", Kind::Rtttl, "Nokia:d=4,o=5,b=180:8e6,8d6,4f#\r\n4g#, 8b\r\n2a.\r\n", "Nokia", 180,
         {{7, 76}, {7, 74}, {5, 66}, {5, 68}, {7, 71}, {2, 69}}, ""},
        {"RtttlTrailingCommaThenTune", Kind::Rtttl, "One:d=4,o=5,b=100:c,d,\r\nTwo:d=8,o=6,b=200:e,f\r\n", "One", 100,
         {{5, 60}, {5, 62}}, more1},
        {"RtttlTrailingCommaBlankLineThenTune", Kind::Rtttl, "One:d=4,o=5,b=100:c,d,\r\n\r\nTwo:d=8:e\r\n", "One",
         100, {{5, 60}, {5, 62}}, more1},
        {"RtttlTitleLineAfter", Kind::Rtttl, "x:d=4:c,d\r\nBach - Air\r\nbad\r\n", "x", 120, {{5, 60}, {5, 62}}, ""},
        {"RtttlBlankLinesBefore", Kind::Rtttl, "\r\n \r\n\tx:d=4:c", "x", 120, {{5, 60}}, ""},
        {"RtttlJapaneseName", Kind::Rtttl, "\x83\x81\x83\x8D :d=4,o=5,b=100:c", "\x83\x81\x83\x8D", 100, {{5, 60}}, ""},
        {"RtttlByteOrderMark", Kind::Rtttl, "\xEF\xBB\xBFNokia:d=4,o=5,b=180:8e6, 8d6", nullptr, 180,
         {{7, 76}, {7, 74}}, ""},
        {"RtttlStopsAtNoNote", Kind::Rtttl, "x:d=4:c,d,xyz123456,e", "x", 120, {{5, 60}, {5, 62}},
         "The notes stop after 2 notes, at \"xyz1234...\", which is no RTTTL note: the rest of the tune was not read."},
        {"RtttlStopsAtEmptyNote", Kind::Rtttl, "x:d=4:c,,e", "x", 120, {{5, 60}},
         "The notes stop after 1 note, at an empty note, which is no RTTTL note: the rest of the tune was not read."},
        {"RtttlTrailingComma", Kind::Rtttl, "x:d=4:c,e, \r\n", "x", 120, {{5, 60}, {5, 64}}, ""},
        {"RtttlProse", Kind::Rtttl, "Hello world\r\nx:d=4:c", "", 0, {}, "",
         "not an RTTTL file: no ':' ends a name within the first 254 characters of its line"},
        {"RtttlSettingsWithoutEnd", Kind::Rtttl, "x:d=4,o=5,b=100 c,d,e\r\n", "", 0, {}, "",
         "not an RTTTL file: no second ':' ends the settings (d=, o=, b=)"},
        {"RtttlCutInSettings", Kind::Rtttl, "x:d=4, o=5, b=1", "", 0, {}, "", "the file ends early"},

        // iMelody as phones write it.
        {"ImelodyRepeatTwice", Kind::IMelody, Imy("(c2d2e2@2)f1"), "Tune", 120, Times(2, kC2 + kD2 + kE2) + kF1, ""},
        {"ImelodyNestedRepeat", Kind::IMelody, Imy("(c2(d3@2)@3)"), "Tune", 120, Times(3, kC2 + Times(2, kD3)), ""},
        {"ImelodyRepeatWithVolumeStep", Kind::IMelody, Imy("(c2d2@2V+)e2"), "Tune", 120, Times(2, kC2 + kD2) + kE2, ""},
        {"ImelodyRepeatEndless", Kind::IMelody, Imy("(c2d2@0)e2"), "Tune", 120, kC2 + kD2 + kE2,
         "A repeat without end (@0) was read once."},
        {"ImelodyRepeatUnclosed", Kind::IMelody, Imy("c2(d2e2"), "Tune", 120, kC2 + kD2 + kE2, ""},
        {"ImelodyCloseWithoutOpen", Kind::IMelody, Imy("c2)d2@3e2"), "Tune", 120, kC2 + kD2 + kE2, ""},
        {"ImelodyVolumeSteps", Kind::IMelody, Imy("c2V+d2V5e2V12f1V-c2V0d2V15e2"), "Tune", 120,
         kC2 + kD2 + kE2 + kF1 + kC2 + kD2 + kE2, ""},
        {"ImelodyEffectWords", Kind::IMelody, Imy("*5ledonc2ledoffvibeond2vibeoffbackone2backoff"), "Tune", 120,
         {{5, 60}, {5, 50}, {5, 52}}, ""},
        {"ImelodyFoldedMelody", Kind::IMelody, FoldedImelody(), nullptr, 140, FoldedImelodyNotes(), ""},
        {"ImelodyFoldedWithTab", Kind::IMelody, Imy("c2\r\n\td2"), "Tune", 120, kC2 + kD2, ""},
        {"ImelodyFoldedLf", Kind::IMelody, "BEGIN:IMELODY\nBEAT:90\nMELODY:c2\n d2\nEND:IMELODY\n", nullptr, 90,
         kC2 + kD2, ""},
        {"ImelodyBlanksInMelody", Kind::IMelody, Imy("c2 d2\t e2"), "Tune", 120, kC2 + kD2 + kE2, ""},
        {"ImelodyLowerCaseKeywords", Kind::IMelody, "begin:imelody\r\nname:Low\r\nbeat:100\r\nmelody:c2\r\nend:imelody\r\n",
         "Low", 100, kC2, ""},
        {"ImelodyTwoTunes", Kind::IMelody, Imy("c2", "NAME:First\r\n") + Imy("d2", "NAME:Second\r\nBEAT:200\r\n"),
         "First", 120, kC2, more1},
        {"ImelodyJapaneseName", Kind::IMelody, Imy("c2", "NAME:\x83\x81\x83\x8D\r\nBEAT:80\r\n"), "\x83\x81\x83\x8D", 80,
         kC2, ""},
        {"ImelodyByteOrderMark", Kind::IMelody, "\xEF\xBB\xBF" + Imy("c2", "BEAT:110\r\n"), nullptr, 110, kC2, ""},
        // As a Windows editor saves UTF-8: the mark before BEGIN, the name in UTF-8 (花, 東京).
        {"ImelodyByteOrderMarkUtf8Name", Kind::IMelody, "\xEF\xBB\xBF" + Imy("c2", "NAME:\xE8\x8A\xB1\r\nBEAT:110\r\n"),
         "\x89\xD4", 110, kC2, ""},
        {"ImelodyByteOrderMarkLf", Kind::IMelody,
         "\xEF\xBB\xBF" "begin:imelody\nname:\xE6\x9D\xB1\xE4\xBA\xAC\nbeat:90\nmelody:c2\nend:imelody\n",
         "\x93\x8C\x8B\x9E", 90, kC2, ""},
        {"ImelodyByteOrderMarkTwoTunes", Kind::IMelody, "\xEF\xBB\xBF" + Imy("c2") + Imy("d2"), "Tune", 120, kC2, more1},
        {"ImelodyByteOrderMarkCutBeforeMelody", Kind::IMelody, "\xEF\xBB\xBF" "BEGIN:IMELODY\r\nNAME:x\r\n", "", 0, {}, "",
         "the file ends early"},
        {"ImelodyByteOrderMarkCutInMelody", Kind::IMelody, "\xEF\xBB\xBF" "BEGIN:IMELODY\r\nMELODY:c2*", "", 0, {}, "",
         "the file ends early"},
        {"ImelodyByteOrderMarkOnly", Kind::IMelody, "\xEF\xBB\xBF", "", 0, {}, "", "the file is empty"},
        {"ImelodyRepeatsBeyondTheTrack", Kind::IMelody, Imy("(((((c2@9)@9)@9)@9)@9)"), "Tune", 120,
         Times(CTrack::kMaxNotes, kC2),
         "The melody plays 59049 notes; a track holds 10000: the last 49049 were not read."},

        // eMelody.
        {"EmelodyFoldedMelody", Kind::EMelody, Emy("cde\r\n fg"), "Tune", 120,
         {{7, 36}, {7, 38}, {7, 40}, {7, 41}, {7, 43}}, ""},
        {"EmelodyTwoTunes", Kind::EMelody, Emy("c") + Emy("d", "NAME:Second\r\n"), "Tune", 120, {{7, 36}}, more1},
        {"EmelodyBlanks", Kind::EMelody, Emy("c d\t+E."), "Tune", 120, {{7, 36}, {7, 38}, {1, 52}}, ""},
        {"EmelodyLowerCaseKeywords", Kind::EMelody, "begin:emelody\r\nname:Low\r\nbeat:90\r\nmelody:c\r\nend:emelody\r\n",
         "Low", 90, {{7, 36}}, ""},
        {"EmelodyByteOrderMark", Kind::EMelody, "\xEF\xBB\xBF" + Emy("c", "BEAT:110\r\n"), nullptr, 110, {{7, 36}}, ""},
        {"EmelodyByteOrderMarkUtf8Name", Kind::EMelody, "\xEF\xBB\xBF" + Emy("c", "NAME:\xE8\x8A\xB1\r\nBEAT:110\r\n"),
         "\x89\xD4", 110, {{7, 36}}, ""},
        {"EmelodyByteOrderMarkTwoTunes", Kind::EMelody, "\xEF\xBB\xBF" + Emy("c") + Emy("d"), "Tune", 120, {{7, 36}}, more1},
        {"EmelodyByteOrderMarkCutBeforeMelody", Kind::EMelody, "\xEF\xBB\xBF" "BEGIN:EMELODY\r\nNAME:x\r\n", "", 0, {}, "",
         "the file ends early"},
        {"EmelodyByteOrderMarkCutInMelody", Kind::EMelody, "\xEF\xBB\xBF" "BEGIN:EMELODY\r\nMELODY:c+", "", 0, {}, "",
         "the file ends early"},
        {"EmelodyByteOrderMarkOnly", Kind::EMelody, "\xEF\xBB\xBF", "", 0, {}, "", "the file is empty"},
        {"EmelodyNotAFlat", Kind::EMelody, Emy("(x)e"), "", 0, {}, "", "a \"(\" in the melody is not \"(b)\""},
    };
}

// What a reader left after one read. The song is a bare pointer that the reader keeps alive, so a
// result must not outlive its AnyReader.
struct ReadResult {
    CSong* song = nullptr;
    // Empty after a read that gave a song.
    std::string why;
    std::string notice;
};

// Holds whichever reader read the text, so the song lives as long as the result is looked at.
struct AnyReader {
    // Declared before the RTTTL reader, which is built on this file: members are destroyed in
    // reverse order, so the reader goes first.
    std::unique_ptr<CMemFile> file;
    std::unique_ptr<CRtttlFileReader> rtttl;
    CIMelodyFormat imy;
    CEMelodyFormat emy;

    // The three readers have different interfaces: RTTTL reads from a file object given to its
    // constructor, the other two take the text itself. This brings them to one result, so a single
    // test can run the whole table.
    ReadResult Read(Kind kind, const std::string& text)
    {
        ReadResult r;
        switch (kind) {
        case Kind::Rtttl:
            // The text is copied byte for byte, so names in CP932 and the byte order mark reach
            // the reader unchanged.
            file = std::make_unique<CMemFile>(std::vector<uint8_t>(text.begin(), text.end()));
            rtttl = std::make_unique<CRtttlFileReader>(*file);
            r.song = rtttl->Read();
            // Reason and notice belong to the read just made, so they are fetched after it.
            r.why = rtttl->GetError();
            r.notice = rtttl->GetNotice();
            break;
        case Kind::IMelody:
            r.song = imy.Read(text);
            r.why = imy.GetError();
            r.notice = imy.GetNotice();
            break;
        case Kind::EMelody:
            r.song = emy.Read(text);
            r.why = emy.GetError();
            r.notice = emy.GetNotice();
            break;
        }
        return r;
    }
};

class MelodyTextsAsWritten : public ::testing::TestWithParam<WrittenCase> {};

// Runs each row through the reader of its kind. A refused text must give no song and the exact
// reason; an accepted one must leave the reason empty and match in tempo, notes and notice.
TEST_P(MelodyTextsAsWritten, ReadAsTheyPlay)
{
    const WrittenCase& c = GetParam();
    AnyReader reader;
    const ReadResult r = reader.Read(c.kind, c.text);
    // The return keeps the checks below from using a null song.
    if (c.why) {
        EXPECT_EQ(r.song, nullptr);
        EXPECT_EQ(r.why, c.why);
        return;
    }
    ASSERT_NE(r.song, nullptr) << r.why;
    EXPECT_EQ(r.why, "");
    // A null title here would not do for the comparison, so rows that do not care about the name
    // skip it.
    if (c.title) {
        EXPECT_EQ(r.song->m_strTitle, c.title);
    }
    EXPECT_EQ(r.song->m_nTempo, c.tempo);
    // One track even when the file holds several tunes: the later ones are counted for the notice,
    // not added.
    ASSERT_EQ(r.song->GetSize(), 1);
    EXPECT_EQ(rtttltest::NotesOf(*r.song), c.notes);
    // Compared for each accepted row, so a text that should read without remark fails when the
    // reader has something to tell.
    EXPECT_EQ(r.notice, c.notice);
}

// A failing row shows up under its own name, as in
// "Texts/MelodyTextsAsWritten.ReadAsTheyPlay/RtttlUpperCaseKeys".
INSTANTIATE_TEST_SUITE_P(Texts, MelodyTextsAsWritten, ::testing::ValuesIn(WrittenCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every repeat count a block can carry, alone and nested, and the track's limit from both sides.
TEST(IMelodyRepeats, PlayTheirCountWithinTheTrack)
{
    // Each count is tried with four ways of putting blanks and tabs around the "@", which must
    // make no difference.
    for (int n = 0; n <= 9; ++n)
        for (const char* at : {"@", " @ ", "@\t", " \t@  "}) {
            // The inner parentheses join the sign and the number into a std::string first; two
            // plain character pointers could not be added.
            const std::string melody = "(c2d2" + (at + std::to_string(n)) + ")e2";
            CIMelodyFormat imy;
            const CSong* song = imy.Read(Imy(melody));
            ASSERT_NE(song, nullptr);
            // A count of 0 means a repeat without end, which is read once, hence the lower bound
            // of 1. For n = 3 the tune is three times c2 d2, then one e2: seven notes.
            EXPECT_EQ(rtttltest::NotesOf(*song), Times(std::max(n, 1), kC2 + kD2) + kE2) << melody;
            // The count 0 is the one that must be told to the user; for 1 to 9 the notice has to
            // be empty.
            EXPECT_EQ(imy.GetNotice().empty(), n != 0) << melody;
        }
    // All 81 pairs of counts, with a note before and after the blocks to show that nothing outside
    // them is repeated. With 2 inside 3 the tune is f1, three times c2 d3 d3, then e2: 1 + 3 * 3 +
    // 1 = 11 notes.
    for (int inner = 1; inner <= 9; ++inner)
        for (int outer = 1; outer <= 9; ++outer) {
            CIMelodyFormat imy;
            const CSong* song = imy.Read(Imy("f1(c2(d3@" + std::to_string(inner) + ")@" + std::to_string(outer) + ")e2"));
            ASSERT_NE(song, nullptr);
            EXPECT_EQ(rtttltest::NotesOf(*song), kF1 + Times(outer, kC2 + Times(inner, kD3)) + kE2)
                << inner << " in " << outer;
        }
    // 1000 notes played 10 times fill a track exactly; one note more is told.
    std::string thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += "c2";
    // Both pairs are written with std::string on either side, since the elements of a braced list
    // in a range for must have one type.
    for (const auto& [melody, told] : {std::pair{"(" + thousand + "@10)", std::string()},
                                       std::pair{"(" + thousand + "@10)d2",
                                                 std::string("The melody plays 10001 notes; a track holds 10000: "
                                                             "the last 1 was not read.")}}) {
        CIMelodyFormat imy;
        const CSong* song = imy.Read(Imy(melody));
        ASSERT_NE(song, nullptr);
        // The same count in both rows: the note past the limit is dropped, and the notes before it
        // stay.
        EXPECT_EQ(song->GetAt(0)->GetNoteCount(), CTrack::kMaxNotes);
        EXPECT_EQ(imy.GetNotice(), told);
    }
    // A count of many digits nested deep is counted without overflow and bounded by the track.
    CIMelodyFormat imy;
    // The four counts of 99999 alone multiply to nearly 10^20, which is more than 2^64 (about 1.8
    // * 10^19), so a plain 64-bit product would wrap.
    const CSong* song = imy.Read(Imy("((((((((c2@99999999999999999999)@99999)@99999)@99999)@99999)@9)@9)@9)"));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->GetAt(0)->GetNoteCount(), CTrack::kMaxNotes);
    // Only this part of the notice is compared, which leaves open what total is told for a number
    // that large.
    EXPECT_NE(imy.GetNotice().find("a track holds 10000"), std::string::npos);
}

// Well-formed tunes with blanks, tabs and line breaks put in at random places (beside a ',' or, among
// the notes, in its place) and their keys in random case read as the plain text does.
TEST(RtttlBlanks, AnywhereInSettingsAndNotesChangeNothing)
{
    // The tunes contain no blanks or line breaks of their own, and their keys are in lower case,
    // so each difference between a variant and its tune comes from the loop below.
    const std::vector<std::string> tunes = {
        "Nokia:d=4,o=5,b=180:8e6,8d6,4f#,4g#,8c#6,8b,4d,4e,8b,8a,4c#,4e,2a",
        "Mission:d=16,o=6,b=95:32d,32d#,32d,32d#,32d,32d#,32d,32d#,32d,32d,32d#,32e,32f,32f#,32g,g,8p,g,8p,a#,p,c7",
        "Axel:d=8,o=5,b=125:16g,16a#.,16g,16p,16g,16c6,16g,16f,16g,16d.6,16g,16p,16g,16d#6,16d6,16a#",
        "Dots:d=4,o=5,b=100,s=s:c.,8d.6,2e.,16f#.4,p.,1a.,h",
        "Loop:d=8,o=6,b=140,l=3,s=n:c,d,16e.,4p,g5",
    };
    // The seed is fixed and the standard defines this generator's sequence. The numbers are taken
    // with % and not through a distribution, whose results may differ between libraries, so a
    // failing variant comes back on the next run.
    std::mt19937 rng(102);
    int variants = 0;
    for (const std::string& tune : tunes) {
        // The plain song is still read inside the inner loop, so its editor is declared out here
        // and each variant gets one of its own.
        CScoreEditor plainEditor;
        const CSong* plain = vxrtttl::ReadText(plainEditor, tune.data(), tune.size());
        ASSERT_NE(plain, nullptr) << tune;
        // The expected notes come from the same reader on the plain text: this test shows that
        // blanks change nothing, and leaves the correctness of the notes to the tables.
        const std::vector<NoteSpec> want = rtttltest::NotesOf(*plain);
        // The name and its ':' are copied as they are; changes begin with the settings.
        const size_t settingsAt = tune.find(':') + 1;
        for (int v = 0; v < 100; ++v, ++variants) {
            std::string text = tune.substr(0, settingsAt);
            for (size_t i = settingsAt; i < tune.size(); ++i) {
                const char c = tune[i];
                // Past the second ':' the notes begin, and there a line break may take the place
                // of a comma. In the settings the comma has to stay.
                const bool inNotes = i > tune.find(':', settingsAt);
                // A letter counts as a key when '=' follows it in the settings. In "s=s" the first
                // s may change its case and the second, a value, does not; the d and b among the
                // notes are left alone as well.
                const bool isKey = !inNotes && (c == 'd' || c == 'o' || c == 'b' || c == 's' || c == 'l') &&
                                   i + 1 < tune.size() && tune[i + 1] == '=';
                // A line break after a ',', before it, or among the notes in its place.
                const unsigned brk = c == ',' ? rng() % 10 : 9;
                if (brk == 0)
                    text += "\r\n";
                // A key turns into its capital half the time. The comma is replaced here, so among
                // the notes "8e6,8d6" can become "8e6\n8d6".
                text += isKey && rng() % 2 ? char(c - 'a' + 'A') : brk == 1 && inNotes ? '\n' : c;
                if (brk == 2 || brk == 3)
                    text += "\r\n";
                static const char* kBlanks[] = {"", " ", "\t", "  ", " \t"};
                // Added after each character, not just at commas, so numbers and notes are split
                // too: "180" may become "1 8\t0" and "8e6" may become "8 e6". The reader has to
                // join them again.
                text += kBlanks[rng() % 5];
            }
            CScoreEditor editor;
            std::string why, notice;
            // The reason is asked for so that a failed variant can be reported together with its
            // text.
            const CSong* song = vxrtttl::ReadText(editor, text.data(), text.size(), &why, nullptr, &notice);
            ASSERT_NE(song, nullptr) << why << "\n" << text;
            EXPECT_EQ(song->m_nTempo, plain->m_nTempo) << text;
            EXPECT_EQ(rtttltest::NotesOf(*song), want) << text;
            // An added line break that was taken for the end of the tune or for a bad note would
            // show up as a notice here.
            EXPECT_EQ(notice, "") << text;
        }
    }
    // Five tunes with 100 variants each; this fails if a tune is added or removed without a new
    // total.
    EXPECT_EQ(variants, 500);
}

} // namespace
