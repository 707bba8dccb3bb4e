/*
 * Scales a bitmap with precomputed weights, one axis at a time. For each destination column and
 * row, MakeTaps lists which source pixels contribute and by how much. ResizeBitmap applies the
 * column taps into a float buffer that still has the source's height, then the row taps from that
 * buffer into the result. The weights of a tap sum to one, so flat areas keep their colour.
 */
#include "imaging/Lead.h"

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

// Source pixels and weights that make up one destination pixel along one axis.
struct Tap {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Tap> MakeTaps(int srcLen, int dstLen, bool resample)
{
    std::vector<Tap> taps(static_cast<size_t>(dstLen));
    const double scale = double(srcLen) / dstLen;
    for (int i = 0; i < dstLen; ++i) {
        Tap& t = taps[size_t(i)];
        if (!resample) {
            // Takes the source pixel under the destination pixel's centre: going from 4 to 2 picks
            // indices 1 and 3.
            t.first = std::min(srcLen - 1, int((i + 0.5) * scale));
            t.weights = {1.0};
        } else if (scale > 1.0) {
            // Shrinking: average of the covered area.
            const double a = i * scale, b = (i + 1) * scale;
            // With 5 pixels shrunk to 2, scale is 2.5 and i = 0 covers 0 to 2.5, giving weights
            // 0.4, 0.4 and 0.2. The min calls stop rounding from reaching past the source.
            t.first = std::min(srcLen - 1, int(a));
            const int last = std::min(srcLen - 1, int(std::ceil(b)) - 1);
            for (int j = t.first; j <= last; ++j)
                t.weights.push_back((std::min(b, j + 1.0) - std::max(a, double(j))) / scale);
        } else {
            // Growing: linear between the two nearest pixels.
            const double c = std::max(0.0, (i + 0.5) * scale - 0.5);
            // From 2 to 4, i = 1 gives c = 0.25 and weights 0.75 and 0.25; at i = 3 there is no
            // right neighbour, so the last pixel counts fully.
            const int j0 = std::min(srcLen - 1, int(c));
            const double f = c - j0;
            t.first = j0;
            t.weights = {1.0 - f};
            if (j0 + 1 < srcLen)
                t.weights.push_back(f);
            else
                t.weights[0] = 1.0;
        }
    }
    return taps;
}

}  // namespace

CLeadBitmap ResizeBitmap(const CLeadBitmap& src, int width, int height, int flags)
{
    CheckImageSize(width, height);
    const bool resample = (flags & 2) != 0;
    const int sw = src.Width(), sh = src.Height();
    const auto xt = MakeTaps(sw, width, resample);
    const auto yt = MakeTaps(sh, height, resample);
    // Horizontal pass into a buffer of width x source height.
    std::vector<float> mid(size_t(width) * sh * 3);
    for (int y = 0; y < sh; ++y) {
        const uint8_t* row = src.Row(y);
        float* out = mid.data() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const Tap& t = xt[size_t(x)];
            double acc[3] = {0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k)
                for (int c = 0; c < 3; ++c)
                    acc[c] += t.weights[k] * row[size_t(t.first + int(k)) * 3 + c];
            for (int c = 0; c < 3; ++c)
                out[size_t(x) * 3 + c] = float(acc[c]);
        }
    }
    CLeadBitmap dst(width, height, src.Bits());
    for (int y = 0; y < height; ++y) {
        const Tap& t = yt[size_t(y)];
        uint8_t* out = dst.Row(y);
        for (int x = 0; x < width * 3; ++x) {
            double acc = 0;
            for (size_t k = 0; k < t.weights.size(); ++k)
                acc += t.weights[k] * mid[size_t(t.first + int(k)) * width * 3 + size_t(x)];
            // Values are rounded to whole levels only here, as mid keeps the fractions of the
            // first pass.
            out[x] = uint8_t(std::clamp(int(std::lround(acc)), 0, 255));
        }
    }
    return dst;
}

}  // namespace imaging
