// GIF through giflib: every frame composed onto the logical screen, with its delay and
// the animation loop count; writer of animations with a local palette per differing frame.
#include "Codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace imaging {
namespace {

struct MemInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadMem(GifFileType* gif, GifByteType* buf, int len)
{
    auto* in = static_cast<MemInput*>(gif->UserData);
    size_t n = std::min(size_t(len < 0 ? 0 : len), in->size - in->pos);
    std::memcpy(buf, in->data + in->pos, n);
    in->pos += n;
    return int(n);
}

int WriteMem(GifFileType* gif, const GifByteType* buf, int len)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), buf, buf + len);
    return len;
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

struct FrameControl {
    int delayCs = 0;
    int disposal = 0;
    int transparent = -1;
};

[[noreturn]] void Corrupt(const char* what) { ThrowImaging(IMG_ERROR_FILE_CORRUPT, what); }

// Every frame is held as a full copy of the screen. The copies may exceed the pixels the
// frames decode (their own rectangles, which the LZW data must really give) by this many
// pixels: 48 MiB at 24 bits. Bytes of the file never count: sub-blocks may go on after the
// end code, and clear codes decode nothing.
constexpr long long kScreenAllowance = 1LL << 24;

bool ScreenCopiesPaid(long long copies, long long screen, long long decoded)
{
    return copies * screen <= decoded + kScreenAllowance;
}

// Frames and the pixels of their rectangles as the blocks after the header declare them,
// walked without decoding; stops at the trailer or at the first block it cannot walk.
struct DeclaredFrames {
    long long count = 0;
    long long pixels = 0;
};

DeclaredFrames DeclareFrames(const uint8_t* data, size_t size)
{
    DeclaredFrames d;
    if (size < 13)
        return d;
    size_t pos = 13;
    if (data[10] & 0x80)
        pos += 3 * (size_t(2) << (data[10] & 7));  // global table
    auto skipSubBlocks = [&] {
        while (pos < size) {
            const size_t n = data[pos];
            pos += 1 + n;
            if (n == 0)
                return true;
        }
        return false;
    };
    while (pos < size) {
        if (data[pos] == 0x21) {  // extension: introducer, label, sub-blocks
            pos += 2;
            if (!skipSubBlocks())
                break;
        } else if (data[pos] == 0x2C && size - pos >= 10) {  // image descriptor
            const long long w = data[pos + 5] | (data[pos + 6] << 8), h = data[pos + 7] | (data[pos + 8] << 8);
            const uint8_t flags = data[pos + 9];
            pos += 10;
            if (flags & 0x80)
                pos += 3 * (size_t(2) << (flags & 7));  // local table
            ++pos;                                      // LZW minimum code size
            ++d.count;
            d.pixels += w * h;
            if (!skipSubBlocks())
                break;
        } else {
            break;
        }
    }
    return d;
}

}  // namespace

