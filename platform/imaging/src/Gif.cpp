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

// Most pixels LZW data of this many bytes can give. A code of w bits names one of 2^w
// strings, none longer than 2^w pixels, and codes stop growing at 12 bits: at most 4096
// pixels for every 12 bits.
long long LzwCapacity(size_t bytes)
{
    return (long long)bytes * 8 / 12 * 4096 + 4096;
}

// Bytes of LZW data in the sub-blocks that start at pos (right after an image descriptor
// and its code size), up to the terminating empty block or the end of the data.
size_t ImageDataBytes(const uint8_t* data, size_t size, size_t pos)
{
    size_t total = 0;
    while (pos < size && data[pos] != 0) {
        const size_t n = std::min<size_t>(data[pos], size - pos - 1);
        total += n;
        pos += 1 + n;
    }
    return total;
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

    DecodedImage img;
    img.format = FILE_GIF;
    img.width = sw;
    img.height = sh;
    CLeadBitmap canvas;  // allocated once the first frame has passed its checks
    FrameControl control;
    long long totalPixels = 0;
    size_t imageData = 0;  // bytes of LZW data of the frames so far
    std::vector<GifPixelType> line;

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
        const size_t frameData = ImageDataBytes(data, size, input.pos);
        if ((long long)desc.Width * desc.Height > LzwCapacity(frameData))
            Corrupt("GIF frame larger than its data");
        // Every frame is a full copy of the screen: the image data read so far must be able
        // to fill the screen once per frame. Only image data counts: padding in extensions
        // buys no canvas.
        imageData += frameData;
        totalPixels += (long long)sw * sh;
        if (totalPixels > kMaxTotalPixels)
            ThrowImaging(IMG_ERROR_TOO_LARGE, "GIF frames too large together");
        if (totalPixels > LzwCapacity(imageData))
            Corrupt("GIF screen larger than its image data can fill");
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount <= 0)
            Corrupt("GIF frame without a colour table");

        if (canvas.IsEmpty())
            canvas = CLeadBitmap(sw, sh, 8);
        std::vector<uint8_t> saved;
        if (control.disposal == 3)
            saved = canvas.Pixels();
        line.resize(size_t(desc.Width));
        auto drawRow = [&](int row) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
                Corrupt("GIF pixel data ends early or is malformed");
            const int y = desc.Top + row;
            if (y >= sh)
                return;
            uint8_t* dst = canvas.Row(y);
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
        };
        if (desc.Interlace) {
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < desc.Height; row += step[pass])
                    drawRow(row);
        } else {
            for (int row = 0; row < desc.Height; ++row)
                drawRow(row);
        }

        CLeadBitmap frame = canvas;
        frame.SetBits(std::clamp(map->BitsPerPixel, 1, 8));
        if (img.frames.empty())
            img.bits = frame.Bits();
        img.frames.push_back({std::move(frame), control.delayCs * 10});

        if (control.disposal == 2) {
            // Back to the background: the global table's background colour, or white where
            // the frame has a transparent index.
            uint8_t fill[3] = {255, 255, 255};
            const ColorMapObject* global = gif->SColorMap;
            if (control.transparent < 0 && global && global->Colors && gif->SBackGroundColor < global->ColorCount) {
                const GifColorType& c = global->Colors[gif->SBackGroundColor];
                fill[0] = c.Red, fill[1] = c.Green, fill[2] = c.Blue;
            }
            for (int y = desc.Top; y < std::min(sh, desc.Top + desc.Height); ++y) {
                uint8_t* p = canvas.Row(y) + size_t(desc.Left) * 3;
                for (int x = desc.Left; x < std::min(sw, desc.Left + desc.Width); ++x, p += 3)
                    std::memcpy(p, fill, 3);
            }
        } else if (control.disposal == 3) {
            canvas.Pixels() = std::move(saved);
        }
        control = FrameControl{};
    }
    if (img.frames.empty())
        Corrupt("GIF holds no image");
    return img;
}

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
    const int tableSize = 1 << bits;
    auto makeMap = [&](const Palette& pal) {
        ColorMapObject* map = GifMakeMapObject(tableSize, nullptr);
        if (!map)
            ThrowImaging(IMG_ERROR_NO_MEMORY, "no memory for a GIF palette");
        for (int i = 0; i < tableSize; ++i) {
            uint32_t c = size_t(i) < pal.size() ? pal[size_t(i)] : 0;
            map->Colors[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
        }
        return std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)>(map, GifFreeMapObject);
    };

    int sw = 0, sh = 0;
    for (const auto& f : frames) {
        sw = std::max(sw, f.bitmap.Width());
        sh = std::max(sh, f.bitmap.Height());
    }
    std::vector<IndexedImage> indexed;
    for (const auto& f : frames)
        indexed.push_back(ToIndexed(f.bitmap, size_t(tableSize)));

    EGifSetGifVersion(gif, true);
    auto global = makeMap(indexed[0].palette);
    check(EGifPutScreenDesc(gif, sw, sh, bits, 0, global.get()));
    const bool animated = frames.size() > 1;
    if (animated) {
        // Loop block right after the global table, so it lies within the first 1000 bytes.
        const uint8_t loop[3] = {1, uint8_t(loopCount), uint8_t(loopCount >> 8)};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
        check(EGifPutExtensionBlock(gif, 3, loop));
        check(EGifPutExtensionTrailer(gif));
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const CLeadBitmap& bmp = frames[i].bitmap;
        if (animated || frames[i].delay > 0) {
            const int cs = std::clamp((frames[i].delay + 5) / 10, 0, 65535);
            const uint8_t gce[4] = {uint8_t(1 << 2), uint8_t(cs), uint8_t(cs >> 8), 0};
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce));
        }
        std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> local(nullptr, GifFreeMapObject);
        if (indexed[i].palette != indexed[0].palette)
            local = makeMap(indexed[i].palette);
        check(EGifPutImageDesc(gif, 0, 0, bmp.Width(), bmp.Height(), false, local.get()));
        for (int y = 0; y < bmp.Height(); ++y)
            check(EGifPutLine(gif, indexed[i].indices.data() + size_t(y) * bmp.Width(), bmp.Width()));
    }
    GifFileType* done = gif;
    gif = nullptr;
    if (EGifCloseFile(done, &err) == GIF_ERROR)
        ThrowImaging(IMG_ERROR_NO_MEMORY, "GIF writer failed");
    return out;
}

}  // namespace imaging
