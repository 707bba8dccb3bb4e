#include "imaging/ColorReduce.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace imaging {
namespace {

uint32_t PixelKey(const uint8_t* p) { return PackRgb(p[0], p[1], p[2]); }

// Exact nearest-entry search: entries sorted by red, scanned outward from the pixel's red
// until the red distance alone exceeds the best match. Ties go to the lower palette index.
class PaletteMatcher {
public:
    explicit PaletteMatcher(const Palette& palette)
    {
        m_entries.reserve(palette.size());
        for (size_t i = 0; i < palette.size(); ++i) {
            uint32_t c = palette[i];
            m_entries.push_back({int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF), int(i)});
        }
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.r != b.r ? a.r < b.r : a.index < b.index;
        });
    }

    int Nearest(int r, int g, int b) const
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), r,
                                   [](const Entry& e, int v) { return e.r < v; });
        long hi = it - m_entries.begin();
        long lo = hi - 1;
        int best = -1;
        int bestDist = 1 << 30;
        auto consider = [&](const Entry& e) {
            int dr = e.r - r, dg = e.g - g, db = e.b - b;
            int d = dr * dr + dg * dg + db * db;
            if (d < bestDist || (d == bestDist && e.index < best)) {
                bestDist = d;
                best = e.index;
            }
        };
        const long n = long(m_entries.size());
        while (lo >= 0 || hi < n) {
            bool progressed = false;
            if (hi < n) {
                int dr = m_entries[hi].r - r;
                if (dr * dr <= bestDist) {
                    consider(m_entries[hi++]);
                    progressed = true;
                } else {
                    hi = n;
                }
            }
            if (lo >= 0) {
                int dr = r - m_entries[lo].r;
                if (dr * dr <= bestDist) {
                    consider(m_entries[lo--]);
                    progressed = true;
                } else {
                    lo = -1;
                }
            }
            if (!progressed)
                break;
        }
        return best;
    }

private:
    struct Entry { int r, g, b, index; };
    std::vector<Entry> m_entries;
};

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Rounded division of a diffused error (kept in sixteenths) toward the nearest integer.
int Sixteenths(int e) { return e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16); }

// Floyd-Steinberg: `pick` maps a clamped colour to the colour written.
template <typename Pick>
void Diffuse(CLeadBitmap& bmp, Pick pick)
{
    const int w = bmp.Width();
    std::vector<int> cur(size_t(w + 2) * 3, 0), next(size_t(w + 2) * 3, 0);
    for (int y = 0; y < bmp.Height(); ++y) {
        uint8_t* row = bmp.Row(y);
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row + size_t(x) * 3;
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = Clamp255(p[c] + Sixteenths(cur[size_t(x + 1) * 3 + c]));
            uint8_t out[3];
            pick(v, out);
            for (int c = 0; c < 3; ++c) {
                int d = v[c] - out[c];
                p[c] = out[c];
                cur[size_t(x + 2) * 3 + c] += d * 7;
                next[size_t(x) * 3 + c] += d * 3;
                next[size_t(x + 1) * 3 + c] += d * 5;
                next[size_t(x + 2) * 3 + c] += d;
            }
        }
        std::swap(cur, next);
    }
}

}  // namespace

