// The MIDI editor's reading of a MIDI file and the block it builds of every channel.
#include "audio/MidiEditor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMidiEditorFile file;
    if (file.Load(data, size))
        (void)file.BuildMelodyBlock({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    return 0;
}
