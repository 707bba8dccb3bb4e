// Image capability record from bytes: the engine's declared size is trusted only as far as
// the bytes reach; counts must never index past the palette or the areas.
#include "imagephone/ImagePhoneInfo.h"

#include "engine/RecordView.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(CE_PhoneInfoBase))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const CEngineRecordView view = CEngineRecordView::OfPhoneInfoBytes(bytes.data(), bytes.size());
    const auto declared = int32_t(view.Size());
    std::memcpy(bytes.data(), &declared, 4);
    static CImagePhoneInfo info(0);  // built once: construction reads the profile
    info.FillByDefault();
    info.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(bytes.data()));
    int w = 0, h = 0;
    info.GetDisplaySize(w, h);
    (void)info.GetUsableDepth();
    for (int n = 0; n < info.NumImageAreas; ++n)
        (void)CImagePhoneInfo::PurposeText(info.ImageAreas[n].Purpose);
    return 0;
}
