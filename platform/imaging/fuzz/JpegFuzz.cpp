/*
 * Hands each fuzz input to FuzzLoad with a three-byte JPEG start.
 */
#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t sig[] = "\xFF\xD8\xFF";
    return FuzzLoad(sig, 3, data, size);
}
