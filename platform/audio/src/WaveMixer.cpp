/*
 * Mixes one wave sound at a time into a left and a right buffer, converting its sample rate by
 * linear interpolation. Play swaps in a sound and rewinds; MixInto moves a fractional position
 * forward and asks SamplesAt for the two samples around it. These come from a full array or from a
 * sliding block of a stream. SamplesAt takes no lock itself and relies on MixInto holding it.
 */
#include "audio/WaveMixer.h"

namespace {

constexpr size_t kStreamBlock = 4096;  // samples read from a stream at a time

} // namespace

void CWaveMixer::Play(std::shared_ptr<const WaveSound> sound)
{
    std::lock_guard lock(m_mutex);
    m_sound = std::move(sound);
    m_position = 0;
    m_block.clear();
    m_block.reserve(kStreamBlock + 1);
    m_blockStart = 0;
    m_streamEnded = false;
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

bool CWaveMixer::SamplesAt(size_t k, float& at, float& next)
{
    if (!m_sound->stream) {
        const auto& s = m_sound->samples;
        if (k >= s.size())
            return false;
        at = s[k];
        next = k + 1 < s.size() ? s[k + 1] : s[k];
        return true;
    }
    // Keep the sample at k, read on until k + 1 is held or the stream ends.
    while (k + 1 >= m_blockStart + m_block.size() && !m_streamEnded) {
        // With 4096 samples held from 0 and k = 4095, 4095 are dropped and one stays, so the block
        // grows to kStreamBlock + 1, as Play reserved.
        const size_t drop = std::min(m_block.size(), k - std::min(k, m_blockStart));
        m_block.erase(m_block.begin(), m_block.begin() + std::ptrdiff_t(drop));
        m_blockStart += drop;
        const size_t held = m_block.size();
        m_block.resize(held + kStreamBlock);
        const size_t n = m_sound->stream->Read(m_block.data() + held, kStreamBlock);
        m_block.resize(held + n);
        m_streamEnded = n == 0;
    }
    if (k < m_blockStart || k >= m_blockStart + m_block.size())
        return false;
    at = m_block[k - m_blockStart];
    next = k + 1 < m_blockStart + m_block.size() ? m_block[k + 1 - m_blockStart] : at;
    return true;
}

void CWaveMixer::MixInto(float* left, float* right, int frames, int outputRate)
{
    std::lock_guard lock(m_mutex);
    if (!m_sound || outputRate <= 0)
        return;
    // A 22,050 Hz sound at 44,100 Hz output steps by 0.5.
    const double step = double(m_sound->sampleRate) / outputRate;
    for (int i = 0; i < frames; ++i) {
        const size_t k = size_t(m_position);
        float at = 0, next = 0;
        if (!SamplesAt(k, at, next)) {
            m_sound.reset();
            return;
        }
        const double frac = m_position - double(k);
        const float v = float(at + (next - at) * frac);
        left[i] += v;
        right[i] += v;
        m_position += step;
    }
}
