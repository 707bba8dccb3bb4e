// Colour reduction: properties of the mapped pixels rather than the algorithm's steps.
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CLeadBitmap Solid(int w, int h, COLORREF c) { return CLeadBitmap(w, h, 24, c); }

// Reads red alone, which stands for the grey level as long as the three channels are equal.
int Grey(const CLeadBitmap& b, int x, int y) { return GetRValue(b.GetPixel(x, y)); }

// One row of arguments for ColorRes, with what may be expected of a frame of a single colour.
struct ReduceCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int bits, palette, dither;
    bool sameColour;  // the single colour comes back unchanged
};

// Rows with false only skip the exact comparison; the result must still be one colour. With
// direct16, for example, red 200 falls between the 5-bit levels 24 and 25, which widen to 198 and
// 206, so it cannot come back exactly.
const ReduceCase kOneColour[] = {
    {"opt1", 1, CRP_OPTIMIZEDPALETTE, 0, true},
    {"opt1_dither", 1, CRP_OPTIMIZEDPALETTE, 1, true},
    {"opt4_dither", 4, CRP_OPTIMIZEDPALETTE, 1, true},
    {"opt8", 8, CRP_OPTIMIZEDPALETTE, 0, true},
    {"fixed1", 1, CRP_FIXEDPALETTE, 0, false},
    {"fixed4", 4, CRP_FIXEDPALETTE, 0, false},
    {"fixed8", 8, CRP_FIXEDPALETTE, 0, false},
    {"direct12", 12, CRP_FIXEDPALETTE, 0, false},
    {"direct16", 16, CRP_FIXEDPALETTE, 0, false},
    {"true24", 24, CRP_BYTEORDERRGB, 0, true},
};

class OneColour : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(OneColour, StaysOneColour)
{
    const ReduceCase& c = GetParam();
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, Solid(23, 9, RGB(200, 30, 90))), 0);
    ASSERT_EQ(lead.ColorRes(c.bits, c.palette, c.dither, 0), 0);
    const auto colours = testimg::Colours(lead.GetBitmap());
    // Dithering must not scatter a second colour over a flat frame. The assertion also guards the
    // dereference of begin() below.
    ASSERT_EQ(colours.size(), 1u);
    if (c.sameColour) {
        EXPECT_EQ(*colours.begin(), RGB(200, 30, 90));
    }
    // The frame has to report the new depth, whatever happened to its colours.
    EXPECT_EQ(lead.GetBitmapBits(), c.bits);
}

INSTANTIATE_TEST_SUITE_P(Reduce, OneColour, ::testing::ValuesIn(kOneColour),
                         [](const auto& info) { return std::string(info.param.name); });

