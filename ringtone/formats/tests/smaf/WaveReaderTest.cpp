// WAVE files written by hand from the RIFF layout; ADPCM codes worked out by hand.
#include "ringtone/smaf/WaveReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Appends the low n bytes of v, least significant first: 0x1234 with n = 2 gives 34 12. n must
// stay at 4 or below, since v has 32 bits and a wider shift is undefined.
void PutLe(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Builds id, 32-bit size, body and padding. A declared size lets the header disagree with the
// body, which the truncated and piped cases need. UINT32_MAX is the marker for "use the body's own
// size", so a test that wants four 0xFF size bytes has to patch them in afterwards.
Bytes Chunk(const char* id, const Bytes& body, uint32_t declared = UINT32_MAX)
{
    Bytes b(id, id + 4);
    PutLe(b, declared == UINT32_MAX ? uint32_t(body.size()) : declared, 4);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets. The pad byte is not counted in the size, so a 5-byte body
    // gives 8 + 5 + 1 = 14 bytes with a declared size of 5.
    if (body.size() % 2)
        b.push_back(0);
    return b;
}

// "fmt " body: tag, channels, rate, bytes per second, block alignment, bits.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes b;
    PutLe(b, tag, 2);
    PutLe(b, channels, 2);
    PutLe(b, rate, 4);
    // 8000 Hz mono 16-bit gives 16000 bytes per second here and an alignment of 2 below. The whole
    // body comes to 16 bytes.
    PutLe(b, rate * channels * bits / 8, 4);
    PutLe(b, channels * bits / 8, 2);
    PutLe(b, bits, 2);
    return b;
}

// WAVE_FORMAT_EXTENSIBLE "fmt " body: the plain fields with tag 0xFFFE, 22 more bytes (valid
// bits, channel mask) and the sub-format GUID, whose first two bytes are the format tag.
Bytes Extensible(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes b = Fmt(0xFFFE, channels, rate, bits);
    // Size of what follows: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format. With
    // the 16 plain bytes and this field the body is 40 bytes.
    PutLe(b, 22, 2);
    PutLe(b, bits, 2);
    // Speaker mask: front centre (4) for mono, front left and right (1 + 2) otherwise.
    PutLe(b, channels == 1 ? 4 : 3, 4);
    PutLe(b, subFormat, 2);
    const uint8_t guid[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), guid, guid + 14);
    return b;
}

// Negative samples keep their two's complement pattern: -1000 is 0xFC18 and is stored as 18 FC.
Bytes Samples(const std::vector<int16_t>& s)
{
    Bytes b;
    for (int16_t v : s)
        PutLe(b, uint16_t(v), 2);
    return b;
}

// The RIFF size covers the form type and the chunks. A 16-byte "fmt " and the 6 bytes of kPcm give
// 4 + 24 + 14 = 42.
Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE")
{
    Bytes body(form, form + 4);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

// Gives each test a temporary directory of its own, named after the test so that two tests do not
// share files, and removes it with its contents afterwards.
class WaveFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vxwave_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Write(const Bytes& b, const std::string& name = "a.wav")
    {
        // The default name is reused, so a later call in the same test replaces the earlier file.
        const fs::path p = m_dir / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the path is handed to a reader.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                  std::streamsize(b.size()));
        return p.string();
    }

    fs::path m_dir;
};

// Three samples, 6 bytes. The length is even, so a "data" chunk made from it has no pad byte and
// its last sample ends the chunk.
const Bytes kPcm = Samples({1000, 1000, -1000});

// "opens" is the expected result of Open; "acceptable" is the stricter answer on whether the
// format suits a SMAF file. A file may open and still not be acceptable, as 11025 Hz, 8-bit and
// stereo do.
struct OpenCase {
    const char* name;
    Bytes file;
    bool opens;
    bool acceptable;
};

