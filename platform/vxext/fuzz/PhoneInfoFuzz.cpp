// Capability records as an engine hands them over: head, plain values, arrays and items.
#include "vxext/PhoneInfoBase.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class CFuzzPhoneInfo : public CPhoneInfoBase {
public:
    CFuzzPhoneInfo() : CPhoneInfoBase(CE_DEVICE_CABLE) { Sound.SetDispFormat("Alarm %d"); }
    int FillByCommEng(const CE_PhoneInfoBase* info) override {
        if (!CPhoneInfoBase::FillByCommEng(info))
            return 0;
        CEngineRecordView rec = EngineView(info);
        rec.ReadInt32(36, Count);
        // A count from the engine indexes an array: clamp it.
        int n = Count < 0 ? 0 : Count > 16 ? 16 : Count;
        rec.ReadInt32s(40, Values, static_cast<size_t>(n));
        size_t at = Sound.FillByCommEng(rec, 104);
        at = Title.FillByCommEng(rec, at);
        at = Record.FillByCommEng(rec, at);
        Name = rec.ReadText(at, 64);
        return 1;
    }
    int Count = 0;
    int Values[16] = {};
    CItemInt Sound;
    CItemStr Title;
    CRecStd Record;
    std::string Name;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("XDG_CONFIG_HOME", "/tmp/vx-fuzz-phoneinfo", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CFuzzPhoneInfo info;
    // The engine's block is exactly as large as the bytes; a declared size above that is
    // cut to it (a pointer carries no length of its own).
    std::vector<uint8_t> block(data, data + size);
    if (size >= 4) {
        int32_t declared = 0;
        std::memcpy(&declared, block.data(), 4);
        if (declared > static_cast<int32_t>(size)) {
            declared = static_cast<int32_t>(size);
            std::memcpy(block.data(), &declared, 4);
        }
        info.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(block.data()));
    }
    CEngineRecordView raw = CEngineRecordView::OfPhoneInfoBytes(data, size);
    int v[8];
    raw.ReadInt32s(size / 2, v, 8);
    (void)raw.ReadText(size / 3, size);
    return 0;
}
