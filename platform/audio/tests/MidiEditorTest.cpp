// The MIDI editor: hand-built MIDI files into melody blocks, its window and scripted answers.
#include "audio/MidiEditor.h"
#include "audio/MidiEditorDlg.h"
#include "SmfBytes.h"

#include "TypedTitleRows.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using smfbytes::AppendU32Be;
using smfbytes::AppendVarLen;

struct Ev {
    uint32_t delta;
    Bytes bytes;
};

Bytes Track(const std::vector<Ev>& events)
{
    Bytes body;
    for (const auto& e : events) {
        AppendVarLen(body, e.delta);
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes out{'M', 'T', 'r', 'k'};
    AppendU32Be(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Smf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks)
{
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(format >> 8), uint8_t(format),
              uint8_t(tracks.size() >> 8), uint8_t(tracks.size()), uint8_t(division >> 8), uint8_t(division)};
    for (const auto& t : tracks)
        out.insert(out.end(), t.begin(), t.end());
    return out;
}

Ev Tempo120() { return {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}; }  // 500000 us a quarter
Ev On(uint32_t delta, int ch, int key, int vel) { return {delta, {uint8_t(0x90 | ch), uint8_t(key), uint8_t(vel)}}; }
Ev Off(uint32_t delta, int ch, int key) { return {delta, {uint8_t(0x80 | ch), uint8_t(key), 0x40}}; }

// One block note: pitch (0xFF rest), length code, velocity, flags.
struct BlockNote {
    int pitch, length, velocity, flags;
    bool operator==(const BlockNote&) const = default;
};
std::ostream& operator<<(std::ostream& os, const BlockNote& n)
{
    return os << "{" << n.pitch << "," << n.length << "," << n.velocity << "," << n.flags << "}";
}

struct BlockTrack {
    int instrument, volume;
    std::vector<BlockNote> notes;
};

// The track records of a block, read by their documented offsets.
std::vector<BlockTrack> TracksOf(const Bytes& block)
{
    std::vector<BlockTrack> out;
    size_t pos = 524;
    const int count = block[522] | block[523] << 8;
    for (int t = 0; t < count; ++t) {
        BlockTrack track{block[pos + 2], block[pos + 3], {}};
        const uint32_t n = block[pos + 4] | block[pos + 5] << 8 | block[pos + 6] << 16 | uint32_t(block[pos + 7]) << 24;
        pos += 8;
        for (uint32_t i = 0; i < n; ++i, pos += 4)
            track.notes.push_back({block[pos], block[pos + 1], block[pos + 2], block[pos + 3]});
        out.push_back(track);
    }
    EXPECT_EQ(pos, block.size());
    return out;
}

constexpr int R = 0xFF;  // rest
constexpr int T = 0x40;  // tie
constexpr int P = 0x20;  // percussion

struct QuantiseCase {
    const char* name;
    uint16_t division;
    std::vector<Ev> events;  // channel 0
    std::vector<BlockNote> notes;
};

const QuantiseCase kQuantise[] = {
    {"QuarterAndEighth", 96, {On(0, 0, 60, 100), Off(96, 0, 60), On(0, 0, 62, 80), Off(48, 0, 62)},
     {{60, 5, 100, 0}, {62, 7, 80, 0}}},
    {"LeadingGapAndGapsAreRests", 96, {On(48, 0, 60, 100), Off(96, 0, 60), On(24, 0, 64, 90), Off(96, 0, 64)},
     {{R, 7, 0, 0}, {60, 5, 100, 0}, {R, 9, 0, 0}, {64, 5, 90, 0}}},
    // Seven quarters sounding whole at the tempo the file gives: the tied chain whose export,
    // released a fifth, sounds them (a dotted whole, a half and a dotted eighth).
    {"LongNoteTied", 480, {Tempo120(), On(0, 0, 67, 70), Off(480 * 7, 0, 67)},
     {{67, 0, 70, T}, {67, 3, 70, T}, {67, 6, 70, 0}}},
    // Five sixteenths sounding whole: a quarter, a dotted sixteenth and a dotted thirty-second.
    {"OddLengthTiedChain", 96, {Tempo120(), On(0, 0, 50, 60), Off(120, 0, 50)},
     {{50, 5, 60, T}, {50, 8, 60, T}, {50, 10, 60, 0}}},
    // A note-on with velocity 0 ends the note.
    {"VelocityZeroIsNoteOff", 96, {On(0, 0, 72, 50), On(192, 0, 72, 0)}, {{72, 3, 50, 0}}},
    // Never released: sounds to the last event.
    {"UnreleasedNoteEndsWithTheFile", 96, {On(0, 0, 60, 40), {96, {0xB0, 10, 64}}}, {{60, 5, 40, 0}}},
    // Shorter than a thirty-second: kept as one.
    {"VeryShortNoteKept", 96, {On(0, 0, 60, 40), Off(1, 0, 60)}, {{60, 11, 40, 0}}},
    // Three notes in a quarter are triplet eighths (32 ticks at 96 a quarter), a rest among them.
    {"TripletEighths", 96,
     {On(0, 0, 60, 100), Off(32, 0, 60), On(0, 0, 62, 100), Off(32, 0, 62), On(32, 0, 65, 100), Off(96, 0, 65)},
     {{60, 7, 100, 0x10}, {62, 7, 100, 0x10}, {R, 7, 0, 0x10}, {65, 5, 100, 0}}},
};

class MidiEditorQuantise : public testing::TestWithParam<QuantiseCase> {};

TEST_P(MidiEditorQuantise, ChannelBecomesLengthCodes)
{
    const auto& c = GetParam();
    const Bytes smf = Smf(0, c.division, {Track(c.events)});
    CMidiEditorFile file;
    ASSERT_TRUE(file.Load(smf.data(), smf.size()));
    const auto tracks = TracksOf(file.BuildMelodyBlock({0}));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiEditorQuantise, testing::ValuesIn(kQuantise),
                         [](const auto& info) { return std::string(info.param.name); });

// Format 1: tempo 100, key E flat minor, 3/4 in the first track; two channels in the second.
Bytes TwoChannelSong()
{
    const Bytes meta = Track({{0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}},  // 600000 us a quarter
                              {0, {0xFF, 0x59, 0x02, 0xFD, 0x01}},        // 3 flats, minor
                              {0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}},
                              {96, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});  // a later tempo
    const Bytes notes = Track({{0, {0xC0, 40}}, {0, {0xB0, 7, 90}}, {0, {0xC0, 41}},  // later program
                               On(0, 0, 60, 100), On(0, 9, 36, 120), Off(48, 9, 36), Off(48, 0, 60)});
    return Smf(1, 96, {meta, notes});
}

