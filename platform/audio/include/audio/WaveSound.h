#pragma once
// Decoded WAVE audio: RIFF "WAVE" images with PCM (8/16/24/32-bit), 32-bit float,
// A-law or mu-law data, any rate, one or more channels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class CWaveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sound decoded as it is played (an MP3 span). Read fills up to count mono samples (-1..1) and
// returns how many, 0 at the end; it runs on the audio thread, under the mixer's lock.
class IWaveStream {
public:
    virtual ~IWaveStream() = default;
    virtual size_t Read(float* out, size_t count) = 0;
};

struct WaveSound {
    int sampleRate = 0;           // frames per second
    std::vector<float> samples;   // mono, -1..1 (channels are averaged)
    // When set, played instead of samples, a block at a time.
    std::shared_ptr<IWaveStream> stream;

    double DurationSeconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0; }
};

// Throws CWaveFormatError for anything that is not a complete, supported WAVE image.
WaveSound DecodeWave(const uint8_t* data, size_t size);
inline WaveSound DecodeWave(const std::vector<uint8_t>& bytes) { return DecodeWave(bytes.data(), bytes.size()); }

// Builds a 16-bit mono PCM WAVE image (used by tests and by the prompts the programs record).
std::vector<uint8_t> EncodeWavePcm16(const std::vector<float>& mono, int sampleRate);
