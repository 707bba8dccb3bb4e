// Images written at each depth a format holds and read back: by the control itself and by
// independent readers (Pillow, pngcheck), which scripts/setup installs.
#include "TestImages.h"

#include "Codecs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sstream>

namespace {

// Source images are saved through the control at the depths each format offers, loaded again and
// compared with the source, and the files are also shown to Pillow, pngcheck and gifsicle so that
// a matching error in writer and reader cannot hide. The main test is driven by a table whose rows
// state the input and what each reader must report. The separate tests cover repeated saves, the
// JPEG factor, the GIF loop count, alpha and deep channels on reading, and the mode of saved
// files. Each test works on its own control, in memory or in a temporary directory.
struct RoundTripCase {
    const char* name;
    int format;
    int bits;          // depth asked of Save
    int colours;       // distinct colours of the source (0: a gradient)
    int frames;
    int readBits;      // depth GetInfoBits reports on reading back
    bool exact;        // pixels come back unchanged
    // The pixel mode Pillow must report: "P" for palette images, "RGB" for true colour.
    const char* pilMode;
    int pilPalette;    // palette entries an independent reader sees (-1: not checked)
    const char* pngType;  // pngcheck's description (nullptr: not checked)
};

// The depth read back can differ from the one asked for: PNG at 16 bits is written as 24-bit RGB.
// An 8-bit BMP of 200 colours still shows a palette of 256 entries. The rows with several frames
// are GIF and PCX; the JPEG rows are the inexact ones.
const RoundTripCase kRoundTripCases[] = {
    {"bmp1", FILE_BMP, 1, 2, 1, 1, true, "P", 2, nullptr},
    {"bmp4", FILE_BMP, 4, 16, 1, 4, true, "P", 16, nullptr},
    {"bmp8", FILE_BMP, 8, 200, 1, 8, true, "P", 256, nullptr},
    {"bmp16", FILE_BMP, 16, 0, 1, 16, true, "RGB", -1, nullptr},
    {"bmp24", FILE_BMP, 24, 0, 1, 24, true, "RGB", -1, nullptr},
    {"png1", FILE_PNG, 1, 2, 1, 1, true, "P", 2, "1-bit palette"},
    {"png4", FILE_PNG, 4, 16, 1, 4, true, "P", 16, "4-bit palette"},
    {"png8", FILE_PNG, 8, 256, 1, 8, true, "P", 256, "8-bit palette"},
    {"png16", FILE_PNG, 16, 0, 1, 24, true, "RGB", -1, "24-bit RGB"},
    {"png24", FILE_PNG, 24, 0, 1, 24, true, "RGB", -1, "24-bit RGB"},
    {"newdoc5", FILE_NEWDOC, 24, 0, 1, 24, true, "RGB", -1, "24-bit RGB"},
    {"gif1", FILE_GIF, 1, 2, 3, 1, true, "P", -1, nullptr},
    {"gif4", FILE_GIF, 4, 16, 3, 4, true, "P", -1, nullptr},
    {"gif8", FILE_GIF, 8, 256, 3, 8, true, "P", -1, nullptr},
    {"gif8still", FILE_GIF, 8, 100, 1, 8, true, "P", -1, nullptr},
    {"jpeg10", FILE_JPEG, 24, 0, 1, 24, false, "RGB", -1, nullptr},
    {"jpeg101", FILE_JPEG_ALT, 24, 0, 1, 24, false, "RGB", -1, nullptr},
    {"pcx24", FILE_PCX, 24, 0, 3, 24, true, "RGB", -1, nullptr},
};

// Indexed by frame, so a table row may have at most three frames. GIF stores delays in hundredths
// of a second, and these multiples of 10 ms survive that exactly. They differ from each other so
// that swapped frames show.
const int kDelays[] = {100, 250, 40};

// Gives the same pixels for the same arguments: the test calls it once to write and again to get
// the expected image, without keeping the first.
CLeadBitmap Source(const RoundTripCase& c, int frame)
{
    CLeadBitmap bmp = c.colours > 0 ? testimg::Banded(37, 21, c.colours) : testimg::Gradient(37, 21);
    if (c.bits == 16) {
        // A 16-bit file holds 5 bits a channel; start from such an image.
        imaging::ReduceChannels(bmp, 16, false);
    }
    if (frame > 0) {  // frames differ by a swapped row, keeping the colours
        for (int x = 0; x < bmp.Width(); ++x) {
            const COLORREF top = bmp.GetPixel(x, 0);
            // Row 0 trades places with row 3 in frame 1 and with row 4 in frame 2. No new colour
            // appears, so a frame with 256 colours still fits its palette.
            bmp.SetPixel(x, 0, bmp.GetPixel(x, frame + 2));
            bmp.SetPixel(x, frame + 2, top);
        }
    }
    return bmp;
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, WritesAndReadsBack)
{
    const RoundTripCase& c = GetParam();
    testimg::TempDir dir;
    const std::string path = dir.File(std::string(c.name) + ".img");
    CMyLead lead;
    // Set for each format, but checked only on animated GIFs.
    lead.SetAnimationLoopCount(7);
    for (int f = 0; f < c.frames; ++f)
        ASSERT_EQ(lead.InsertBitmapListItem(-1, Source(c, f), kDelays[f]), 0);
    // PCX pages are saved one at a time: the current frame is selected, the first save starts the
    // file with 0 and the later ones append with 1. The other formats take the whole list in one
    // save.
    if (c.format == FILE_PCX) {
        for (int f = 0; f < c.frames; ++f) {
            ASSERT_EQ(lead.SetBitmapListIndex(f), 0);
            ASSERT_EQ(lead.Save(path, c.format, c.bits, 25, f == 0 ? 0 : 1), 0);
        }
    } else {
        ASSERT_EQ(lead.Save(path, c.format, c.bits, 25, 0), 0);
    }

    CMyLead back;
    // With these arguments all pages are loaded, as the list count below confirms.
    ASSERT_EQ(back.Load(path, 0, 1, 0), 0);
    // The two format codes that exist only for saving come back as the plain PNG and JPEG codes.
    EXPECT_EQ(back.GetInfoFormat(), c.format == FILE_NEWDOC ? FILE_PNG : (c.format == FILE_JPEG_ALT ? FILE_JPEG : c.format));
    EXPECT_EQ(back.GetInfoBits(), c.readBits);
    EXPECT_EQ(back.GetBitmapBits(), c.readBits);
    ASSERT_EQ(back.GetBitmapListCount(), c.frames);
    for (int f = 0; f < c.frames; ++f) {
        const CLeadBitmap got = back.GetBitmapList().Frame(size_t(f));
        const CLeadBitmap want = Source(c, f);
        // The sizes must match before the pixels are compared, since the loop below uses one index
        // for both images.
        ASSERT_EQ(got.Width(), want.Width());
        ASSERT_EQ(got.Height(), want.Height());
        if (c.exact) {
            EXPECT_EQ(got.Pixels(), want.Pixels()) << "frame " << f;
        } else {
            // JPEG is lossy, so the mean absolute difference per stored value is bounded instead:
            // under 8 levels.
            long diff = 0;
            for (size_t i = 0; i < got.Pixels().size(); ++i)
                diff += std::abs(int(got.Pixels()[i]) - int(want.Pixels()[i]));
            EXPECT_LT(double(diff) / double(got.Pixels().size()), 8.0);
        }
        if (c.format == FILE_GIF && c.frames > 1) {
            EXPECT_EQ(back.GetBitmapListItemDelay(f), kDelays[f]);
        }
    }
    if (c.format == FILE_GIF && c.frames > 1) {
        EXPECT_EQ(back.GetAnimationLoopCount(), 7);
    }

    // Independent readers.
    const char* data = testimg::DataDir();
    if (c.format != FILE_PCX) {
        ASSERT_TRUE(testimg::HavePillow());
        std::istringstream info(testimg::Capture(std::string("/usr/bin/python3 ") + data + "/pil_info.py " + path));
        std::string format, mode, durations;
        int palette = 0, frames = 0, loop = 0, w = 0, h = 0;
        // The script's fields are read by position, separated by white space; the durations form
        // one token because they are joined by commas. If the script prints nothing, mode stays
        // empty and the next check fails.
        info >> format >> mode >> palette >> frames >> loop >> durations >> w >> h;
        EXPECT_EQ(mode, c.pilMode);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 21);
        if (c.pilPalette >= 0) {
            EXPECT_EQ(palette, c.pilPalette);
        }
        if (c.format == FILE_GIF && c.frames > 1) {
            EXPECT_EQ(loop, 7);
            EXPECT_EQ(durations, "100,250,40");
        }
    }
    if (c.pngType) {
        ASSERT_TRUE(testimg::HavePngcheck());
        const std::string out = testimg::Capture("pngcheck " + path);
        // Both texts are needed: the type shows that the intended depth was written, "OK" that
        // pngcheck found the file intact.
        EXPECT_NE(out.find(c.pngType), std::string::npos) << out;
        EXPECT_NE(out.find("OK"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame that already fits the depth is written with exactly its colours, so repeated
// saves never drift.
TEST(RoundTripRepeat, RepeatedSavesKeepColours)
{
    struct { int format, bits; } cases[] = {{FILE_BMP, 4}, {FILE_BMP, 8}, {FILE_PNG, 4}, {FILE_GIF, 8}, {FILE_BMP, 16}};
    for (auto c : cases) {
        CMyLead lead;
        ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Gradient(40, 30)), 0);
        ASSERT_EQ(lead.ColorRes(c.bits, CRP_OPTIMIZEDPALETTE, 1, 0), 0);
        // The reference is taken after the reduction to the target depth; from here on no save
        // should have to change a colour.
        const CLeadBitmap reduced = lead.GetBitmap();
        for (int round = 0; round < 3; ++round) {
            std::vector<uint8_t> bytes;
            ASSERT_EQ(lead.SaveMemory(&bytes, c.format, c.bits, 25), 0);
            // Loading into the same control makes the next round save what this one read.
            // Comparing with the first image, not the previous round, catches small changes that
            // add up.
            ASSERT_EQ(lead.LoadMemory(bytes, 0, 1, 0), 0);
            EXPECT_EQ(lead.GetBitmap().Pixels(), reduced.Pixels()) << c.format << "/" << c.bits << " round " << round;
        }
    }
}

// Lower JPEG factors mean less compression: larger files and smaller errors.
TEST(JpegQuality, FactorMapsMonotonically)
{
    // One above the highest quality, so that the first comparison holds for factor 0.
    int previous = 101;
    for (int f = 0; f <= 300; ++f) {
        const int q = imaging::JpegLibQuality(f);
        EXPECT_LE(q, previous);
        EXPECT_GE(q, 1);
        EXPECT_LE(q, 100);
        previous = q;
    }
    // As the quality never rises and stays within 1 to 100, these two points also fix the ends:
    // factors 0 and 1 give 100, and 256 to 300 give 1.
    EXPECT_EQ(imaging::JpegLibQuality(2), 100);
    EXPECT_EQ(imaging::JpegLibQuality(255), 1);

    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Gradient(64, 64)), 0);
    std::vector<uint8_t> fine, coarse;
    ASSERT_EQ(lead.SaveMemory(&fine, FILE_JPEG, 24, 2), 0);
    ASSERT_EQ(lead.SaveMemory(&coarse, FILE_JPEG, 24, 200), 0);
    EXPECT_GT(fine.size(), coarse.size());
}

