/*
 * Keeps one phone's image capabilities and fills them from one of four sources: fixed defaults,
 * the profile, the engine's record or a model list entry. Loading and saving walk the same ForEach
 * helpers, so key names and order cannot drift apart. Because the counts serve as loop bounds over
 * fixed arrays, ClampCounts runs after they are read from the profile or the engine. The query
 * methods at the end only derive depths, sizes and texts from the stored fields.
 */
#include "imagephone/ImagePhoneInfo.h"

#include "vxext/PhoneSpecList.h"

#include <algorithm>
#include <cstdio>

// Defaults come first because loading can stop early when the base class has nothing to load, and
// the fields must hold usable values then.
CImagePhoneInfo::CImagePhoneInfo(int nDeviceType) : CPhoneInfoBase(nDeviceType)
{
    FillByDefault();
    LoadProfileSettings();
}

int CImagePhoneInfo::FillByDefault()
{
    CPhoneInfoBase::FillByDefault();
    CanGet = CanSet = CanErase = 0;
    ImageFormats = 0;
    Animation = 0;
    BitsPixelDisplay = BitsPixelImage = 24;
    NumPalEntries = 0;
    std::fill(std::begin(UserPalette), std::end(UserPalette), 0);
    DispWidth = DispHeight = MaxWidth = MaxHeight = 200;
    MaxImages = 0;
    NumImageAreas = 1;
    std::fill(std::begin(ImageAreas), std::end(ImageAreas), ImageArea{});
    MaxFileNameLen = 0;
    MaxFileSize = 0;
    return 0;
}

// Counts index the palette and area arrays: whatever the profile or engine said, they stay
// within the arrays.
void CImagePhoneInfo::ClampCounts()
{
    NumPalEntries = ClampCount(NumPalEntries, kMaxPalEntries);
    NumImageAreas = ClampCount(NumImageAreas, kMaxImageAreas);
}

namespace {

// Calls visit(value, name) for the scalar fields before the areas, in profile order.
template <class Info, class V>
void ForEachImageHeadValue(Info& i, V&& visit)
{
    visit(i.CanGet, "CanGet");
    visit(i.CanSet, "CanSet");
    visit(i.CanErase, "CanErase");
    visit(i.ImageFormats, "ImageFormats");
    visit(i.Animation, "Animation");
    visit(i.BitsPixelDisplay, "BitsPixelDisplay");
    visit(i.BitsPixelImage, "BitsPixelImage");
    visit(i.NumPalEntries, "NumPalEntries");
}

// Kept apart from the head values because the palette array is loaded and saved between the two
// groups.
template <class Info, class V>
void ForEachImageSizeValue(Info& i, V&& visit)
{
    visit(i.DispWidth, "DispWidth");
    visit(i.DispHeight, "DispHeight");
    visit(i.MaxWidth, "MaxWidth");
    visit(i.MaxHeight, "MaxHeight");
    visit(i.MaxImages, "MaxImages");
    visit(i.NumImageAreas, "NumImageAreas");
}

// Area numbers in the profile start at 1, so the callers pass n + 1: the first area's number is
// stored as "ImgArea1\AreaNo".
template <class Area, class V>
void ForEachImageAreaValue(int n, Area& a, V&& visit)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "ImgArea%d\\", n);
    const std::string p = prefix;
    visit(a.AreaNo, p + "AreaNo");
    visit(a.RecomWidth, p + "RecomWidth");
    visit(a.RecomHeight, p + "RecomHeight");
    visit(a.Purpose, p + "Purpose");
    visit(a.Animation, p + "Animation");
}

} // namespace

int CImagePhoneInfo::LoadProfileSettings()
{
    if (!CPhoneInfoBase::LoadProfileSettings())
        return 0;
    auto load = [this](int& v, const std::string& name) { LoadProfileValue(name, v); };
    ForEachImageHeadValue(*this, load);
    LoadProfileValue("UserPalette", UserPalette, kMaxPalEntries);
    ForEachImageSizeValue(*this, load);
    // Every slot is read, not just NumImageAreas of them, since the count is clamped only after
    // the loop.
    for (int n = 0; n < kMaxImageAreas; ++n)
        ForEachImageAreaValue(n + 1, ImageAreas[n], load);
    load(MaxFileNameLen, "MaxFileNameLen");
    load(MaxFileSize, "MaxFileSize");
    ClampCounts();
    return 1;
}

