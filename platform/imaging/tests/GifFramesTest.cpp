// GIF animations frame by frame: colours of differing frames survive a round trip, and
// hand-made files with interlacing, offset transparent frames and disposal 2 and 3 are
// composed as an independent reader (Pillow) composes them.
#include "Codecs.h"
#include "GifBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <zlib.h>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace {

using testimg::Bytes;

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Pillow's frames of the file, composed over white, as raw RGB rows.
std::vector<std::vector<uint8_t>> PillowFrames(const std::string& path, const testimg::TempDir& dir, int* w, int* h)
{
    std::vector<std::vector<uint8_t>> frames;
    std::istringstream info(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() + "/pil_frames.py " +
                                             path + " " + dir.File("pil")));
    int count = 0;
    info >> count >> *w >> *h;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(dir.File("pil." + std::to_string(i) + ".rgb"), std::ios::binary);
        frames.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return frames;
}

// A photo-like frame: smooth shading in a hue of its own.
CLeadBitmap Shaded(int w, int h, int hue)
{
    CLeadBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = x * 255 / (w - 1), b = y * 255 / (h - 1), c = (x + y) * 255 / (w + h - 2);
            switch (hue) {
            case 0: bmp.SetPixel(x, y, RGB(a, b / 4, c / 3)); break;
            case 1: bmp.SetPixel(x, y, RGB(c / 4, a, b / 3)); break;
            default: bmp.SetPixel(x, y, RGB(b / 3, c / 4, a)); break;
            }
        }
    return bmp;
}

// Frames of different colours each keep their own: per frame, against the source, through
// the control and through Pillow.
TEST(GifFrames, DifferentColoursRoundTrip)
{
    ASSERT_TRUE(testimg::HavePillow());
    constexpr int kW = 64, kH = 48;
    constexpr double kFloorDb = 30.0;
    CMyLead lead;
    for (int f = 0; f < 3; ++f)
        ASSERT_EQ(lead.InsertBitmapListItem(-1, Shaded(kW, kH, f), 100), 0);
    testimg::TempDir dir;
    const std::string path = dir.File("shaded.gif");
    ASSERT_EQ(lead.Save(path, FILE_GIF, 8, 25, 0), 0);

    CMyLead back;
    ASSERT_EQ(back.Load(path, 0, 1, 0), 0);
    ASSERT_EQ(back.GetBitmapListCount(), 3);
    int w = 0, h = 0;
    const auto pil = PillowFrames(path, dir, &w, &h);
    ASSERT_EQ(pil.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        const CLeadBitmap source = Shaded(kW, kH, f);
        const auto& ours = back.BitmapListItem(f)->Pixels();
        const double db = Psnr(ours, source.Pixels());
        std::printf("[ psnr     ] frame %d: %.1f dB\n", f, db);
        EXPECT_GE(db, kFloorDb) << "frame " << f;
        EXPECT_EQ(pil[size_t(f)], ours) << "frame " << f;
    }
}

const std::vector<COLORREF> kGlobal = {RGB(255, 255, 255), RGB(200, 30, 30), RGB(30, 160, 40), RGB(20, 40, 210),
                                       RGB(0, 0, 0),       RGB(240, 220, 0), RGB(0, 200, 220), RGB(130, 60, 150)};