TEST_F(WaveFiles, OpenAndAcceptTable)
{
    // The body is kept apart from its chunk so that one row can cut it to 14 bytes, which drops
    // the bits-per-sample field.
    const Bytes fmtBody = Fmt(1, 1, 8000, 16);
    const Bytes fmt8k = Chunk("fmt ", fmtBody);
    // The 5-byte LIST is odd on purpose: "data" is found only if the pad byte is skipped too. An
    // oversized "data" is cut at the end of the file and accepted, while an oversized LIST
    // swallows the "data" behind it, so that file is refused.
    const std::vector<OpenCase> cases = {
        {"8000 Hz mono 16-bit", Riff({fmt8k, Chunk("data", kPcm)}), true, true},
        {"4000 Hz", Riff({Chunk("fmt ", Fmt(1, 1, 4000, 16)), Chunk("data", kPcm)}), true, true},
        {"11025 Hz", Riff({Chunk("fmt ", Fmt(1, 1, 11025, 16)), Chunk("data", kPcm)}), true, false},
        {"8-bit", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", kPcm)}), true, false},
        {"stereo", Riff({Chunk("fmt ", Fmt(1, 2, 8000, 16)), Chunk("data", kPcm)}), true, false},
        {"LIST before data", Riff({fmt8k, Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 1}),
                                   Chunk("data", kPcm)}), true, true},
        {"data before fmt", Riff({Chunk("data", kPcm), fmt8k}), true, true},
        {"float format tag", Riff({Chunk("fmt ", Fmt(3, 1, 8000, 16)), Chunk("data", kPcm)}),
         false, false},
        {"no data chunk", Riff({fmt8k}), false, false},
        {"no fmt chunk", Riff({Chunk("data", kPcm)}), false, false},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", Bytes(fmtBody.begin(), fmtBody.begin() + 14)),
                                  Chunk("data", kPcm)}), false, false},
        {"not WAVE form", Riff({fmt8k, Chunk("data", kPcm)}, "AVI "), false, false},
        // As written to a pipe: the data runs to the end of the file.
        {"data size past the file", Riff({fmt8k, Chunk("data", kPcm, 0x7FFFFFF0)}), true, true},
        {"data size 0xFFFFFFFF", Riff({fmt8k, Chunk("data", kPcm, 0xFFFFFFFE)}), true, true},
        {"a LIST size past the file", Riff({fmt8k, Chunk("LIST", Bytes{'I', 'N', 'F', 'O'}, 0x7FFFFFF0),
                                            Chunk("data", kPcm)}), false, false},
        {"WAVE_FORMAT_EXTENSIBLE of PCM", Riff({Chunk("fmt ", Extensible(1, 1, 8000, 16)), Chunk("data", kPcm)}),
         true, true},
        {"WAVE_FORMAT_EXTENSIBLE of IMA ADPCM", Riff({Chunk("fmt ", Extensible(0x11, 1, 8000, 4)),
                                                      Chunk("data", kPcm)}), false, false},
        {"empty file", Bytes{}, false, false},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveReader r;
        EXPECT_EQ(r.Open(Write(c.file)), c.opens);
        // The short circuit keeps IsAcceptable from being asked about a file that is expected not
        // to open.
        EXPECT_EQ(c.opens && r.IsAcceptable(), c.acceptable);
        uint32_t rate = 0, bits = 0, channels = 0;
        // The two free functions must agree with the reader on every row. Only their verdicts are
        // compared, not the rate, bits and channels handed back.
        EXPECT_EQ(CheckWaveFile(Write(c.file), rate, bits, channels), c.acceptable);
        EXPECT_EQ(GetAcceptableWaveRate(Write(c.file)) != 0, c.acceptable);
    }
}

// A RIFF size that does not fit the file (0 and 0xFFFFFFFF as a writer to a pipe leaves it,
// or past the end) stands for the file's end.
TEST_F(WaveFiles, RiffSizesOfAPipe)
{
    // 3 is too small even for the 4-byte form type. The last value, 36 + 6 = 42, is the true size
    // of this file and serves as the control.
    for (const uint32_t size : {0u, 3u, 0xFFFFFFFFu, 0xF0000000u, 36u + uint32_t(kPcm.size())}) {
        Bytes b = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16)), Chunk("data", kPcm)});
        // Bytes 4 to 7 hold the RIFF size, right after the "RIFF" id.
        for (int i = 0; i < 4; ++i)
            b[size_t(4 + i)] = uint8_t(size >> (8 * i));
        CWaveReader r;
        EXPECT_TRUE(r.Open(Write(b))) << size;
        EXPECT_TRUE(r.IsAcceptable()) << size;
        // The samples must be found whole even when the RIFF size says 0.
        EXPECT_EQ(r.GetDataChunk().size, kPcm.size()) << size;
    }
}

