// "RingtoneInfo.dat" lookups on arbitrary text.
#include "ringtone/RingtoneInfoFile.h"

#include <cstdint>
#include <string>
#include <string_view>

// Searches the input as text, viewed in place without a terminator, for four fixed keys including
// an empty one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"Nokia_3310", "ID", "", "A"})
        (void)CRingtoneInfoFile::FindInText(text, key);
    return 0;
}