std::vector<uint8_t> Pattern(int w, int h, int seed)
{
    std::vector<uint8_t> idx(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            idx[size_t(y) * w + x] = uint8_t(1 + (x * 3 + y * 5 + seed) % 7);
    return idx;
}

struct HandMadeCase {
    const char* name;
    Bytes (*make)();
    int frames;
};

// 9 x 13 interlaced frame (every pass holds rows), then an interlaced frame at an offset.
Bytes Interlaced()
{
    Bytes b = gifbytes::Screen(9, 13, kGlobal);
    gifbytes::Loop(b, 0);
    gifbytes::Control(b, 1, 10);
    gifbytes::Image(b, 0, 0, 9, 13, Pattern(9, 13, 0), true);
    gifbytes::Control(b, 1, 10);
    gifbytes::Image(b, 2, 1, 5, 10, Pattern(5, 10, 3), true);
    gifbytes::Trailer(b);
    return b;
}

// A full first frame, then an offset frame with its own colour table whose index 2 is
// transparent: the first frame shows through.
Bytes TransparentOffset()
{
    Bytes b = gifbytes::Screen(8, 6, kGlobal);
    gifbytes::Loop(b, 0);
    gifbytes::Control(b, 1, 20);
    gifbytes::Image(b, 0, 0, 8, 6, Pattern(8, 6, 1));
    gifbytes::Control(b, 1, 20, 2);
    std::vector<uint8_t> idx = {0, 1, 2, 3, 2, 2, 1, 2, 3, 3, 2, 0};
    gifbytes::Image(b, 3, 2, 4, 3, idx, false, {RGB(250, 0, 250), RGB(10, 10, 10), RGB(1, 2, 3), RGB(90, 180, 250)});
    gifbytes::Control(b, 1, 20, 2);
    gifbytes::Image(b, 0, 0, 2, 2, {2, 4, 4, 2});
    gifbytes::Trailer(b);
    return b;
}

// A full frame, then a 3 x 3 frame with the given disposal, then a 1 x 1 frame in a corner.
// background: the screen's background colour index.
Bytes DisposedMiddleFrame(int disposal, int pattern, int background = 0)
{
    Bytes b = gifbytes::Screen(8, 6, kGlobal, background);
    gifbytes::Loop(b, 0);
    gifbytes::Control(b, 1, 10);
    gifbytes::Image(b, 0, 0, 8, 6, Pattern(8, 6, pattern));
    gifbytes::Control(b, disposal, 10);
    gifbytes::Image(b, 2, 1, 3, 3, std::vector<uint8_t>(9, 4));
    gifbytes::Control(b, 1, 10);
    gifbytes::Image(b, 7, 5, 1, 1, {5});
    gifbytes::Trailer(b);
    return b;
}

// Disposal 2 gives the rectangle back to the background before the next frame.
Bytes DisposalBackground() { return DisposedMiddleFrame(2, 2); }

// Disposal 2 without a transparent index restores the background colour (index 1, red),
// not white.
Bytes DisposalRedBackground() { return DisposedMiddleFrame(2, 2, 1); }

// Disposal 3 gives the rectangle back to what was there before it.
Bytes DisposalPrevious() { return DisposedMiddleFrame(3, 4); }

const std::vector<COLORREF> kLocal = {RGB(90, 90, 90), RGB(10, 200, 200), RGB(160, 100, 40), RGB(250, 130, 180),
                                      RGB(60, 0, 90)};

// A full first frame (with a transparent index it never uses when firstTransparent is set),
// then a 3 x 3 frame given back to the background, with the transparent index `transparent`
// and a table of its own when `local`, then a 1 x 1 frame. The screen's background is red.
Bytes DisposedOver(int firstTransparent, int transparent, bool local)
{
    Bytes b = gifbytes::Screen(8, 6, kGlobal, 1);
    gifbytes::Loop(b, 0);
    gifbytes::Control(b, 1, 10, firstTransparent);
    gifbytes::Image(b, 0, 0, 8, 6, Pattern(8, 6, 2));
    gifbytes::Control(b, 2, 10, transparent);
    gifbytes::Image(b, 2, 1, 3, 3, {4, 4, 4, 4, 3, 4, 4, 4, 4}, false, local ? kLocal : std::vector<COLORREF>{});
    gifbytes::Control(b, 1, 10);
    gifbytes::Image(b, 7, 5, 1, 1, {0});
    gifbytes::Trailer(b);
    return b;
}

// The disposed area takes the colour of the frame's own transparent index once the first
// frame is opaque; its own table's background entry; the page where the first frame has a
// transparent index too.
Bytes DisposalTransparentAfterOpaque() { return DisposedOver(-1, 2, false); }
Bytes DisposalTransparentLocal() { return DisposedOver(-1, 2, true); }
Bytes DisposalLocalBackground() { return DisposedOver(-1, -1, true); }
Bytes DisposalTransparentThroughout() { return DisposedOver(0, 2, true); }

const HandMadeCase kHandMade[] = {
    {"interlaced", Interlaced, 2},
    {"transparent_offset", TransparentOffset, 3},
    {"disposal_background", DisposalBackground, 3},
    {"disposal_previous", DisposalPrevious, 3},
    {"disposal_red_background", DisposalRedBackground, 3},
    {"disposal_transparent_after_opaque", DisposalTransparentAfterOpaque, 3},
    {"disposal_transparent_local", DisposalTransparentLocal, 3},
    {"disposal_local_background", DisposalLocalBackground, 3},
    {"disposal_transparent_throughout", DisposalTransparentThroughout, 3},
};

void PrintTo(const HandMadeCase& c, std::ostream* os) { *os << c.name; }

class GifHandMade : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(GifHandMade, FramesMatchPillow)
{
    const HandMadeCase& c = GetParam();
    ASSERT_TRUE(testimg::HavePillow());
    testimg::TempDir dir;
    const std::string path = dir.File(std::string(c.name) + ".gif");
    const Bytes bytes = c.make();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

    CMyLead lead;
    ASSERT_EQ(lead.Load(path, 0, 1, 0), 0) << lead.GetLastErrorText();
    int w = 0, h = 0;
    const auto pil = PillowFrames(path, dir, &w, &h);
    ASSERT_EQ(lead.GetBitmapListCount(), c.frames);
    ASSERT_EQ(int(pil.size()), c.frames);
    for (int f = 0; f < c.frames; ++f) {
        const CLeadBitmap* ours = lead.BitmapListItem(f);
        ASSERT_EQ(ours->Width(), w);
        ASSERT_EQ(ours->Height(), h);
        EXPECT_EQ(ours->Pixels(), pil[size_t(f)]) << "frame " << f;
    }
}

// Animations Pillow writes with every frame given back to the background: each frame is
// composed as Pillow composes it, and a save without changes gives every frame back as
// Pillow read it from the source (the disposed area is not written over later frames).
class GifPillowDisposal : public ::testing::TestWithParam<const char*> {};

TEST_P(GifPillowDisposal, ComposedAndSavedAsPillowShows)
{
    ASSERT_TRUE(testimg::HavePillow());
    testimg::TempDir dir;
    const std::string source = dir.File("source.gif"), saved = dir.File("saved.gif");
    testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() + "/pil_disposal.py " + GetParam() + " " +
                     source);
    int w = 0, h = 0;
    const auto pil = PillowFrames(source, dir, &w, &h);
    ASSERT_EQ(pil.size(), 3u);
    CMyLead lead;
    ASSERT_EQ(lead.Load(source, 0, 1, 0), 0) << lead.GetLastErrorText();
    ASSERT_EQ(lead.GetBitmapListCount(), 3);
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(lead.BitmapListItem(f)->Pixels(), pil[size_t(f)]) << "frame " << f;
    ASSERT_EQ(lead.Save(saved, FILE_GIF, 8, 25, 0), 0);
    const auto back = PillowFrames(saved, dir, &w, &h);
    ASSERT_EQ(back.size(), 3u);
    for (size_t f = 0; f < 3; ++f)
        EXPECT_EQ(back[f], pil[f]) << "saved frame " << f;
}

