// The logical screen around the images of a GIF: what shows before the first image and where
// it goes back to, images reaching past the screen (written as read, clipped), a screen of
// no pixels and files cut short within their last image.
#include "Codecs.h"
#include "GifBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <zlib.h>

namespace gifscreen {

using testimg::Bytes;

const COLORREF kR = RGB(255, 0, 0), kB = RGB(0, 0, 255), kG = RGB(0, 255, 0), kY = RGB(255, 255, 0);
const std::vector<COLORREF> kTable = {kR, kB, kG, kY};

std::vector<uint8_t> Filled(int w, int h, uint8_t index) { return std::vector<uint8_t>(size_t(w) * size_t(h), index); }

std::string Write(const testimg::TempDir& dir, const std::string& name, const Bytes& b)
{
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

// CRC-32 of every frame as the script (pil_crcs.py or magick_crcs.py) composes it over white.
std::vector<unsigned long> ReaderCrcs(const char* script, const std::string& path, int* w, int* h)
{
    std::istringstream out(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() + "/" + script + " " + path));
    out >> *w >> *h;
    std::vector<unsigned long> crcs;
    for (unsigned long crc = 0; out >> crc;)
        crcs.push_back(crc);
    return crcs;
}

unsigned long Crc(const CLeadBitmap& bmp) { return crc32(0, bmp.Pixels().data(), uInt(bmp.Pixels().size())); }

// Before the first image the screen shows the global table's background entry (the page
// where the first image has a transparent index); "restore previous" on the first image goes
// back to that screen. Every row is composed as ImageMagick coalesces it, and the named
// pixels are the background entry (green), the page (white) or an image's colour.
TEST(GifScreen, BeforeTheFirstImage)
{
    ASSERT_TRUE(testimg::HaveTool("command -v convert")) << "ImageMagick is missing: run scripts/setup";
    struct Pixel {
        int frame, x, y;
        COLORREF colour;
    };
    struct Row {
        const char* name;
        Bytes bytes;
        std::vector<Pixel> pixels;
    };
    std::vector<Row> rows;
    {
        Bytes b = gifbytes::Screen(8, 6, kTable, 2);
        gifbytes::Image(b, 2, 1, 4, 3, Filled(4, 3, 0));
        gifbytes::Control(b, 0, 10);
        gifbytes::Image(b, 0, 0, 2, 2, Filled(2, 2, 1));
        gifbytes::Trailer(b);
        rows.push_back({"first image smaller than the screen", b, {{0, 0, 0, kG}, {0, 3, 2, kR}, {1, 7, 5, kG}, {1, 1, 1, kB}}});
    }
    {
        Bytes b = gifbytes::Screen(8, 6, kTable, 2);
        gifbytes::Control(b, 0, 10, 3);
        std::vector<uint8_t> holed = Filled(4, 3, 0);
        holed[5] = 3;
        gifbytes::Image(b, 2, 1, 4, 3, holed);
        gifbytes::Control(b, 0, 10);
        gifbytes::Image(b, 0, 0, 2, 2, Filled(2, 2, 1));
        gifbytes::Trailer(b);
        rows.push_back({"transparent first image shows the page", b, {{0, 0, 0, RGB(255, 255, 255)}, {0, 3, 2, RGB(255, 255, 255)}}});
    }
    for (int left : {0, 2}) {
        const int w = left ? 4 : 8, h = left ? 3 : 6;
        Bytes b = gifbytes::Screen(8, 6, kTable, 2);
        gifbytes::Control(b, 3, 10);
        gifbytes::Image(b, left, left / 2, w, h, Filled(w, h, 0));
        gifbytes::Control(b, 0, 10);
        gifbytes::Image(b, 0, 0, 2, 2, Filled(2, 2, 1));
        gifbytes::Trailer(b);
        rows.push_back({left ? "first image restores previous, part of the screen" : "first image restores previous, whole screen",
                        b, {{0, 3, 2, kR}, {1, 3, 2, kG}, {1, 7, 5, kG}, {1, 0, 0, kB}}});
    }
    {
        // Two images in a row go back to what was before them; a third stays.
        Bytes b = gifbytes::Screen(8, 6, kTable, 2);
        gifbytes::Control(b, 3, 10);
        gifbytes::Image(b, 0, 0, 8, 6, Filled(8, 6, 0));
        gifbytes::Control(b, 3, 10);
        gifbytes::Image(b, 1, 1, 3, 3, Filled(3, 3, 1));
        gifbytes::Control(b, 0, 10);
        gifbytes::Image(b, 4, 2, 2, 2, Filled(2, 2, 3));
        gifbytes::Trailer(b);
        rows.push_back({"previous after previous", b, {{1, 2, 2, kB}, {1, 7, 0, kG}, {2, 2, 2, kG}, {2, 4, 2, kY}}});
    }
    testimg::TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CMyLead lead;
        ASSERT_EQ(lead.LoadMemory(r.bytes, 0, 1, 0), IMG_SUCCESS) << lead.GetLastErrorText();
        for (const Pixel& p : r.pixels)
            EXPECT_EQ(lead.BitmapListItem(p.frame)->GetPixel(p.x, p.y), p.colour) << "frame " << p.frame << " at " << p.x << "," << p.y;
        int w = 0, h = 0;
        const auto want = ReaderCrcs("magick_crcs.py", Write(dir, "screen.gif", r.bytes), &w, &h);
        ASSERT_EQ(int(want.size()), lead.GetBitmapListCount());
        for (int f = 0; f < lead.GetBitmapListCount(); ++f)
            EXPECT_EQ(Crc(*lead.BitmapListItem(f)), want[size_t(f)]) << "frame " << f;
        // Stepping back shows the same screens.
        for (int f = lead.GetBitmapListCount() - 1; f >= 0; --f)
            EXPECT_EQ(Crc(*lead.BitmapListItem(f)), want[size_t(f)]) << "frame " << f << " again";
    }
}

