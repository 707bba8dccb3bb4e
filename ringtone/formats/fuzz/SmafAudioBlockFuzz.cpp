// The audio part's reading of an arbitrary ADPCM block, for a fixed MIDI file that plays
// program 2, notes 0, 1 and 5 on the drum channel.
#include "ringtone/smaf/SmafAudioPart.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Division 125: one tick per 4 ms unit.
const uint8_t kAudioFuzzMidi[] = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 125, 'M', 'T', 'r', 'k', 0, 0, 0, 27,
    0x00, 0xC9, 0x02, 0x00, 0x99, 0x00, 0x64, 0x0A, 0x89, 0x00, 0x00, 0x05, 0x99, 0x01, 0x64,
    0x0A, 0x89, 0x01, 0x00, 0x05, 0x99, 0x05, 0x64, 0x0A, 0x89, 0x05, 0x00,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSmafAudioPart part;
    if (!part.HasAudioNotes(kAudioFuzzMidi, sizeof kAudioFuzzMidi))
        abort();
    const bool ok = part.Build({data, size});
    if (ok != part.GetErrorText().empty())
        abort();
    // Each wave is a copy of one chunk of the block; two entries may name the same chunk.
    for (const auto& w : part.GetWaves())
        if (w.bytes.size() > size)
            abort();
    return 0;
}
