// The phone-book server protocol's frame reader: any bytes are read without a crash, and a
// frame it accepts encodes back to the same bytes.
#include "mailtools/PhoneBookDriver.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    while (!bytes.empty()) {
        mailtools::PbFrame frame;
        size_t used = 0;
        if (mailtools::ParsePbFrame(bytes, frame, &used) != mailtools::PbParse::Complete)
            break;
        if (mailtools::EncodePbFrame(frame) != bytes.substr(0, used))
            std::abort();
        bytes.remove_prefix(used);
    }
    return 0;
}