INSTANTIATE_TEST_SUITE_P(Files, GifPillowDisposal,
                         ::testing::Values("local_background", "transparent_after_opaque", "transparent_throughout",
                                           "global_background"));

// Animations as the writer saves them: frames after the first go as the rectangle that
// changed, and every frame still reads back pixel for pixel (Pillow and our reader).
CLeadBitmap Bands(int w, int h, int shift)
{
    CLeadBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = ((x + shift) / 8 + y / 6) % 8;
            bmp.SetPixel(x, y, RGB(band * 30, 100 + band * 10, 200 - band * 20));
        }
    return bmp;
}

// Bands with an orange block of 8 tones at (x, y), w x h.
CLeadBitmap Block(int x0, int y0, int w, int h)
{
    CLeadBitmap bmp = Bands(64, 48, 0);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            bmp.SetPixel(x, y, RGB(255, ((x - x0) / 2 % 8) * 32, 0));
    return bmp;
}

// All 256 colours: no entry is left for a transparent index. Rows 20 to 22 move by shift.
CLeadBitmap Full(int shift)
{
    CLeadBitmap bmp(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            bmp.SetPixel(x, y, RGB((y * 64 + x + (y >= 20 && y < 23 ? shift : 0)) % 256, 0, 7));
    return bmp;
}

struct SavedCase {
    const char* name;
    std::vector<CLeadBitmap> frames;
    std::vector<std::string> boxes;  // left top right bottom of each frame in the file
};

const SavedCase kSaved[] = {
    {"moving_block",
     {Block(4, 10, 16, 12), Block(14, 10, 16, 12), Block(30, 20, 16, 12)},
     {"0 0 64 48", "4 10 30 22", "14 10 46 32"}},
    {"still_frame", {Bands(64, 48, 0), Bands(64, 48, 0)}, {"0 0 64 48", "0 0 1 1"}},
    {"colours_change", {Bands(64, 48, 0), Bands(64, 48, 8)}, {"0 0 64 48", "0 0 64 48"}},
    {"new_colours_in_corner", {Bands(64, 48, 0), Block(50, 40, 14, 8)}, {"0 0 64 48", "50 40 64 48"}},
    {"no_spare_entry", {Full(0), Full(3)}, {"0 0 64 48", "0 20 64 23"}},
};

void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }

