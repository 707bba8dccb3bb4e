/*
 * Keeps a selection as one byte per pixel plus a running count of selected pixels, and builds it
 * from rectangles, ellipses, polygons, colours and other regions. Shapes go through Put(), which
 * alters mask and count together; operations on the whole mask renew the count themselves.
 * CRegionMarker gathers points from Begin() through MoveTo() and turns them into a region in
 * End(), while CLeadFloater cuts the selected part out of a picture. The free functions copy, fill
 * and count pixels, and take an empty clip region to mean no clipping.
 */
#include "imaging/Region.h"

#include "imaging/ImagingError.h"

#include <algorithm>
#include <cmath>
#include <map>

CLeadRegion::CLeadRegion(int imageWidth, int imageHeight) : m_width(imageWidth), m_height(imageHeight)
{
    CheckImageSize(imageWidth, imageHeight);
    m_mask.assign(size_t(imageWidth) * imageHeight, 0);
}

void CLeadRegion::CheckMode(int mode) const
{
    if (mode != RGN_COMBINE_SET && mode != RGN_COMBINE_XOR)
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "unknown region combine mode " + std::to_string(mode));
}

// In SET mode the pixel takes the value of inShape; in XOR mode a true inShape flips it and a
// false one leaves it. The count moves only when the pixel really changes, so setting a pixel
// twice counts it once. The index is not checked, so callers must clip first.
void CLeadRegion::Put(size_t i, bool inShape, int mode)
{
    const bool was = m_mask[i] != 0;
    const bool now = mode == RGN_COMBINE_SET ? inShape : (was != inShape);
    if (was != now) {
        m_mask[i] = now ? 1 : 0;
        m_count += now ? 1 : -1;
    }
}

CRgnBounds CLeadRegion::Bounds() const
{
    if (m_count == 0)
        return {};
    // The starting values are inside out, so the first selected pixel replaces all four; the count
    // test above ensures there is one.
    int l = m_width, t = m_height, r = -1, b = -1;
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = m_mask.data() + size_t(y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            if (row[x]) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    // Both extremes are selected pixels, hence the + 1: columns 3 to 7 are 5 wide.
    return {l, t, r - l + 1, b - t + 1};
}

void CLeadRegion::CombineRect(int left, int top, int width, int height, int mode)
{
    // The mode is checked before Clear(), so a bad mode leaves the region as it was.
    CheckMode(mode);
    // The sums are made in long long because left + width can exceed int. Clipping shortens the
    // shape instead of moving it: left -5 with width 20 covers columns 0 to 14. A width or height
    // of zero or less runs no loop, which in SET mode leaves the region empty.
    const long long x0 = std::max<long long>(left, 0), y0 = std::max<long long>(top, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(left) + width, m_width);
    const long long y1 = std::min<long long>(static_cast<long long>(top) + height, m_height);
    if (mode == RGN_COMBINE_SET)
        Clear();
    for (long long y = y0; y < y1; ++y)
        for (long long x = x0; x < x1; ++x)
            Put(size_t(y) * m_width + size_t(x), true, mode == RGN_COMBINE_SET ? RGN_COMBINE_SET : RGN_COMBINE_XOR);
}

void CLeadRegion::CombineEllipse(int left, int top, int width, int height, int mode)
{
    CheckMode(mode);
    if (mode == RGN_COMBINE_SET)
        Clear();
    // Placed after Clear(), so an ellipse without area still empties the region in SET mode.
    if (width <= 0 || height <= 0)
        return;
    const double cx = left + width / 2.0, cy = top + height / 2.0;
    const double rx = width / 2.0, ry = height / 2.0;
    const int y0 = std::max(top, 0), y1 = int(std::min<long long>(static_cast<long long>(top) + height, m_height));
    for (int y = y0; y < y1; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        if (dy * dy > 1.0)
            continue;
        // Half the chord at the height of this row's pixel centres. For a 4 x 4 ellipse at 0, 0,
        // row 0 has dy = -0.75 and half = 1.32, which selects columns 1 and 2; row 1 has half =
        // 1.94 and selects 0 to 3.
        const double half = rx * std::sqrt(1.0 - dy * dy);
        // Pixels whose centre lies inside the ellipse.
        const long long xa = std::max<long long>(0, static_cast<long long>(std::ceil(cx - half - 0.5)));
        const long long xb = std::min<long long>(m_width - 1, static_cast<long long>(std::floor(cx + half - 0.5)));
        for (long long x = xa; x <= xb; ++x)
            Put(size_t(y) * m_width + size_t(x), true, RGN_COMBINE_XOR == mode ? RGN_COMBINE_XOR : RGN_COMBINE_SET);
    }
}

void CLeadRegion::CombinePolygon(const std::vector<std::pair<int, int>>& points, int mode)
{
    CheckMode(mode);
    if (mode == RGN_COMBINE_SET)
        Clear();
    const int inMode = mode == RGN_COMBINE_XOR ? RGN_COMBINE_XOR : RGN_COMBINE_SET;
    // Fewer than three points enclose nothing, so the points themselves are marked. A freehand
    // mark without movement thus selects one pixel.
    if (points.size() < 3) {
        for (const auto& [x, y] : points)
            if (x >= 0 && y >= 0 && x < m_width && y < m_height)
                Put(size_t(y) * m_width + x, true, inMode);
        return;
    }
    std::vector<double> xs;
    for (int y = 0; y < m_height; ++y) {
        // Vertices are whole numbers, so a scan line at y + 0.5 cannot pass through one. An edge
        // either crosses it once or not at all, and a horizontal edge is skipped before the
        // division by by - ay. A closed outline therefore gives an even number of crossings.
        const double py = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const auto [ax, ay] = points[i];
            const auto [bx, by] = points[(i + 1) % points.size()];
            if ((ay <= py) == (by <= py))
                continue;
            // The edge from 0, 0 to 4, 4 meets row 1, at height 1.5, in x = 1.5.
            xs.push_back(ax + (py - ay) * double(bx - ax) / double(by - ay));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit, so areas enclosed twice by a self-crossing
        // outline stay out. A pair of 1.5 and 4.5 selects columns 1 to 4, whose centres lie
        // between them.
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            const long long xa = std::max<long long>(0, static_cast<long long>(std::ceil(xs[i] - 0.5)));
            const long long xb = std::min<long long>(m_width - 1, static_cast<long long>(std::floor(xs[i + 1] - 0.5)));
            for (long long x = xa; x <= xb; ++x)
                Put(size_t(y) * m_width + size_t(x), true, inMode);
        }
    }
}

