// The MP3 editor's frame reading: any bytes load, cut and decode without a fault.
#include "audio/Mp3Frames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMp3Frames frames;
    if (!frames.Load(data, size))
        return 0;
    const double length = frames.DurationSeconds();
    (void)frames.Cut(length / 4, length / 2);
    (void)frames.Cut(0, length + 1);
    (void)frames.Decode(0, frames.FrameSeconds() * 2);
    return 0;
}
