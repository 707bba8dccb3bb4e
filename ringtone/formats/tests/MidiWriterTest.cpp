// MIDI files from songs, read back by an independent reader (python3-mido).

#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"
#include "vxtest/Command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <ostream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace midiwtest {

// These codes choose a length and are not tick counts. In song ticks a quarter is 48, a half 96
// and an eighth 24; at tempo 120 each song tick becomes two MIDI ticks, so a half takes 192 in the
// file.
constexpr int32_t kHalf = 3, kQuarter = 5, kEighth = 7;  // length codes
constexpr int32_t kRest = CNote::kRest;

// The table test compares this with the asked text character for character, so line breaks and the
// trailing space count.
const char kTooMany[] =
    "There are too many tracks.\nOnly the first15 tracks (except percussions) are valid.\n"
    "Excess tracks will be removed.\n\nContinue? ";

// Prints every message of every track with its absolute time.
const char kMidoDump[] = R"PY(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print('format', m.type, 'division', m.ticks_per_beat, 'tracks', len(m.tracks))
for i, tr in enumerate(m.tracks):
    print('track', i)
    t = 0
    for msg in tr:
        t += msg.time
        if msg.type == 'control_change':
            print(t, 'cc', msg.channel, msg.control, msg.value)
        elif msg.type == 'program_change':
            print(t, 'pc', msg.channel, msg.program)
        elif msg.type in ('note_on', 'note_off'):
            print(t, msg.type, msg.channel, msg.note, msg.velocity)
        else:
            print(t, msg.type)
)PY";

// The script lies beside the MIDI file, so it goes into the same temporary folder. Both paths
// stand in single quotes on the command line, so a path must not contain one.
std::string RunMido(const std::string& path)
{
    const std::string script = path + ".py";
    // The temporary stream is closed at the end of this statement, so the whole script is on disk
    // before Python starts.
    std::ofstream(script) << kMidoDump;
    // Error output is joined to the dump: if mido rejects the file, its traceback shows up in the
    // failed comparison instead of an unexplained empty string.
    const std::string out = vxtest::CaptureOutput("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1");
    std::remove(script.c_str());
    return out;
}

