// The image capability record: engine record, format flags, counts, depths, sizes, profile.
#include "ImageRecordBytes.h"

#include "imagephone/ImagePhoneInfo.h"

#include "vxext/PhoneSpecList.h"
#include "vxtest/PhoneSandbox.h"

#include <gtest/gtest.h>

namespace {

// Fills CImagePhoneInfo from its three sources, an engine record, a CPhoneSpec and the saved
// profile, and checks the stored fields and the answers worked out from them. Engine records are
// built with ImageRecordBytes at fixed offsets, handed to FillByCommEng and compared field by
// field. The constructor also loads whatever the profile holds, so the fixture makes a new sandbox
// before a test builds its first info object and removes it afterwards. Values such as 200 x 200
// and a depth of 24 are what a new object holds when no profile was saved.
class ImagePhoneInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vximginfo");
        CPhoneInfoBase::SetProfileProgram("ImagePhoneInfoTest");
    }
    void TearDown() override { vxtest::RemovePhoneSandbox(m_root); }
    std::string m_root;
};

// The engine's bits and the ImageFormats bits are numbered differently: engine 2 becomes 4, engine
// 4 becomes 2, while 1, 8 and 16 keep their value. Engine 32 also gives 4 and sets Animation.
struct FormatCase {
    int flags;             // engine format flags at 1480
    int imageFormats;      // expected ImageFormats
    int bitsPixelImage;    // expected, with a 12-bit screen and a previous 24
    int animation;
};

// Deriving from the fixture gives the parameterised rows the same sandbox and profile name as the
// plain tests.
class ImageFormatFlagsTest : public ImagePhoneInfoTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ImageFormatFlagsTest, FlagsGiveFormatsDepthAndAnimation)
{
    const FormatCase c = GetParam();
    CImagePhoneInfo info(0);
    // Record() points into the temporary ImageRecordBytes, which lives until the end of this full
    // expression. Keeping the pointer for a later statement would leave it dangling.
    ASSERT_EQ(info.FillByCommEng(ImageRecordBytes().Int(48, 12).Int(1480, c.flags).Record()), 1);
    EXPECT_EQ(info.ImageFormats, c.imageFormats);
    EXPECT_EQ(info.BitsPixelImage, c.bitsPixelImage);
    EXPECT_EQ(info.Animation, c.animation);
    EXPECT_EQ(info.BitsPixelDisplay, 12);
}

// When several flags are set, the depth comes from the last format that applies. For 1 | 16 raw
// first gives the screen's 12, then 16 turns it into 24; for 63 the result is 24 as well, and the
// formats add up to 1 + 4 + 2 + 8 + 16 = 31.
INSTANTIATE_TEST_SUITE_P(Flags, ImageFormatFlagsTest,
                         ::testing::Values(FormatCase{0, 0, 24, 0},     // no flag: depth kept
                                           FormatCase{1, 1, 12, 0},     // raw: the screen's depth
                                           FormatCase{2, 4, 8, 0},      // GIF
                                           FormatCase{32, 4, 8, 1},     // animated GIF alone
                                           FormatCase{4, 2, 24, 0},     // BMP
                                           FormatCase{8, 8, 24, 0},     // PNG
                                           FormatCase{1 | 16, 17, 24, 0},
                                           FormatCase{1 | 2, 5, 8, 0},  // GIF after raw wins
                                           FormatCase{2 | 4, 6, 24, 0}, // BMP last wins
                                           FormatCase{63, 31, 24, 1}));