void CLeadRegion::CombineColor(const CLeadBitmap& image, COLORREF c, int mode)
{
    CheckMode(mode);
    // Sizes must match because a pixel's position in the image is also its index in the mask.
    if (image.Width() != m_width || image.Height() != m_height)
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "region and image differ in size");
    if (mode == RGN_COMBINE_SET)
        Clear();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (image.GetPixel(x, y) == c)
                Put(size_t(y) * m_width + x, true, mode);
}

void CLeadRegion::CombineRegion(const CLeadRegion& other, int dx, int dy, int mode)
{
    CheckMode(mode);
    if (other.m_width != m_width || other.m_height != m_height)
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "regions differ in size");
    // Shifting a copy keeps other unchanged and lets a region be combined with itself. SET needs
    // no Clear() here, as the loop writes unselected pixels too; XOR visits just the selected
    // ones.
    CLeadRegion moved = other;
    moved.Offset(dx, dy);
    for (size_t i = 0; i < m_mask.size(); ++i)
        if (mode == RGN_COMBINE_SET || moved.m_mask[i])
            Put(i, moved.m_mask[i] != 0, mode);
}

void CLeadRegion::Clear()
{
    std::fill(m_mask.begin(), m_mask.end(), 0);
    m_count = 0;
}

void CLeadRegion::Offset(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    // A separate target keeps shifted pixels from overwriting ones not yet read. Those pushed over
    // the border are dropped, so shifting back does not restore them, and the count is rebuilt
    // from what remains.
    std::vector<uint8_t> moved(m_mask.size(), 0);
    m_count = 0;
    for (int y = 0; y < m_height; ++y) {
        const long long ny = static_cast<long long>(y) + dy;
        if (ny < 0 || ny >= m_height)
            continue;
        for (int x = 0; x < m_width; ++x) {
            const long long nx = static_cast<long long>(x) + dx;
            if (nx < 0 || nx >= m_width || !m_mask[size_t(y) * m_width + x])
                continue;
            moved[size_t(ny) * m_width + size_t(nx)] = 1;
            ++m_count;
        }
    }
    m_mask.swap(moved);
}

