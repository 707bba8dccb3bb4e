// Regions, marking, floater, combine, flood fill and colour count on small hand-drawn frames.
#include "imaging/ImagingError.h"
#include "imaging/Region.h"

#include <gtest/gtest.h>

#include <string>

namespace regiontest {

// Small pictures and region shapes are written as rows of characters, so an expected result can be
// read off a test as a drawing. Draw turns the rows into a bitmap, the imaging call under test
// changes it or a region, and Picture or Mask turns the result back into text for a single string
// comparison. Marking drags and flood fills run from tables of cases, the rest as separate tests.
// The serpentine corridor is built in a loop and checked by pixel count instead.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A frame drawn from rows of characters: '.' white, 'r' red, 'b' blue, 'R' almost red.
CLeadBitmap Draw(std::initializer_list<const char*> rows)
{
    // The width comes from the first row alone, so there must be at least one row and the others
    // must be as long as the first.
    const int h = int(rows.size()), w = int(std::string(*rows.begin()).size());
    CLeadBitmap b(w, h);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x) {
            const char c = row[x];
            b.SetPixel(x, y, c == 'r' ? kRed : c == 'b' ? kBlue : c == 'R' ? RGB(254, 0, 0) : kWhite);
        }
        ++y;
    }
    return b;
}

// The region as rows of '#' (inside) and '.'.
std::string Mask(const CLeadRegion& r)
{
    std::string s;
    for (int y = 0; y < r.ImageHeight(); ++y) {
        for (int x = 0; x < r.ImageWidth(); ++x)
            s += r.Contains(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// The inverse of Draw, except that a colour outside its alphabet prints as '?', so an unexpected
// colour shows as a mismatch instead of passing for white.
std::string Picture(const CLeadBitmap& b)
{
    std::string s;
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            const COLORREF c = b.GetPixel(x, y);
            s += c == kWhite ? '.' : c == kRed ? 'r' : c == kBlue ? 'b' : c == RGB(254, 0, 0) ? 'R' : '?';
        }
        s += '\n';
    }
    return s;
}

TEST(Region, ShapesAndCombineModes)
{
    CLeadRegion r(5, 3);
    r.CombineRect(1, 0, 3, 2, RGN_COMBINE_SET);
    EXPECT_EQ(Mask(r), ".###.\n.###.\n.....\n");
    // Bounds hold left, top, width and height: columns 1 to 3 and rows 0 to 1 give 3 and 2.
    EXPECT_EQ(r.Bounds(), (CRgnBounds{1, 0, 3, 2}));
    // Exclusive or with the whole image: the complement within the image.
    r.CombineRect(0, 0, 5, 3, RGN_COMBINE_XOR);
    EXPECT_EQ(Mask(r), "#...#\n#...#\n#####\n");
    // The 15 pixels of the image less the 6 that were set before.
    EXPECT_EQ(r.PixelCount(), 9);
    // Set replaces; a rectangle hanging off the image is clipped.
    r.CombineRect(3, -2, 10, 4, RGN_COMBINE_SET);
    // The rectangle spans columns 3 to 12 and rows -2 to 1; only columns 3 and 4 in rows 0 and 1
    // lie on the image.
    EXPECT_EQ(Mask(r), "...##\n...##\n.....\n");
    // Two exclusive ors with the same rectangle cancel out, so the mask must come back unchanged.
    r.CombineRect(0, 0, 5, 3, RGN_COMBINE_XOR);
    r.CombineRect(0, 0, 5, 3, RGN_COMBINE_XOR);
    EXPECT_EQ(Mask(r), "...##\n...##\n.....\n");
    EXPECT_THROW(r.CombineRect(0, 0, 1, 1, 0), CImagingException);
    EXPECT_THROW(r.CombineRect(0, 0, 1, 1, 3), CImagingException);
}

TEST(Region, EllipseStaysInsideItsRectangle)
{
    CLeadRegion r(7, 7);
    r.CombineEllipse(0, 0, 7, 5, RGN_COMBINE_SET);
    // The ellipse touches all four sides of its 7 x 5 rectangle, so the bounds equal it, while the
    // corner pixels checked below stay outside.
    EXPECT_EQ(r.Bounds(), (CRgnBounds{0, 0, 7, 5}));
    EXPECT_FALSE(r.Contains(0, 0));
    EXPECT_FALSE(r.Contains(6, 4));
    EXPECT_TRUE(r.Contains(3, 2));
    EXPECT_TRUE(r.Contains(0, 2));
}

TEST(Region, SameColourIsGlobalAndExact)
{
    const CLeadBitmap img = Draw({"r..r", "..R.", "r..b"});
    CLeadRegion r(4, 3);
    r.CombineColor(img, kRed, RGN_COMBINE_SET);
    // The red pixels match although none of them touch each other; the almost-red one at (2, 1)
    // differs by a single level and stays out.
    EXPECT_EQ(Mask(r), "#..#\n....\n#...\n");
    // The region must have the size of the image it takes colours from; 3 x 3 against 4 x 3
    // throws.
    CLeadRegion wrongSize(3, 3);
    EXPECT_THROW(wrongSize.CombineColor(img, kRed, RGN_COMBINE_SET), CImagingException);
}

TEST(Region, OffsetDropsPixelsMovedOffTheImage)
{
    CLeadRegion r(4, 3);
    r.CombineRect(0, 0, 2, 2, RGN_COMBINE_SET);
    r.Offset(-1, 1);
    // The square moves to columns -1 and 0, rows 1 and 2. Column -1 is lost, which leaves two
    // pixels.
    EXPECT_EQ(Mask(r), "....\n#...\n#...\n");
    EXPECT_EQ(r.PixelCount(), 2);
    r.Offset(10, 0);
    EXPECT_TRUE(r.IsEmpty());
    // An empty region reports value-initialised bounds, not those of its last shape.
    EXPECT_EQ(r.Bounds(), CRgnBounds{});
}

TEST(Region, HandleCopyWithOffset)
{
    CLeadRegion a(4, 2), b(4, 2);
    a.CombineRect(0, 0, 1, 2, RGN_COMBINE_SET);
    b.CombineRect(3, 0, 1, 1, RGN_COMBINE_SET);
    // Set discards the pixel b held at (3, 0) and takes a's column 0 shifted to column 1.
    b.CombineRegion(a, 1, 0, RGN_COMBINE_SET);
    EXPECT_EQ(Mask(b), ".#..\n.#..\n");
    // Shifted by (1, 1), a covers (1, 1) and (1, 2). The first is already inside and is switched
    // off, the second lies below the image, so only (1, 0) remains.
    b.CombineRegion(a, 1, 1, RGN_COMBINE_XOR);
    EXPECT_EQ(Mask(b), ".#..\n....\n");
}

TEST(Region, OutlineOfAnLShape)
{
    CLeadRegion r(3, 2);
    r.CombineRect(0, 0, 1, 2, RGN_COMBINE_SET);
    r.CombineRect(1, 1, 1, 1, RGN_COMBINE_XOR);
    // Edges run along pixel corners, not pixel centres, so coordinates reach 3 x 2 inclusive.
    // Collinear pieces are joined: the bottom edge of two pixels is the one entry {0, 2, 2, 2}.
    // The side shared by (0, 1) and (1, 1) is interior and absent. Vectors compare in order, so
    // the sorting is part of the result.
    const std::vector<CRgnEdge> expected = {
        {0, 0, 1, 0}, {1, 1, 2, 1}, {0, 2, 2, 2},  // horizontal, top down
        {0, 0, 0, 2}, {1, 0, 1, 1}, {2, 1, 2, 2},  // vertical, left to right
    };
    EXPECT_EQ(r.Outline(), expected);
}

// One drag and the mask it must leave on a 5 x 4 image.
struct MarkCase {
    const char* name;
    int mode;
    std::vector<std::pair<int, int>> drag;  // press, then moves
    const char* mask;
};

// Both end pixels of a drag belong to the shape: from (3, 2) to (1, 1) marks 3 x 2 pixels, and a
// click without moves marks one. For rectangles only the last move counts. A freehand path closes
// back to its start, and the pixels the triangle's slanted side runs through are inside.
const MarkCase kMarks[] = {
    {"rect_dragged_up_left", RGN_MARK_RECT, {{3, 2}, {2, 2}, {1, 1}}, ".....\n.###.\n.###.\n.....\n"},
    {"rect_click", RGN_MARK_RECT, {{0, 0}}, "#....\n.....\n.....\n.....\n"},
    {"rect_off_image", RGN_MARK_RECT, {{3, 2}, {9, 9}}, ".....\n.....\n...##\n...##\n"},
    {"ellipse", RGN_MARK_ELLIPSE, {{0, 0}, {4, 2}}, ".###.\n#####\n.###.\n.....\n"},
    {"free_triangle", RGN_MARK_FREEHAND, {{0, 0}, {5, 0}, {5, 5}}, "#####\n.####\n..###\n...##\n"},
};

class Marking : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Marking, DragMarksTheShape)
{
    const MarkCase& c = GetParam();
    CRegionMarker m;
    // Each drag needs at least the press; the loop below starts at index 1 and does nothing for a
    // click.
    m.Begin(c.mode, c.drag[0].first, c.drag[0].second);
    for (size_t i = 1; i < c.drag.size(); ++i)
        m.MoveTo(c.drag[i].first, c.drag[i].second);
    EXPECT_TRUE(m.IsMarking());
    // The image size is given only when the drag ends, so the moves may run past the image and are
    // clipped here.
    EXPECT_EQ(Mask(m.End(5, 4)), c.mask);
    EXPECT_FALSE(m.IsMarking());
}

