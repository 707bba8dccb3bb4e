// Writing an image to the phone without windows: the format choice and its depth rule, the
// engine codes, the names sent, the raw screen bytes and the engine's record.
#include "imagephone/ImagePhone.h"
#include "imagephone/ImageWrite.h"

#include "imaging/Lead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The rows pin the depth rule of each format for a quality of 40. GIF caps the depth at 8, so 24
// becomes 8 and 4 stays. BMP rounds up, so 2 becomes 4 and 17 becomes 24. JPEG goes to 24 from
// either input. PNG rounds 3 up to 4 and ends with quality 0. A refused code leaves the depth
// alone and ends with 25, not the 40 passed in.
TEST(ImageWrite, FormatChoiceAndDepthRule)
{
    struct Row {
        int code, depthIn;
        bool ok;
        int depthOut;
        const char* ext;
        int quality;  // quality given is 40
    };
    const Row rows[] = {
        {FILE_GIF, 24, true, 8, ".gif", 40},  {FILE_GIF, 4, true, 4, ".gif", 40},
        {FILE_BMP, 1, true, 1, ".bmp", 40},   {FILE_BMP, 2, true, 4, ".bmp", 40},
        {FILE_BMP, 4, true, 4, ".bmp", 40},   {FILE_BMP, 5, true, 8, ".bmp", 40},
        {FILE_BMP, 8, true, 8, ".bmp", 40},   {FILE_BMP, 12, true, 16, ".bmp", 40},
        {FILE_BMP, 16, true, 16, ".bmp", 40}, {FILE_BMP, 17, true, 24, ".bmp", 40},
        {FILE_PNG, 3, true, 4, ".png", 0},    {FILE_PNG, 24, true, 24, ".png", 0},
        {FILE_JPEG, 8, true, 24, ".jpg", 40}, {FILE_JPEG_ALT, 4, true, 24, ".jpg", 40},
        {FILE_PCX, 8, false, 8, ".png", 25},  {0, 8, false, 8, ".png", 25},
    };
    for (const Row& r : rows) {
        ImageWriteFormat f;
        f.bitsPixel = r.depthIn;
        EXPECT_EQ(ApplyWriteFormatChoice(f, r.code, 40, 0, 0), r.ok) << r.code << "/" << r.depthIn;
        EXPECT_EQ(f.bitsPixel, r.depthOut) << r.code << "/" << r.depthIn;
        EXPECT_EQ(f.extension, r.ext) << r.code;
        EXPECT_EQ(f.quality, r.quality) << r.code;
    }
}

