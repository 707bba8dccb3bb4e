// RTTTL text into a song.
#include "ringtone/Rtttl.h"

#include "core/File.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file(std::vector<uint8_t>(data, data + size));
    CRtttlFileReader reader(file);
    // A refused text always says why.
    if ((reader.Read() == nullptr) == reader.GetError().empty())
        __builtin_trap();
    return 0;
}
