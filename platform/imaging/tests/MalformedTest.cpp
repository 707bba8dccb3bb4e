// Hand-made malformed files of every format give a clear error and leave the frames alone.
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using testimg::Bytes;
using testimg::Put16;
using testimg::Put32;
using testimg::Put32Be;
// The terminating zero is left out, so "BM" adds exactly two bytes and the header offsets that
// follow stay right.
void PutText(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

// File header and info header of a bitmap; pixels follow at byte 54 unless offBits says otherwise.
Bytes Bmp(int32_t w, int32_t h, int bits, uint32_t compression = 0, uint32_t headerSize = 40, uint32_t offBits = 54)
{
    // Writes the two headers only. The cases add palette and pixels by resizing the result, which
    // fills with zeros, or by pushing bytes.
    Bytes b;
    PutText(b, "BM");
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, offBits);
    // The value is only declared: 40 bytes of info header are written whatever it says, so
    // bmp_header_size claims 200 bytes over a 40-byte header.
    Put32(b, headerSize);
    Put32(b, uint32_t(w));
    // A negative height goes out as two's complement, -8 as 0xFFFFFFF8, which marks rows stored
    // from the top. bmp_rle_top_down relies on this.
    Put32(b, uint32_t(h));
    Put16(b, 1);
    Put16(b, unsigned(bits));
    Put32(b, compression);
    // These five zero fields complete the info header: 20 bytes before them and 20 here make 40,
    // and with the 14-byte file header the result is 54 bytes.
    for (int i = 0; i < 5; ++i)
        Put32(b, 0);
    return b;
}

// Gives the 128-byte header alone; scan data and palette are up to each case. Fields not set stay
// zero, among them the window's upper left corner at bytes 4 to 7.
Bytes Pcx(int w, int h, int bpp, int planes, int bytesPerLine)
{
    Bytes b(128, 0);
    b[0] = 0x0A; b[1] = 5; b[2] = 1; b[3] = uint8_t(bpp);
    // The window's corners are inclusive, so the last column and row are stored, low byte first: a
    // width of 1000 is stored as 999, bytes 0xE7 and 0x03. pcx_window_inverted overwrites byte 8
    // with 0 and byte 4 with 9, so the left edge lies past the right one.
    b[8] = uint8_t(w - 1); b[9] = uint8_t((w - 1) >> 8);
    b[10] = uint8_t(h - 1); b[11] = uint8_t((h - 1) >> 8);
    b[65] = uint8_t(planes);
    b[66] = uint8_t(bytesPerLine); b[67] = uint8_t(bytesPerLine >> 8);
    return b;
}

// Signature, logical screen and optional colour table, with neither image nor trailer, so a case
// can stop here or append a record of its own.
Bytes Gif(int w, int h, bool globalTable)
{
    Bytes b;
    PutText(b, "GIF89a");
    Put16(b, unsigned(w));
    Put16(b, unsigned(h));
    b.push_back(globalTable ? 0x80 : 0x00);  // one-bit global table
    b.push_back(0);
    b.push_back(0);
    // Two colours of three bytes each, (0, 40, 80) and (120, 160, 200), match the table size
    // declared in the flags.
    if (globalTable)
        for (int i = 0; i < 6; ++i)
            b.push_back(uint8_t(i * 40));
    return b;
}

// Appends an image descriptor at the screen's top left, with no local colour table. The LZW code
// size and data blocks must follow it; cases leave them out or cut them short on purpose.
void GifImage(Bytes& b, int w, int h)
{
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, unsigned(w));
    Put16(b, unsigned(h));
    b.push_back(0);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit; the inputs are a few bytes long, so no
