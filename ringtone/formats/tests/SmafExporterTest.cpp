// SMAF export of songs: the MIDI body read back by python3-mido, the SMAF file walked by the
// independent walker (tests/smaf/smaf_walk.py), the temporary folder checked after each export.
#include "core/CodePage.h"
#include "core/File.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/SmafExporter.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"
#include "vxtest/Command.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace smafexptest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
// Every note that AddTrack makes has this length, so the notes at the same index in two tracks
// start together; SoundingDrumKeyIsDropped depends on that.
constexpr int32_t kQuarter = 5;  // length code
// Passed to AddTrack as a pitch, it gives a track that holds a note but makes no sound.
constexpr int32_t kRest = CNote::kRest;

// Message texts as the export shows them.
const std::string kTooManyTracks =
    "There are too many tracks.\nFirst 16 tracks\nAll the tracks after first 16 tracks will be removed.\n\nContinue?";
// The std::string wrapper is needed: a plain literal + '\\' would be pointer arithmetic. The
// backslash stands in the text itself with no line break after it, and the space after "Continue?"
// counts too, because the tests compare whole texts.
const std::string kTooManyDrums =
    std::string("Too many percussions are used.") + '\\'
    + "Subtract the number of melody tracks from 16.  That makes the number of percussions available.\n"
      "Excess percussions will be eliminated.\n(In order to use more percussions, delete unnecessary melody "
      "tracks.)\n\nContinue? ";
// Compared for equality with the text that was shown, so the spelling here has to match the
// exporter's letter for letter.
const std::string kOutOfRange =
    "- There is either a note that exceeds the limit of sound or a percussion track that is not available.\n"
    "Those notes will be conveted to no sound. Continue anyways?";
const std::string kNoWave = "Valid WAVE file is not registered in audio track.\nCheck settings of the track.";

// Setup and note-on messages as mido reads them, one per line.
const char kMidoEvents[] = R"PY(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print('format', m.type, 'tracks', len(m.tracks))
for msg in m.tracks[0]:
    if msg.type == 'control_change':
        print('cc', msg.channel, msg.control, msg.value)
    elif msg.type == 'program_change':
        print('pc', msg.channel, msg.program)
    elif msg.type == 'note_on':
        print('on', msg.channel, msg.note)
)PY";

