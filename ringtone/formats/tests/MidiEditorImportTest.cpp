// MIDI import: melody blocks built by hand from their documented layout, and a MIDI file
// written by python3-mido read through the MIDI editor.
#include "ringtone/MidiEditorImport.h"

#include "ringtone/MidiBuilder.h"

#include "audio/MidiEditor.h"
#include "core/FileUtil.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"
#include "vxtest/Command.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>

namespace midiimporttest {

using Bytes = std::vector<uint8_t>;
using Note4 = std::array<uint8_t, 4>;  // pitch (0xFF rest), length code, velocity, flags

constexpr uint8_t R = 0xFF;
constexpr uint8_t TIE = 0x40;
constexpr uint8_t PERC = 0x20;
constexpr const char* kTooMuch =
    "A portion of data could not be imported due to too much data, .\nExceeded data will be ignored.";
constexpr const char* kNoData = "No data to import.";

struct BlockTrackSpec {
    BlockTrackSpec(uint8_t instrument_, uint8_t volume_, std::vector<Note4> notes_,
                   std::optional<uint32_t> count_ = std::nullopt)
        : instrument(instrument_), volume(volume_), notes(std::move(notes_)), count(count_) {}
    uint8_t instrument;
    uint8_t volume;
    std::vector<Note4> notes;
    std::optional<uint32_t> count;  // declared count; the notes' number by default
};

struct BlockSpec {
    uint8_t key = 0, mode = 0, denominator = 4, numerator = 4;
    uint16_t firstBeat = 0, tempo = 120;
    std::vector<BlockTrackSpec> tracks;
    std::optional<uint16_t> trackCount;
};

void PutLe(Bytes& b, size_t at, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The block at its documented offsets: key 2, mode 3, denominator 4, numerator 5, first beat
// 6, tempo 520, track count 522, track records from 524 (instrument 2, volume 3, count 4-7,
// then 4 bytes a note).
Bytes MakeBlock(const BlockSpec& s)
{
    Bytes b(524, 0xEE);  // fields that are not read hold junk
    b[2] = s.key;
    b[3] = s.mode;
    b[4] = s.denominator;
    b[5] = s.numerator;
    PutLe(b, 6, s.firstBeat, 2);
    PutLe(b, 520, s.tempo, 2);
    PutLe(b, 522, s.trackCount.value_or(uint16_t(s.tracks.size())), 2);
    for (const auto& t : s.tracks) {
        const size_t at = b.size();
        b.resize(at + 8, 0xEE);
        b[at + 2] = t.instrument;
        b[at + 3] = t.volume;
        PutLe(b, at + 4, t.count.value_or(uint32_t(t.notes.size())), 4);
        for (const auto& n : t.notes)
            b.insert(b.end(), n.begin(), n.end());
    }
    return b;
}

using NoteTuple = std::tuple<int32_t, int32_t, int32_t>;  // length, pitch, attributes

std::vector<NoteTuple> NotesOf(const CTrack& t)
{
    std::vector<NoteTuple> out;
    for (int i = 0; i < t.GetNoteCount(); ++i)
        out.emplace_back(t.GetNote(i)->m_nLength, t.GetNote(i)->m_nPitch, t.GetNote(i)->m_nAttr);
    return out;
}

// --- Header fields ---

struct HeaderCase {
    const char* name;
    uint8_t key, mode, denominator, numerator;
    uint16_t tempo;
    int32_t wantKey, wantMode, wantNumerator, wantDenominator, wantTempo;
};

const HeaderCase kHeaders[] = {
    {"KeySevenIsC", 7, 0, 4, 4, 120, 0, 0, 4, 4, 120},
    {"OneSharpIsG", 1, 0, 4, 4, 120, 7, 0, 4, 4, 120},
    {"FiveSharpsIsB", 5, 0, 4, 4, 120, 11, 0, 4, 4, 120},
    {"ThreeFlatsMinor", 0xFD, 1, 4, 4, 120, 3, 1, 4, 4, 120},
    {"SixFlatsIsGFlat", 0xFA, 0, 4, 4, 120, 6, 0, 4, 4, 120},
    {"SevenFlatsIsC", 0xF9, 2, 4, 4, 120, 0, 1, 4, 4, 120},
    {"ZeroSignatureIsFourFour", 0, 0, 0, 0, 120, 0, 0, 4, 4, 120},
    {"ThreeFour", 0, 0, 4, 3, 200, 0, 0, 3, 4, 200},
    {"TwelveEight", 0, 0, 8, 12, 60, 0, 0, 12, 8, 60},
    {"TempoZeroTakesTheModelClamp", 0, 0, 4, 4, 0, 0, 0, 4, 4, 1},
};

class BlockHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(BlockHeader, GivesKeyModeSignatureAndTempo)
{
    const auto& c = GetParam();
    BlockSpec s;
    s.key = c.key;
    s.mode = c.mode;
    s.denominator = c.denominator;
    s.numerator = c.numerator;
    s.tempo = c.tempo;
    s.tracks = {{65, 100, {{60, 5, 0, 0}}}};
    s.firstBeat = 3;
    CScoreEditor editor;
    bool overflow = true;
    const CSong* song = CMidiEditorImport::ReadBlock(editor, MakeBlock(s), "T", overflow);
    ASSERT_TRUE(song);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(song->m_nKey, c.wantKey);
    EXPECT_EQ(song->m_nMode, c.wantMode);
    EXPECT_EQ(song->m_nNumerator, c.wantNumerator);
    EXPECT_EQ(song->m_nDenominator, c.wantDenominator);
    EXPECT_EQ(song->m_nTempo, c.wantTempo);
    EXPECT_EQ(song->m_nFirstBeat, 3);
    EXPECT_EQ(song->m_strTitle, "T");
    EXPECT_EQ(song->m_strArtist, "No Artist");
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockHeader, testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Track records ---

struct TrackCase {
    const char* name;
    BlockTrackSpec track;
    int32_t instrument, volume;
    std::vector<NoteTuple> notes;
};

constexpr int32_t REST = CNote::kRest;

const TrackCase kTracks[] = {
    // Rests and velocity 0 stay out of the average.
    {"VelocityAverage", {10, 90, {{60, 5, 100, 0}, {62, 5, 50, 0}, {R, 5, 90, 0}, {64, 5, 0, 0}}},
     10, 75, {{5, 60, 0}, {5, 62, 0}, {5, REST, 0}, {5, 64, 0}}},
    {"NoVelocityKeepsTheVolume", {10, 90, {{60, 7, 0, 0}, {R, 7, 30, 0}}}, 10, 90, {{7, 60, 0}, {7, REST, 0}}},
    {"VelocityAverageAtMost127", {0, 90, {{60, 5, 200, 0}, {62, 5, 255, 0}}}, 0, 127, {{5, 60, 0}, {5, 62, 0}}},
    {"PercussionFlagOnAnyNote", {33, 64, {{36, 7, 0, 0}, {38, 7, 0, PERC}}}, CTrack::kPercussion, 64,
     {{7, 36, 0}, {7, 38, 0}}},
    {"PercussionThenAverage", {33, 64, {{36, 7, 80, PERC}, {38, 7, 100, PERC}}}, CTrack::kPercussion, 90,
     {{7, 36, 0}, {7, 38, 0}}},
    {"InstrumentAbove127IsPercussion", {200, 100, {{40, 5, 0, 0}}}, CTrack::kPercussion, 100, {{5, 40, 0}}},
    {"Instrument127Kept", {127, 100, {{40, 5, 0, 0}}}, 127, 100, {{5, 40, 0}}},
    {"TieFlag", {0, 100, {{60, 0, 0, TIE}, {60, 5, 0, 0}}}, 0, 100, {{0, 60, CNote::attrTie}, {5, 60, 0}}},
    {"TripletFlag", {0, 100, {{60, 7, 0, 0x10}, {R, 7, 0, 0x10}, {64, 7, 0, 0x10}, {65, 5, 0, 0}}}, 0, 100,
     {{7, 60, CNote::attrTriplet}, {7, REST, CNote::attrTriplet}, {7, 64, CNote::attrTriplet}, {5, 65, 0}}},
    {"LengthCodesOutsideAreQuarters", {0, 100, {{60, 12, 0, 0}, {61, 255, 0, 0}, {R, 11, 0, 0}, {62, 0, 0, 0}}},
     0, 100, {{5, 60, 0}, {5, 61, 0}, {11, REST, 0}, {0, 62, 0}}},
    {"PitchesFoldByOctaves", {0, 100, {{0, 5, 0, 0}, {27, 5, 0, 0}, {28, 5, 0, 0}, {96, 5, 0, 0}, {97, 5, 0, 0},
                                       {254, 5, 0, 0}}},
     0, 100, {{5, 36, 0}, {5, 39, 0}, {5, 28, 0}, {5, 96, 0}, {5, 85, 0}, {5, 86, 0}}},
    {"VolumeAboveTheModelIsClamped", {0, 250, {{60, 5, 0, 0}}}, 0, 127, {{5, 60, 0}}},
    // A count beyond the block reads the notes present.
    {"CountBeyondTheBlock", {0, 100, {{60, 5, 0, 0}, {62, 5, 0, 0}}, 100000}, 0, 100, {{5, 60, 0}, {5, 62, 0}}},
};

class BlockTrack : public testing::TestWithParam<TrackCase> {};

TEST_P(BlockTrack, BecomesATrackTheModelHolds)
{
    const auto& c = GetParam();
    BlockSpec s;
    s.tracks = {c.track};
    CScoreEditor editor;
    bool overflow = true;
    const CSong* song = CMidiEditorImport::ReadBlock(editor, MakeBlock(s), "T", overflow);
    ASSERT_TRUE(song);
    EXPECT_FALSE(overflow);
    ASSERT_EQ(song->GetSize(), 1);
    const CTrack& t = *song->GetAt(0);
    EXPECT_EQ(t.m_nInstrument, c.instrument);
    EXPECT_EQ(t.m_nVolume, c.volume);
    EXPECT_EQ(NotesOf(t), c.notes);
    EXPECT_TRUE(t.IsStorable());
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockTrack, testing::ValuesIn(kTracks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockLimits, ReadsOnlyTheBytesPresent)
{
    BlockSpec s;
    s.tracks = {{5, 100, {{60, 5, 0, 0}}}, {6, 100, {{62, 5, 0, 0}}}};
    const Bytes whole = MakeBlock(s);
    // Cut inside the second track's head: the first track stays.
    for (size_t cut : {whole.size() - 4 - 1, size_t(524 + 8 + 4 + 7)}) {
        CScoreEditor editor;
        bool overflow = false;
        const CSong* song = CMidiEditorImport::ReadBlock(editor, Bytes(whole.begin(), whole.begin() + long(cut)), "", overflow);
        ASSERT_TRUE(song) << cut;
        EXPECT_EQ(song->GetSize(), 1) << cut;
    }
    // Shorter than the header, or a count of more tracks than present.
    for (size_t cut : {size_t(0), size_t(523)}) {
        CScoreEditor editor;
        bool overflow = false;
        EXPECT_FALSE(CMidiEditorImport::ReadBlock(editor, Bytes(whole.begin(), whole.begin() + long(cut)), "", overflow));
    }
    s.trackCount = 60000;
    CScoreEditor editor;
    bool overflow = false;
    const CSong* song = CMidiEditorImport::ReadBlock(editor, MakeBlock(s), "", overflow);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->GetSize(), 2);
}

// --- The whole import with an editor that hands blocks ---

class BlockEditor final : public IMidiEditor {
public:
    std::unique_ptr<CMelodyBlockHandle> Run(QWidget*, const std::string& path, std::string& title, bool& saveRequest,
                                            bool& writeRequest, int mp3Tools) override
    {
        seenPath = path;
        seenTitle = title;
        seenMp3Tools = mp3Tools;
        saveRequest = save;
        writeRequest = write;
        if (newTitle)
            title = *newTitle;
        if (!block)
            return nullptr;
        return std::make_unique<CMelodyBlockHandle>(*block);
    }
    std::optional<Bytes> block;
    std::optional<std::string> newTitle;
    bool save = false, write = false;
    std::string seenPath, seenTitle;
    int seenMp3Tools = -1;
};

class MidiImportRead : public testing::Test {
protected:
    void SetUp() override { m_import.SetSaveFileFunction(nullptr); }
    CMessageBoxScript m_boxes;
    BlockEditor m_editor;
    CMidiEditorImport m_import{nullptr, &m_editor};
};

TEST_F(MidiImportRead, PassesPathTitleAndOptionAndTakesBackTitleAndWriteRequest)
{
    BlockSpec s;
    s.tracks = {{0, 100, {{60, 5, 0, 0}}}};
    m_editor.block = MakeBlock(s);
    m_editor.newTitle = "\x92\x85\x90M";  // CP932
    m_editor.write = true;
    m_import.SetTitle("old");
    m_import.SetPath("/music/a.mid");
    m_import.SetMp3Tools(1);
    const CSong* song = m_import.Read();
    ASSERT_TRUE(song);
    EXPECT_EQ(m_editor.seenPath, "/music/a.mid");
    EXPECT_EQ(m_editor.seenTitle, "old");
    EXPECT_EQ(m_editor.seenMp3Tools, 1);
    EXPECT_EQ(song->m_strTitle, "\x92\x85\x90M");
    EXPECT_EQ(m_import.GetTitle(), "\x92\x85\x90M");
    EXPECT_TRUE(m_import.GetWriteRequest());
    EXPECT_TRUE(m_boxes.asked().empty());
}

TEST_F(MidiImportRead, CancelGivesNothingAndAsksNothing)
{
    m_editor.write = true;
    EXPECT_FALSE(m_import.Read());
    EXPECT_TRUE(m_import.GetWriteRequest());  // the answer holds without a song
    EXPECT_TRUE(m_boxes.asked().empty());
}

TEST_F(MidiImportRead, BlockWithoutTracksIsNoData)
{
    for (const Bytes& b : {MakeBlock({}), Bytes(100, 0)}) {
        m_editor.block = b;
        EXPECT_FALSE(m_import.Read());
    }
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{kNoData, kNoData}));
}

TEST_F(MidiImportRead, TrackBeyondTheHundredthStopsTheReadWithTheMessage)
{
    BlockSpec s;
    for (int i = 0; i < 102; ++i)
        s.tracks.push_back({uint8_t(i), 100, {{uint8_t(40 + i % 50), 5, 0, 0}}});
    m_editor.block = MakeBlock(s);
    const CSong* song = m_import.Read();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->GetSize(), 100);
    EXPECT_EQ(song->GetAt(99)->m_nInstrument, 99);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kTooMuch});
}