class GifSaved : public ::testing::TestWithParam<SavedCase> {};

TEST_P(GifSaved, LaterFramesHoldTheChangeAndReadBackExactly)
{
    const SavedCase& c = GetParam();
    ASSERT_TRUE(testimg::HavePillow());
    CMyLead lead;
    for (const auto& f : c.frames)
        ASSERT_EQ(lead.InsertBitmapListItem(-1, f, 100), 0);
    testimg::TempDir dir;
    const std::string path = dir.File(std::string(c.name) + ".gif");
    ASSERT_EQ(lead.Save(path, FILE_GIF, 8, 25, 0), 0);

    std::istringstream boxes(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() + "/pil_boxes.py " + path));
    for (size_t f = 0; f < c.boxes.size(); ++f) {
        std::string line;
        std::getline(boxes, line);
        EXPECT_EQ(line, c.boxes[f]) << "frame " << f;
    }
    int w = 0, h = 0;
    const auto pil = PillowFrames(path, dir, &w, &h);
    CMyLead back;
    ASSERT_EQ(back.Load(path, 0, 1, 0), 0) << back.GetLastErrorText();
    ASSERT_EQ(pil.size(), c.frames.size());
    ASSERT_EQ(size_t(back.GetBitmapListCount()), c.frames.size());
    for (size_t f = 0; f < c.frames.size(); ++f) {
        EXPECT_EQ(pil[f], c.frames[f].Pixels()) << "Pillow, frame " << f;
        EXPECT_EQ(back.BitmapListItem(int(f))->Pixels(), c.frames[f].Pixels()) << "frame " << f;
    }
}

// Many frames that change nothing go as one-pixel frames, at any screen size; the file
// still opens, every frame.
TEST(GifSavedStill, ManyStillFramesReopen)
{
    ASSERT_TRUE(testimg::HavePillow());
    struct Row {
        int w, h, frames;
    } rows[] = {{320, 240, 60}, {1000, 1000, 24}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        CMyLead lead;
        const CLeadBitmap still(r.w, r.h, 24, RGB(10, 20, 30));  // flat: the least image data
        for (int f = 0; f < r.frames; ++f)
            ASSERT_EQ(lead.InsertBitmapListItem(-1, still, 100), 0);
        testimg::TempDir dir;
        const std::string path = dir.File("still.gif");
        ASSERT_EQ(lead.Save(path, FILE_GIF, 8, 25, 0), 0);
        lead.SetBitmapList({});
        const std::string whole = "0 0 " + std::to_string(r.w) + " " + std::to_string(r.h);
        std::istringstream boxes(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() +
                                                  "/pil_boxes.py " + path));
        std::string line;
        int lines = 0, wholeLater = 0, onePixel = 0;
        for (; std::getline(boxes, line); ++lines) {
            wholeLater += lines > 0 && line == whole;
            onePixel += line == "0 0 1 1";
        }
        EXPECT_EQ(lines, r.frames);
        EXPECT_EQ(wholeLater, 0);
        EXPECT_EQ(onePixel, r.frames - 1);
        CMyLead back;
        ASSERT_EQ(back.Load(path, 0, 1, 0), 0) << back.GetLastErrorText();
        ASSERT_EQ(back.GetBitmapListCount(), r.frames);
        for (int f = 0; f < r.frames; f += 7)
            EXPECT_EQ(back.BitmapListItem(f)->Pixels(), still.Pixels()) << "frame " << f;
    }
}

// Animations as Pillow writes them (each frame after the first as its changed rectangle),
// alone and after gifsicle -O3: every frame opens and is composed as Pillow composes it,
// whatever the frame count. Where the first frame goes back to the screen before it
// (disposal 3, no transparency), the installed Pillow keeps it, against ImageMagick and
// the format: those rows are composed as ImageMagick coalesces them.
struct PillowCase {
    const char* name;
    int w, h, frames;
    int disposal;      // 1 none, 2 background, 3 previous
    int transparent;   // 1: index 0 transparent, drawn on every other frame
    bool optimised;    // passed through gifsicle -O3
    bool magick = false;  // composed as ImageMagick coalesces it
};