// Four greys 0, 85, 170 and 255; each pixel goes to the nearest.
TEST(GreyRamp, FourGreysWithoutDitherTakeTheNearest)
{
    // The column number is the grey value, so a pixel's x also tells what its input was.
    CLeadBitmap ramp(256, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.SetPixel(x, y, RGB(x, x, x));
    // The pairs sit on both sides of the midpoints 42.5, 127.5 and 212.5. Grey 42 is 42 away from
    // 0 and 43 away from 85, while 43 is the other way round. No whole grey is a tie.
    const struct { int in, out; } expected[] = {
        {0, 0}, {42, 0}, {43, 85}, {85, 85}, {127, 85}, {128, 170}, {170, 170}, {212, 170}, {213, 255}, {255, 255},
    };
    // Through the fixed palette and through the default palette as user palette.
    for (int route = 0; route < 2; ++route) {
        // A new object for each route, so the palette set in route 1 cannot affect route 0.
        CMyLead lead;
        ASSERT_EQ(lead.InsertBitmapListItem(-1, ramp), 0);
        if (route == 0) {
            ASSERT_EQ(lead.ColorRes(2, CRP_FIXEDPALETTE, 0, 0), 0);
        } else {
            // Must come before the reduction, because CRP_USERPALETTE is refused while no user
            // palette is set.
            ASSERT_EQ(lead.SetDefaultPalette(2), 0);
            ASSERT_EQ(lead.ColorRes(2, CRP_USERPALETTE, 0, 0), 0);
        }
        const CLeadBitmap out = lead.GetBitmap();
        for (auto e : expected)
            for (int y = 0; y < 4; ++y)
                EXPECT_EQ(Grey(out, e.in, y), e.out) << "grey " << e.in << " route " << route;
        // Covers the whole ramp, not just the values around the thresholds, by comparing the
        // distance actually taken with the distance to each of the four levels.
        for (int x = 0; x < 256; ++x) {
            const int got = Grey(out, x, 0);
            for (int level : {0, 85, 170, 255})
                EXPECT_LE(std::abs(got - x), std::abs(level - x)) << x;
        }
    }
}

// With dithering only the four greys occur. Each row of the horizontal ramp keeps its
// mean within 5 grey values of the ramp's 127.5; rows of one constant grey keep the mean
// of every band of 16 rows within 3 of that band's input (the error a row passes down is
// at most 9/16 of half a step per pixel, so it cannot build up over a band).
TEST(GreyRamp, FourGreysWithDitherKeepMeans)
{
    // Reduces the image to 2 bits with dithering and hands the mean of each output row to verify.
    // A failed ASSERT leaves only this lambda, so verify is then skipped and the test goes on with
    // the next image.
    auto check = [](const CLeadBitmap& in, auto&& verify) {
        CMyLead lead;
        ASSERT_EQ(lead.InsertBitmapListItem(-1, in), 0);
        ASSERT_EQ(lead.ColorRes(2, CRP_FIXEDPALETTE, 1, 0), 0);
        const CLeadBitmap out = lead.GetBitmap();
        std::vector<double> rowMeans;
        for (int y = 0; y < out.Height(); ++y) {
            double sum = 0;
            for (int x = 0; x < out.Width(); ++x) {
                const COLORREF c = out.GetPixel(x, y);
                const int g = GetRValue(c);
                ASSERT_TRUE(g == 0 || g == 85 || g == 170 || g == 255) << g;
                // With all three channels equal, the red value summed here speaks for the whole
                // pixel.
                ASSERT_EQ(c, RGB(g, g, g));
                sum += g;
            }
            rowMeans.push_back(sum / out.Width());
        }
        verify(rowMeans);
    };
    const int w = 256, h = 64;
    CLeadBitmap ramp(w, h), rows(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ramp.SetPixel(x, y, RGB(x, x, x));
            // With 64 rows the greys run from 0 to 252 in steps of 4, one constant grey per row.
            rows.SetPixel(x, y, RGB(y * 4, y * 4, y * 4));
        }
    check(ramp, [](const std::vector<double>& means) {
        for (size_t y = 0; y < means.size(); ++y)
            EXPECT_NEAR(means[y], 127.5, 5.0) << "row " << y;
    });
    check(rows, [](const std::vector<double>& means) {
        // Reads 16 means per round, so the height must be a multiple of 16. For the band from row
        // 16 the inputs are 64 to 124 with a mean of 94, and the output mean may lie between 91
        // and 97.
        for (size_t band = 0; band < means.size(); band += 16) {
            double got = 0, want = 0;
            for (size_t y = band; y < band + 16; ++y) {
                got += means[y];
                want += double(y) * 4;
            }
            EXPECT_NEAR(got / 16, want / 16, 3.0) << "band from row " << band;
        }
    });
}

// An optimised palette as large as the image's colour count is exact, with or without dither.
TEST(OptimisedPalette, ExactForFewColours)
{
    for (int dither : {0, 1}) {
        // Depth and colour count: three pairs fill the palette exactly, and 9 colours at 4 bits
        // leave entries over.
        for (auto [bits, colours] : {std::pair{4, 16}, std::pair{1, 2}, std::pair{8, 256}, std::pair{4, 9}}) {
            const CLeadBitmap src = testimg::Banded(31, 17, colours);
            // Makes sure the source really has that many colours; with fewer, the exact result
            // below would prove less.
            ASSERT_EQ(testimg::Colours(src).size(), size_t(colours));
            CMyLead lead;
            ASSERT_EQ(lead.InsertBitmapListItem(-1, src), 0);
            ASSERT_EQ(lead.ColorRes(bits, CRP_OPTIMIZEDPALETTE, dither, 0), 0);
            EXPECT_EQ(lead.GetBitmap().Pixels(), src.Pixels()) << bits << " dither " << dither;
        }
    }
}

// Without dithering, every pixel takes the nearest colour of those the reduction produced.
TEST(OptimisedPalette, ManyColoursMapToNearest)
{
    const CLeadBitmap src = testimg::Gradient(64, 48);
    for (int bits : {1, 3, 4, 8}) {
        CMyLead lead;
        ASSERT_EQ(lead.InsertBitmapListItem(-1, src), 0);
        ASSERT_EQ(lead.ColorRes(bits, CRP_OPTIMIZEDPALETTE, 0, 0), 0);
        const CLeadBitmap out = lead.GetBitmap();
        // The palette is taken from the output itself, so an entry that no pixel was mapped to is
        // not seen here.
        const auto palette = testimg::Colours(out);
        EXPECT_LE(palette.size(), size_t(1) << bits);
        // Squared distance with equal channel weights. The largest value is 3 * 255 * 255 =
        // 195075, well within int.
        auto dist = [](COLORREF a, COLORREF b) {
            const int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b), db = GetBValue(a) - GetBValue(b);
            return dr * dr + dg * dg + db * db;
        };
        // Every third pixel in both directions gives 22 * 16 = 352 samples, which limits the work
        // when each is compared with up to 256 colours.
        for (int y = 0; y < src.Height(); y += 3)
            for (int x = 0; x < src.Width(); x += 3) {
                const int got = dist(src.GetPixel(x, y), out.GetPixel(x, y));
                for (COLORREF p : palette)
                    ASSERT_LE(got, dist(src.GetPixel(x, y), p)) << bits;
            }
        // The colours count argument limits the palette further.
        CMyLead limited;
        // Asks for 8 bits but only 5 colours, so the count has to win over the 256 entries the
        // depth would allow.
        ASSERT_EQ(limited.InsertBitmapListItem(-1, src), 0);
        ASSERT_EQ(limited.ColorRes(8, CRP_OPTIMIZEDPALETTE, 1, 5), 0);
        EXPECT_LE(testimg::Colours(limited.GetBitmap()).size(), 5u);
    }
}

