// A phone's format-3050 melody image into a song.
#include "NativeDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DecodeNativeImage<CFormat3050Converter>(data, size);
}
