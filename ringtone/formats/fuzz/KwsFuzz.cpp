// KWS file bytes into a song.
#include "ringtone/KwsFormat.h"

#include "core/File.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file(std::vector<uint8_t>(data, data + size));
    CKwsFormat format;
    format.Reset("fuzz.kws");
    // A refused file always says why.
    if ((format.Read(file) == nullptr) == format.GetError().empty())
        __builtin_trap();
    return 0;
}
