// eMelody text into a song.
#include "MelodyTextFuzz.h"

#include "ringtone/MelodyText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzMelodyText<CEMelodyFormat>(data, size);
}
