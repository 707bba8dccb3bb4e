// Effects, tones, flips, turns and the gradient: known results on small frames, the clip rule
// for every clipped call, and refused arguments.
#include "imaging/Effects.h"
#include "imaging/ImagingError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace effectstest {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Four distinct colours in a 4 x 3 frame, so mirrors and turns show where each pixel went.
CLeadBitmap Pattern()
{
    // Red follows x in steps of 60 and green follows y in steps of 100, so each of the 12 pixels
    // has its own colour and no channel overflows.
    CLeadBitmap b(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            b.SetPixel(x, y, RGB(x * 60, y * 100, 30 + x * 10 + y));
    return b;
}

using Op = std::function<void(CLeadBitmap&, const CLeadRegion*)>;

struct ClipCase {
    const char* name;
    // A null region stands for the whole frame.
    Op op;
};

// Each call needs arguments that visibly change the test frame, both within the selection and
// outside it; a neutral strength of 0, say, could fail the change counts in the test.
const ClipCase kClipped[] = {
    {"sharpen", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Sharpen(b, 500, c); }},
    {"soften", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Sharpen(b, -500, c); }},
    {"emboss", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Emboss(b, 1, 500, c); }},
    {"median", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Median(b, 2, c); }},
    {"mosaic", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Mosaic(b, 3, c); }},
    {"flip", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Flip(b, c); }},
    {"reverse", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Reverse(b, c); }},
    {"intensity", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Intensity(b, 300, c); }},
    {"contrast", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Contrast(b, 300, c); }},
    {"hue", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Hue(b, 90, c); }},
    {"saturation", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Saturation(b, -600, c); }},
    {"invert", [](CLeadBitmap& b, const CLeadRegion* c) { imaging::Invert(b, c); }},
    {"gradient",
     [](CLeadBitmap& b, const CLeadRegion* c) { imaging::DrawGradient(b, 0, 0, 8, 6, kBlack, kRed, 0, 256, c); }},
};

class Clipped : public ::testing::TestWithParam<ClipCase> {};

