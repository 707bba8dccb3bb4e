#pragma once
// Decodes a native melody image with a record of a few tempos; every note of the song must be
// one the song file can hold.

#include "ringtone/NativeMelodyConverters.h"
#include "ringtone/RingtonePhoneInfo.h"
#include "ringtone/Song.h"

#include <cstdint>
#include <cstdlib>
#include <span>

template <class Converter>
int DecodeNativeImage(const uint8_t* data, size_t size)
{
    static CRingtonePhoneInfo* info = [] {
        auto* r = new CRingtonePhoneInfo(CE_DEVICE_CABLE);
        r->NumTempos = 4;
        for (int i = 0; i < 4; ++i)
            r->TempoList[i] = 60 + 30 * i;
        r->TrackVolYN = 1;
        return r;
    }();
    Converter converter(info);
    const CSong& song = converter.Decode(std::span<const uint8_t>(data, size));
    for (int t = 0; t < song.GetSize(); ++t)
        if (!song.GetAt(t)->IsStorable())
            std::abort();
    return 0;
}