::testing::AssertionResult HaveMido()
{
    // Importing the module is the whole check; a missing interpreter gives a nonzero status just
    // as a missing module does. Callers use ASSERT_TRUE, so without mido the test fails and is not
    // skipped.
    if (std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "python3-mido is missing: run scripts/setup";
}

// Expected lines, written from the setup and note event tables.
struct Expect {
    // Setup puts its five lines in as one entry, so the size of this list is not a count of
    // messages.
    std::vector<std::string> lines;

    // Setup rows 1-5 of one channel.
    Expect& Setup(int ch, int reserve, int bankMsb, int bankLsb, int program, int volume, int programTime = 0)
    {
        // The numbers come out in decimal as mido prints them: a bankMsb of 0x7A reads 122. The
        // first three controllers stay at time 0, while programTime moves the program change and
        // the volume after it.
        std::ostringstream s;
        s << "0 cc " << ch << " 55 " << reserve << "\n0 cc " << ch << " 0 " << bankMsb << "\n0 cc " << ch
          << " 32 " << bankLsb << "\n" << programTime << " pc " << ch << " " << program << "\n"
          << programTime << " cc " << ch << " 7 " << volume;
        return Add(s.str());
    }
    Expect& On(int t, int ch, int key, int vel) { return Event(t, "note_on", ch, key, vel); }
    Expect& Off(int t, int ch, int key, int vel) { return Event(t, "note_off", ch, key, vel); }
    Expect& Event(int t, const char* type, int ch, int key, int vel)
    {
        return Add(std::to_string(t) + " " + type + " " + std::to_string(ch) + " " + std::to_string(key) + " "
                   + std::to_string(vel));
    }
    // Returns the object itself so that calls can be chained in the order of the file. A chain
    // begun on a temporary Expect{} is good until the full expression ends, which is long enough
    // for Chunk to read it.
    Expect& Add(const std::string& text)
    {
        lines.push_back(text);
        return *this;
    }
    std::string Text() const
    {
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    }
};

std::string Header(int format, int tracks)
{
    // The division is 96 whatever the song's tempo; the tempo shows in the event times instead. A
    // quarter takes 96 ticks at tempo 120 and 192 at tempo 60.
    return "format " + std::to_string(format) + " division 96 tracks " + std::to_string(tracks) + "\n";
}
std::string Chunk(int index, const Expect& body, int endTime)
{
    // endTime is the absolute time of the end-of-track event. In these tables it equals the last
    // note-off, so trailing rests add nothing to a chunk.
    return "track " + std::to_string(index) + "\n" + body.Text() + std::to_string(endTime) + " end_of_track\n";
}

CTrack* AddTrack(CSong& song, int32_t instrument, int32_t volume, std::vector<std::pair<int32_t, int32_t>> notes,
                 const CWaveEntryArray& waves = {})
{
    // The track goes in at the end, which is why the notes below are added to index GetSize() - 1.
    // The returned pointer is for further changes to the track, and the tests never delete it.
    CTrack* track = song.InsertNewTrack(song.GetSize(), instrument, volume, waves);
    for (auto [length, pitch] : notes)
        song.AddNote(song.GetSize() - 1, length, pitch);
    return track;
}

// n melodic tracks, track i: instrument i, volume 100, one quarter of key 40 + i.
void AddMelodicTracks(CSong& song, int n)
{
    // A different instrument for each track matters: tracks of one instrument would share a
    // channel in format 1, and the channel lists below would not fit.
    for (int i = 0; i < n; ++i)
        AddTrack(song, i, 100, {{kQuarter, 40 + i}});
}
// The files of AddMelodicTracks: every channel's setup, then (format 0) all note-ons at 0 and
// all note-offs at 78 in record order.
std::string MelodicFile(int format, int written, const std::vector<int>& channels)
{
    // written is the number of tracks that reach the file, which may be less than the song has:
    // with 16 tracks and the answer yes, format 0 keeps 15. In format 1 each track is a chunk of
    // its own, so its note-off directly follows its note-on.
    if (format == 1) {
        std::string out = Header(1, written);
        for (int i = 0; i < written; ++i) {
            Expect e;
            e.Setup(channels[size_t(i)], 1, 0x7A, 0, i, 100).On(0, channels[size_t(i)], 40 + i, 96).Off(78, channels[size_t(i)], 40 + i, 96);
            out += Chunk(i, e, 78);
        }
        return out;
    }
    Expect e;
    for (int i = 0; i < written; ++i)
        e.Setup(channels[size_t(i)], 1, 0x7A, 0, i, 100);
    // The separate loops give the order of a single chunk: events of equal time stay in record
    // order, so all note-ons at 0 come before the first note-off at 78.
    for (int i = 0; i < written; ++i)
        e.On(0, channels[size_t(i)], 40 + i, 96);
    for (int i = 0; i < written; ++i)
        e.Off(78, channels[size_t(i)], 40 + i, 96);
    return Header(0, 1) + Chunk(0, e, 78);
}

// Index i is the channel of track i. Channel 9 is left out because it belongs to percussion, so
// the tenth melodic track goes to channel 10.
const std::vector<int> kElevenChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
const std::vector<int> kFifteenChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
// Fifteen melodic channels are all there are, so the sixteenth track starts again at channel 0.
// Only format 1 gets this far; format 0 asks first and drops the excess.
const std::vector<int> kSixteenChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 0};

struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int format;
    int32_t tempo;
    std::function<void(CSong&)> build;
    int answer;                // queued answer to the question, 0 for none
    bool asks;                 // the too-many-tracks question is asked
    std::string expected;      // mido's dump; empty: no file written
};

void MelodicAndDrums(CSong& s)
{
    // The closing rest makes the two tracks differ in length, and the drums use key 36 twice. That
    // gives a drum reserve of 2, for the two different keys, although three notes are played.
    AddTrack(s, 10, 100, {{kQuarter, 60}, {kQuarter, kRest}});
    AddTrack(s, CTrack::kPercussion, 90, {{kQuarter, 36}, {kQuarter, 38}, {kQuarter, 36}});
}

