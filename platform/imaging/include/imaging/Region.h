#pragma once
// Regions of one frame: a pixel mask over the image, the marking that builds one from a drag,
// and the floater (a lifted or pasted bitmap with its own region). Image pixels throughout.

#include "imaging/LeadBitmap.h"

#include <cstdint>
#include <vector>

// Combine modes of the region calls.
enum RegionCombine : int {
    RGN_COMBINE_SET = 1,  // the new shape replaces the region
    RGN_COMBINE_XOR = 2,  // exclusive or with the region
};

// Marking modes: how a drag marks a new region.
enum RegionMarking : int {
    RGN_MARK_NONE = 0,
    RGN_MARK_RECT = 1,
    RGN_MARK_ELLIPSE = 3,
    RGN_MARK_FREEHAND = 4,
};

struct CRgnBounds {
    int left = 0;
    int top = 0;
    int width = 0;   // 0 for an empty region
    int height = 0;
    bool operator==(const CRgnBounds&) const = default;
};

// One straight piece of a region's outline along pixel borders, from (x0, y0) to (x1, y1):
// horizontal or vertical, in image pixel corners.
struct CRgnEdge {
    int x0, y0, x1, y1;
    bool operator==(const CRgnEdge&) const = default;
};

class CLeadRegion {
public:
    CLeadRegion() = default;
    // An empty region over an image of this size (the size must pass CheckImageSize).
    CLeadRegion(int imageWidth, int imageHeight);

    int ImageWidth() const { return m_width; }
    int ImageHeight() const { return m_height; }
    bool IsEmpty() const { return m_count == 0; }
    long long PixelCount() const { return m_count; }
    bool Contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_width && y < m_height && m_mask[size_t(y) * m_width + x];
    }
    // Smallest rectangle around the region's pixels; all zero when empty.
    CRgnBounds Bounds() const;

    // Shapes, clipped to the image. mode is RGN_COMBINE_SET or RGN_COMBINE_XOR; any other mode
    // raises IMG_ERROR_INV_PARAMETER.
    void CombineRect(int left, int top, int width, int height, int mode);
    // Ellipse inscribed in the rectangle.
    void CombineEllipse(int left, int top, int width, int height, int mode);
    // Polygon by even-odd rule over pixel centres; fewer than three points mark the points only.
    void CombinePolygon(const std::vector<std::pair<int, int>>& points, int mode);
    // Every pixel of exactly colour c in the whole image (the image must have this region's size).
    void CombineColor(const CLeadBitmap& image, COLORREF c, int mode);
    // Another region of the same image size, moved by (dx, dy).
    void CombineRegion(const CLeadRegion& other, int dx, int dy, int mode);

    void Clear();
    // Moves every pixel by (dx, dy); pixels moved off the image are lost.
    void Offset(int dx, int dy);

    // The outline as merged horizontal and vertical runs: horizontal ones row by row from the
    // top, then vertical ones column by column.
    std::vector<CRgnEdge> Outline() const;

    bool operator==(const CLeadRegion&) const = default;

private:
    void Put(size_t i, bool inShape, int mode);
    void CheckMode(int mode) const;

    int m_width = 0;
    int m_height = 0;
    long long m_count = 0;
    std::vector<uint8_t> m_mask;  // one byte per pixel, rows from the top
};

// Follows a drag in image pixels and gives the region it marks: the rectangle or the ellipse
// between press and the last point (both corners included), or the free-hand polygon of
// every point.
class CRegionMarker {
public:
    // Raises IMG_ERROR_INV_PARAMETER for a mode other than 1, 3 or 4.
    void Begin(int mode, int x, int y);
    void MoveTo(int x, int y);
    bool IsMarking() const { return m_mode != RGN_MARK_NONE; }
    int Mode() const { return m_mode; }
    // The marked shape over an image of the given size; marking ends.
    CLeadRegion End(int imageWidth, int imageHeight);
    void Cancel() { m_mode = RGN_MARK_NONE; m_points.clear(); }
    const std::vector<std::pair<int, int>>& Points() const { return m_points; }

private:
    int m_mode = RGN_MARK_NONE;
    std::vector<std::pair<int, int>> m_points;
};

// A bitmap floating above the image with its own region (same size as the bitmap) and a
// destination rectangle in control coordinates.
struct CLeadFloater {
    CLeadBitmap bitmap;
    CLeadRegion region;
    int dstLeft = 0, dstTop = 0, dstWidth = 0, dstHeight = 0;
    bool visible = false;

    bool IsEmpty() const { return bitmap.IsEmpty(); }
    // Takes the pixels of image under rgn (cropped to its bounds, pixels outside it kept in the
    // region as absent), or the whole image when rgn is null or empty.
    void SetFrom(const CLeadBitmap& image, const CLeadRegion* rgn);
    void Reset() { *this = CLeadFloater(); }
};

// Combine operation that copies source pixels over the destination.
inline constexpr int COMBINE_COPY = 0x120;

namespace imaging {
// Copies the w x h block of src at (sx, sy) onto dst at (dx, dy), clipped to both bitmaps.
// With srcRgn (over src) only its pixels are copied; with dstClip (over dst) only pixels inside
// it change. Raises IMG_ERROR_INV_PARAMETER for an operation other than COMBINE_COPY.
void Combine(CLeadBitmap& dst, int dx, int dy, int w, int h, const CLeadBitmap& src, int sx, int sy, int op,
             const CLeadRegion* srcRgn = nullptr, const CLeadRegion* dstClip = nullptr);

// Fills the 4-connected area of exactly the colour at (x, y) with fill; with clip the fill stays
// inside it. Iterative: any image size is safe. Returns the number of pixels changed.
long long FloodFill(CLeadBitmap& bmp, int x, int y, COLORREF fill, const CLeadRegion* clip = nullptr);

// Number of distinct colours of the frame.
size_t CountColors(const CLeadBitmap& bmp);
}  // namespace imaging