int CImagePhoneInfo::SaveProfileSettings()
{
    CPhoneInfoBase::SaveProfileSettings();
    auto save = [this](int& v, const std::string& name) { SaveProfileValue(name, v); };
    ForEachImageHeadValue(*this, save);
    SaveProfileValue("UserPalette", UserPalette, kMaxPalEntries);
    ForEachImageSizeValue(*this, save);
    // All slots are written, used or not, which mirrors the loop in LoadProfileSettings.
    for (int n = 0; n < kMaxImageAreas; ++n)
        ForEachImageAreaValue(n + 1, ImageAreas[n], save);
    save(MaxFileNameLen, "MaxFileNameLen");
    save(MaxFileSize, "MaxFileSize");
    return 1;
}

// Copies the engine's record field by field and then derives the format flags and image depth from
// its format bits. Returns 0 with the image fields untouched when the base class rejects the
// record.
int CImagePhoneInfo::FillByCommEng(const CE_PhoneInfoBase* info)
{
    if (!CPhoneInfoBase::FillByCommEng(info))
        return 0;
    const CEngineRecordView rec = EngineView(info);
    rec.ReadInt32(CE_WU_CAN_GET, CanGet);
    rec.ReadInt32(CE_WU_CAN_SET, CanSet);
    rec.ReadInt32(CE_WU_CAN_ERASE, CanErase);
    rec.ReadInt32(CE_WU_BITS_PIXEL_DISPLAY, BitsPixelDisplay);
    rec.ReadInt32(CE_WU_NUM_PAL_ENTRIES, NumPalEntries);
    // Must come before the loop: the count is the engine's and indexes UserPalette.
    ClampCounts();
    for (int n = 0; n < NumPalEntries; ++n) {
        uint8_t rgb[3];
        if (!rec.ReadBytes(CE_WU_PALETTE + 3 * size_t(n), rgb, 3))
            break;
        // Red goes into the lowest byte, as in a COLORREF: the bytes 0x10, 0x20, 0x30 become
        // 0x00302010.
        UserPalette[n] = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    }
    rec.ReadInt32(CE_WU_DISP_WIDTH, DispWidth);
    rec.ReadInt32(CE_WU_DISP_HEIGHT, DispHeight);
    rec.ReadInt32(CE_WU_MAX_WIDTH, MaxWidth);
    rec.ReadInt32(CE_WU_MAX_HEIGHT, MaxHeight);
    rec.ReadInt32(CE_WU_MAX_IMAGES, MaxImages);
    rec.ReadInt32(CE_WU_NUM_IMAGE_AREAS, NumImageAreas);
    // The area count has only now been read, so it needs its own clamping before it indexes
    // ImageAreas.
    ClampCounts();
    for (int n = 0; n < NumImageAreas; ++n) {
        int v[5];
        if (rec.ReadInt32s(CE_WU_IMAGE_AREAS + sizeof(CE_WuImageArea) * size_t(n), v, 5) != 5)
            break;
        // The five integers are assigned by position, so the member order of ImageArea has to
        // match the record: number, width, height, animation, purpose.
        ImageAreas[n] = ImageArea{v[0], v[1], v[2], v[3], v[4]};
    }
    rec.ReadInt32(CE_WU_MAX_FILE_NAME_LEN, MaxFileNameLen);
    rec.ReadInt32(CE_WU_MAX_FILE_SIZE, MaxFileSize);

    int flags = 0;
    rec.ReadInt32(CE_WU_FORMATS, flags);
    Animation = (flags & CE_WU_FMT_ANIM_GIF) ? 1 : 0;
    // Later rules override the image depth of earlier ones.
    ImageFormats = 0;
    // Raw data follows the screen's depth. With a 16-bit screen, raw plus GIF gives 16 and then 8;
    // adding PNG ends at 24.
    if (flags & CE_WU_FMT_RAW) {
        ImageFormats |= FMT_RAW;
        BitsPixelImage = BitsPixelDisplay;
    }
    if (flags & (CE_WU_FMT_GIF | CE_WU_FMT_ANIM_GIF)) {
        ImageFormats |= FMT_GIF;
        BitsPixelImage = 8;
    }
    if (flags & CE_WU_FMT_PNG) {
        ImageFormats |= FMT_PNG;
        BitsPixelImage = 24;
    }
    if (flags & CE_WU_FMT_JPEG) {
        ImageFormats |= FMT_JPEG;
        BitsPixelImage = 24;
    }
    if (flags & CE_WU_FMT_BMP) {
        ImageFormats |= FMT_BMP;
        BitsPixelImage = 24;
    }
    return 1;
}

