// Windows bitmap files: reader of the core, info and V4/V5 headers (1, 2, 4, 8, 16, 24 and
// 32 bits, RLE4, RLE8, bit fields) and writer of 1, 4, 8, 16 (5-5-5, or 5-6-5 bit fields for
// pixels read so) and 24 bits.
#include "Codecs.h"

#include <algorithm>
#include <array>

namespace imaging {
namespace {

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// Position and length of the lowest run of set bits in a channel mask: 0x07E0 gives shift 5 and
// width 6. Set bits above a gap are not counted.
struct Mask {
    int shift = 0;
    int width = 0;
    explicit Mask(uint32_t m = 0)
    {
        // A zero mask has no set bit to stop at, so the loop below would never end. Width 0 then
        // marks the channel as absent.
        if (m == 0)
            return;
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1) {
            m >>= 1;
            ++width;
        }
    }
    // Takes the channel out of a pixel and brings it to 8 bits. Channels wider than 8 bits keep
    // their top 8, so the 10-bit value 512 becomes 512 >> 2 = 128. An absent channel reads as 0.
    int Extract(uint32_t v) const
    {
        if (width == 0)
            return 0;
        // Shifting a 32-bit value by 32 is undefined, hence the separate case for a mask of full
        // width.
        uint32_t raw = (v >> shift) & ((width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1));
        return width <= 8 ? WidenChannel(int(raw), width) : int(raw >> (width - 8));
    }
};

// Adding 127 before the division rounds to the nearest value. Black at alpha 128 gives (255 * 127
// + 127) / 255 = 127; alpha 255 returns the colour itself and alpha 0 gives 255.
void Composite(uint8_t* p, int r, int g, int b, int a)
{
    // Alpha over white.
    p[0] = uint8_t((r * a + 255 * (255 - a) + 127) / 255);
    p[1] = uint8_t((g * a + 255 * (255 - a) + 127) / 255);
    p[2] = uint8_t((b * a + 255 * (255 - a) + 127) / 255);
}

// RLE4/RLE8 into one palette index per pixel, rows from the bottom.
std::vector<uint8_t> DecodeRle(ByteCursor& in, int width, int height, bool rle4)
{
    // Pixels that a delta, an early line end or the end mark passes over keep index 0.
    std::vector<uint8_t> idx(size_t(width) * height, 0);
    int x = 0, y = 0;
    // Drops what runs past the right edge; a run does not wrap into the next row. The row itself
    // is valid, because y is checked before each code is read and changes only in codes that paint
    // nothing.
    auto put = [&](uint8_t v) {
        if (x < width) {
            idx[size_t(y) * width + x] = v;
            ++x;
        }
    };
    while (y < height) {
        uint8_t count = in.U8();
        uint8_t value = in.U8();
        if (count > 0) {
            // In RLE4 the byte holds two indices used in turn, high half first: count 5 with 0x12
            // paints 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(rle4 ? uint8_t((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {          // end of line
            x = 0;
            ++y;
        } else if (value == 1) {   // end of bitmap
            break;
        } else if (value == 2) {   // delta
            // x stops at the width, while y may pass the height, which ends the loop.
            x = std::min(width, x + in.U8());
            y += in.U8();
        } else {                   // absolute run of `value` pixels
            const size_t bytes = rle4 ? (value + 1u) / 2 : value;
            // The run is read through a plain pointer, so its length has to be checked before the
            // loop.
            in.Need(bytes);
            const uint8_t* src = in.Here();
            for (int i = 0; i < value; ++i)
                put(rle4 ? uint8_t((i & 1) ? (src[i / 2] & 0x0F) : (src[i / 2] >> 4)) : src[i]);
            // Absolute runs are padded to an even number of bytes: 5 pixels take 3 bytes in RLE4
            // and skip 4, or 5 bytes in RLE8 and skip 6.
            in.Skip(bytes + (bytes & 1));
        }
    }
    return idx;
}

}  // namespace

