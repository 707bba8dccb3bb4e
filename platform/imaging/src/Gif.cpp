// GIF through giflib: every image held as the file gives it (composed onto the logical
// screen when shown), with its delay and the animation loop count; writer of animations
// with a local palette per differing frame.
#include "Codecs.h"
#include "CountedScreen.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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

// What a frame holds besides its indices: its record in the file's list and in a frame
// list, and the heap blocks behind them.
constexpr long long kFrameHeld = 192;
// Held bytes besides the indices (frame records and colour tables) may exceed three bytes
// per decoded pixel by this much. Bytes of the file never count: sub-blocks may go on after
// the end code, and clear codes decode nothing.
constexpr long long kRecordAllowance = 16LL << 20;

// A colour table as RGB triples.
std::vector<uint8_t> Table(const ColorMapObject& map)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(map.ColorCount) * 3);
    for (int i = 0; i < map.ColorCount; ++i) {
        rgb.push_back(map.Colors[i].Red);
        rgb.push_back(map.Colors[i].Green);
        rgb.push_back(map.Colors[i].Blue);
    }
    return rgb;
}

// Pixels a byte of LZW data can give at most: a code of w bits names an entry below 2^w,
// whose string is at most that long, so 12-bit codes give the most, at most
// 4097 pixels each (giflib stops a string at its 4095 table entries).
constexpr long long kLzwPixelsPerByte = (4097 * 8 + 11) / 12;

// The frame's indices in display order. Taken at once when the bytes left can give them;
// otherwise grown only with the rows the data really gives. Empty when the data ends early
// or is malformed.
std::vector<uint8_t> ReadIndices(GifFileType* gif, const GifImageDesc& desc)
{
    const auto* in = static_cast<const MemInput*>(gif->UserData);
    const size_t width = size_t(desc.Width);
    const bool fillable = (long long)desc.Width * desc.Height <= (long long)(in->size - in->pos) * kLzwPixelsPerByte;
    std::vector<GifPixelType> rows;
    if (fillable)
        rows.resize(width * size_t(desc.Height));
    for (int row = 0; row < desc.Height; ++row) {
        if (!fillable)
            rows.resize(rows.size() + width);
        if (DGifGetLine(gif, rows.data() + size_t(row) * width, desc.Width) == GIF_ERROR)
            return {};
    }
    if (!fillable)
        rows.shrink_to_fit();
    if (!desc.Interlace)
        return rows;
    std::vector<uint8_t> display(rows.size());
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    size_t row = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < desc.Height; y += step[pass], ++row)
            std::memcpy(display.data() + size_t(y) * size_t(desc.Width),
                        rows.data() + row * size_t(desc.Width), size_t(desc.Width));
    return display;
}

