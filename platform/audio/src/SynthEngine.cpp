/*
 * Plays MIDI messages and wave sounds live through one shared FluidSynth engine. EnsureOpen builds
 * the settings, synthesizer, SoundFont and audio driver in that order; the driver then calls
 * AudioCallback, which renders the synthesizer and lets the wave mixer add to it. The set-up state
 * and the notices are guarded by m_openMutex, while the SoundFont path has a lock of its own.
 * Notices are called with the lock released.
 */
#include "audio/SynthEngine.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::mutex g_pathMutex;
std::string g_soundFontPath = "/usr/share/sounds/sf2/default-GM.sf2";

void QuietLog(int, const char*, void*) {}

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceFluidLog()
{
    // Missing drivers and devices are expected (no sound card on a server); we report them ourselves.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, QuietLog, nullptr);
    snd_lib_error_set_handler(QuietAlsa);
}

} // namespace

bool SendToFluidSynth(fluid_synth_t* synth, uint32_t message)
{
    // The status is in the low byte and the data bytes follow: 0x643C90 is a note on for channel
    // 0, key 60, velocity 100.
    const int status = message & 0xF0, channel = message & 0x0F;
    const int d1 = (message >> 8) & 0x7F, d2 = (message >> 16) & 0x7F;
    switch (status) {
    case 0x80: fluid_synth_noteoff(synth, channel, d1); return true;  // FAILED just means "not on"
    case 0x90:
        // In MIDI a note on with velocity 0 is a note off.
        if (d2 == 0)
            fluid_synth_noteoff(synth, channel, d1);
        else
            fluid_synth_noteon(synth, channel, d1, d2);
        return true;
    case 0xB0: return fluid_synth_cc(synth, channel, d1, d2) == FLUID_OK;
    case 0xC0: return fluid_synth_program_change(synth, channel, d1) == FLUID_OK;
    // Two 7-bit halves, low one first: d1 = 0 and d2 = 64 give 8192, the centre.
    case 0xE0: return fluid_synth_pitch_bend(synth, channel, d1 | d2 << 7) == FLUID_OK;
    default: return false;
    }
}

CSynthEngine& CSynthEngine::Instance()
{
    static CSynthEngine engine;
    return engine;
}

CSynthEngine::~CSynthEngine()
{
    // The driver goes first because it calls AudioCallback, which uses the synthesizer; the
    // settings outlive both.
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

void CSynthEngine::SetSoundFontPath(const std::string& path)
{
    std::lock_guard lock(g_pathMutex);
    g_soundFontPath = path;
}

std::string CSynthEngine::SoundFontPath()
{
    std::lock_guard lock(g_pathMutex);
    return g_soundFontPath;
}

int CSynthEngine::AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[])
{
    auto* self = static_cast<CSynthEngine*>(data);
    if (nout < 2)
        return FLUID_OK;
    if (self->m_soundFontLoaded) {
        // Without effect buffers from the driver, reverb and chorus are mixed into the dry left
        // and right.
        float* fxb[4] = {out[0], out[1], out[0], out[1]};
        fluid_synth_process(self->m_synth, len, nfx ? nfx : 4, nfx ? fx : fxb, nout, out);
    }
    self->m_mixer.MixInto(out[0], out[1], len, self->m_sampleRate);
    return FLUID_OK;
}

// Finished steps are skipped, so a later call tries a failed SoundFont again. The drivers are
// sought only once.
bool CSynthEngine::EnsureOpen()
{
    std::unique_lock lock(m_openMutex);
    if (!m_settings) {
        SilenceFluidLog();
        m_settings = new_fluid_settings();
        if (!m_settings)
            return false;
        fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
        fluid_settings_setnum(m_settings, "synth.gain", 0.5);
        // 44100 stays only if the setting cannot be read. The mixer needs this rate to convert
        // waves.
        double rate = 44100;
        fluid_settings_getnum(m_settings, "synth.sample-rate", &rate);
        m_sampleRate = int(rate);
    }
    if (!m_synth)
        m_synth = new_fluid_synth(m_settings);
    if (m_synth && !m_soundFontLoaded)
        m_soundFontLoaded = fluid_synth_sfload(m_synth, SoundFontPath().c_str(), 1) != FLUID_FAILED;
    if (!m_driver && !m_bDriverSought) {
        m_bDriverSought = true;
        const char* forced = std::getenv("VX_AUDIO_DRIVER");
        std::vector<std::string> drivers;
        if (forced && *forced)
            drivers = {forced};
        else
            drivers = {"pipewire", "pulseaudio", "alsa"};  // never the file driver
        for (const auto& name : drivers) {
            // With "none" no driver is tried, and the call ends like a search that found nothing.
            if (name == "none")
                break;
            if (fluid_settings_setstr(m_settings, "audio.driver", name.c_str()) != FLUID_OK)
                continue;
            m_driver = new_fluid_audio_driver2(m_settings, &CSynthEngine::AudioCallback, this);
            if (m_driver)
                break;
        }
        if (!m_driver) {
            std::fputs("No audio output is available: notes and sounds are not played.\n", stderr);
            // Copied under the lock and called after it is released, so the notice may itself call
            // methods that take the lock.
            const std::function<void()> notice = m_noOutputNotice;
            lock.unlock();
            if (notice)
                notice();
            return false;
        }
    }
    return m_driver && m_soundFontLoaded;
}

void CSynthEngine::SetNoOutputNotice(std::function<void()> notice)
{
    std::unique_lock lock(m_openMutex);
    m_noOutputNotice = std::move(notice);
    // A notice set after a failed search is called at once, since EnsureOpen reports the failure
    // only during the search.
    if (m_bDriverSought && !m_driver && m_noOutputNotice) {
        const std::function<void()> now = m_noOutputNotice;
        lock.unlock();
        now();
    }
}

void CSynthEngine::SetWaveNotice(std::function<void(const std::string&)> notice)
{
    std::lock_guard lock(m_openMutex);
    m_waveNotice = std::move(notice);
}

void CSynthEngine::TellWave(const std::string& text)
{
    std::unique_lock lock(m_openMutex);
    const std::function<void(const std::string&)> notice = m_waveNotice;
    lock.unlock();
    if (notice)
        notice(text);
}

bool CSynthEngine::MidiAvailable() const
{
    std::lock_guard lock(m_openMutex);
    return m_driver && m_soundFontLoaded;
}

bool CSynthEngine::AudioAvailable() const
{
    std::lock_guard lock(m_openMutex);
    return m_driver != nullptr;
}

bool CSynthEngine::ShortMessage(uint32_t message)
{
    if (!MidiAvailable())
        return false;
    return SendToFluidSynth(m_synth, message);
}

void CSynthEngine::PlayWave(std::shared_ptr<const WaveSound> sound)
{
    // Waves need only a driver; they play even if the SoundFont did not load.
    if (AudioAvailable())
        m_mixer.Play(std::move(sound));
}

void CSynthEngine::StopWave()
{
    m_mixer.Stop();
}
