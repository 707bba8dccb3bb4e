#include "audio/WaveMixer.h"

void CWaveMixer::Play(std::shared_ptr<const WaveSound> sound)
{
    std::lock_guard lock(m_mutex);
    m_sound = std::move(sound);
    m_position = 0;
}

void CWaveMixer::Stop()
{
    std::lock_guard lock(m_mutex);
    m_sound.reset();
}

bool CWaveMixer::IsSounding() const
{
    std::lock_guard lock(m_mutex);
    return m_sound != nullptr;
}

void CWaveMixer::MixInto(float* left, float* right, int frames, int outputRate)
{
    std::lock_guard lock(m_mutex);
    if (!m_sound || outputRate <= 0)
        return;
    const auto& s = m_sound->samples;
    const double step = double(m_sound->sampleRate) / outputRate;
    const double last = double(s.size()) - 1;
    for (int i = 0; i < frames; ++i) {
        if (m_position > last) {
            m_sound.reset();
            return;
        }
        const size_t k = size_t(m_position);
        const double frac = m_position - double(k);
        const float next = k + 1 < s.size() ? s[k + 1] : s[k];
        const float v = float(s[k] + (next - s[k]) * frac);
        left[i] += v;
        right[i] += v;
        m_position += step;
    }
}
