// The SMAF builder over files written by hand and by python3-mido; every written file walked
// by an independent reader (tests/smaf/smaf_walk.py, binascii CRCs) and audio decoded by ffmpeg.
#include "ringtone/SmafBuilder.h"

#include "core/CodePage.h"
#include "ringtone/smaf/SmafChunkFile.h"
#include "ui/MessageBox.h"
#include "vxtest/Command.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SbBytes = std::vector<uint8_t>;

// Appends the n low bytes of v, lowest first: 8000 (0x1F40) in two bytes becomes 40 1F.
void SbPutLe(SbBytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// RIFF WAVE: "fmt " (PCM, channels, rate, bytes per second, alignment, bits), "data".
SbBytes WaveFile(const std::vector<int16_t>& samples, uint32_t rate = 8000, uint16_t bits = 16,
                 uint16_t channels = 1)
{
    // The samples are written as 16 bits whatever bits says; other values change just the header,
    // which is enough for the files that AddFile must refuse.
    SbBytes fmt;
    SbPutLe(fmt, 1, 2);
    SbPutLe(fmt, channels, 2);
    SbPutLe(fmt, rate, 4);
    // Bytes per second: 8000 * 1 * 16 / 8 is 16000 for the default format.
    SbPutLe(fmt, rate * channels * bits / 8, 4);
    SbPutLe(fmt, channels * bits / 8, 2);
    SbPutLe(fmt, bits, 2);
    SbBytes data;
    for (int16_t s : samples)
        SbPutLe(data, uint16_t(s), 2);
    SbBytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header. For three samples it is 4 for "WAVE", 8 + 16
    // for the format and 8 + 6 for the data, 42 in all.
    SbPutLe(b, uint32_t(4 + 8 + fmt.size() + 8 + data.size()), 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    SbPutLe(b, uint32_t(fmt.size()), 4);
    b.insert(b.end(), fmt.begin(), fmt.end());
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    SbPutLe(b, uint32_t(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A tone with peak 12000, well inside the 16-bit range, so nothing clips before encoding.
std::vector<int16_t> Sine(double hz, uint32_t rate, size_t count)
{
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * hz * double(i) / rate)));
    return s;
}

// A file that cannot be opened gives an empty vector, not an error.
SbBytes ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HavePythonMido()
{
    return std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0;
}

// Gives each test a folder of its own, with helpers to write input files, have python3-mido make
// MIDI files and run the walker over the output.
class SmafBuilderFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        m_dir = fs::temp_directory_path()
            / ("vxsmafb_" + std::to_string(::getpid()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left the folder behind; old files would
        // upset the checks on what was or was not written.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Write(const std::string& name, const SbBytes& b)
    {
        // Replaces an existing file of that name. The stream is a temporary, so the file is closed
        // before its path is returned.
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return (m_dir / name).string();
    }

    // A MIDI file of that case written by python3-mido.
    std::string Mido(const std::string& kind, const std::string& name = "Temp.mid")
    {
        const std::string path = (m_dir / name).string();
        const std::string script = std::string(vxtest::DataDir()) + "/smaf/smaf_build_midis.py";
        const std::string out = vxtest::CaptureOutput("/usr/bin/python3 '" + script + "' " + kind
                                                      + " '" + path + "' 2>&1");
        // The script prints nothing when it succeeds, and its error output is merged in, so any
        // text is a failure and appears in the message.
        EXPECT_EQ(out, "");
        return path;
    }

    // Output of the walker over a written file (and the notes mido reads from midi).
    static std::string Walk(const std::string& smaf, const std::string& midi = {})
    {
        // Errors are merged into the output, so a crash of the walker shows in the text that the
        // tests search and print.
        const std::string script = std::string(vxtest::DataDir()) + "/smaf/smaf_walk.py";
        return vxtest::CaptureOutput("/usr/bin/python3 '" + script + "' '" + smaf + "'"
                                     + (midi.empty() ? "" : " '" + midi + "'") + " 2>&1");
    }

    fs::path m_dir;
};

// One melody note on MIDI channel 1 (reserve 1, program 0), division 480.
const SbBytes kHandMidi = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 17,
    0x00, 0xB0, 0x37, 0x01, 0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C,
    0x00, 0x00};

TEST_F(SmafBuilderFiles, AddFileTable)
{
    const std::string good = Write("a.wav", WaveFile({1, 2, 3}));
    const std::string upper = Write("B.WAV", WaveFile({1, 2, 3}, 4000));
    CSmafBuilder b("", "", 0);
    // Four refusals, one property wrong in each: the rate 11025, 8 bits, two channels, and the
    // extension ".txt" on otherwise good data.
    EXPECT_FALSE(b.AddFile(Write("c.wav", WaveFile({1, 2, 3}, 11025))));
    EXPECT_FALSE(b.AddFile(Write("d.wav", WaveFile({1, 2, 3}, 8000, 8))));
    EXPECT_FALSE(b.AddFile(Write("e.wav", WaveFile({1, 2, 3, 4}, 8000, 16, 2))));
    EXPECT_FALSE(b.AddFile(Write("f.txt", WaveFile({1, 2, 3}))));
    EXPECT_TRUE(b.GetWaveFiles().empty());
    // The same path may be added again and takes a new slot each time; duplicates are not merged.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(b.AddFile(good));
    // The tenth and last slot, filled with the other accepted rate, 4000, and an upper-case
    // extension.
    EXPECT_TRUE(b.AddFile(upper));
    EXPECT_FALSE(b.AddFile(good));  // the eleventh
    EXPECT_EQ(b.GetWaveFiles().size(), 10u);
    // The MIDI file does not count towards the ten waves, so it is accepted although they are
    // full. A second one is refused and the first path stays.
    EXPECT_TRUE(b.AddFile(Write("Song.MID", kHandMidi)));
    EXPECT_FALSE(b.AddFile(Write("other.mid", kHandMidi)));
    EXPECT_EQ(b.GetMidiPath(), (m_dir / "Song.MID").string());
}

// The MIDI file's bytes stand for its path: the same image, one MIDI file only, and Build
// (which writes beside the path) refuses without a path and writes nothing.
TEST_F(SmafBuilderFiles, MidiBytesInsteadOfAPath)
{
    CSmafBuilder byPath("", "", 0);
    ASSERT_TRUE(byPath.AddFile(Write("Temp.mid", kHandMidi)));
    SbBytes fromPath;
    ASSERT_TRUE(byPath.BuildBytes(103, true, fromPath));
    // A path is already set, so bytes are refused; below, the same holds the other way round.
    EXPECT_FALSE(byPath.SetMidiBytes(kHandMidi));

    CSmafBuilder b("", "", 0);
    ASSERT_TRUE(b.SetMidiBytes(kHandMidi));
    EXPECT_FALSE(b.SetMidiBytes(kHandMidi));
    EXPECT_FALSE(b.AddFile(Write("other.mid", kHandMidi)));
    EXPECT_EQ(b.GetMidiPath(), "");
    SbBytes fromBytes;
    ASSERT_TRUE(b.BuildBytes(103, true, fromBytes));
    EXPECT_EQ(fromBytes, fromPath);
    // Counted after all inputs were written, so any difference could come only from Build.
    const auto before = std::distance(fs::directory_iterator(m_dir), fs::directory_iterator());
    EXPECT_FALSE(b.Build(103, true));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), before);
    // Swapping the extension of an empty path would give ".mmf" in the working folder, outside the
    // folder counted above.
    EXPECT_FALSE(fs::exists(".mmf"));
}

