// Arbitrary bytes as an audio-track WAVE image.
#include "audio/WaveSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        DecodeWave(data, size);
    } catch (const CWaveFormatError&) {
    }
    return 0;
}