// What a file cut short after `whole` complete images holds.
std::string CutText(size_t whole)
{
    return "the file is cut short after " + std::to_string(whole) + (whole == 1 ? " whole image" : " whole images");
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
    // A screen of no width or height takes the first image's.
    int sw = gif->SWidth, sh = gif->SHeight;
    if (sw > 0 && sh > 0)
        CheckImageSize(sw, sh);

    auto file = std::make_shared<DrawnFrames>();
    size_t globalTable = 0;
    const bool hasGlobal = gif->SColorMap && gif->SColorMap->Colors && gif->SColorMap->ColorCount > 0;
    if (hasGlobal) {
        file->tables.push_back(Table(*gif->SColorMap));
        file->background = gif->SBackGroundColor;
    }
    DecodedImage img;
    img.format = FILE_GIF;
    FrameControl control;
    bool controlled = false;  // a control block read since the last image
    // Whether the bytes ran out: an image cut short after complete ones leaves those shown.
    auto cutShort = [&] { return !file->frames.empty() && input.pos >= input.size; };
    long long decoded = 0;  // pixels of the frames' rectangles
    long long held = 0;     // bytes of records and tables

    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // A missing trailer after complete frames is tolerated; a control block with no
            // image after it is an image cut short.
            if (!file->frames.empty()) {
                if (controlled)
                    img.cut = CutText(file->frames.size());
                break;
            }
            Corrupt("GIF data ends early");
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
                if (cutShort()) {
                    img.cut = CutText(file->frames.size());
                    break;
                }
                Corrupt("bad GIF extension");
            }
            bool netscape = false;
            if (ext && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) {
                control.disposal = (ext[1] >> 2) & 7;
                control.delayCs = ext[2] | (ext[3] << 8);
                control.transparent = (ext[1] & 1) ? ext[4] : -1;
                controlled = true;
            } else if (ext && code == APPLICATION_EXT_FUNC_CODE && ext[0] == 11 &&
                       (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0)) {
                netscape = true;
            }
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                    if (!cutShort())
                        Corrupt("bad GIF extension block");
                    img.cut = CutText(file->frames.size());
                    break;
                }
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

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            if (cutShort()) {
                img.cut = CutText(file->frames.size());
                break;
            }
            Corrupt("bad GIF image descriptor");
        }
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            Corrupt("GIF frame has no pixels");
        CheckImageSize(desc.Width, desc.Height);
        if (file->frames.empty()) {
            if (sw <= 0 || sh <= 0) {
                sw = sw > 0 ? sw : desc.Left + desc.Width;
                sh = sh > 0 ? sh : desc.Top + desc.Height;
                CheckImageSize(sw, sh);
            }
            file->width = img.width = sw;
            file->height = img.height = sh;
        }
        const bool local = desc.ColorMap && desc.ColorMap->Colors && desc.ColorMap->ColorCount > 0;
        if (!local && !hasGlobal)
            Corrupt("GIF frame without a colour table");

        DrawnFrame frame;
        frame.left = desc.Left, frame.top = desc.Top, frame.width = desc.Width, frame.height = desc.Height;
        frame.disposal = control.disposal;
        frame.transparent = control.transparent;
        frame.delay = control.delayCs * 10;
        frame.indices = ReadIndices(gif.get(), desc);
        if (frame.indices.empty()) {
            if (cutShort()) {
                img.cut = CutText(file->frames.size());
                break;
            }
            Corrupt("GIF pixel data ends early or is malformed");
        }
        decoded += (long long)desc.Width * desc.Height;
        held += kFrameHeld + (local ? desc.ColorMap->ColorCount * 3 : 0);
        if (held > kRecordAllowance + 3 * decoded)
            ThrowImaging(IMG_ERROR_TOO_LARGE, "GIF holds too many frames for the pixels they draw");
        if (local) {
            frame.table = file->tables.size();
            file->tables.push_back(Table(*desc.ColorMap));
        } else {
            frame.table = globalTable;
        }
        const ColorMapObject* map = local ? desc.ColorMap : gif->SColorMap;
        frame.bits = std::clamp(map->BitsPerPixel, 1, 8);
        if (file->frames.empty())
            img.bits = frame.bits;
        file->frames.push_back(std::move(frame));
        control = FrameControl{};
        controlled = false;
    }
    if (file->frames.empty())
        Corrupt("GIF holds no image");
    img.frames = CBitmapList(std::move(file));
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
// every pixel is known. While every frame covers the screen, what shows is the last frame
// written, kept as its indices; otherwise the colours are kept pixel by pixel.
struct ShownScreen {
    int width = 0, height = 0;
    bool known = false;
    bool whole = false;
    IndexedImage last;
    std::vector<uint32_t> colours;

    uint32_t At(size_t offset) const { return whole ? last.palette[last.indices[offset]] : colours[offset]; }

    // Smallest rectangle of the frame (placed at the origin) whose colours differ from
    // the screen; empty when none do.
    Rect Changed(const IndexedImage& frame, int w, int h) const
    {
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y) {
            const uint8_t* idx = frame.indices.data() + size_t(y) * size_t(w);
            const size_t row = size_t(y) * size_t(width);
            for (int x = 0; x < w; ++x) {
                if (frame.palette[idx[x]] == At(row + size_t(x)))
                    continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = y;
            }
        }
        if (x1 < 0)
            return {};
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    // The frame's pixels not `kept` have been written (the others are transparent): the
    // screen is kept pixel by pixel from now on.
    void PaintChanged(const IndexedImage& frame, const std::vector<uint8_t>& kept)
    {
        if (whole) {
            colours.resize(size_t(width) * size_t(height));
            for (size_t p = 0; p < colours.size(); ++p)
                colours[p] = last.palette[last.indices[p]];
            last = IndexedImage{};
            whole = false;
        }
        for (size_t p = 0; p < kept.size(); ++p)
            if (!kept[p])
                colours[p] = frame.palette[frame.indices[p]];
    }

