// ConvertSmfToSmaf on arbitrary MIDI bytes: an odd first byte adds a fixed ADPCM block with
// waves for program 2, notes 0..2; the rest is the MIDI file.
#include "ringtone/smaf/SmfToSmafConverter.h"
#include "ringtone/smaf/SmafVoiceData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the whole MIDI-to-SMAF conversion and aborts when its result, error text, output size and
// file header disagree. The block built here once is reused for every input; bit 0 of the first
// byte decides whether the converter gets it or a null pointer with size 0. Each format entry
// shares its id, 98 to 100, with one wave chunk.
std::vector<uint8_t> WholeFuzzBlock()
{
    std::vector<uint8_t> fmt, was;
    for (uint8_t note = 0; note < 3; ++note) {
        const uint8_t id = uint8_t(98 + note);
        const uint8_t entry[24] = {0, id, 'A', 'D', 'P', '9', uint8_t('8' + note), 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 2, note, 4, 0, 0x1F, 0x40};
        fmt.insert(fmt.end(), entry, entry + 24);
        const uint8_t head[8] = {'W', 'A', 0, id, 0, 0, 0, 4};
        was.insert(was.end(), head, head + 8);
        was.insert(was.end(), {0x77, 0x0F, 0x12, note});
    }
    // Sizes leave out their own 8-byte header: 72 format bytes and 36 wave bytes give 8 + 72 + 36
    // = 116, which still fits the single low byte.
    std::vector<uint8_t> b = {'A', 'D', 'P', ' ', 0, 0, 0, uint8_t(8 + fmt.size() + was.size()),
                              'F', 'M', 'T', ' ', 0, 0, 0, uint8_t(fmt.size())};
    b.insert(b.end(), fmt.begin(), fmt.end());
    b.insert(b.end(), was.begin(), was.end());
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> block = WholeFuzzBlock();
    static const auto voices = smaf::FindResource(smaf::kVoiceDataType, smaf::kVoiceDataId);
    if (size == 0 || voices.empty())
        return 0;
    const bool withBlock = data[0] & 1;
    const uint8_t* midi = data + 1;
    const size_t midiLen = size - 1;
    std::vector<uint8_t> out(block.size() + 10 * midiLen + 64);
    // Passed in as the buffer's capacity and read back as the length written, which must be 0
    // after a failure.
    size_t outSize = out.size();
    std::string error;
    const bool ok = ConvertSmfToSmaf(midi, midiLen, out.data(), &outSize, voices.data(),
                                     voices.size(), withBlock ? block.data() : nullptr,
                                     withBlock ? block.size() : 0, &error);
    if (ok != error.empty() || (ok ? outSize < 16 || outSize > out.size() : outSize != 0))
        abort();
    if (ok) {
        // Big-endian size without the 8-byte header, so 16 output bytes must declare 8.
        const uint32_t declared = uint32_t(out[4]) << 24 | out[5] << 16 | out[6] << 8 | out[7];
        if (std::memcmp(out.data(), "MMMD", 4) != 0 || declared != outSize - 8)
            abort();
    }
    return 0;
}
