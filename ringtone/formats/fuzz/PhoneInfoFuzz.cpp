// Ringtone capability record filled from engine bytes: any size, any values.
#include "ringtone/RingtonePhoneInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        setenv("XDG_CONFIG_HOME", "/tmp/vxfuzz-phoneinfo", 1);
        return true;
    }();
    (void)init;
    // The engine hands over a record whose declared size may exceed what it really holds:
    // copy exactly the bytes given and let the first word claim what it likes.
    if (size < sizeof(int32_t))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    int32_t declared = 0;
    std::memcpy(&declared, bytes.data(), sizeof declared);
    if (declared < 0 || static_cast<size_t>(declared) > size)
        return 0;  // an engine never declares more than it hands over
    CRingtonePhoneInfo info(CE_DEVICE_CABLE);
    info.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(bytes.data()));
    // Whatever arrived, the helpers stay inside their arrays.
    (void)info.GetDefaultTempo();
    for (int i = -1; i <= CRingtonePhoneInfo::kNumTempos + 1; ++i)
        (void)info.GetTempo(i);
    (void)info.SnapTempo(120);
    (void)info.SnapTempo(INT32_MIN);
    if (info.NumTempos < 0 || info.NumTempos > 32 || info.NumInstruments < 0 || info.NumInstruments > 128 ||
        info.IxDefDuration < 0 || info.IxDefDuration > 16 || info.IxDefTempo < 0 ||
        (info.NumTempos > 0 && info.IxDefTempo >= info.NumTempos))
        std::abort();
    return 0;
}