// Reads the headers, masks and palette in file order, then moves to the pixels and turns them into
// three bytes per pixel, red first, top row first. Sizes are checked against the data left before
// the bitmap is made.
DecodedImage DecodeBmp(const uint8_t* data, size_t size)
{
    ByteCursor in(data, size);
    if (in.U8() != 'B' || in.U8() != 'M')
        ThrowImaging(IMG_ERROR_FILE_FORMAT, "not a bitmap file");
    in.Skip(8);
    const uint32_t offBits = in.U32();
    const size_t headerPos = in.Pos();
    const uint32_t headerSize = in.U32();
    // 64 bits, so that negating the lowest 32-bit height does not overflow.
    int64_t width, height;
    int bitCount;
    uint32_t compression = BI_RGB, clrUsed = 0;
    bool core = false;
    uint32_t masks[4] = {0, 0, 0, 0};
    // The 12-byte core header has unsigned 16-bit sizes and no compression field, so its rows
    // always run from the bottom.
    if (headerSize == 12) {
        core = true;
        width = in.U16();
        height = in.U16();
        in.U16();
        bitCount = in.U16();
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = in.I32();
        height = in.I32();
        in.U16();
        bitCount = in.U16();
        compression = in.U32();
        in.Skip(12);
        clrUsed = in.U32();
        in.U32();
        // These longer headers contain the masks themselves, the fourth (alpha) from 56 bytes on.
        if (headerSize >= 52)
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
                masks[i] = in.U32();
    } else {
        ThrowImaging(IMG_ERROR_UNSUPPORTED, "unknown bitmap header size");
    }
    // The header size counts its own field, so it is added to the position before that field. This
    // passes over header fields not read here.
    in.Seek(headerPos + headerSize);
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "bitmap has no pixels");
    // Gets the 64-bit sizes, before they are narrowed to int.
    CheckImageSize(width, height);
    const int w = int(width), h = int(height);

    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        if (bitCount != 16 && bitCount != 32)
            ThrowImaging(IMG_ERROR_FILE_CORRUPT, "bit fields need 16 or 32 bits");
        // With a 40-byte header the masks follow it, three or four by compression type. Reading
        // them here also leaves the cursor where a palette or the pixels would begin.
        if (headerSize == 40)
            for (int i = 0; i < (compression == BI_ALPHABITFIELDS ? 4 : 3); ++i)
                masks[i] = in.U32();
    } else if (compression == BI_RLE8 || compression == BI_RLE4) {
        if ((compression == BI_RLE8 && bitCount != 8) || (compression == BI_RLE4 && bitCount != 4) || topDown)
            ThrowImaging(IMG_ERROR_FILE_CORRUPT, "run-length data with the wrong depth");
    } else if (compression != BI_RGB) {
        ThrowImaging(IMG_ERROR_UNSUPPORTED, "unsupported bitmap compression");
    }
    if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "invalid bits per pixel");

    Palette palette;
    if (bitCount <= 8) {
        const uint32_t maxEntries = 1u << bitCount;
        // Zero means a full palette: 16 entries at 4 bits. A count above what the depth can
        // address is cut to the same number.
        uint32_t n = (clrUsed == 0 || clrUsed > maxEntries) ? maxEntries : clrUsed;
        const size_t entrySize = core ? 3 : 4;
        // A palette cut short by the end of the file is used as far as it goes; setIndexed paints
        // indices without an entry black.
        n = uint32_t(std::min<size_t>(n, in.Remaining() / entrySize));
        if (n == 0)
            ThrowImaging(IMG_ERROR_FILE_CORRUPT, "bitmap palette missing");
        for (uint32_t i = 0; i < n; ++i) {
            int b = in.U8(), g = in.U8(), r = in.U8();
            if (!core)
                in.U8();
            palette.push_back(PackRgb(r, g, b));
        }
    }
    // With an offset of 0 the pixels are taken to start where the cursor stands.
    if (offBits != 0)
        in.Seek(offBits);
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    // A two-byte run paints at most 255 pixels; line ends, deltas and the end mark paint
    // none. Refuse an image its run-length data cannot fill before allocating it.
    if (rle && uint64_t(w) * uint64_t(h) > uint64_t(in.Remaining() / 2) * 255)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "run-length data shorter than its image");

    DecodedImage img;
    img.format = FILE_BMP;
    // The bitmap has no alpha channel, so 32-bit pixels are stored, and reported, as 24.
    img.bits = bitCount == 32 ? 24 : bitCount;
    img.width = w;
    img.height = h;
    CLeadBitmap bmp(w, h, img.bits);
    auto setIndexed = [&](uint8_t* p, unsigned index) {
        uint32_t c = index < palette.size() ? palette[index] : 0;
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
    };

    if (rle) {
        std::vector<uint8_t> idx = DecodeRle(in, w, h, compression == BI_RLE4);
        for (int y = 0; y < h; ++y) {
            // DecodeRle puts the bottom row first, while the bitmap starts at the top.
            uint8_t* row = bmp.Row(h - 1 - y);
            for (int x = 0; x < w; ++x)
                setIndexed(row + size_t(x) * 3, idx[size_t(y) * w + x]);
        }
        img.frames.push_back({std::move(bmp), 0});
        return img;
    }

    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes of which 15 are used.
    const size_t stride = ((size_t(w) * bitCount + 31) / 32) * 4;
    // The alpha scan and the pixel loop below read through `pixels` without further checks and
    // rely on this one. The padding of the last row must be present too.
    if (stride * size_t(h) > in.Remaining())
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "bitmap: image data ends early (the pixels are fewer than its header says)");
    const uint8_t* pixels = in.Here();

    Mask mr, mg, mb, ma;
    bool alpha = false;
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        mr = Mask(masks[0]);
        mg = Mask(masks[1]);
        mb = Mask(masks[2]);
        ma = Mask(masks[3]);
        // An alpha mask in a 16-bit file is ignored.
        alpha = bitCount == 32 && ma.width > 0;
    } else if (bitCount == 16) {
        mr = Mask(0x7C00);
        mg = Mask(0x03E0);
        mb = Mask(0x001F);
    } else if (bitCount == 32) {
        mr = Mask(0x00FF0000);
        mg = Mask(0x0000FF00);
        mb = Mask(0x000000FF);
        // The fourth byte counts as alpha only when some pixel uses it.
        for (int y = 0; y < h && !alpha; ++y)
            for (int x = 0; x < w; ++x)
                if (pixels[stride * y + size_t(x) * 4 + 3] != 0) {
                    // Were the byte taken as alpha in a file that leaves it at zero, the whole
                    // picture would turn white. One non-zero byte settles it, and `!alpha` then
                    // ends the outer loop.
                    alpha = true;
                    ma = Mask(0xFF000000);
                    break;
                }
    }

    for (int y = 0; y < h; ++y) {
        const uint8_t* src = pixels + stride * size_t(topDown ? y : h - 1 - y);
        uint8_t* dst = bmp.Row(y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = dst + size_t(x) * 3;
            switch (bitCount) {
            case 1:
            case 2:
            case 4:
            case 8: {
                // The leftmost pixel sits in the highest bits. At 2 bits, x = 5 starts at bit 10,
                // which is byte 1 with a shift of 8 - 2 - 2 = 4.
                const size_t bitPos = size_t(x) * bitCount;
                const int shift = 8 - bitCount - int(bitPos % 8);
                setIndexed(p, (src[bitPos / 8] >> shift) & ((1u << bitCount) - 1));
                break;
            }
            case 16: {
                uint32_t v = uint32_t(src[x * 2]) | (uint32_t(src[x * 2 + 1]) << 8);
                p[0] = uint8_t(mr.Extract(v));
                p[1] = uint8_t(mg.Extract(v));
                p[2] = uint8_t(mb.Extract(v));
                break;
            }
            case 24:
                // The file stores blue, green, red; the bitmap has red first.
                p[0] = src[x * 3 + 2];
                p[1] = src[x * 3 + 1];
                p[2] = src[x * 3];
                break;
            case 32: {
                const uint8_t* s = src + size_t(x) * 4;
                uint32_t v = uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16) | (uint32_t(s[3]) << 24);
                int r = mr.Extract(v), g = mg.Extract(v), b = mb.Extract(v);
                if (alpha)
                    Composite(p, r, g, b, ma.Extract(v));
                else {
                    p[0] = uint8_t(r);
                    p[1] = uint8_t(g);
                    p[2] = uint8_t(b);
                }
                break;
            }
            }
        }
    }
    img.frames.push_back({std::move(bmp), 0});
    return img;
}

