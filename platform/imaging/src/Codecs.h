#pragma once
// Readers and writers of the image file formats. Readers take untrusted bytes and throw
// CImagingException with IMG_ERROR_FILE_CORRUPT, IMG_ERROR_UNSUPPORTED or
// IMG_ERROR_TOO_LARGE; writers throw for a bitmap they cannot write.

#include "imaging/Lead.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imaging {

struct DecodedImage {
    int format = 0;
    int bits = 0;        // depth of the first page in the file
    int width = 0;
    int height = 0;
    int loopCount = 0;   // GIF animations only
    bool hasLoopCount = false;  // the file holds a loop count
    std::string cut;     // what was left out of a file cut short (empty when whole)
    CBitmapList frames;  // every page, 24-bit, each with its nominal depth
};

// Format code of the bytes by their signature, 0 when unknown.
int DetectFormat(const uint8_t* data, size_t size);
DecodedImage DecodeImage(const uint8_t* data, size_t size);

DecodedImage DecodeBmp(const uint8_t* data, size_t size);
DecodedImage DecodePcx(const uint8_t* data, size_t size);
DecodedImage DecodeGif(const uint8_t* data, size_t size);
// How many frames, from the first on, EncodeGif writes as the file gave them at the depth.
size_t FramesWrittenAsRead(const CBitmapList& frames, int bits);
DecodedImage DecodePng(const uint8_t* data, size_t size);
DecodedImage DecodeJpeg(const uint8_t* data, size_t size);

// bits are already a depth the format holds.
std::vector<uint8_t> EncodeBmp(const CLeadBitmap& bmp, int bits);
std::vector<uint8_t> EncodePcx(const CLeadBitmap& bmp);
std::vector<uint8_t> EncodeGif(const CBitmapList& frames, int bits, int loopCount);
std::vector<uint8_t> EncodePng(const CLeadBitmap& bmp, int bits);
// quality: the control's factor, 2 (least compression) to 255 (most).
std::vector<uint8_t> EncodeJpeg(const CLeadBitmap& bmp, int quality);
// libjpeg quality 1-100 for the control's factor; monotonically falling.
int JpegLibQuality(int factor);

// Whether every pixel's channels are values of r, g and b bits widened to 8 (as a 16-bit file
// with those channel widths reads).
bool HoldsChannels(const CLeadBitmap& bmp, int r, int g, int b);

// Channel widths of a 16-bit layout.
struct FieldLayout {
    int r, g, b;
};
// The 16-bit layout whose channels the pixels hold (5-5-5, else 5-6-5, else 4-4-4, as such files
// read), so that a picture saved as read keeps its colours; nullptr when they hold none.
const FieldLayout* HeldFieldLayout(const CLeadBitmap& bmp);

// Depth written for a requested depth in a format.
int WritableDepth(int format, int bits);

// The number with its thousands grouped by commas, as the limits are told.
std::string Grouped(long long n);

// Bounds-checked reader over untrusted bytes; every read checks what remains.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Pos() const { return m_pos; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_size - m_pos; }
    const uint8_t* Here() const { return m_data + m_pos; }
    void Need(size_t n) const
    {
        if (n > Remaining())
            ThrowImaging(IMG_ERROR_FILE_CORRUPT, "image data ends early");
    }
    void Seek(size_t pos)
    {
        if (pos > m_size)
            ThrowImaging(IMG_ERROR_FILE_CORRUPT, "offset beyond the end of the image data");
        m_pos = pos;
    }
    void Skip(size_t n) { Need(n); m_pos += n; }
    uint8_t U8() { Need(1); return m_data[m_pos++]; }
    uint16_t U16()
    {
        Need(2);
        uint16_t v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t U32()
    {
        Need(4);
        uint32_t v = uint32_t(m_data[m_pos]) | (uint32_t(m_data[m_pos + 1]) << 8) |
                     (uint32_t(m_data[m_pos + 2]) << 16) | (uint32_t(m_data[m_pos + 3]) << 24);
        m_pos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Little-endian writers.
inline void PutU16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace imaging