TEST_F(SmafBuilderFiles, TenWavesGetIds98To107)
{
    CSmafBuilder b("", "", 0);
    // Wave i has i + 1 samples, so the ten have different lengths and a mixed-up order would show
    // in the sizes.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(b.AddFile(Write("w" + std::to_string(i) + ".wav",
                                    WaveFile(std::vector<int16_t>(size_t(i) + 1, 100)))));
    ASSERT_TRUE(b.AddFile(Write("Temp.mid", kHandMidi)));
    ASSERT_TRUE(b.Build(103, true));
    // Block layout: "ADP " size, "FMT " 240, ten 24-byte entries, then "WA" chunks.
    const auto block = b.GetAdpcmBlock();
    // 16 bytes for the two chunk headers and 240 for the table; fatal, as the checks below index
    // into that part.
    ASSERT_GE(block.size(), 16u + 240u);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "ADP ");
    // Sizes are stored high byte first and do not include the 8-byte header.
    EXPECT_EQ(size_t(block[4]) << 24 | block[5] << 16 | block[6] << 8 | block[7], block.size() - 8);
    EXPECT_EQ(std::string(block.begin() + 8, block.begin() + 12), "FMT ");
    EXPECT_EQ(block[15], 240);
    size_t wa = 16 + 240;
    for (int i = 0; i < 10; ++i) {
        // Entry i starts at 16 + 24 * i. It opens with a two-byte id, then the name as a
        // terminated string, "ADP98" for the first and "ADP107" for the last.
        const uint8_t* e = block.data() + 16 + 24 * i;
        EXPECT_EQ(e[0] << 8 | e[1], 98 + i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 2)), "ADP" + std::to_string(98 + i));
        // The second byte is the wave's index, and the last two are the rate, 0x1F40 = 8000.
        EXPECT_EQ(SbBytes(e + 18, e + 24), (SbBytes{2, uint8_t(i), 4, 0, 0x1F, 0x40}));
        ASSERT_LE(wa + 8, block.size());
        // Two samples share a byte and an odd one takes a whole byte: wave 2 has 3 samples and a
        // size of (2 + 2) / 2 = 2.
        EXPECT_EQ(SbBytes(block.begin() + ptrdiff_t(wa), block.begin() + ptrdiff_t(wa) + 8),
                  (SbBytes{'W', 'A', 0, uint8_t(98 + i), 0, 0, 0, uint8_t((i + 2) / 2)}));
        wa += 8 + size_t((i + 1 + 1) / 2);
    }
    // The chunks follow each other without padding and nothing comes after the last.
    EXPECT_EQ(wa, block.size());
}

