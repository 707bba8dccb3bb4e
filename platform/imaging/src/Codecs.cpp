/*
 * Picks a decoder by testing the leading bytes against known signatures and hands it the whole
 * buffer, and fits a requested colour depth to one the chosen format is written at.
 */
#include "Codecs.h"

#include <cstring>

namespace imaging {

int DetectFormat(const uint8_t* data, size_t size)
{
    static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, pngSig, 8) == 0)
        return FILE_PNG;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return FILE_GIF;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return FILE_JPEG;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return FILE_BMP;
    // PCX opens with a single marker byte, so the next three header bytes must be in range too.
    if (size >= 4 && data[0] == 0x0A && data[1] <= 5 && data[2] <= 1 && data[3] >= 1 && data[3] <= 8)
        return FILE_PCX;
    return 0;
}

DecodedImage DecodeImage(const uint8_t* data, size_t size)
{
    // Bytes that match no signature end in the throw, so no empty image is returned for them.
    switch (DetectFormat(data, size)) {
    case FILE_PNG:
        return DecodePng(data, size);
    case FILE_GIF:
        return DecodeGif(data, size);
    case FILE_JPEG:
        return DecodeJpeg(data, size);
    case FILE_BMP:
        return DecodeBmp(data, size);
    case FILE_PCX:
        return DecodePcx(data, size);
    default:
        ThrowImaging(IMG_ERROR_FILE_FORMAT, "unknown image file format");
    }
}

int WritableDepth(int format, int bits)
{
    switch (format) {
    case FILE_BMP:
        // Depths round up to the next one listed: 5 gives 8, and anything above 16 gives 24.
        return bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16 : 24;
    case FILE_PNG:
    case FILE_NEWDOC:
        return bits <= 1 ? 1 : bits <= 2 ? 2 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16 : 24;
    case FILE_GIF:
        return bits < 1 ? 1 : bits > 8 ? 8 : bits;
    default:
        return 24;
    }
}

}  // namespace imaging
