#pragma once
// The process's one synthesizer and audio output, opened on first use and kept.
//
// MIDI sounds only when both an audio output and the SoundFont could be opened; WAVE sounds
// need only the audio output. The audio output is looked for once per process; when there is
// none, one line on stderr says so, the no-output notice runs and later opens stay quiet. A
// SoundFont that failed to load is tried again by the next EnsureOpen.
// The SoundFont is "/usr/share/sounds/sf2/default-GM.sf2" unless SetSoundFontPath names another.
// VX_AUDIO_DRIVER may name the FluidSynth audio driver, or "none" for no output.

#include "audio/AudioSink.h"
#include "audio/WaveMixer.h"

#include <atomic>
#include <mutex>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

class CSynthEngine : public IAudioSink {
public:
    static CSynthEngine& Instance();

    // Opens what is not open yet; returns whether MIDI can sound.
    bool EnsureOpen();
    bool MidiAvailable() const;
    bool AudioAvailable() const;

    static void SetSoundFontPath(const std::string& path);
    static std::string SoundFontPath();

    bool Open() override { return EnsureOpen(); }
    bool ShortMessage(uint32_t message) override;
    void PlayWave(std::shared_ptr<const WaveSound> sound) override;
    void StopWave() override;
    void SetNoOutputNotice(std::function<void()> notice) override;
    void SetWaveNotice(std::function<void(const std::string&)> notice) override;
    void TellWave(const std::string& text) override;

    ~CSynthEngine() override;

private:
    CSynthEngine() = default;
    static int AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

    mutable std::mutex m_openMutex;
    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    _fluid_audio_driver_t* m_driver = nullptr;
    bool m_bDriverSought = false;  // the drivers were tried (under m_openMutex)
    std::function<void()> m_noOutputNotice;  // under m_openMutex
    std::function<void(const std::string&)> m_waveNotice;  // under m_openMutex
    std::atomic<bool> m_soundFontLoaded = false;  // read on the audio thread
    int m_sampleRate = 44100;
    CWaveMixer m_mixer;
};

// Sends a short MIDI message to a FluidSynth synthesizer; false for an unknown status.
bool SendToFluidSynth(_fluid_synth_t* synth, uint32_t message);