std::vector<Case> Cases()
{
    std::vector<Case> c;
    // One chunk holds both tracks merged by time. At 0 and at 78 the melodic event comes before
    // the drum event, as its record is first. Melodic notes have velocity 96 and drums 80.
    c.push_back({"MelodicAndDrumsFormat0", 0, 120, MelodicAndDrums, 0, false,
                 Header(0, 1)
                     + Chunk(0,
                             Expect{}
                                 .Setup(0, 1, 0x7A, 0, 10, 100)
                                 .Setup(9, 2, 0x7B, 0, 0, 90)
                                 .On(0, 0, 60, 96).On(0, 9, 36, 80)
                                 .Off(78, 0, 60, 96).Off(78, 9, 36, 80)
                                 .On(96, 9, 38, 80).Off(174, 9, 38, 80)
                                 .On(192, 9, 36, 80).Off(270, 9, 36, 80),
                             270)});
    c.push_back({"MelodicAndDrumsFormat1", 1, 120, MelodicAndDrums, 0, false,
                 Header(1, 2)
                     + Chunk(0, Expect{}.Setup(0, 1, 0x7A, 0, 10, 100).On(0, 0, 60, 96).Off(78, 0, 60, 96), 78)
                     + Chunk(1,
                             Expect{}
                                 .Setup(9, 2, 0x7B, 0, 0, 90)
                                 .On(0, 9, 36, 80).Off(78, 9, 36, 80)
                                 .On(96, 9, 38, 80).Off(174, 9, 38, 80)
                                 .On(192, 9, 36, 80).Off(270, 9, 36, 80),
                             270)});
    // Eleven tracks are enough to step over channel 9 while staying within the fifteen melodic
    // channels, so neither format asks a question.
    for (int format : {0, 1})
        c.push_back({format ? "ElevenTracksFormat1" : "ElevenTracksFormat0", format, 120,
                     [](CSong& s) { AddMelodicTracks(s, 11); }, 0, false, MelodicFile(format, 11, kElevenChannels)});
    c.push_back({"SixteenTracksFormat0Yes", 0, 120, [](CSong& s) { AddMelodicTracks(s, 16); }, IDYES, true,
                 MelodicFile(0, 15, kFifteenChannels)});
    // Declining writes no file, yet SaveFile still returns true: the table test expects success in
    // every case, this one included.
    c.push_back({"SixteenTracksFormat0No", 0, 120, [](CSong& s) { AddMelodicTracks(s, 16); }, IDNO, true, ""});
    c.push_back({"SixteenTracksFormat1", 1, 120, [](CSong& s) { AddMelodicTracks(s, 16); }, 0, false,
                 MelodicFile(1, 16, kSixteenChannels)});
    // A quarter: 96 MIDI ticks at tempo 120, 192 at tempo 60; a plain note ends at 8/10.
    c.push_back({"Tempo60", 1, 60, [](CSong& s) { AddTrack(s, 0, 100, {{kQuarter, 60}, {kQuarter, 62}}); }, 0, false,
                 Header(1, 1)
                     + Chunk(0,
                             Expect{}.Setup(0, 1, 0x7A, 0, 0, 100).On(0, 0, 60, 96).Off(156, 0, 60, 96)
                                 .On(192, 0, 62, 96).Off(348, 0, 62, 96),
                             348)});
    c.push_back({"StaccatoTenutoPlain", 1, 120,
                 [](CSong& s) {
                     // Sounding lengths are whole song ticks, doubled here. Staccato sounds 24 of
                     // 48, so it ends at 48; tenuto sounds 44, so 96 + 88 = 184; plain sounds 39,
                     // which is 38.4 rounded up, so 192 + 78 = 270.
                     CTrack* t = AddTrack(s, 0, 100, {{kQuarter, 60}, {kQuarter, 62}, {kQuarter, 64}});
                     t->GetNote(0)->SetStaccato(true);
                     t->GetNote(1)->SetTenuto(true);
                 },
                 0, false,
                 Header(1, 1)
                     + Chunk(0,
                             Expect{}.Setup(0, 1, 0x7A, 0, 0, 100).On(0, 0, 60, 96).Off(48, 0, 60, 96)
                                 .On(96, 0, 62, 96).Off(184, 0, 62, 96).On(192, 0, 64, 96).Off(270, 0, 64, 96),
                             270)});
    // Two tied quarters and an eighth: one note of 120 song ticks (240 MIDI ticks).
    c.push_back({"TiedChain", 1, 120,
                 [](CSong& s) {
                     // The chain is shortened as a whole: 48 + 48 + 24 = 120 song ticks, 8/10 of
                     // that is 96, hence the note-off at 192. The next note still starts at the
                     // full written length, 240.
                     CTrack* t = AddTrack(s, 0, 100, {{kQuarter, 60}, {kQuarter, 60}, {kEighth, 60}, {kQuarter, 62}});
                     // The tie is set on the note that goes on into the next, so the eighth has
                     // none and ends the chain.
                     t->GetNote(0)->SetTie(true);
                     t->GetNote(1)->SetTie(true);
                 },
                 0, false,
                 Header(1, 1)
                     + Chunk(0,
                             Expect{}.Setup(0, 1, 0x7A, 0, 0, 100).On(0, 0, 60, 96).Off(192, 0, 60, 96)
                                 .On(240, 0, 62, 96).Off(318, 0, 62, 96),
                             318)});
    c.push_back({"RestsOnlyTrack", 1, 120,
                 [](CSong& s) {
                     // A track without a sounding note gets no chunk and uses up no channel: the
                     // second track becomes chunk 0 on channel 0.
                     AddTrack(s, 0, 100, {{kQuarter, kRest}, {kHalf, kRest}});
                     AddTrack(s, 5, 70, {{kQuarter, 60}});
                 },
                 0, false,
                 Header(1, 1) + Chunk(0, Expect{}.Setup(0, 1, 0x7A, 0, 5, 70).On(0, 0, 60, 96).Off(78, 0, 60, 96), 78)});
    // WAVE entry 3 plays tone 64: key 3, velocity 127, three ticks late. The program change
    // comes 3 ticks into the chunk and the note deltas count from time 0 after it.
    c.push_back({"AudioTrack", 1, 120,
                 [](CSong& s) {
                     // The key written is the position of the tone in this list, counted from 0,
                     // so tone 64 gives key 3. Tone 65 is not in the list and its note is left
                     // out. The note runs from 3 to 78, and the 3 ticks before the program change
                     // move it to 6 and 81.
                     CWaveEntryArray waves{{50, "a", "a"}, {51, "b", "b"}, {52, "c", "c"}, {64, "d", "d"}};
                     AddTrack(s, CTrack::kAudioTrack, 110, {{kQuarter, 64}, {kQuarter, 65}}, waves);
                 },
                 0, false,
                 Header(1, 1)
                     + Chunk(0, Expect{}.Setup(0, 1, 0x7B, 0, 2, 110, 3).On(6, 0, 3, 127).Off(81, 0, 3, 127), 81)});
    return c;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MidiWriterTable : public ::testing::TestWithParam<Case> {};

TEST_P(MidiWriterTable, MidoReadsWhatTheTablesSay)
{
    ASSERT_TRUE(HaveMido());
    const Case& tc = GetParam();
    CSong song(tc.tempo);
    tc.build(song);
    CVxTempFolder folder;
    const std::string path = folder.FilePath("song.mid");
    // Set up before the save so that the question meets a queued answer; afterwards asked() tells
    // what was shown.
    CMessageBoxScript boxes;
    if (tc.answer)
        boxes.Queue(tc.answer);

    bool ok = false;
    if (tc.format == 0) {
        CSmfFormat0Writer writer(&song);
        ok = writer.SaveFile(path);
    } else {
        CSmfFormat1Writer writer(&song);
        ok = writer.SaveFile(path);
    }
    EXPECT_TRUE(ok);
    if (tc.asks) {
        // A fatal check, because the next two lines read element 0.
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_EQ(boxes.asked()[0].text, kTooMany);
        EXPECT_EQ(boxes.asked()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
    } else {
        EXPECT_TRUE(boxes.asked().empty());
    }
    if (tc.expected.empty()) {
        EXPECT_FALSE(vxfs::FileExists(path));
        return;
    }
    EXPECT_EQ(RunMido(path), tc.expected);
}

INSTANTIATE_TEST_SUITE_P(Songs, MidiWriterTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte layout itself: header, chunk length, running status and a two-byte delta.
TEST(MidiWriterBytes, HeaderChunkAndVariableLengthDelta)
{
    CSong song(120);
    AddTrack(song, 7, 100, {{kHalf, kRest}, {kQuarter, 60}});  // note-on at 192: delta 81 40
    CMemFile file;
    CSmfFormat0Writer writer(&song);
    ASSERT_TRUE(writer.Write(file));
    // The chunk length is the setup's 17 bytes, 9 for the two note events and 4 for the end of
    // track. The second and third controllers leave out their 0xB0 status; after the program
    // change it has to be written again. The delta 192 is 1 * 128 + 64, hence 0x81 0x40.
    const std::vector<uint8_t> expected{
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 17 + 9 + 4,
        0x00, 0xB0, 0x37, 0x01, 0x00, 0x00, 0x7A, 0x00, 0x20, 0x00, 0x00, 0xC0, 7, 0x00, 0xB0, 0x07, 100,
        0x81, 0x40, 0x90, 60, 96, 78, 0x80, 60, 96,
        0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(file.Data(), expected);
}

TEST(MidiWriterBytes, BaseWritesNothing)
{
    CSong song(120);
    AddTrack(song, 0, 100, {{kQuarter, 60}});
    CMidiBuilder builder(&song);
    CMemFile file;
    // The song has a playable note, so the false result comes from the base class and not from an
    // empty song.
    EXPECT_FALSE(builder.Write(file));
    EXPECT_EQ(file.GetLength(), 0u);
}

// With the overlap flag cleared a note is dropped while its key still sounds on the channel,
// also when the earlier note is on another track of that channel.
TEST(MidiWriterOverlap, DropsNotesOverSoundingKeysAcrossTracks)
{
    for (bool overlap : {true, false}) {
        CSong song(120);
        AddTrack(song, CTrack::kPercussion, 100, {{kHalf, 36}});                               // 0..154
        AddTrack(song, CTrack::kPercussion, 100, {{kQuarter, kRest}, {kQuarter, 36}, {kQuarter, 36}});  // 96, 192
        CSmfFormat1Writer writer(&song);
        writer.m_bOverlap = overlap;
        CMemFile file;
        ASSERT_TRUE(writer.Write(file));
        int noteOns = 0;
        const auto& d = file.Data();
        // The scan finds only note-ons that carry their own status byte, and the bound is written
        // as i + 2 so that a short file cannot wrap the unsigned size.
        for (size_t i = 0; i + 2 < d.size(); ++i)
            noteOns += d[i] == 0x99 && d[i + 1] == 36 && d[i + 2] == 80;
        // With the flag cleared the note at 96 goes, because key 36 sounds until 154 on the other
        // track. The one at 192 starts after that and stays, which leaves two of three.
        EXPECT_EQ(noteOns, overlap ? 3 : 2) << "overlap " << overlap;
    }
}

// A later track's notes that come before an earlier track's on the shared channel: the check
// still sees them in time order.
TEST(MidiWriterOverlap, EarlierNotesOfALaterTrackCount)
{
    for (bool overlap : {true, false}) {
        CSong song(120);
        AddTrack(song, CTrack::kPercussion, 100, {{kQuarter, kRest}, {kQuarter, kRest}, {kQuarter, 36}});  // 192
        AddTrack(song, CTrack::kPercussion, 100, {{kQuarter, 36}, {kQuarter, 36}, {kHalf, 36}});  // 0, 96, 192
        CSmfFormat0Writer writer(&song);
        writer.m_bOverlap = overlap;
        CMemFile file;
        ASSERT_TRUE(writer.Write(file));
        int noteOns = 0;
        const auto& d = file.Data();
        for (size_t i = 0; i + 2 < d.size(); ++i)
            noteOns += d[i] == 0x99 && d[i + 1] == 36 && d[i + 2] == 80;
        // In time order the notes at 0 and 96 end at 78 and 174, and only one of the two starting
        // at 192 is dropped, so three remain. A check going track by track would take the key as
        // sounding until 270 and drop the earlier notes too.
        EXPECT_EQ(noteOns, overlap ? 4 : 3) << "overlap " << overlap;
    }
}

TEST(MidiWriterQueries, DrumKeysRangesAndRecords)
{
    CSong song(120);
    AddTrack(song, 0, 100, {{kQuarter, kRest}});
    CTrack* melodic = AddTrack(song, 0, 100, {{kQuarter, 60}, {kQuarter, 90}});
    CTrack* drums1 = AddTrack(song, CTrack::kPercussion, 100, {{kQuarter, 36}, {kQuarter, 38}, {kQuarter, kRest}});
    CTrack* drums2 = AddTrack(song, CTrack::kPercussion, 100, {{kQuarter, 42}, {kQuarter, 36}});
    CSmfFormat0Writer writer(&song);
    EXPECT_TRUE(writer.HasPercussion());
    // This counts tracks, not keys.
    EXPECT_EQ(writer.GetPercussionCount(), 2);
    EXPECT_EQ(writer.FindRecord(song.GetAt(0)), -1);
    // Record numbers are not track numbers: the rests-only track has no record, so the song's
    // second track is record 0.
    EXPECT_EQ(writer.FindRecord(melodic), 0);
    EXPECT_EQ(writer.FindRecord(drums2), 2);
    EXPECT_EQ(writer.m_records[1].channel, 9u);
    EXPECT_EQ(writer.m_records[2].channel, 9u);
    (void)drums1;
    // Key 36 is on both drum tracks but counts once: 36, 38 and 42.
    EXPECT_EQ(writer.GetDrumKeyCount(), 3);
    writer.MarkDrumKeys(2);  // keeps 36 and 38, excludes 42
    EXPECT_EQ(writer.GetDrumKeyCount(), 2);
    writer.m_nMelodicMax = 80;  // drops key 90
    CMemFile file;
    ASSERT_TRUE(writer.Write(file));
    const auto& d = file.Data();
    auto has = [&](std::vector<uint8_t> bytes) {
        // Looks for the bytes anywhere in the file. The hits below show that note-ons are written
        // with their status byte, which is what gives the misses their meaning.
        return std::search(d.begin(), d.end(), bytes.begin(), bytes.end()) != d.end();
    };
    EXPECT_TRUE(has({0xB9, 0x37, 2}));  // reserve: two drum keys in use
    EXPECT_TRUE(has({0x99, 36, 80}));
    EXPECT_TRUE(has({0x99, 38, 80}));
    EXPECT_FALSE(has({0x99, 42, 80}));
    EXPECT_TRUE(has({0x90, 60, 96}));
    EXPECT_FALSE(has({0x90, 90, 96}));
}

// The melodic key range keeps its two ends and drops what lies outside, and a rest is never a
// key, whatever the range; an empty range writes no note.
TEST(MidiWriterQueries, MelodicKeyRangeEnds)
{
    struct Case {
        int32_t low, high;
        std::vector<int32_t> written;
    };
    // The keys on offer are 39, 40, 60 and 61 with a rest between. The row from -5 makes sure that
    // a range starting below 0 does not let the rest in as a key.
    const Case cases[] = {
        {40, 60, {40, 60}},
        {0, 127, {39, 40, 60, 61}},
        {-5, 127, {39, 40, 60, 61}},
        {61, 61, {61}},
        {60, 40, {}},
    };
    for (const Case& c : cases) {
        CSong song(120);
        AddTrack(song, 0, 100, {{kQuarter, 39}, {kQuarter, 40}, {kQuarter, kRest}, {kQuarter, 60}, {kQuarter, 61}});
        CSmfFormat0Writer writer(&song);
        writer.m_nMelodicMin = c.low;
        writer.m_nMelodicMax = c.high;
        CMemFile file;
        // Write succeeds for the empty range too; the file then simply has no note events.
        ASSERT_TRUE(writer.Write(file));
        const auto& d = file.Data();
        std::vector<int32_t> written;
        for (size_t i = 0; i + 2 < d.size(); ++i)
            if (d[i] == 0x90 && d[i + 2] == 96)
                written.push_back(d[i + 1]);
        EXPECT_EQ(written, c.written) << c.low << ".." << c.high;
    }
}

// Drum keys outside the percussion range are never written: no count, no place in the marking.
TEST(MidiWriterQueries, DrumKeysOutsideThePercussionRange)
{
    CSong song(120);
    CTrack* track = AddTrack(song, CTrack::kPercussion, 100, {});
    // The notes bypass AddNote, so the test calls RenumberBars itself once they are all in.
    for (int32_t key : {5, 36, 95, 38, 42})  // set directly: 5 is below the editor's range
        track->m_notes.push_back(std::make_unique<CNote>(kQuarter, key, 0));
    track->RenumberBars();
    CSmfFormat0Writer wide(&song);  // default range 0..127: all five count
    EXPECT_EQ(wide.GetDrumKeyCount(), 5);
    CSmfFormat0Writer narrow(&song);
    // The range is set on a finished writer and still changes the count, so the count has to be
    // worked out when asked for, not in the constructor.
    narrow.m_nPercussionMin = 13;
    narrow.m_nPercussionMax = 91;
    EXPECT_EQ(narrow.GetDrumKeyCount(), 3);
    narrow.MarkDrumKeys(2);  // the first two written keys: 36 and 38
    EXPECT_EQ(narrow.GetDrumKeyCount(), 2);
    // A key outside the range has no entry at all, while one inside it that MarkDrumKeys excludes
    // stays in the map with 0. Code reading the map must keep the two apart.
    EXPECT_EQ(narrow.m_drumKeys.count(5), 0u);
    EXPECT_EQ(narrow.m_drumKeys.count(95), 0u);
    EXPECT_EQ(narrow.m_drumKeys.at(38), 1);
    EXPECT_EQ(narrow.m_drumKeys.at(42), 0);
    CMemFile file;
    ASSERT_TRUE(narrow.Write(file));
    const auto& d = file.Data();
    const std::vector<uint8_t> reserve{0xB9, 0x37, 2};
    EXPECT_NE(std::search(d.begin(), d.end(), reserve.begin(), reserve.end()), d.end());
}

// Format 1 of songs as the MIDI import makes them (a track per voice, up to 100): mido reads each
// track chunk's program and the channels of its notes. The tracks of one instrument share one
// channel, the first fifteen instruments have a channel each, percussion is on channel 10 (9) and
// no melodic note ever is.
TEST(MidiWriterChannels, TracksOfAnInstrumentShareAChannelAndMelodiesStayOffTheDrumChannel)
{
    ASSERT_TRUE(HaveMido());
    struct Row {
        const char* name;
        std::vector<int32_t> instruments;  // per track; kPercussion for a drum track
    };
    std::vector<Row> rows;
    {
        // 16 channels of six-note chords: 15 instruments and the drums, 100 tracks.
        Row chords{"SixteenChannelsOfChords", {}};
        // Fifteen channels of six voices and ten drum tracks make 100. The instruments 4 * ch are
        // all different, so each should get its own channel without any wrapping.
        for (int ch = 0; ch < 16; ++ch)
            for (int v = 0; v < (ch == 9 ? 10 : 6); ++v)
                chords.instruments.push_back(ch == 9 ? CTrack::kPercussion : 4 * ch);
        rows.push_back(chords);
        // 40 instruments in turn: past the fifteenth they wrap over the melodic channels.
        Row many{"FortyInstrumentsInTurn", {}};
        // Tracks 22, 45, 68 and 91 are drums, placed between the melodic ones to show that they do
        // not upset the sharing of channels.
        for (int t = 0; t < 100; ++t)
            many.instruments.push_back(t % 23 == 22 ? CTrack::kPercussion : t % 40);
        rows.push_back(many);
        rows.push_back({"ThreeTracksOfOnePiano", {0, 0, 0}});
    }
    for (const Row& row : rows) {
        CSong song(120);
        // Every track has notes, so every track gets a chunk, and the dump can be matched to the
        // instruments by index.
        for (size_t t = 0; t < row.instruments.size(); ++t)
            AddTrack(song, row.instruments[t], 100, {{kQuarter, int32_t(40 + t % 40)}, {kQuarter, kRest}, {kHalf, 50}});
        ASSERT_EQ(song.GetSize(), int(row.instruments.size())) << row.name;
        CVxTempFolder folder;
        const std::string path = folder.FilePath("tracks.mid");
        CMessageBoxScript boxes;
        ASSERT_TRUE(CSmfFormat1Writer(&song).SaveFile(path)) << row.name;
        EXPECT_TRUE(boxes.asked().empty()) << row.name;
        // Per track chunk: the channels its notes are on, as mido reads them.
        const std::string dump = vxtest::CaptureOutput(
            "/usr/bin/python3 -c 'import mido,sys\n"
            "for tr in mido.MidiFile(sys.argv[1]).tracks:\n"
            "    print(*sorted({m.channel for m in tr if m.type == \"note_on\"}))' '" + path + "'");
        std::istringstream lines(dump);
        std::vector<std::string> channels;
        for (std::string line; std::getline(lines, line);)
            channels.push_back(line);
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(channels.size(), row.instruments.size()) << row.name << "\n" << dump;
        std::map<int32_t, std::string> channelOf;  // instrument -> its tracks' channel
        std::map<std::string, int32_t> firstInstrumentOn;
        for (size_t t = 0; t < channels.size(); ++t) {
            const int32_t instrument = row.instruments[t];
            if (instrument == CTrack::kPercussion) {
                EXPECT_EQ(channels[t], "9") << row.name << " track " << t;
                continue;
            }
            // A chunk with notes on two channels would print them with a space between, so the
            // absence of a space shows that the track keeps to one channel.
            EXPECT_TRUE(channels[t].size() <= 2 && channels[t].find(' ') == std::string::npos && channels[t] != "9")
                << row.name << " track " << t << ": " << channels[t];
            // The first track of an instrument records its channel, and each later one must agree
            // with it.
            const auto [it, fresh] = channelOf.try_emplace(instrument, channels[t]);
            EXPECT_EQ(it->second, channels[t]) << row.name << " track " << t << " instrument " << instrument;
            // The size already includes the instrument just added, so the fifteenth is still
            // checked and the sixteenth, which has to share, is not.
            if (fresh && channelOf.size() <= 15) {  // the first fifteen instruments: a channel each
                EXPECT_TRUE(firstInstrumentOn.try_emplace(channels[t], instrument).second)
                    << row.name << ": instrument " << instrument << " on the channel of "
                    << firstInstrumentOn[channels[t]];
            }
        }
    }
}

TEST(MidiWriterSave, FailedWriteReportsFailureAndDeclineKeepsOldFile)
{
    CSong song(120);
    AddMelodicTracks(song, 16);
    CVxTempFolder folder;
    {
        CSmfFormat1Writer writer(&song);
        // The folder "missing" is never created, so the file cannot be opened. Format 1 is used
        // because format 0 would ask about the 16 tracks before getting that far.
        EXPECT_FALSE(writer.SaveFile(folder.FilePath("missing") + "/song.mid"));
    }
    const std::string path = folder.FilePath("old.mid");
    std::ofstream(path) << "old";
    CMessageBoxScript boxes;
    boxes.Queue(IDNO);
    CSmfFormat0Writer writer(&song);
    // True means that nothing failed, not that a file was written. The old content can survive
    // only if the question comes before the file is opened for writing.
    EXPECT_TRUE(writer.SaveFile(path));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

} // namespace midiwtest