// Collects the borders between selected and unselected pixels as straight runs, horizontal ones
// first; they are not chained into a path. A single pixel at 2, 3 gives four edges: 2,3 to 3,3,
// then 2,4 to 3,4, then 2,3 to 2,4 and 3,3 to 3,4. Contains() is asked about positions just
// outside the picture and must answer false there for shapes touching the edge to be closed.
std::vector<CRgnEdge> CLeadRegion::Outline() const
{
    std::vector<CRgnEdge> edges;
    // Horizontal borders: line y lies between rows y - 1 and y.
    for (int y = 0; y <= m_height; ++y) {
        int start = -1;
        // The extra step at x == m_width counts as no border, which closes a run reaching the
        // right side.
        for (int x = 0; x <= m_width; ++x) {
            const bool border = x < m_width && Contains(x, y - 1) != Contains(x, y);
            if (border && start < 0)
                start = x;
            if (!border && start >= 0) {
                edges.push_back({start, y, x, y});
                start = -1;
            }
        }
    }
    for (int x = 0; x <= m_width; ++x) {
        int start = -1;
        for (int y = 0; y <= m_height; ++y) {
            const bool border = y < m_height && Contains(x - 1, y) != Contains(x, y);
            if (border && start < 0)
                start = y;
            if (!border && start >= 0) {
                edges.push_back({x, start, x, y});
                start = -1;
            }
        }
    }
    return edges;
}

void CRegionMarker::Begin(int mode, int x, int y)
{
    if (mode != RGN_MARK_RECT && mode != RGN_MARK_ELLIPSE && mode != RGN_MARK_FREEHAND)
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "unknown marking mode " + std::to_string(mode));
    m_mode = mode;
    // Leaves exactly one point, so MoveTo() and End() can rely on a first and last point once a
    // mode is set.
    m_points.assign(1, {x, y});
}

void CRegionMarker::MoveTo(int x, int y)
{
    if (m_mode == RGN_MARK_NONE)
        return;
    if (m_mode == RGN_MARK_FREEHAND) {
        // Repeated positions are dropped, so a pointer at rest does not lengthen the path.
        if (m_points.back() != std::pair{x, y})
            m_points.emplace_back(x, y);
    } else {
        // Rectangles and ellipses need just the starting corner and the latest one.
        m_points.resize(1);
        m_points.emplace_back(x, y);
    }
}

CLeadRegion CRegionMarker::End(int imageWidth, int imageHeight)
{
    CLeadRegion rgn(imageWidth, imageHeight);
    if (m_mode == RGN_MARK_FREEHAND) {
        rgn.CombinePolygon(m_points, RGN_COMBINE_SET);
    } else if (m_mode != RGN_MARK_NONE) {
        const auto [ax, ay] = m_points.front();
        const auto [bx, by] = m_points.back();
        const int l = std::min(ax, bx), t = std::min(ay, by);
        // Both corners belong to the shape: 2 to 5 is 4 pixels, and no movement gives 1 x 1.
        // Taking the minimum and the absolute difference lets the drag go in any direction.
        const int w = std::abs(bx - ax) + 1, h = std::abs(by - ay) + 1;
        if (m_mode == RGN_MARK_RECT)
            rgn.CombineRect(l, t, w, h, RGN_COMBINE_SET);
        else
            rgn.CombineEllipse(l, t, w, h, RGN_COMBINE_SET);
    }
    Cancel();
    return rgn;
}

void CLeadFloater::SetFrom(const CLeadBitmap& image, const CLeadRegion* rgn)
{
    Reset();
    if (image.IsEmpty())
        return;
    // Having no selection means the whole picture is taken.
    if (!rgn || rgn->IsEmpty()) {
        bitmap = image;
        region = CLeadRegion(image.Width(), image.Height());
        region.CombineRect(0, 0, image.Width(), image.Height(), RGN_COMBINE_SET);
        return;
    }
    const CRgnBounds b = rgn->Bounds();
    bitmap = CLeadBitmap(b.width, b.height, image.Bits());
    region = CLeadRegion(b.width, b.height);
    imaging::Combine(bitmap, 0, 0, b.width, b.height, image, b.left, b.top, COMBINE_COPY);
    // The bitmap holds the full bounding box, so this region tells which of its pixels belong to
    // the selection. XOR on the new, empty region adds one pixel at a time; SET would clear the
    // earlier ones at each call.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (rgn->Contains(b.left + x, b.top + y))
                region.CombineRect(x, y, 1, 1, RGN_COMBINE_XOR);
}

