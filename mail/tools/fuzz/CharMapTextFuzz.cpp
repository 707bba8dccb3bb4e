// Text inserted into the character map: the first two bytes choose the cursor cell, the rest
// is the CP932 text. Cells keep one or two bytes of the text in order, nothing is written
// outside the cursor row, and the map's text holds every written byte.
#include "mailtools/CharGrid.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int column = data[0] % 12 - 1;  // -1 .. 10: outside cells too
    const int row = data[1] % 20;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    CCharGrid grid(10, 20);
    const int written = WriteMapText(grid, column, row, text);
    const std::vector<std::string> cells = SplitMapCells(text);
    std::string joined;
    for (const std::string& cell : cells) {
        if (cell.empty() || cell.size() > 2)
            __builtin_trap();
        joined += cell;
    }
    if (joined != text)
        __builtin_trap();
    if (written < 0 || written > 10 || size_t(written) > cells.size())
        __builtin_trap();
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 10; ++c)
            if (grid.IsCellMarked(c, r) && (r != row || c < column || c >= column + written))
                __builtin_trap();
    const std::string out = grid.GetText();
    if (!out.empty() && out.compare(out.size() - 2, 2, "\r\n") != 0)
        __builtin_trap();
    return 0;
}
