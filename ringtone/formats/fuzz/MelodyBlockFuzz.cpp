// The MIDI editor's melody block into a song.
#include "ringtone/MidiEditorImport.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CScoreEditor editor;
    bool overflow = false;
    (void)CMidiEditorImport::ReadBlock(editor, std::span<const uint8_t>(data, size), "t", overflow);
    return 0;
}
