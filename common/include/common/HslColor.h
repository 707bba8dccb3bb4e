#pragma once
// Integer HSL colours and their conversions to and from 0x00BBGGRR colour values; no Qt.
// Colours made here are palette-relative: high byte 0x02.

#include <cstdint>

using COLORREF = uint32_t;

namespace vxcolor {
inline constexpr COLORREF kPaletteFlag = 0x02000000;
// Palette-relative colour of the three bytes.
inline constexpr COLORREF PaletteRgb(int r, int g, int b)
{
    return kPaletteFlag | static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
inline constexpr int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
} // namespace vxcolor

class CHslColor {
public:
    CHslColor() = default;
    CHslColor(int hue, int luminosity, int saturation)
        : m_nHue(hue), m_nLuminosity(luminosity), m_nSaturation(saturation) {}

    // Palette-relative colour of this record.
    COLORREF HslToRgb() const;

    bool operator==(const CHslColor&) const = default;

    int m_nHue = 180;         // 0..359 degrees
    int m_nLuminosity = 128;  // 0..255
    int m_nSaturation = 255;  // 0..255
};

// The record of colour's red, green and blue bytes; the high byte is ignored.
CHslColor RgbToHsl(COLORREF colour);
