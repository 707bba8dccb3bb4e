#pragma once
// The GIF writer's view of the screen while each frame is the file image right after the
// one before: the colours are counted, so a step costs the areas it draws, not the screen.
// Holds only while the screen has no more colours than the writer's table.

#include "imaging/BitmapList.h"
#include "imaging/ColorReduce.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

class CountedScreen {
public:
    // Counts the first frame's colours; false when there are more than maxColours.
    bool Start(const CLeadBitmap& screen, size_t maxColours);
    // Before the composer draws the step over `areas`: their pixels as they are.
    void Keep(const CLeadBitmap& screen, const ScreenArea* areas, int count);
    // After the step: counts what changed; false when the screen now holds more colours
    // than the table (the previous screen can still be indexed by Previous).
    bool Count(const CLeadBitmap& screen);

    // The screen's colours, sorted, as ToIndexed gives them.
    const Palette& Colours() const { return m_colours; }
    // Smallest rectangle whose pixels the step changed; empty (width 0) when none.
    ScreenArea Changed() const { return m_changed; }
    // Indices of a row of the area [x0, x0 + width) of the screen into Colours(); pixels the
    // step left as they were become `transparent` when it is set.
    void Row(const CLeadBitmap& screen, int y, int x0, int width, int transparent, uint8_t* out) const;
    // The screen before the step, indexed in the colours it had.
    IndexedImage Previous(const CLeadBitmap& screen) const;

private:
    // Pixel (x, y) as it was before the step, or null where the step did not draw.
    const uint8_t* Old(int x, int y) const;
    uint8_t IndexOf(uint32_t colour) const;

    size_t m_max = 0;
    Palette m_colours, m_before;          // sorted; m_before: the colours before the step
    std::vector<long long> m_counts;     // pixels of each colour
    ScreenArea m_areas[2];
    int m_count = 0;
    std::vector<uint8_t> m_old;          // the areas' pixels before the step
    ScreenArea m_changed;
};

}  // namespace imaging
