#include "audio/OfflineRenderer.h"
#include "audio/SynthEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Mean absolute amplitude of the left channel over [fromMs, toMs).
double Level(const COfflineRenderer& r, int fromMs, int toMs)
{
    const size_t a = size_t(fromMs) * r.SampleRate() / 1000, b = size_t(toMs) * r.SampleRate() / 1000;
    double sum = 0;
    for (size_t i = a; i < b && i < r.Left().size(); ++i)
        sum += std::fabs(r.Left()[i]);
    return sum / double(b - a);
}

TEST(OfflineRenderer, NoteSoundsFromItsStart)
{
    COfflineRenderer r;
    r.ShortMessage(0xC0 | 0 << 8);            // piano
    r.RenderUntil(200);                       // silence first
    r.ShortMessage(0x90 | 60 << 8 | 100 << 16);
    r.RenderUntil(500);
    r.ShortMessage(0x80 | 60 << 8);
    r.RenderUntil(1500);
    EXPECT_LT(Level(r, 0, 195), 1e-4);
    EXPECT_GT(Level(r, 210, 400), 1e-3);
    EXPECT_LT(Level(r, 1300, 1500), Level(r, 210, 400) / 10);  // released
}

TEST(OfflineRenderer, WaveToneHasItsPitchAndIsCutByTheNext)
{
    const int rate = 8000;
    auto sine = [&](double hz) {
        auto s = std::make_shared<WaveSound>();
        s->sampleRate = rate;
        for (int i = 0; i < rate; ++i)
            s->samples.push_back(float(0.5 * std::sin(2 * M_PI * hz * i / rate)));
        return s;
    };
    COfflineRenderer r(44100);
    r.PlayWave(sine(440));
    r.RenderUntil(300);
    r.PlayWave(sine(880));
    r.RenderUntil(600);
    r.StopWave();
    r.RenderUntil(700);

    auto crossings = [&](int fromMs, int toMs) {
        int n = 0;
        const size_t a = size_t(fromMs) * 44100 / 1000, b = size_t(toMs) * 44100 / 1000;
        for (size_t i = a + 1; i < b; ++i)
            n += (r.Left()[i - 1] < 0) != (r.Left()[i] < 0);
        return n;
    };
    // 200 ms of a tone has 2 * f * 0.2 zero crossings.
    EXPECT_NEAR(crossings(50, 250), 176, 4);
    EXPECT_NEAR(crossings(350, 550), 352, 4);  // the 440 Hz tone was cut, not mixed
    EXPECT_LT(Level(r, 610, 700), 1e-6);
}

// Without an output the engine says so once; later opens (one per key press) neither look for
// a driver again nor print anything.
TEST(SynthEngine, WithoutAudioOutputShortMessagesFailAndItIsSaidOnce)
{
    setenv("VX_AUDIO_DRIVER", "none", 1);
    auto& engine = CSynthEngine::Instance();
    int notices = 0;
    engine.SetNoOutputNotice([&] { ++notices; });
    EXPECT_EQ(notices, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine.EnsureOpen());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No audio output is available: notes and sounds are not played.\n");
    EXPECT_FALSE(engine.ShortMessage(0x90 | 60 << 8 | 100 << 16));
    engine.PlayWave(std::make_shared<WaveSound>());  // dropped, nothing breaks
    engine.StopWave();

    setenv("VX_AUDIO_DRIVER", "alsa", 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(engine.EnsureOpen());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(engine.AudioAvailable());
    EXPECT_EQ(notices, 1);
    // A window that comes later hears it at once.
    int later = 0;
    engine.SetNoOutputNotice([&] { ++later; });
    EXPECT_EQ(later, 1);
    engine.SetNoOutputNotice({});
    unsetenv("VX_AUDIO_DRIVER");
}

} // namespace
