// Old ringtone file (".vrt") into a song.
#include "ringtone/OlderFiles.h"

#include "core/File.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file(std::vector<uint8_t>(data, data + size));
    COldRingtoneFileReader reader(file);
    // A refused file always says why.
    if ((reader.Read() == nullptr) == reader.GetError().empty())
        __builtin_trap();
    return 0;
}
