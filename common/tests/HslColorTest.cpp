/*
 * Checks the conversion between COLORREF values and the hue, luminosity and saturation record in
 * both directions. Tables pin down exact results where integer rounding, ties or hue wrapping
 * matter, and a coarse grid over the colour cube checks the ranges.
 */
#include "common/HslColor.h"

#include <gtest/gtest.h>

namespace {

struct HslEdgeRow {
    int r, g, b;        // colour in
    CHslColor hsl;      // RgbToHsl
    int br, bg, bb;     // HslToRgb of that record
};

// The rounding cases: a round trip may lose a step per channel; greys and some colours return exactly.
const HslEdgeRow kHslEdgeRows[] = {
    {255, 0, 0, {0, 127, 255}, 254, 0, 0},
    {128, 128, 128, {0, 128, 0}, 128, 128, 128},
    {255, 255, 255, {0, 255, 0}, 255, 255, 255},
    {0, 0, 0, {0, 0, 0}, 0, 0, 0},
    {255, 192, 192, {0, 223, 255}, 255, 191, 191},
    {200, 100, 50, {20, 125, 153}, 200, 100, 50},
    // Ties go to red, then green.
    {255, 255, 0, {60, 127, 255}, 254, 254, 0},
    {0, 255, 255, {180, 127, 255}, 0, 254, 254},
    // Negative hue wraps.
    {255, 0, 128, {330, 127, 255}, 254, 0, 127},
};

class HslEdge : public testing::TestWithParam<HslEdgeRow> {};

TEST_P(HslEdge, ConvertsBothWays)
{
    const HslEdgeRow& row = GetParam();
    // Pure red shows the loss: half of 255 is cut to luminosity 127, and the way back gives 254.
    const CHslColor hsl = RgbToHsl(vxcolor::PaletteRgb(row.r, row.g, row.b));
    EXPECT_EQ(hsl.m_nHue, row.hsl.m_nHue);
    EXPECT_EQ(hsl.m_nLuminosity, row.hsl.m_nLuminosity);
    EXPECT_EQ(hsl.m_nSaturation, row.hsl.m_nSaturation);
    EXPECT_EQ(hsl.HslToRgb(), vxcolor::PaletteRgb(row.br, row.bg, row.bb));
}

INSTANTIATE_TEST_SUITE_P(Rows, HslEdge, testing::ValuesIn(kHslEdgeRows));

struct HslOutRow {
    CHslColor hsl;
    int r, g, b;
};

class HslOut : public testing::TestWithParam<HslOutRow> {};

TEST_P(HslOut, MakesPaletteRelativeColour)
{
    const HslOutRow& row = GetParam();
    EXPECT_EQ(row.hsl.HslToRgb(), vxcolor::PaletteRgb(row.r, row.g, row.b));
}

// Luminosity 128 is just above the middle, so the two lower channels of red rise to 1. With
// saturation 0 the hue 240 has no effect and all channels equal the luminosity.
INSTANTIATE_TEST_SUITE_P(Rows, HslOut,
                         testing::Values(HslOutRow{{0, 128, 255}, 255, 1, 1}, HslOutRow{{120, 64, 255}, 0, 128, 0},
                                         HslOutRow{{240, 128, 0}, 128, 128, 128}));

TEST(HslColor, DefaultRecordAndHighByteIgnored)
{
    EXPECT_EQ(CHslColor(), CHslColor(180, 128, 255));
    // Both are red, which sits in the low byte. The high byte must not count, as PaletteRgb values
    // carry a flag there.
    EXPECT_EQ(RgbToHsl(0xFF0000FFu), RgbToHsl(0x000000FFu));
}

TEST(HslColor, GridStaysInRangeAndGreysRoundTrip)
{
    // Steps of 5, 3 and 7 give 52 x 86 x 37 = 165464 colours. ASSERT stops at the first bad one
    // instead of printing thousands of failures.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                const CHslColor c = RgbToHsl(vxcolor::PaletteRgb(r, g, b));
                ASSERT_GE(c.m_nHue, 0) << r << "," << g << "," << b;
                ASSERT_LE(c.m_nHue, 359) << r << "," << g << "," << b;
                ASSERT_GE(c.m_nLuminosity, 0);
                ASSERT_LE(c.m_nLuminosity, 255);
                ASSERT_GE(c.m_nSaturation, 0);
                ASSERT_LE(c.m_nSaturation, 255) << r << "," << g << "," << b;
            }
    // Greys must survive exactly, so all 256 are tried.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(RgbToHsl(vxcolor::PaletteRgb(v, v, v)).HslToRgb(), vxcolor::PaletteRgb(v, v, v)) << v;
}

} // namespace