// Only colours of the palette in use occur, with and without dither.
TEST(Palettes, OnlyPaletteColoursOccur)
{
    const CLeadBitmap src = testimg::Gradient(50, 40);
    // Five entries, one more than 2 bits can address; the last one is what the final check of the
    // loop looks for.
    const COLORREF user[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(250, 250, 250), RGB(10, 60, 10), RGB(1, 2, 3)};
    for (int dither : {0, 1}) {
        for (int bits = 1; bits <= 8; ++bits) {
            CMyLead lead;
            ASSERT_EQ(lead.InsertBitmapListItem(-1, src), 0);
            ASSERT_EQ(lead.ColorRes(bits, CRP_FIXEDPALETTE, dither, 0), 0);
            const imaging::Palette fixed = imaging::FixedPalette(bits);
            EXPECT_LE(fixed.size(), size_t(1) << bits);
            for (COLORREF c : testimg::Colours(lead.GetBitmap())) {
                // Palette entries are compared in the form PackRgb gives, so the COLORREF is taken
                // apart and packed again first.
                const uint32_t packed = imaging::PackRgb(GetRValue(c), GetGValue(c), GetBValue(c));
                EXPECT_NE(std::find(fixed.begin(), fixed.end(), packed), fixed.end()) << bits;
            }
        }
        CMyLead lead;
        ASSERT_EQ(lead.InsertBitmapListItem(-1, src), 0);
        ASSERT_EQ(lead.SetUserPaletteEntries(5, user), 0);
        ASSERT_EQ(lead.ColorRes(8, CRP_USERPALETTE, dither, 0), 0);
        for (COLORREF c : testimg::Colours(lead.GetBitmap()))
            EXPECT_NE(std::find(std::begin(user), std::end(user), c), std::end(user));
        // A 2-bit reduction takes only the first four user entries.
        ASSERT_EQ(lead.ColorRes(2, CRP_USERPALETTE, dither, 0), 0);
        // This reduction starts from the 8-bit result above, where the fifth entry was still
        // allowed. Pixels that had taken it must have moved to one of the first four.
        EXPECT_EQ(testimg::Colours(lead.GetBitmap()).count(RGB(1, 2, 3)), 0u);
    }
    // The loop above only sets an upper limit on the size; for 4 and 8 bits the fixed palette must
    // be full.
    EXPECT_EQ(imaging::FixedPalette(4).size(), 16u);
    EXPECT_EQ(imaging::FixedPalette(8).size(), 256u);
}