// The loop block lies within the first 1000 bytes, where the document patches it, with
// the loop count's low byte 13 bytes after its first letter.
TEST(GifLoopBlock, WithinFirstThousandBytes)
{
    CMyLead lead;
    lead.SetAnimationLoopCount(16);
    // 256 colours ask for the largest GIF palette, 768 bytes, which leaves little of the 1000 for
    // what else precedes the block.
    for (int f = 0; f < 3; ++f)
        ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Banded(50, 50, 256), 100), 0);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(lead.SaveMemory(&bytes, FILE_GIF, 8, 25), 0);
    // Built from the byte range, so zero bytes do not end the text and offsets in it equal offsets
    // in the file.
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("NETSCAPE2.0");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at + 13, 1000u);
    // The name takes 11 bytes, then come the sub-block's length and its id, so the low byte is at
    // 11 + 2.
    EXPECT_EQ(bytes[at + 13], 16);
}

// The control writes the whole loop count (both bytes): gifsicle and Pillow read what was
// set, and so does the control.
TEST(GifLoopBlock, WholeCountReadByIndependentReaders)
{
    ASSERT_TRUE(testimg::HavePillow());
    ASSERT_TRUE(testimg::HaveTool("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    struct Row {
        int count;
        const char* gifsicle;  // what gifsicle --info prints
    };
    // 255 and 256 lie on either side of the one-byte limit. In 256 the low byte is 0, so without
    // the high byte it would read as 0, looping forever. 65535 is the largest count the two bytes
    // hold.
    const Row rows[] = {{0, "loop forever"}, {1, "loop count 1"}, {255, "loop count 255"},
                        {256, "loop count 256"}, {300, "loop count 300"}, {65535, "loop count 65535"}};
    testimg::TempDir dir;
    for (const Row& r : rows) {
        CMyLead lead;
        lead.SetAnimationLoopCount(r.count);
        // The frames differ in red, 0 and 200, so they are two distinct pictures.
        for (int f = 0; f < 2; ++f)
            ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(6, 4, 24, RGB(200 * f, 40, 90)), 100), 0);
        const std::string path = dir.File("loop" + std::to_string(r.count) + ".gif");
        ASSERT_EQ(lead.Save(path, FILE_GIF, 8, 25, 0), 0);
        const std::string info = testimg::Capture("gifsicle --info " + path);
        EXPECT_NE(info.find(r.gifsicle), std::string::npos) << r.count << "\n" << info;
        // The default of -1 keeps a file without a loop entry apart from one that stores 0.
        const std::string pil = testimg::Capture("/usr/bin/python3 -c 'import sys;from PIL import Image;"
                                                 "print(Image.open(sys.argv[1]).info.get(\"loop\", -1))' " + path);
        EXPECT_EQ(std::atoi(pil.c_str()), r.count) << pil;
        CMyLead back;
        ASSERT_EQ(back.Load(path, 0, 1, 0), 0);
        EXPECT_EQ(back.GetAnimationLoopCount(), r.count);
        // A stored 0 must still count as present, which the number alone cannot show.
        EXPECT_TRUE(back.HasAnimationLoopCount());
    }
}

