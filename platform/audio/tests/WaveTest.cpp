#include "audio/WaveMixer.h"
#include "audio/WaveSound.h"

#include <gtest/gtest.h>

#include <cmath>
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
    tagOf("RIFF"); put32(0); tagOf("WAVE");
    tagOf("LIST"); put32(3); v.insert(v.end(), {'a', 'b', 'c', 0});  // odd chunk with pad byte
    if (withFmt) {
        tagOf("fmt "); put32(16); put16(tag); put16(channels); put32(rate);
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
    const DecodeCase cases[] = {
        {"8-bit unsigned", Riff(1, 1, 8000, 8, {128, 255, 0}), 8000, {0.0f, 127 / 128.0f, -1.0f}},
        {"16-bit", Riff(1, 1, 4000, 16, {0x00, 0x40, 0x00, 0xC0}), 4000, {0.5f, -0.5f}},
        {"stereo averaged", Riff(1, 2, 8000, 16, {0x00, 0x40, 0x00, 0x00}), 8000, {0.25f}},
        {"mu-law silence", Riff(7, 1, 8000, 8, {0xFF, 0x7F}), 8000, {0.0f, 0.0f}},
        {"cut data chunk keeps whole frames", [] {
             auto v = Riff(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0x40});
             v.pop_back();
             return v;
         }(), 8000, {0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveSound s = DecodeWave(c.image);
        EXPECT_EQ(s.sampleRate, c.rate);
        ASSERT_EQ(s.samples.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(s.samples[i], c.expected[i], 1e-3);
    }
}

TEST(WaveSound, RejectsMalformedImages)
{
    auto truncatedFmt = Riff(1, 1, 8000, 16, {});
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
    mixer.Play(Constant(-0.25f, 8000, 8000));
    std::vector<float> l(10), r(10);
    mixer.MixInto(l.data(), r.data(), 10, 8000);
    EXPECT_FLOAT_EQ(l[5], -0.25f);  // only the second sound, not a sum
    mixer.Stop();
    std::vector<float> l2(10), r2(10);
    mixer.MixInto(l2.data(), r2.data(), 10, 8000);
    EXPECT_FLOAT_EQ(l2[5], 0.0f);
}

} // namespace