// Images reaching past the right or bottom edge (ImageMagick's -page, gifsicle's -S) are
// shown clipped and saved so, each with its own table, transparency and disposal; the
// images after them are saved as read too.
TEST(GifScreen, ImagesPastTheScreenAreWrittenAsReadClipped)
{
    ASSERT_TRUE(testimg::HavePillow());
    ASSERT_TRUE(testimg::HaveTool("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    std::vector<COLORREF> local;
    for (int i = 0; i < 16; ++i)
        local.push_back(RGB(i * 16, 200 - i * 8, 40 + i));
    struct Row {
        const char* name;
        int left, top, w, h;
        const char* clipped;  // in gifsicle --info of the saved file
    };
    const Row rows[] = {
        {"past the right edge", 5, 1, 6, 3, "image #1 3x3 at 5,1"},
        {"past the bottom edge", 1, 4, 3, 5, "image #1 3x2 at 1,4"},
        {"past both", 6, 3, 9, 9, "image #1 2x3 at 6,3"},
        {"one pixel on the screen", 7, 5, 4, 4, "image #1 1x1 at 7,5"},
    };
    testimg::TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Bytes b = gifbytes::Screen(8, 6, kTable, 2);
        gifbytes::Loop(b, 0);
        gifbytes::Control(b, 1, 10);
        gifbytes::Image(b, 0, 0, 8, 6, Filled(8, 6, 1));
        std::vector<uint8_t> sprite(size_t(r.w) * size_t(r.h));
        for (size_t i = 0; i < sprite.size(); ++i)
            sprite[i] = uint8_t(i % 3 == 0 ? 15 : i % 15);
        gifbytes::Control(b, 2, 10, 15);
        gifbytes::Image(b, r.left, r.top, r.w, r.h, sprite, false, local);
        gifbytes::Control(b, 1, 10);
        gifbytes::Image(b, 0, 0, 2, 2, Filled(2, 2, 3));
        gifbytes::Trailer(b);
        CMyLead lead;
        ASSERT_EQ(lead.LoadMemory(b, 0, 1, 0), IMG_SUCCESS) << lead.GetLastErrorText();
        std::vector<unsigned long> shown;
        for (int f = 0; f < 3; ++f)
            shown.push_back(Crc(*lead.BitmapListItem(f)));
        std::vector<uint8_t> saved;
        ASSERT_EQ(lead.SaveMemory(&saved, FILE_GIF, 8, 25), IMG_SUCCESS);
        const std::string path = Write(dir, "saved.gif", saved);
        const std::string info = testimg::Capture("gifsicle --info " + path + " 2>&1");
        size_t at = 0;
        for (const char* line : {r.clipped, "transparent 15", "local color table [16]", "disposal background",
                                 "image #2 2x2"}) {
            at = info.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << info;
        }
        int w = 0, h = 0;
        const auto pil = ReaderCrcs("pil_crcs.py", path, &w, &h);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 6);
        EXPECT_EQ(pil, shown);
    }
}