namespace imaging {

void Combine(CLeadBitmap& dst, int dx, int dy, int w, int h, const CLeadBitmap& src, int sx, int sy, int op,
             const CLeadRegion* srcRgn, const CLeadRegion* dstClip)
{
    if (op != COMBINE_COPY)
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "unknown combine operation " + std::to_string(op));
    if (srcRgn && (srcRgn->ImageWidth() != src.Width() || srcRgn->ImageHeight() != src.Height()))
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "source region and source differ in size");
    if (dstClip && !dstClip->IsEmpty() &&
        (dstClip->ImageWidth() != dst.Width() || dstClip->ImageHeight() != dst.Height()))
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "clip region and image differ in size");
    // An empty clip region lets everything through, whereas an empty source region, when given,
    // blocks every pixel.
    const bool clip = dstClip && !dstClip->IsEmpty();
    for (long long j = 0; j < h; ++j) {
        const long long ty = dy + j, fy = sy + j;
        if (ty < 0 || fy < 0 || ty >= dst.Height() || fy >= src.Height())
            continue;
        for (long long i = 0; i < w; ++i) {
            // Source and target advance together, so clipping one side skips the same pixels on
            // the other: with dx = -2 the first two source columns are left out and column sx + 2
            // lands at 0.
            const long long tx = dx + i, fx = sx + i;
            if (tx < 0 || fx < 0 || tx >= dst.Width() || fx >= src.Width())
                continue;
            if (srcRgn && !srcRgn->Contains(int(fx), int(fy)))
                continue;
            if (clip && !dstClip->Contains(int(tx), int(ty)))
                continue;
            const uint8_t* from = src.Row(int(fy)) + fx * 3;
            uint8_t* to = dst.Row(int(ty)) + tx * 3;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

long long FloodFill(CLeadBitmap& bmp, int x, int y, COLORREF fill, const CLeadRegion* clip)
{
    if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height())
        return 0;
    const bool useClip = clip && !clip->IsEmpty();
    if (useClip && (clip->ImageWidth() != bmp.Width() || clip->ImageHeight() != bmp.Height()))
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "clip region and image differ in size");
    fill &= 0x00FFFFFF;  // pixels keep no palette-relative flag
    const COLORREF target = bmp.GetPixel(x, y);
    // If the target already had the fill colour, painted pixels would still count as open and the
    // loop below would not end.
    if (target == fill || (useClip && !clip->Contains(x, y)))
        return 0;
    // Reads the bitmap as it is being painted, so filled pixels stop being open and no separate
    // visited mask is needed.
    auto open = [&](int px, int py) {
        return bmp.GetPixel(px, py) == target && (!useClip || clip->Contains(px, py));
    };
    long long changed = 0;
    // Scanline fill: each entry is a seed pixel; its whole run is filled and the rows above and
    // below are scanned for new seeds.
    std::vector<std::pair<int, int>> seeds{{x, y}};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        // An earlier run may have filled this seed after it was pushed.
        if (!open(sx, sy))
            continue;
        int l = sx, r = sx;
        while (l > 0 && open(l - 1, sy))
            --l;
        while (r + 1 < bmp.Width() && open(r + 1, sy))
            ++r;
        for (int i = l; i <= r; ++i)
            bmp.SetPixel(i, sy, fill);
        changed += r - l + 1;
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= bmp.Height())
                continue;
            // One seed per stretch of open pixels is enough, as its run is widened when popped:
            // open, open, closed, open gives seeds at the first and fourth pixel. Looking no
            // further than l to r means the fill does not pass diagonally.
            bool inRun = false;
            for (int i = l; i <= r; ++i) {
                const bool o = open(i, ny);
                if (o && !inRun)
                    seeds.emplace_back(i, ny);
                inRun = o;
            }
        }
    }
    return changed;
}

size_t CountColors(const CLeadBitmap& bmp)
{
    // Keyed by colour, so the number of entries is the number of distinct colours, and an empty
    // bitmap gives 0.
    std::map<COLORREF, uint32_t> counts;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            ++counts[bmp.GetPixel(x, y)];
    return counts.size();
}

}  // namespace imaging
