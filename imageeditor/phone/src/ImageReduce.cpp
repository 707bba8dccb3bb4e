// Fitting an image's colours to the phone: its palette or default palette at the screen's
// depth, then the requested depth.
#include "imagephone/ImagePhone.h"

#include "imaging/Lead.h"

#include <algorithm>

namespace {

// Puts the phone's palette (0x00BBGGRR entries) or the default palette of the depth into
// the control's user palette.
void UsePhonePalette(CMyLead& lead, const CImagePhoneInfo& info, int depth)
{
    if (info.NumPalEntries > 0) {
        std::vector<COLORREF> entries(info.UserPalette, info.UserPalette + info.NumPalEntries);
        lead.SetUserPaletteEntries(info.NumPalEntries, entries.data());
    } else {
        lead.SetDefaultPalette(depth);
    }
}

}  // namespace

bool CImagePhone::ReduceColorsFor(const CImagePhoneInfo& info, CMyLead& lead, bool dither, int d)
{
    const int D = info.BitsPixelDisplay;
    const int dith = dither ? 1 : 0;
    if (d == 0)
        d = info.BitsPixelImage;
    d = std::min(d, D);
    lead.SetEnableMethodErrors(false);
    // Every step must succeed: a refused one (frames too large together) is a refused
    // reduction, its reason left in the control's error text.
    bool ok = true;
    auto step = [&ok](short rc) { ok = ok && rc == IMG_SUCCESS; };
    if (d < 4 && info.NumPalEntries <= 0) {
        step(lead.ColorResList(d, CRP_FIXEDPALETTE, dith, 0));
    } else if (d == D) {
        if (d <= 8) {
            UsePhonePalette(lead, info, D);
            step(lead.ColorResList(d, CRP_USERPALETTE, dith, 0));
        } else if (d < 24) {
            if (!dither && d != 12)
                step(lead.ColorResList(d, CRP_FIXEDPALETTE, 0, 0));
            else
                ok = ok && ReduceColorsByFrames(lead, dither, d);
        }
    } else {
        if (D <= 8) {
            UsePhonePalette(lead, info, D);
            step(lead.ColorResList(D, CRP_USERPALETTE, dith, 0));
        } else if (D < 24) {
            ok = ok && ReduceColorsByFrames(lead, dither, D);
        }
        if (D < 24)
            step(lead.ColorResList(24, CRP_TO24, 0, 0));
        if (d > 8 && d != 16 && d != 24 && d != 32)
            ok = ok && ReduceColorsByFrames(lead, dither, d);
        else
            step(lead.ColorResList(d, CRP_OPTIMIZEDPALETTE, dith, 0));
    }
    lead.SetEnableMethodErrors(true);
    return ok;
}

bool CImagePhone::ReduceColors(CMyLead& lead, bool dither, int depth)
{
    const CImagePhoneInfo* info = GetCurImageInfo();
    return info && ReduceColorsFor(*info, lead, dither, depth);
}

bool CImagePhone::ReduceColorsByFrames(CMyLead& lead, bool dither, int depth)
{
    if (lead.CheckWholeFrames() != IMG_SUCCESS)
        return false;
    const int current = lead.GetBitmapListIndex();
    CMyLead work;
    for (int i = 0; i < lead.GetBitmapListCount(); ++i) {
        lead.SetBitmapListIndex(i);
        std::unique_ptr<CDib> dib = lead.CreateDibObj();
        if (!dib)
            return false;  // the frames stay as they are
        dib->DecreaseUsedColor(depth, dither ? 1 : 0);
        work.InsertBitmapListItem(i, dib->Bitmap(), lead.GetBitmapListItemDelay(i));
    }
    lead.SetBitmapList(work.GetBitmapList());
    lead.SetBitmapListIndex(current);
    return true;
}