TEST_F(ImagePhoneInfoTest, EngineRecordFieldsLandInPlace)
{
    CImagePhoneInfo info(0);
    ImageRecordBytes rec;
    rec.Ints(36, {1, 0, 1})             // erase, get, set
        .Ints(48, {16, 176, 220, 2})    // depth, width, height, palette entries
        .Rgb(0, 0x11, 0x22, 0x33)
        .Rgb(1, 0xFF, 0x00, 0x80)
        .Rgb(2, 0x44, 0x44, 0x44)       // beyond the count: not copied
        .Ints(832, {20, 2})
        .Ints(840, {-1, 120, 160, 1, 1, 7, 96, 96, 0, 2})
        .Int(860, 5)                    // area 2's AreaNo lies at 860 (20 bytes per area)
        .Ints(1484, {32, 102400, 640, 480});
    ASSERT_EQ(info.FillByCommEng(rec.Record()), 1);
    EXPECT_EQ(info.CanErase, 1);
    EXPECT_EQ(info.CanGet, 0);
    EXPECT_EQ(info.CanSet, 1);
    EXPECT_EQ(info.BitsPixelDisplay, 16);
    EXPECT_EQ(info.DispWidth, 176);
    EXPECT_EQ(info.DispHeight, 220);
    EXPECT_EQ(info.NumPalEntries, 2);
    EXPECT_EQ(info.UserPalette[0], 0x332211);
    EXPECT_EQ(info.UserPalette[1], 0x8000FF);
    // The record holds 0x44 bytes for this entry, but the count of 2 stops the copy before it.
    EXPECT_EQ(info.UserPalette[2], 0);
    EXPECT_EQ(info.MaxImages, 20);
    EXPECT_EQ(info.NumImageAreas, 2);
    EXPECT_EQ(info.ImageAreas[0].AreaNo, -1);
    EXPECT_EQ(info.ImageAreas[0].RecomWidth, 120);
    EXPECT_EQ(info.ImageAreas[0].RecomHeight, 160);
    EXPECT_EQ(info.ImageAreas[0].Animation, 1);
    EXPECT_EQ(info.ImageAreas[0].Purpose, 1);
    EXPECT_EQ(info.ImageAreas[1].AreaNo, 5);
    EXPECT_EQ(info.ImageAreas[1].Purpose, 2);
    EXPECT_EQ(info.MaxFileNameLen, 32);
    EXPECT_EQ(info.MaxFileSize, 102400);
    EXPECT_EQ(info.MaxWidth, 640);
    EXPECT_EQ(info.MaxHeight, 480);
}

// Counts from outside index the palette and area arrays: they are clamped first.
TEST_F(ImagePhoneInfoTest, EngineCountsAreClampedToTheArrays)
{
    struct Case {
        int palEntries, areas, wantPal, wantAreas;
    } cases[] = {{1000, 99, 256, 32}, {-5, -1, 0, 0}, {256, 32, 256, 32}, {16, 2, 16, 2}};
    for (const Case& c : cases) {
        CImagePhoneInfo info(0);
        ImageRecordBytes rec;
        // Fills the last slot of both arrays. Palette entry 255 takes bytes 829 to 831, right
        // before the image count at 832, and area 31 takes 1460 to 1479, right before the flags at
        // 1480.
        rec.Int(60, c.palEntries).Int(836, c.areas).Rgb(255, 1, 2, 3).Ints(840 + 31 * 20, {9, 8, 7, 6, 5});
        ASSERT_EQ(info.FillByCommEng(rec.Record()), 1);
        EXPECT_EQ(info.NumPalEntries, c.wantPal) << c.palEntries;
        EXPECT_EQ(info.NumImageAreas, c.wantAreas) << c.areas;
        // The last entry is copied only if the clamped count reaches it, so the rows with smaller
        // counts skip this check.
        if (c.wantPal == 256) {
            EXPECT_EQ(info.UserPalette[255], 0x030201);
        }
        if (c.wantAreas == 32) {
            EXPECT_EQ(info.ImageAreas[31].Purpose, 5);
        }
    }
}

TEST_F(ImagePhoneInfoTest, ShortRecordKeepsTheFieldsBeyondIt)
{
    CImagePhoneInfo info(0);
    // 64 bytes end right after the palette count at 60, so the areas, the format flags and the
    // maximum sizes lie outside the record.
    ImageRecordBytes rec(64);
    rec.Ints(36, {0, 0, 1}).Ints(48, {1, 96, 64, 0});
    ASSERT_EQ(info.FillByCommEng(rec.Record()), 1);
    EXPECT_EQ(info.CanSet, 1);
    EXPECT_EQ(info.DispWidth, 96);
    // From here on the values are the constructor's own, because the record is too short to
    // replace them.
    EXPECT_EQ(info.MaxWidth, 200);
    EXPECT_EQ(info.NumImageAreas, 1);
    EXPECT_EQ(info.BitsPixelImage, 24);
}