// Why a file is refused, as the export tells it.
TEST_F(WaveFiles, RefusalsSayWhy)
{
    // An empty reason means the file is accepted. The ADPCM and float rows also have a bit depth
    // other than 16, yet the reason names only the format tag, so the tag has to be judged before
    // rate, depth and channels.
    const struct {
        Bytes file;
        const char* why;
    } rows[] = {
        {Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16)), Chunk("data", kPcm)}), ""},
        {Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", kPcm)}),
         "it is 44100 Hz, 16-bit, 2 channels; a SMAF file takes 4000 or 8000 Hz, 16-bit mono"},
        {Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", kPcm)}),
         "it is 8000 Hz, 8-bit, mono; a SMAF file takes 4000 or 8000 Hz, 16-bit mono"},
        {Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 4)), Chunk("data", kPcm)}), "it is IMA ADPCM, not PCM"},
        {Riff({Chunk("fmt ", Fmt(2, 1, 8000, 4)), Chunk("data", kPcm)}), "it is Microsoft ADPCM, not PCM"},
        {Riff({Chunk("fmt ", Fmt(3, 1, 8000, 32)), Chunk("data", kPcm)}), "it is floating point, not PCM"},
        {Riff({Chunk("fmt ", Fmt(0x1234, 1, 8000, 16)), Chunk("data", kPcm)}), "it is format tag 0x1234, not PCM"},
        {Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16))}), "it has no data chunk"},
        {Riff({Chunk("data", kPcm)}), "it has no format chunk"},
        {Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1}, "it is not a RIFF WAVE file"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(WaveRefusal(Write(r.file)), r.why);
    // This path is never written, which separates a file that cannot be opened from one that opens
    // but is not RIFF WAVE.
    EXPECT_EQ(WaveRefusal((m_dir / "missing.wav").string()), "the file cannot be opened");
}

// ffmpeg writing to a pipe leaves both sizes 0xFFFFFFFF: the file is taken as it stands.
TEST_F(WaveFiles, WrittenToAPipeByFfmpeg)
{
    const std::string path = (m_dir / "pipe.wav").string();
    const std::string command = "ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=0.25:sample_rate=8000 "
                                "-c:a pcm_s16le -f wav - > " + path;
    // Needs ffmpeg on the path. Stopping here keeps a missing tool from looking like a reader
    // failure.
    ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg is missing: run scripts/setup";
    CWaveReader r;
    ASSERT_TRUE(r.Open(path)) << r.Failure();
    EXPECT_TRUE(r.IsAcceptable());
    // 0.25 s at 8000 Hz is 2000 samples of 2 bytes. The size can only come from the length of the
    // file, as the header does not give it.
    EXPECT_EQ(r.GetDataChunk().size, 2000u * 2);
}

// RF64 as ffmpeg writes it (sizes 0xFFFFFFFF, the real ones in "ds64"), the same as BW64
// with a chunk after the data, and RF64 without "ds64": the samples are the data's, no more.
TEST_F(WaveFiles, Rf64AndBw64)
{
    const std::string path = (m_dir / "rf64.wav").string();
    // "-rf64 always" forces the RF64 form, which a file this short would not otherwise need.
    const std::string command = "ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=0.25:sample_rate=8000 "
                                "-c:a pcm_s16le -rf64 always -y " + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg is missing: run scripts/setup";
    std::ifstream in(path, std::ios::binary);
    Bytes rf64((std::istreambuf_iterator<char>(in)), {});
    // Makes sure that ffmpeg really produced RF64; otherwise the rows below would test a plain
    // WAVE file.
    ASSERT_EQ(std::string(rf64.begin(), rf64.begin() + 4), "RF64");

    // Only the id changes, and a 12-byte LIST is added at the end. A reader that ran to the end of
    // the file would report 4000 + 12 bytes, so the expected 4000 shows that the size in "ds64" is
    // used.
    Bytes bw64 = rf64;
    std::copy_n("BW64", 4, bw64.begin());
    const Bytes list = Chunk("LIST", Bytes{'I', 'N', 'F', 'O'});
    bw64.insert(bw64.end(), list.begin(), list.end());

    // No "ds64": the data reaches to the file's end.
    Bytes bare = {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
    // UINT32_MAX would make Chunk write the real size, so one less is declared here and the loop
    // below overwrites the field.
    const Bytes fmt = Chunk("fmt ", Fmt(1, 1, 8000, 16)), data = Chunk("data", kPcm, UINT32_MAX - 1);
    bare.insert(bare.end(), fmt.begin(), fmt.end());
    bare.insert(bare.end(), data.begin(), data.end());
    // The size field is the 4 bytes just before the body, and the body ends the file. With 12 + 24
    // + 14 = 50 bytes in all, that is offsets 40 to 43.
    for (size_t i = bare.size() - kPcm.size() - 4; i < bare.size() - kPcm.size(); ++i)
        bare[i] = 0xFF;

    const struct {
        const char* what;
        Bytes file;
        uint32_t dataSize;
    } rows[] = {{"ffmpeg RF64", rf64, 2000 * 2}, {"BW64, a chunk after the data", bw64, 2000 * 2},
                {"RF64 without ds64", bare, uint32_t(kPcm.size())}};
    for (const auto& r : rows) {
        CWaveReader reader;
        ASSERT_TRUE(reader.Open(Write(r.file))) << r.what << ": " << reader.Failure();
        EXPECT_TRUE(reader.IsAcceptable()) << r.what;
        EXPECT_EQ(reader.GetDataChunk().size, r.dataSize) << r.what;
    }
}

TEST_F(WaveFiles, ReadStopsAtEndOfDataChunk)
{
    // A chunk after "data" must not be read as samples.
    const std::string path = Write(Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16)), Chunk("data", kPcm),
                                         Chunk("junk", Bytes(10, 0xAA))}));
    CWaveReader r;
    ASSERT_TRUE(r.Open(path));
    uint8_t buf[64];
    // The 6 data bytes come back as 4, then 2 although 64 were asked for, then 0.
    EXPECT_EQ(r.Read(buf, 4), 4u);
    EXPECT_EQ(r.Read(buf, sizeof buf), 2u);
    EXPECT_EQ(r.Read(buf, sizeof buf), 0u);
    // Reset does not rewind to the first sample: a read after it yields nothing.
    r.Reset();
    EXPECT_EQ(r.Read(buf, sizeof buf), 0u);
}

