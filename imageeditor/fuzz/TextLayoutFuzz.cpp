// The text layout over any CP932 bytes. The first 8 bytes choose the rectangles, line height,
// tab width and wrap; every character handed out must lie inside the text.
#include "imageeditor/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const vxtextlayout::Box layout{0, int(data[0]) - 64, int(data[1]) * 4, int(data[2]) * 4};
    const vxtextlayout::Box clip{int(data[3]) - 64, int(data[4]) - 64, 600, 600};
    const int lineHeight = data[5] % 40;
    const int tabWidth = data[6] % 100;
    const bool wrap = data[7] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    auto inside = [&text](size_t offset, size_t length) {
        if (length == 0 || length > 2 || offset + length > text.size())
            std::abort();
    };
    vxtextlayout::LayoutVertical(
        text, layout, clip, lineHeight, tabWidth, wrap,
        [&](size_t offset, size_t length) {
            inside(offset, length);
            return int(uint8_t(text[offset]) % 17) - 1;
        },
        [&](size_t offset, size_t length, int, int) { inside(offset, length); });
    if (const auto span = vxtextlayout::VisibleLines(text, layout, clip, lineHeight))
        if (span->begin > span->end || span->end > text.size())
            std::abort();
    return 0;
}
