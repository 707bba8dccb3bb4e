// The GIF writer on what the reader takes: a file that loads is written as GIF at the depth
// the first byte picks and must load back with its frames and screen; the frames written as
// the file gave them come back pixel for pixel.
#include "Codecs.h"
#include "imaging/Lead.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int kDepths[] = {1, 2, 4, 8};
    const int bits = kDepths[data[0] & 3];
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
    bytes.insert(bytes.end(), data + 1, data + size);
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    // Writing composes and indexes every frame: keep to modest screens.
    if (lead.LoadMemory(bytes, 0, 1, 0) != IMG_SUCCESS || !lead.HasBitmap() ||
        (long long)lead.GetBitmapWidth() * lead.GetBitmapHeight() * lead.GetBitmapListCount() > (1 << 18))
        return 0;
    std::vector<uint8_t> out;
    if (lead.SaveMemory(&out, FILE_GIF, bits, 0) != IMG_SUCCESS)
        __builtin_trap();
    CMyLead back;
    back.SetEnableMethodErrors(false);
    if (back.LoadMemory(out, 0, 1, 0) != IMG_SUCCESS || back.GetBitmapListCount() != lead.GetBitmapListCount() ||
        back.GetBitmapWidth() != lead.GetBitmapWidth() || back.GetBitmapHeight() != lead.GetBitmapHeight())
        __builtin_trap();
    const size_t asRead = imaging::FramesWrittenAsRead(lead.GetBitmapList(), bits);
    for (int f = 0; f < back.GetBitmapListCount(); ++f) {
        if (back.SetBitmapListIndex(f) != IMG_SUCCESS || !back.Bitmap())
            __builtin_trap();
        if (size_t(f) < asRead && lead.BitmapListItem(f)->Pixels() != back.BitmapListItem(f)->Pixels())
            __builtin_trap();
    }
    return 0;
}