    // The frame has been written: it shows over what was there.
    void Paint(IndexedImage&& frame, int w, int h)
    {
        if (whole) {
            last = std::move(frame);
        } else {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    colours[size_t(y) * size_t(width) + size_t(x)] =
                        frame.palette[frame.indices[size_t(y) * size_t(w) + size_t(x)]];
        }
        known = known || (w >= width && h >= height);
    }
};

void CheckWrite(int rc)
{
    if (rc == GIF_ERROR)
        ThrowImaging(IMG_ERROR_NO_MEMORY, "GIF writer failed");
}

// The graphic control block: disposal, delay in hundredths of a second, transparent index (-1: none).
void PutControl(GifFileType* gif, int disposal, int delayCs, int transparent)
{
    const uint8_t flags = uint8_t((disposal & 7) << 2) | (transparent >= 0 ? 1 : 0);
    const uint8_t gce[4] = {flags, uint8_t(delayCs), uint8_t(delayCs >> 8), uint8_t(transparent >= 0 ? transparent : 0)};
    CheckWrite(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce));
}

// The image descriptor with its own table, or none (the global one).
void PutImageDesc(GifFileType* gif, int left, int top, int width, int height, const ColorMapObject* local)
{
    if (!local && gif->Image.ColorMap) {
        // giflib keeps its copy of the last local table and drops it without freeing when an
        // image has none.
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    CheckWrite(EGifPutImageDesc(gif, left, top, width, height, false, local));
}

// Entries of a file's table as written: giflib wants a power of two.
int FileMapSize(const std::vector<uint8_t>& rgb)
{
    int size = 2;
    while (size_t(size) * 3 < rgb.size() && size < 256)
        size *= 2;
    return size;
}

// A table of the file as giflib's colour map.
MapPtr FileMap(const std::vector<uint8_t>& rgb)
{
    Palette pal(rgb.size() / 3);
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return MakeMap(pal, FileMapSize(rgb));
}

// Frames from the first on that are still the file's images in the file's order, on the
// file's screen, with tables within the depth and indices within their tables: written as
// read, a reader composes exactly the file's screens from them. An image reaching past the
// screen is shown clipped, and written so; one wholly beyond it shows nothing, and is
// written as one see-through pixel that shows nothing either, but for a first one without
// a transparent index: whether the first image has one decides what shows before it.
size_t FramesAsRead(const CBitmapList& frames, int bits, int sw, int sh)
{
    const DrawnFrames* file = frames.File();
    if (!file || file->width != sw || file->height != sh)
        return 0;
    size_t n = 0;
    while (n < frames.size() && frames.FileImage(n) == long(n)) {
        const DrawnFrame& f = file->frames[n];
        if (f.bits > bits || f.indices.empty() || (n == 0 && f.transparent < 0 && (f.left >= sw || f.top >= sh)) ||
            *std::max_element(f.indices.begin(), f.indices.end()) >= FileMapSize(file->tables[f.table]))
            break;
        ++n;
    }
    return n;
}

// Writes image i of the file as the file gives it, clipped to the screen: rectangle,
// indices, table (none where it uses the global one), transparency and disposal; the delay
// is the frame's.
void PutAsRead(GifFileType* gif, const DrawnFrames& file, size_t i, int delayMs, bool control)
{
    const DrawnFrame& f = file.frames[i];
    const int cs = std::clamp((delayMs + 5) / 10, 0, 65535);
    if (f.left >= file.width || f.top >= file.height) {
        // Wholly beyond the screen: it draws nothing, and giving back its area to the
        // background or to what was before changes nothing on the screen either.
        PutControl(gif, 1, cs, 0);
        const MapPtr local = MakeMap(Palette{0, 0xFFFFFF}, 2);
        PutImageDesc(gif, 0, 0, 1, 1, local.get());
        uint8_t none = 0;
        CheckWrite(EGifPutLine(gif, &none, 1));
        return;
    }
    if (control || f.transparent >= 0 || f.disposal != 0)
        PutControl(gif, f.disposal, cs, f.transparent);
    const bool global = file.background >= 0 && f.table == 0;
    const MapPtr local = global ? MapPtr(nullptr, GifFreeMapObject) : FileMap(file.tables[f.table]);
    const int w = std::min(f.width, file.width - f.left), h = std::min(f.height, file.height - f.top);
    PutImageDesc(gif, f.left, f.top, w, h, local.get());
    // giflib masks the line it is given in place: it gets a copy, the file's indices stay.
    std::vector<uint8_t> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::copy_n(f.indices.begin() + long(size_t(y) * size_t(f.width)), w, line.begin());
        CheckWrite(EGifPutLine(gif, line.data(), w));
    }
}