TEST_F(SmafBuilderFiles, MmfBesideTheMidiFileWalksCleanAndRepeats)
{
    // The title contains a comma on purpose, as a comma also ends a field in the written text.
    const std::string title = cp932::FromUtf8("夜明け, 第1番");
    // The three arguments come back as the AN: field, the ST: field and the copy status that the
    // walker reports.
    CSmafBuilder b(cp932::FromUtf8("作者"), title, 3);
    ASSERT_TRUE(b.AddFile(Write("Temp.mid", kHandMidi)));
    Write("Temp.mmf", SbBytes(5, 'x'));  // an earlier file is replaced
    ASSERT_TRUE(b.Build(103, true));
    const SbBytes first = ReadAll(m_dir / "Temp.mmf");
    // A second Build on the same object must start clean: the file is the same byte for byte, with
    // nothing carried over.
    ASSERT_TRUE(b.Build(103, true));
    EXPECT_EQ(ReadAll(m_dir / "Temp.mmf"), first);
    const std::string walked = Walk((m_dir / "Temp.mmf").string());
    EXPECT_NE(walked.find("cnti copy status 3\n"), std::string::npos) << walked;
    EXPECT_EQ(walked.substr(walked.size() - 3), "OK\n") << walked;
    const std::string text(first.begin(), first.end());
    // The comma inside the title carries a backslash, which sets it apart from the one that closes
    // the field.
    EXPECT_NE(text.find("ST:" + cp932::FromUtf8("夜明け\\, 第1番") + ","), std::string::npos);
    EXPECT_NE(text.find("AN:" + cp932::FromUtf8("作者") + ","), std::string::npos);
}

