// Loop-count patch on arbitrary bytes: never reads or writes past the buffer, changes at
// most the one count byte, and reports a patch exactly when it changed that byte's place.
#include "imageeditor/GifLoopPatch.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int loop = data[0] | 0x100;  // the high byte must never be written
    std::vector<uint8_t> bytes(data + 1, data + size);
    const std::vector<uint8_t> before = bytes;
    const int rc = PatchGifLoopCount(bytes.data(), bytes.size(), loop);
    size_t changed = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != before[i]) {
            ++changed;
            if (i < 13 || i >= 1000 || bytes[i] != uint8_t(loop))
                std::abort();
        }
    if (changed > 1 || (rc == 0 && changed != 0))
        std::abort();
    return 0;
}