INSTANTIATE_TEST_SUITE_P(Region, Marking, ::testing::ValuesIn(kMarks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Region, MarkingRefusesUnknownModes)
{
    CRegionMarker m;
    EXPECT_THROW(m.Begin(0, 1, 1), CImagingException);
    EXPECT_THROW(m.Begin(2, 1, 1), CImagingException);
    // A refused mode must leave the marker idle, not half started.
    EXPECT_FALSE(m.IsMarking());
}

TEST(Floater, TakesTheRegionsPixelsAndShape)
{
    const CLeadBitmap img = Draw({"....", ".rb.", ".br.", "...."});
    CLeadRegion r(4, 4);
    r.CombineRect(1, 1, 2, 2, RGN_COMBINE_SET);
    r.CombineRect(2, 2, 1, 1, RGN_COMBINE_XOR);
    CLeadFloater f;
    f.SetFrom(img, &r);
    // The bitmap is the whole bounding rectangle, so it still holds the red pixel at (2, 2) that
    // the region leaves out. Only the region, moved to start at (0, 0), tells which pixels count.
    EXPECT_EQ(Picture(f.bitmap), "rb\nbr\n");
    EXPECT_EQ(Mask(f.region), "##\n#.\n");
    // Without a region the whole image is taken, all 4 x 4 pixels.
    f.SetFrom(img, nullptr);
    EXPECT_EQ(f.bitmap, img);
    EXPECT_EQ(f.region.PixelCount(), 16);
}

TEST(Combine, CopiesClipsAndHonoursTheSourceRegion)
{
    const CLeadBitmap src = Draw({"rb", "br"});
    CLeadBitmap dst(4, 3);
    imaging::Combine(dst, 1, 1, 2, 2, src, 0, 0, COMBINE_COPY);
    EXPECT_EQ(Picture(dst), "....\n.rb.\n.br.\n");

    CLeadBitmap edge(4, 3);
    imaging::Combine(edge, -1, 2, 2, 2, src, 0, 0, COMBINE_COPY);
    // The left column falls off at x = -1 and the second row at y = 3. What remains is the source
    // pixel (1, 0), blue, so clipping must advance the source position too.
    EXPECT_EQ(Picture(edge), "....\n....\nb...\n");

    CLeadRegion only(2, 2);
    only.CombineRect(1, 0, 1, 2, RGN_COMBINE_SET);
    CLeadBitmap part(2, 2);
    imaging::Combine(part, 0, 0, 2, 2, src, 0, 0, COMBINE_COPY, &only);
    EXPECT_EQ(Picture(part), ".b\n.r\n");

    CLeadRegion clip(2, 2);
    clip.CombineRect(0, 1, 2, 1, RGN_COMBINE_SET);
    CLeadBitmap clipped(2, 2);
    imaging::Combine(clipped, 0, 0, 2, 2, src, 0, 0, COMBINE_COPY, nullptr, &clip);
    EXPECT_EQ(Picture(clipped), "..\nbr\n");

    EXPECT_THROW(imaging::Combine(dst, 0, 0, 1, 1, src, 0, 0, 0x121), CImagingException);
}

// The rows are only a view of an array. Copies of a case, such as the test parameters, stay valid
// because kFills has static storage and keeps the arrays alive.
struct FillCase {
    const char* name;
    std::initializer_list<const char*> before;
    int x, y;
    const char* after;  // filled with blue
    long long changed;
};

const FillCase kFills[] = {
    // The almost-red pixel is another colour: the fill stops there.
    {"exact_colour_only", {"rrR", "r.r", "rrr"}, 0, 0, "bbR\nb.b\nbbb\n", 7},
    // Diagonal neighbours are not connected.
    {"four_connected", {"r.", ".r"}, 0, 0, "b.\n.r\n", 1},
    {"enclosed_area", {".....", ".rrr.", ".r.r.", ".rrr."}, 2, 2, ".....\n.rrr.\n.rbr.\n.rrr.\n", 1},
    {"around_a_wall", {"..r..", "..r..", "....."}, 0, 0, "bbrbb\nbbrbb\nbbbbb\n", 13},
    {"same_colour_changes_nothing", {"bb", "b."}, 0, 0, "bb\nb.\n", 0},
    {"outside_the_image", {"r"}, 3, 0, "r\n", 0},
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, FillsTheConnectedExactColour)
{
    const FillCase& c = GetParam();
    CLeadBitmap img = Draw(c.before);
    EXPECT_EQ(imaging::FloodFill(img, c.x, c.y, kBlue), c.changed);
    EXPECT_EQ(Picture(img), c.after);
}

INSTANTIATE_TEST_SUITE_P(Region, Fill, ::testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FillClip, StaysInsideTheRegion)
{
    CLeadBitmap img(4, 2);
    CLeadRegion clip(4, 2);
    clip.CombineRect(0, 0, 2, 2, RGN_COMBINE_SET);
    EXPECT_EQ(imaging::FloodFill(img, 0, 0, kRed, &clip), 4);
    EXPECT_EQ(Picture(img), "rr..\nrr..\n");
    // A start point outside the clip region fills nothing.
    EXPECT_EQ(imaging::FloodFill(img, 3, 0, kBlue, &clip), 0);
}

// A palette-relative colour (high byte 0x02, as the colour pane holds them) is the pixel's own
// colour: filling an area of it changes nothing and ends.
TEST(FillPaletteRelative, HighByteIsNotPartOfTheColour)
{
    CLeadBitmap img = Draw({"b.", ".."});
    // The start pixel is already blue once the high byte is ignored, so the count is 0.
    EXPECT_EQ(imaging::FloodFill(img, 0, 0, 0x02000000 | kBlue), 0);
    EXPECT_EQ(imaging::FloodFill(img, 1, 1, 0x02000000 | kBlue), 3);
    EXPECT_EQ(Picture(img), "bb\nbb\n");
}

// A serpentine corridor through 2000 x 2000 pixels: a recursive fill would nest millions deep.
TEST(FillLarge, SerpentineOf2000SquareDoesNotExhaustTheStack)
{
    const int n = 2000;
    CLeadBitmap img(n, n);
    for (int x = 1; x < n; x += 2) {
        // For x = 1 the half is 0 and the gap is at the bottom, for x = 3 it is 1 and the gap is
        // at the top, and so on.
        const int gap = (x / 2) % 2 ? 0 : n - 1;  // walls open at the top and bottom in turn
        for (int y = 0; y < n; ++y)
            if (y != gap)
                img.SetPixel(x, y, kRed);
    }
    // 1000 walls of 1999 pixels make 1999000, which leaves 2001000 pixels to fill.
    const long long walls = (n / 2) * (n - 1LL);
    EXPECT_EQ(imaging::FloodFill(img, 0, 0, kBlue), 1LL * n * n - walls);
    // The last open column is reached only after passing the walls before it; the wall beside it
    // must stay red.
    EXPECT_EQ(img.GetPixel(n - 2, n - 1), kBlue);
    EXPECT_EQ(img.GetPixel(n - 1, 1), kRed);
}

TEST(CountColors, DistinctColours)
{
    EXPECT_EQ(imaging::CountColors(CLeadBitmap(240, 320, 24, kRed)), 1u);
    // Almost red counts apart from red, so the first row alone has four colours.
    EXPECT_EQ(imaging::CountColors(Draw({"rbR.", "rrrr"})), 4u);
    EXPECT_EQ(imaging::CountColors(CLeadBitmap()), 0u);
}

}  // namespace regiontest
