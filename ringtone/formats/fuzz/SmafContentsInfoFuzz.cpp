// SMAF contents info: parse arbitrary bytes, write the result and parse that again.
#include "ringtone/smaf/SmafContentsInfo.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSmafContentsInfo info;
    if (!info.Parse(data, size))
        return 0;
    std::vector<uint8_t> out(info.GetWriteSize() + 20);
    const size_t n = info.Write(out);
    if (n == 0 || n > info.GetWriteSize())
        abort();
    CSmafContentsInfo again;
    if (!again.Parse(out.data(), n))
        abort();
    return 0;
}
