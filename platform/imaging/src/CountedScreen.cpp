/*
 * Keeps a running count of the pixels of each colour on a screen, so an animation step can be
 * indexed by looking only at the areas it draws. Start counts a whole screen; after that each step
 * calls Keep before drawing and Count after it. Row and Previous then compare or rebuild pixels
 * from the bytes Keep saved, so they belong between Count and the next Keep. The colour list and
 * the counts run in parallel and stay sorted by colour, as each lookup is a binary search.
 */
#include "CountedScreen.h"

#include <algorithm>

namespace imaging {
namespace {

uint32_t Key(const uint8_t* p) { return PackRgb(p[0], p[1], p[2]); }

bool Inside(const ScreenArea& a, int x, int y) { return x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1; }

}  // namespace

// When this returns false the counts are not filled, so the other calls need a Start that returned
// true.
bool CountedScreen::Start(const CLeadBitmap& screen, size_t maxColours)
{
    m_max = maxColours;
    m_colours = DistinctColors(screen, maxColours);
    if (m_colours.size() > maxColours)
        return false;
    m_counts.assign(m_colours.size(), 0);
    const auto& px = screen.Pixels();
    uint32_t last = ~0u;
    size_t at = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        const uint32_t key = Key(&px[i]);
        if (key != last) {
            last = key;
            at = size_t(std::lower_bound(m_colours.begin(), m_colours.end(), key) - m_colours.begin());
        }
        ++m_counts[at];
    }
    return true;
}

// Saves the pixels area by area and row by row, the layout Old and Count walk. There is room for
// two areas, which must lie inside the screen.
void CountedScreen::Keep(const CLeadBitmap& screen, const ScreenArea* areas, int count)
{
    m_count = count;
    m_old.clear();
    for (int i = 0; i < count; ++i) {
        m_areas[i] = areas[i];
        for (int y = areas[i].y0; y < areas[i].y1; ++y) {
            const uint8_t* row = screen.Row(y) + size_t(areas[i].x0) * 3;
            m_old.insert(m_old.end(), row, row + size_t(areas[i].x1 - areas[i].x0) * 3);
        }
    }
}

const uint8_t* CountedScreen::Old(int x, int y) const
{
    size_t offset = 0;
    for (int i = 0; i < m_count; ++i) {
        const ScreenArea& a = m_areas[i];
        if (Inside(a, x, y))
            return m_old.data() + offset + (size_t(y - a.y0) * size_t(a.x1 - a.x0) + size_t(x - a.x0)) * 3;
        // Steps over the whole of this area: after one of 10 by 2 pixels, the next area's bytes
        // begin at 60.
        offset += size_t(a.x1 - a.x0) * size_t(a.y1 - a.y0) * 3;
    }
    return nullptr;
}

bool CountedScreen::Count(const CLeadBitmap& screen)
{
    m_before = m_colours;
    // Works on copies, in which a colour whose count drops to zero keeps its place until the walk
    // ends.
    std::vector<long long> counts = m_counts;
    Palette colours = m_colours;
    int x0 = screen.Width(), y0 = screen.Height(), x1 = -1, y1 = -1;
    const uint8_t* old = m_old.data();
    for (int i = 0; i < m_count; ++i) {
        const ScreenArea& a = m_areas[i];
        for (int y = a.y0; y < a.y1; ++y) {
            const uint8_t* now = screen.Row(y) + size_t(a.x0) * 3;
            for (int x = a.x0; x < a.x1; ++x, now += 3, old += 3) {
                // Areas may overlap. The loop header still advances old past a skipped pixel,
                // which keeps it in step with the saved bytes.
                if (i > 0 && Inside(m_areas[0], x, y))
                    continue;  // counted with the first area
                const uint32_t was = Key(old), is = Key(now);
                if (was == is)
                    continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                --counts[size_t(std::lower_bound(colours.begin(), colours.end(), was) - colours.begin())];
                auto at = std::lower_bound(colours.begin(), colours.end(), is);
                if (at == colours.end() || *at != is) {
                    // The count goes in first, while at is still valid; inserting the colour
                    // invalidates it, so it is taken anew.
                    counts.insert(counts.begin() + (at - colours.begin()), 0);
                    at = colours.insert(at, is);
                }
                ++counts[size_t(at - colours.begin())];
            }
        }
    }
    m_colours.clear();
    m_counts.clear();
    for (size_t c = 0; c < colours.size(); ++c)
        if (counts[c] > 0) {
            m_colours.push_back(colours[c]);
            m_counts.push_back(counts[c]);
        }
    // x1 is still -1 when no pixel changed. The ends are exclusive, hence the + 1.
    m_changed = x1 < 0 ? ScreenArea{} : ScreenArea{x0, y0, x1 + 1, y1 + 1};
    return m_colours.size() <= m_max;
}

// Correct only for a colour in the list; the search does not check for a match.
uint8_t CountedScreen::IndexOf(uint32_t colour) const
{
    return uint8_t(std::lower_bound(m_colours.begin(), m_colours.end(), colour) - m_colours.begin());
}

// A negative transparent turns the comparison off, and each pixel then gets its colour's index.
void CountedScreen::Row(const CLeadBitmap& screen, int y, int x0, int width, int transparent, uint8_t* out) const
{
    const uint8_t* now = screen.Row(y) + size_t(x0) * 3;
    uint32_t last = ~0u;
    uint8_t index = 0;
    for (int x = x0; x < x0 + width; ++x, now += 3) {
        const uint32_t key = Key(now);
        if (transparent >= 0) {
            const uint8_t* was = Old(x, y);
            if (!was || Key(was) == key) {
                *out++ = uint8_t(transparent);
                continue;
            }
        }
        if (key != last) {
            last = key;
            index = IndexOf(key);
        }
        *out++ = index;
    }
}

IndexedImage CountedScreen::Previous(const CLeadBitmap& screen) const
{
    IndexedImage out;
    out.palette = m_before;
    out.indices.resize(size_t(screen.Width()) * size_t(screen.Height()));
    uint32_t last = ~0u;
    uint8_t index = 0;
    for (int y = 0; y < screen.Height(); ++y) {
        const uint8_t* now = screen.Row(y);
        for (int x = 0; x < screen.Width(); ++x, now += 3) {
            const uint8_t* was = Old(x, y);
            // Pixels the step did not draw are still on the screen; the rest come from the saved
            // bytes.
            const uint32_t key = Key(was ? was : now);
            if (key != last) {
                last = key;
                index = uint8_t(std::lower_bound(m_before.begin(), m_before.end(), key) - m_before.begin());
            }
            out.indices[size_t(y) * size_t(screen.Width()) + size_t(x)] = index;
        }
    }
    return out;
}

}  // namespace imaging