const PillowCase kPillow[] = {
    {"dot_640x480x300", 640, 480, 300, 1, 0, false},
    {"dot_640x480x300_O3", 640, 480, 300, 1, 0, true},
    {"dot_1280x720x100", 1280, 720, 100, 1, 0, false},
    {"dot_1280x720x100_O3", 1280, 720, 100, 1, 0, true},
    {"dot_1920x1080x60", 1920, 1080, 60, 1, 0, false},
    {"dot_1920x1080x60_O3", 1920, 1080, 60, 1, 0, true},
    {"disposal_none_transparent", 320, 240, 40, 1, 1, false},
    {"disposal_background", 320, 240, 40, 2, 0, false},
    {"disposal_background_transparent", 320, 240, 40, 2, 1, false},
    {"disposal_previous", 320, 240, 40, 3, 0, false, true},
    {"disposal_previous_transparent_O3", 320, 240, 40, 3, 1, true},
};

class GifPillow : public ::testing::TestWithParam<PillowCase> {};

void PrintTo(const PillowCase& c, std::ostream* os) { *os << c.name; }

TEST_P(GifPillow, EveryFrameAsPillowComposesIt)
{
    const PillowCase& c = GetParam();
    ASSERT_TRUE(testimg::HavePillow());
    ASSERT_TRUE(testimg::HaveTool("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    testimg::TempDir dir;
    std::string path = dir.File("dot.gif");
    testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() + "/pil_animation.py " + path + " " +
                     std::to_string(c.w) + " " + std::to_string(c.h) + " " + std::to_string(c.frames) + " " +
                     std::to_string(c.disposal) + " " + std::to_string(c.transparent));
    if (c.optimised) {
        const std::string o3 = dir.File("dot-O3.gif");
        testimg::Capture("gifsicle -O3 " + path + " -o " + o3);
        path = o3;
    }
    const std::string info = testimg::Capture("gifsicle --info " + path + " 2>&1");
    ASSERT_NE(info.find(" " + std::to_string(c.frames) + " images"), std::string::npos) << info;
    EXPECT_EQ(info.find("warning"), std::string::npos) << info;
    // Later frames are rectangles smaller than the screen.
    if (c.disposal == 1) {
        EXPECT_EQ(info.find("+ image #1 " + std::to_string(c.w) + "x" + std::to_string(c.h)), std::string::npos) << info;
    }

    if (c.magick) {
        ASSERT_TRUE(testimg::HaveTool("command -v convert")) << "ImageMagick is missing: run scripts/setup";
    }
    std::istringstream pil(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() +
                                            (c.magick ? "/magick_crcs.py " : "/pil_crcs.py ") + path));
    int w = 0, h = 0;
    pil >> w >> h;
    std::vector<unsigned long> want;
    for (unsigned long crc = 0; pil >> crc;)
        want.push_back(crc);
    ASSERT_EQ(want.size(), size_t(c.frames));
    CMyLead lead;
    ASSERT_EQ(lead.Load(path, 0, 1, 0), 0) << lead.GetLastErrorText();
    ASSERT_EQ(lead.GetBitmapListCount(), c.frames);
    auto crcOf = [&](int f) {
        const CLeadBitmap* ours = lead.BitmapListItem(f);
        EXPECT_EQ(ours->Width(), w);
        EXPECT_EQ(ours->Height(), h);
        return crc32(0, ours->Pixels().data(), uInt(ours->Pixels().size()));
    };
    int differing = 0;
    for (int f = 0; f < c.frames; ++f)
        if (crcOf(f) != want[size_t(f)] && differing++ < 5)
            ADD_FAILURE() << "frame " << f << " differs from Pillow's";
    EXPECT_EQ(differing, 0);
    // Stepping back composes again from the first frame.
    for (int f : {c.frames - 1, c.frames / 2, 1, 0, 2})
        EXPECT_EQ(crcOf(f), want[size_t(f)]) << "frame " << f << " shown again";
}