TEST_F(MidiImportRead, NotesBeyondTheTrackLimitAreDroppedWithTheMessage)
{
    BlockSpec s;
    s.tracks = {{0, 100, std::vector<Note4>(CTrack::kMaxNotes + 1, Note4{60, 9, 0, 0})},
                {1, 100, {{62, 5, 0, 0}}}};
    m_editor.block = MakeBlock(s);
    const CSong* song = m_import.Read();
    ASSERT_TRUE(song);
    ASSERT_EQ(song->GetSize(), 2);
    EXPECT_EQ(song->GetAt(0)->GetNoteCount(), CTrack::kMaxNotes);
    EXPECT_EQ(song->GetAt(1)->GetNoteCount(), 1);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kTooMuch});
}

// --- Save as MIDI ---

::testing::AssertionResult MidoPresent()
{
    if (std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "python3-mido is missing: run scripts/setup";
}

class MidiImportSave : public MidiImportRead {
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<CVxTempFolder>("~VxMidiImport");
        m_import.SetSaveFileFunction([this](QWidget*, const std::string& filter, const std::string& ext,
                                            const std::string& name) -> std::optional<std::string> {
            asked.push_back({filter, ext, name});
            return answer;
        });
        BlockSpec s;
        s.tracks = {{0, 100, {{60, 5, 90, 0}, {R, 7, 0, 0}, {64, 3, 90, 0}}}};
        m_editor.block = MakeBlock(s);
        m_editor.save = true;
    }
    std::unique_ptr<CVxTempFolder> m_dir;
    std::vector<std::array<std::string, 3>> asked;
    std::optional<std::string> answer;
};

