// Valid files built byte by byte, in the variants our writers never produce.
#include "TestImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testimg::Bytes;
using testimg::Put16;
using testimg::Put32;

// Bitmap file: header of the given size (12 or 40 and more), optional masks or palette,
// then the data; offBits points at the data.
Bytes Bmp(int w, int h, int bits, uint32_t compression, const Bytes& extra, const Bytes& data, uint32_t headerSize = 40)
{
    Bytes b = {'B', 'M'};
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 14 + headerSize + uint32_t(extra.size()));
    Put32(b, headerSize);
    if (headerSize == 12) {
        Put16(b, unsigned(w));
        Put16(b, unsigned(h));
        Put16(b, 1);
        Put16(b, unsigned(bits));
    } else {
        Put32(b, uint32_t(w));
        Put32(b, uint32_t(h));
        Put16(b, 1);
        Put16(b, unsigned(bits));
        Put32(b, compression);
        for (uint32_t i = 20; i < headerSize; i += 4)
            Put32(b, 0);
    }
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Two-entry palette: black, then red.
const Bytes kPal2 = {0, 0, 0, 0, 0, 0, 255, 0};
// Sixteen entries: entry i is grey i * 17.
Bytes Pal16()
{
    Bytes p;
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k)
            p.push_back(k < 3 ? uint8_t(i * 17) : 0);
    return p;
}

