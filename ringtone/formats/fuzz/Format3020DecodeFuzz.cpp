// A phone's format-3020 melody image into a song.
#include "NativeDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DecodeNativeImage<CFormat3020Converter>(data, size);
}