DecodedImage DecodeGif(const uint8_t* data, size_t size)
{
    MemInput input{data, size, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadMem, &err));
    if (!gif)
        ThrowImaging(err == D_GIF_ERR_NOT_GIF_FILE ? IMG_ERROR_FILE_FORMAT : IMG_ERROR_FILE_CORRUPT,
                     "cannot read the GIF header");
    const int sw = gif->SWidth, sh = gif->SHeight;
    if (sw <= 0 || sh <= 0)
        Corrupt("GIF screen has no pixels");
    CheckImageSize(sw, sh);

    // Frames that could never be paid for are refused before anything is allocated.
    const DeclaredFrames declared = DeclareFrames(data, size);
    if (!ScreenCopiesPaid(declared.count, (long long)sw * sh, declared.pixels))
        Corrupt("GIF screen larger than its frames can fill");

    DecodedImage img;
    img.format = FILE_GIF;
    img.width = sw;
    img.height = sh;
    // The screen the next frame is drawn on is the last frame's copy after that frame's
    // disposal; a frame of disposal 3 keeps the screen from before it in `restore`.
    CLeadBitmap restore;
    int lastDisposal = 0;
    int lastLeft = 0, lastTop = 0, lastWidth = 0, lastHeight = 0;
    uint8_t lastFill[3] = {255, 255, 255};
    FrameControl control;
    long long decoded = 0;  // pixels of the frames' rectangles decoded so far
    std::vector<GifPixelType> indices;

    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            if (!img.frames.empty())
                break;  // a missing trailer after complete frames is tolerated
            Corrupt("GIF data ends early");
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
                Corrupt("bad GIF extension");
            bool netscape = false;
            if (ext && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) {
                control.disposal = (ext[1] >> 2) & 7;
                control.delayCs = ext[2] | (ext[3] << 8);
                control.transparent = (ext[1] & 1) ? ext[4] : -1;
            } else if (ext && code == APPLICATION_EXT_FUNC_CODE && ext[0] == 11 &&
                       (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0)) {
                netscape = true;
            }
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
                    Corrupt("bad GIF extension block");
                if (ext && netscape && ext[0] >= 3 && ext[1] == 1) {
                    img.loopCount = ext[2] | (ext[3] << 8);
                    img.hasLoopCount = true;
                    netscape = false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            Corrupt("unknown GIF record");

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            Corrupt("bad GIF image descriptor");
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            Corrupt("GIF frame has no pixels");
        CheckImageSize(desc.Width, desc.Height);
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount <= 0)
            Corrupt("GIF frame without a colour table");

        // The frame's own pixels first, rows in the file's order: what they hold grows only
        // with the rows the data really gives.
        indices.clear();
        for (int row = 0; row < desc.Height; ++row) {
            indices.resize(indices.size() + size_t(desc.Width));
            if (DGifGetLine(gif.get(), indices.data() + size_t(row) * size_t(desc.Width), desc.Width) == GIF_ERROR)
                Corrupt("GIF pixel data ends early or is malformed");
        }
        decoded += (long long)desc.Width * desc.Height;
        const long long copies = (long long)img.frames.size() + 1 + (control.disposal == 3 ? 1 : 0);
        if (copies * sw * sh > kMaxTotalPixels)
            ThrowImaging(IMG_ERROR_TOO_LARGE, "GIF frames too large together");
        if (!ScreenCopiesPaid(copies, (long long)sw * sh, decoded))
            Corrupt("GIF screen larger than its frames can fill");

        CLeadBitmap frame;
        if (img.frames.empty()) {
            frame = CLeadBitmap(sw, sh, 8);
        } else if (lastDisposal == 3) {
            frame = std::move(restore);
            restore = CLeadBitmap();
        } else {
            frame = img.frames.back().bitmap;
            if (lastDisposal == 2)
                for (int y = lastTop; y < std::min(sh, lastTop + lastHeight); ++y) {
                    uint8_t* p = frame.Row(y) + size_t(lastLeft) * 3;
                    for (int x = lastLeft; x < std::min(sw, lastLeft + lastWidth); ++x, p += 3)
                        std::memcpy(p, lastFill, 3);
                }
        }
        if (control.disposal == 3)
            restore = frame;

        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        int pass = 0, y = 0;
        for (int row = 0; row < desc.Height; ++row) {
            // Display row of the row'th row in the file.
            if (!desc.Interlace) {
                y = row;
            } else {
                if (row == 0)
                    y = start[0];
                else if ((y += step[pass]) >= desc.Height)
                    while (++pass < 4 && (y = start[pass]) >= desc.Height) {
                    }
            }
            if (desc.Top + y >= sh)
                continue;
            const GifPixelType* line = indices.data() + size_t(row) * size_t(desc.Width);
            uint8_t* dst = frame.Row(desc.Top + y);
            for (int x = 0; x < desc.Width && desc.Left + x < sw; ++x) {
                const int index = line[size_t(x)];
                if (index == control.transparent)
                    continue;
                uint8_t* p = dst + size_t(desc.Left + x) * 3;
                if (index < map->ColorCount) {
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                } else {
                    p[0] = p[1] = p[2] = 0;
                }
            }
        }

        frame.SetBits(std::clamp(map->BitsPerPixel, 1, 8));
        if (img.frames.empty())
            img.bits = frame.Bits();
        img.frames.push_back({std::move(frame), control.delayCs * 10});

        // Disposal 2 goes back to the background: the global table's background colour, or
        // white where the frame has a transparent index.
        lastDisposal = control.disposal;
        lastLeft = desc.Left, lastTop = desc.Top, lastWidth = desc.Width, lastHeight = desc.Height;
        lastFill[0] = lastFill[1] = lastFill[2] = 255;
        const ColorMapObject* global = gif->SColorMap;
        if (control.transparent < 0 && global && global->Colors && gif->SBackGroundColor < global->ColorCount) {
            const GifColorType& c = global->Colors[gif->SBackGroundColor];
            lastFill[0] = c.Red, lastFill[1] = c.Green, lastFill[2] = c.Blue;
        }
        control = FrameControl{};
    }
    if (img.frames.empty())
        Corrupt("GIF holds no image");
    return img;
}

