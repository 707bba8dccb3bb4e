#pragma once
// Brings a pitch read from outside into the song's range by whole octaves.

#include "ringtone/Note.h"

#include <cstdint>

// Into 28..96 by whole octaves: below 28 up by (39 - pitch) div 12 octaves, above 96 down by
// (pitch - 85) div 12; pitches inside the range are kept. 64-bit so no input can overflow.
inline int32_t FoldPitchByOctaves(int64_t pitch)
{
    if (pitch < CNote::kMinPitch)
        pitch += 12 * ((CNote::kMinPitch + 11 - pitch) / 12);
    else if (pitch > CNote::kMaxPitch)
        pitch -= 12 * ((pitch - CNote::kMaxPitch + 11) / 12);
    return int32_t(pitch);
}
