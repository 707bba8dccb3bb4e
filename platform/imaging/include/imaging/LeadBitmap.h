#pragma once
// One frame held by the imaging control: 24-bit RGB pixels, rows from the top,
// and the frame's nominal depth (the depth it was loaded at or last reduced to).
// Copies share their pixels until one of them is written: the non-const accessors give
// a bitmap its own pixels first, so a pointer they return is not for use after the
// bitmap is copied.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Colour as the control's callers pass it: 0x00BBGGRR.
using COLORREF = uint32_t;
inline constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
inline constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
inline constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

class CLeadBitmap {
public:
    CLeadBitmap() = default;
    // Throws CImagingException(IMG_ERROR_TOO_LARGE) beyond the control's limits.
    CLeadBitmap(int width, int height, int bits = 24, COLORREF fill = RGB(255, 255, 255));

    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Bits() const { return m_bits; }
    void SetBits(int bits) { m_bits = bits; }
    size_t ByteSize() const { return Pixels().size(); }

    uint8_t* Row(int y) { return Own().data() + static_cast<size_t>(y) * m_width * 3; }
    const uint8_t* Row(int y) const { return Pixels().data() + static_cast<size_t>(y) * m_width * 3; }
    std::vector<uint8_t>& Pixels() { return Own(); }
    const std::vector<uint8_t>& Pixels() const;
    // Whether both hold the same pixels in memory (a copy not written since).
    bool SharesPixels(const CLeadBitmap& other) const { return m_rgb && m_rgb == other.m_rgb; }

    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF c);

    bool operator==(const CLeadBitmap& other) const;

private:
    std::vector<uint8_t>& Own();

    int m_width = 0;
    int m_height = 0;
    int m_bits = 24;
    std::shared_ptr<std::vector<uint8_t>> m_rgb;
};

// Throws IMG_ERROR_TOO_LARGE unless 1 <= width, height <= kMaxImageDimension and the
// pixel count stays within kMaxImagePixels.
void CheckImageSize(long long width, long long height);