// A pixel as a reader shows it: packed RGB, or kSeeThrough.
constexpr uint32_t kSeeThrough = 1u << 24;

// Frames from `from` on, over a screen a reader shows see-through pixels on: each frame is
// written against what the reader shows before it (the first whole and opaque), its
// unchanged pixels transparent; where the next frame is see-through and this one is not, it
// goes back to the background (disposal 2), which a reader shows see-through for an image
// with a transparent index. A frame held to the depth's table gives up a colour for that
// index; one of 256 colours of the file's has no room and stays opaque.
template <class Entries, class Colours>
void PutSeeThrough(GifFileType* gif, const CBitmapList& frames, FrameComposer& composer, size_t from,
                   const Entries& entries, const Colours& colours)
{
    const int sw = frames.Width(from), sh = frames.Height(from);
    const size_t pixels = size_t(sw) * size_t(sh);
    struct Shown {
        CLeadBitmap rgb;
        std::vector<uint8_t> alpha;
        uint32_t At(size_t p) const
        {
            if (!alpha[p])
                return kSeeThrough;
            const uint8_t* c = rgb.Pixels().data() + p * 3;
            return PackRgb(c[0], c[1], c[2]);
        }
    };
    auto take = [&](size_t i, Shown& out) {
        out.rgb = frames.Frame(i, composer);
        if (frames.FileImage(i) >= 0)
            out.alpha = composer.Alpha();
        else
            out.alpha.assign(pixels, 1);
    };
    Shown cur, next;
    take(from, cur);
    cur.alpha.assign(pixels, 1);  // the first is written whole and opaque
    std::vector<uint32_t> screen(pixels, 0);
    std::vector<uint8_t> row;
    for (size_t i = from; i < frames.size(); ++i) {
        const bool last = i + 1 == frames.size();
        if (!last)
            take(i + 1, next);
        // A transparent index is wanted where the frame goes back to see-through or shows
        // see-through pixels; a frame held to the depth's table gives up a colour for it.
        bool wanted = false;
        for (size_t p = 0; p < pixels && !wanted; ++p)
            wanted = (!last && cur.alpha[p] && !next.alpha[p]) || (i > from && !cur.alpha[p]);
        // Only the pixels that change are written with a colour (the others, see-through ones
        // among them, with the transparent index): those alone are indexed, the others take
        // a colour that changes. The first frame is written whole, without see-through pixels.
        const bool onlyChanged = i > from && colours(i) > 2;
        size_t changed = pixels;
        for (size_t p = 0; p < pixels && changed == pixels; ++p)
            if (onlyChanged ? cur.At(p) != screen[p] : cur.alpha[p] != 0)
                changed = p;
        const CLeadBitmap* opaque = &cur.rgb;
        CLeadBitmap filled;
        if (changed < pixels) {
            filled = cur.rgb;
            auto& px = filled.Pixels();
            const uint8_t c[3] = {px[changed * 3], px[changed * 3 + 1], px[changed * 3 + 2]};
            for (size_t p = 0; p < pixels; ++p)
                if (onlyChanged ? cur.At(p) == screen[p] : !cur.alpha[p])
                    std::copy_n(c, 3, px.begin() + long(p * 3));
            opaque = &filled;
            wanted = wanted || onlyChanged;
        }
        IndexedImage indexed = ToIndexed(*opaque, colours(i));
        int table = entries(i, indexed);
        if (wanted && indexed.palette.size() >= size_t(table) && colours(i) > 2) {
            indexed = ToIndexed(*opaque, colours(i) - 1);
            table = entries(i, indexed);
        }
        const int transparent = indexed.palette.size() < size_t(table) ? int(indexed.palette.size()) : -1;
        // The rectangle of pixels that change, and of those the next frame shows see-through.
        int x0 = sw, y0 = sh, x1 = -1, y1 = -1;
        bool clears = false;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const size_t p = size_t(y) * size_t(sw) + size_t(x);
                const bool changed = i == from || cur.At(p) != screen[p];
                const bool cleared = !last && transparent >= 0 && cur.alpha[p] && !next.alpha[p];
                clears = clears || cleared;
                if (changed || cleared)
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = y;
            }
        if (x1 < 0)
            x0 = y0 = 0, x1 = y1 = 0;  // nothing changed: one unchanged pixel
        const int cs = std::clamp((frames.Delay(i) + 5) / 10, 0, 65535);
        PutControl(gif, clears ? 2 : 1, cs, transparent);
        const MapPtr local = MakeMap(indexed.palette, table);
        PutImageDesc(gif, x0, y0, x1 - x0 + 1, y1 - y0 + 1, local.get());
        row.resize(size_t(x1 - x0 + 1));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const size_t p = size_t(y) * size_t(sw) + size_t(x);
                const uint32_t want = cur.At(p);
                const bool same = i > from && want == screen[p];
                row[size_t(x - x0)] = same && transparent >= 0 ? uint8_t(transparent) : indexed.indices[p];
                if (!same || transparent < 0)
                    screen[p] = want == kSeeThrough ? indexed.palette[indexed.indices[p]] : want;
                if (clears)
                    screen[p] = kSeeThrough;
            }
            CheckWrite(EGifPutLine(gif, row.data(), x1 - x0 + 1));
        }
        if (!last)
            std::swap(cur, next);
    }
}