// Pixels outside the selection keep their colour; the whole frame changes without one.
TEST_P(Clipped, ChangesOnlyTheSelection)
{
    // The channels vary with x, y and their product, which gives neighbourhood effects differences
    // to work on.
    CLeadBitmap img(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            img.SetPixel(x, y, RGB(x * 30, y * 40, (x * y * 17) % 256));
    // The selection covers x 2 to 4 and y 1 to 3 without (3, 2), so 8 pixels. The hole catches
    // code that uses only the bounding rectangle.
    CLeadRegion clip(8, 6);
    clip.CombineRect(2, 1, 3, 3, RGN_COMBINE_SET);
    clip.CombineRect(3, 2, 1, 1, RGN_COMBINE_XOR);  // a hole in the middle

    CLeadBitmap clipped = img;
    GetParam().op(clipped, &clip);
    // An effect may map some pixels to their own colour, so a single change is enough.
    int changedInside = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            if (clip.Contains(x, y))
                changedInside += clipped.GetPixel(x, y) != img.GetPixel(x, y);
            else
                EXPECT_EQ(clipped.GetPixel(x, y), img.GetPixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(changedInside, 0);

    CLeadBitmap whole = img;
    GetParam().op(whole, nullptr);
    // Shows that the effect does reach the area outside the selection when unclipped; otherwise
    // the check above could pass without any clipping.
    int changedOutside = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            changedOutside += !clip.Contains(x, y) && whole.GetPixel(x, y) != img.GetPixel(x, y);
    EXPECT_GT(changedOutside, 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, Clipped, ::testing::ValuesIn(kClipped),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Effects, FlipAndReverseMirror)
{
    CLeadBitmap b = Pattern();
    const CLeadBitmap orig = b;
    // With three rows, rows 0 and 2 change places and the middle row stays.
    imaging::Flip(b);
    EXPECT_EQ(b.GetPixel(1, 0), orig.GetPixel(1, 2));
    EXPECT_EQ(b.GetPixel(3, 1), orig.GetPixel(3, 1));
    // A second flip must undo the first, and it also restores the frame for the Reverse checks
    // that follow.
    imaging::Flip(b);
    EXPECT_EQ(b, orig);
    // Column x goes to 3 - x, so 0 pairs with 3 and 1 with 2.
    imaging::Reverse(b);
    EXPECT_EQ(b.GetPixel(0, 2), orig.GetPixel(3, 2));
    EXPECT_EQ(b.GetPixel(1, 0), orig.GetPixel(2, 0));
}

struct TurnCase {
    const char* name;
    // Angles are in hundredths of a degree, positive clockwise. Flag 1 lets the frame change its
    // size to fit the turned image, 0 keeps it.
    int angle, flags;
    int w, h;
    // Where the source's top-left and top-right pixels land.
    int tlx, tly, trx, try_;
};

// In the clockwise quarter turn (x, y) goes to (2 - y, x), so (0, 0) lands on (2, 0) and (3, 0) on
// (2, 3). Anticlockwise it goes to (y, 3 - x), which gives (0, 3) and (0, 0).
const TurnCase kTurns[] = {
    {"none", 0, 0, 4, 3, 0, 0, 3, 0},
    {"full_turn", 36000, 1, 4, 3, 0, 0, 3, 0},
    {"quarter_clockwise_grown", 9000, 1, 3, 4, 2, 0, 2, 3},
    {"quarter_anticlockwise_grown", -9000, 1, 3, 4, 0, 3, 0, 0},
    {"half_turn_kept", 18000, 0, 4, 3, 3, 2, 0, 2},
};

class Turn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turn, PixelsLandWhereTheTurnPutsThem)
{
    const TurnCase& c = GetParam();
    CLeadBitmap b = Pattern();
    const CLeadBitmap orig = b;
    imaging::Rotate(b, c.angle, c.flags, kWhite);
    // The size is asserted first because the positions below are only valid in a frame of that
    // size.
    ASSERT_EQ(b.Width(), c.w);
    ASSERT_EQ(b.Height(), c.h);
    // Two corners are enough to tell a turn from a mirror image, as each outcome puts the pair in
    // a different place.
    EXPECT_EQ(b.GetPixel(c.tlx, c.tly), orig.GetPixel(0, 0));
    EXPECT_EQ(b.GetPixel(c.trx, c.try_), orig.GetPixel(3, 0));
}

INSTANTIATE_TEST_SUITE_P(Effects, Turn, ::testing::ValuesIn(kTurns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Effects, RotateKeepingTheSizeFillsCornersWithTheBackColour)
{
    // After 45 degrees the sides of the square lie 10 from the centre along the diagonals, while
    // the corner pixel's centre is about 13.4 away, so nothing covers it.
    CLeadBitmap b(20, 20, 24, kBlack);
    imaging::Rotate(b, 4500, 0, kRed);
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(b.GetPixel(0, 0), kRed);
    EXPECT_EQ(b.GetPixel(10, 10), kBlack);
}

TEST(Effects, ShearGrowsTheFrameAndSlidesRows)
{
    CLeadBitmap b(4, 5, 24, kBlack);
    // At 45 degrees each row moves one pixel further than the one below it, so 5 rows add 4 to the
    // width of 4.
    imaging::Shear(b, 4500, true, kRed);
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.Height(), 5);
    // Bottom row stays, top row moves by the height less one.
    EXPECT_EQ(b.GetPixel(0, 4), kBlack);
    // The top row now holds the image in x 4 to 7 and the back colour in x 0 to 3; both sides of
    // that border are checked.
    EXPECT_EQ(b.GetPixel(4, 0), kBlack);
    EXPECT_EQ(b.GetPixel(3, 0), kRed);
    CLeadBitmap v(4, 5, 24, kBlack);
    // The vertical case shifts columns instead: 4 columns add 3 rows. With the negative angle
    // column 0 stays at the top and column 3 starts at row 3.
    imaging::Shear(v, -4500, false, kRed);
    EXPECT_EQ(v.Width(), 4);
    EXPECT_EQ(v.Height(), 8);
    EXPECT_EQ(v.GetPixel(0, 0), kBlack);
    EXPECT_EQ(v.GetPixel(3, 3), kBlack);
    EXPECT_EQ(v.GetPixel(3, 2), kRed);
}

struct ToneCase {
    const char* name;
    std::function<void(CLeadBitmap&)> op;
    COLORREF in, out;
};

// Strengths run to 1000 either way. Intensity -200 subtracts 51, a fifth of 255, and stops at 0,
// so 10, 100, 200 become 0, 49, 149. Contrast scales the distance from 128: at 1000 it doubles, so
// 100 becomes 72 and 150 becomes 172, and at -1000 it vanishes. Red without saturation becomes
// 128, halfway between its 255 and 0.
const ToneCase kTones[] = {
    {"intensity_full_up", [](CLeadBitmap& b) { imaging::Intensity(b, 1000); }, RGB(10, 100, 200), kWhite},
    {"intensity_down", [](CLeadBitmap& b) { imaging::Intensity(b, -200); }, RGB(10, 100, 200), RGB(0, 49, 149)},
    {"contrast_none_left", [](CLeadBitmap& b) { imaging::Contrast(b, -1000); }, RGB(10, 100, 200),
     RGB(128, 128, 128)},
    {"contrast_doubled", [](CLeadBitmap& b) { imaging::Contrast(b, 1000); }, RGB(100, 128, 150), RGB(72, 128, 172)},
    {"hue_red_to_green", [](CLeadBitmap& b) { imaging::Hue(b, 120); }, kRed, RGB(0, 255, 0)},
    {"hue_red_to_blue", [](CLeadBitmap& b) { imaging::Hue(b, -120); }, kRed, RGB(0, 0, 255)},
    {"hue_grey_stays", [](CLeadBitmap& b) { imaging::Hue(b, 90); }, RGB(77, 77, 77), RGB(77, 77, 77)},
    {"saturation_to_grey", [](CLeadBitmap& b) { imaging::Saturation(b, -1000); }, kRed, RGB(128, 128, 128)},
    {"invert", [](CLeadBitmap& b) { imaging::Invert(b); }, RGB(10, 100, 200), RGB(245, 155, 55)},
    {"emboss_flat_is_mid_grey", [](CLeadBitmap& b) { imaging::Emboss(b, 3, 1000); }, RGB(90, 20, 200),
     RGB(128, 128, 128)},
    {"sharpen_flat_stays", [](CLeadBitmap& b) { imaging::Sharpen(b, 1000); }, RGB(90, 20, 200), RGB(90, 20, 200)},
};

class Tone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(Tone, OneColourMapsToItsResult)
{
    // A flat frame gives the neighbourhood effects no edges, so emboss and sharpen also have one
    // exact result, border pixels included.
    CLeadBitmap b(3, 3, 24, GetParam().in);
    GetParam().op(b);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.GetPixel(x, y), GetParam().out) << std::hex << b.GetPixel(x, y);
}

INSTANTIATE_TEST_SUITE_P(Effects, Tone, ::testing::ValuesIn(kTones),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Effects, MedianRemovesASpeckAndMosaicAveragesBlocks)
{
    // The speck is one black pixel against eight white ones in its 3 x 3 neighbourhood, so the
    // median is white.
    CLeadBitmap b(5, 5, 24, kWhite);
    b.SetPixel(2, 2, kBlack);
    imaging::Median(b, 3);
    EXPECT_EQ(b.GetPixel(2, 2), kWhite);

    CLeadBitmap m(4, 2, 24, kBlack);
    // The left 2 x 2 block has two white and two black pixels, whose mean of 127.5 rounds up to
    // 128. The right block is all black and must not pick up anything from the left one.
    m.SetPixel(0, 0, kWhite);
    m.SetPixel(1, 1, kWhite);
    imaging::Mosaic(m, 2);
    EXPECT_EQ(m.GetPixel(0, 0), RGB(128, 128, 128));
    EXPECT_EQ(m.GetPixel(1, 0), RGB(128, 128, 128));
    EXPECT_EQ(m.GetPixel(2, 0), kBlack);
}

TEST(Effects, SharpenAndSoftenMoveAnEdgeApartAndTogether)
{
    // One row of 100, 100, 200, 200 puts the edge between x = 1 and x = 2. Having a single row
    // also makes the effect deal with missing neighbours above and below.
    CLeadBitmap b(4, 1, 24, RGB(100, 100, 100));
    b.SetPixel(2, 0, RGB(200, 200, 200));
    b.SetPixel(3, 0, RGB(200, 200, 200));
    CLeadBitmap sharp = b, soft = b;
    imaging::Sharpen(sharp, 500);
    imaging::Sharpen(soft, -1000);
    // Only the direction is checked: sharpening pushes both sides beyond their old values,
    // softening pulls them towards each other.
    EXPECT_LT(GetRValue(sharp.GetPixel(1, 0)), 100);
    EXPECT_GT(GetRValue(sharp.GetPixel(2, 0)), 200);
    EXPECT_GT(GetRValue(soft.GetPixel(1, 0)), 100);
    EXPECT_LT(GetRValue(soft.GetPixel(2, 0)), 200);
}

TEST(Gradient, RunsFromStartToEndInBands)
{
    CLeadBitmap b(9, 2);
    imaging::DrawGradient(b, 0, 0, 9, 2, kBlack, kWhite, GRADIENT_LEFT_RIGHT, 256);
    EXPECT_EQ(b.GetPixel(0, 1), kBlack);
    EXPECT_EQ(b.GetPixel(8, 0), kWhite);
    // Column 4 is halfway along columns 0 to 8, and the middle of 0 and 255 rounds up to 128.
    EXPECT_EQ(b.GetPixel(4, 0), RGB(128, 128, 128));
    // Bands may repeat a value but never step back towards the start colour.
    for (int x = 1; x < 9; ++x)
        EXPECT_GE(GetRValue(b.GetPixel(x, 0)), GetRValue(b.GetPixel(x - 1, 0)));

    // Two steps: only the two end colours.
    imaging::DrawGradient(b, 0, 0, 9, 2, kBlack, kRed, GRADIENT_TOP_BOTTOM, 2);
    // Two rows and two steps give each row one of the end colours. This call also has to cover
    // everything the first gradient drew.
    EXPECT_EQ(b.GetPixel(5, 0), kBlack);
    EXPECT_EQ(b.GetPixel(5, 1), kRed);

    // Out from the centre: the middle takes the start colour, the corners the end colour.
    CLeadBitmap c(9, 9);
    // An odd size gives the frame an exact centre pixel at (4, 4).
    for (int style : {GRADIENT_CENTRE_OUT, GRADIENT_RECT_OUT}) {
        imaging::DrawGradient(c, 0, 0, 9, 9, kRed, kBlack, style, 256);
        EXPECT_EQ(c.GetPixel(4, 4), kRed) << style;
        EXPECT_EQ(c.GetPixel(0, 0), kBlack) << style;
    }
    // A rectangle partly off the frame is clipped.
    CLeadBitmap d(3, 3, 24, kRed);
    // The rectangle spans x -3 to 2 and y 1 to 9, of which rows 1 and 2 lie in the frame. With
    // equal end colours only the covered area matters, not the style.
    imaging::DrawGradient(d, -3, 1, 6, 9, kBlack, kBlack, GRADIENT_DIAGONAL_UP, 16);
    EXPECT_EQ(d.GetPixel(0, 0), kRed);
    EXPECT_EQ(d.GetPixel(2, 2), kBlack);
}

TEST(Effects, RefusedArgumentsLeaveTheFrame)
{
    const CLeadBitmap orig = Pattern();
    CLeadBitmap b = orig;
    // The region is 2 x 2 while the frame is 4 x 3. It has a pixel selected, so it is refused for
    // its size and not for being empty.
    CLeadRegion wrongSize(2, 2);
    wrongSize.CombineRect(0, 0, 1, 1, RGN_COMBINE_SET);
    // Several values lie just past ones accepted elsewhere in these tests: 1001 and -1001 against
    // 1000 and -1000, a shear of 4501 against 4500, and 1 gradient step against 2.
    const std::vector<std::function<void()>> calls = {
        [&] { imaging::Sharpen(b, 1001); },
        [&] { imaging::Emboss(b, 8, 10); },
        [&] { imaging::Emboss(b, 0, -1); },
        [&] { imaging::Median(b, 0); },
        [&] { imaging::Median(b, 33); },
        [&] { imaging::Mosaic(b, 0); },
        [&] { imaging::Hue(b, 181); },
        [&] { imaging::Saturation(b, -1001); },
        [&] { imaging::Shear(b, 4501, true, kWhite); },
        [&] { imaging::DrawGradient(b, 0, 0, 2, 2, kBlack, kWhite, GRADIENT_STYLE_COUNT, 16); },
        [&] { imaging::DrawGradient(b, 0, 0, 2, 2, kBlack, kWhite, 0, 1); },
        [&] { imaging::Invert(b, &wrongSize); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_THROW(calls[i](), CImagingException) << i;
        // All calls share b, so a call that changed it before throwing would be caught here, and
        // the rounds after it would fail too.
        EXPECT_EQ(b, orig) << i;
    }
}

TEST(Effects, TurnsBeyondTheLimitsAreRefused)
{
    // At 45 degrees 30000 columns would add 29999 rows to the 2 there are, about 900 million
    // pixels in all. The call must throw and leave the height alone.
    CLeadBitmap b(30000, 2, 24, kBlack);
    EXPECT_THROW(imaging::Shear(b, 4500, false, kWhite), CImagingException);
    EXPECT_EQ(b.Height(), 2);
}

}  // namespace effectstest