TEST(MidiEditorFile, HeaderAndChannelsOfAFormatOneFile)
{
    const Bytes smf = TwoChannelSong();
    CMidiEditorFile file;
    ASSERT_TRUE(file.Load(smf.data(), smf.size()));
    const auto channels = file.Channels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].channel, 0);
    EXPECT_EQ(channels[0].program, 40);
    EXPECT_EQ(channels[0].volume, 90);
    EXPECT_EQ(channels[1].channel, 9);
    EXPECT_EQ(channels[1].program, 0);
    EXPECT_EQ(channels[1].volume, 100);

    const Bytes block = file.BuildMelodyBlock({0, 9});
    EXPECT_EQ(int8_t(block[2]), -3);
    EXPECT_EQ(block[3], 1);
    EXPECT_EQ(block[4], 4);
    EXPECT_EQ(block[5], 3);
    EXPECT_EQ(block[520] | block[521] << 8, 100);
    const auto tracks = TracksOf(block);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].instrument, 40);
    EXPECT_EQ(tracks[0].volume, 90);
    EXPECT_EQ(tracks[0].notes, (std::vector<BlockNote>{{60, 5, 100, 0}}));
    EXPECT_EQ(tracks[1].notes, (std::vector<BlockNote>{{36, 7, 120, P}}));

    // Unticked channels stay out.
    EXPECT_EQ(TracksOf(file.BuildMelodyBlock({9})).size(), 1u);
}