// Whether every pixel keeps its colour in the indexed frame.
bool Exact(const IndexedImage& frame, const CLeadBitmap& bmp)
{
    const auto& px = bmp.Pixels();
    for (size_t p = 0, i = 0; p < frame.indices.size(); ++p, i += 3)
        if (frame.palette[frame.indices[p]] != PackRgb(px[i], px[i + 1], px[i + 2]))
            return false;
    return true;
}

// Indexes into at most `colours` entries only the pixels of the screen-sized `bmp` that differ
// from what the screen shows; the others (set in the result) are to be written transparent.
// Empty, and `frame` left as it is, where no pixel differs.
std::vector<uint8_t> IndexChanged(const CLeadBitmap& bmp, const ShownScreen& screen, size_t colours, IndexedImage* frame)
{
    const auto& px = bmp.Pixels();
    const size_t pixels = px.size() / 3;
    std::vector<uint8_t> kept(pixels);
    size_t changed = pixels;
    for (size_t p = 0; p < pixels; ++p) {
        kept[p] = PackRgb(px[p * 3], px[p * 3 + 1], px[p * 3 + 2]) == screen.At(p);
        if (!kept[p] && changed == pixels)
            changed = p;
    }
    if (changed == pixels)
        return {};
    // The kept pixels take a colour that changes, so they add none to the table.
    CLeadBitmap only = bmp;
    auto& out = only.Pixels();
    for (size_t p = 0; p < pixels; ++p)
        if (kept[p])
            std::copy_n(px.begin() + long(changed * 3), 3, out.begin() + long(p * 3));
    *frame = ToIndexed(only, colours);
    return kept;
}

// Smallest rectangle holding every pixel not kept (at least one is not).
Rect KeptOutside(const std::vector<uint8_t>& kept, int w, int h)
{
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!kept[size_t(y) * size_t(w) + size_t(x)])
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = y;
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

size_t FramesWrittenAsRead(const CBitmapList& frames, int bits)
{
    int sw = 0, sh = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        sw = std::max(sw, frames.Width(i));
        sh = std::max(sh, frames.Height(i));
    }
    return FramesAsRead(frames, std::clamp(bits, 1, 8), sw, sh);
}

