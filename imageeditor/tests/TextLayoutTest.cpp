// The text layout: visible lines of a horizontal text, the columns of a vertical text and the
// dialog's size conversion. Measures are fixed per byte so positions follow by hand.
#include "imageeditor/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vxtextlayout::Box;

namespace textlayouttest {

struct Placed {
    size_t offset, length;
    int x, y;
    bool operator==(const Placed&) const = default;
};

// Double-byte characters measure 10, single bytes 5.
std::vector<Placed> Vertical(const std::string& text, const Box& layout, const Box& clip, bool wrap,
                             bool* result = nullptr, int lineHeight = 20, int tab = 16)
{
    std::vector<Placed> out;
    const bool ok = vxtextlayout::LayoutVertical(
        text, layout, clip, lineHeight, tab, wrap, [](size_t, size_t length) { return length == 2 ? 10 : 5; },
        [&out](size_t offset, size_t length, int x, int y) { out.push_back({offset, length, x, y}); });
    if (result)
        *result = ok;
    return out;
}

// "縦書き" and "文" in CP932.
const std::string kTate = "\x8f\x63\x8f\x91\x82\xab";
const std::string kBun = "\x95\xb6";

TEST(TextLayoutTest, WrapMovesWholeDoubleByteCharactersToTheNextColumn)
{
    // Column height 25: two 10-pixel characters fit, the third starts column 1.
    const Box r{0, 0, 100, 25};
    const auto placed = Vertical(kTate, r, r, true);
    const std::vector<Placed> want{{0, 2, 100, 0}, {2, 2, 100, 10}, {4, 2, 80, 0}};
    EXPECT_EQ(placed, want);
}

TEST(TextLayoutTest, TooTallCharacterKeepsItsColumn)
{
    // Column height 8: each 10-pixel character starts a column but is never pushed further.
    const Box r{0, 0, 100, 8};
    const auto placed = Vertical(kTate, r, Box{0, 0, 100, 100}, true);
    const std::vector<Placed> want{{0, 2, 100, 0}, {2, 2, 80, 0}, {4, 2, 60, 0}};
    EXPECT_EQ(placed, want);
}

TEST(TextLayoutTest, TabsCarriageReturnsAndLineFeedsInVerticalText)
{
    const Box r{0, 0, 100, 200};
    // "a" at 0, the tab to 16, "b" at 16; CR skipped; LF: column 1; then a double-byte character.
    const auto placed = Vertical("a\tb\r\n" + kBun, r, r, false);
    const std::vector<Placed> want{{0, 1, 100, 0}, {2, 1, 100, 16}, {5, 2, 80, 0}};
    EXPECT_EQ(placed, want);
}

TEST(TextLayoutTest, HiddenColumnsOfVerticalText)
{
    // The clip hides the rightmost column (20 pixels): without wrap the layout starts after
    // the first line feed at the right edge moved left; with wrap column 0 is laid out unseen.
    const Box r{0, 0, 100, 200};
    const Box clip{0, 0, 80, 200};
    const std::vector<Placed> want{{2, 1, 80, 0}};
    EXPECT_EQ(Vertical("a\nb", r, clip, false), want);
    EXPECT_EQ(Vertical("a\nb", r, clip, true), want);
    bool ok = true;
    EXPECT_TRUE(Vertical("ab", r, clip, false, &ok).empty());
    EXPECT_FALSE(ok) << "fewer lines than hidden columns";
}

TEST(TextLayoutTest, LeadByteAtTheEndIsOneCharacter)
{
    const Box r{0, 0, 100, 200};
    const std::string text = kBun + "\x82";
    const std::vector<Placed> want{{0, 2, 100, 0}, {2, 1, 100, 10}};
    EXPECT_EQ(Vertical(text, r, r, false), want);
    EXPECT_EQ(Vertical(text, r, r, true), want);
    // Skipping below the clip steps over it too.
    EXPECT_EQ(Vertical(kBun + "a\x82", r, Box{0, 0, 100, 5}, false).size(), 1u);
}

TEST(TextLayoutTest, RestOfLineBelowTheClipIsSkippedWithoutWrap)
{
    const Box r{0, 0, 100, 200};
    // Clip bottom 12: "a" (0) and "b" (5) and "c" (10) are drawn, "d" at 15 and on are skipped
    // up to the line feed; the next column starts again at the top.
    const auto placed = Vertical("abcdef\ng", r, Box{0, 0, 100, 12}, false);
    const std::vector<Placed> want{{0, 1, 100, 0}, {1, 1, 100, 5}, {2, 1, 100, 10}, {7, 1, 80, 0}};
    EXPECT_EQ(placed, want);
}

struct LinesCase {
    const char* name;
    std::string text;
    int clipTop, clipBottom;
    bool visible;
    size_t begin, end;
    int top;
};

class VisibleLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(VisibleLinesTest, KeepsOnlyTheLinesInsideTheClip)
{
    const LinesCase& c = GetParam();
    const auto span = vxtextlayout::VisibleLines(c.text, Box{0, 0, 100, 1000}, Box{0, c.clipTop, 100, c.clipBottom}, 10);
    ASSERT_EQ(span.has_value(), c.visible);
    if (!c.visible)
        return;
    EXPECT_EQ(span->begin, c.begin);
    EXPECT_EQ(span->end, c.end);
    EXPECT_EQ(span->top, c.top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VisibleLinesTest,
    testing::Values(
        // Lines of 10 pixels: clip 10..30 shows lines 1 to 3, the last with its line feed.
        LinesCase{"middle", "a\nb\nc\nd\ne\n", 10, 30, true, 2, 8, 10},
        LinesCase{"all", "a\nb", 0, 1000, true, 0, 3, 0},
        LinesCase{"partial_first", "a\nb\nc", 15, 18, true, 2, 4, 10},
        LinesCase{"past_the_end", "a\nb", 50, 60, false, 0, 0, 0},
        // A double-byte character whose trail byte is 0x0A-free still counts whole; a lead byte
        // at the end stops the scan at the text's end.
        LinesCase{"japanese", "\x95\xb6\n\x95\xb6\n", 10, 19, true, 3, 6, 10},
        LinesCase{"lead_byte_end", "a\n\x82", 10, 19, true, 2, 3, 10}),
    [](const testing::TestParamInfo<LinesCase>& i) { return std::string(i.param.name); });

TEST(TextLayoutTest, PointSizeFromDialogHeight)
{
    struct {
        int height, dpi, points;
    } rows[] = {{13, 96, 10}, {21, 96, 16}, {29, 96, 22}, {37, 96, 28}, {-13, 96, 10}, {-37, 0, 28},
                {14, 96, 10}, {16, 96, 12}, {24, 144, 12}};
    for (const auto& r : rows)
        EXPECT_EQ(vxtextlayout::PointSizeFromHeight(r.height, r.dpi), r.points) << r.height << " at " << r.dpi;
    EXPECT_EQ(vxtextlayout::MulDiv(30, 96, 72), 40);
    EXPECT_EQ(vxtextlayout::MulDiv(10, 96, 72), 13);
}

} // namespace textlayouttest