// Appends the n low bytes of v, lowest first: 8000 (0x1F40) with n = 4 gives 40 1F 00 00. n must
// not exceed 4, since a shift by 32 or more is undefined for a 32-bit value.
void PutLe(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// RIFF WAVE, PCM: "fmt " (format 1, channels, rate, bytes per second, alignment, bits), "data".
std::string WaveImage(size_t samples, uint32_t rate = 8000)
{
    // The samples are built first because both size fields below depend on their length.
    Bytes data;
    // A 440 Hz sine with a peak of 9000, well inside 16 bits. Negative samples go in as two's
    // complement, so -1 becomes FF FF.
    for (size_t i = 0; i < samples; ++i)
        PutLe(data, uint16_t(int16_t(std::lround(9000 * std::sin(2 * M_PI * 440 * double(i) / rate)))), 2);
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows the size field: "WAVE" (4), the format header (8) and body
    // (16), the data header (8) and the samples. 400 samples are 800 bytes, so it is 836 in a file
    // of 844.
    PutLe(b, uint32_t(4 + 8 + 16 + 8 + data.size()), 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(b, 16, 4);
    PutLe(b, 1, 2);
    PutLe(b, 1, 2);
    PutLe(b, rate, 4);
    // Mono 16-bit makes two bytes a sample, so 8000 Hz gives 16000 bytes per second and an
    // alignment of 2.
    PutLe(b, rate * 2, 4);
    PutLe(b, 2, 2);
    PutLe(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    PutLe(b, uint32_t(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return std::string(b.begin(), b.end());
}

// Quarters of the given pitches, set directly: keys outside the editor's range come from
// older files and imports.
void AddTrack(CSong& song, int32_t instrument, const std::vector<int32_t>& pitches, const CWaveEntryArray& waves = {})
{
    // Inserting at the current size appends, so song tracks are numbered in the order of the
    // AddTrack calls. The channel numbers and four-operator flags expected below rely on that
    // order.
    CTrack* track = song.InsertNewTrack(song.GetSize(), instrument, 100, waves);
    for (int32_t p : pitches)
        track->m_notes.push_back(std::make_unique<CNote>(kQuarter, p, 0));
    // Runs after the last note is in, because the notes went straight into m_notes.
    track->RenumberBars();
}

// Makes the tracks tell themselves apart in the MIDI body: track i (from 0) has instrument i and
// the keys 40 + i and 41 + i. Index 15 plays 55 and 56, index 16 plays 56 and 57, so "on 15 56"
// and "on 0 56" show which track landed where.
void AddMelodic(CSong& song, int n)
{
    for (int i = 0; i < n; ++i)
        AddTrack(song, i % 128, {40 + i, 41 + i});
}

// The MIDI body the export hands to the builder, written without building.
class CMidiBodyOnly : public CSmafExporter {
public:
    using CSmafExporter::CSmafExporter;
    // False when a question was declined.
    bool WriteBody(const std::string& path)
    {
        // Prepare has to come first: it asks the questions and settles what the writer puts out.
        // When it returns false, no file is created.
        if (!Prepare())
            return false;
        CDiskFile f(path, CFile::modeCreate | CFile::modeWrite);
        // The qualified name calls the base writer directly, without virtual dispatch, so an
        // override of WriteFile in the exporter would not run here.
        const bool ok = CSmfFormat0Writer::WriteFile(f);
        f.Close();
        return ok;
    }
};

// What one export gave back. A declined question is not a failure: ok is then true and bytes is
// empty, whereas a refused WAVE gives ok false.
struct ExportResult {
    bool ok = false;
    Bytes bytes;
    // Texts of the message boxes in the order shown, errors as well as questions.
    std::vector<std::string> asked;
};

// Gives each test its own folder and points TMPDIR at a "tmp" folder inside it, so that anything
// an export leaves in the temporary folder can be counted apart from other programs' files.
class SmafExporterFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Worked out before TMPDIR is changed, since temp_directory_path reads that variable. The
        // process id and test name keep test runs in parallel from sharing a folder.
        m_dir = fs::temp_directory_path()
            / ("vxsmafx_" + std::to_string(::getpid()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "tmp");
        // The old value is copied before setenv replaces it. If TMPDIR was not set, m_oldTmp stays
        // empty and TearDown unsets the variable instead of leaving an empty one.
        if (const char* old = std::getenv("TMPDIR"))
            m_oldTmp = old;
        ::setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // environment is restored even then.
        ASSERT_EQ(std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1"), 0)
            << "python3-mido is missing: run scripts/setup";
    }
    void TearDown() override
    {
        if (m_oldTmp)
            ::setenv("TMPDIR", m_oldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(m_dir);
    }

    // Entries left in the system temporary folder.
    size_t TempLeft() const { return size_t(std::distance(fs::directory_iterator(m_dir / "tmp"), {})); }

    // Runs a whole export into memory. fourOp holds song track numbers 1..16, which become indexes
    // 0..15 of flags; other numbers would fall outside the array. answers are used up by the
    // message boxes in order.
    ExportResult Export(CSong& song, uint32_t copy = 0, const std::vector<int>& fourOp = {},
                        const std::vector<int>& answers = {})
    {
        uint8_t flags[16] = {};
        for (int t : fourOp)
            flags[t - 1] = 1;
        // Has to exist before Write, which shows the boxes, and to outlive it, because the texts
        // are read from it afterwards.
        CMessageBoxScript boxes;
        for (int a : answers)
            boxes.Queue(a);
        CSmafExporter exporter(&song, copy, flags);
        CMemFile file;
        ExportResult r;
        r.ok = exporter.Write(file);
        r.bytes = file.Detach();
        r.asked = boxes.Texts();
        // Checked after each export, refused and declined ones included, so the error paths have
        // to clear their temporary files too. EXPECT lets the caller still get its result.
        EXPECT_EQ(TempLeft(), 0u) << "temporary folder left behind";
        return r;
    }

    // The MIDI body as mido reads it (empty when a question was declined); also kept as body.mid.
    std::string MidiBody(CSong& song, const std::vector<int>& fourOp = {})
    {
        uint8_t flags[16] = {};
        for (int t : fourOp)
            flags[t - 1] = 1;
        // Kept for its lifetime only: Prepare may ask the same questions as in Export, where their
        // texts are collected.
        CMessageBoxScript boxes;
        CMidiBodyOnly body(&song, 0, flags);
        const std::string path = (m_dir / "body.mid").string();
        if (!body.WriteBody(path))
            return {};
        const std::string script = (m_dir / "events.py").string();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the script before Python opens it.
        std::ofstream(script) << kMidoEvents;
        // Error output is merged in, so a Python traceback shows up in the message of the failing
        // check.
        return vxtest::CaptureOutput("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1");
    }

    // Writes the SMAF bytes to out.mmf and returns what the walker prints. With a MIDI path, the
    // walker gets that file as a second argument; PreparationTable passes the body.mid that
    // MidiBody left.
    std::string Walk(const Bytes& smaf, const std::string& midi = {})
    {
        const fs::path p = m_dir / "out.mmf";
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(smaf.data()), std::streamsize(smaf.size()));
        const std::string script = std::string(vxtest::DataDir()) + "/smaf/smaf_walk.py";
        return vxtest::CaptureOutput("/usr/bin/python3 '" + script + "' '" + p.string() + "'"
                                     + (midi.empty() ? "" : " '" + midi + "'") + " 2>&1");
    }

    // Matches whole lines: the break put in front lets the first line match, and the one behind
    // keeps "pc 9 1" from being found in "pc 9 10". A last line without a line break is not found.
    static bool Has(const std::string& text, const std::string& line)
    {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    fs::path m_dir;
    std::optional<std::string> m_oldTmp;
};

// Preparation cases: the question asked and what the MIDI body holds or lacks.
struct PrepCase {
    const char* name;
    // Fills a new song once per case; the same song then goes through both MidiBody and Export.
    std::function<void(CSong&)> make;
    std::vector<int> fourOp;           // song tracks 1..16
    std::vector<std::string> asked;    // questions, in order
    std::vector<std::string> present;  // mido lines
    std::vector<std::string> absent;
};

TEST_F(SmafExporterFiles, PreparationTable)
{
    // No answers are queued in this table, and the cases that ask a question still expect a
    // finished file.
    const std::vector<PrepCase> cases = {
        {"17 melodic tracks keep 16 on channels 0..15",
         [](CSong& s) { AddMelodic(s, 17); }, {}, {kTooManyTracks},
         {"pc 8 8", "pc 9 9", "pc 15 15", "on 15 56"}, {"pc 0 16", "on 0 56"}},
        {"10 melodic tracks and 8 drum keys: keys 7 and 8 excluded",
         [](CSong& s) {
             // Ten melody tracks leave 16 - 10 = 6 percussion keys. The track has eight different
             // ones, with 36 counted once, so the first six (36 to 46) stay and 48 and 50 go;
             // controller 55 carries the 6.
             AddMelodic(s, 10);
             AddTrack(s, CTrack::kPercussion, {36, 38, 36, 40, 42, 44, 46, 48, 50, 36});
         },
         {}, {kTooManyDrums},
         {"cc 9 55 6", "on 9 36", "on 9 46"}, {"on 9 48", "on 9 50"}},
        {"key 110 and drum key 92 are left out",
         [](CSong& s) {
             // The bounds are tested from both sides: melodic 108 stays and 110 goes, percussion
             // 13 and 91 stay and 12 and 92 go. Two drum keys remain, hence "cc 9 55 2".
             AddTrack(s, 0, {60, 110, 108});
             AddTrack(s, CTrack::kPercussion, {92, 13, 91, 12});
         },
         {}, {kOutOfRange},
         {"on 0 60", "on 0 108", "on 9 13", "on 9 91", "cc 9 55 2"}, {"on 0 110", "on 9 92", "on 9 12"}},
        {"14 tracks: budget 2, tracks 1 and 2 get four operators",
         [](CSong& s) { AddMelodic(s, 14); }, {1, 2}, {},
         {"cc 0 32 1", "cc 1 32 1", "cc 2 32 0"}, {}},
        {"15 tracks: budget 1, only track 1",
         [](CSong& s) { AddMelodic(s, 15); }, {1, 2}, {},
         {"cc 0 32 1", "cc 1 32 0"}, {}},
        {"percussion fits the budget: program 1 on channel 9",
         [](CSong& s) {
             // Percussion is song track 1 here, so flag 1 shows up as program 1 on channel 9, and
             // flag 2 belongs to the first melody track, on channel 0.
             AddTrack(s, CTrack::kPercussion, {36, 38});
             AddMelodic(s, 2);
         },
         {1, 2}, {}, {"pc 9 1", "cc 0 32 1"}, {}},
        {"drums above the budget: percussion keeps two operators",
         [](CSong& s) {
             // Flag 14 is the percussion track. Thirteen tracks and two keys leave 1 of 16, fewer
             // than the two keys, so program 0 stays.
             AddMelodic(s, 13);
             AddTrack(s, CTrack::kPercussion, {36, 38});
         },
         {14}, {}, {"pc 9 0"}, {"pc 9 1"}},
        {"no percussion: channel 10 moves down to 9",
         [](CSong& s) { AddMelodic(s, 11); }, {}, {}, {"pc 9 9", "pc 10 10"}, {"pc 11 10"}},
        {"an empty track is passed over by the flags",
         [](CSong& s) {
             // The rest-only track takes no channel, so the melody track lands on channel 0. Flag
             // 1 still belongs to the silent song track 1, so channel 0 gets value 0: flags go by
             // song track, not by channel.
             AddTrack(s, 0, {kRest});
             AddMelodic(s, 1);
         },
         {1}, {}, {"cc 0 32 0"}, {}},
    };
    for (const PrepCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSong song(120);
        c.make(song);
        // Comes before Export because it writes the body.mid that the walker reads at the end of
        // the case.
        const std::string midi = MidiBody(song, c.fourOp);
        // Fails on a declined question (empty text) as well as on a Python error, and ends the
        // test there.
        ASSERT_NE(midi.find("format 0 tracks 1\n"), std::string::npos) << midi;
        for (const std::string& line : c.present)
            EXPECT_TRUE(Has(midi, line)) << line << "\n" << midi;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(Has(midi, line)) << line << "\n" << midi;
        const ExportResult r = Export(song, 0, c.fourOp);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.asked, c.asked);
        const std::string walked = Walk(r.bytes, (m_dir / "body.mid").string());
        // The min keeps the start position from wrapping below zero when the walker prints fewer
        // than three characters; substr would throw then.
        EXPECT_EQ(walked.substr(walked.size() - std::min<size_t>(walked.size(), 3)), "OK\n") << walked;
    }
}

// Percussion tracks share channel 9: a hit on a key that still sounds there is dropped.
TEST_F(SmafExporterFiles, SoundingDrumKeyIsDropped)
{
    // Both tracks start with key 36 at the same moment, so the second hit finds it sounding. The
    // keys that follow, 38 and 42, differ and do not clash.
    CSong song(120);
    AddTrack(song, CTrack::kPercussion, {36, 38});
    AddTrack(song, CTrack::kPercussion, {36, 42});
    const std::string midi = MidiBody(song);
    size_t hits = 0;
    for (size_t p = midi.find("on 9 36\n"); p != std::string::npos; p = midi.find("on 9 36\n", p + 1))
        ++hits;
    EXPECT_EQ(hits, 1u) << midi;
    EXPECT_TRUE(Has(midi, "on 9 42")) << midi;
}

TEST_F(SmafExporterFiles, DeclinedQuestionWritesNothing)
{
    // Each round sets up a single question: 17 melody tracks; 15 melody tracks, which leave room
    // for one percussion key where two are used; then key 120, above the highest playable note.
    for (int question = 0; question < 3; ++question) {
        SCOPED_TRACE(question);
        CSong song(120);
        if (question == 0)
            AddMelodic(song, 17);
        if (question == 1) {
            AddMelodic(song, 15);
            AddTrack(song, CTrack::kPercussion, {36, 38});
        }
        if (question == 2)
            AddTrack(song, 0, {120});
        const ExportResult r = Export(song, 0, {}, {IDNO});
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.bytes.empty());
        // One text means that nothing more was asked after the No; it also guards the index below.
        ASSERT_EQ(r.asked.size(), 1u);
        EXPECT_EQ(r.asked[0], (std::vector<std::string>{kTooManyTracks, kTooManyDrums, kOutOfRange})[size_t(question)]);
    }
}

TEST_F(SmafExporterFiles, CopyStatusReachesTheFileAndRepeats)
{
    CSong song(120);
    song.SetTitleArtist(cp932::FromUtf8("春の歌"), "Tester");
    AddMelodic(song, 2);
    AddTrack(song, CTrack::kPercussion, {36, 38, 42});
    // These are the three values that the copy status dialog can choose.
    for (uint32_t copy : {1u, 3u, 0u}) {
        SCOPED_TRACE(copy);
        const ExportResult r = Export(song, copy);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.asked.empty());
        const std::string walked = Walk(r.bytes);
        EXPECT_TRUE(Has(walked, "cnti copy status " + std::to_string(copy))) << walked;
        EXPECT_EQ(walked.substr(walked.size() - 3), "OK\n") << walked;
        // A second export of the same song has to give the same bytes, so neither the time nor
        // anything the first run changed may reach the file.
        EXPECT_EQ(Export(song, copy).bytes, r.bytes);
    }
    const ExportResult r = Export(song, 1);
    const std::string text(r.bytes.begin(), r.bytes.end());
    // The title is looked for as CP932 bytes right after "ST:", the form in which it was set
    // above.
    EXPECT_NE(text.find("ST:" + cp932::FromUtf8("春の歌")), std::string::npos);
}

// The audio track's wave chunks: "Awa" + number, u32 size; number -> size (two samples a byte).
std::vector<std::pair<int, uint32_t>> WaveChunks(const Bytes& smaf)
{
    // Scans byte by byte instead of following the chunk structure; the loop bound keeps p + 7
    // inside the data. The number is a raw byte, not a digit, and the size has its high byte
    // first: 00 00 01 90 is 400.
    std::vector<std::pair<int, uint32_t>> out;
    for (size_t p = 0; p + 8 <= smaf.size(); ++p)
        if (smaf[p] == 'A' && smaf[p + 1] == 'w' && smaf[p + 2] == 'a')
            out.emplace_back(smaf[p + 3], uint32_t(smaf[p + 4]) << 24 | smaf[p + 5] << 16 | smaf[p + 6] << 8 | smaf[p + 7]);
    return out;
}

TEST_F(SmafExporterFiles, AudioTrackWaveEntries)
{
    // At two samples a byte, 800, 400 and 200 samples should become 400, 200 and 100 bytes.
    const CWaveEntryArray three = {{60, WaveImage(800), "a"}, {62, WaveImage(400), "b"}, {64, WaveImage(200), "c"}};
    {
        CSong song(120);
        AddTrack(song, CTrack::kAudioTrack, {60, 62, 64}, three);
        AddMelodic(song, 1);
        const ExportResult r = Export(song);
        ASSERT_TRUE(r.ok) << ::testing::PrintToString(r.asked);
        EXPECT_EQ(WaveChunks(r.bytes), (std::vector<std::pair<int, uint32_t>>{{1, 400}, {2, 200}, {3, 100}}));
        const std::string walked = Walk(r.bytes);
        // Just the beginning of each line is compared, as the start time follows it.
        for (const char* wave : {"wave 1 start ", "wave 2 start ", "wave 3 start "})
            EXPECT_NE(walked.find(wave), std::string::npos) << wave << walked;
        EXPECT_EQ(walked.substr(walked.size() - 3), "OK\n") << walked;
    }
    // A refused second entry (11025 Hz): named with its tone and why; an audio track without
    // entries: 10099. Nothing written.
    CWaveEntryArray refused = three;
    // Entries one and three stay valid, so this shows that a single refused entry stops the whole
    // export.
    refused[1].m_strData = WaveImage(400, 11025);
    const std::pair<CWaveEntryArray, std::string> rows[] = {
        {refused, "The WAVE \"b\" of tone 62 cannot go into a SMAF file: it is 11025 Hz, 16-bit, mono; a SMAF "
                  "file takes 4000 or 8000 Hz, 16-bit mono."},
        {CWaveEntryArray{}, kNoWave}};
    for (const auto& [waves, told] : rows) {
        SCOPED_TRACE(waves.size());
        CSong song(120);
        AddMelodic(song, 1);
        AddTrack(song, CTrack::kAudioTrack, {60, 64}, waves);
        const ExportResult r = Export(song);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_EQ(r.asked, std::vector<std::string>{told});
    }
}

// WAVE entries as other programs write them go in when they are 8 kHz 16-bit mono PCM:
// written to a pipe (sizes 0xFFFFFFFF) and WAVE_FORMAT_EXTENSIBLE; those that are not are
// named with the reason.
TEST_F(SmafExporterFiles, OutsideWavesGoInOrAreNamed)
{
    const auto ffmpeg = [this](const std::string& options) {
        const std::string path = (m_dir / "outside.wav").string();
        // The "-" at the end of the options sends the file to standard output, where ffmpeg does
        // not go back to fill in the sizes. The source is a tenth of a second at 8000 Hz, which
        // "-ar 44100" resamples.
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.1:sample_rate=8000 " +
                                    options + " > " + path;
        EXPECT_EQ(std::system(command.c_str()), 0) << "ffmpeg is missing: run scripts/setup";
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    // The plain format chunk of ffmpeg's file made WAVE_FORMAT_EXTENSIBLE of PCM by hand.
    std::string extensible = WaveImage(400);
    {
        // The starting point is WaveImage's header, whose format body is 16 bytes long and begins
        // 8 bytes after "fmt ".
        const size_t fmt = extensible.find("fmt ");
        std::string body = extensible.substr(fmt + 8, 16);
        // The format tag is stored low byte first, so FE FF reads as 0xFFFE and replaces the 1 of
        // plain PCM.
        body[0] = char(0xFE);
        body[1] = char(0xFF);
        // The length 24 has to be given because the literal contains zero bytes, at the first of
        // which the string would otherwise end. The body is then 16 + 24 = 40 bytes, the 0x28
        // written below.
        body += std::string("\x16\x00\x10\x00\x04\x00\x00\x00\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 24);
        extensible.replace(fmt, 24, "fmt " + std::string("\x28\x00\x00\x00", 4) + body);
        // The file has grown by 24 bytes, so the RIFF size goes from 836 to 860 and is written
        // again over bytes 4 to 7, low byte first.
        const uint32_t riff = uint32_t(extensible.size() - 8);
        for (int i = 0; i < 4; ++i)
            extensible[size_t(4 + i)] = char(riff >> (8 * i));
    }
    const struct {
        const char* name;
        std::string wave;
        const char* told;  // nullptr: exported
    } rows[] = {
        {"ffmpeg to a pipe", ffmpeg("-c:a pcm_s16le -f wav -"), nullptr},
        {"extensible PCM", extensible, nullptr},
        {"ffmpeg IMA ADPCM", ffmpeg("-c:a adpcm_ima_wav -f wav -"),
         "The WAVE \"w\" of tone 60 cannot go into a SMAF file: it is IMA ADPCM, not PCM."},
        {"ffmpeg 44.1 kHz", ffmpeg("-ar 44100 -c:a pcm_s16le -f wav -"),
         "The WAVE \"w\" of tone 60 cannot go into a SMAF file: it is 44100 Hz, 16-bit, mono; a SMAF file takes "
         "4000 or 8000 Hz, 16-bit mono."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CSong song(120);
        AddMelodic(song, 1);
        AddTrack(song, CTrack::kAudioTrack, {60}, CWaveEntryArray{{60, r.wave, "w"}});
        const ExportResult e = Export(song);
        EXPECT_EQ(e.ok, r.told == nullptr);
        EXPECT_EQ(e.asked, r.told ? std::vector<std::string>{r.told} : std::vector<std::string>{});
        if (!r.told) {
            // The count alone is checked here; AudioTrackWaveEntries compares sizes.
            EXPECT_EQ(WaveChunks(e.bytes).size(), 1u);
        }
    }
}

TEST_F(SmafExporterFiles, EleventhWaveIsPassedOver)
{
    CWaveEntryArray waves;
    // Entry i has tone 60 + i and 100 + i samples, so a chunk's size tells which entry it came
    // from.
    for (uint32_t i = 0; i < 11; ++i)
        waves.emplace_back(60 + i, WaveImage(100 + i), "w");
    // Data that would be refused if the exporter looked at it; a successful export proves that the
    // eleventh entry is left alone, though its tone 70 is played.
    waves[10].m_strData = "not a wave";
    CSong song(120);
    AddTrack(song, CTrack::kAudioTrack, {60, 69, 70}, waves);
    // Wave numbers count the entries that are written, so entry 9 becomes wave 2. Its 109 samples
    // round up to 55 bytes.
    const ExportResult r = Export(song);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(r.asked);
    // Entries 0 and 9 play; entry 10 has no note number.
    EXPECT_EQ(WaveChunks(r.bytes), (std::vector<std::pair<int, uint32_t>>{{1, 50}, {2, 55}}));
    EXPECT_TRUE(r.asked.empty());
}

TEST_F(SmafExporterFiles, CorruptFirstWaveIsNamed)
{
    // A first WAVE entry that the builder refuses: the later ones would take its note.
    CSong song(120);
    // The second entry is valid and has a note of its own, yet nothing may be written once the
    // first is refused.
    AddTrack(song, CTrack::kAudioTrack, {60, 62}, {{60, "RIFF", "x"}, {62, WaveImage(100), "y"}});
    const ExportResult r = Export(song);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(r.asked,
              std::vector<std::string>{"The WAVE \"x\" of tone 60 cannot go into a SMAF file: it is not a RIFF WAVE file."});
}

} // namespace smafexptest
