// A phone's format-3010 melody image into a song.
#include "NativeDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DecodeNativeImage<CFormat3010Converter>(data, size);
}