// Every voice of a channel is a track record of its channel's instrument and volume, the
// highest first, as many as the most notes starting together need; a drum channel's are
// percussion. A note struck again while it sounds ends there, in the same voice.
TEST(MidiEditorFile, VoicesBecomeTrackRecords)
{
    struct Case {
        const char* name;
        int channel;
        std::vector<Ev> events;
        std::vector<std::vector<BlockNote>> tracks;
    };
    const Case cases[] = {
        {"Triad", 0,
         {On(0, 0, 60, 100), On(0, 0, 67, 90), On(0, 0, 64, 80), Off(96, 0, 67), Off(0, 0, 64), Off(96, 0, 60)},
         {{{67, 5, 90, 0}}, {{64, 5, 80, 0}}, {{60, 3, 100, 0}}}},
        // A held bass under a moving line: the line's next note takes the voice that is free,
        // though it lies nearer the bass.
        {"BassUnderALine", 0,
         {On(0, 0, 48, 70), On(0, 0, 55, 90), Off(96, 0, 55), On(0, 0, 49, 90), Off(96, 0, 49), Off(0, 0, 48)},
         {{{55, 5, 90, 0}, {49, 5, 90, 0}}, {{48, 3, 70, 0}}}},
        // Sixteenths sounding whole, an eighth apart.
        {"DrumsOnEveryEighth", 9,
         {On(0, 9, 42, 90), On(0, 9, 36, 100), Off(24, 9, 42), Off(0, 9, 36), On(24, 9, 42, 90),
          On(0, 9, 38, 100), Off(24, 9, 42), Off(0, 9, 38)},
         {{{42, 9, 90, P}, {R, 9, 0, P}, {42, 9, 90, P}}, {{36, 9, 100, P}, {R, 9, 0, P}, {38, 9, 100, P}}}},
        {"SameKeyAgainWhileItSounds", 0,
         {Tempo120(), On(0, 0, 60, 90), On(96, 0, 60, 80), Off(96, 0, 60), Off(96, 0, 60)},
         {{{60, 5, 90, 0}, {60, 3, 80, 0}}}},
    };
    for (const Case& c : cases) {
        const Bytes smf = Smf(0, 96, {Track(c.events)});
        CMidiEditorFile file;
        ASSERT_TRUE(file.Load(smf.data(), smf.size())) << c.name;
        size_t leftOut = 1;
        const auto tracks = TracksOf(file.BuildMelodyBlock({c.channel}, &leftOut));
        EXPECT_EQ(leftOut, 0u) << c.name;
        ASSERT_EQ(tracks.size(), c.tracks.size()) << c.name;
        for (size_t t = 0; t < tracks.size(); ++t) {
            EXPECT_EQ(tracks[t].notes, c.tracks[t]) << c.name << " track " << t;
            EXPECT_EQ(tracks[t].instrument, 0) << c.name;
            EXPECT_EQ(tracks[t].volume, 100) << c.name;
        }
        EXPECT_TRUE(file.Notices().empty()) << c.name;
    }
}

