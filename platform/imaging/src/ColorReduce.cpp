/*
 * Reduces 24-bit pixels to fewer colours, either by mapping them to a palette or by cutting the
 * bits of each channel. Palettes come from fixed tables, from the exact colours of the image, or
 * from a median cut over a histogram when there are too many. Mapping goes through an exact
 * nearest-entry search, with a hash memo in front of it where equal pixels must give equal
 * results. Both kinds of reduction share one error-diffusion routine, which takes the colour
 * choice as a callback. Colour lists from DistinctColors are sorted, and ToIndexed relies on that
 * for its binary search.
 */
#include "imaging/ColorReduce.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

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
        // The position in the palette breaks ties in red, so the order of entries does not depend
        // on the sort's handling of equals.
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.r != b.r ? a.r < b.r : a.index < b.index;
        });
    }

    int Nearest(int r, int g, int b) const
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), r,
                                   [](const Entry& e, int v) { return e.r < v; });
        // hi starts at the first entry whose red is at least r and lo just below it, so the two
        // cursors walk outward and visit an entry at most once.
        long hi = it - m_entries.begin();
        long lo = hi - 1;
        int best = -1;
        // Larger than any real distance, which is at most 3 * 255 * 255 = 195075, so the first
        // entry considered is taken.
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
                // An entry whose red distance equals the best must still be considered, because it
                // can tie and win with a lower index.
                if (dr * dr <= bestDist) {
                    consider(m_entries[hi++]);
                    progressed = true;
                } else {
                    // Red distances only grow further out, so one failure closes this side for
                    // good.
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

// Memo of exact nearest-entry lookups, direct-mapped by a hash of the colour.
class NearestMemo {
public:
    template <typename Lookup>
    uint32_t Get(uint32_t key, Lookup lookup)
    {
        // The product wraps at 32 bits and its top 16 bits pick one of 65536 slots. Colours that
        // share a slot evict each other, which costs a repeated lookup but gives no wrong answer,
        // since the whole key is compared.
        uint64_t& slot = m_slots[(key * 2654435761u) >> 16];
        if (slot != kEmpty && uint32_t(slot >> 32) == key)
            return uint32_t(slot);
        const uint32_t value = lookup();
        // Key in the high half, result in the low half; the result may be a colour or a palette
        // index, as the caller's lookup decides.
        slot = (uint64_t(key) << 32) | value;
        return value;
    }

private:
    static constexpr uint64_t kEmpty = ~0ull;
    std::vector<uint64_t> m_slots = std::vector<uint64_t>(size_t(1) << 16, kEmpty);
};

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Rounded division of a diffused error (kept in sixteenths) toward the nearest integer.
int Sixteenths(int e) { return e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16); }

// Floyd-Steinberg: `pick` maps a clamped colour to the colour written.
template <typename Pick>
void Diffuse(CLeadBitmap& bmp, Pick pick)
{
    const int w = bmp.Width();
    // One spare pixel at each end lets the first and last columns spread error sideways without
    // edge tests. The error for column x therefore sits at slot x + 1.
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
                // The error is taken from the clamped value, so an excess beyond 0 or 255 is
                // dropped instead of being carried along the row.
                int d = v[c] - out[c];
                p[c] = out[c];
                // The weights 7, 3, 5 and 1 add up to 16 and the division waits until the error is
                // used. An error of 10 puts 70 on the right neighbour, which reads it as 4.
                cur[size_t(x + 2) * 3 + c] += d * 7;
                next[size_t(x) * 3 + c] += d * 3;
                next[size_t(x + 1) * 3 + c] += d * 5;
                next[size_t(x + 2) * 3 + c] += d;
            }
        }
        // The row below becomes current; the used buffer is cleared at the top of the next pass.
        std::swap(cur, next);
    }
}

}  // namespace

// Depths 1 to 4 have set tables, 5 to 8 get a colour cube topped up with greys, and any other
// depth gives an empty palette.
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
    // Finds the largest cube that fits: 8 bits give 6 levels (216 colours, as 343 would exceed
    // 256), and 5 bits give 3 levels (27 of 32).
    while ((levels + 1) * (levels + 1) * (levels + 1) <= size)
        ++levels;
    Palette pal;
    // Spreads the levels evenly over 0 to 255 with rounding; with 6 levels the step is 51.
    auto level = [&](int i) { return (i * 255 + (levels - 1) / 2) / (levels - 1); };
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                pal.push_back(PackRgb(level(r), level(g), level(b)));
    // The places left over go to greys strictly between black and white. Greys already in the cube
    // are skipped, so the palette can be shorter than the depth allows: at 7 bits the three greys
    // 64, 128 and 191 are all in the 5-level cube, leaving 125 entries.
    const int greys = size - int(pal.size());
    for (int k = 1; k <= greys; ++k) {
        int v = (k * 255 + (greys + 1) / 2) / (greys + 1);
        uint32_t c = PackRgb(v, v, v);
        if (std::find(pal.begin(), pal.end(), c) == pal.end())
            pal.push_back(c);
    }
    return pal;
}

