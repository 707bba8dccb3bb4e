/*
 * Hands each fuzz input to FuzzLoad with the PNG signature.
 */
#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The array holds nine bytes; the length 8 omits the terminating zero.
    static const uint8_t sig[] = "\x89PNG\r\n\x1A\n";
    return FuzzLoad(sig, 8, data, size);
}
