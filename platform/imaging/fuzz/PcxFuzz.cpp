/*
 * Hands each fuzz input to FuzzLoad with four leading PCX bytes.
 */
#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t sig[] = "\x0A\x05\x01\x08";
    return FuzzLoad(sig, 4, data, size);
}
