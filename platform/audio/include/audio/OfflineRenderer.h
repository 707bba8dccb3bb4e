#pragma once
// Renders what a player sends into a buffer instead of a sound card: the same
// synthesizer and WAVE mixer, driven by a clock the caller advances.

#include "audio/AudioSink.h"
#include "audio/WaveMixer.h"

#include <string>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

class COfflineRenderer : public IAudioSink {
public:
    // soundFont empty: CSynthEngine::SoundFontPath(). Throws std::runtime_error when the
    // synthesizer or the SoundFont cannot be set up.
    explicit COfflineRenderer(int sampleRate = 44100, const std::string& soundFont = {});
    ~COfflineRenderer() override;
    COfflineRenderer(const COfflineRenderer&) = delete;
    COfflineRenderer& operator=(const COfflineRenderer&) = delete;

    bool ShortMessage(uint32_t message) override;  // always true
    void PlayWave(std::shared_ptr<const WaveSound> sound) override;
    void StopWave() override;

    // Renders audio up to the given time in ms (messages sent so far take effect at the
    // time rendered so far).
    void RenderUntil(int64_t ms);
    int SampleRate() const { return m_rate; }
    const std::vector<float>& Left() const { return m_left; }
    const std::vector<float>& Right() const { return m_right; }

private:
    int m_rate;
    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    CWaveMixer m_mixer;
    std::vector<float> m_left, m_right;
};