// The frame count matters for GIF: one frame gives 2, two give 32. FILE_JPEG_ALT gives 0 here
// although the format choice accepts it.
TEST(ImageWrite, EngineCodes)
{
    const struct {
        int code, frames, engine;
    } rows[] = {{FILE_GIF, 1, 2}, {FILE_GIF, 2, 32}, {FILE_BMP, 1, 4}, {FILE_JPEG, 1, 16}, {FILE_PNG, 3, 8},
                {FILE_JPEG_ALT, 1, 0}, {FILE_PCX, 1, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(EngineImageFormat(r.code, r.frames), r.engine) << r.code << "/" << r.frames;
}

// An extension of three or four characters is dropped, one of five stays, and a leading dot starts
// no extension. Letters become lower case, and a blank or & becomes an underscore, while an inner
// dot stays. Two UTF-8 characters of three bytes each give two underscores, so the replacement is
// per character, not per byte. Without any name the fallback keeps its capital.
TEST(ImageWrite, NamesSentToThePhone)
{
    const std::string long70(70, 'A');
    const struct {
        bool doc;
        const char* display;
        const char* current;
        std::string name;
    } rows[] = {
        {true, "photo.bmp", "", "photo"},
        {true, "Photo.JPEG", "", "photo"},           // four characters after the dot
        {true, "archive.tar.xyzab", "", "archive.tar.xyzab"},
        {true, "Velantrix", "Wizard.png", "wizard"},  // the Easy Wizard's new document
        {true, "Velantrix", "", "velantrix"},
        {true, ".hidden", "", ".hidden"},
        {false, "", "Summer.gif", "summer"},
        {false, "", "", "Velantrix"},
        {true, "\xe5\x86\x99\xe7\x9c\x9f.png", "", "__"},
        {true, "a b&c.png", "", "a_b_c"},
        {true, long70.c_str(), "", std::string(63, 'a')},
    };
    for (const auto& r : rows) {
        const std::string name = PhoneImageName(r.doc, r.display, r.current);
        EXPECT_EQ(name, r.name) << r.display << "/" << r.current;
        EXPECT_LE(name.size(), 63u);
    }
}

// Screen 4 x 3 around a 2 x 1 image (black, white): rows from the top, image centred.
TEST(ImageWrite, RawScreenBytes)
{
    // The left margin is (4 - 2) / 2 = 1 and the top margin (3 - 1) / 2 = 1, so the image lands in
    // the middle row at columns 1 and 2. Monochrome takes one byte per pixel, 1 for black and 0
    // for white, and the margin counts as white.
    CLeadBitmap image(2, 1);
    image.SetPixel(0, 0, RGB(0, 0, 0));
    image.SetPixel(1, 0, RGB(255, 255, 255));
    const std::vector<uint8_t> mono = RawScreenData(image, 4, 3, true);
    const std::vector<uint8_t> wantMono = {0, 0, 0, 0, /**/ 0, 1, 0, 0, /**/ 0, 0, 0, 0};
    EXPECT_EQ(mono, wantMono);

    // In colour a pixel takes three bytes in the order red, green, blue, and the margin is 255 in
    // all three.
    CLeadBitmap colour(1, 1);
    colour.SetPixel(0, 0, RGB(10, 20, 30));
    const std::vector<uint8_t> rgb = RawScreenData(colour, 3, 1, false);
    const std::vector<uint8_t> wantRgb = {255, 255, 255, 10, 20, 30, 255, 255, 255};
    EXPECT_EQ(rgb, wantRgb);

    // An image larger than the screen is cut to it.
    CLeadBitmap big(5, 1, 24, RGB(0, 0, 0));
    // Marks the middle column, so the expected 1, 0, 1 shows a cut on both sides: (5 - 3) / 2 = 1
    // column each. A cut from the right alone would give 1, 1, 0.
    big.SetPixel(2, 0, RGB(255, 255, 255));
    EXPECT_EQ(RawScreenData(big, 3, 1, true), (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_TRUE(RawScreenData(image, 0, 3, true).empty());
    // The pixel count of 2^60 is 0 in 32-bit arithmetic, so a narrow product would miss that the
    // size is impossible.
    EXPECT_TRUE(RawScreenData(image, 1 << 30, 1 << 30, false).empty());
}

TEST(ImageWrite, RecordFieldsAtTheirOffsets)
{
    ImagePhoneRecord rec;
    // Filled with a value other than zero first, so a byte the call does not write shows up in the
    // checks below.
    std::memset(&rec, 0xEE, sizeof rec);
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
    FillImagePhoneRecord(rec, 3, std::string(80, 'n'), 32, data);
    // Reading by byte offset checks the layout itself. The copies go through memcpy because a
    // pointer at offset 76 need not be aligned.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&rec);
    int32_t v;
    std::memcpy(&v, bytes + 0, 4);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 4)), std::string(63, 'n'));
    EXPECT_EQ(bytes[4 + 63], 0);
    std::memcpy(&v, bytes + 68, 4);
    EXPECT_EQ(v, 32);
    std::memcpy(&v, bytes + 72, 4);
    EXPECT_EQ(v, 5);
    // The record holds the address of the caller's bytes, not a copy, so the vector must live as
    // long as the record is used.
    const uint8_t* p;
    std::memcpy(&p, bytes + 76, sizeof p);
    EXPECT_EQ(p, data.data());
    for (size_t i = 84; i < 277; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

class FlaggedImageInfo : public CImagePhoneInfo {
public:
    FlaggedImageInfo(int flags) : CImagePhoneInfo(0) { m_nFileFlags = flags; }
};

// With flags 0 the document depth can lower the image depth of 16 (4 gives 4) but not raise it (24
// gives 16). Format 1 alone ignores the document depth. With flags 2 the loaded depth counts, 8
// here, and a loaded depth of 0 falls back to the 16 of the image. Two frames leave only format
// bit 4 and a depth of 8.
TEST(ImageWrite, PrepareWriteFormat)
{
    struct Row {
        const char* name;
        int fileFlags;
        int formats;
        int imageBits, displayBits;
        int frames, loadedBits, docDepth;
        int wantFormats, wantDepth;
    };
    const Row rows[] = {
        {"file_phone_doc_deeper", 0, 8 | 16, 16, 16, 1, 8, 24, 8 | 16, 16},
        {"file_phone_doc_shallow", 0, 8 | 16, 16, 16, 1, 8, 4, 8 | 16, 4},
        {"raw_only", 0, 1, 16, 16, 1, 8, 4, 1, 16},
        {"named_files_loaded_depth", 2, 8, 24, 24, 1, 8, 24, 8, 8},
        {"named_files_unloaded", 2, 8, 16, 16, 1, 0, 24, 8, 16},
        {"animation_gif_only", 0, 4 | 8, 16, 16, 2, 8, 24, 4, 8},
    };
    for (const Row& r : rows) {
        FlaggedImageInfo info(r.fileFlags);
        info.ImageFormats = r.formats;
        info.BitsPixelImage = r.imageBits;
        info.BitsPixelDisplay = r.displayBits;
        info.NumPalEntries = 0;
        ImageWriteFormat f;
        // A value the call has to overwrite; on a field that was already 0 the check for 0 would
        // prove nothing.
        f.formatCode = 75;
        CImagePhone::PrepareWriteFormat(info, r.frames, r.loadedBits, f, r.docDepth);
        EXPECT_EQ(f.formatCode, 0) << r.name;
        EXPECT_EQ(f.formats, r.wantFormats) << r.name;
        EXPECT_EQ(f.bitsPixel, r.wantDepth) << r.name;
        EXPECT_EQ(f.quality, 25) << r.name;
    }
}

}  // namespace

namespace {

// Colour reduction for a phone with an 8-bit screen and 16 palette entries: asked for 4
// bits, every colour that remains is one of the phone's.
TEST(ImageReduce, FourBitsOnAPalettePhoneKeepThePhoneColours)
{
    CImagePhoneInfo info(0);
    info.BitsPixelDisplay = 8;
    info.BitsPixelImage = 8;
    info.NumPalEntries = 16;
    std::set<COLORREF> palette;
    for (int i = 0; i < 16; ++i) {
        info.UserPalette[i] = int(RGB(i * 17, 255 - i * 13, (i * 71) & 0xFF));
        palette.insert(COLORREF(info.UserPalette[i]));
    }
    CMyLead lead;
    for (int f = 0; f < 2; ++f) {
        CLeadBitmap bmp(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                bmp.SetPixel(x, y, RGB(x * 6, y * 8 + f * 10, (x * y) & 0xFF));
        // Delays of 100 and 101 tell the frames apart, so the check at the end catches a lost or
        // swapped delay.
        ASSERT_EQ(lead.InsertBitmapListItem(-1, bmp, 100 + f), IMG_SUCCESS);
    }
    ASSERT_TRUE(CImagePhone::ReduceColorsFor(info, lead, true, 4));
    ASSERT_EQ(lead.GetBitmapListCount(), 2);
    for (int f = 0; f < 2; ++f) {
        const CLeadBitmap* frame = lead.BitmapListItem(f);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Bits(), 4);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_TRUE(palette.count(frame->GetPixel(x, y))) << f << " " << x << "," << y;
        EXPECT_EQ(lead.GetBitmapListItemDelay(f), 100 + f);
    }
}

// Three 1 x 1 images on a screen of 8000 x 8000: 192,000,000 pixels once each frame is a
// picture of its own, beyond what all frames together may hold. Every way of reducing them
// for a phone is refused with the limit in the control's reason, and no frame changes.
TEST(ImageReduce, FramesTooLargeTogetherAreRefusedWithTheLimit)
{
    const unsigned char head[] = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x1F, 0x40, 0x1F, 0x80, 0, 0, 255, 255, 255, 0, 0, 0};
    const unsigned char image[] = {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
    std::vector<uint8_t> gif(head, head + sizeof head);
    for (int i = 0; i < 3; ++i)
        gif.insert(gif.end(), image, image + sizeof image);
    gif.push_back(';');
    struct Row {
        const char* name;
        int display, image, palette, depth;
        bool dither;
    };
    const Row rows[] = {
        {"fixed palette below 4 bits", 8, 8, 0, 2, false},
        {"the phone's palette", 8, 8, 16, 8, true},
        {"4096 colours frame by frame", 12, 12, 0, 12, true},
        {"through a 16-bit screen", 16, 16, 0, 4, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CImagePhoneInfo info(0);
        info.BitsPixelDisplay = r.display;
        info.BitsPixelImage = r.image;
        info.NumPalEntries = r.palette;
        for (int i = 0; i < r.palette; ++i)
            info.UserPalette[i] = int(RGB(i * 16, i * 8, 255 - i * 16));
        CMyLead lead;
        // Loading has to succeed, since the limit is met only in the reduction. Two frames would
        // make 128,000,000 pixels and still fit below 134,217,728; the third takes the total over
        // it.
        ASSERT_EQ(lead.LoadMemory(gif, 0, 1, 0), IMG_SUCCESS);
        EXPECT_FALSE(CImagePhone::ReduceColorsFor(info, lead, r.dither, r.depth));
        EXPECT_NE(lead.GetLastErrorText().find("3 frames make 192,000,000 pixels, and all frames together may hold "
                                               "at most 134,217,728"),
                  std::string::npos)
            << lead.GetLastErrorText();
        // A frame with pixels of its own would mean that the refused reduction had already begun
        // to expand the list.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(lead.GetBitmapList().OwnsPixels(size_t(i))) << i;
    }
}

}  // namespace