// Frames placed wholly beyond the screen's right or bottom edge (disposal 3, then 2) draw,
// keep and restore nothing: the frame shown is the one before them.
TEST(GifFrames, FrameBeyondTheScreenDrawsNothing)
{
    Bytes b = gifbytes::Screen(3, 2, kGlobal);
    gifbytes::Image(b, 0, 0, 3, 2, Pattern(3, 2, 0));
    gifbytes::Control(b, 3, 10);
    gifbytes::Image(b, 247, 0, 3, 2, Pattern(3, 2, 4));
    gifbytes::Control(b, 2, 10);
    gifbytes::Image(b, 1, 5, 2, 2, Pattern(2, 2, 2));
    gifbytes::Trailer(b);
    CMyLead lead;
    ASSERT_EQ(lead.LoadMemory(b, 0, 1, 0), 0) << lead.GetLastErrorText();
    ASSERT_EQ(lead.GetBitmapListCount(), 3);
    const std::vector<uint8_t> first = lead.BitmapListItem(0)->Pixels();
    EXPECT_EQ(lead.BitmapListItem(1)->Pixels(), first);
    EXPECT_EQ(lead.BitmapListItem(2)->Pixels(), first);
}

// Seeded random animations (at most 200 colours a frame, rectangles painted over the frame
// before) written and read back: every frame and delay comes back exactly, and as Pillow
// composes the file.
TEST(GifRoundTrip, SeededAnimationsComeBackExactly)
{
    ASSERT_TRUE(testimg::HavePillow());
    constexpr int kSeeds = 24;
    int exact = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng{unsigned(seed)};
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<COLORREF> pool;
        for (int i = 0; i < 200; ++i)
            pool.push_back(RGB(pick(0, 255), pick(0, 255), pick(0, 255)));
        const int w = pick(1, 50), h = pick(1, 50), frames = pick(1, 5);
        CMyLead lead;
        CLeadBitmap frame(w, h, 24, pool[0]);
        for (int f = 0; f < frames; ++f) {
            for (int r = pick(0, 4); r > 0; --r) {
                const int x0 = pick(0, w - 1), y0 = pick(0, h - 1), x1 = pick(x0, w - 1), y1 = pick(y0, h - 1);
                const COLORREF c = pool[size_t(pick(0, 199))];
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        frame.SetPixel(x, y, c);
            }
            ASSERT_EQ(lead.InsertBitmapListItem(-1, frame, 10 * pick(0, 50)), 0);
        }
        testimg::TempDir dir;
        const std::string path = dir.File("seeded.gif");
        ASSERT_EQ(lead.Save(path, FILE_GIF, 8, 25, 0), 0);
        CMyLead back;
        ASSERT_EQ(back.Load(path, 0, 1, 0), 0) << back.GetLastErrorText();
        ASSERT_EQ(back.GetBitmapListCount(), frames);
        std::istringstream pil(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() +
                                                "/pil_crcs.py " + path));
        int pw = 0, ph = 0;
        pil >> pw >> ph;
        bool same = true;
        for (int f = 0; f < frames; ++f) {
            const CLeadBitmap& ours = *back.BitmapListItem(f);
            unsigned long want = 0;
            pil >> want;
            EXPECT_EQ(crc32(0, ours.Pixels().data(), uInt(ours.Pixels().size())), want) << "Pillow, frame " << f;
            const bool equal = ours.Pixels() == lead.BitmapListItem(f)->Pixels() &&
                               back.GetBitmapListItemDelay(f) == lead.GetBitmapListItemDelay(f);
            EXPECT_TRUE(equal) << "frame " << f;
            same = same && equal;
        }
        exact += same;
    }
    std::printf("[ seeded   ] %d of %d animations came back exactly\n", exact, kSeeds);
}