// Stops as soon as maxColors + 1 colours are found. A result larger than maxColors therefore means
// only that there are too many, and is not the full set. The keys are sorted so callers can use a
// binary search.
Palette DistinctColors(const CLeadBitmap& bmp, size_t maxColors)
{
    std::unordered_set<uint32_t> seen;
    seen.reserve(std::min<size_t>(maxColors + 1, size_t(bmp.Width()) * bmp.Height()) * 2);
    const auto& px = bmp.Pixels();
    for (size_t i = 0; i + 2 < px.size() && seen.size() <= maxColors; i += 3)
        seen.insert(PixelKey(&px[i]));
    Palette keys(seen.begin(), seen.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Returns the exact colours when they fit, and otherwise builds a median cut. Zero colours or an
// empty image gives an empty palette.
Palette OptimizedPalette(const CLeadBitmap& bmp, size_t colors)
{
    if (colors == 0 || bmp.IsEmpty())
        return {};
    Palette exact = DistinctColors(bmp, colors);
    if (exact.size() <= colors)
        return exact;

    // Histogram over cells of 5 bits a channel; each cell keeps its pixel count and the
    // sums of its pixels so that palette entries are true means.
    struct Cell {
        uint32_t count = 0;
        uint64_t sum[3] = {0, 0, 0};
    };
    std::vector<Cell> grid(size_t(1) << 15);
    const auto& px = bmp.Pixels();
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        // The top 5 bits of each channel form a 15-bit cell number, red highest: (255, 128, 0)
        // falls in (31 << 10) | (16 << 5) = 32256.
        Cell& c = grid[(size_t(px[i] >> 3) << 10) | (size_t(px[i + 1] >> 3) << 5) | (px[i + 2] >> 3)];
        ++c.count;
        for (int ch = 0; ch < 3; ++ch)
            c.sum[ch] += px[i + ch];
    }
    std::vector<uint32_t> cells;  // occupied cell numbers
    for (uint32_t i = 0; i < grid.size(); ++i)
        if (grid[i].count)
            cells.push_back(i);

    // Undoes that packing: the shift is 10 for red, 5 for green and 0 for blue.
    auto coord = [](uint32_t cell, int ch) { return int((cell >> (10 - 5 * ch)) & 31); };
    struct Box {
        size_t lo, hi;
        int extent;
        int axis;
        uint64_t population;
    };
    auto makeBox = [&](size_t lo, size_t hi) {
        int mn[3] = {31, 31, 31}, mx[3] = {0, 0, 0};
        uint64_t pop = 0;
        for (size_t i = lo; i < hi; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                mn[ch] = std::min(mn[ch], coord(cells[i], ch));
                mx[ch] = std::max(mx[ch], coord(cells[i], ch));
            }
            pop += grid[cells[i]].count;
        }
        // An extent of -1 lets the first channel win even with a range of 0, and equal ranges go
        // to the earlier channel.
        Box box{lo, hi, -1, 0, pop};
        for (int ch = 0; ch < 3; ++ch)
            if (mx[ch] - mn[ch] > box.extent) {
                box.extent = mx[ch] - mn[ch];
                box.axis = ch;
            }
        return box;
    };

    // Median cut: split the box with the widest range (then the most pixels) at the
    // pixel median of that range's channel.
    std::vector<Box> boxes{makeBox(0, cells.size())};
    while (boxes.size() < colors) {
        int pick = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            // A box of one cell cannot be split, however many pixels it holds.
            if (b.hi - b.lo < 2)
                continue;
            if (pick < 0 || b.extent > boxes[size_t(pick)].extent ||
                (b.extent == boxes[size_t(pick)].extent && b.population > boxes[size_t(pick)].population))
                pick = int(i);
        }
        if (pick < 0)
            break;
        // Copied, because its slot is overwritten below while box.hi is still needed, and
        // push_back may move the vector.
        const Box box = boxes[size_t(pick)];
        const int axis = box.axis;
        // Sorts only this box's stretch of cells, so the ranges held by other boxes stay valid.
        // The cell number settles ties and keeps the result repeatable.
        std::sort(cells.begin() + long(box.lo), cells.begin() + long(box.hi), [&](uint32_t a, uint32_t b) {
            const int va = coord(a, axis), vb = coord(b, axis);
            return va != vb ? va < vb : a < b;
        });
        const uint64_t half = box.population / 2;
        uint64_t acc = 0;
        size_t split = box.lo + 1;
        // Stopping one short of the end leaves at least one cell for the second half. With pixel
        // counts 1, 1 and 8 the loop ends at 2 and the heavy cell stands alone.
        for (size_t i = box.lo; i + 1 < box.hi; ++i) {
            acc += grid[cells[i]].count;
            split = i + 1;
            if (acc >= half)
                break;
        }
        boxes[size_t(pick)] = makeBox(box.lo, split);
        boxes.push_back(makeBox(split, box.hi));
    }

    // Without enough cells for the boxes asked, fewer entries suffice.
    Palette pal;
    for (const Box& b : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (size_t i = b.lo; i < b.hi; ++i)
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += grid[cells[i]].sum[ch];
        int v[3];
        // Boxes hold only occupied cells, so population is above zero. Half of it is added to
        // round the mean.
        for (int ch = 0; ch < 3; ++ch)
            v[ch] = int((sum[ch] + b.population / 2) / b.population);
        pal.push_back(PackRgb(v[0], v[1], v[2]));
    }
    return pal;
}

