#pragma once
// One WAVE voice mixed into an output stream: a new sound cuts the one playing,
// Stop silences it. Resampled by linear interpolation to the output rate. A sound with a
// stream is read a block at a time as it plays.
// Play/Stop come from any thread; MixInto runs on the audio thread.

#include "audio/WaveSound.h"

#include <memory>
#include <mutex>

class CWaveMixer {
public:
    void Play(std::shared_ptr<const WaveSound> sound);
    void Stop();
    bool IsSounding() const;
    // Adds the voice to both buffers (frames samples each) at outputRate.
    void MixInto(float* left, float* right, int frames, int outputRate);

private:
    // The samples at k and k + 1 of the playing sound; false when k is past its end.
    bool SamplesAt(size_t k, float& at, float& next);

    mutable std::mutex m_mutex;
    std::shared_ptr<const WaveSound> m_sound;  // guarded by m_mutex
    double m_position = 0;                      // in source frames, guarded by m_mutex
    // A stream's samples from m_blockStart on (a block and the sample before it), and whether
    // it has ended; guarded by m_mutex.
    std::vector<float> m_block;
    size_t m_blockStart = 0;
    bool m_streamEnded = false;
};
