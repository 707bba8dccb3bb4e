// JPEG through libjpeg-turbo. libjpeg reports errors by longjmp, so the functions that set
// the jump point keep no objects with destructors; buffers live in the context.
#include "Codecs.h"

#include "imaging/LeadBitmap.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>

namespace imaging {
namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endsEarly;  // libjpeg met the end of the data and filled the rest in grey
};

void OnError(j_common_ptr info)
{
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    longjmp(err->jump, 1);
}

// Warnings (level -1) go unshown, except the one that says the data ended before the picture.
void OnMessage(j_common_ptr info, int level)
{
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(info->err)->endsEarly = true;
}

struct ReadContext {
    int width = 0, height = 0, components = 0;
    bool cmyk = false;
    bool tooLarge = false;
    std::vector<uint8_t> pixels;
};

bool ReadInner(jpeg_decompress_struct* cinfo, JpegError* err, const uint8_t* data, size_t size, ReadContext* ctx)
{
    if (setjmp(err->jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    ctx->width = int(cinfo->image_width);
    ctx->height = int(cinfo->image_height);
    // Beyond the picture limits, or more than the data can hold (every block costs a bit or so).
    const long long pixels = (long long)cinfo->image_width * cinfo->image_height;
    if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > unsigned(kMaxImageDimension) ||
        cinfo->image_height > unsigned(kMaxImageDimension) || pixels > kMaxImagePixels ||
        pixels > (long long)size * 4096 + 65536) {
        ctx->tooLarge = true;
        return false;
    }
    ctx->components = cinfo->num_components;
    ctx->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = ctx->cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);
    ctx->width = int(cinfo->output_width);
    ctx->height = int(cinfo->output_height);
    const size_t rowBytes = size_t(ctx->width) * cinfo->output_components;
    ctx->pixels.resize(rowBytes * ctx->height);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = ctx->pixels.data() + rowBytes * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool WriteInner(jpeg_compress_struct* cinfo, JpegError* err, const CLeadBitmap* bmp, int quality,
                unsigned char** buffer, unsigned long* length)
{
    if (setjmp(err->jump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, length);
    cinfo->image_width = JDIMENSION(bmp->Width());
    cinfo->image_height = JDIMENSION(bmp->Height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<uint8_t*>(bmp->Row(int(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

int JpegLibQuality(int factor)
{
    factor = std::clamp(factor, 2, 255);
    return 100 - ((factor - 2) * 99 + 126) / 253;
}

DecodedImage DecodeJpeg(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    ReadContext ctx;
    bool ok = false;
    try {
        ok = ReadInner(&cinfo, &err, data, size, &ctx);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    if (ctx.tooLarge) {
        CheckImageSize(ctx.width, ctx.height);
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "JPEG: " + std::to_string(ctx.width) + " x " +
                                                 std::to_string(ctx.height) + " pixels cannot come from " +
                                                 Grouped((long long)size) + " bytes of data");
    }
    // libjpeg shows a cut file with the missing part grey; such a picture is not the file's. Cut
    // within its tables, the end libjpeg puts in makes them look bogus: the cut is the reason.
    if (err.endsEarly)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, "JPEG: image data ends early");
    if (!ok)
        ThrowImaging(IMG_ERROR_FILE_CORRUPT, std::string("JPEG: ") + err.message);

    DecodedImage img;
    img.format = FILE_JPEG;
    img.width = ctx.width;
    img.height = ctx.height;
    img.bits = ctx.components == 1 ? 8 : 24;
    CLeadBitmap bmp(ctx.width, ctx.height, img.bits);
    if (!ctx.cmyk) {
        bmp.Pixels() = std::move(ctx.pixels);
    } else {
        // Adobe CMYK is stored inverted: each channel times black.
        auto& px = bmp.Pixels();
        for (size_t i = 0, j = 0; i + 3 < ctx.pixels.size(); i += 4, j += 3) {
            const int k = ctx.pixels[i + 3];
            for (int c = 0; c < 3; ++c)
                px[j + c] = uint8_t((ctx.pixels[i + c] * k + 127) / 255);
        }
    }
    img.frames.push_back({std::move(bmp), 0});
    return img;
}

std::vector<uint8_t> EncodeJpeg(const CLeadBitmap& bmp, int quality)
{
    jpeg_compress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const bool ok = WriteInner(&cinfo, &err, &bmp, JpegLibQuality(quality), &buffer, &length);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out;
    if (ok && buffer)
        out.assign(buffer, buffer + length);
    std::free(buffer);
    if (!ok)
        ThrowImaging(IMG_ERROR_NO_MEMORY, std::string("JPEG: ") + err.message);
    return out;
}

}  // namespace imaging
