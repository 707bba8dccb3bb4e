// RTTTL text into a song.
#include "MelodyTextFuzz.h"

#include "core/File.h"
#include "ringtone/Rtttl.h"

#include <cstdint>
#include <vector>

// Copies the input into a memory file, reads it as RTTTL and passes song, error and title fold to
// CheckMelodyRead together.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file(std::vector<uint8_t>(data, data + size));
    CRtttlFileReader reader(file);
    const CSong* song = reader.Read();
    CheckMelodyRead(song, reader.GetError(), reader.GetTitleFold());
    return 0;
}