TEST_F(WaveFiles, EncodeToSlotFillsSlot)
{
    // 4000 Hz, three samples: two bytes, the second with its high four bits zero.
    // 1000 from p=0,q=127: m=7, p=236, q=304; 1000: m=7, p=806, q=729; -1000: sign, m=7.
    const std::string path = Write(Riff({Chunk("fmt ", Fmt(1, 1, 4000, 16)),
                                         Chunk("LIST", Bytes(6, 'x')), Chunk("data", kPcm)}));
    CWaveReader r;
    ASSERT_TRUE(r.Open(path));
    CAdpcmSlot slot;
    // The third sample differs from the prediction by -1000 - 806 = -1806, beyond what magnitude 7
    // can express at step 729, so the code is 7 plus the sign bit 8. The first sample of each pair
    // goes in the low four bits: 7 and 7 make 0x77, F alone makes 0x0F.
    ASSERT_TRUE(r.EncodeToSlot(2, 3, "ADP101-and-a-long-tail", slot));
    EXPECT_EQ(slot.bytes, (Bytes{0x77, 0x0F}));
    // The id is the run of digits after "ADP" and stops at the first other character.
    EXPECT_EQ(slot.waveId, 101);
    // The name is cut to 16 bytes. The length is passed explicitly, so the check does not depend
    // on a terminator.
    EXPECT_EQ(std::string(slot.name.data(), 16), "ADP101-and-a-lon");
    EXPECT_EQ(slot.program, 2);
    EXPECT_EQ(slot.note, 3);
    EXPECT_EQ(slot.bitsPerSample, 4);
    EXPECT_EQ(slot.rate, 4000);
}

TEST_F(WaveFiles, EncodeRefusesUnacceptableFile)
{
    CWaveReader r;
    ASSERT_TRUE(r.Open(Write(Riff({Chunk("fmt ", Fmt(1, 1, 11025, 16)), Chunk("data", kPcm)}))));
    CAdpcmSlot slot;
    // The slot starts out filled, so the checks below prove that a refused encode clears old
    // contents instead of leaving them in place.
    slot.used = true;
    slot.bytes = {1, 2};
    EXPECT_FALSE(r.EncodeToSlot(2, 0, "ADP98", slot));
    EXPECT_TRUE(slot.bytes.empty());
    EXPECT_FALSE(slot.used);
}

TEST(AdpcmEncoder, SilenceKeepsStepAt127)
{
    // Magnitude 0 throughout; the reconstruction's q/8 makes the sign alternate (0, 8, 0, 8).
    smaf::AdpcmEncoder enc;
    // From 0 the prediction rises by 127/8 = 15. The next difference is -15, too small for a
    // magnitude but negative, hence code 8, which brings the prediction back to 0.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(enc.Encode(0), i % 2 ? 8 : 0);
        EXPECT_EQ(enc.step, 127);
    }
    // 400 bytes are 200 samples, packed two to a byte: 0 in the low half and 8 in the high half
    // give 0x80.
    EXPECT_EQ(smaf::EncodeAdpcm(Bytes(400, 0)), Bytes(100, 0x80));
}

TEST(AdpcmEncoder, FullScaleSquareWaveStaysInRange)
{
    smaf::AdpcmEncoder enc;
    int32_t maxStep = 0;
    for (int i = 0; i < 4000; ++i) {
        // The wave flips every 20 samples between the extremes. The jump of 65535 does not fit in
        // 16 bits, so this also exercises the width of the encoder's difference.
        enc.Encode((i / 20) % 2 ? int16_t(-32768) : int16_t(32767));
        EXPECT_GE(enc.predicted, -32768);
        EXPECT_LE(enc.predicted, 32767);
        EXPECT_GE(enc.step, 127);
        EXPECT_LE(enc.step, 24576);
        maxStep = std::max(maxStep, enc.step);
    }
    // Shows that the upper limit is really reached; without this the bound checks in the loop
    // could pass on a step that never grew.
    EXPECT_EQ(maxStep, 24576);
}

} // namespace
