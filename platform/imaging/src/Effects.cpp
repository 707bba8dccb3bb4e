/*
 * Draws gradients and applies filters, mirroring, turns and colour changes to a bitmap in place.
 * Most effects check their arguments first, settle the clip with UsableClip, and then let ForEach
 * visit the pixels inside it. Effects that read neighbouring or mirrored pixels work from a copy,
 * so pixels already written do not feed into later ones. Rotate and Shear take no clip: they build
 * a new bitmap, fill what the picture does not cover with the back colour, and replace the
 * original. Channel results computed in floating point are rounded and limited by Clamp.
 */
#include "imaging/Effects.h"

#include "imaging/ImagingError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace imaging {
namespace fx {

void CheckRange(int value, int lo, int hi, const char* what)
{
    if (value < lo || value > hi)
        ThrowImaging(IMG_ERROR_INV_PARAMETER, std::string(what) + " out of range: " + std::to_string(value));
}

// The clip to honour, or null for the whole frame.
const CLeadRegion* UsableClip(const CLeadBitmap& bmp, const CLeadRegion* clip)
{
    // An empty region counts as no clip, so the effect covers the whole image instead of nothing.
    if (!clip || clip->IsEmpty())
        return nullptr;
    if (clip->ImageWidth() != bmp.Width() || clip->ImageHeight() != bmp.Height())
        ThrowImaging(IMG_ERROR_INV_PARAMETER, "clip region and image differ in size");
    return clip;
}

// Expects a clip that has been through UsableClip, so a null one stands for the full frame.
CRgnBounds Area(const CLeadBitmap& bmp, const CLeadRegion* clip)
{
    return clip ? clip->Bounds() : CRgnBounds{0, 0, bmp.Width(), bmp.Height()};
}

uint8_t Clamp(double v)
{
    // Rounds before limiting, so 254.6 gives 255 and -3 gives 0.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Runs op(x, y, pixel) over every pixel of the area inside the clip.
template <typename Op>
void ForEach(CLeadBitmap& bmp, const CLeadRegion* clip, Op op)
{
    const CRgnBounds a = Area(bmp, clip);
    for (int y = a.top; y < a.top + a.height; ++y) {
        uint8_t* row = bmp.Row(y);
        for (int x = a.left; x < a.left + a.width; ++x)
            if (!clip || clip->Contains(x, y))
                op(x, y, row + size_t(x) * 3);
    }
}

// Coordinates outside the image read the nearest edge pixel, so windows at the border need no
// special case. The image must not be empty.
const uint8_t* At(const CLeadBitmap& b, int x, int y)
{
    x = std::clamp(x, 0, b.Width() - 1);
    y = std::clamp(y, 0, b.Height() - 1);
    return b.Row(y) + size_t(x) * 3;
}

// Gives hue in degrees and saturation and lightness from 0 to 1. A grey has no hue and gets 0 for
// both hue and saturation, which Hue and Saturation test for. Pure blue gives sector 4, or 240
// degrees.
void RgbToHsl(const uint8_t* p, double& h, double& s, double& l)
{
    const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // With red largest and green below blue the quotient is negative, so 6 is added: (255, 0, 255)
    // gives -1 + 6 = 5, or 300 degrees.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
}

// One channel's level at position t on the hue circle, counted in turns: it rises from p to q,
// holds, falls back and stays at p. The wrap adds or removes a single turn, enough for the
// third-turn offsets used by HslToRgb.
double HueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

void HslToRgb(double h, double s, double l, uint8_t* p)
{
    if (s <= 0) {
        p[0] = p[1] = p[2] = Clamp(l * 255);
        return;
    }
    // q is the largest channel and pp the smallest; full saturation at lightness 0.5 gives 1 and
    // 0.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double pp = 2 * l - q;
    const double hh = h / 360.0;
    p[0] = Clamp(HueChannel(pp, q, hh + 1.0 / 3) * 255);
    p[1] = Clamp(HueChannel(pp, q, hh) * 255);
    p[2] = Clamp(HueChannel(pp, q, hh - 1.0 / 3) * 255);
}

}  // namespace fx

void DrawGradient(CLeadBitmap& bmp, int left, int top, int width, int height, COLORREF start, COLORREF end,
                  int style, int steps, const CLeadRegion* clip)
{
    fx::CheckRange(style, 0, GRADIENT_STYLE_COUNT - 1, "gradient style");
    fx::CheckRange(steps, 2, 256, "gradient steps");
    clip = fx::UsableClip(bmp, clip);
    if (width <= 0 || height <= 0)
        return;
    const double cx = left + (width - 1) / 2.0, cy = top + (height - 1) / 2.0;
    // At least 1, so an area one pixel wide or high does not divide by zero.
    const double w1 = std::max(1, width - 1), h1 = std::max(1, height - 1);
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    // Added in 64 bits because left + width can exceed an int; the result is then cut to the
    // image.
    const long long x1 = std::min<long long>(static_cast<long long>(left) + width, bmp.Width());
    const long long y1 = std::min<long long>(static_cast<long long>(top) + height, bmp.Height());
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (clip && !clip->Contains(x, y))
                continue;
            const double u = (x - left) / w1, v = (y - top) / h1;
            double t = 0;
            switch (style) {
            case GRADIENT_LEFT_RIGHT: t = u; break;
            case GRADIENT_TOP_BOTTOM: t = v; break;
            case GRADIENT_DIAGONAL_DOWN: t = (u + v) / 2; break;
            case GRADIENT_DIAGONAL_UP: t = (u + 1 - v) / 2; break;
            case GRADIENT_CENTRE_OUT:
                // Distances are scaled by half the width and height, so the bands are ellipses
                // that reach 1 at the middle of each side. Corners lie beyond that and are held at
                // 1.
                t = std::min(1.0, std::hypot((x - cx) / (w1 / 2), (y - cy) / (h1 / 2)));
                break;
            default:
                t = std::max(std::abs(x - cx) / (w1 / 2), std::abs(y - cy) / (h1 / 2));
                break;
            }
            // Band index from 0 to steps - 1, then its colour.
            const int band = std::min(steps - 1, int(t * steps));
            // Dividing by steps - 1 gives the first band exactly start and the last exactly end.
            // With 4 steps, t = 0.5 falls in band 2 and takes two thirds of the way; t = 1 would
            // be band 4 and is held at 3.
            const double f = double(band) / (steps - 1);
            bmp.SetPixel(x, y,
                         RGB(fx::Clamp(GetRValue(start) + (GetRValue(end) - GetRValue(start)) * f),
                             fx::Clamp(GetGValue(start) + (GetGValue(end) - GetGValue(start)) * f),
                             fx::Clamp(GetBValue(start) + (GetBValue(end) - GetBValue(start)) * f)));
        }
    }
}