// Starts from the defaults even when it fails, so values from an earlier fill do not survive.
// CanGet and CanErase stay 0, as a model entry only enables sending.
bool CImagePhoneInfo::FillBySpec(const CPhoneSpec* spec)
{
    FillByDefault();
    if (!spec)
        return false;
    // Model list format flags: 1 BMP, 2 GIF, 4 PNG, 8 JPEG.
    int formats = 0;
    int animation = 0;
    if (spec->imageFormats & 1)
        formats |= FMT_BMP;
    // The list has no separate animation flag, so a model that takes GIF counts as able to
    // animate.
    if (spec->imageFormats & 2) {
        formats |= FMT_GIF;
        animation = 1;
    }
    if (spec->imageFormats & 4)
        formats |= FMT_PNG;
    if (spec->imageFormats & 8)
        formats |= FMT_JPEG;
    if (!formats)
        return false;
    CanSet = 1;
    ImageFormats = formats;
    Animation = animation;
    BitsPixelDisplay = spec->screenDepth;
    BitsPixelImage = spec->imageDepth;
    DispWidth = MaxWidth = spec->width;
    DispHeight = MaxHeight = spec->height;
    NumImageAreas = 1;
    return true;
}

void CImagePhoneInfo::GetDisplaySize(int& width, int& height) const
{
    if (DispWidth > 0 && DispHeight > 0) {
        width = DispWidth;
        height = DispHeight;
    } else {
        width = MaxWidth;
        height = MaxHeight;
    }
}

int CImagePhoneInfo::PaletteDepth(int n)
{
    if (n <= 0 || n > 128)
        return 0;
    // 1 entry: 1 bit, 2: 2, up to 4: 3, up to 8: 4 ... up to 128: 8.
    int bits = 1;
    // Doubles limit until it covers n. For 5 entries limit runs 1, 2, 4, 8 and bits 1, 2, 3, 4,
    // giving 4; for 128 entries the result is 8.
    for (int limit = 1; limit < n; limit *= 2)
        ++bits;
    return bits;
}

int CImagePhoneInfo::GetUsableDepth() const
{
    int depth = std::min(BitsPixelDisplay, BitsPixelImage);
    // A palette depth of 0 means no limit and must not enter the minimum. A 16-bit screen with
    // 24-bit images and 16 palette entries gives 5.
    if (const int pal = PaletteDepth(NumPalEntries))
        depth = std::min(depth, pal);
    return depth;
}

bool CImagePhoneInfo::FitsDepth(int depth) const
{
    return depth <= std::min(BitsPixelDisplay, BitsPixelImage);
}

// Compares with the screen size alone; MaxWidth and MaxHeight play no part, unlike in
// GetDisplaySize.
bool CImagePhoneInfo::FitsSize(int width, int height) const
{
    return width <= DispWidth && height <= DispHeight;
}

std::string CImagePhoneInfo::PurposeText(int purpose)
{
    // Code 4 has no name of its own and falls to the default together with unknown codes.
    switch (purpose) {
    case 0: return "WelcomeScreen";
    case 1: return "Wallpaper";
    case 2: return "Screen Saver";
    case 3: return "Data Folder";
    case 5: return "Calling";
    case 6: return "Sending";
    case 7: return "Receiving Mail";
    case 8: return "Sending Mail";
    default: return "Image Folder";
    }
}