TEST_F(SmafBuilderFiles, MidoFilesWalkWithTheirNotes)
{
    ASSERT_TRUE(HavePythonMido()) << "python3-mido is missing: run scripts/setup";
    for (const char* kind : {"melody", "melody4", "perc2", "perc4", "audio"}) {
        SCOPED_TRACE(kind);
        const std::string midi = Mido(kind, std::string(kind) + ".mid");
        CSmafBuilder b("", "", 0);
        // The output takes the MIDI file's name, so a name per kind keeps the five results apart.
        ASSERT_TRUE(b.AddFile(midi));
        ASSERT_TRUE(b.AddFile(Write("w0.wav", WaveFile(Sine(440, 8000, 800)))));
        ASSERT_TRUE(b.AddFile(Write("w1.wav", WaveFile(Sine(660, 8000, 400)))));
        // Catches message boxes, so a failed Build does not wait for a user and its text can go
        // into the failure message.
        CMessageBoxScript boxes;
        ASSERT_TRUE(b.Build(103, true)) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
        const std::string walked = Walk((m_dir / (std::string(kind) + ".mmf")).string(), midi);
        EXPECT_EQ(walked.substr(walked.size() - 3), "OK\n") << walked;
    }
}

TEST_F(SmafBuilderFiles, FailuresWriteNothing)
{
    // One script spans all four cases, so the list checked at the end shows which of them raise a
    // message and in what order.
    CMessageBoxScript boxes;
    {
        // Audio notes without a WAVE file: the converter's message.
        CSmafBuilder b("", "", 0);
        const SbBytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 125, 'M', 'T', 'r', 'k',
                              0, 0, 0, 15, 0, 0xB9, 0x37, 0, 0, 0xC9, 2, 0, 0x99, 5, 100, 10, 0x89, 5, 0};
        ASSERT_TRUE(b.AddFile(Write("a.mid", SbBytes(midi.begin(), midi.end()))));
        EXPECT_FALSE(b.Build(103, true));
        // The failed Build leaves no ADPCM block behind.
        EXPECT_TRUE(b.GetAdpcmBlock().empty());
        // The same failure with the flag false. The list at the end holds this message once, so
        // the two calls together may show it only once.
        EXPECT_FALSE(b.Build(103, false));
    }
    {
        // A WAVE that changed after AddFile.
        CSmafBuilder b("", "", 0);
        const std::string wav = Write("b.wav", WaveFile({1, 2, 3}));
        ASSERT_TRUE(b.AddFile(wav));
        ASSERT_TRUE(b.AddFile(Write("b.mid", kHandMidi)));
        // The file was good when added and is cut to four bytes afterwards, so Build has to read
        // it again and notice.
        Write("b.wav", SbBytes{'R', 'I', 'F', 'F'});
        EXPECT_FALSE(b.Build(103, true));
    }
    {
        // No MIDI file.
        CSmafBuilder b("", "", 0);
        // Returns false without a message, as does the case of the vanished MIDI file below.
        EXPECT_FALSE(b.Build(103, true));
    }
    {
        // A MIDI file gone after AddFile.
        CSmafBuilder b("", "", 0);
        ASSERT_TRUE(b.AddFile(Write("c.mid", kHandMidi)));
        fs::remove(m_dir / "c.mid");
        EXPECT_FALSE(b.Build(103, true));
        EXPECT_FALSE(fs::exists(m_dir / "c.mmf"));
    }
    // Two messages for the four cases: the missing audio data, then the WAVE that could not be
    // converted.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "Cannot find the adpcm data.",
                                 cp932::FromUtf8("WAVEからADPCMの変換に失敗しました。")}));
    ASSERT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(boxes.asked()[1].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(fs::exists(m_dir / "a.mmf"));
    EXPECT_FALSE(fs::exists(m_dir / "b.mmf"));
}

TEST_F(SmafBuilderFiles, OutputNotCreatableIsFalseWithoutMessage)
{
    CMessageBoxScript boxes;
    // The folder is given contents so that it cannot be replaced like an empty one; the last check
    // confirms it is still whole.
    fs::create_directories(m_dir / "c.mmf" / "inside");  // the target name is a folder
    CSmafBuilder b("", "", 0);
    ASSERT_TRUE(b.AddFile(Write("c.mid", kHandMidi)));
    EXPECT_FALSE(b.Build(103, true));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(fs::is_directory(m_dir / "c.mmf" / "inside"));
}