namespace {

using MapPtr = std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)>;

// A colour table of `size` entries holding the palette.
MapPtr MakeMap(const Palette& pal, int size)
{
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (!map)
        ThrowImaging(IMG_ERROR_NO_MEMORY, "no memory for a GIF palette");
    for (int i = 0; i < size; ++i) {
        const uint32_t c = size_t(i) < pal.size() ? pal[size_t(i)] : 0;
        map->Colors[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    return MapPtr(map, GifFreeMapObject);
}

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Colours of the screen as a reader has composed it so far (packed RGB), and whether
// every pixel is known.
struct ShownScreen {
    int width = 0, height = 0;
    bool known = false;
    std::vector<uint32_t> colours;

    // Smallest rectangle of the frame (placed at the origin) whose colours differ from
    // the screen; empty when none do.
    Rect Changed(const IndexedImage& frame, int w, int h) const
    {
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y) {
            const uint8_t* idx = frame.indices.data() + size_t(y) * size_t(w);
            const uint32_t* old = colours.data() + size_t(y) * size_t(width);
            for (int x = 0; x < w; ++x) {
                if (frame.palette[idx[x]] == old[x])
                    continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = y;
            }
        }
        if (x1 < 0)
            return {};
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    void Paint(const IndexedImage& frame, int w, int h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                colours[size_t(y) * size_t(width) + size_t(x)] = frame.palette[frame.indices[size_t(y) * size_t(w) + size_t(x)]];
        known = known || (w >= width && h >= height);
    }
};

}  // namespace

// The first frame is written whole with the global table; each later frame, once the
// screen is known, as the rectangle that changed, with its unchanged pixels transparent
// (disposal "none").
std::vector<uint8_t> EncodeGif(const CBitmapList& frames, int bits, int loopCount)
{
    if (frames.empty())
        ThrowImaging(IMG_ERROR_NO_BITMAP, "nothing to write");
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteMem, &err);
    if (!gif)
        ThrowImaging(IMG_ERROR_NO_MEMORY, "cannot start the GIF writer");
    struct Closer {
        GifFileType*& gif;
        ~Closer()
        {
            int e = 0;
            if (gif)
                EGifCloseFile(gif, &e);
        }
    } closer{gif};
    auto check = [&](int rc) {
        if (rc == GIF_ERROR)
            ThrowImaging(IMG_ERROR_NO_MEMORY, "GIF writer failed");
    };
    const size_t maxColours = size_t(1) << std::clamp(bits, 1, 8);

    int sw = 0, sh = 0;
    for (const auto& f : frames) {
        sw = std::max(sw, f.bitmap.Width());
        sh = std::max(sh, f.bitmap.Height());
    }
    std::vector<IndexedImage> indexed;
    for (const auto& f : frames)
        indexed.push_back(ToIndexed(f.bitmap, maxColours));

    const bool animated = frames.size() > 1;
    // Tables keep the saved depth, which a reader reports back; an entry after the
    // colours is the transparent index of later frames.
    const Palette& globalPal = indexed[0].palette;
    const int tableSize = int(maxColours);
    EGifSetGifVersion(gif, true);
    MapPtr global = MakeMap(globalPal, tableSize);
    check(EGifPutScreenDesc(gif, sw, sh, global->BitsPerPixel, 0, global.get()));
    if (animated && loopCount >= 0) {
        // Loop block right after the global table, so it lies within the first 1000 bytes.
        const uint8_t loop[3] = {1, uint8_t(loopCount), uint8_t(loopCount >> 8)};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
        check(EGifPutExtensionBlock(gif, 3, loop));
        check(EGifPutExtensionTrailer(gif));
    }

    ShownScreen screen{sw, sh, false, std::vector<uint32_t>(animated ? size_t(sw) * size_t(sh) : 0)};
    long long decoded = 0;  // pixels of the frames' rectangles written so far
    std::vector<uint8_t> rect;
    for (size_t i = 0; i < frames.size(); ++i) {
        const int w = frames[i].bitmap.Width(), h = frames[i].bitmap.Height();
        const IndexedImage& frame = indexed[i];
        const bool useGlobal = frame.palette == globalPal;
        const int transparent = screen.known && frame.palette.size() < maxColours ? int(frame.palette.size()) : -1;
        Rect area{0, 0, w, h};
        if (screen.known) {
            area = screen.Changed(frame, w, h);
            if (area.width == 0)
                area = {0, 0, 1, 1};  // nothing changed: one transparent (or same) pixel
        }
        const int cs = std::clamp((frames[i].delay + 5) / 10, 0, 65535);
        const bool control = animated || frames[i].delay > 0;

        // Writes the frame over `r`; unchanged pixels become `transparent` when set.
        auto put = [&](const Rect& r, int transparentIndex) {
            if (control) {
                const uint8_t flags = uint8_t(1 << 2) | (transparentIndex >= 0 ? 1 : 0);
                const uint8_t gce[4] = {flags, uint8_t(cs), uint8_t(cs >> 8),
                                        uint8_t(transparentIndex >= 0 ? transparentIndex : 0)};
                check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce));
            }
            MapPtr local(nullptr, GifFreeMapObject);
            if (!useGlobal)
                local = MakeMap(frame.palette, tableSize);
            check(EGifPutImageDesc(gif, r.left, r.top, r.width, r.height, false, local.get()));
            rect.resize(size_t(r.width));
            for (int y = r.top; y < r.top + r.height; ++y) {
                const uint8_t* idx = frame.indices.data() + size_t(y) * size_t(w) + size_t(r.left);
                if (transparentIndex < 0) {
                    check(EGifPutLine(gif, const_cast<uint8_t*>(idx), r.width));
                    continue;
                }
                const uint32_t* old = screen.colours.data() + size_t(y) * size_t(sw) + size_t(r.left);
                for (int x = 0; x < r.width; ++x)
                    rect[size_t(x)] = frame.palette[idx[x]] == old[x] ? uint8_t(transparentIndex) : idx[x];
                check(EGifPutLine(gif, rect.data(), r.width));
            }
        };

        const long long areaPixels = (long long)area.width * area.height;
        if (!ScreenCopiesPaid((long long)i + 1, (long long)sw * sh, decoded + areaPixels)) {
            // More screen copies than the reader allows for the pixels decoded: the frame
            // goes whole and opaque, as a full copy would.
            area = {0, 0, w, h};
            put(area, -1);
        } else {
            put(area, transparent);
        }
        decoded += (long long)area.width * area.height;
        if (animated)
            screen.Paint(frame, w, h);
    }
    GifFileType* done = gif;
    gif = nullptr;
    if (EGifCloseFile(done, &err) == GIF_ERROR)
        ThrowImaging(IMG_ERROR_NO_MEMORY, "GIF writer failed");
    return out;
}

}  // namespace imaging