// Overwrites pixels with palette colours; the bitmap keeps its three bytes a pixel. An empty
// palette leaves it unchanged.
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
    NearestMemo memo;
    auto& px = bmp.Pixels();
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        // The lookup runs inside Get, before the pixel is overwritten below.
        const uint32_t c = memo.Get(PixelKey(&px[i]), [&] {
            return palette[size_t(matcher.Nearest(px[i], px[i + 1], px[i + 2]))];
        });
        px[i] = uint8_t(c >> 16);
        px[i + 1] = uint8_t(c >> 8);
        px[i + 2] = uint8_t(c);
    }
}

ChannelBits DirectChannelBits(int bits)
{
    if (bits == 16)
        return {5, 5, 5};
    // At least 3 bits, so each channel keeps one. A remainder goes to green first and then red: 8
    // bits become 3-3-2. For 16 the split would give 5-6-5, so 5-5-5 is returned beforehand.
    bits = std::clamp(bits, 3, 24);
    int base = bits / 3, rem = bits % 3;
    return {base + (rem == 2 ? 1 : 0), base + (rem >= 1 ? 1 : 0), base};
}

// Fills the low bits by repeating the value's own pattern, so 0 stays 0 and the largest value
// becomes 255. For 3 bits, 5 (101) becomes 10110110, or 182. The width must be at least 1, or the
// loop would not advance.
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
            // The nearest level can only rise as v rises, so q carries over between values. A tie
            // stays with the lower level: at 1 bit, 127 maps to 0 and 128 to 255.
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

// Uses the exact colours when they fit in maxColors, and otherwise an optimized palette with
// nearest matching and no dithering. Indices are single bytes, so maxColors must not exceed 256.
IndexedImage ToIndexed(const CLeadBitmap& bmp, size_t maxColors)
{
    IndexedImage out;
    Palette distinct = DistinctColors(bmp, maxColors);
    const bool exact = distinct.size() <= maxColors;
    out.palette = exact ? std::move(distinct) : OptimizedPalette(bmp, maxColors);
    out.indices.resize(size_t(bmp.Width()) * bmp.Height());
    const auto& px = bmp.Pixels();
    if (exact) {
        // Every colour is in the sorted palette; runs of one colour skip the search.
        uint32_t lastKey = ~0u;
        uint8_t lastIndex = 0;
        for (size_t i = 0, p = 0; i + 2 < px.size(); i += 3, ++p) {
            const uint32_t key = PixelKey(&px[i]);
            if (key != lastKey) {
                lastKey = key;
                lastIndex = uint8_t(std::lower_bound(out.palette.begin(), out.palette.end(), key) - out.palette.begin());
            }
            out.indices[p] = lastIndex;
        }
        return out;
    }
    PaletteMatcher matcher(out.palette);
    NearestMemo memo;
    for (size_t i = 0, p = 0; i + 2 < px.size(); i += 3, ++p) {
        const uint32_t key = PixelKey(&px[i]);
        // Here the memo holds palette indices, not colours.
        out.indices[p] = uint8_t(memo.Get(key, [&] { return uint32_t(matcher.Nearest(px[i], px[i + 1], px[i + 2])); }));
    }
    return out;
}

}  // namespace imaging
