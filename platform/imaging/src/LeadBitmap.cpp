#include "imaging/LeadBitmap.h"

#include "imaging/ImagingError.h"

#include <cstring>

void CheckImageSize(long long width, long long height)
{
    if (width < 1 || height < 1 || width > kMaxImageDimension || height > kMaxImageDimension ||
        width * height > kMaxImagePixels)
        ThrowImaging(IMG_ERROR_TOO_LARGE, "the picture is too large (" + std::to_string(width) + " x " +
                                              std::to_string(height) + ")");
}

CLeadBitmap::CLeadBitmap(int width, int height, int bits, COLORREF fill)
    : m_width(width), m_height(height), m_bits(bits)
{
    CheckImageSize(width, height);
    const size_t rowBytes = size_t(width) * 3;
    m_rgb.resize(rowBytes * height);
    for (size_t i = 0; i < rowBytes; i += 3) {
        m_rgb[i] = uint8_t(GetRValue(fill));
        m_rgb[i + 1] = uint8_t(GetGValue(fill));
        m_rgb[i + 2] = uint8_t(GetBValue(fill));
    }
    for (int y = 1; y < height; ++y)
        std::memcpy(m_rgb.data() + rowBytes * y, m_rgb.data(), rowBytes);
}

COLORREF CLeadBitmap::GetPixel(int x, int y) const
{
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