Palette FixedPalette(int bits)
{
    switch (bits) {
    case 1:
        return {0x000000, 0xFFFFFF};
    case 2:
        return {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    case 3:
        return {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    case 4:
        return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    case 5:
    case 6:
    case 7:
    case 8:
        break;
    default:
        return {};
    }
    const int size = 1 << bits;
    int levels = 2;
    while ((levels + 1) * (levels + 1) * (levels + 1) <= size)
        ++levels;
    Palette pal;
    auto level = [&](int i) { return (i * 255 + (levels - 1) / 2) / (levels - 1); };
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                pal.push_back(PackRgb(level(r), level(g), level(b)));
    const int greys = size - int(pal.size());
    for (int k = 1; k <= greys; ++k) {
        int v = (k * 255 + (greys + 1) / 2) / (greys + 1);
        uint32_t c = PackRgb(v, v, v);
        if (std::find(pal.begin(), pal.end(), c) == pal.end())
            pal.push_back(c);
    }
    return pal;
}

Palette DistinctColors(const CLeadBitmap& bmp, size_t maxColors)
{
    Palette keys;
    keys.reserve(size_t(bmp.Width()) * bmp.Height());
    const auto& px = bmp.Pixels();
    for (size_t i = 0; i + 2 < px.size(); i += 3)
        keys.push_back(PixelKey(&px[i]));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.size() > maxColors)
        keys.resize(maxColors + 1);
    return keys;
}

Palette OptimizedPalette(const CLeadBitmap& bmp, size_t colors)
{
    if (colors == 0 || bmp.IsEmpty())
        return {};
    struct Bin { uint32_t color; uint32_t count; };
    std::vector<Bin> bins;
    {
        Palette keys;
        keys.reserve(size_t(bmp.Width()) * bmp.Height());
        const auto& px = bmp.Pixels();
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            keys.push_back(PixelKey(&px[i]));
        std::sort(keys.begin(), keys.end());
        for (uint32_t k : keys) {
            if (!bins.empty() && bins.back().color == k)
                ++bins.back().count;
            else
                bins.push_back({k, 1});
        }
    }
    if (bins.size() <= colors) {
        Palette exact;
        for (const Bin& b : bins)
            exact.push_back(b.color);
        return exact;
    }

    auto channel = [](uint32_t c, int ch) { return int((c >> (16 - 8 * ch)) & 0xFF); };
    struct Box {
        size_t lo, hi;
        int extent;   // largest channel range
        int axis;     // channel with that range (0 red, 1 green, 2 blue)
        uint64_t population;
    };
    auto makeBox = [&](size_t lo, size_t hi) {
        int mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};
        uint64_t pop = 0;
        for (size_t i = lo; i < hi; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                int v = channel(bins[i].color, ch);
                mn[ch] = std::min(mn[ch], v);
                mx[ch] = std::max(mx[ch], v);
            }
            pop += bins[i].count;
        }
        Box box{lo, hi, -1, 0, pop};
        for (int ch = 0; ch < 3; ++ch) {
            if (mx[ch] - mn[ch] > box.extent) {
                box.extent = mx[ch] - mn[ch];
                box.axis = ch;
            }
        }
        return box;
    };

    std::vector<Box> boxes{makeBox(0, bins.size())};
    while (boxes.size() < colors) {
        int pick = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            if (b.hi - b.lo < 2)
                continue;
            if (pick < 0 || b.extent > boxes[pick].extent ||
                (b.extent == boxes[pick].extent && b.population > boxes[pick].population))
                pick = int(i);
        }
        if (pick < 0)
            break;
        Box box = boxes[pick];
        const int axis = box.axis;
        std::sort(bins.begin() + long(box.lo), bins.begin() + long(box.hi), [&](const Bin& a, const Bin& b) {
            int va = channel(a.color, axis), vb = channel(b.color, axis);
            return va != vb ? va < vb : a.color < b.color;
        });
        uint64_t half = box.population / 2, acc = 0;
        size_t split = box.lo + 1;
        for (size_t i = box.lo; i < box.hi - 1; ++i) {
            acc += bins[i].count;
            split = i + 1;
            if (acc >= half)
                break;
        }
        boxes[pick] = makeBox(box.lo, split);
        boxes.push_back(makeBox(split, box.hi));
    }

    Palette pal;
    for (const Box& b : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (size_t i = b.lo; i < b.hi; ++i)
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += uint64_t(channel(bins[i].color, ch)) * bins[i].count;
        int v[3];
        for (int ch = 0; ch < 3; ++ch)
            v[ch] = int((sum[ch] + b.population / 2) / b.population);
        pal.push_back(PackRgb(v[0], v[1], v[2]));
    }
    return pal;
}