// Direct depths keep fewer bits per channel; values are the widened levels, the nearest
// ones without dithering.
TEST(DirectColour, ChannelsKeepTheirBits)
{
    // Widening repeats the top bits in the low ones: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 =
    // 132, so the highest level reaches full white.
    EXPECT_EQ(imaging::WidenChannel(31, 5), 255);
    EXPECT_EQ(imaging::WidenChannel(16, 5), (16 << 3) | (16 >> 2));
    EXPECT_EQ(imaging::WidenChannel(1, 1), 255);
    const CLeadBitmap src = testimg::Gradient(64, 64);
    for (int bits : {9, 12, 15, 16, 18}) {
        const imaging::ChannelBits cb = imaging::DirectChannelBits(bits);
        // Depth 16 is expected to use 15 colour bits; at the other depths the channel bits add up
        // to the depth.
        EXPECT_EQ(bits == 16 ? 15 : bits, cb.r + cb.g + cb.b);
        for (int dither : {0, 1}) {
            CMyLead lead;
            ASSERT_EQ(lead.InsertBitmapListItem(-1, src), 0);
            ASSERT_EQ(lead.ColorRes(bits, CRP_FIXEDPALETTE, dither, 0), 0);
            const CLeadBitmap out = lead.GetBitmap();
            // Indexed by i % 3 below, which relies on Pixels() holding three bytes per pixel in
            // red, green, blue order without row padding.
            const int n[3] = {cb.r, cb.g, cb.b};
            for (size_t i = 0; i < out.Pixels().size(); ++i) {
                const int ch = int(i % 3), v = out.Pixels()[i];
                // The top bits of a valid value are its level, and widening that level must give
                // the value back. With 5 bits, 132 gives level 16 and again 132, while 133 would
                // also give 132 and fail.
                const int q = v >> (8 - n[ch]);
                ASSERT_EQ(imaging::WidenChannel(q, n[ch]), v) << bits;
                // Dithering may pick a level further away to carry the error, so nearness is only
                // required without it.
                if (!dither) {
                    const int in = src.Pixels()[i];
                    for (int k = 0; k < (1 << n[ch]); ++k)
                        ASSERT_LE(std::abs(v - in), std::abs(imaging::WidenChannel(k, n[ch]) - in));
                }
            }
        }
    }
}

// Reduces a list of three frames, then raises it to 24 bits: the depth changes back, but the lost
// colours do not return.
TEST(ColorResList, EveryFrameAndBackToTrueColour)
{
    CMyLead lead;
    // Widths of 30 to 32 and delays of 0, 100 and 200 tell the frames apart, so a swapped or
    // repeated frame would show.
    for (int f = 0; f < 3; ++f)
        ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Gradient(30 + f, 20), 100 * f), 0);
    ASSERT_EQ(lead.ColorResList(4, CRP_OPTIMIZEDPALETTE, 1, 0), 0);
    // Kept for the comparison after the second call, which has to leave these pixels as they are.
    const CBitmapList reduced = lead.GetBitmapList();
    for (size_t i = 0; i < reduced.size(); ++i) {
        EXPECT_EQ(reduced.Frame(i).Bits(), 4);
        EXPECT_LE(testimg::Colours(reduced.Frame(i)).size(), 16u);
    }
    ASSERT_EQ(lead.ColorResList(24, CRP_BYTEORDERRGB, 0, 0), 0);
    const CBitmapList back = lead.GetBitmapList();
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back.Frame(i).Bits(), 24);
        EXPECT_EQ(back.Frame(i).Pixels(), reduced.Frame(i).Pixels());
        // Delays have to survive both conversions.
        EXPECT_EQ(back.Delay(i), int(100 * i));
    }
}