TEST_F(ImagePhoneInfoTest, UsableDepthByPaletteAndDepths)
{
    // The result starts as the smaller of the two depths, and 16/8 without a palette gives 8. A
    // palette of 1 to 128 entries lowers it to one bit more than its indexes need: 5 to 8 entries
    // give 4 and 9 to 16 give 5. With 129 entries or none the palette sets no limit.
    struct Case {
        int display, image, palEntries, want;
    } cases[] = {
        {8, 8, 16, 5},  {8, 8, 256, 8},   {24, 24, 1, 1},  {24, 24, 2, 2},  {24, 24, 3, 3},
        {24, 24, 4, 3}, {24, 24, 5, 4},   {24, 24, 8, 4},  {24, 24, 9, 5},  {24, 24, 32, 6},
        {24, 24, 64, 7}, {24, 24, 128, 8}, {24, 24, 129, 24}, {24, 24, 0, 24}, {16, 8, 0, 8},
        {1, 24, 0, 1},
    };
    for (const Case& c : cases) {
        CImagePhoneInfo info(0);
        info.BitsPixelDisplay = c.display;
        info.BitsPixelImage = c.image;
        info.NumPalEntries = c.palEntries;
        EXPECT_EQ(info.GetUsableDepth(), c.want) << c.display << "/" << c.image << "/" << c.palEntries;
    }
}

TEST_F(ImagePhoneInfoTest, DisplaySizeFitsAndDefaults)
{
    CImagePhoneInfo info(0);
    int w = 0, h = 0;
    info.GetDisplaySize(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 200);

    // One zero is enough to drop the pair: although the height is 160, both values now come from
    // MaxWidth and MaxHeight.
    info.DispWidth = 0;
    info.DispHeight = 160;
    info.MaxWidth = 640;
    info.MaxHeight = 480;
    info.GetDisplaySize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    info.DispWidth = 120;
    info.GetDisplaySize(w, h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 160);
    EXPECT_TRUE(info.FitsSize(120, 160));
    // The limits are inclusive and follow the display size, not the larger 640 x 480 maximum.
    EXPECT_FALSE(info.FitsSize(121, 160));
    EXPECT_FALSE(info.FitsSize(120, 161));

    // The smaller depth decides, so 8 fits and 9 does not, although the screen has 16.
    info.BitsPixelDisplay = 16;
    info.BitsPixelImage = 8;
    EXPECT_TRUE(info.FitsDepth(8));
    EXPECT_FALSE(info.FitsDepth(9));
}

TEST_F(ImagePhoneInfoTest, ModelListEntryFillsFormatsDepthsAndSize)
{
    // The list's format bits move up by one, so 15 becomes 30, and bit 2 also sets Animation. Only
    // the low four bits count: 16 alone is treated like 0 and leaves the object unfilled.
    struct Case {
        int specFormats, wantFormats, wantAnimation;
        bool filled;
    } cases[] = {{1, 2, 0, true}, {2, 4, 1, true}, {3, 6, 1, true}, {4, 8, 0, true},
                 {8, 16, 0, true}, {15, 30, 1, true}, {0, 0, 0, false}, {16, 0, 0, false}};
    for (const Case& c : cases) {
        CImagePhoneInfo info(3);
        info.CanGet = 1;  // cleared by the defaults
        CPhoneSpec spec;
        spec.imageFormats = c.specFormats;
        spec.screenDepth = 16;
        spec.imageDepth = 12;
        spec.width = 128;
        spec.height = 160;
        EXPECT_EQ(info.FillBySpec(&spec), c.filled) << c.specFormats;
        // The defaults are restored even when the fill is refused, so this holds for the rows
        // returning false too.
        EXPECT_EQ(info.CanGet, 0);
        EXPECT_EQ(info.ImageFormats, c.wantFormats) << c.specFormats;
        EXPECT_EQ(info.Animation, c.wantAnimation) << c.specFormats;
        if (c.filled) {
            EXPECT_EQ(info.CanSet, 1);
            EXPECT_EQ(info.BitsPixelDisplay, 16);
            EXPECT_EQ(info.BitsPixelImage, 12);
            // The list has a single size, which serves both as display size and as maximum.
            EXPECT_EQ(info.DispWidth, 128);
            EXPECT_EQ(info.MaxWidth, 128);
            EXPECT_EQ(info.DispHeight, 160);
            EXPECT_EQ(info.MaxHeight, 160);
        } else {
            EXPECT_EQ(info.CanSet, 0);
            // The spec says 128, but without a known format none of its sizes is taken over.
            EXPECT_EQ(info.DispWidth, 200);
        }
    }
    CImagePhoneInfo info(3);
    EXPECT_FALSE(info.FillBySpec(nullptr));
}