// Moves each channel away from the mean of its 3 by 3 neighbourhood, or toward it for a negative
// amount.
void Sharpen(CLeadBitmap& bmp, int amount, const CLeadRegion* clip)
{
    fx::CheckRange(amount, -1000, 1000, "sharpen amount");
    clip = fx::UsableClip(bmp, clip);
    const CLeadBitmap src = bmp;
    // Full strength is 2 when sharpening and -1 when softening, where the result is the mean
    // itself. At amount 500 a value of 100 with mean 90 becomes 110.
    const double k = amount >= 0 ? amount / 500.0 : amount / 1000.0;
    fx::ForEach(bmp, clip, [&](int x, int y, uint8_t* p) {
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    sum += fx::At(src, x + i, y + j)[c];
            const double mean = sum / 9.0;
            p[c] = fx::Clamp(p[c] + (p[c] - mean) * k);
        }
    });
}

void Emboss(CLeadBitmap& bmp, int direction, int depth, const CLeadRegion* clip)
{
    fx::CheckRange(direction, 0, 7, "emboss direction");
    fx::CheckRange(depth, 0, 1000, "emboss depth");
    clip = fx::UsableClip(bmp, clip);
    // The eight directions run clockwise from straight up, with y growing downward.
    static constexpr std::array<std::pair<int, int>, 8> kDir{
        {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
    const int dx = kDir[size_t(direction)].first, dy = kDir[size_t(direction)].second;
    const CLeadBitmap src = bmp;
    auto grey = [](const uint8_t* q) { return (q[0] * 299 + q[1] * 587 + q[2] * 114) / 1000.0; };
    fx::ForEach(bmp, clip, [&](int x, int y, uint8_t* p) {
        // The difference between the two opposite neighbours is laid on mid grey, so flat areas
        // become 128. At depth 250 it counts in full: a difference of 40 gives 168.
        const double d = grey(fx::At(src, x + dx, y + dy)) - grey(fx::At(src, x - dx, y - dy));
        p[0] = p[1] = p[2] = fx::Clamp(128 + d * depth / 250.0);
    });
}

void Median(CLeadBitmap& bmp, int size, const CLeadRegion* clip)
{
    fx::CheckRange(size, 1, 32, "median size");
    clip = fx::UsableClip(bmp, clip);
    const CLeadBitmap src = bmp;
    // An even size reaches one pixel further right and down: size 3 spans -1 to 1, size 4 spans -1
    // to 2.
    const int lo = -(size - 1) / 2, hi = size / 2;
    std::vector<uint8_t> window;
    fx::ForEach(bmp, clip, [&](int x, int y, uint8_t* p) {
        for (int c = 0; c < 3; ++c) {
            window.clear();
            for (int j = lo; j <= hi; ++j)
                for (int i = lo; i <= hi; ++i)
                    window.push_back(fx::At(src, x + i, y + j)[c]);
            // Only the middle element needs to be in place, so a full sort is avoided. With an
            // even count this is the upper of the two middle values.
            std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
            p[c] = window[window.size() / 2];
        }
    });
}

void Mosaic(CLeadBitmap& bmp, int size, const CLeadRegion* clip)
{
    fx::CheckRange(size, 1, 256, "mosaic size");
    clip = fx::UsableClip(bmp, clip);
    // Blocks are counted from the corner of the clip's bounds, not of the image, and the last ones
    // are cut short at the far edges.
    const CRgnBounds a = fx::Area(bmp, clip);
    for (int by = a.top; by < a.top + a.height; by += size) {
        for (int bx = a.left; bx < a.left + a.width; bx += size) {
            const int ex = std::min(bx + size, a.left + a.width), ey = std::min(by + size, a.top + a.height);
            // Only pixels inside the clip enter the mean. A block is summed completely before it
            // is written, so no copy of the image is needed.
            long long sum[3] = {0, 0, 0}, n = 0;
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x)
                    if (!clip || clip->Contains(x, y)) {
                        const uint8_t* q = bmp.Row(y) + size_t(x) * 3;
                        sum[0] += q[0], sum[1] += q[1], sum[2] += q[2], ++n;
                    }
            // A block wholly outside the clip has no pixels to divide by.
            if (n == 0)
                continue;
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x)
                    if (!clip || clip->Contains(x, y)) {
                        uint8_t* q = bmp.Row(y) + size_t(x) * 3;
                        for (int c = 0; c < 3; ++c)
                            q[c] = uint8_t((sum[c] + n / 2) / n);
                    }
        }
    }
}