// Files with alpha or deeper channels read at the depths the editor expects.
TEST(ReadDepths, AlphaAndDeepChannels)
{
    ASSERT_TRUE(testimg::HavePillow());
    testimg::TempDir dir;
    struct Case { const char* name; const char* make; int bits; COLORREF pixel; };
    // Expected values follow from blending over white and from keeping the high byte: red at alpha
    // 128 leaves 255 - 128 = 127 in green and blue, and 0x8000 in 16-bit grey becomes 0x80 = 128.
    // Each image is at least 2 x 2, because pixel (1, 1) is read.
    const Case cases[] = {
        // Half-transparent red over white.
        {"rgba.png", "Image.new('RGBA',(3,2),(255,0,0,128))", 24, RGB(255, 127, 127)},
        {"grey16.png", "Image.new('I;16',(3,2),0x8000)", 8, RGB(128, 128, 128)},
        {"grey8.png", "Image.new('L',(3,2),77)", 8, RGB(77, 77, 77)},
        {"rgba.bmp", "Image.new('RGBA',(3,2),(0,0,255,128))", 24, RGB(127, 127, 255)},
        {"pal.bmp", "Image.new('P',(3,2),3)", 8, RGB(3, 3, 3)},
        {"grey.jpg", "Image.new('L',(8,8),200)", 8, RGB(200, 200, 200)},
    };
    std::string script = "from PIL import Image\n";
    for (const Case& c : cases)
        script += std::string(c.make) + ".save('" + dir.File(c.name) + "')\n";
    FILE* py = popen("/usr/bin/python3 -", "w");
    ASSERT_NE(py, nullptr);
    fputs(script.c_str(), py);
    // pclose waits for Python to end, so all the files are complete before the first load, and a
    // failed script stops the test here.
    ASSERT_EQ(pclose(py), 0);
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        CMyLead lead;
        ASSERT_EQ(lead.Load(path, 0, 1, 0), 0) << c.name;
        EXPECT_EQ(lead.GetInfoBits(), c.bits) << c.name;
        const COLORREF got = lead.GetPixel(1, 1);
        // One level of tolerance allows for rounding in the blend and in JPEG decoding.
        EXPECT_NEAR(GetRValue(got), GetRValue(c.pixel), 1) << c.name;
        EXPECT_NEAR(GetGValue(got), GetGValue(c.pixel), 1) << c.name;
        EXPECT_NEAR(GetBValue(got), GetBValue(c.pixel), 1) << c.name;
    }
}