// Tells whether each pixel could have come from channels of r, g and b bits. It marks the 8-bit
// values WidenChannel yields for each channel, at most 32 for 5 bits, and looks every pixel up.
// Widths may be at most 8, the size of the table; a bitmap without pixels passes.
bool HoldsChannels(const CLeadBitmap& bmp, int r, int g, int b)
{
    const int bits[3] = {r, g, b};
    std::array<std::array<bool, 256>, 3> held{};
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < (1 << bits[ch]); ++v)
            held[size_t(ch)][size_t(WidenChannel(v, bits[ch]))] = true;
    const auto& px = bmp.Pixels();
    for (size_t i = 0; i + 2 < px.size(); i += 3)
        if (!held[0][px[i]] || !held[1][px[i + 1]] || !held[2][px[i + 2]])
            return false;
    return true;
}

// The first layout that fits wins, so a picture that fits several gets 5-5-5, which needs no bit
// fields. Returns null if none fits; otherwise the pointer is to a static table and stays valid.
const FieldLayout* HeldFieldLayout(const CLeadBitmap& bmp)
{
    static constexpr FieldLayout kLayouts[] = {{5, 5, 5}, {5, 6, 5}, {4, 4, 4}};
    for (const FieldLayout& l : kLayouts)
        if (HoldsChannels(bmp, l.r, l.g, l.b))
            return &l;
    return nullptr;
}