TEST(MidiEditorFile, RefusesWhatItCannotRead)
{
    const Bytes notes = Track({On(0, 0, 60, 100), Off(10, 0, 60)});
    const Bytes whole = TwoChannelSong();
    Bytes longChunk = Smf(0, 96, {notes});
    longChunk[14 + 4] = 0x7F;  // track length far beyond the data
    Bytes noEnd = Smf(0, 96, {notes});
    noEnd.resize(noEnd.size() - 4);  // end-of-track event cut off, length fixed up
    noEnd[14 + 7] = uint8_t(noEnd[14 + 7] - 4);
    Bytes fewerTracks = Smf(1, 96, {notes, notes});
    fewerTracks[11] = 3;
    const std::pair<const char*, Bytes> cases[] = {
        {"Smpte", Smf(0, 0xE728, {notes})},
        {"NoHeader", {'M', 'T', 'r', 'k', 0, 0, 0, 0}},
        {"CutHeader", Bytes(whole.begin(), whole.begin() + 10)},
        {"CutTrack", Bytes(whole.begin(), whole.end() - 3)},
        {"TrackLengthBeyondData", longChunk},
        {"NoEndOfTrack", noEnd},
        {"FewerTracksThanDeclared", fewerTracks},
        {"FormatTwo", Smf(2, 96, {notes})},
        {"DataByteWithoutStatus", Smf(0, 96, {Track({{0, {0x3C, 0x64}}})})},
        {"DataByteAbove127", Smf(0, 96, {Track({{0, {0x90, 0x3C, 0x80}}})})},
    };
    for (const auto& [name, bytes] : cases) {
        CMidiEditorFile file;
        EXPECT_FALSE(file.Load(bytes.data(), bytes.size())) << name;
        EXPECT_FALSE(file.reason().empty()) << name;
        EXPECT_TRUE(file.Channels().empty()) << name;
    }
    CMidiEditorFile file;
    EXPECT_FALSE(file.LoadFile("/nonexistent/x.mid"));
    EXPECT_EQ(file.reason(), "No such file or directory");

    // A system exclusive escape (0xF7) is skipped like any other message.
    const Bytes escape = Smf(0, 96, {Track({{0, {0xF7, 0x01, 0xF8}}, On(0, 0, 60, 100), Off(96, 0, 60)})});
    ASSERT_TRUE(file.Load(escape.data(), escape.size()));
    EXPECT_EQ(TracksOf(file.BuildMelodyBlock({0}))[0].notes, (std::vector<BlockNote>{{60, 5, 100, 0}}));
}

// Starts closer than the grid at 120 steps, of a file no tempo fits: a finer grid keeps every
// start and pitch (the grid at 240); where even that merges them, each start a step apart.
TEST(MidiEditorFile, CloseStartsFallBackToAFinerGrid)
{
    struct Case {
        const char* name;
        std::vector<Ev> events;
        std::vector<BlockNote> notes;
    };
    const Case cases[] = {
        {"FortyTicksApart",
         {On(0, 0, 60, 90), Off(35, 0, 60), On(6, 0, 62, 90), Off(36, 0, 62), On(2, 0, 64, 90), Off(39, 0, 64),
          On(4, 0, 65, 90), Off(38, 0, 65), On(1, 0, 67, 90), Off(339, 0, 67)},
         {{60, 11, 90, 0}, {62, 9, 90, 0}, {64, 11, 90, 0}, {65, 11, 90, 0}, {67, 4, 90, 0}}},
        {"SevenTicksApart",
         {On(0, 0, 60, 90), Off(6, 0, 60), On(1, 0, 62, 90), Off(6, 0, 62), On(1, 0, 64, 90), Off(6, 0, 64),
          On(1, 0, 65, 90), Off(6, 0, 65), On(1, 0, 67, 90), Off(452, 0, 67)},
         {{60, 11, 90, 0}, {62, 11, 90, 0}, {64, 11, 90, 0}, {65, 11, 90, 0}, {67, 4, 90, T}, {67, 11, 90, 0}}},
    };
    for (const Case& c : cases) {
        const Bytes smf = Smf(0, 480, {Track(c.events)});
        CMidiEditorFile file;
        ASSERT_TRUE(file.Load(smf.data(), smf.size())) << c.name;
        EXPECT_EQ(file.Tempo(), 240) << c.name;
        EXPECT_EQ(TracksOf(file.BuildMelodyBlock({0}))[0].notes, c.notes) << c.name;
    }
}

TEST(MidiEditorFile, LongGapsStopAtTheBlockLimit)
{
    // A note an hour of quarters late: the block holds a bounded number of rests.
    const Bytes smf = Smf(0, 1, {Track({On(0x0FFFFFFF, 0, 60, 100), Off(1, 0, 60)})});
    CMidiEditorFile file;
    ASSERT_TRUE(file.Load(smf.data(), smf.size()));
    const auto tracks = TracksOf(file.BuildMelodyBlock({0}));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].notes.size(), CMidiEditorFile::kMaxBlockNotes);
}

