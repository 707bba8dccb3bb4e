#pragma once
// Colour reduction of 24-bit frames. Results are deterministic: the same input gives the
// same palette and the same pixels on every run.

#include "imaging/LeadBitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// Palette entries as 0xRRGGBB.
using Palette = std::vector<uint32_t>;

inline constexpr uint32_t PackRgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

// The control's fixed (and default) palette for 1 to 8 bits: black and white; four greys;
// the eight corners of the colour cube; the sixteen standard colours; from 5 bits an even
// colour cube filled up with greys. Empty for other depths.
Palette FixedPalette(int bits);

// Distinct colours of the bitmap, sorted ascending; stops early and returns
// maxColors + 1 entries once there are more than maxColors.
Palette DistinctColors(const CLeadBitmap& bmp, size_t maxColors);

// At most `colors` entries that represent the bitmap. When the bitmap has no more
// distinct colours than that, the palette is exactly those colours (sorted).
Palette OptimizedPalette(const CLeadBitmap& bmp, size_t colors);

// Replaces every pixel by its nearest palette entry, or with Floyd-Steinberg error
// diffusion (rows left to right, from the top) when dither is set.
void MapToPalette(CLeadBitmap& bmp, const Palette& palette, bool dither);

// Bits per channel used for a direct-colour depth of 9 to 23 bits (16 is 5-5-5).
struct ChannelBits { int r, g, b; };
ChannelBits DirectChannelBits(int bits);
// An n-bit channel value widened to 8 bits by repeating its high bits.
int WidenChannel(int value, int n);
// Reduces each channel to its bits of the given direct depth, to the nearest level
// (the widened values), or with error diffusion when dither is set.
void ReduceChannels(CLeadBitmap& bmp, int bits, bool dither);

// Palette plus one index per pixel, for writers of palette formats.
struct IndexedImage {
    Palette palette;
    std::vector<uint8_t> indices;  // width * height, rows from the top
};
// A bitmap with at most maxColors distinct colours keeps them exactly; otherwise an
// optimised palette of maxColors entries is used without dithering.
IndexedImage ToIndexed(const CLeadBitmap& bmp, size_t maxColors);

}  // namespace imaging
