#pragma once
// Shared body of the reader fuzz targets: the input follows the format's signature and
// goes through LoadMemory; any outcome but a crash, a leak or a sanitizer report is fine.

#include "imaging/Lead.h"

#include <cstring>
#include <vector>

inline int FuzzLoad(const uint8_t* sig, size_t sigLen, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(sig, sig + sigLen);
    bytes.insert(bytes.end(), data, data + size);
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    // A GIF's screen costs nothing to declare; the work after loading stays on modest ones.
    if (lead.LoadMemory(bytes, 0, 1, 0) == IMG_SUCCESS && lead.HasBitmap() &&
        (long long)lead.GetBitmapWidth() * lead.GetBitmapHeight() <= (1 << 20)) {
        // What was read must also be writable.
        std::vector<uint8_t> out;
        lead.SaveMemory(&out, FILE_PNG, 0, 0);
        // Frames of a file are composed when shown: every one.
        for (int f = 1; f < lead.GetBitmapListCount(); ++f)
            if (lead.SetBitmapListIndex(f) != IMG_SUCCESS || !lead.Bitmap())
                __builtin_trap();
    }
    return 0;
}
