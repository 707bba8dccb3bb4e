/*
 * Fuzz entry point handing each input to FuzzLoad with the GIF89a signature.
 */
#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t sig[] = "GIF89a";
    return FuzzLoad(sig, 6, data, size);
}