INSTANTIATE_TEST_SUITE_P(Files, GifPillow, ::testing::ValuesIn(kPillow),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Animations, GifSaved, ::testing::ValuesIn(kSaved),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Files, GifHandMade, ::testing::ValuesIn(kHandMade),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A file and the pixels its frames' rectangles hold.
struct Built {
    Bytes bytes;
    long long decoded = 0;
};

// 1 x 1 frames each setting one more pixel of a size x size screen.
Built TinySteps(int size, int frames)
{
    Built out{gifbytes::Screen(size, size, kGlobal)};
    for (int f = 0; f < frames; ++f, ++out.decoded) {
        gifbytes::Control(out.bytes, 1, 10);
        gifbytes::Image(out.bytes, f % size, (f / size) % size, 1, 1, {uint8_t(1 + f % 7)});
    }
    gifbytes::Trailer(out.bytes);
    return out;
}

// Whole-screen frames, each given back to the background: every step draws over the whole
// screen, so only some steps fit in what the composer keeps.
Built WholeDisposed(int frames)
{
    Built out{gifbytes::Screen(16, 12, kGlobal, 3)};
    for (int f = 0; f < frames; ++f, out.decoded += 16 * 12) {
        gifbytes::Control(out.bytes, 2, 10, f % 2 ? 1 : -1);
        gifbytes::Image(out.bytes, 0, 0, 16, 12, Pattern(16, 12, f));
    }
    gifbytes::Trailer(out.bytes);
    return out;
}

// Whole-screen frames drawn over each other (disposal none, as ImageMagick's and Pillow's
// unoptimised animations): a step costs a whole screen.
Built WholeKept(int frames)
{
    Built out{gifbytes::Screen(32, 24, kGlobal)};
    for (int f = 0; f < frames; ++f, out.decoded += 32 * 24) {
        gifbytes::Control(out.bytes, 1, 10);
        gifbytes::Image(out.bytes, 0, 0, 32, 24, Pattern(32, 24, f));
    }
    gifbytes::Trailer(out.bytes);
    return out;
}

// Frames of every disposal, sizes and places, some beyond the screen's right edge.
Built MixedDisposals(int frames)
{
    Built out{gifbytes::Screen(40, 30, kGlobal, 2)};
    std::mt19937 rng(7);
    for (int f = 0; f < frames; ++f) {
        const int w = 1 + int(rng() % 12), h = 1 + int(rng() % 9), x = int(rng() % 42), y = int(rng() % 29);
        gifbytes::Control(out.bytes, int(rng() % 4), 10, rng() % 3 == 0 ? 1 + int(rng() % 7) : -1);
        gifbytes::Image(out.bytes, x, y, w, h, Pattern(w, h, f));
        out.decoded += w * h;
    }
    gifbytes::Trailer(out.bytes);
    return out;
}

// A block given back to the background under the next block, which the frame after covers
// whole: the pixels of the overlap count once.
Built OverlappingSteps()
{
    Built out{gifbytes::Screen(8, 8, kGlobal)};
    const struct {
        int disposal, x, y, size, index;
    } steps[] = {{1, 0, 0, 8, 1}, {2, 0, 0, 4, 2}, {1, 2, 2, 4, 3}, {1, 2, 2, 4, 4}, {1, 7, 7, 1, 5}};
    for (const auto& s : steps) {
        gifbytes::Control(out.bytes, s.disposal, 10);
        gifbytes::Image(out.bytes, s.x, s.y, s.size, s.size, std::vector<uint8_t>(size_t(s.size * s.size), uint8_t(s.index)));
        out.decoded += s.size * s.size;
    }
    gifbytes::Trailer(out.bytes);
    return out;
}

struct StepCase {
    const char* name;
    Built (*make)();
    size_t keptFromLast;  // at least so many steps back from the last frame draw nothing
};

const StepCase kStepCases[] = {
    {"tiny_300_on_256", [] { return TinySteps(256, 300); }, 299},
    {"whole_disposed_12", [] { return WholeDisposed(12); }, 2},
    {"whole_kept_60", [] { return WholeKept(60); }, 8},
    {"mixed_disposals_120", [] { return MixedDisposals(120); }, 20},
    // Screens too small to keep a step: every step back draws from the first.
    {"disposal_previous", [] { return Built{DisposalPrevious(), 48 + 9 + 1}; }, 0},
    {"disposal_transparent_local", [] { return Built{DisposalTransparentLocal(), 48 + 9 + 1}; }, 0},
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class GifStepBack : public ::testing::TestWithParam<StepCase> {};

// Any walk through the frames shows each as composed from the first; steps back within
// what the composer keeps draw nothing, beyond them at most the images between two kept
// screens, and what it keeps stays within a byte per screen pixel and a byte per decoded
// pixel.
TEST_P(GifStepBack, ShowsWhatComposingFromTheFirstShows)
{
    const StepCase& c = GetParam();
    const Built file = c.make();
    const imaging::DecodedImage img = imaging::DecodeGif(file.bytes.data(), file.bytes.size());
    const CBitmapList& list = img.frames;
    const size_t n = list.size();
    const size_t bound = size_t(img.width) * size_t(img.height) + size_t(file.decoded);
    std::vector<std::vector<uint8_t>> want;
    for (size_t i = 0; i < n; ++i) {
        imaging::FrameComposer fresh;
        want.push_back(list.Frame(i, fresh).Pixels());
    }
    ASSERT_EQ(list.Frame(n - 1).Pixels(), want[n - 1]);
    const size_t drawn = list.FramesDrawn(), kept = list.StepsKept();
    std::printf("[ kept     ] %s: %zu steps back of %zu bytes, screens every %zu images of %zu bytes (bound %zu)\n",
                c.name, kept, list.StepBytesKept(), list.CheckpointEvery(), list.CheckpointBytesKept(), bound);
    EXPECT_GE(kept, c.keptFromLast);
    for (size_t i = n - 1; i-- > n - 1 - kept;)
        ASSERT_EQ(list.Frame(i).Pixels(), want[i]) << "frame " << i << " stepping back";
    EXPECT_EQ(list.FramesDrawn(), drawn) << "steps back drew images";
    // On back to the first: each step draws at most the images from the kept screen before it.
    size_t most = 0;
    for (size_t i = n - 1 - kept; i-- > 0;) {
        const size_t before = list.FramesDrawn();
        ASSERT_EQ(list.Frame(i).Pixels(), want[i]) << "frame " << i << " stepping back";
        most = std::max(most, list.FramesDrawn() - before);
    }
    if (list.CheckpointEvery() > 0) {
        EXPECT_LE(most, list.CheckpointEvery()) << "images drawn by a step back";
    }
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        size_t at = rng() % n;
        for (int move = 0; move < 60; ++move) {
            const size_t to = rng() % 4 == 0 ? rng() % n : (rng() % 2 ? std::min(n - 1, at + 1) : (at ? at - 1 : 0));
            ASSERT_EQ(list.Frame(to).Pixels(), want[to]) << "seed " << seed << ", frame " << at << " to " << to;
            ASSERT_LE(list.StepBytesKept() + list.CheckpointBytesKept(), bound);
            at = to;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GifStepBack, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The frames of a file as pixels of their own, with their delays: what the writer makes of
// them does not depend on how the list holds them.
CBitmapList OwnPixels(const CBitmapList& file)
{
    CBitmapList own;
    for (size_t i = 0; i < file.size(); ++i)
        own.Insert(i, file.Frame(i), file.Delay(i));
    return own;
}

std::string PillowAnimation(const testimg::TempDir& dir, const std::string& args)
{
    const std::string path = dir.File("pil" + std::to_string(std::hash<std::string>()(args)) + ".gif");
    testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() + "/pil_animation.py " + path + " " + args);
    return path;
}

// Frames of a file that are not written as read (the first is edited) come out byte for byte
// as the same frames held as pixels of their own: counting the colours of the areas each step
// draws changes nothing in the file, also where a frame is edited in the middle (counting
// starts again after it) or the colours outgrow the table part way. At 8 bits every frame is
// held to the saved depth's table, which counting needs.
TEST(GifSaveCounted, FileFramesSaveAsTheirPixelsDo)
{
    ASSERT_TRUE(testimg::HavePillow());
    testimg::TempDir dir;
    std::vector<std::pair<std::string, Bytes>> files = {
        {"tiny_300_on_256", TinySteps(256, 300).bytes},
        {"whole_disposed_12", WholeDisposed(12).bytes},
        {"mixed_disposals_120", MixedDisposals(120).bytes},
        {"overlapping_steps", OverlappingSteps().bytes},
    };
    for (const HandMadeCase& c : kHandMade)
        files.emplace_back(c.name, c.make());
    for (const char* args : {"64 48 12 1 0", "64 48 12 2 1", "64 48 12 3 1", "64 48 12 1 1"}) {
        const std::string path = PillowAnimation(dir, args);
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::string("pillow ") + args, Bytes(std::istreambuf_iterator<char>(in), {}));
    }
    for (const auto& [name, bytes] : files) {
        {
            const int bits = 8;
            SCOPED_TRACE(name);
            imaging::DecodedImage img = imaging::DecodeGif(bytes.data(), bytes.size());
            CBitmapList first = img.frames;
            first.Edit(0);
            EXPECT_EQ(imaging::EncodeGif(first, bits, 0), imaging::EncodeGif(OwnPixels(img.frames), bits, 0));
            if (img.frames.size() < 4)
                continue;
            const size_t middle = img.frames.size() / 2;
            first.Edit(middle);
            EXPECT_EQ(imaging::EncodeGif(first, bits, 0), imaging::EncodeGif(OwnPixels(img.frames), bits, 0))
                << "frame " << middle << " edited";
        }
    }
}

}  // namespace