// --- The call with scripted answers ---

class MidiEditorCall : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vxmidiedXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_path = m_dir + "/song.mid";
        const Bytes smf = TwoChannelSong();
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), long(smf.size()));
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    std::string m_dir, m_path;
    CMidiEditorScript m_script;
    CMessageBoxScript m_boxes;
};

TEST_F(MidiEditorCall, OkHandsBackTheTickedChannelsAndTheAnswers)
{
    m_script.Queue({true, std::vector<int>{9}, std::string("\x83\x65"), true, true});
    std::string title = "Song";
    bool save = true, write = false;
    const auto handle = VxMidiEditor(nullptr, m_path, title, save, write, 1);
    ASSERT_TRUE(handle);
    EXPECT_EQ(TracksOf(Bytes(handle->View().begin(), handle->View().end())).size(), 1u);
    EXPECT_EQ(title, "\x83\x65");
    EXPECT_TRUE(save);
    EXPECT_TRUE(write);
    ASSERT_EQ(m_script.shown().size(), 1u);
    EXPECT_EQ(m_script.shown()[0].title, "Song");
    EXPECT_EQ(m_script.shown()[0].channels.size(), 2u);
}

// A file too large to fit (more than 100,000 notes) is read on the grid, which cannot keep
// notes 3 ticks apart at 96 a quarter apart: told once, with the count, before the window.
TEST_F(MidiEditorCall, MergedNotesAreTold)
{
    std::vector<Ev> events;
    uint32_t now = 0;
    for (uint32_t pair = 0; pair < 50001; ++pair) {  // 100,002 notes: each pair 3 ticks apart
        for (const uint32_t at : {pair * 24, pair * 24 + 3}) {
            const int key = at % 24 ? 62 : 60;
            events.push_back(On(at - now, 0, key, 90));
            events.push_back(Off(2, 0, key));
            now = at + 2;
        }
    }
    const Bytes smf = Smf(0, 96, {Track(events)});
    const std::string path = m_dir + "/many.mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), long(smf.size()));
    std::string title;
    bool save = false, write = false;
    EXPECT_TRUE(VxMidiEditor(nullptr, path, title, save, write, 0));
    std::remove(path.c_str());
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].text,
              "50001 notes lie closer to the one before than the shortest note length and were merged with it.");
}

// Sixteen channels of seven-note chords need 112 tracks: the song's 100 hold every channel's
// six highest voices and the seventh of channels 1-4; the other twelve notes are left out and
// told after OK. Ticking fewer channels leaves nothing out.
TEST_F(MidiEditorCall, VoicesBeyondTheSongsTracksAreTold)
{
    std::vector<Ev> events;
    for (int ch = 0; ch < 16; ++ch)
        for (int k = 0; k < 7; ++k)
            events.push_back(On(0, ch, 60 + 2 * k, 90));
    for (int ch = 0; ch < 16; ++ch)
        for (int k = 0; k < 7; ++k)
            events.push_back(Off(ch == 0 && k == 0 ? 96 : 0, ch, 60 + 2 * k));
    const Bytes smf = Smf(0, 96, {Track(events)});
    const std::string path = m_dir + "/wide.mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), long(smf.size()));
    std::string title;
    bool save = false, write = false;
    const auto all = VxMidiEditor(nullptr, path, title, save, write, 0);
    ASSERT_TRUE(all);
    const auto tracks = TracksOf(Bytes(all->View().begin(), all->View().end()));
    ASSERT_EQ(tracks.size(), CMidiEditorFile::kMaxTracks);
    EXPECT_EQ(tracks[6].notes, (std::vector<BlockNote>{{60, 5, 90, 0}}));  // channel 1's seventh voice
    EXPECT_EQ(tracks[7].notes, (std::vector<BlockNote>{{72, 5, 90, 0}}));  // channel 2's first
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].text, "12 notes lie in voices beyond the 100 tracks a song holds and were left out.");

    CMidiEditorScript::Answer three;
    three.channels = std::vector<int>{0, 1, 2};
    m_script.Queue(three);
    const auto some = VxMidiEditor(nullptr, path, title, save, write, 0);
    std::remove(path.c_str());
    ASSERT_TRUE(some);
    EXPECT_EQ(TracksOf(Bytes(some->View().begin(), some->View().end())).size(), 21u);
    EXPECT_EQ(m_boxes.asked().size(), 1u);
}