// lookup table is needed.
uint32_t Crc(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives all ones when the low bit of c is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PngChunk(Bytes& b, const char* type, const Bytes& data, bool goodCrc = true)
{
    Put32Be(b, uint32_t(data.size()));
    // The checksum covers the chunk's type and data but not its length, so it starts after the
    // four length bytes.
    const size_t start = b.size();
    PutText(b, type);
    b.insert(b.end(), data.begin(), data.end());
    // Flipping the lowest bit is enough to make the stored checksum wrong while the rest of the
    // chunk stays well formed.
    Put32Be(b, Crc(b.data() + start, b.size() - start) ^ (goodCrc ? 0 : 1));
}

// Signature and IHDR only. Callers append IDAT and IEND as their case needs, and png_bad_crc
// spoils the checksum of this first chunk.
Bytes Png(uint32_t w, uint32_t h, bool goodCrc = true)
{
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    Put32Be(ihdr, w);
    Put32Be(ihdr, h);
    // Eight bits a sample and colour type 2 (RGB), then zero for compression, filter and
    // interlace: with the two sizes, the 13 bytes IHDR must have.
    for (uint8_t v : {8, 2, 0, 0, 0})
        ihdr.push_back(v);
    PngChunk(b, "IHDR", ihdr, goodCrc);
    return b;
}

// The bytes are built by a function when the test runs, not when the table is set up. The code is
// the one result expected from loading, from reading the file info and from the exception.
struct MalformedCase {
    const char* name;
    std::function<Bytes()> make;
    short code;
};

// Most cases break one thing in an otherwise plausible header. For example, bmp_pixels_short needs
// 4 rows of 12 bytes, 48 in all, and gets 10. bmp_pixels_beyond_limit has sides of 30000, but
// their product, 900,000,000, is over the 67,108,864 pixels allowed.
const MalformedCase kCases[] = {
    {"empty", [] { return Bytes{}; }, IMG_ERROR_FILE_FORMAT},
    {"text", [] { Bytes b; PutText(b, "hello, not an image"); return b; }, IMG_ERROR_FILE_FORMAT},
    {"bmp_signature_only", [] { Bytes b; PutText(b, "BM"); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_header_cut", [] { Bytes b = Bmp(4, 4, 24); b.resize(30); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_pixels_short", [] { Bytes b = Bmp(4, 4, 24); b.resize(b.size() + 10); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_huge", [] { Bytes b = Bmp(100000, 100000, 24); b.resize(b.size() + 64); return b; }, IMG_ERROR_TOO_LARGE},
    {"bmp_pixels_beyond_limit", [] { Bytes b = Bmp(30000, 30000, 1); b.resize(b.size() + 64); return b; }, IMG_ERROR_TOO_LARGE},
    {"bmp_zero_width", [] { Bytes b = Bmp(0, 4, 24); b.resize(b.size() + 64); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_bits_7", [] { Bytes b = Bmp(4, 4, 7); b.resize(b.size() + 64); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_header_size", [] { Bytes b = Bmp(4, 4, 24, 0, 200); b.resize(b.size() + 300); return b; }, IMG_ERROR_UNSUPPORTED},
    {"bmp_embedded_jpeg", [] { Bytes b = Bmp(4, 4, 24, 4); b.resize(b.size() + 64); return b; }, IMG_ERROR_UNSUPPORTED},
    {"bmp_offset_beyond_end", [] { Bytes b = Bmp(1, 1, 24, 0, 40, 5000); b.resize(b.size() + 4); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_palette_missing", [] { return Bmp(2, 2, 8, 0, 40, 54); }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_rle_cut", [] {
         Bytes b = Bmp(8, 8, 8, 1, 40, 54 + 1024);
         // Fills the 256 palette entries of 4 bytes with zeros, so the run-length data starts
         // exactly at the declared offset of 1078.
         b.resize(54 + 1024, 0);
         // The pair 4, 1 draws four pixels of index 1. Then 0, 3 announces three literal pixels,
         // of which only the 9 is there.
         for (uint8_t v : {4, 1, 0, 3, 9})  // a run, then an absolute run cut short
             b.push_back(v);
         return b;
     }, IMG_ERROR_FILE_CORRUPT},
    {"bmp_rle_top_down", [] { Bytes b = Bmp(8, -8, 8, 1, 40, 54 + 1024); b.resize(54 + 1024 + 4, 0); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"pcx_header_cut", [] { Bytes b = Pcx(4, 4, 8, 3, 4); b.resize(60); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"pcx_window_inverted", [] { Bytes b = Pcx(4, 4, 8, 3, 4); b[8] = 0; b[4] = 9; b.resize(200); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"pcx_two_planes", [] { Bytes b = Pcx(4, 4, 8, 2, 4); b.resize(200); return b; }, IMG_ERROR_UNSUPPORTED},
    {"pcx_line_too_short", [] { Bytes b = Pcx(40, 4, 8, 3, 4); b.resize(400); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"pcx_data_short", [] { Bytes b = Pcx(1000, 1000, 8, 3, 1000); b.resize(b.size() + 10, 0xC1); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"pcx_run_cut", [] { Bytes b = Pcx(2, 1, 8, 3, 2); b.push_back(0xC5); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"pcx_palette_missing", [] { Bytes b = Pcx(2, 2, 8, 1, 2); b.push_back(0xC4); b.push_back(7); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"gif_signature_only", [] { Bytes b; PutText(b, "GIF89a"); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"gif_no_image", [] { Bytes b = Gif(4, 4, true); b.push_back(0x3B); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"gif_empty_screen", [] { Bytes b = Gif(0, 0, true); GifImage(b, 1, 1); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"gif_no_colour_table", [] {
         // Neither the screen nor the image descriptor brings a colour table, so the indices in
         // the data have no colours to stand for.
         Bytes b = Gif(2, 2, false);
         GifImage(b, 2, 2);
         for (uint8_t v : {2, 2, 0x4C, 0x01, 0, 0x3B})
             b.push_back(v);
         return b;
     }, IMG_ERROR_FILE_CORRUPT},
    {"gif_pixels_cut", [] { Bytes b = Gif(64, 64, true); GifImage(b, 64, 64); b.push_back(2); b.push_back(3); b.push_back(0x84); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"gif_frame_beyond_data", [] { Bytes b = Gif(30000, 2000, true); GifImage(b, 30000, 2000); b.push_back(2); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"gif_bad_record", [] { Bytes b = Gif(4, 4, true); b.push_back(0x99); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"png_signature_only", [] { return Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }, IMG_ERROR_FILE_CORRUPT},
    {"png_bad_crc", [] { return Png(4, 4, false); }, IMG_ERROR_FILE_CORRUPT},
    {"png_huge", [] { Bytes b = Png(40000, 40000); PngChunk(b, "IEND", {}); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"png_no_pixel_data", [] { Bytes b = Png(2000, 2000); PngChunk(b, "IEND", {}); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"png_idat_garbage", [] { Bytes b = Png(4, 4); PngChunk(b, "IDAT", {1, 2, 3, 4}); PngChunk(b, "IEND", {}); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"jpeg_soi_only", [] { return Bytes{0xFF, 0xD8, 0xFF}; }, IMG_ERROR_FILE_CORRUPT},
    {"jpeg_garbage", [] { Bytes b{0xFF, 0xD8, 0xFF, 0xE0}; b.resize(64, 0x55); return b; }, IMG_ERROR_FILE_CORRUPT},
    {"jpeg_huge_frame", [] {
         // Start of frame claiming 30000 x 30000, a scan header and almost no scan data.
         Bytes b{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x75, 0x30, 0x75, 0x30, 1, 1, 0x11, 0,
                 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0, 0x12, 0x34};
         // 0x7530 is 30000, so the frame declares 900,000,000 pixels. The expected code is the one
         // for size, not for corrupt data, so the size has to be judged before the missing scan
         // data is.
         return b;
     }, IMG_ERROR_TOO_LARGE},
};

// GoogleTest finds this through the argument's namespace, so it must stay beside MalformedCase.
// Failures then show the case's name instead of the object's raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

// The same bytes are read three times: loaded with error codes, read for file info, and loaded
// with exceptions. All three must agree on the code, and the frame inserted beforehand must
// outlast both loads.
TEST_P(Malformed, ClearErrorFramesKept)
{
    const MalformedCase& c = GetParam();
    const Bytes bytes = c.make();
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Banded(5, 5, 3), 70), 0);
    // Held by value for the comparisons below. The list has one frame, so a load that cleared it
    // before failing would show as a difference.
    const CBitmapList before = lead.GetBitmapList();

    lead.SetEnableMethodErrors(false);
    EXPECT_EQ(lead.LoadMemory(bytes.data(), bytes.size(), 0, 1, 0), c.code);
    EXPECT_FALSE(lead.GetLastErrorText().empty());
    EXPECT_EQ(lead.GetBitmapList(), before);
    EXPECT_EQ(lead.GetFileInfoMemory(bytes.data(), bytes.size()), c.code);

    lead.SetEnableMethodErrors(true);
    try {
        lead.LoadMemory(bytes.data(), bytes.size(), 0, 1, 0);
        // Reached only if the load returns instead of throwing; without this line a silent return
        // would pass.
        ADD_FAILURE() << "no exception";
    } catch (const CImagingException& e) {
        EXPECT_EQ(e.m_nCode, c.code);
    }
    EXPECT_EQ(lead.GetBitmapList(), before);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Malformed, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a valid file loads or fails with an error code; none crashes.
TEST(Truncated, EveryPrefixFailsCleanly)
{
    // Each of the 20 pairs of format and depth must save and load whole, and each shorter length
    // of it is tried, from zero bytes up.
    CMyLead writer;
    for (int f = 0; f < 2; ++f)
        ASSERT_EQ(writer.InsertBitmapListItem(-1, testimg::Gradient(19, 11), 100), 0);
    for (int format : {int(FILE_BMP), int(FILE_PCX), int(FILE_GIF), int(FILE_PNG), int(FILE_JPEG)}) {
        for (int bits : {1, 4, 8, 24}) {
            Bytes full;
            ASSERT_EQ(writer.SaveMemory(&full, format, bits, 25), 0);
            CMyLead reader;
            reader.SetEnableMethodErrors(false);
            for (size_t n = 0; n < full.size(); ++n) {
                const short rc = reader.LoadMemory(full.data(), n, 0, 1, 0);
                // A prefix may still load, so 0 is accepted beside the negative error codes; only
                // a positive result is wrong.
                EXPECT_LE(rc, 0) << format << "/" << bits << " cut at " << n;
            }
            EXPECT_EQ(reader.LoadMemory(full, 0, 1, 0), 0);
        }
    }
}

}  // namespace

// A file larger than the editor reads is refused before a byte is read, the message naming its
// size; the frames stay.
TEST(LeadFileSize, AFileOverOneGigabyteIsRefusedNamingItsSize)
{
    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/vxhugeXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Growing the empty file this way gives it a length of 1,073,741,825 bytes, one over the
    // limit, without writing any data.
    ASSERT_EQ(ftruncate(fd, (off_t(1) << 30) + 1), 0);
    close(fd);
    CLead13 lead;
    lead.SetEnableMethodErrors(false);
    ASSERT_EQ(lead.CreateBitmap(4, 4, 24), IMG_SUCCESS);
    // The megabytes are rounded down: one byte over 1024 MB still reads as 1024, and the exact
    // byte count beside it shows the excess.
    const std::string named = std::string(path) + " is 1024 MB (1073741825 bytes), larger than the 1 GB the editor reads";
    // The refusal uses the code for a file that can't be opened, not the too-large code given for
    // a picture's dimensions. GetFileInfo must give the same code and text.
    EXPECT_EQ(lead.Load(path, 0, 0, 1), IMG_ERROR_FILE_OPEN);
    EXPECT_EQ(lead.GetLastErrorText(), named);
    EXPECT_EQ(lead.GetFileInfo(path), IMG_ERROR_FILE_OPEN);
    EXPECT_EQ(lead.GetLastErrorText(), named);
    EXPECT_EQ(lead.GetBitmapWidth(), 4);
    unlink(path);
}
