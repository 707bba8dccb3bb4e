// The player rendered offline through the synthesizer and the WAVE mixer.
#include "PlayerFixture.h"

#include "audio/OfflineRenderer.h"
#include "audio/WaveSound.h"
#include "ringtone/PlayerOutputs.h"
#include "ringtone/WaveEntry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace playtest;

namespace {

// Passes everything to the renderer and counts the WAVE calls, so the test can wait for the
// WAVE thread instead of guessing how long it takes.
class CountingSink : public IAudioSink {
public:
    explicit CountingSink(COfflineRenderer& r) : m_r(r) {}
    bool ShortMessage(uint32_t m) override { return m_r.ShortMessage(m); }
    void PlayWave(std::shared_ptr<const WaveSound> s) override { m_r.PlayWave(std::move(s)); ++waveCalls; }
    void StopWave() override { m_r.StopWave(); ++waveCalls; }
    std::atomic<int> waveCalls = 0;

private:
    COfflineRenderer& m_r;
};

// Plays the whole song to ms against the renderer, in 2 ms ticks; before rendering each tick it
// waits until the WAVE thread has handled every WAVE event already sent.
void Render(FakeEditor& editor, COfflineRenderer& renderer, int64_t ms)
{
    CManualTimerService timers;
    CountingSink sink(renderer);
    ServicesScope scope(&sink, &timers);
    CMelodyPlayer player(&editor, false);
    const auto events = player.Events();
    for (int64_t t = 0; t <= ms; t += 2) {
        timers.AdvanceTo(t);
        int due = 0;
        for (const auto& e : events)
            if ((e.type == CPlayEvent::waveStart || e.type == CPlayEvent::waveStop) && t >= 2 && e.time <= t)
                ++due;
        for (int i = 0; i < 2000 && sink.waveCalls < due; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        renderer.RenderUntil(t);
    }
}

double Level(const COfflineRenderer& r, int fromMs, int toMs)
{
    const size_t a = size_t(fromMs) * size_t(r.SampleRate()) / 1000, b = size_t(toMs) * size_t(r.SampleRate()) / 1000;
    double sum = 0;
    for (size_t i = a; i < b && i < r.Left().size(); ++i)
        sum += std::fabs(r.Left()[i]);
    return sum / double(b - a);
}

int Crossings(const COfflineRenderer& r, int fromMs, int toMs)
{
    const size_t a = size_t(fromMs) * size_t(r.SampleRate()) / 1000, b = size_t(toMs) * size_t(r.SampleRate()) / 1000;
    int n = 0;
    for (size_t i = a + 1; i < b && i < r.Left().size(); ++i)
        n += (r.Left()[i - 1] < 0) != (r.Left()[i] < 0);
    return n;
}

TEST(PlayerRendering, NoteStartsShowInTheEnvelope)
{
    FakeEditor editor;
    AddTrack(editor.song, {{kQuarter, 60, 0}, {kQuarter, -1, 0}, {kQuarter, 64, 0}, {kQuarter, -1, 0},
                           {kQuarter, 67, 0}});
    COfflineRenderer renderer;
    Render(editor, renderer, 2600);
    for (int onset : {0, 1000, 2000}) {
        SCOPED_TRACE(onset);
        const double before = onset ? Level(renderer, onset - 60, onset - 5) : 0.0;
        EXPECT_GT(Level(renderer, onset + 20, onset + 200), 3 * before + 1e-3);
    }
}

TEST(PlayerRendering, WaveToneSoundsAtItsPitchUntilItsGate)
{
    FakeEditor editor;
    CTrack* audio = AddTrack(editor.song, {{kHalf, 60, 0}}, CTrack::kAudioTrack);
    std::vector<float> sine(8000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(0.5 * std::sin(2 * M_PI * 500 * double(i) / 8000));
    const auto image = EncodeWavePcm16(sine, 8000);
    audio->m_waves.push_back(CWaveEntry(60, std::string(image.begin(), image.end()), "sine"));
    COfflineRenderer renderer;
    Render(editor, renderer, 1200);
    EXPECT_NEAR(Crossings(renderer, 100, 700), 600, 8);   // 500 Hz for 600 ms
    EXPECT_LT(Level(renderer, 880, 1200), 1e-4);          // stopped at 850 ms (85 % of 1000)
}

// A WAVE entry that cannot be played is told with its name, tone and why; one that can is
// played and nothing is told.
TEST(PlayWaveThread, AnUnplayableWaveIsTold)
{
    class TellingSink : public IAudioSink {
    public:
        bool ShortMessage(uint32_t) override { return true; }
        void PlayWave(std::shared_ptr<const WaveSound>) override { ++handled; }
        void StopWave() override {}
        void TellWave(const std::string& text) override
        {
            {
                std::lock_guard lock(mutex);
                told.push_back(text);
            }
            ++handled;
        }
        std::mutex mutex;
        std::vector<std::string> told;
        std::atomic<int> handled = 0;
    } sink;
    std::vector<uint8_t> gsm = EncodeWavePcm16(std::vector<float>(100, 0.0f), 8000);
    gsm[20] = 0x31;  // the format tag: GSM 6.10
    const std::vector<uint8_t> pcm = EncodeWavePcm16(std::vector<float>(100, 0.25f), 8000);
    // Katakana "a" in the code page, as the track keeps names.
    const CWaveEntryArray waves = {{60, std::string(gsm.begin(), gsm.end()), "\x83\x41"},
                                   {62, std::string(pcm.begin(), pcm.end()), "ok"}};
    {
        CPlayWaveThread thread(&sink, waves);
        thread.PostThreadMessage(CPlayWaveThread::WM_PLAYWAVE, 60);
        thread.PostThreadMessage(CPlayWaveThread::WM_PLAYWAVE, 62);
        for (int i = 0; i < 2000 && sink.handled < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(sink.mutex);
    EXPECT_EQ(sink.told, std::vector<std::string>{"The WAVE \"\xE3\x82\xA2\" of tone 60 stays silent: GSM 6.10 is not played."});
}

} // namespace
