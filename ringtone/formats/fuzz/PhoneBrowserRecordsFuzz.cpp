// Browser records as an engine might fill them: the input fills the buffers byte for byte,
// its first bytes give the counts the engine reports.
#include "ringtone/PhoneBrowserRecords.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Hands input bytes to the record readers as if an engine had filled their buffers. Byte 0 modulo
// 4 picks the readers, bytes 1 to 8 hold two reported counts, and Fill copies the rest over a
// full-size array, cutting input that is longer and leaving the array's tail as constructed when
// it is shorter.
template <class T>
void Fill(std::vector<T>& buffer, const uint8_t* data, size_t size) {
    std::memcpy(static_cast<void*>(buffer.data()), data, std::min(size, buffer.size() * sizeof(T)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9)
        return 0;
    int32_t counts[2];
    // The counts go on unclamped, so they can be negative or exceed the array; memcpy also copes
    // with data + 1 being unaligned.
    std::memcpy(counts, data + 1, sizeof counts);
    const uint8_t* rest = data + 9;
    const size_t restSize = size - 9;
    switch (data[0] % 4) {
    case 0: {
        std::vector<CE_WuFolder> folders(CE_WU_MAX_FOLDERS);
        Fill(folders, rest, restSize);
        (void)TakeFolderRecords(folders, counts[0]);
        std::vector<CE_WuFileEntry> files(CE_WU_MAX_FILES);
        Fill(files, rest, restSize);
        TakeFileEntries(files, counts[1]);
        break;
    }
    case 1: {
        std::vector<CE_CmRingtoneEntry> entries(CE_CM_MAX_RINGTONES);
        Fill(entries, rest, restSize);
        TakeRingtoneEntries(entries, counts[0]);
        for (const CE_CmRingtoneEntry& e : entries) {
            std::span<const uint8_t> bytes;
            (void)RingtoneEntryBytes(e, bytes);
        }
        break;
    }
    case 2: {
        std::vector<CE_CmRingtoneCategory> categories(CE_CM_MAX_CATEGORIES);
        Fill(categories, rest, restSize);
        TakeRingtoneCategories(categories, counts[0]);
        break;
    }
    // Built by length, the name can contain zero bytes, and a 9-byte input makes it empty.
    default:
        (void)SafeLocalFileName(std::string(reinterpret_cast<const char*>(rest), restSize));
        break;
    }
    return 0;
}