TEST_F(ImagePhoneInfoTest, ProfileKeepsEveryFieldUnderItsName)
{
    {
        // The inner scope ends this object before the file is read and a second object is built.
        CImagePhoneInfo info(0);
        info.CanSet = 1;
        info.ImageFormats = 17;
        info.NumPalEntries = 16;
        info.UserPalette[15] = 0xFFFFFF;
        info.DispWidth = 120;
        info.NumImageAreas = 2;
        // Index 1 is saved under the name ImgArea2, since the profile names count areas from 1.
        info.ImageAreas[1] = {5, 96, 96, 1, 7};
        info.MaxFileSize = 30720;
        info.SaveProfileSettings();
        // The INI file is read directly below, so the saved values have to be on disk by now.
        ASSERT_TRUE(info.FlushProfile());
    }
    CIniFile ini;
    ASSERT_TRUE(ini.Load(CPhoneInfoBase::ProfilePath()));
    bool sawArea = false;
    // Searches all sections, so the test does not depend on how the section is named. The default
    // of -1 keeps a missing key from matching.
    for (const std::string& section : ini.Sections())
        if (ini.GetInt(section, "ImgArea2\\Purpose", -1) == 7 && ini.GetInt(section, "ImgArea2\\AreaNo", -1) == 5)
            sawArea = true;
    EXPECT_TRUE(sawArea);

    // Nothing is filled here: the constructor alone must bring the values back.
    CImagePhoneInfo info(0);
    EXPECT_EQ(info.CanSet, 1);
    EXPECT_EQ(info.ImageFormats, 17);
    EXPECT_EQ(info.NumPalEntries, 16);
    EXPECT_EQ(info.UserPalette[15], 0xFFFFFF);
    EXPECT_EQ(info.DispWidth, 120);
    EXPECT_EQ(info.NumImageAreas, 2);
    EXPECT_EQ(info.ImageAreas[1].RecomWidth, 96);
    EXPECT_EQ(info.ImageAreas[1].Animation, 1);
    EXPECT_EQ(info.ImageAreas[1].Purpose, 7);
    EXPECT_EQ(info.MaxFileSize, 30720);
}

TEST_F(ImagePhoneInfoTest, ProfileCountsAreClampedToTheArrays)
{
    {
        CImagePhoneInfo info(0);
        // Only the counts exceed the arrays; no entry beyond them is touched. The check covers the
        // whole round trip and does not tell whether saving or loading clamps.
        info.NumPalEntries = 999;
        info.NumImageAreas = 40;
        info.SaveProfileSettings();
        ASSERT_TRUE(info.FlushProfile());
    }
    CImagePhoneInfo info(0);
    EXPECT_EQ(info.NumPalEntries, 256);
    EXPECT_EQ(info.NumImageAreas, 32);
}

// Needs no sandbox, because PurposeText is called without an object. The unknown code -1 gives the
// same text as 4.
TEST(ImagePhonePurpose, NamesByCode)
{
    const std::pair<int, const char*> cases[] = {{0, "WelcomeScreen"}, {1, "Wallpaper"}, {2, "Screen Saver"},
                                                 {3, "Data Folder"},   {4, "Image Folder"}, {5, "Calling"},
                                                 {6, "Sending"},       {7, "Receiving Mail"}, {8, "Sending Mail"},
                                                 {-1, "Image Folder"}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(CImagePhoneInfo::PurposeText(code), name) << code;
}

} // namespace
