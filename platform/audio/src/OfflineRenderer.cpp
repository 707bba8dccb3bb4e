/*
 * Renders MIDI messages and wave sounds into two growing float buffers instead of a sound device.
 * Messages and sounds take effect where the buffers end, so a caller renders up to an event's
 * time, sends the event, then renders on. For a new stretch the synthesizer writes first and the
 * wave mixer adds its sound on top.
 */
#include "audio/OfflineRenderer.h"

#include "audio/SynthEngine.h"

#include <fluidsynth.h>

#include <stdexcept>

COfflineRenderer::COfflineRenderer(int sampleRate, const std::string& soundFont) : m_rate(sampleRate)
{
    m_settings = new_fluid_settings();
    if (!m_settings)
        throw std::runtime_error("cannot create synthesizer settings");
    fluid_settings_setnum(m_settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(m_settings, "synth.gain", 0.5);
    m_synth = new_fluid_synth(m_settings);
    const std::string sf = soundFont.empty() ? CSynthEngine::SoundFontPath() : soundFont;
    if (!m_synth || fluid_synth_sfload(m_synth, sf.c_str(), 1) == FLUID_FAILED) {
        // The destructor does not run when a constructor throws, so both handles are freed here.
        if (m_synth)
            delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
        throw std::runtime_error("cannot load SoundFont " + sf);
    }
}

COfflineRenderer::~COfflineRenderer()
{
    delete_fluid_synth(m_synth);
    delete_fluid_settings(m_settings);
}

bool COfflineRenderer::ShortMessage(uint32_t message)
{
    SendToFluidSynth(m_synth, message);
    return true;
}

void COfflineRenderer::PlayWave(std::shared_ptr<const WaveSound> sound)
{
    m_mixer.Play(std::move(sound));
}

void COfflineRenderer::StopWave()
{
    m_mixer.Stop();
}

void COfflineRenderer::RenderUntil(int64_t ms)
{
    // An absolute time, not a length: 500 ms at 44,100 Hz means 22,050 frames in total.
    const size_t target = size_t(ms * m_rate / 1000);
    if (target <= m_left.size())
        return;
    const size_t from = m_left.size();
    const int frames = int(target - from);
    m_left.resize(target, 0.0f);
    m_right.resize(target, 0.0f);
    float* out[2] = {m_left.data() + from, m_right.data() + from};
    // Reverb and chorus share the dry buffers; FluidSynth adds to them, hence the zero fill.
    float* fx[4] = {out[0], out[1], out[0], out[1]};
    fluid_synth_process(m_synth, frames, 4, fx, 2, out);
    m_mixer.MixInto(out[0], out[1], frames, m_rate);
}