// A saved file is made as other files are: a new one gets 0666 less the umask, a replaced
// one keeps its mode, and no temporary file stays beside it.
TEST(SavedFile, ModeOfNewAndReplacedFiles)
{
    testimg::TempDir dir;
    // A fixed umask makes the expected mode independent of the caller's: 0666 less 022 is 0644.
    // The old one is put back at the end, since it belongs to the whole process.
    const mode_t mask = umask(022);
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Banded(8, 4, 3), 100), IMG_SUCCESS);
    for (int format : {FILE_GIF, FILE_PNG, FILE_BMP}) {
        // The name is UTF-8 outside ASCII and has no extension, so the format can come only from
        // the argument. The number keeps the three files apart.
        const std::string path = dir.File("\xe7\x94\xbb\xe5\x83\x8f" + std::to_string(format));  // 画像
        ASSERT_EQ(lead.Save(path, format, 8, 25, 0), IMG_SUCCESS) << format;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << format;
        // 0640 differs from the 0644 a new file gets, so a replacement that does not carry the
        // mode over is noticed.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(lead.Save(path, format, 8, 25, 0), IMG_SUCCESS) << format;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << format;
    }
    umask(mask);
    // The -A option lists hidden names too, so a leftover temporary file would raise the count
    // above one file per format.
    EXPECT_EQ(testimg::Capture("ls -A " + dir.File("") + " | wc -l"), "3\n");
}

}  // namespace
