/*
 * Checks the decoding of WAVE images into mono float samples and the mixing of such sounds into
 * left and right output buffers. Small images are built in memory, while one test has ffmpeg and
 * sox write files and compares the result with ffmpeg's own decoding. Malformed or unsupported
 * images must raise CWaveFormatError. The mixer tests start a sound with Play, pull blocks with
 * MixInto, then look at the buffers and at IsSounding.
 */
#include "audio/WaveMixer.h"
#include "audio/WaveSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds a RIFF image by hand: format tag, channels, rate, bits, then raw data bytes.
std::vector<uint8_t> Riff(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                          const std::vector<uint8_t>& body, bool withFmt = true)
{
    std::vector<uint8_t> v;
    auto put32 = [&](uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); };
    auto put16 = [&](uint16_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); };
    auto tagOf = [&](const char* t) { v.insert(v.end(), t, t + 4); };
    // The RIFF size stays 0, so the images that must decode also require a decoder that does not
    // rely on it.
    tagOf("RIFF"); put32(0); tagOf("WAVE");
    // The size says 3 but 4 bytes follow: a reader that steps by the size alone looks for the next
    // chunk one byte early.
    tagOf("LIST"); put32(3); v.insert(v.end(), {'a', 'b', 'c', 0});  // odd chunk with pad byte
    if (withFmt) {
        tagOf("fmt "); put32(16); put16(tag); put16(channels); put32(rate);
        // Bytes per second, bytes per frame, bits per sample: 16-bit stereo at 8000 Hz gives
        // 32000, 4 and 16.
        put32(rate * channels * bits / 8); put16(uint16_t(channels * bits / 8)); put16(bits);
    }
    tagOf("data"); put32(uint32_t(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> image;
    int rate;
    std::vector<float> expected;
};

TEST(WaveSound, DecodesEncodings)
{
    // 16-bit values are divided by 32768: bytes 00 40 are 0x4000 = 16384, so 0.5. The stereo frame
    // averages 0.5 and 0 to 0.25. Mu-law has two codes for zero, 0xFF and 0x7F.
    const DecodeCase cases[] = {
        {"8-bit unsigned", Riff(1, 1, 8000, 8, {128, 255, 0}), 8000, {0.0f, 127 / 128.0f, -1.0f}},
        {"16-bit", Riff(1, 1, 4000, 16, {0x00, 0x40, 0x00, 0xC0}), 4000, {0.5f, -0.5f}},
        {"stereo averaged", Riff(1, 2, 8000, 16, {0x00, 0x40, 0x00, 0x00}), 8000, {0.25f}},
        {"mu-law silence", Riff(7, 1, 8000, 8, {0xFF, 0x7F}), 8000, {0.0f, 0.0f}},
        {"cut data chunk keeps whole frames", [] {
             auto v = Riff(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0x40});
             // The header still promises 4 bytes but 3 remain: one whole 16-bit frame and half of
             // another, which must be dropped.
             v.pop_back();
             return v;
         }(), 8000, {0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveSound s = DecodeWave(c.image);
        EXPECT_EQ(s.sampleRate, c.rate);
        // Stops here on a wrong count, since the loop below indexes both vectors by the expected
        // size.
        ASSERT_EQ(s.samples.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(s.samples[i], c.expected[i], 1e-3);
    }
}

TEST(WaveSound, RejectsMalformedImages)
{
    auto truncatedFmt = Riff(1, 1, 8000, 16, {});
    // The RIFF header takes bytes 0 to 11 and the LIST chunk 12 to 23, so 30 bytes end inside the
    // size field of the format chunk (28 to 31).
    truncatedFmt.resize(30);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"not RIFF", std::vector<uint8_t>(64, 'x')},
        {"no format chunk", Riff(1, 1, 8000, 16, {1, 2}, false)},
        {"ADPCM unsupported", Riff(2, 1, 8000, 4, {1, 2})},
        {"zero channels", Riff(1, 0, 8000, 16, {1, 2})},
        {"absurd rate", Riff(1, 1, 5, 16, {1, 2})},
        {"12-bit", Riff(1, 1, 8000, 12, {1, 2})},
        {"format chunk cut", truncatedFmt},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // An exception of another type fails the row too, so a stray std::length_error or the like
        // does not pass as a refusal.
        EXPECT_THROW(DecodeWave(bytes), CWaveFormatError);
    }
}

TEST(WaveSound, EncodeThenDecodeKeepsSamples)
{
    const std::vector<float> in = {0.0f, 0.25f, -0.75f, 1.0f};
    const WaveSound s = DecodeWave(EncodeWavePcm16(in, 8000));
    ASSERT_EQ(s.samples.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(s.samples[i], in[i], 1e-4);
}

// With one level throughout, a value interpolated between two samples equals both, so tests can
// compare frames exactly after resampling.
std::shared_ptr<WaveSound> Constant(float v, int frames, int rate)
{
    auto s = std::make_shared<WaveSound>();
    s->sampleRate = rate;
    s->samples.assign(size_t(frames), v);
    return s;
}

TEST(WaveMixer, ResamplesToOutputRateAndEnds)
{
    CWaveMixer mixer;
    mixer.Play(Constant(0.5f, 4, 4000));  // 1 ms at 4 kHz = 44.1 frames at 44.1 kHz
    std::vector<float> l(100), r(100);
    // The last of the 4 samples falls at frame 3 * 44100 / 4000 = 33.1, so frame 30 lies within
    // the sound and frame 60 well past its end.
    mixer.MixInto(l.data(), r.data(), 100, 44100);
    EXPECT_FLOAT_EQ(l[0], 0.5f);
    EXPECT_FLOAT_EQ(r[30], 0.5f);
    EXPECT_FLOAT_EQ(l[60], 0.0f);
    EXPECT_FALSE(mixer.IsSounding());
}

TEST(WaveMixer, NewSoundCutsThePreviousAndStopSilences)
{
    CWaveMixer mixer;
    mixer.Play(Constant(0.5f, 8000, 8000));
    // Nothing has been mixed yet, so the first sound is still whole when the second replaces it; a
    // sum would give 0.25.
    mixer.Play(Constant(-0.25f, 8000, 8000));
    std::vector<float> l(10), r(10);
    mixer.MixInto(l.data(), r.data(), 10, 8000);
    EXPECT_FLOAT_EQ(l[5], -0.25f);  // only the second sound, not a sum
    mixer.Stop();
    // Fresh zeroed buffers, because the first pair still holds the second sound.
    std::vector<float> l2(10), r2(10);
    mixer.MixInto(l2.data(), r2.data(), 10, 8000);
    EXPECT_FLOAT_EQ(l2[5], 0.0f);
}

// A stream handing out a ramp in pieces of a given largest size (a decoder gives a frame at a
// time).
class RampStream : public IWaveStream {
public:
    RampStream(size_t length, size_t piece) : m_length(length), m_piece(piece) {}
    size_t Read(float* out, size_t count) override
    {
        // m_at never passes m_length, so the subtraction cannot wrap; at the end n is 0, which
        // tells the reader that the stream is over.
        const size_t n = std::min({count, m_piece, m_length - m_at});
        for (size_t i = 0; i < n; ++i)
            out[i] = Value(m_at + i);
        m_at += n;
        return n;
    }
    // Static, so that the whole sound can be filled with the very values the stream hands out. The
    // ramp runs from -0.5 to 0.499 and repeats every 1000 samples.
    static float Value(size_t i) { return float(i % 1000) / 1000.0f - 0.5f; }

private:
    size_t m_length, m_piece, m_at = 0;
};

// A sound read from a stream mixes as the same samples held whole, across block ends, at
// output rates above, at and below its own, with the stream's pieces of any size.
TEST(WaveMixer, AStreamMixesAsItsSamples)
{
    struct Row {
        size_t length, piece;
        int rate, outputRate;
    };
    // Among the edge cases are pieces of a single sample, a piece larger than the whole sound
    // (5000 for 4096) and a stream that is empty from the start.
    const Row rows[] = {{10000, 1152, 22050, 44100}, {10000, 576, 44100, 44100}, {9000, 1, 48000, 44100},
                        {4097, 4096, 8000, 48000},   {4096, 5000, 44100, 8000},  {1, 1, 8000, 8000},
                        {0, 1, 8000, 8000}};
    for (const Row& r : rows) {
        auto whole = std::make_shared<WaveSound>();
        whole->sampleRate = r.rate;
        for (size_t i = 0; i < r.length; ++i)
            whole->samples.push_back(RampStream::Value(i));
        auto streamed = std::make_shared<WaveSound>();
        streamed->sampleRate = r.rate;
        streamed->stream = std::make_shared<RampStream>(r.length, r.piece);
        CWaveMixer a, b;
        a.Play(whole);
        b.Play(streamed);
        // 10000 samples from 22050 to 44100 Hz give 20000 + 700 frames. The surplus is longer than
        // a block of 512, so mixing goes on past the end and IsSounding can turn false.
        const int frames = int(double(r.length) * r.outputRate / r.rate) + 700;
        const size_t count = static_cast<size_t>(frames);
        std::vector<float> la(count), ra(count), lb(count), rb(count);
        for (int at = 0; at < frames; at += 512) {
            const int n = std::min(512, frames - at);
            a.MixInto(la.data() + at, ra.data() + at, n, r.outputRate);
            b.MixInto(lb.data() + at, rb.data() + at, n, r.outputRate);
        }
        // Exact equality, with no tolerance: both ways must do the same arithmetic on the same
        // samples.
        EXPECT_EQ(la, lb) << r.length << " " << r.piece << " " << r.rate << " " << r.outputRate;
        EXPECT_FALSE(b.IsSounding());
    }
}

// Runs a shell command line of fixed text (ffmpeg, sox); its standard output. Fails the test
// when it fails (a missing tool included).
std::string RunTool(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    EXPECT_TRUE(pipe) << command;
    std::string out;
    char buf[65536];
    while (pipe && !feof(pipe)) {
        const size_t n = fread(buf, 1, sizeof buf, pipe);
        out.append(buf, n);
        // A read error does not set the end-of-file mark, so without this the loop would spin
        // forever.
        if (n == 0)
            break;
    }
    // pclose waits for the shell and returns its status; a pipe that never opened counts as -1.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command << ": run scripts/setup";
    return out;
}

// Gives an empty vector when the file cannot be opened, which the caller's size check turns into a
// failure.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> out;
    if (!f)
        return out;
    uint8_t buf[65536];
    while (const size_t n = std::fread(buf, 1, sizeof buf, f))
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// The two flags change the bytes in memory only; the expected samples come from the file on disk
// as the tool wrote it.
struct OutsideWave {
    const char* name;
    std::string make;  // a command writing the file "$F"
    bool fmtAfterData = false;  // moved by hand behind the data chunk
    bool bw64 = false;  // RF64 renamed BW64, a chunk added after the data
};

// WAVE files as ffmpeg and sox write them (ADPCM, 64-bit float, RF64, WAVE_FORMAT_EXTENSIBLE,
// sizes of a pipe) play as ffmpeg decodes them, mono.
TEST(WaveSound, OutsideFilesPlayAsFfmpegDecodesThem)
{
    const std::string sine = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.5:sample_rate=8000 ";
    // The channels carry different tones, so a decoder that took just one of them would not match
    // the mono mix.
    const std::string stereo = "ffmpeg -loglevel error -y -f lavfi -i "
                               "\"sine=frequency=440:duration=0.5:sample_rate=22050[a];"
                               "sine=frequency=660:duration=0.5:sample_rate=22050[b];[a][b]amerge\" ";
    const OutsideWave rows[] = {
        {"ffmpeg IMA ADPCM mono", sine + "-c:a adpcm_ima_wav $F"},
        {"ffmpeg IMA ADPCM stereo", stereo + "-c:a adpcm_ima_wav $F"},
        {"sox IMA ADPCM", "sox -n -r 8000 -e ima-adpcm $F synth 0.5 sine 440"},
        {"ffmpeg MS ADPCM mono", sine + "-c:a adpcm_ms $F"},
        {"ffmpeg MS ADPCM stereo", stereo + "-c:a adpcm_ms $F"},
        {"sox MS ADPCM", "sox -n -r 8000 -e ms-adpcm $F synth 0.5 sine 440"},
        {"ffmpeg 64-bit float", sine + "-c:a pcm_f64le $F"},
        {"ffmpeg RF64", sine + "-c:a pcm_s16le -rf64 always $F"},
        {"BW64 with a chunk after the data", sine + "-c:a pcm_s16le -rf64 always $F", false, true},
        {"ffmpeg to a pipe (sizes 0xFFFFFFFF)", sine + "-c:a pcm_s16le -f wav - > $F"},
        {"sox 24-bit stereo, WAVE_FORMAT_EXTENSIBLE", "sox -n -b 24 -c 2 -r 8000 $F synth 0.5 sine 440"},
        {"fmt after data", sine + "-c:a pcm_s16le -bitexact $F", true},
    };
    const std::string path = ::testing::TempDir() + "/vx_wave_outside.wav";
    for (const OutsideWave& r : rows) {
        std::string command = r.make;
        // Replaces the first "$F" only, so a command must hold it exactly once; without it,
        // replace throws std::out_of_range.
        command.replace(command.find("$F"), 2, path);
        // Otherwise a command that fails could leave the previous row's file to be tested in its
        // place.
        std::remove(path.c_str());
        RunTool(command);
        std::vector<uint8_t> bytes = FileBytes(path);
        // 44 bytes are a plain header without sound: 12 for RIFF and WAVE, 24 for the format
        // chunk, 8 before the data.
        ASSERT_GT(bytes.size(), 44u) << r.name;
        const std::vector<int16_t> expected = [&] {
            const std::string pcm = RunTool("ffmpeg -loglevel error -i " + path + " -f s16le -ac 1 -");
            std::vector<int16_t> v(pcm.size() / 2);
            std::memcpy(v.data(), pcm.data(), v.size() * 2);
            return v;
        }();
        if (r.fmtAfterData) {
            // RIFF, WAVE, "fmt " of 16 bytes, then the rest: the format chunk goes to the end.
            ASSERT_EQ(std::memcmp(bytes.data() + 12, "fmt ", 4), 0);
            // 8 bytes of chunk header and 16 of content, copied before erase removes them.
            const std::vector<uint8_t> fmt(bytes.begin() + 12, bytes.begin() + 36);
            bytes.erase(bytes.begin() + 12, bytes.begin() + 36);
            // 16-bit samples make the data chunk's length even, so the moved chunk follows without
            // a pad byte.
            bytes.insert(bytes.end(), fmt.begin(), fmt.end());
        }
        if (r.bw64) {
            ASSERT_EQ(std::memcmp(bytes.data(), "RF64", 4), 0);
            std::memcpy(bytes.data(), "BW64", 4);
            // Taken as sound, these 12 bytes would add 6 samples, and the count check below would
            // fail.
            const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
            bytes.insert(bytes.end(), list, list + sizeof list);
        }
        WaveSound sound;
        try {
            sound = DecodeWave(bytes);
        } catch (const CWaveFormatError& e) {
            ADD_FAILURE() << r.name << ": " << e.what();
            // A refused file fails its own row, and the remaining rows still run.
            continue;
        }
        ASSERT_EQ(sound.samples.size(), expected.size()) << r.name;
        float worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::fabs(sound.samples[i] - float(expected[i]) / 32768.0f));
        // One and a half 16-bit steps: ffmpeg's output is rounded to 16 bits, while the decoded
        // samples are floats and may lie between steps.
        EXPECT_LE(worst, 1.5f / 32768.0f) << r.name;
    }
    std::remove(path.c_str());
}

// What is not played says what it is.
TEST(WaveSound, RefusalsNameTheEncoding)
{
    const std::vector<uint8_t> body(64, 0);
    const struct {
        std::vector<uint8_t> image;
        const char* told;
    } rows[] = {
        {Riff(0x55, 1, 8000, 0, body), "MP3 audio is not played"},
        {Riff(0x31, 1, 8000, 0, body), "GSM 6.10 is not played"},
        {Riff(0x1234, 1, 8000, 16, body), "format tag 0x1234 is not played"},
        {Riff(1, 1, 8000, 12, body), "12-bit PCM is not played"},
        {Riff(1, 9, 8000, 16, body), "9 channels at 8000 Hz are not played (1 to 8 channels, 1,000 to 384,000 Hz)"},
    };
    for (const auto& r : rows) {
        try {
            DecodeWave(r.image);
            ADD_FAILURE() << r.told;
        } catch (const CWaveFormatError& e) {
            // The whole text is compared, so new wording or other limits for channels and rates
            // must be changed here as well.
            EXPECT_STREQ(e.what(), r.told);
        }
    }
}

} // namespace
