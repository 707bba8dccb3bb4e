// iMelody text into a song.
#include "ringtone/MelodyText.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIMelodyFormat format;
    // A refused text always says why.
    if ((format.Read(std::string_view(reinterpret_cast<const char*>(data), size)) == nullptr) ==
        format.GetError().empty())
        __builtin_trap();
    return 0;
}
