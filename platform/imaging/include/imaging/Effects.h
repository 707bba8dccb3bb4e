#pragma once
// Processing of one frame. Every call with a clip region changes only pixels inside it (the
// region must have the bitmap's size); a null or empty clip means the whole frame. Values out of
// range raise CImagingException(IMG_ERROR_INV_PARAMETER) and leave the bitmap unchanged.

#include "imaging/LeadBitmap.h"
#include "imaging/Region.h"

// Gradient styles: the direction in which the colour runs from start to end.
enum GradientStyle : int {
    GRADIENT_LEFT_RIGHT = 0,
    GRADIENT_TOP_BOTTOM = 1,
    GRADIENT_DIAGONAL_DOWN = 2,  // top-left to bottom-right
    GRADIENT_DIAGONAL_UP = 3,    // bottom-left to top-right
    GRADIENT_CENTRE_OUT = 4,     // circles from the centre
    GRADIENT_RECT_OUT = 5,       // rectangles from the centre
    GRADIENT_STYLE_COUNT = 6,
};

namespace imaging {
// Fills the rectangle (clipped to the bitmap) from start to end in `steps` bands (2 to 256).
void DrawGradient(CLeadBitmap& bmp, int left, int top, int width, int height, COLORREF start, COLORREF end,
                  int style, int steps, const CLeadRegion* clip = nullptr);

// amount -1000 to 1000: positive sharpens, negative softens (toward the 3 x 3 mean).
void Sharpen(CLeadBitmap& bmp, int amount, const CLeadRegion* clip = nullptr);
// Grey relief lit from direction 0 to 7 (0 north, clockwise by 45 degrees); depth 0 to 1000.
void Emboss(CLeadBitmap& bmp, int direction, int depth, const CLeadRegion* clip = nullptr);
// Median of each channel over a size x size window (1 to 32).
void Median(CLeadBitmap& bmp, int size, const CLeadRegion* clip = nullptr);
// Squares of size x size (1 to 256) take their mean colour; squares start at the clip's corner.
void Mosaic(CLeadBitmap& bmp, int size, const CLeadRegion* clip = nullptr);
// Top to bottom; with a clip, the clip's bounds are mirrored.
void Flip(CLeadBitmap& bmp, const CLeadRegion* clip = nullptr);
// Left to right; with a clip, the clip's bounds are mirrored.
void Reverse(CLeadBitmap& bmp, const CLeadRegion* clip = nullptr);
// Clockwise by angle hundredths of a degree about the centre; flags bit 0 grows the frame to hold
// the whole turned image, otherwise the size stays. Uncovered pixels take back.
void Rotate(CLeadBitmap& bmp, int angle, int flags, COLORREF back);
// Slants by angle hundredths of a degree (-4500 to 4500): horizontal moves rows, otherwise
// columns; the frame grows by the slant and uncovered pixels take back.
void Shear(CLeadBitmap& bmp, int angle, bool horizontal, COLORREF back);

// change -1000 to 1000 adds change x 255 / 1000 to each channel.
void Intensity(CLeadBitmap& bmp, int change, const CLeadRegion* clip = nullptr);
// change -1000 to 1000 scales the distance from mid-grey by (1000 + change) / 1000.
void Contrast(CLeadBitmap& bmp, int change, const CLeadRegion* clip = nullptr);
// Turns the hue by change degrees (-180 to 180).
void Hue(CLeadBitmap& bmp, int change, const CLeadRegion* clip = nullptr);
// change -1000 to 1000 scales the saturation by (1000 + change) / 1000.
void Saturation(CLeadBitmap& bmp, int change, const CLeadRegion* clip = nullptr);
void Invert(CLeadBitmap& bmp, const CLeadRegion* clip = nullptr);
}  // namespace imaging