void Flip(CLeadBitmap& bmp, const CLeadRegion* clip)
{
    clip = fx::UsableClip(bmp, clip);
    const CRgnBounds a = fx::Area(bmp, clip);
    const CLeadBitmap src = bmp;
    fx::ForEach(bmp, clip, [&](int x, int y, uint8_t* p) {
        // Mirrors within the clip's bounds: with top 10 and height 5, row 10 reads row 14. The
        // source pixel itself is not tested against the clip.
        const uint8_t* q = src.Row(a.top + a.top + a.height - 1 - y) + size_t(x) * 3;
        std::copy(q, q + 3, p);
    });
}

void Reverse(CLeadBitmap& bmp, const CLeadRegion* clip)
{
    clip = fx::UsableClip(bmp, clip);
    const CRgnBounds a = fx::Area(bmp, clip);
    const CLeadBitmap src = bmp;
    fx::ForEach(bmp, clip, [&](int x, int y, uint8_t* p) {
        // The same mirroring across columns: with left 0 and width 8, column 0 reads column 7.
        const uint8_t* q = src.Row(y) + size_t(a.left + a.left + a.width - 1 - x) * 3;
        std::copy(q, q + 3, p);
    });
}

// Turns the picture about its centre by an angle in hundredths of a degree, so 9000 is a quarter
// turn. Bit 0 of flags enlarges the frame to hold the turned picture; without it the size stays
// and corners may be cut off.
void Rotate(CLeadBitmap& bmp, int angle, int flags, COLORREF back)
{
    if (bmp.IsEmpty())
        return;
    const double rad = (angle % 36000) / 100.0 * std::numbers::pi / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    int w = bmp.Width(), h = bmp.Height();
    if (flags & 1) {
        const double nw = std::abs(w * cs) + std::abs(h * sn), nh = std::abs(w * sn) + std::abs(h * cs);
        // The size is checked in 64 bits before it is narrowed to int and memory is taken.
        CheckImageSize(std::llround(nw), std::llround(nh));
        w = int(std::max(1LL, std::llround(nw)));
        h = int(std::max(1LL, std::llround(nh)));
    }
    CLeadBitmap out(w, h, bmp.Bits(), back);
    const double scx = bmp.Width() / 2.0, scy = bmp.Height() / 2.0, dcx = w / 2.0, dcy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Inverse map of a clockwise turn on screen (y grows downward).
            const double ox = x + 0.5 - dcx, oy = y + 0.5 - dcy;
            // Walking the output and looking back into the source leaves no holes. Pixel centres
            // are turned about the two image centres, and the one source pixel hit is copied
            // without blending.
            const double sx = ox * cs + oy * sn + scx, sy = -ox * sn + oy * cs + scy;
            // Floor, not truncation, so a position of -0.3 becomes -1 and is rejected instead of
            // landing on column 0.
            const long long ix = std::llround(std::floor(sx)), iy = std::llround(std::floor(sy));
            if (ix >= 0 && iy >= 0 && ix < bmp.Width() && iy < bmp.Height())
                out.SetPixel(x, y, bmp.GetPixel(int(ix), int(iy)));
        }
    }
    bmp = std::move(out);
}

