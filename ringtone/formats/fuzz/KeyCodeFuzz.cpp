// Key-press records and texts as the engine hands them over: the first byte picks which.
#include "ringtone/KeyCodeRecord.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);  // exact size: reads past it are caught
    if (data[0] & 1) {
        CE_PhoneFormatData text{};
        text.nKind = 1;
        text.pData = bytes.data();
        text.nCount = int32_t(bytes.size());
        std::string out;
        (void)ReceiveKeyCodeText(&text, out);
    } else {
        MelodyRecord record{};
        record.nFormat = kKeyCodeFormat;
        record.nDataSize = int32_t(bytes.size());
        record.pData = bytes.data();
        CNoteArray notes;
        (void)KeyCodeRecordToNotes(&record, notes);
    }
    return 0;
}
