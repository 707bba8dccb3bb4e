// Terminal settings a program sets on the cable's terminal, as raw termios bytes: the line coding
// made of them is always one the communications class defines.

#include "cableport/TermiosCoding.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    termios settings{};
    std::memcpy(&settings, data, size < sizeof settings ? size : sizeof settings);
    CDC_LINE_CODING coding = cableport::LineCodingOf(settings);
    if (coding.DataBits < 5 || coding.DataBits > 8 || coding.ParityType > 4 ||
        (coding.CharFormat != 0 && coding.CharFormat != 2)) {
        std::fprintf(stderr, "line coding %u bits, parity %u, stop %u\n", coding.DataBits, coding.ParityType,
                     coding.CharFormat);
        std::abort();
    }
    return 0;
}