void MapToPalette(CLeadBitmap& bmp, const Palette& palette, bool dither)
{
    if (palette.empty() || bmp.IsEmpty())
        return;
    PaletteMatcher matcher(palette);
    auto write = [&](int r, int g, int b, uint8_t* out) {
        uint32_t c = palette[size_t(matcher.Nearest(r, g, b))];
        out[0] = uint8_t(c >> 16);
        out[1] = uint8_t(c >> 8);
        out[2] = uint8_t(c);
    };
    if (dither) {
        Diffuse(bmp, [&](const int* v, uint8_t* out) { write(v[0], v[1], v[2], out); });
        return;
    }
    std::unordered_map<uint32_t, uint32_t> cache;
    auto& px = bmp.Pixels();
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        uint32_t key = PixelKey(&px[i]);
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, palette[size_t(matcher.Nearest(px[i], px[i + 1], px[i + 2]))]).first;
        px[i] = uint8_t(it->second >> 16);
        px[i + 1] = uint8_t(it->second >> 8);
        px[i + 2] = uint8_t(it->second);
    }
}

ChannelBits DirectChannelBits(int bits)
{
    if (bits == 16)
        return {5, 5, 5};
    bits = std::clamp(bits, 3, 24);
    int base = bits / 3, rem = bits % 3;
    return {base + (rem == 2 ? 1 : 0), base + (rem >= 1 ? 1 : 0), base};
}

int WidenChannel(int value, int n)
{
    if (n >= 8)
        return value & 0xFF;
    const int top = value << (8 - n);
    int acc = top;
    for (int s = n; s < 8; s += n)
        acc |= top >> s;
    return acc & 0xFF;
}

void ReduceChannels(CLeadBitmap& bmp, int bits, bool dither)
{
    const ChannelBits cb = DirectChannelBits(bits);
    const int n[3] = {cb.r, cb.g, cb.b};
    std::array<std::array<uint8_t, 256>, 3> lut{};
    for (int ch = 0; ch < 3; ++ch) {
        const int count = 1 << n[ch];
        int q = 0;
        for (int v = 0; v < 256; ++v) {
            while (q + 1 < count && std::abs(WidenChannel(q + 1, n[ch]) - v) < std::abs(WidenChannel(q, n[ch]) - v))
                ++q;
            lut[ch][v] = uint8_t(WidenChannel(q, n[ch]));
        }
    }
    if (dither) {
        Diffuse(bmp, [&](const int* v, uint8_t* out) {
            for (int ch = 0; ch < 3; ++ch)
                out[ch] = lut[ch][v[ch]];
        });
        return;
    }
    auto& px = bmp.Pixels();
    for (size_t i = 0; i + 2 < px.size(); i += 3)
        for (int ch = 0; ch < 3; ++ch)
            px[i + ch] = lut[ch][px[i + ch]];
}

IndexedImage ToIndexed(const CLeadBitmap& bmp, size_t maxColors)
{
    IndexedImage out;
    Palette distinct = DistinctColors(bmp, maxColors);
    const bool exact = distinct.size() <= maxColors;
    out.palette = exact ? std::move(distinct) : OptimizedPalette(bmp, maxColors);
    out.indices.resize(size_t(bmp.Width()) * bmp.Height());
    PaletteMatcher matcher(out.palette);
    std::unordered_map<uint32_t, uint8_t> cache;
    const auto& px = bmp.Pixels();
    for (size_t i = 0, p = 0; i + 2 < px.size(); i += 3, ++p) {
        uint32_t key = PixelKey(&px[i]);
        if (exact) {
            out.indices[p] = uint8_t(std::lower_bound(out.palette.begin(), out.palette.end(), key) - out.palette.begin());
            continue;
        }
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, uint8_t(matcher.Nearest(px[i], px[i + 1], px[i + 2]))).first;
        out.indices[p] = it->second;
    }
    return out;
}

}  // namespace imaging