TEST(ColorRes, RefusedArgumentsChangeNothing)
{
    struct { int bits, palette, colours; short code; } cases[] = {
        {0, CRP_FIXEDPALETTE, 0, IMG_ERROR_INV_PARAMETER},
        {25, CRP_FIXEDPALETTE, 0, IMG_ERROR_INV_PARAMETER},
        {8, 3, 0, IMG_ERROR_INV_PARAMETER},
        {8, CRP_USERPALETTE, 0, IMG_ERROR_INV_PARAMETER},  // no user palette set
        {4, CRP_OPTIMIZEDPALETTE, -1, IMG_ERROR_INV_PARAMETER},
    };
    for (auto c : cases) {
        CMyLead lead;
        // With method errors off, a failed call returns its code; left on, it throws, as the last
        // check of this test shows.
        lead.SetEnableMethodErrors(false);
        ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Gradient(8, 8)), 0);
        ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Gradient(8, 8)), 0);
        // Two frames are loaded so that the snapshot also catches a list call that changes some
        // frames before it fails.
        const CBitmapList before = lead.GetBitmapList();
        EXPECT_EQ(lead.ColorRes(c.bits, c.palette, 0, c.colours), c.code);
        EXPECT_EQ(lead.ColorResList(c.bits, c.palette, 0, c.colours), c.code);
        EXPECT_EQ(lead.GetBitmapList(), before);
    }
    CMyLead empty;
    empty.SetEnableMethodErrors(false);
    EXPECT_EQ(empty.ColorRes(8, CRP_FIXEDPALETTE, 0, 0), IMG_ERROR_NO_BITMAP);
    // The same call on an empty object as above, but with the default error setting.
    EXPECT_THROW(CMyLead().ColorRes(8, CRP_FIXEDPALETTE, 0, 0), CImagingException);
}

// Each round uses its own object, so equal results mean that the optimised palette and the
// dithering depend only on the input and the arguments.
TEST(ColorRes, SameInputSameOutput)
{
    CLeadBitmap results[2];
    for (auto& r : results) {
        CMyLead lead;
        ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Gradient(70, 50)), 0);
        ASSERT_EQ(lead.ColorRes(6, CRP_OPTIMIZEDPALETTE, 1, 0), 0);
        r = lead.GetBitmap();
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(DecreaseUsedColor, LeavesAtMostTwoToTheDepthColours)
{
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, testimg::Gradient(80, 80)), 0);
    for (int depth : {1, 2, 4, 8, 9, 12}) {
        for (int dither : {0, 1}) {
            // DecreaseUsedColor changes the object it is called on, so every combination starts
            // from a new one made from the untouched source frame.
            auto dib = lead.CreateDibObj();
            ASSERT_TRUE(dib);
            ASSERT_TRUE(dib->DecreaseUsedColor(depth, dither));
            // At depths 9 and 12 the limits are 512 and 4096 colours, below the 6400 pixels of the
            // frame.
            EXPECT_LE(testimg::Colours(dib->Bitmap()).size(), size_t(1) << depth) << depth;
            EXPECT_EQ(dib->Bitmap().Bits(), depth);
        }
    }
    auto dib = lead.CreateDibObj();
    // Depths outside the range are reported by a false result here, not by an exception.
    EXPECT_FALSE(dib->DecreaseUsedColor(0, 0));
    EXPECT_FALSE(dib->DecreaseUsedColor(25, 0));
    // Without a frame there is nothing to build from, and the result is null.
    EXPECT_EQ(CMyLead().CreateDibObj(), nullptr);
}

}  // namespace
