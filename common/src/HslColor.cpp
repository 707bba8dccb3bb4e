/*
 * Converts between RGB and HSL in integers, with hue in degrees 0 to 359 and saturation and
 * luminosity in 0 to 255. Divisions truncate, so a round trip can be off by one: pure red gives
 * hue 0, luminosity 127 and saturation 255, and comes back with red 254.
 */
#include "common/HslColor.h"

#include <algorithm>

namespace {

// m1 and m2 as bytes; h folded into 0..359 once each way; unsigned products that truncate.
int HslHueToValue(int m1, int m2, int h)
{
    const uint32_t lo = static_cast<uint32_t>(m1) & 0xFF;
    const uint32_t hi = static_cast<uint32_t>(m2) & 0xFF;
    if (h >= 360)
        h -= 360;
    else if (h < 0)
        h += 360;
    const auto hh = static_cast<uint32_t>(h);
    uint32_t v;
    if (hh < 60)
        v = lo + (hi - lo) * hh / 60;
    else if (hh < 180)
        v = hi;
    else if (hh < 240)
        v = lo + (hi - lo) * (240 - hh) / 60;
    else
        v = lo;
    return static_cast<int>(v & 0xFF);
}

} // namespace

CHslColor RgbToHsl(COLORREF colour)
{
    const int r = vxcolor::Red(colour), g = vxcolor::Green(colour), b = vxcolor::Blue(colour);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    CHslColor out(0, (mx + mn) / 2, 0);
    if (mx == mn)
        return out;
    const int d = mx - mn;
    // Neither divisor can be zero here: equal channels, black and white among them, have already
    // returned.
    out.m_nSaturation = out.m_nLuminosity < 128 ? d * 255 / (mx + mn) : d * 255 / (510 - mx - mn);
    int h;
    if (r == mx)
        h = (g - b) * 60 / d;
    else if (g == mx)
        h = (b - r) * 60 / d + 120;
    else
        h = (r - g) * 60 / d + 240;
    if (h < 0)
        h += 360;
    else if (h >= 360)
        h -= 360;
    out.m_nHue = h;
    return out;
}

COLORREF CHslColor::HslToRgb() const
{
    const int l = m_nLuminosity, s = m_nSaturation;
    if (s == 0)
        return vxcolor::PaletteRgb(l, l, l);
    // m2 is the highest channel and m1 the lowest, mirrored about l; for l 127 and s 255 they are
    // 254 and 0.
    const int m2 = l < 128 ? (s + 255) * l / 255 : l + s - l * s / 255;
    const int m1 = 2 * l - m2;
    return vxcolor::PaletteRgb(HslHueToValue(m1, m2, m_nHue + 120), HslHueToValue(m1, m2, m_nHue),
                               HslHueToValue(m1, m2, m_nHue - 120));
}
