/*
 * Stores a picture as unpadded rows of 8-bit red, green and blue, whatever colour depth it
 * reports, in a buffer that several bitmaps may share. The constructor gets its buffer through
 * Own(), which gives a bitmap a private copy before it is changed, while comparison reads through
 * Pixels(). The size check used in construction also serves the decoders.
 */
#include "imaging/LeadBitmap.h"

#include "imaging/ImagingError.h"

#include "Codecs.h"

#include <cstring>

std::string imaging::Grouped(long long n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Commas go in from the right, so positions still to be visited do not shift: 1234567 turns
    // into 1234,567 and then 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return n < 0 ? "-" + digits : digits;
}

void CheckImageSize(long long width, long long height)
{
    // Both sides are known to be within kMaxImageDimension before they are multiplied.
    if (width < 1 || height < 1 || width > kMaxImageDimension || height > kMaxImageDimension ||
        width * height > kMaxImagePixels)
        ThrowImaging(IMG_ERROR_TOO_LARGE, "the picture is too large (" + std::to_string(width) + " x " +
                                              std::to_string(height) + "): a picture may be 1 to " +
                                              imaging::Grouped(kMaxImageDimension) +
                                              " pixels wide and high and hold at most " +
                                              imaging::Grouped(kMaxImagePixels) + " pixels");
}

CLeadBitmap::CLeadBitmap(int width, int height, int bits, COLORREF fill)
    : m_width(width), m_height(height), m_bits(bits)
{
    CheckImageSize(width, height);
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t>& rgb = Own();
    rgb.resize(rowBytes * height);
    for (size_t i = 0; i < rowBytes; i += 3) {
        rgb[i] = uint8_t(GetRValue(fill));
        rgb[i + 1] = uint8_t(GetGValue(fill));
        rgb[i + 2] = uint8_t(GetBValue(fill));
    }
    for (int y = 1; y < height; ++y)
        std::memcpy(rgb.data() + rowBytes * y, rgb.data(), rowBytes);
}

const std::vector<uint8_t>& CLeadBitmap::Pixels() const
{
    static const std::vector<uint8_t> none;
    return m_rgb ? *m_rgb : none;
}

// A buffer held by one bitmap is changed in place; a shared one is cloned first, so references
// taken before the call may point to the old pixels.
std::vector<uint8_t>& CLeadBitmap::Own()
{
    if (!m_rgb)
        m_rgb = std::make_shared<std::vector<uint8_t>>();
    else if (m_rgb.use_count() > 1)
        m_rgb = std::make_shared<std::vector<uint8_t>>(*m_rgb);
    return *m_rgb;
}

bool CLeadBitmap::operator==(const CLeadBitmap& other) const
{
    // Sharing a buffer settles equality without comparing pixels.
    return m_width == other.m_width && m_height == other.m_height && m_bits == other.m_bits &&
           (m_rgb == other.m_rgb || Pixels() == other.Pixels());
}

COLORREF CLeadBitmap::GetPixel(int x, int y) const
{
    // The 0 returned outside the picture equals black, so callers cannot tell the two apart.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = Row(y) + size_t(x) * 3;
    return RGB(p[0], p[1], p[2]);
}

void CLeadBitmap::SetPixel(int x, int y, COLORREF c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* p = Row(y) + size_t(x) * 3;
    p[0] = uint8_t(GetRValue(c));
    p[1] = uint8_t(GetGValue(c));
    p[2] = uint8_t(GetBValue(c));
}
