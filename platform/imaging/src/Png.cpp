// PNG through libpng. libpng reports errors by longjmp, so the functions that set the jump
// point keep no objects with destructors; buffers live in the context passed to them.
#include "Codecs.h"

#include "imaging/LeadBitmap.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace imaging {
namespace {

// Handed to libpng as both error and I/O pointer, so the callbacks and the inner functions share
// it. The code starts as file corrupt, which is what a jump out of libpng during reading leaves in
// place.
struct PngContext {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::vector<uint8_t>* out = nullptr;
    char message[160] = {};
    int code = IMG_ERROR_FILE_CORRUPT;
    // Read results.
    png_uint_32 width = 0, height = 0;
    int colorType = 0, bitDepth = 0, channels = 0;
    bool transparency = false;
    std::vector<uint8_t> pixels;
    // These point into pixels, which must not be resized once they are set.
    std::vector<png_bytep> rows;
};

void OnError(png_structp png, png_const_charp msg)
{
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    // The text is copied before the jump; a longer one is cut to fit. This handler must not
    // return, as libpng counts on it to leave.
    std::snprintf(ctx->message, sizeof ctx->message, "PNG: %s", msg);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep buf, png_size_t len)
{
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // Subtracting avoids the overflow that pos + len could have; pos stays at or below size
    // because it advances after this test.
    if (len > ctx->size - ctx->pos)
        png_error(png, "data ends early");
    std::memcpy(buf, ctx->data + ctx->pos, len);
    ctx->pos += len;
}

void WriteToMemory(png_structp png, png_bytep buf, png_size_t len)
{
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    ctx->out->insert(ctx->out->end(), buf, buf + len);
}

void FlushMemory(png_structp) {}

bool ReadInner(png_structp png, png_infop info, PngContext* ctx)
{
    // A libpng error in the calls below comes back here as a nonzero result, with the message
    // already in the context.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // libpng's own size limit stays wide: the picture limits are checked below with the size told.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, 16u << 20);
    png_set_read_fn(png, ctx, ReadFromMemory);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Let mutated chunks reach the decoder instead of stopping at their checksums.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &ctx->width, &ctx->height, &ctx->bitDepth, &ctx->colorType, &interlace, nullptr, nullptr);
    // No message is set for this case: DecodePng() sees the code and lets CheckImageSize() report
    // the dimensions.
    if (ctx->width > png_uint_32(kMaxImageDimension) || ctx->height > png_uint_32(kMaxImageDimension) ||
        (long long)ctx->width * ctx->height > kMaxImagePixels) {
        ctx->code = IMG_ERROR_TOO_LARGE;
        return false;
    }
    // Deflate expands at most 1032 times; refuse sizes the remaining bytes cannot hold.
    const unsigned long long raw = (unsigned long long)ctx->height * (png_get_rowbytes(png, info) + 1);
    if (raw > (unsigned long long)(ctx->size - ctx->pos) * 1032 + 4096) {
        std::snprintf(ctx->message, sizeof ctx->message, "PNG data shorter than its header says");
        return false;
    }
    ctx->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Together these turn palettes, grey and 16-bit samples into 8-bit RGB, with a fourth channel
    // when there is alpha or tRNS. png_read_update_info() must follow them and precede the second
    // row size query: 100 opaque pixels of a 4-bit palette go from 50 bytes a row to 300.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    ctx->channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (ctx->channels != 3 && ctx->channels != 4) {
        std::snprintf(ctx->message, sizeof ctx->message, "PNG channel layout not supported");
        ctx->code = IMG_ERROR_UNSUPPORTED;
        return false;
    }
    // An allocation failure throws from here, and DecodePng() then frees the libpng structures.
    ctx->pixels.resize(rowBytes * ctx->height);
    ctx->rows.resize(ctx->height);
    for (png_uint_32 y = 0; y < ctx->height; ++y)
        ctx->rows[y] = ctx->pixels.data() + rowBytes * y;
    png_read_image(png, ctx->rows.data());
    return true;
}

// Borrowed pointers keep WriteInner() free of objects with destructors; EncodePng() owns the rows
// and the palette until the call is over.
struct WriteRequest {
    int width, height, bits;
    const Palette* palette;
    const std::vector<png_bytep>* rows;
};

bool WriteInner(png_structp png, png_infop info, PngContext* ctx, const WriteRequest* req)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, ctx, WriteToMemory, FlushMemory);
    const bool indexed = req->bits <= 8;
    png_set_IHDR(png, info, png_uint_32(req->width), png_uint_32(req->height), indexed ? req->bits : 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_color colours[256];
        // The array above holds 256 colours, so the palette must not exceed that; EncodePng()
        // passes 1 << bits to ToIndexed(), at most 256.
        const int n = int(req->palette->size());
        for (int i = 0; i < n; ++i) {
            uint32_t c = (*req->palette)[size_t(i)];
            colours[i] = {png_byte(c >> 16), png_byte(c >> 8), png_byte(c)};
        }
        png_set_PLTE(png, info, colours, n);
    }
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(req->rows->data()));
    png_write_end(png, info);
    return true;
}