Bytes Pcx(int w, int h, int bpp, int planes, int bytesPerLine, const Bytes& data, const Bytes& ega = {})
{
    Bytes b(128, 0);
    b[0] = 0x0A; b[1] = 5; b[2] = 1; b[3] = uint8_t(bpp);
    b[8] = uint8_t(w - 1); b[10] = uint8_t(h - 1);
    std::copy(ega.begin(), ega.end(), b.begin() + 16);
    b[65] = uint8_t(planes);
    b[66] = uint8_t(bytesPerLine);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

struct ReaderCase {
    const char* name;
    std::function<Bytes()> make;
    int format, bits, width, height;
    // Expected pixels, rows from the top.
    std::vector<COLORREF> pixels;
};

const COLORREF K = RGB(0, 0, 0), R = RGB(255, 0, 0), W = RGB(255, 255, 255);

const ReaderCase kReaderCases[] = {
    {"bmp_rle8", [] {
         // Bottom row: 3 x index 1, end of line; top row: absolute 1 0 1, end of bitmap.
         return Bmp(3, 2, 8, 1, kPal2, {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1});
     }, FILE_BMP, 8, 3, 2, {R, K, R, R, R, R}},
    {"bmp_rle8_delta", [] {
         // Skip one pixel and one row with a delta; skipped pixels take index 0.
         return Bmp(2, 2, 8, 1, kPal2, {0, 2, 1, 1, 1, 1, 0, 1});
     }, FILE_BMP, 8, 2, 2, {K, R, K, K}},
    {"bmp_rle4", [] {
         // Index 15 and 0 alternating for 3 pixels on the bottom row; the top row empty.
         Bytes data = {3, 0xF0, 0, 0, 0, 1};
         return Bmp(3, 2, 4, 2, Pal16(), data);
     }, FILE_BMP, 4, 3, 2, {K, K, K, W, K, W}},
    {"bmp_565_bitfields", [] {
         Bytes masks;
         Put32(masks, 0xF800);
         Put32(masks, 0x07E0);
         Put32(masks, 0x001F);
         return Bmp(2, 1, 16, 3, masks, {0x00, 0xF8, 0xE0, 0x07});  // red, green
     }, FILE_BMP, 16, 2, 1, {R, RGB(0, 255, 0)}},
    {"bmp_555", [] { return Bmp(1, 1, 16, 0, {}, {0x10, 0x42, 0, 0}); },  // r=g=b=16
     FILE_BMP, 16, 1, 1, {RGB(132, 132, 132)}},
    {"bmp_core_header", [] {
         return Bmp(2, 1, 24, 0, {}, {255, 0, 0, 0, 0, 255, 0, 0}, 12);  // blue, red
     }, FILE_BMP, 24, 2, 1, {RGB(0, 0, 255), R}},
    {"bmp_core_palette", [] {
         return Bmp(2, 1, 1, 0, {0, 0, 0, 0, 0, 255}, {0x40, 0, 0, 0}, 12);
     }, FILE_BMP, 1, 2, 1, {K, R}},
    {"bmp_top_down", [] {
         Bytes rows = {0, 0, 255, 0, 0, 0, 0, 0};  // first row red, then black
         return Bmp(1, -2, 24, 0, {}, rows);
     }, FILE_BMP, 24, 1, 2, {R, K}},
    {"bmp_32_alpha_v4", [] {
         // V4 header with an alpha mask: white at half alpha over white stays white, red at
         // zero alpha becomes white.
         Bytes b = Bmp(2, 1, 32, 3, {}, {255, 255, 255, 128, 0, 0, 255, 0}, 108);
         const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         for (int i = 0; i < 4; ++i)
             for (int k = 0; k < 4; ++k)
                 b[14 + 40 + i * 4 + k] = uint8_t(masks[i] >> (8 * k));
         return b;
     }, FILE_BMP, 24, 2, 1, {W, W}},
    {"bmp_32_unused_byte", [] { return Bmp(1, 1, 32, 0, {}, {0, 0, 255, 0}); }, FILE_BMP, 24, 1, 1, {R}},
    {"bmp_short_palette", [] {
         // Two colours used of an 8-bit palette that lists only two entries.
         Bytes b = Bmp(2, 1, 8, 0, kPal2, {1, 0, 0, 0});
         b[14 + 32] = 2;  // colours used
         return b;
     }, FILE_BMP, 8, 2, 1, {R, K}},
    {"pcx_mono", [] { return Pcx(3, 1, 1, 1, 2, {0xA0, 0x00}); }, FILE_PCX, 1, 3, 1, {W, K, W}},
    {"pcx_ega", [] {
         Bytes ega(48, 0);
         ega[3 * 3] = 255;  // entry 3 is red
         // Pixel 0 index 3 (planes 0 and 1 set), pixel 1 index 0.
         return Pcx(2, 1, 1, 4, 2, {0x80, 0, 0x80, 0, 0, 0, 0, 0}, ega);
     }, FILE_PCX, 4, 2, 1, {R, K}},
    {"pcx_8bit_palette", [] {
         Bytes data = {0xC2, 5};  // run of two index-5 pixels
         data.push_back(0x0C);
         for (int i = 0; i < 256; ++i)
             for (int k = 0; k < 3; ++k)
                 data.push_back(i == 5 && k == 1 ? 255 : 0);
         return Pcx(2, 1, 8, 1, 2, data);
     }, FILE_PCX, 8, 2, 1, {RGB(0, 255, 0), RGB(0, 255, 0)}},
    {"pcx_run_across_lines", [] {
         // Red 255 escaped as a run of one, then one run of zeros across the line end.
         return Pcx(1, 2, 8, 3, 1, {0xC1, 0xFF, 0xC5, 0x00});
     }, FILE_PCX, 24, 1, 2, {R, K}},
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class HandMade : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(HandMade, ReadsPixelsAndDepth)
{
    const ReaderCase& c = GetParam();
    const Bytes bytes = c.make();
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    ASSERT_EQ(lead.LoadMemory(bytes, 0, 1, 0), 0) << lead.GetLastErrorText();
    EXPECT_EQ(lead.GetInfoFormat(), c.format);
    EXPECT_EQ(lead.GetInfoBits(), c.bits);
    ASSERT_EQ(lead.GetBitmapWidth(), c.width);
    ASSERT_EQ(lead.GetBitmapHeight(), c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(lead.GetPixel(x, y), c.pixels[size_t(y * c.width + x)]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Files, HandMade, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files of another writer: Pillow's PCX variants and an animated GIF with its timing.
TEST(OtherWriters, PillowFiles)
{
    ASSERT_TRUE(testimg::HavePillow());
    testimg::TempDir dir;
    const std::string script =
        "from PIL import Image\n"
        "im = Image.new('RGB', (5, 3), (10, 20, 30)); im.putpixel((4, 2), (200, 100, 0))\n"
        "im.save('" + dir.File("rgb.pcx") + "')\n"
        "im.convert('P', palette=Image.ADAPTIVE).save('" + dir.File("p.pcx") + "')\n"
        "im.convert('1').save('" + dir.File("mono.pcx") + "')\n"
        "f = [im.convert('P', palette=Image.ADAPTIVE), Image.new('RGB', (5, 3), (255, 255, 255)).convert('P', palette=Image.ADAPTIVE)]\n"
        "f[0].save('" + dir.File("anim.gif") + "', save_all=True, append_images=f[1:], loop=5, duration=[70, 300])\n";
    FILE* py = popen("/usr/bin/python3 -", "w");
    ASSERT_NE(py, nullptr);
    fputs(script.c_str(), py);
    ASSERT_EQ(pclose(py), 0);
    struct Case { const char* name; int bits; COLORREF corner; };
    for (Case c : {Case{"rgb.pcx", 24, RGB(200, 100, 0)}, Case{"p.pcx", 8, RGB(200, 100, 0)},
                   Case{"mono.pcx", 1, RGB(255, 255, 255)}}) {
        CMyLead lead;
        ASSERT_EQ(lead.Load(dir.File(c.name), 0, 1, 0), 0) << c.name;
        EXPECT_EQ(lead.GetInfoBits(), c.bits) << c.name;
        EXPECT_EQ(lead.GetPixel(4, 2), c.corner) << c.name;
    }
    CMyLead gif;
    ASSERT_EQ(gif.Load(dir.File("anim.gif"), 0, 1, 0), 0);
    ASSERT_EQ(gif.GetBitmapListCount(), 2);
    EXPECT_EQ(gif.GetBitmapListItemDelay(0), 70);
    EXPECT_EQ(gif.GetBitmapListItemDelay(1), 300);
    EXPECT_EQ(gif.GetAnimationLoopCount(), 5);
    EXPECT_EQ(gif.GetPixel(0, 0), RGB(10, 20, 30));
    ASSERT_EQ(gif.SetBitmapListIndex(1), 0);
    EXPECT_EQ(gif.GetPixel(0, 0), RGB(255, 255, 255));
    // Page selection: the second page alone.
    ASSERT_EQ(gif.Load(dir.File("anim.gif"), 0, 2, 1), 0);
    EXPECT_EQ(gif.GetBitmapListCount(), 1);
    EXPECT_EQ(gif.GetPixel(0, 0), RGB(255, 255, 255));
}

}  // namespace
