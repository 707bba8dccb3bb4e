#pragma once
// The image capability record of the current phone for one connection device: which image
// formats and depths it takes, its palette, screen and image sizes, image areas and file
// limits. Persisted in the profile under each field's name; filled from the engine's image
// record (CE_WU_* offsets) or from the installed phone model list (PhoneSpecList.ini).

#include "vxext/PhoneInfoBase.h"

#include "engine/CommEngineImage.h"

#include <string>

struct CPhoneSpec;

class CImagePhoneInfo : public CPhoneInfoBase {
public:
    static constexpr int kMaxPalEntries = CE_WU_MAX_PAL_ENTRIES;
    static constexpr int kMaxImageAreas = CE_WU_MAX_IMAGE_AREAS;

    // ImageFormats flags.
    enum : int { FMT_RAW = 1, FMT_BMP = 2, FMT_GIF = 4, FMT_PNG = 8, FMT_JPEG = 16 };

    struct ImageArea {
        int AreaNo = 0;  // -1: the area has no number
        int RecomWidth = 0;
        int RecomHeight = 0;
        int Animation = 0;
        int Purpose = 0;  // see PurposeText
    };

    // Defaults, then the profile's values.
    explicit CImagePhoneInfo(int nDeviceType);

    int FillByDefault() override;
    int LoadProfileSettings() override;
    int SaveProfileSettings() override;
    int FillByCommEng(const CE_PhoneInfoBase* info) override;
    // Defaults, then the model entry's formats, depths and size; false (defaults kept)
    // without an entry or when it names no format this program knows.
    bool FillBySpec(const CPhoneSpec* spec);

    // DispWidth by DispHeight when both are above 0, else MaxWidth by MaxHeight.
    void GetDisplaySize(int& width, int& height) const;
    // Least of the screen depth, the image depth and the depth the palette allows.
    int GetUsableDepth() const;
    // depth <= min(BitsPixelDisplay, BitsPixelImage).
    bool FitsDepth(int depth) const;
    bool FitsSize(int width, int height) const;
    // Depth limit of a palette of n entries: 1 for 1, 2 for 2, 3 up to 4 ... 8 up to 128;
    // 0 for no limit (n <= 0 or n > 128).
    static int PaletteDepth(int numEntries);
    // Name of an image area's purpose code ("Wallpaper" ...).
    static std::string PurposeText(int purpose);

    int CanGet = 0;
    int CanSet = 0;
    int CanErase = 0;
    int ImageFormats = 0;
    int Animation = 0;
    int BitsPixelDisplay = 24;
    int BitsPixelImage = 24;
    int NumPalEntries = 0;          // 0..kMaxPalEntries
    int UserPalette[kMaxPalEntries] = {};  // 0x00BBGGRR
    int DispWidth = 200;
    int DispHeight = 200;
    int MaxWidth = 200;
    int MaxHeight = 200;
    int MaxImages = 0;
    int NumImageAreas = 1;          // 0..kMaxImageAreas
    ImageArea ImageAreas[kMaxImageAreas] = {};
    int MaxFileNameLen = 0;
    int MaxFileSize = 0;            // bytes; 0 or less: no limit

private:
    void ClampCounts();
};