// libpng allocates a text chunk's declared length before reading it, so a few bytes could ask
// for gigabytes: every chunk up to IEND must fit in the data first.
bool ChunksFitInData(const uint8_t* data, size_t size)
{
    size_t pos = 8;  // after the signature
    while (pos + 8 <= size) {
        const uint32_t length = png_get_uint_32(data + pos);
        // The loop condition ensures 8 bytes at pos, so the subtraction cannot wrap.
        if (length > size - pos - 8)
            return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0)
            break;
        // An IHDR of 13 bytes at position 8 leads to position 33. A missing final checksum can put
        // pos up to 4 past the end, which just ends the loop.
        pos += 12 + size_t(length);  // length, type, data, checksum
    }
    return true;
}

}  // namespace

DecodedImage DecodePng(const uint8_t* data, size_t size)
{
    if (!ChunksFitInData(data, size))
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "PNG: image data ends early (a chunk runs past the end of the file)");
    // Owned by this frame rather than by ReadInner(), so a longjmp there skips none of its
    // destructors.
    PngContext ctx;
    ctx.data = data;
    ctx.size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        ThrowImaging(IMG_ERROR_NO_MEMORY, "cannot start the PNG reader");
    }
    bool ok = false;
    try {
        ok = ReadInner(png, info, &ctx);
    } catch (...) {
        // A C++ exception, such as a failed resize, would otherwise leak both structures; libpng's
        // own errors come back as false instead.
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // Comes before the general failure, since the message is empty in this case. The limits match
    // those in ReadInner(), so this call throws.
    if (ctx.code == IMG_ERROR_TOO_LARGE)
        CheckImageSize(ctx.width, ctx.height);
    if (!ok)
        ThrowImaging(short(ctx.code), ctx.message);

    DecodedImage img;
    img.format = FILE_PNG;
    img.width = int(ctx.width);
    img.height = int(ctx.height);
    // The depth reported is that of the file, not of the buffer, which holds RGB: 16-bit grey
    // counts as 8, and RGB or grey with alpha as 24.
    switch (ctx.colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        img.bits = ctx.bitDepth;
        break;
    case PNG_COLOR_TYPE_GRAY:
        img.bits = ctx.bitDepth > 8 ? 8 : ctx.bitDepth;
        break;
    default:
        img.bits = 24;
    }
    CLeadBitmap bmp(img.width, img.height, img.bits);
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* src = ctx.rows[size_t(y)];
        uint8_t* dst = bmp.Row(y);
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* s = src + size_t(x) * ctx.channels;
            uint8_t* p = dst + size_t(x) * 3;
            // Alpha is blended over white, and the 127 rounds to the nearest value: black at alpha
            // 128 gives (0 + 255 * 127 + 127) / 255 = 127, and alpha 0 gives 255.
            if (ctx.channels == 4) {
                const int a = s[3];
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t((s[c] * a + 255 * (255 - a) + 127) / 255);
            } else {
                p[0] = s[0];
                p[1] = s[1];
                p[2] = s[2];
            }
        }
    }
    img.frames.push_back({std::move(bmp), 0});
    return img;
}

std::vector<uint8_t> EncodePng(const CLeadBitmap& bmp, int bits)
{
    const int w = bmp.Width(), h = bmp.Height();
    IndexedImage indexed;
    std::vector<uint8_t> packed;
    size_t rowBytes;
    CLeadBitmap reduced;
    const CLeadBitmap* src = &bmp;
    if (bits <= 8) {
        indexed = ToIndexed(bmp, size_t(1) << bits);
        rowBytes = (size_t(w) * bits + 7) / 8;
        packed.assign(rowBytes * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t bitPos = size_t(x) * bits;
                // The leftmost pixel goes in the high bits: at 4 bits, pixel 3 starts at bit 12,
                // so it lands in byte 1 with shift 0. Depths of 1, 2, 4 and 8 divide a byte
                // evenly, so no index is split.
                packed[rowBytes * y + bitPos / 8] |=
                    uint8_t(indexed.indices[size_t(y) * w + x] << (8 - bits - int(bitPos % 8)));
            }
    } else {
        if (bits == 16 && !HeldFieldLayout(bmp)) {
            // No 16-bit colour type: the channels drop to 5 bits, written as 8-bit RGB; pixels
            // that are 16-bit already (5-5-5, 5-6-5 or 4-4-4, as read) are written as they are.
            reduced = bmp;
            // Works on a copy because the caller's bitmap is const.
            ReduceChannels(reduced, 16, false);
            src = &reduced;
        }
        rowBytes = size_t(w) * 3;
    }
    // Row pointers refer to packed or to the bitmap in src, so both must live until WriteInner()
    // returns. The cast is for libpng's signature; writing just reads the rows.
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = bits <= 8 ? packed.data() + rowBytes * y : const_cast<uint8_t*>(src->Row(y));

    std::vector<uint8_t> out;
    PngContext ctx;
    ctx.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        ThrowImaging(IMG_ERROR_NO_MEMORY, "cannot start the PNG writer");
    }
    WriteRequest req{w, h, bits, &indexed.palette, &rows};
    const bool ok = WriteInner(png, info, &ctx, &req);
    png_destroy_write_struct(&png, &info);
    if (!ok)
        ThrowImaging(IMG_ERROR_NO_MEMORY, ctx.message);
    return out;
}

}  // namespace imaging