// Chooses the source pixels first (indexed, as given, or reduced), then writes headers, masks or
// palette, and the rows. The offset and total are worked out beforehand and must match what is
// pushed afterwards.
std::vector<uint8_t> EncodeBmp(const CLeadBitmap& bmp, int bits)
{
    const int w = bmp.Width(), h = bmp.Height();
    IndexedImage indexed;
    CLeadBitmap reduced;
    const CLeadBitmap* src = &bmp;
    // 16 bits are written 5-5-5, or in bit fields of the layout the pixels hold (5-6-5, 4-4-4,
    // as such files read), so a picture saved as read keeps its colours.
    static constexpr FieldLayout k555{5, 5, 5};
    FieldLayout layout = k555;
    bool fields = false;
    if (bits <= 8) {
        indexed = ToIndexed(bmp, size_t(1) << bits);
    } else if (bits == 16) {
        if (const FieldLayout* held = HeldFieldLayout(bmp)) {
            layout = *held;
            fields = held->r != 5 || held->g != 5 || held->b != 5;
        } else {
            // ReduceChannels changes its bitmap in place, so it works on a copy. `reduced` is
            // declared outside this block because `src` points to it until the last row is
            // written.
            reduced = bmp;
            ReduceChannels(reduced, 16, false);
            src = &reduced;
        }
    }
    // The palette is written at full length even if fewer colours are used, the rest black.
    const size_t paletteEntries = bits <= 8 ? (size_t(1) << bits) : 0;
    const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    // At 4 bits this is 14 + 40 + 16 * 4 = 118; with bit fields, 14 + 40 + 12 = 66.
    const uint32_t offBits = uint32_t(14 + 40 + paletteEntries * 4 + (fields ? 12 : 0));
    const size_t total = offBits + stride * h;

    std::vector<uint8_t> out;
    out.reserve(total);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, uint32_t(total));
    PutU32(out, 0);
    PutU32(out, offBits);
    PutU32(out, 40);
    PutU32(out, uint32_t(w));
    PutU32(out, uint32_t(h));
    PutU16(out, 1);
    PutU16(out, unsigned(bits));
    PutU32(out, fields ? BI_BITFIELDS : BI_RGB);
    PutU32(out, uint32_t(stride * h));
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, uint32_t(paletteEntries));
    PutU32(out, 0);
    // For 5-6-5 the masks are 0xF800, 0x07E0 and 0x001F, in the red, green, blue order in which
    // DecodeBmp reads them.
    if (fields)
        for (const uint32_t mask : {((1u << layout.r) - 1) << (layout.g + layout.b), ((1u << layout.g) - 1) << layout.b,
                                    (1u << layout.b) - 1})
            PutU32(out, mask);
    for (size_t i = 0; i < paletteEntries; ++i) {
        uint32_t c = i < indexed.palette.size() ? indexed.palette[i] : 0;
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        out.push_back(0);
    }
    std::vector<uint8_t> line(stride);
    // The height was written as positive, so the rows go from the bottom up.
    for (int y = h - 1; y >= 0; --y) {
        // The buffer is reused, and indexed pixels are OR-ed into it, so bits of the previous row
        // would mix in. It also keeps the padding zero.
        std::fill(line.begin(), line.end(), 0);
        const uint8_t* row = src->Row(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + size_t(x) * 3;
            if (bits <= 8) {
                const size_t bitPos = size_t(x) * bits;
                // The reverse of the reader's shift: at 4 bits, x = 3 starts at bit 12 and goes
                // into the low half of byte 1.
                line[bitPos / 8] |= uint8_t(indexed.indices[size_t(y) * w + x] << (8 - bits - int(bitPos % 8)));
            } else if (bits == 16) {
                // Keeps the top bits of each channel. In 5-6-5, the pixel 255, 0, 255 becomes 31
                // << 11 | 31 = 0xF81F, stored low byte first.
                const unsigned v = unsigned((p[0] >> (8 - layout.r)) << (layout.g + layout.b) |
                                            (p[1] >> (8 - layout.g)) << layout.b | (p[2] >> (8 - layout.b)));
                line[size_t(x) * 2] = uint8_t(v);
                line[size_t(x) * 2 + 1] = uint8_t(v >> 8);
            } else {
                line[size_t(x) * 3] = p[2];
                line[size_t(x) * 3 + 1] = p[1];
                line[size_t(x) * 3 + 2] = p[0];
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

}  // namespace imaging