TEST_F(MidiImportSave, WritesAFormatZeroFileThatMidoReads)
{
    ASSERT_TRUE(MidoPresent());
    answer = m_dir->GetPath() + "/out.mid";
    m_import.SetTitle("a/b \x83\x65/c");  // slashes, one right after a Japanese character
    ASSERT_TRUE(m_import.Read());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0][0], "MIDI Format0 (*.mid)|*.mid||");
    EXPECT_EQ(asked[0][1], "mid");
    EXPECT_EQ(asked[0][2], "a_b \u30C6_c");  // the title as a file name in this folder
    EXPECT_TRUE(m_boxes.asked().empty());
    // File type, then each note-on: start at 48 ticks a quarter and key.
    const std::string dump = vxtest::CaptureOutput(
        "/usr/bin/python3 -c 'import mido,sys\n"
        "m = mido.MidiFile(sys.argv[1]); print(m.type); t = 0\n"
        "for x in mido.merge_tracks(m.tracks):\n"
        "    t += x.time\n"
        "    if x.type == \"note_on\" and x.velocity: print(t * 48 // m.ticks_per_beat, x.note)' '" +
        *answer + "'");
    EXPECT_EQ(dump, "0\n0 60\n72 64\n");
}

TEST_F(MidiImportSave, CancelledDialogWritesNothing)
{
    ASSERT_TRUE(m_import.Read());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir->GetPath()));
    EXPECT_TRUE(m_boxes.asked().empty());
}

