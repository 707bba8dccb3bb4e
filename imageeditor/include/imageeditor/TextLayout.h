#pragma once
// Layout of a CP932 text in a layout rectangle R seen through a clip rectangle C (both in
// device pixels, right and bottom exclusive), without drawing: which lines of a horizontal text
// are visible, and where each character of a vertical text lands. Columns of a vertical text
// run from R's right edge leftwards, one line height apart; characters run downwards.
// A lead byte at the end of the text counts as one character: nothing reads past the text.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace vxtextlayout {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

// Intersection of a and b (empty when they do not meet).
Box Intersect(const Box& a, const Box& b);

// The visible part of a horizontal text without wrapping: bytes [begin, end) drawn from top.
struct LineSpan {
    size_t begin = 0;
    size_t end = 0;
    int top = 0;
};
// Lines are numbered from 0; those from (C.top - R.top) / L up to (C.bottom - R.top) / L are
// kept, the last with its line feed. nullopt when the text has fewer lines than the first
// visible one or lineHeight is not positive.
std::optional<LineSpan> VisibleLines(std::string_view text, const Box& layout, const Box& clip, int lineHeight);

// Extent (vertical advance) in pixels of the character text[offset, offset + length).
using MeasureChar = std::function<int(size_t offset, size_t length)>;
// Draws the character text[offset, offset + length) in the column whose right edge is x, its
// top at y.
using DrawChar = std::function<void(size_t offset, size_t length, int x, int y)>;

// Lays out a vertical text; tabs advance to multiples of tabWidth, CR is skipped, LF starts a
// new column. With wrap a character that does not fit the column height moves to the next
// column unless it starts it; without wrap the rest of a line below the clip is skipped.
// False when lineHeight is not positive or the text has fewer lines than the hidden columns.
bool LayoutVertical(std::string_view text, const Box& layout, const Box& clip, int lineHeight, int tabWidth,
                    bool wrap, const MeasureChar& measure, const DrawChar& draw);

// Point size from the text dialog's font height at logPixelsY dots per inch (0: 96). The
// heights 13, 21, 29 and 37 that the sizes 10, 16, 22 and 28 give at 96 dpi are raised by one
// before converting, so those sizes survive the round trip.
int PointSizeFromHeight(int height, int logPixelsY);

// a * b / c rounded to the nearest integer; -1 when c is 0.
int MulDiv(int a, int b, int c);

} // namespace vxtextlayout
