// The simulated phone's mail box reader (its store files and the shipped sample boxes): any
// bytes parse or raise an archive exception; what parses writes bytes that parse to the same.
#include "engine/SimMailBox.h"

#include "core/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<SimMail> mails;
    try {
        mails = ParseSimMailBox(data, size);
    } catch (const CArchiveException&) {
        return 0;
    }
    const std::vector<uint8_t> bytes = SimMailBoxBytes(mails);
    if (SimMailBoxBytes(ParseSimMailBox(bytes.data(), bytes.size())) != bytes)  // must not throw
        __builtin_trap();
    return 0;
}
