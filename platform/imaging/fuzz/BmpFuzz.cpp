/*
 * Fuzzes the BMP reader by passing the signature "BM" to the shared body.
 */
#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t sig[] = "BM";
    return FuzzLoad(sig, 2, data, size);
}