TEST(SmafChunkFile, NestsTwoLevels)
{
    CSmafChunkFile f;
    // Nothing is open yet, so there is nothing to end.
    EXPECT_FALSE(f.EndChunk({'A', 'D', 'P', ' '}));
    ASSERT_TRUE(f.BeginChunk({'A', 'D', 'P', ' '}));
    ASSERT_TRUE(f.BeginChunk({'F', 'M', 'T', ' '}));
    f.Write(SbBytes{1, 2, 3});
    // The inner chunk is still open, so ending the outer one is refused, and the refusal leaves
    // both open for the calls that follow.
    EXPECT_FALSE(f.EndChunk({'A', 'D', 'P', ' '}));
    EXPECT_TRUE(f.EndChunk({'F', 'M', 'T', ' '}));
    f.Write(SbBytes{9});
    EXPECT_TRUE(f.EndChunk({'A', 'D', 'P', ' '}));
    const auto b = f.GetBytes();
    // The outer size 12 is the inner header 8, its 3 bytes and the single byte written after it.
    // The odd length 3 gets no padding.
    EXPECT_EQ(SbBytes(b.begin(), b.end()),
              (SbBytes{'A', 'D', 'P', ' ', 0, 0, 0, 12, 'F', 'M', 'T', ' ', 0, 0, 0, 3, 1, 2, 3, 9}));
}

// ffmpeg decodes the audio track of a file whose only track is the audio track.
TEST_F(SmafBuilderFiles, FfmpegDecodesTheAudio)
{
    ASSERT_TRUE(HavePythonMido()) << "python3-mido is missing: run scripts/setup";
    ASSERT_EQ(std::system("ffmpeg -version >/dev/null 2>&1"), 0) << "ffmpeg is missing: run scripts/setup";
    // Signal-to-noise bounds in dB, below the encoder's usual 29 and 23.
    for (const auto& [rate, bound] : {std::pair{8000u, 25.0}, std::pair{4000u, 19.0}}) {
        SCOPED_TRACE(rate);
        const std::string name = "a" + std::to_string(rate);
        const std::vector<int16_t> source = Sine(440, rate, rate);  // one second
        CSmafBuilder b("", "", 0);
        // The MIDI name decides the name of the output, so the two rates write separate files.
        ASSERT_TRUE(b.AddFile(Mido("audio_only", name + ".mid")));
        ASSERT_TRUE(b.AddFile(Write(name + ".wav", WaveFile(source, rate))));
        ASSERT_TRUE(b.Build(103, true));
        const std::string mmf = (m_dir / (name + ".mmf")).string();
        const std::string pcm = (m_dir / (name + ".pcm")).string();
        const std::string log = vxtest::CaptureOutput("ffmpeg -nostdin -loglevel info -i '" + mmf
                                                      + "' -f s16le -y '" + pcm + "' 2>&1");
        EXPECT_NE(log.find(std::to_string(rate) + " Hz"), std::string::npos) << log;
        const SbBytes raw = ReadAll(pcm);
        // Decoding must give exactly one 16-bit value per source sample. It is fatal because the
        // loop below reads raw by the source's index.
        ASSERT_EQ(raw.size(), source.size() * 2) << log;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            // Joins low and high byte, then goes through int16_t to get the sign back: FF FF is
            // -1, not 65535.
            const double d = int16_t(uint16_t(raw[2 * i] | raw[2 * i + 1] << 8));
            signal += double(source[i]) * source[i];
            noise += (d - source[i]) * (d - source[i]);
        }
        // Ratio of summed squares in dB. The floor of 1 avoids dividing by zero if the decoded
        // tone were exact. A sine of peak 12000 has a mean square of 72 million, so 25 dB allows a
        // typical error of about 477 per sample.
        const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
        // Stored in the test report, so a slow loss of quality can be seen before the bound is
        // crossed.
        RecordProperty("snr_" + std::to_string(rate), std::to_string(snr));
        EXPECT_GT(snr, bound);
    }
}

} // namespace
