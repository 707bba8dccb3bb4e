// The WAVE reader on arbitrary file bytes: open, read the data chunk, encode.
#include "ringtone/smaf/WaveReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Writes the input to a temporary file, opens it with the WAVE reader and checks the sizes
// reported. The process id in the name keeps parallel runs apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/vx_fuzz_wave_" + std::to_string(getpid()) + ".wav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CWaveReader reader;
    if (reader.Open(path)) {
        const uint32_t dataSize = reader.GetDataChunk().size;
        if (dataSize > size)
            abort();
        CAdpcmSlot slot;
        // Four data bytes become one encoded byte, rounded up: 5 bytes give (5 + 3) / 4 = 2.
        if (reader.EncodeToSlot(2, 0, "ADP98", slot) && slot.bytes.size() != (dataSize + 3) / 4)
            abort();
    }
    std::remove(path.c_str());
    return 0;
}