void Shear(CLeadBitmap& bmp, int angle, bool horizontal, COLORREF back)
{
    fx::CheckRange(angle, -4500, 4500, "shear angle");
    if (bmp.IsEmpty())
        return;
    const double t = std::tan(angle / 100.0 * std::numbers::pi / 180.0);
    const int along = horizontal ? bmp.Height() : bmp.Width();
    // Tolerance so that tan(45) just below 1 still slides by whole pixels.
    const long long grow = std::llround(std::ceil(std::abs(t) * (along - 1) - 1e-9));
    // Only the sheared direction grows, by the largest slide: 10 rows at 45 degrees add 9 columns.
    const long long w = bmp.Width() + (horizontal ? grow : 0), h = bmp.Height() + (horizontal ? 0 : grow);
    CheckImageSize(w, h);
    CLeadBitmap out(int(w), int(h), bmp.Bits(), back);
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            // Rows (or columns) slide by their distance from the top (left) edge.
            const int k = horizontal ? y : x;
            // For a positive angle the slide is measured from the last row or column, so it stays
            // non-negative whatever the sign. At 45 degrees with 10 rows, row 0 moves by 9 and row
            // 9 by 0.
            const long long shift = std::llround(std::floor((t >= 0 ? t * (along - 1 - k) : -t * k) + 1e-9));
            const long long nx = horizontal ? x + shift : x, ny = horizontal ? y : y + shift;
            out.SetPixel(int(nx), int(ny), bmp.GetPixel(x, y));
        }
    }
    bmp = std::move(out);
}

void Intensity(CLeadBitmap& bmp, int change, const CLeadRegion* clip)
{
    fx::CheckRange(change, -1000, 1000, "intensity change");
    clip = fx::UsableClip(bmp, clip);
    // The full change of 1000 adds 255, which turns every channel white; -1000 turns it black.
    const double add = change * 255.0 / 1000.0;
    fx::ForEach(bmp, clip, [&](int, int, uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = fx::Clamp(p[c] + add);
    });
}

void Contrast(CLeadBitmap& bmp, int change, const CLeadRegion* clip)
{
    fx::CheckRange(change, -1000, 1000, "contrast change");
    clip = fx::UsableClip(bmp, clip);
    // The factor runs from 0 to 2 about the middle value 128. At change 500 a value of 168 becomes
    // 188, and at -1000 everything becomes 128.
    const double f = (1000 + change) / 1000.0;
    fx::ForEach(bmp, clip, [&](int, int, uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = fx::Clamp(128 + (p[c] - 128) * f);
    });
}

void Hue(CLeadBitmap& bmp, int change, const CLeadRegion* clip)
{
    fx::CheckRange(change, -180, 180, "hue change");
    clip = fx::UsableClip(bmp, clip);
    fx::ForEach(bmp, clip, [&](int, int, uint8_t* p) {
        double h, s, l;
        fx::RgbToHsl(p, h, s, l);
        // Greys are left untouched, as they have no hue to turn. Adding 360 keeps the argument of
        // fmod positive: hue 10 with change -30 gives 340.
        if (s > 0)
            fx::HslToRgb(std::fmod(h + change + 360.0, 360.0), s, l, p);
    });
}

void Saturation(CLeadBitmap& bmp, int change, const CLeadRegion* clip)
{
    fx::CheckRange(change, -1000, 1000, "saturation change");
    clip = fx::UsableClip(bmp, clip);
    const double f = (1000 + change) / 1000.0;
    fx::ForEach(bmp, clip, [&](int, int, uint8_t* p) {
        double h, s, l;
        fx::RgbToHsl(p, h, s, l);
        // Greys are skipped because their hue of 0 is a placeholder that would tint them red if
        // scaled up. The product is held at 1, the largest saturation HslToRgb expects.
        if (s > 0)
            fx::HslToRgb(h, std::min(1.0, s * f), l, p);
    });
}

// Applying this twice with the same clip restores the original pixels.
void Invert(CLeadBitmap& bmp, const CLeadRegion* clip)
{
    clip = fx::UsableClip(bmp, clip);
    fx::ForEach(bmp, clip, [](int, int, uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(255 - p[c]);
    });
}

}  // namespace imaging
