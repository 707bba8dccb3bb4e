// PCX files: reader of 1-bit, 4-plane 16-colour, 8-bit palette and 24-bit (3 or 4 planes)
// pages; writer of 24-bit pages. A file of several pages is the pages one after another.
#include "Codecs.h"

#include <algorithm>
#include <cstring>

namespace imaging {
namespace {

constexpr size_t kHeaderSize = 128;

struct PcxHeader {
    int version, encoding, bitsPerPixel, width, height, planes, bytesPerLine;
    uint8_t egaPalette[48];
};

PcxHeader ReadHeader(ByteCursor& in)
{
    in.Need(kHeaderSize);
    const size_t start = in.Pos();
    PcxHeader hd{};
    if (in.U8() != 0x0A)
        ThrowImaging(IMG_ERROR_FILE_FORMAT, "not a PCX file");
    hd.version = in.U8();
    hd.encoding = in.U8();
    hd.bitsPerPixel = in.U8();
    // Declarators in one declaration are evaluated left to right, so the four reads follow the
    // order in the file.
    const int xmin = in.U16(), ymin = in.U16(), xmax = in.U16(), ymax = in.U16();
    in.Skip(4);
    std::memcpy(hd.egaPalette, in.Here(), 48);
    in.Skip(48 + 1);
    hd.planes = in.U8();
    hd.bytesPerLine = in.U16();
    in.Seek(start + kHeaderSize);
    if (hd.encoding > 1)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "unknown PCX encoding");
    if (xmax < xmin || ymax < ymin)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "PCX window is empty");
    // The window bounds are inclusive: 0 to 639 is 640 pixels.
    hd.width = xmax - xmin + 1;
    hd.height = ymax - ymin + 1;
    CheckImageSize(hd.width, hd.height);
    const bool known = (hd.bitsPerPixel == 1 && (hd.planes == 1 || hd.planes == 4)) ||
                       (hd.bitsPerPixel == 8 && (hd.planes == 1 || hd.planes == 3 || hd.planes == 4));
    if (!known)
        ThrowImaging(IMG_ERROR_UNSUPPORTED, "unsupported PCX depth");
    // Compared in bits: 10 pixels at 1 bit need two bytes, since 1 * 8 is below 10. ReadPage()
    // indexes a line by x without further checks and depends on this.
    if (size_t(hd.bytesPerLine) * 8 < size_t(hd.width) * hd.bitsPerPixel)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "PCX line shorter than the image width");
    return hd;
}

// Decodes exactly `total` bytes of scan lines; runs may cross line ends.
std::vector<uint8_t> ReadScanLines(ByteCursor& in, const PcxHeader& hd, size_t total)
{
    // A run of two bytes yields at most 63; refuse headers the remaining bytes cannot fill.
    const size_t most = hd.encoding == 1 ? in.Remaining() / 2 * 63 + 63 : in.Remaining();
    // Tested before the allocation below. With 101 bytes left, 50 pairs give 3150 and the extra 63
    // covers the odd byte, so up to 3213 is accepted.
    if (total > most)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "PCX data shorter than its header says");
    std::vector<uint8_t> out(total);
    size_t pos = 0;
    if (hd.encoding == 0) {
        in.Need(total);
        std::memcpy(out.data(), in.Here(), total);
        in.Skip(total);
        return out;
    }
    while (pos < total) {
        uint8_t b = in.U8();
        size_t count = 1;
        // Two set top bits mark a run: 0xC5 0x20 gives five bytes of 0x20. A run of length zero
        // adds nothing but still uses up its two bytes, so the loop moves on.
        if ((b & 0xC0) == 0xC0) {
            count = b & 0x3F;
            b = in.U8();
        }
        // A last run longer than the space left is cut so it cannot write past the buffer.
        count = std::min(count, total - pos);
        std::memset(out.data() + pos, b, count);
        pos += count;
    }
    return out;
}

