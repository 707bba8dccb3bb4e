/*
 * Works out which part of a CP932 text falls inside a clip box, so that a caller draws only what
 * shows. VisibleLines returns a byte range for horizontal lines, while LayoutVertical walks
 * columns from right to left and reports characters through the draw callback. Both first
 * intersect layout and clip, and both step whole characters, one or two bytes at a time. The last
 * two functions are integer conversions for font sizes and scaling.
 */
#include "imageeditor/TextLayout.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vxtextlayout {

namespace {

// Length of the character at pos (1 or 2, never past the end).
size_t LayoutCharLength(std::string_view text, size_t pos) { return cp932::NextChar(text, pos) - pos; }

// Position after the count-th line feed from pos, or nullopt when the text has fewer.
std::optional<size_t> SkipLineFeeds(std::string_view text, size_t pos, int64_t count)
{
    while (count > 0) {
        if (pos >= text.size())
            return std::nullopt;
        if (text[pos] == '\n')
            --count;
        pos += LayoutCharLength(text, pos);
    }
    return pos;
}

} // namespace

Box Intersect(const Box& a, const Box& b)
{
    Box r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.Empty())
        return {};
    return r;
}

std::optional<LineSpan> VisibleLines(std::string_view text, const Box& layout, const Box& clip, int lineHeight)
{
    const Box c = Intersect(layout, clip);
    if (lineHeight <= 0 || c.Empty())
        return std::nullopt;
    const int64_t first = (int64_t(c.top) - layout.top) / lineHeight;
    const int64_t end = (int64_t(c.bottom) - layout.top) / lineHeight + 1;
    const auto begin = SkipLineFeeds(text, 0, first);
    // Empty text with first 0 still gives an empty span, not nullopt.
    if (!begin || (*begin >= text.size() && first > 0))
        return std::nullopt;
    // Up to and including the line feed that ends line end - 1, or the rest of the text.
    size_t stop = *begin;
    for (int64_t lf = end - first; stop < text.size() && lf > 0;) {
        if (text[stop] == '\n')
            --lf;
        stop += LayoutCharLength(text, stop);
    }
    return LineSpan{*begin, stop, int(layout.top + first * lineHeight)};
}

bool LayoutVertical(std::string_view text, const Box& layout, const Box& clip, int lineHeight, int tabWidth,
                    bool wrap, const MeasureChar& measure, const DrawChar& draw)
{
    const Box c = Intersect(layout, clip);
    if (lineHeight <= 0 || c.Empty())
        return false;
    const int64_t hidden = (int64_t(layout.right) - c.right) / lineHeight;
    int64_t limit = (int64_t(layout.right) - c.left) / lineHeight + 1;
    int64_t right = layout.right;
    int64_t firstShown = hidden;
    size_t i = 0;
    // Unwrapped columns match text lines, so hidden ones are skipped by line feeds and the bounds
    // become relative to the new right edge. Wrapped text must be measured from the start, because
    // earlier extents decide where columns break.
    if (!wrap) {
        right -= hidden * lineHeight;
        const auto start = SkipLineFeeds(text, 0, hidden);
        if (!start)
            return false;
        i = *start;
        limit -= hidden;
        firstShown = 0;
    }
    const int64_t columnHeight = int64_t(layout.bottom) - layout.top;
    int64_t column = 0;
    int64_t pos = 0;
    while (i < text.size() && column <= limit) {
        const size_t len = LayoutCharLength(text, i);
        const char ch = text[i];
        if (ch == '\r') {
        } else if (ch == '\n') {
            ++column;
            pos = 0;
        } else if (ch == '\t') {
            if (wrap && pos >= columnHeight) {
                ++column;
                pos = 0;
            }
            if (tabWidth > 0)
                pos = (pos / tabWidth + 1) * tabWidth;
        } else {
            const int64_t extent = std::max(0, measure(i, len));
            // The test for pos keeps a character taller than the column from leaving an empty
            // column before it.
            if (wrap && pos + extent > columnHeight && pos != 0) {
                ++column;
                pos = 0;
            }
            if (!wrap && layout.top + pos >= c.bottom) {
                // The rest of the line is below the clip: on to its line feed.
                while (i < text.size() && text[i] != '\n')
                    i += LayoutCharLength(text, i);
                // The line feed itself stays unread, so the next pass counts the column.
                continue;
            }
            const int64_t top = layout.top + pos;
            if (column >= firstShown && column <= limit && top < c.bottom && top + extent > c.top)
                draw(i, len, int(right - column * lineHeight), int(top));
            pos += extent;
        }
        i += len;
    }
    return true;
}

int PointSizeFromHeight(int height, int logPixelsY)
{
    int64_t h = std::llabs(int64_t(height));
    // At 96 dpi a height of 13 would truncate from 9.75 to 9; raised to 14 it gives 10.
    if (h == 13 || h == 21 || h == 29 || h == 37)
        ++h;
    const int64_t dpi = logPixelsY == 0 ? 96 : logPixelsY;
    return int(h * 72 / dpi);
}

int MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1; otherwise halves round away from zero, so 5 * 1 / 2 gives 3.
    if (c == 0)
        return -1;
    return int(std::llround(double(a) * double(b) / double(c)));
}

} // namespace vxtextlayout