// A file cut anywhere within its last image opens its whole images and says so; cut within
// the first image it opens nothing.
TEST(GifScreen, CutWithinTheLastImage)
{
    Bytes b = gifbytes::Screen(8, 6, kTable, 2);
    gifbytes::Image(b, 0, 0, 8, 6, Filled(8, 6, 1));
    const size_t firstEnd = b.size();
    gifbytes::Control(b, 0, 10);
    gifbytes::Image(b, 0, 0, 8, 6, Filled(8, 6, 2));
    const size_t secondEnd = b.size();
    gifbytes::Control(b, 0, 10);
    gifbytes::Image(b, 2, 2, 5, 4, Filled(5, 4, 3));
    const size_t thirdEnd = b.size();
    gifbytes::Trailer(b);
    int wrong = 0;
    for (size_t cut = firstEnd - 20; cut < b.size(); ++cut) {
        const Bytes part(b.begin(), b.begin() + long(cut));
        CMyLead lead;
        lead.SetEnableMethodErrors(false);
        const short rc = lead.LoadMemory(part, 0, 1, 0);
        const int whole = cut < firstEnd ? 0 : cut < secondEnd ? 1 : cut < thirdEnd ? 2 : 3;
        const bool cutShort = whole < 3 && cut > (whole == 1 ? firstEnd : secondEnd);
        bool ok = whole == 0 ? rc != IMG_SUCCESS : rc == IMG_SUCCESS && lead.GetBitmapListCount() == whole;
        if (ok && whole > 0) {
            ok = lead.BitmapListItem(whole - 1)->GetPixel(0, 0) == (whole == 1 ? kB : kG);
            ok = ok && lead.GetInfoCut().empty() != cutShort;
            if (cutShort)
                ok = ok && lead.GetInfoCut() == "the file is cut short after " + std::to_string(whole) +
                                                    (whole == 1 ? " whole image" : " whole images");
        }
        if (!ok && wrong++ < 5)
            ADD_FAILURE() << "cut at " << cut << " of " << b.size() << ": rc " << rc << ", "
                          << lead.GetBitmapListCount() << " frames, \"" << lead.GetInfoCut() << "\"";
    }
    EXPECT_EQ(wrong, 0);
}

// A screen of no pixels takes the first image's extent.
TEST(GifScreen, ScreenOfNoPixels)
{
    struct Row {
        int sw, sh, left, top, w, h;
        int width, height;
    };
    const Row rows[] = {{0, 0, 0, 0, 5, 3, 5, 3}, {0, 0, 2, 1, 5, 3, 7, 4}, {0, 6, 0, 0, 5, 3, 5, 6}, {9, 0, 0, 0, 5, 3, 9, 3}};
    for (const Row& r : rows) {
        Bytes b = gifbytes::Screen(r.sw, r.sh, kTable, 2);
        gifbytes::Image(b, r.left, r.top, r.w, r.h, Filled(r.w, r.h, 3));
        gifbytes::Trailer(b);
        CMyLead lead;
        ASSERT_EQ(lead.LoadMemory(b, 0, 1, 0), IMG_SUCCESS) << lead.GetLastErrorText();
        EXPECT_EQ(lead.GetBitmapWidth(), r.width) << r.sw << "x" << r.sh;
        EXPECT_EQ(lead.GetBitmapHeight(), r.height) << r.sw << "x" << r.sh;
        EXPECT_EQ(lead.GetPixel(r.left, r.top), kY);
    }
}

// Without a global table, an image without a table of its own has no colours: refused, never
// drawn with an earlier image's table.
TEST(GifScreen, ImageWithoutAnyTable)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0, 0, 0};  // 4 x 2, no global table
    gifbytes::Image(b, 0, 0, 4, 2, Filled(4, 2, 1), false, kTable);
    gifbytes::Image(b, 0, 0, 2, 2, Filled(2, 2, 2));
    gifbytes::Trailer(b);
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    EXPECT_EQ(lead.LoadMemory(b, 0, 1, 0), IMG_ERROR_FILE_CORRUPT);
    EXPECT_EQ(lead.GetLastErrorText(), "Load: GIF frame without a colour table");
}

}  // namespace gifscreen