CLeadBitmap ReadPage(ByteCursor& in, int* bits, const uint8_t* fileEnd, size_t fileSize)
{
    const PcxHeader hd = ReadHeader(in);
    const size_t lineBytes = size_t(hd.bytesPerLine) * hd.planes;
    const std::vector<uint8_t> lines = ReadScanLines(in, hd, lineBytes * hd.height);
    const int w = hd.width, h = hd.height;

    Palette palette;
    if (hd.bitsPerPixel == 8 && hd.planes == 1) {
        *bits = 8;
        const uint8_t* pal = nullptr;
        // The palette follows the scan lines, or ends the file; never where the scan lines were.
        const size_t after = size_t(fileEnd - in.Here());
        // The 769 bytes are the 0x0C marker and 256 RGB triples. Taking the palette here moves the
        // cursor past it, so DecodePcx() can find a following page; taking it from the file end
        // leaves the cursor alone. Requiring 769 bytes after the scan lines keeps that second
        // lookup from reading pixel data as colours.
        if (in.Remaining() >= 769 && in.Here()[0] == 0x0C) {
            pal = in.Here() + 1;
            in.Skip(769);
        } else if (fileSize >= 769 && after >= 769 && fileEnd[-769] == 0x0C) {
            pal = fileEnd - 768;
        } else if (after < 769 && (after == 0 || in.Here()[0] == 0x0C)) {
            ThrowImaging(IMG_ERROR_FILE_CORRUPT, "image data ends early (the palette is cut)");
        } else {
            ThrowImaging(IMG_ERROR_FILE_CORRUPT, "PCX palette missing");
        }
        for (int i = 0; i < 256; ++i)
            palette.push_back(PackRgb(pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]));
    } else if (hd.bitsPerPixel == 1 && hd.planes == 4) {
        *bits = 4;
        for (int i = 0; i < 16; ++i)
            palette.push_back(PackRgb(hd.egaPalette[i * 3], hd.egaPalette[i * 3 + 1], hd.egaPalette[i * 3 + 2]));
    } else if (hd.bitsPerPixel == 1) {
        *bits = 1;
        palette = {0x000000, 0xFFFFFF};
    } else {
        *bits = 24;
    }

    CLeadBitmap bmp(w, h, *bits);
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = lines.data() + lineBytes * y;
        uint8_t* dst = bmp.Row(y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = dst + size_t(x) * 3;
            // A scan line holds its planes one after another, red first; a fourth plane is passed
            // over. With 100 bytes per line, pixel 7 takes bytes 7, 107 and 207.
            if (*bits == 24) {
                for (int c = 0; c < 3; ++c)
                    p[c] = line[size_t(c) * hd.bytesPerLine + x];
                continue;
            }
            unsigned index;
            if (hd.bitsPerPixel == 8) {
                index = line[x];
            } else {
                index = 0;
                // The leftmost pixel is the top bit of its byte, and plane n supplies bit n of the
                // index: pixel 10 sits in byte 1, shifted right by 5. One plane gives 0 or 1 and
                // four give 0 to 15, so the index stays inside the palette built above.
                for (int plane = 0; plane < hd.planes; ++plane)
                    index |= unsigned((line[size_t(plane) * hd.bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << plane;
            }
            uint32_t c = palette[index];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    }
    return bmp;
}

void PutRun(std::vector<uint8_t>& out, uint8_t value, int count)
{
    // A lone byte with both top bits set would read back as a run header, so 0xFF is written as
    // 0xC1 0xFF. The count must be 1 to 63 to leave those two bits intact.
    if (count == 1 && (value & 0xC0) != 0xC0) {
        out.push_back(value);
        return;
    }
    out.push_back(uint8_t(0xC0 | count));
    out.push_back(value);
}

}  // namespace

DecodedImage DecodePcx(const uint8_t* data, size_t size)
{
    ByteCursor in(data, size);
    DecodedImage img;
    img.format = FILE_PCX;
    long long pixels = 0;
    // One page is read unconditionally, so input without a valid header fails instead of giving an
    // empty result. Leftover bytes that are too few for a header, or do not start with 0x0A, are
    // ignored.
    do {
        int bits = 0;
        CLeadBitmap page = ReadPage(in, &bits, data + size, size);
        pixels += (long long)page.Width() * page.Height();
        if (pixels > kMaxTotalPixels)
            ThrowImaging(IMG_ERROR_TOO_LARGE, "PCX pages too large together");
        // The first page sets the size and depth of the whole result; its dimensions are read
        // before the page is moved from.
        if (img.frames.empty()) {
            img.bits = bits;
            img.width = page.Width();
            img.height = page.Height();
        }
        img.frames.push_back({std::move(page), 0});
    } while (in.Remaining() >= kHeaderSize && in.Here()[0] == 0x0A);
    return img;
}

std::vector<uint8_t> EncodePcx(const CLeadBitmap& bmp)
{
    const int w = bmp.Width(), h = bmp.Height();
    const int bytesPerLine = (w + 1) & ~1;
    std::vector<uint8_t> out(kHeaderSize, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    auto put16 = [&](size_t at, unsigned v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    put16(8, unsigned(w - 1));
    put16(10, unsigned(h - 1));
    put16(12, 72);
    put16(14, 72);
    out[65] = 3;
    put16(66, unsigned(bytesPerLine));
    put16(68, 1);
    std::vector<uint8_t> plane(static_cast<size_t>(bytesPerLine));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bmp.Row(y);
        for (int c = 0; c < 3; ++c) {
            // Clearing the plane keeps the padding byte of an odd width at zero.
            std::fill(plane.begin(), plane.end(), 0);
            for (int x = 0; x < w; ++x)
                plane[size_t(x)] = row[size_t(x) * 3 + c];
            for (size_t i = 0; i < plane.size();) {
                size_t run = 1;
                // Runs end at 63 and at the end of the plane: 100 equal bytes become runs of 63
                // and 37.
                while (i + run < plane.size() && run < 63 && plane[i + run] == plane[i])
                    ++run;
                PutRun(out, plane[i], int(run));
                i += run;
            }
        }
    }
    return out;
}

}  // namespace imaging