// Notes sounding at once on one channel: a voice each up to the song's 100 tracks. 101 notes
// held a whole, each starting a thirty-second after the one before, need 101 voices: the last
// goes to the voice nearest in pitch and cuts its note, told before the window. 200,000 notes
// struck at once (a hostile file) are read with no more than the 100 voices a song holds, the
// others left out and told.
TEST_F(MidiEditorCall, NotesPastTheVoicesAreCutOrLeftOutAndTold)
{
    struct Row {
        const char* name;
        int notes;
        uint32_t apart;  // ticks between starts
        std::vector<std::string> told;
    };
    const Row rows[] = {
        {"staggered", 101, 12,
         {"1 note sounds while more notes of its channel sound than a song has tracks and was cut short by the next."}},
        {"struck_at_once", 200000, 0, {"199900 notes lie in voices beyond the 100 tracks a song holds and were left out."}},
    };
    for (const Row& row : rows) {
        std::vector<Ev> events;
        for (int i = 0; i < row.notes; ++i)
            events.push_back(On(i ? row.apart : 0, 0, 20 + i % 101, 90));
        for (int i = 0; i < row.notes; ++i)
            events.push_back(Off(i ? 0 : 96 * 4, 0, 20 + i % 101));
        const Bytes smf = Smf(0, 96, {Track(events)});
        const std::string path = m_dir + "/" + row.name + ".mid";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), long(smf.size()));
        const size_t before = m_boxes.asked().size();
        std::string title;
        bool save = false, write = false;
        const auto block = VxMidiEditor(nullptr, path, title, save, write, 0);
        std::remove(path.c_str());
        ASSERT_TRUE(block) << row.name;
        EXPECT_EQ(TracksOf(Bytes(block->View().begin(), block->View().end())).size(), CMidiEditorFile::kMaxTracks)
            << row.name;
        std::vector<std::string> told;
        for (size_t b = before; b < m_boxes.asked().size(); ++b)
            told.push_back(m_boxes.asked()[b].text);
        EXPECT_EQ(told, row.told) << row.name;
    }
}

TEST_F(MidiEditorCall, CancelAndUnreadableFilesGiveNothing)
{
    CMidiEditorScript::Answer cancel;
    cancel.ok = false;
    m_script.Queue(cancel);
    std::string title = "Song";
    bool save = true, write = true;
    EXPECT_FALSE(VxMidiEditor(nullptr, m_path, title, save, write, 0));
    EXPECT_FALSE(save);  // cleared before the call
    EXPECT_FALSE(write);
    EXPECT_EQ(title, "Song");
    // The song's tempo goes from 100 to 120: told once, before the window.
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].text, "The tempo changes of the file were not kept: it is read at tempo 100 throughout.");

    EXPECT_FALSE(VxMidiEditor(nullptr, "", title, save, write, 0));  // no file given: silent
    EXPECT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_FALSE(VxMidiEditor(nullptr, m_dir + "/missing.mid", title, save, write, 0));
    ASSERT_EQ(m_boxes.asked().size(), 2u);
    EXPECT_EQ(m_boxes.asked()[1].text,
              "The MIDI file cannot be read.\n\n" + m_dir + "/missing.mid: No such file or directory");
    // A file that is there but no MIDI file: its path as the file system spells it (Japanese,
    // accented) and what is wrong with it.
    for (const char* name : {"\xE6\x9B\xB2.mid", "Caf\xC3\xA9.mid"}) {
        SCOPED_TRACE(name);
        const std::string wrong = m_dir + "/" + name;
        std::ofstream(wrong) << "RIFF";
        const size_t before = m_boxes.asked().size();
        EXPECT_FALSE(VxMidiEditor(nullptr, wrong, title, save, write, 0));
        std::remove(wrong.c_str());
        ASSERT_EQ(m_boxes.asked().size(), before + 1);
        EXPECT_TRUE(m_boxes.asked().back().utf8);
        EXPECT_EQ(m_boxes.asked().back().text,
                  "The MIDI file cannot be read.\n\n" + wrong + ": it is no Standard MIDI file");
    }
    EXPECT_EQ(m_script.shown().size(), 1u);  // only the readable file reached the window
}