// Frames still as the file gives them, from the first on, are written as read. After them,
// the first frame is written whole with the global table; each later frame, once the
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
    const size_t maxColours = size_t(1) << std::clamp(bits, 1, 8);

    int sw = 0, sh = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        sw = std::max(sw, frames.Width(i));
        sh = std::max(sh, frames.Height(i));
    }
    // One frame is composed and indexed at a time, by a composer of the writer's own: the
    // screen composed for the frame being shown stays.
    const size_t asRead = FramesAsRead(frames, std::clamp(bits, 1, 8), sw, sh);
    // Where the first image is see-through and written as read, a reader shows see-through
    // pixels in every frame: the frames after those written as read keep them.
    bool seeThrough = asRead > 0 && asRead < frames.size() && frames.File()->frames[0].transparent >= 0;
    for (size_t i = 0; i < frames.size() && seeThrough; ++i)
        seeThrough = frames.Width(i) == sw && frames.Height(i) == sh;
    FrameComposer composer(false, seeThrough);
    // A frame still the file's, whose table is within the depth, keeps up to 256 colours (a
    // frame composed over an edited one may need more than its table had): a depth the user
    // chose made every frame his own, and a lower depth asked (a phone's) still holds.
    auto colours = [&](size_t i) {
        const long image = frames.FileImage(i);
        return image >= 0 && frames.File()->frames[size_t(image)].bits <= std::clamp(bits, 1, 8) ? size_t(256)
                                                                                               : maxColours;
    };
    // Entries of a frame's table: the saved depth's, or more for such a frame, with one
    // spare for the transparent index where it fits.
    auto entries = [&](size_t i, const IndexedImage& f) {
        size_t n = maxColours;
        while (n < colours(i) && n <= f.palette.size())
            n *= 2;
        return int(n);
    };
    IndexedImage frame;
    if (asRead == 0)
        frame = ToIndexed(frames.Frame(0, composer), colours(0));

    const bool animated = frames.size() > 1;
    // Tables keep the saved depth, which a reader reports back; an entry after the
    // colours is the transparent index of later frames. Frames written as read keep the
    // file's global table (or its lack of one).
    const Palette globalPal = frame.palette;
    const int tableSize = asRead ? int(maxColours) : entries(0, frame);
    EGifSetGifVersion(gif, true);
    const DrawnFrames* file = asRead ? frames.File() : nullptr;
    MapPtr global(nullptr, GifFreeMapObject);
    if (!file)
        global = MakeMap(globalPal, tableSize);
    else if (file->background >= 0)
        global = FileMap(file->tables[0]);
    CheckWrite(EGifPutScreenDesc(gif, sw, sh, global ? global->BitsPerPixel : 8, file ? std::max(file->background, 0) : 0,
                            global.get()));
    if (animated && loopCount >= 0) {
        // Loop block right after the global table, so it lies within the first 1000 bytes.
        const uint8_t loop[3] = {1, uint8_t(loopCount), uint8_t(loopCount >> 8)};
        CheckWrite(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
        CheckWrite(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
        CheckWrite(EGifPutExtensionBlock(gif, 3, loop));
        CheckWrite(EGifPutExtensionTrailer(gif));
    }

    ShownScreen screen;
    screen.width = sw, screen.height = sh, screen.whole = true;
    for (size_t i = 0; i < frames.size(); ++i)
        screen.whole = screen.whole && frames.Width(i) == sw && frames.Height(i) == sh;
    if (animated && !screen.whole)
        screen.colours.resize(size_t(sw) * size_t(sh));
    for (size_t i = 0; i < asRead; ++i)
        PutAsRead(gif, *file, i, frames.Delay(i), animated || frames.Delay(i) > 0);
    if (seeThrough)
        PutSeeThrough(gif, frames, composer, asRead, [&](size_t i, const IndexedImage& f) { return entries(i, f); },
                      [&](size_t i) { return colours(i); });
    const size_t composedFrom = seeThrough ? frames.size() : asRead;
    // While each frame is the file image right after the one before and the screen has no
    // more colours than the table, the colours are counted and a step costs only the areas
    // it draws; only where every frame is held to the saved depth's table.
    bool sameDepth = true;
    for (size_t i = 0; i < frames.size() && sameDepth; ++i)
        sameDepth = colours(i) == maxColours;
    CountedScreen counted;
    bool counting = false;
    std::vector<uint8_t> rect;
    for (size_t i = composedFrom; i < frames.size(); ++i) {
        const int w = frames.Width(i), h = frames.Height(i);
        ScreenArea areas[2];
        const int steps = counting ? frames.StepAreas(i, areas) : 0;
        if (counting && steps == 0) {
            screen.last = ToIndexed(frames.Frame(i - 1, composer), maxColours);
            counting = false;
        }
        const CLeadBitmap* shown = nullptr;
        if (counting) {
            counted.Keep(frames.Frame(i - 1, composer), areas, steps);
            shown = &frames.Frame(i, composer);
            if (!counted.Count(*shown)) {
                screen.last = counted.Previous(*shown);
                counting = false;
            }
        }
        // A screen of more colours than the table loses some wherever it is indexed whole;
        // indexed only where it differs from what shows, a frame of the file's after an edited
        // one mostly keeps its own (`kept`: the pixels written transparent).
        std::vector<uint8_t> kept;
        if (i > 0 && !counting) {
            const CLeadBitmap& composed = shown ? *shown : frames.Frame(i, composer);
            frame = ToIndexed(composed, colours(i));
            if (screen.known && w == sw && h == sh && colours(i) > 2 && !Exact(frame, composed))
                kept = IndexChanged(composed, screen, colours(i) - 1, &frame);
        }
        const Palette& palette = counting ? counted.Colours() : frame.palette;
        const bool useGlobal = palette == globalPal;
        const int frameTable = useGlobal || counting ? tableSize : entries(i, frame);
        const int transparent = screen.known && palette.size() < size_t(frameTable) ? int(palette.size()) : -1;
        if (!kept.empty() && transparent < 0) {
            frame = ToIndexed(frames.Frame(i, composer), colours(i));
            kept.clear();
        }
        Rect area{0, 0, w, h};
        if (!kept.empty()) {
            area = KeptOutside(kept, w, h);
        } else if (counting) {
            const ScreenArea c = counted.Changed();
            area = c.x1 > c.x0 ? Rect{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0} : Rect{0, 0, 1, 1};
        } else if (screen.known) {
            area = screen.Changed(frame, w, h);
            if (area.width == 0)
                area = {0, 0, 1, 1};  // nothing changed: one transparent (or same) pixel
        }
        const int cs = std::clamp((frames.Delay(i) + 5) / 10, 0, 65535);
        const bool control = animated || frames.Delay(i) > 0;

        // Writes the frame over `r`; unchanged pixels become `transparent` when set.
        auto put = [&](const Rect& r, int transparentIndex) {
            if (control)
                PutControl(gif, 1, cs, transparentIndex);
            const MapPtr local = useGlobal ? MapPtr(nullptr, GifFreeMapObject) : MakeMap(palette, frameTable);
            PutImageDesc(gif, r.left, r.top, r.width, r.height, local.get());
            rect.resize(size_t(r.width));
            for (int y = r.top; y < r.top + r.height; ++y) {
                if (counting) {
                    counted.Row(*shown, y, r.left, r.width, transparentIndex, rect.data());
                    CheckWrite(EGifPutLine(gif, rect.data(), r.width));
                    continue;
                }
                const uint8_t* idx = frame.indices.data() + size_t(y) * size_t(w) + size_t(r.left);
                if (transparentIndex < 0) {
                    CheckWrite(EGifPutLine(gif, const_cast<uint8_t*>(idx), r.width));
                    continue;
                }
                const size_t old = size_t(y) * size_t(sw) + size_t(r.left);
                for (int x = 0; x < r.width; ++x) {
                    const bool same = kept.empty() ? frame.palette[idx[x]] == screen.At(old + size_t(x)) : kept[old + size_t(x)];
                    rect[size_t(x)] = same ? uint8_t(transparentIndex) : idx[x];
                }
                CheckWrite(EGifPutLine(gif, rect.data(), r.width));
            }
        };

        put(area, transparent);
        if (!kept.empty())
            screen.PaintChanged(frame, kept);
        else if (animated && !counting)
            screen.Paint(std::move(frame), w, h);
        if (!counting && animated && sameDepth && screen.whole && i + 1 < frames.size() &&
            frames.StepAreas(i + 1, areas) > 0) {
            counting = counted.Start(frames.Frame(i, composer), maxColours);
            if (counting)
                screen.last = IndexedImage{};  // the counted colours stand for it
        }
    }
    GifFileType* done = gif;
    gif = nullptr;
    if (EGifCloseFile(done, &err) == GIF_ERROR)
        ThrowImaging(IMG_ERROR_NO_MEMORY, "GIF writer failed");
    return out;
}

}  // namespace imaging
