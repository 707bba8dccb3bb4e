/*
 * Prepares what a write to the phone needs as plain data: the depth that goes with a format, names
 * the phone can take, raw screen pixels and the engine's record. The name functions all pass
 * through PhoneSafeLower, whose output is pure ASCII, so cutting by bytes never splits a
 * character. RawScreenData or an encoded file supplies the bytes, and FillImagePhoneRecord ties
 * them to a name and format without copying them.
 */
#include "imagephone/ImageWrite.h"

#include "imagephone/ImagePhoneInfo.h"
#include "core/CodePage.h"
#include "imaging/ImagingError.h"
#include "imaging/Lead.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kPhoneDefaultImageName = "Velantrix";
constexpr size_t kPhoneNameMax = 63;

bool SameNoCaseAscii(const std::string& a, const std::string& b)
{
    // The casts matter because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Lower-cased ASCII; every other character (a whole UTF-8 sequence) becomes "_".
std::string PhoneSafeLower(const std::string& text)
{
    // The result is never longer than the input. "Été 1.PNG" becomes "_t__1.png": each accented
    // letter is two bytes but gives one underscore, and so does the space.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(std::tolower(c)) : '_';
            ++i;
            continue;
        }
        out += '_';
        ++i;
        // Skips the continuation bytes (binary 10xxxxxx) of the character already replaced.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return out;
}

}  // namespace

bool ApplyWriteFormatChoice(ImageWriteFormat& format, int formatCode, int quality, int contrast, int sharpen)
{
    const char* ext = nullptr;
    // Settled before any field is written, which is what keeps the format unchanged for an unknown
    // code.
    switch (formatCode) {
    case FILE_GIF: ext = ".gif"; break;
    case FILE_BMP: ext = ".bmp"; break;
    case FILE_JPEG:
    case FILE_JPEG_ALT: ext = ".jpg"; break;
    case FILE_PNG: ext = ".png"; break;
    default: return false;
    }
    format.formatCode = formatCode;
    format.quality = quality;
    format.contrast = contrast;
    format.sharpen = sharpen;
    format.extension = ext;
    int& d = format.bitsPixel;
    // Rounds up to a depth the file can have: 2 becomes 4, 5 becomes 8, 12 becomes 16 and 18
    // becomes 24.
    auto paletted = [](int b) { return b < 2 ? 1 : b < 5 ? 4 : b <= 8 ? 8 : b < 17 ? 16 : 24; };
    switch (formatCode) {
    case FILE_GIF:
        d = std::min(d, 8);
        break;
    case FILE_BMP:
        d = paletted(d);
        break;
    case FILE_PNG:
        d = paletted(d);
        format.quality = 0;
        break;
    default:
        d = 24;
        break;
    }
    return true;
}

int EngineImageFormat(int formatCode, int frames)
{
    switch (formatCode) {
    case FILE_GIF: return frames > 1 ? CE_WU_FMT_ANIM_GIF : CE_WU_FMT_GIF;
    case FILE_BMP: return CE_WU_FMT_BMP;
    case FILE_JPEG: return CE_WU_FMT_JPEG;
    case FILE_PNG: return CE_WU_FMT_PNG;
    default: return 0;
    }
}

std::string PhoneImageName(bool haveDocument, const std::string& displayName, const std::string& currentImageName)
{
    std::string name;
    if (haveDocument) {
        name = displayName.empty() ? kPhoneDefaultImageName : displayName;
        // A document still carrying the default name, in any letter case, says nothing about the
        // image, so the current image name is preferred if there is one.
        if (SameNoCaseAscii(name, kPhoneDefaultImageName) && !currentImageName.empty())
            name = currentImageName;
    } else {
        name = currentImageName;
    }
    if (name.empty())
        return kPhoneDefaultImageName;
    name = PhoneSafeLower(name);
    // "photo.v1.png" becomes "photo.v1", while "a.backup" stays whole because six characters
    // follow the dot. Done before the length cut, so the ending does not use up any of the 63
    // bytes.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot - 1 <= 4)
        name.erase(dot);
    if (name.size() > kPhoneNameMax)
        name.resize(kPhoneNameMax);
    return name;
}

std::string PhoneSafeName(const std::string& name)
{
    std::string safe = PhoneSafeLower(name);
    if (safe.size() > kPhoneNameMax)
        safe.resize(kPhoneNameMax);
    return safe;
}

std::string PhoneSafeFileName(const std::string& title, const std::string& extension)
{
    const std::string ext = PhoneSafeLower(extension);
    std::string safe = PhoneSafeLower(title);
    // With ".png" the title gets at most 59 bytes. The inner minimum keeps the subtraction from
    // wrapping when the extension alone exceeds the limit.
    safe.resize(std::min(safe.size(), kPhoneNameMax - std::min(ext.size(), kPhoneNameMax)));
    return safe + ext;
}

std::string PhoneNamedFileName(const std::string& chosen, const std::string& extension)
{
    // Converted first because the second byte of a CP932 character can equal an ASCII letter,
    // which PhoneSafeLower would keep as a stray character.
    std::string title = cp932::ToUtf8(chosen);
    const size_t slash = title.find_last_of('/');
    if (slash != std::string::npos)
        title.erase(0, slash + 1);
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    return PhoneSafeFileName(title, extension);
}

std::vector<uint8_t> RawScreenData(const CLeadBitmap& image, int width, int height, bool mono)
{
    try {
        // Throws for a size that cannot be used; the empty result makes ConvertAndTransfer refuse
        // the write.
        CheckImageSize(width, height);
    } catch (const CImagingException&) {
        return {};
    }
    const size_t bytesPerPixel = mono ? 1 : 3;
    // The fill is white in both layouts: 0 for mono, 0xFF for each colour byte.
    std::vector<uint8_t> data(size_t(width) * size_t(height) * bytesPerPixel, mono ? 0 : 0xFF);
    // Negative when the image is larger than the screen, which crops it evenly. On a width of 120,
    // an image of 100 starts at column 10, and one of 140 gives -10, so its columns 10 to 129 are
    // shown.
    const int left = (width - image.Width()) / 2;
    const int top = (height - image.Height()) / 2;
    for (int y = std::max(0, top); y < std::min(height, top + image.Height()); ++y)
        for (int x = std::max(0, left); x < std::min(width, left + image.Width()); ++x) {
            const COLORREF c = image.GetPixel(x - left, y - top);
            uint8_t* p = data.data() + (size_t(y) * size_t(width) + size_t(x)) * bytesPerPixel;
            if (mono) {
                *p = c == RGB(255, 255, 255) ? 0 : 1;
            } else {
                p[0] = GetRValue(c);
                p[1] = GetGValue(c);
                p[2] = GetBValue(c);
            }
        }
    return data;
}

void FillImagePhoneRecord(ImagePhoneRecord& record, int area, const std::string& name, int engineFormat,
                          const std::vector<uint8_t>& data)
{
    // The zeros also terminate the name, since the copy below leaves the last byte of szName
    // alone.
    std::memset(&record, 0, sizeof record);
    record.nArea = area;
    std::memcpy(record.szName, name.data(), std::min(name.size(), sizeof record.szName - 1));
    record.nFormat = engineFormat;
    record.nDataLen = static_cast<int32_t>(data.size());
    // Borrowed, not copied: the record is valid only while the caller's vector lives and is not
    // resized.
    record.pData = data.data();
}