// --- The window ---

TEST(MidiEditorDlg, BoxPerChannelTitleAndRequests)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    CMidiEditorDlg dlg(nullptr, {{0, 40, 90, 12}, {9, 0, 100, 30}}, "My \x83\x65");
    dlg.resize(320, dlg.sizeHint().height());
    dlg.show();
    auto* title = FindControl<QLineEdit>(&dlg, CMidiEditorDlg::IDC_TITLE);
    auto* drums = FindControl<QCheckBox>(&dlg, CMidiEditorDlg::IDC_CHANNEL_FIRST + 9);
    auto* save = FindControl<QCheckBox>(&dlg, CMidiEditorDlg::IDC_SAVE);
    auto* write = FindControl<QCheckBox>(&dlg, CMidiEditorDlg::IDC_WRITE);
    ASSERT_TRUE(title && drums && save && write);
    EXPECT_EQ(title->text(), QString::fromUtf8("My \u30C6"));
    EXPECT_EQ(drums->text(), QStringLiteral("Channel 10: program 0, 30 notes"));
    EXPECT_EQ(save->text(), QStringLiteral("Save as MIDI"));
    EXPECT_EQ(write->text(), QStringLiteral("Write to phone"));
    EXPECT_EQ(dlg.CheckedChannels(), (std::vector<int>{0, 9}));

    // Reference in tests/data; VX_UPDATE_SCREENSHOTS writes it instead.
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString ref = QString::fromUtf8(vxtest::DataDir()) + QStringLiteral("/data/midieditor.png");
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        ASSERT_TRUE(shot.save(ref));
    } else {
        const QImage expected = QImage(ref).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull()) << "missing reference " << ref.toStdString();
        ASSERT_EQ(expected.size(), shot.size());
        int different = 0;  // beyond a little anti-aliasing
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y), q = expected.pixel(x, y);
                different += std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                             std::abs(qBlue(p) - qBlue(q)) > 24;
            }
        if (different > shot.width() * shot.height() / 500)
            shot.save(QStringLiteral("midieditor.actual.png"));
        EXPECT_LE(different, shot.width() * shot.height() / 500);
    }

    drums->setChecked(false);
    title->setText(QString::fromUtf8("\u30C6"));
    write->setChecked(true);
    EXPECT_EQ(dlg.CheckedChannels(), (std::vector<int>{0}));
    EXPECT_EQ(dlg.Title(), "\x83\x65");
    EXPECT_FALSE(dlg.SaveRequested());
    EXPECT_TRUE(dlg.WriteRequested());
}

class MidiEditorTitle : public testing::TestWithParam<audiotitle::TypedTitle> {};

// The title goes to the phone in CP932: OK refuses what it cannot hold, naming it, and the
// window stays open.
TEST_P(MidiEditorTitle, OkRefusesWhatCp932CannotHold)
{
    const audiotitle::TypedTitle& r = GetParam();
    CMessageBoxScript boxes;
    CMidiEditorDlg dlg(nullptr, {{0, 40, 90, 12}}, "My \x83\x65");
    FindControl<QLineEdit>(&dlg, CMidiEditorDlg::IDC_TITLE)->setText(QString::fromUtf8(r.typed));
    dlg.accept();
    EXPECT_EQ(dlg.result(), r.told ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(), r.told ? std::vector<std::string>{r.told} : std::vector<std::string>{});
    EXPECT_EQ(dlg.Title(), r.stored);
}

INSTANTIATE_TEST_SUITE_P(Rows, MidiEditorTitle, testing::ValuesIn(audiotitle::kTypedTitles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
