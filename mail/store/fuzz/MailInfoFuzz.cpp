// The carrier model table file: every carrier list ends with its catch-all model and the
// extents cover every model.
#include "mailstore/PhoneInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPhoneInfo info;
    (void)info.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* carrier : CPhoneInfo::kCarriers) {
        const int n = info.GetModelCount(carrier);
        if (n < 1 || info.GetModel(carrier, n) != nullptr || info.GetModel(carrier, -1) != nullptr)
            std::abort();
        for (int i = 0; i < n; ++i) {
            const CMailInfoItem* m = info.GetModel(carrier, i);
            if (!m || m->m_nFontCountX > info.GetMaxFontCountX() || m->m_nFontCountY > info.GetMaxFontCountY())
                std::abort();
        }
    }
    if (info.GetMinFontCountX() > info.GetMaxFontCountX() || info.GetMinFontCountY() > info.GetMaxFontCountY())
        std::abort();
    return 0;
}