TEST_F(MidiImportSave, FailedWriteIsReportedAndLeavesTheOldFileWhole)
{
    answer = m_dir->GetPath() + "/missing/out.mid";
    ASSERT_TRUE(m_import.Read());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Failed to open file."});

    // A folder in the way of the rename: the old entry stays and the failure is told.
    answer = m_dir->GetPath() + "/taken.mid";
    std::filesystem::create_directory(*answer);
    ASSERT_TRUE(m_import.Read());
    EXPECT_EQ(m_boxes.Texts().size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(*answer));
}

// --- Through the MIDI editor ---

// Runs a fixture script of this folder that writes a MIDI file with python3-mido into dir;
// the file's path, empty when the script failed.
std::string MidoFile(const CVxTempFolder& dir, const std::string& script, const std::string& name)
{
    const std::string path = dir.GetPath() + "/" + name;
    const std::string command = "/usr/bin/python3 '" + std::string(vxtest::DataDir()) + "/" + script + "' '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// The import of a MIDI file through the MIDI editor, which answers as told; the song read
// stays with it, the messages shown are in boxes.
struct ImportThroughEditor {
    const CSong* Read(const std::string& path, CMidiEditorScript::Answer answer = {})
    {
        editorScript.Queue(std::move(answer));
        import.SetPath(path);
        return import.Read();
    }
    CMidiEditorScript editorScript;
    CMessageBoxScript boxes;
    CMidiEditorImport import{nullptr};
};

TEST(MidiImportThroughEditor, FormatOneFileFromMidoGivesTheSong)
{
    ASSERT_TRUE(MidoPresent());
    CVxTempFolder dir("~VxMidiImport");
    const std::string path = MidoFile(dir, "midi_editor_song.py", "song.mid");
    ASSERT_FALSE(path.empty());

    ImportThroughEditor editor;
    CMidiEditorScript::Answer ok;
    ok.title = "Tune";
    editor.import.SetTitle("song");
    const CSong* song = editor.Read(path, ok);
    ASSERT_TRUE(song);
    EXPECT_TRUE(editor.boxes.asked().empty());
    EXPECT_EQ(song->m_strTitle, "Tune");
    EXPECT_EQ(song->m_strArtist, "No Artist");
    EXPECT_EQ(song->m_nTempo, 90);
    EXPECT_EQ(song->m_nKey, 9);  // A
    EXPECT_EQ(song->m_nMode, 0);
    EXPECT_EQ(song->m_nNumerator, 3);
    EXPECT_EQ(song->m_nDenominator, 4);
    ASSERT_EQ(song->GetSize(), 4);

    // A part goes on in the voice whose last note lies nearest in pitch: the D half after the
    // chord's E, the F after its G.
    const CTrack& melody = *song->GetAt(0);
    EXPECT_EQ(melody.m_nInstrument, 24);
    EXPECT_EQ(melody.m_nVolume, 90);  // (100 + 80) / 2
    EXPECT_EQ(NotesOf(melody), (std::vector<NoteTuple>{{5, 67, 0}, {2, REST, 0}, {5, 65, 0}}));
    // The chord's lower notes: a track each, of the melody's instrument.
    EXPECT_EQ(song->GetAt(1)->m_nInstrument, 24);
    EXPECT_EQ(song->GetAt(1)->m_nVolume, 80);  // (100 + 60) / 2
    EXPECT_EQ(NotesOf(*song->GetAt(1)), (std::vector<NoteTuple>{{5, 64, 0}, {3, 62, 0}}));
    EXPECT_EQ(song->GetAt(2)->m_nInstrument, 24);
    EXPECT_EQ(song->GetAt(2)->m_nVolume, 100);
    EXPECT_EQ(NotesOf(*song->GetAt(2)), (std::vector<NoteTuple>{{5, 60, 0}}));

    const CTrack& drums = *song->GetAt(3);
    EXPECT_EQ(drums.m_nInstrument, CTrack::kPercussion);
    EXPECT_EQ(drums.m_nVolume, 110);
    EXPECT_EQ(NotesOf(drums), (std::vector<NoteTuple>{{7, 36, 0}, {7, REST, 0}, {7, 38, 0}}));
}

// --- The program's own MIDI files back ---

struct RoundTripCase {
    const char* name;
    int32_t tempo;
    std::vector<NoteTuple> written;   // length code, pitch, attributes
    int32_t tempoBack;
    std::vector<NoteTuple> expected;  // ties and triplets are the marks the import carries
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

constexpr int32_t TEN = CNote::attrTenuto;
constexpr int32_t STA = CNote::attrStaccato;
constexpr int32_t TRI = CNote::attrTriplet;
constexpr int32_t TIED = CNote::attrTie;

// Length codes: 1 whole, 2 dotted half, 3 half, 4 dotted quarter, 5 quarter, 6 dotted eighth,
// 7 eighth, 8 dotted sixteenth, 9 sixteenth. The export folds the tempo into the times and ends
// each note early (a fifth, a tenth when tenuto, a half when staccato); the file has no tempo
// event. The block carries no marks: a tenuto or staccato note comes back as the notes whose
// export sounds like it (a tenuto quarter as a quarter tied to a thirty-second, then a shorter
// rest; a staccato dotted eighth as an eighth and a sixteenth rest; a tenuto eighth at the end
// as a dotted sixteenth tied to a dotted thirty-second, which the export ends where the file does).
const RoundTripCase kRoundTrips[] = {
    {"DottedNotesAndRests",
     120,
     {{4, 60, 0}, {7, 62, 0}, {3, 64, 0}, {5, REST, 0}, {2, 65, 0}, {5, 67, TEN}, {7, REST, 0}, {7, 69, 0},
      {3, 71, 0}, {1, 72, 0}},
     120,
     {{4, 60, 0}, {7, 62, 0}, {3, 64, 0}, {5, REST, 0}, {2, 65, 0}, {5, 67, TIED}, {11, 67, 0}, {8, REST, 0},
      {7, 69, 0}, {3, 71, 0}, {1, 72, 0}}},
    {"Tempo160",
     160,
     {{5, 60, 0}, {5, 62, 0}, {3, 64, 0}, {5, REST, 0}, {7, 65, 0}, {7, 67, 0}, {3, 69, 0}},
     160,
     {{5, 60, 0}, {5, 62, 0}, {3, 64, 0}, {5, REST, 0}, {7, 65, 0}, {7, 67, 0}, {3, 69, 0}}},
    {"Tempo60",
     60,
     {{7, 60, 0}, {7, 62, 0}, {5, 64, 0}, {7, REST, 0}, {4, 65, 0}, {7, 67, 0}, {7, 69, TEN}},
     60,
     {{7, 60, 0}, {7, 62, 0}, {5, 64, 0}, {7, REST, 0}, {4, 65, 0}, {7, 67, 0}, {8, 69, TIED}, {10, 69, 0}}},
    // Eight notes that came back as fourteen tied pieces at 120.
    {"Tempo63DottedTripletsRests",
     63,
     {{4, 60, 0}, {7, 62, 0}, {7, 64, TRI}, {7, 65, TRI}, {7, 67, TRI}, {5, REST, 0}, {6, 69, STA}, {9, 71, 0},
      {3, 72, 0}},
     63,
     {{4, 60, 0}, {7, 62, 0}, {7, 64, TRI}, {7, 65, TRI}, {7, 67, TRI}, {5, REST, 0}, {7, 69, 0}, {9, REST, 0},
      {9, 71, 0}, {3, 72, 0}}},
    {"Tempo160DottedTripletsRests",
     160,
     {{6, 60, 0}, {9, 62, 0}, {5, 64, TRI}, {5, 65, TRI}, {5, 67, TRI}, {7, REST, 0}, {2, 69, TEN}, {8, 71, 0},
      {9, 72, STA}, {5, 74, 0}, {4, REST, 0}, {5, 76, 0}},
     160,
     {{6, 60, 0}, {9, 62, 0}, {5, 64, TRI}, {5, 65, TRI}, {5, 67, TRI}, {7, REST, 0}, {2, 69, 0}, {8, 71, 0},
      {9, 72, 0}, {5, 74, 0}, {4, REST, 0}, {5, 76, 0}}},
    {"Tempo90",
     90,
     {{5, 60, 0}, {4, 62, 0}, {7, 64, 0}, {5, REST, 0}, {3, 65, 0}},
     90,
     {{5, 60, 0}, {4, 62, 0}, {7, 64, 0}, {5, REST, 0}, {3, 65, 0}}},
    // Triplet eighths C D E that came back as a dotted sixteenth, a sixteenth and a dotted one.
    {"TripletEighthsCDE",
     120,
     {{7, 60, TRI}, {7, 62, TRI}, {7, 64, TRI}, {5, 65, 0}},
     120,
     {{7, 60, TRI}, {7, 62, TRI}, {7, 64, TRI}, {5, 65, 0}}},
    // Plain quarters C D E F, which came back as 15, 11 and 18 tied pieces at 120.
    {"QuartersAt120", 120, {{5, 60, 0}, {5, 62, 0}, {5, 64, 0}, {5, 65, 0}}, 120,
     {{5, 60, 0}, {5, 62, 0}, {5, 64, 0}, {5, 65, 0}}},
    {"QuartersAt60", 60, {{5, 60, 0}, {5, 62, 0}, {5, 64, 0}, {5, 65, 0}}, 60,
     {{5, 60, 0}, {5, 62, 0}, {5, 64, 0}, {5, 65, 0}}},
    {"QuartersAt40", 40, {{5, 60, 0}, {5, 62, 0}, {5, 64, 0}, {5, 65, 0}}, 40,
     {{5, 60, 0}, {5, 62, 0}, {5, 64, 0}, {5, 65, 0}}},
    // An eighth before a rest that opens a triplet group: its release and the rest also read
    // as a staccato note that no length splits.
    {"EighthBeforeATripletRest", 90, {{7, 60, 0}, {7, REST, TRI}, {7, 62, TRI}, {7, 64, TRI}, {5, 65, 0}, {5, 67, 0}},
     90, {{7, 60, 0}, {7, REST, TRI}, {7, 62, TRI}, {7, 64, TRI}, {5, 65, 0}, {5, 67, 0}}},
    {"TripletGroupOpenedByARest", 100, {{5, 60, 0}, {7, REST, TRI}, {7, 62, TRI}, {7, 64, TRI}, {3, 65, 0}}, 100,
     {{5, 60, 0}, {7, REST, TRI}, {7, 62, TRI}, {7, 64, TRI}, {3, 65, 0}}},
    // Read by fewest pieces, these came back as notes whose export sounds otherwise: a D whole
    // note (60 % longer), a D half and rests.
    {"HalfTiedToAnEighth", 120, {{5, 60, 0}, {3, 62, TIED}, {7, 62, 0}}, 120,
     {{5, 60, 0}, {3, 62, TIED}, {7, 62, 0}}},
    // The D chain of 120 ticks comes back split longest first.
    {"QuarterTiedToADottedQuarter", 100,
     {{5, 60, 0}, {5, 62, TIED}, {4, 62, 0}, {6, REST, 0}, {5, 64, 0}}, 100,
     {{5, 60, 0}, {3, 62, TIED}, {7, 62, 0}, {6, REST, 0}, {5, 64, 0}}},
    // Notes closer than the grid at 120 steps, which lost the D there. At 199 the export
    // writes the same file as at 200; the nearer to 120 is taken.
    {"CloseNotesAt200", 200, {{11, 60, 0}, {11, 62, 0}, {10, 64, 0}, {9, 65, 0}, {5, 67, 0}}, 199,
     {{11, 60, 0}, {11, 62, 0}, {10, 64, 0}, {9, 65, 0}, {5, 67, 0}}},
};

class MidiRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(MidiRoundTrip, OwnExportComesBackAsWritten)
{
    const RoundTripCase& c = GetParam();
    CSong song(c.tempo);
    CTrack* track = song.InsertNewTrack(0, 0, 100, {});
    ASSERT_NE(track, nullptr);
    for (const auto& [length, pitch, attr] : c.written)
        track->m_notes.push_back(std::make_unique<CNote>(length, pitch, attr));
    track->RenumberBars();
    CVxTempFolder dir("~VxMidiRoundTrip");
    const std::string path = dir.FilePath("\xE6\x9B\xB2.mid");
    CSmfFormat1Writer writer(&song);
    ASSERT_TRUE(writer.SaveFile(path));

    ImportThroughEditor editor;
    const CSong* back = editor.Read(path);
    ASSERT_TRUE(back);
    EXPECT_TRUE(editor.boxes.asked().empty());
    EXPECT_EQ(back->m_nTempo, c.tempoBack);
    ASSERT_EQ(back->GetSize(), 1);
    EXPECT_EQ(NotesOf(*back->GetAt(0)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Songs, MidiRoundTrip, testing::ValuesIn(kRoundTrips), [](const auto& info) {
    return std::string(info.param.name);
});

// A file of another writer without a tempo event, its notes released early as a player's
// (midi_outside_song.py): read at 120 as before, each release joined to its note.
TEST(MidiImportThroughEditor, OutsideFileWithoutTempoReadsAtTempo120)
{
    ASSERT_TRUE(MidoPresent());
    CVxTempFolder dir("~VxMidiImport");
    const std::string path = MidoFile(dir, "midi_outside_song.py", "outside.mid");
    ASSERT_FALSE(path.empty());

    ImportThroughEditor editor;
    const CSong* song = editor.Read(path);
    ASSERT_TRUE(song);
    EXPECT_TRUE(editor.boxes.asked().empty());
    EXPECT_EQ(song->m_nTempo, 120);
    ASSERT_EQ(song->GetSize(), 1);
    EXPECT_EQ(NotesOf(*song->GetAt(0)),
              (std::vector<NoteTuple>{{5, 60, 0}, {7, 62, 0}, {5, REST, 0}, {4, 64, 0}, {7, 65, 0}, {3, 67, 0}}));
}

// Files of other programs without a tempo event, eight quarters held 75 to 100 % of their
// length (midi_gate_songs.py): each reads with no more pieces than the reader before the
// tempo fit gave them, every note kept.
struct GateCase {
    const char* file;
    size_t piecesBefore;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.file; }

const GateCase kGates[] = {
    {"gate_96_75", 15},  {"gate_96_80", 8},  {"gate_96_81.25", 8},  {"gate_96_87.5", 8},  {"gate_96_90", 8},
    {"gate_96_95", 8},   {"gate_96_100", 8}, {"gate_480_75", 15},   {"gate_480_80", 8},   {"gate_480_81.25", 8},
    {"gate_480_87.5", 8}, {"gate_480_90", 8}, {"gate_480_95", 8},   {"gate_480_100", 8},  {"gate_960_75", 15},
    {"gate_960_80", 8},  {"gate_960_81.25", 8}, {"gate_960_87.5", 8}, {"gate_960_90", 8}, {"gate_960_95", 8},
    {"gate_960_100", 8},
};

class MidiGateFiles : public testing::TestWithParam<GateCase> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(MidoPresent());
        s_dir = std::make_unique<CVxTempFolder>("~VxMidiGates");
        const std::string command = "/usr/bin/python3 '" + std::string(vxtest::DataDir()) + "/midi_gate_songs.py' '" +
                                    s_dir->GetPath() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static inline std::unique_ptr<CVxTempFolder> s_dir;
};

TEST_P(MidiGateFiles, ReadNoWorseThanBeforeTheFit)
{
    ImportThroughEditor editor;
    const CSong* song = editor.Read(s_dir->FilePath(std::string(GetParam().file) + ".mid"));
    ASSERT_TRUE(song);
    ASSERT_EQ(song->GetSize(), 1);
    const std::vector<NoteTuple> notes = NotesOf(*song->GetAt(0));
    EXPECT_LE(notes.size(), GetParam().piecesBefore);
    std::vector<int32_t> keys;  // the sounding notes: a tied piece goes on into the next
    bool tied = false;
    for (const auto& [length, pitch, attr] : notes) {
        if (pitch != REST && !tied)
            keys.push_back(pitch);
        tied = pitch != REST && (attr & CNote::attrTie);
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{60, 62, 64, 65, 67, 69, 71, 72}));
}

INSTANTIATE_TEST_SUITE_P(Files, MidiGateFiles, testing::ValuesIn(kGates), [](const auto& info) {
    std::string name = info.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

} // namespace midiimporttest
