/*
 * Shows images that are each drawn over the ones before, by building the whole screen of an image
 * only when it is asked for. A list slot either owns its picture or names an image of the shared
 * DrawnFrames; Frame returns the former directly and sends the latter through
 * FrameComposer::Compose. Compose holds one screen and moves it from image to image: forward by
 * disposing of the shown image and drawing the next, backward by undoing kept steps or restarting
 * from a checkpoint. Steps and checkpoints share one byte budget. The screen, the pixels kept
 * under the shown image and the number of that image describe one moment and must change together.
 */
#include "imaging/BitmapList.h"

#include <algorithm>
#include <cstring>

namespace imaging {
namespace {

// The image's rectangle within a screen of width x height; empty for an image wholly beyond the
// screen's right or bottom edge.
ScreenArea ClipToScreen(const DrawnFrame& f, int width, int height)
{
    // Only the right and bottom edges are clipped, so left and top are taken to be non-negative.
    // An image 10 wide at left 95 on a screen 100 wide gives x0 = 95 and x1 = 100; at left 120
    // both become 100, an empty area.
    const int x0 = std::min(f.left, width), y0 = std::min(f.top, height);
    return {x0, y0, std::max(x0, std::min(width, f.left + f.width)), std::max(y0, std::min(height, f.top + f.height))};
}

}  // namespace

// The colour of the screen before the first image. The global table's background entry counts only
// if the first image has no transparent index and the entry lies wholly inside the table;
// otherwise the screen is white.
COLORREF ScreenBefore(const DrawnFrames& file)
{
    const std::vector<uint8_t>* global = file.background >= 0 && !file.tables.empty() ? &file.tables[0] : nullptr;
    if (file.frames.empty() || file.frames[0].transparent >= 0 || !global ||
        size_t(file.background) * 3 + 3 > global->size())
        return RGB(255, 255, 255);
    const uint8_t* c = global->data() + size_t(file.background) * 3;
    return RGB(c[0], c[1], c[2]);
}

// Writes the areas that can change between image `index` and the next one, and returns their
// number, 1 or 2. Image `index + 1` must exist. An area lying within the other is left out; two
// that merely overlap are both given.
int StepAreas(const DrawnFrames& file, size_t index, ScreenArea areas[2])
{
    const DrawnFrame& f = file.frames[index];
    auto within = [](const ScreenArea& a, const ScreenArea& b) {
        return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
    };
    const ScreenArea gone = ClipToScreen(f, file.width, file.height),
                     next = ClipToScreen(file.frames[index + 1], file.width, file.height);
    int count = 0;
    const bool disposes = f.disposal == 2 || f.disposal == 3;
    // With a disposed area of 0..50 square and a next image of 10..20 square, `gone` is added here
    // and `next` is dropped below, as it lies inside. When `gone` lies within `next`, only `next`
    // is given.
    if (disposes && !within(gone, next))
        areas[count++] = gone;
    if (count == 0 || !within(next, gone))
        areas[count++] = next;
    return count;
}

// Returns the composer to its unused state and gives the memory back. The null file and the empty
// screen are what make the next Compose start over, which also works out the budget anew.
void FrameComposer::Clear()
{
    m_file = nullptr;
    m_screen = CLeadBitmap();
    m_under.clear();
    m_under.shrink_to_fit();
    m_alpha.clear();
    m_underAlpha.clear();
    m_checkpoints.clear();
    m_checkpoints.shrink_to_fit();
    m_checkpointBytes = 0;
    m_every = 0;
    m_shown = 0;
    DropSteps();
}

// m_backBytes is the running total of what m_back holds, so the two are reset together.
void FrameComposer::DropSteps()
{
    m_back.clear();
    m_back.shrink_to_fit();
    m_backBytes = 0;
}

// Brings the screen to image `index` and returns it by reference; a later call changes the same
// screen. The file needs at least one image, and is recognised by its address, so it must stay
// alive and unchanged while the composer works on it.
CLeadBitmap& FrameComposer::Compose(const DrawnFrames& file, size_t index)
{
    // m_back loses steps from its old end or all at once, so what is left is an unbroken run
    // ending at the shown image. Its size is therefore how far back StepBack can go.
    const bool back = index < m_shown && m_shown - index <= m_back.size();
    if (m_file != &file || m_screen.IsEmpty()) {
        Clear();
        m_file = &file;
        long long decoded = 0;
        for (const DrawnFrame& f : file.frames)
            decoded += (long long)f.width * f.height;
        // The budget in bytes is one for each pixel of the screen and of each image.
        m_backBudget = size_t((long long)file.width * file.height + decoded);
        // Half the bytes may hold whole screens, spread evenly over the images.
        const size_t screenBytes = size_t(file.width) * size_t(file.height) * 3 + sizeof(Checkpoint);
        const size_t count = m_stepsBack ? m_backBudget / 2 / screenBytes : 0;
        // Rounds up, so that the checkpoints needed do not exceed `count`. A 100 x 100 screen with
        // 20 full-size images has a budget of 210000; half of it holds 3 screens, and (19 + 2) / 3
        // gives one checkpoint every 7 images, at 7 and 14. Zero turns checkpoints off.
        m_every = count > 0 ? std::max<size_t>(1, (file.frames.size() - 1 + count - 1) / count) : 0;
        FromCheckpoint(file, 0);
    } else if (index < m_shown && !back) {
        FromCheckpoint(file, index);
    }
    while (m_shown > index)
        StepBack();
    while (m_shown < index) {
        // The order matters: Keep must copy the pixels before Dispose and Draw overwrite them, and
        // Dispose needs the pixels kept under the old image before Draw replaces them with those
        // of the new one.
        if (m_stepsBack)
            Keep(file, m_shown);
        Dispose(file, m_shown);
        Draw(file, ++m_shown);
        KeepCheckpoint();
    }
    return m_screen;
}

// The screen of the last checkpoint at or before image `index`, or of the first image.
void FrameComposer::FromCheckpoint(const DrawnFrames& file, size_t index)
{
    // The kept steps lead back from the screen that is about to be replaced and would not fit the
    // new one.
    DropSteps();
    // The checkpoints are sorted by index. upper_bound finds the first one after `index`, so the
    // one before it, if there is one, is the nearest start; Compose then draws forward from there.
    auto at = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), index,
                               [](size_t i, const Checkpoint& c) { return i < c.index; });
    if (at != m_checkpoints.begin()) {
        const Checkpoint& c = *std::prev(at);
        m_screen = c.screen;  // shared until the next image is drawn
        m_under = c.under;
        m_shown = c.index;
        return;
    }
    m_screen = CLeadBitmap(file.width, file.height, 8, ScreenBefore(file));
    m_under.clear();
    // m_alpha has one byte per screen pixel, 0 where nothing covers the page. It starts at 0 only
    // if the first image has a transparent index.
    if (m_seeThrough)
        m_alpha.assign(size_t(file.width) * size_t(file.height), file.frames[0].transparent >= 0 ? 0 : 1);
    m_shown = 0;
    Draw(file, 0);
}

// Every m_every images the screen shown is kept, while the checkpoints stay within half
// the bytes a composer may hold besides its screen.
void FrameComposer::KeepCheckpoint()
{
    // The test for zero also keeps the remainder from dividing by zero.
    if (m_every == 0 || m_shown % m_every != 0)
        return;
    auto at = std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), m_shown,
                               [](const Checkpoint& c, size_t i) { return c.index < i; });
    // After going back and forward again, the same image is reached a second time and already has
    // its checkpoint.
    if (at != m_checkpoints.end() && at->index == m_shown)
        return;
    const size_t bytes = sizeof(Checkpoint) + m_screen.ByteSize() + m_under.size();
    if (m_checkpointBytes + bytes > m_backBudget / 2)
        return;
    m_checkpoints.insert(at, Checkpoint{m_shown, m_screen, m_under});
    m_checkpointBytes += bytes;
    // Checkpoints take their bytes from the same budget, so the oldest steps give way until the
    // sum fits again.
    while (!m_back.empty() && m_backBytes + m_checkpointBytes > m_backBudget) {
        const Step& old = m_back.front();
        m_backBytes -= sizeof(Step) + old.pixels.size() + old.under.size();
        m_back.pop_front();
    }
}

// Before stepping from image `index` to the next: what its disposal and the next image
// will draw over, and what is kept under it.
void FrameComposer::Keep(const DrawnFrames& file, size_t index)
{
    Step step;
    step.count = StepAreas(file, index, step.areas);
    size_t bytes = sizeof(Step) + m_under.size();
    for (int i = 0; i < step.count; ++i)
        bytes += size_t(step.areas[i].x1 - step.areas[i].x0) * size_t(step.areas[i].y1 - step.areas[i].y0) * 3;
    // Cannot wrap below zero, as KeepCheckpoint holds the checkpoints to half of m_backBudget.
    const size_t budget = m_backBudget - m_checkpointBytes;
    if (bytes > budget) {
        DropSteps();  // a step that cannot be kept cuts the way back
        return;
    }
    // Dropping from the front shortens how far back one can step, but leaves the newest steps
    // connected. The bytes taken off are the same sum that was added when the step was kept.
    while (!m_back.empty() && m_backBytes + bytes > budget) {
        const Step& old = m_back.front();
        m_backBytes -= sizeof(Step) + old.pixels.size() + old.under.size();
        m_back.pop_front();
    }
    step.pixels.reserve(bytes - sizeof(Step) - m_under.size());
    for (int i = 0; i < step.count; ++i) {
        const ScreenArea& a = step.areas[i];
        for (int y = a.y0; y < a.y1; ++y) {
            // The cast picks the const Row, since this only reads and the pixels may still be
            // shared with a checkpoint.
            const uint8_t* row = static_cast<const CLeadBitmap&>(m_screen).Row(y) + size_t(a.x0) * 3;
            step.pixels.insert(step.pixels.end(), row, row + size_t(a.x1 - a.x0) * 3);
        }
    }
    // Copied because Dispose clears m_under and Draw may refill it; StepBack needs the old content
    // to dispose of that image again.
    step.under = m_under;
    m_backBytes += bytes;
    m_back.push_back(std::move(step));
}

// Undoes the newest step by copying its areas back in the order Keep stored them. Where two areas
// overlap, both hold the same old pixels, so the second copy does no harm. Needs a non-empty
// m_back.
void FrameComposer::StepBack()
{
    Step& step = m_back.back();
    const uint8_t* from = step.pixels.data();
    for (int i = 0; i < step.count; ++i) {
        const ScreenArea& a = step.areas[i];
        const size_t row = size_t(a.x1 - a.x0) * 3;
        for (int y = a.y0; row > 0 && y < a.y1; ++y, from += row)
            std::memcpy(m_screen.Row(y) + size_t(a.x0) * 3, from, row);
    }
    m_under = std::move(step.under);
    // step.under has just been moved from, so its size is read from m_under. This must come before
    // pop_back, which destroys `step`.
    m_backBytes -= sizeof(Step) + step.pixels.size() + m_under.size();
    m_back.pop_back();
    --m_shown;
}

void FrameComposer::Draw(const DrawnFrames& file, size_t index)
{
    ++m_drawn;
    const DrawnFrame& f = file.frames[index];
    const ScreenArea c = ClipToScreen(f, m_screen.Width(), m_screen.Height());
    const size_t width = size_t(m_screen.Width());
    // The pixels below are saved before anything is painted, row by row without gaps, in the
    // layout Dispose reads back with the same clipped area.
    if (f.disposal == 3) {
        m_under.clear();
        m_underAlpha.clear();
        for (int y = c.y0; y < c.y1; ++y) {
            const uint8_t* row = m_screen.Row(y) + size_t(c.x0) * 3;
            m_under.insert(m_under.end(), row, row + size_t(c.x1 - c.x0) * 3);
            if (m_seeThrough)
                m_underAlpha.insert(m_underAlpha.end(), m_alpha.begin() + long(size_t(y) * width + size_t(c.x0)),
                                    m_alpha.begin() + long(size_t(y) * width + size_t(c.x1)));
        }
    }
    if (c.x1 <= c.x0)
        return;  // wholly beyond the right edge
    // Every index has a colour: those beyond the table draw black.
    const std::vector<uint8_t>& table = file.tables[f.table];
    uint8_t rgb[256][3] = {};
    std::memcpy(rgb, table.data(), std::min(table.size(), sizeof rgb));
    for (int y = c.y0; y < c.y1; ++y) {
        // Steps by the full image width, not the clipped one: an image 10 wide with 5 columns on
        // screen uses the first 5 of each 10 indices.
        const uint8_t* line = f.indices.data() + size_t(y - f.top) * size_t(f.width) + size_t(c.x0 - f.left);
        uint8_t* p = m_screen.Row(y) + size_t(c.x0) * 3;
        const int n = c.x1 - c.x0;
        if (m_seeThrough) {
            uint8_t* alpha = m_alpha.data() + size_t(y) * width + size_t(c.x0);
            // Once covered, a pixel stays covered. Without a transparent index f.transparent is
            // negative, which no index byte equals, so the whole row becomes 1.
            for (int x = 0; x < n; ++x)
                alpha[x] = alpha[x] || line[x] != f.transparent;
        }
        if (f.transparent < 0) {
            for (int x = 0; x < n; ++x, p += 3) {
                const uint8_t* colour = rgb[line[x]];
                p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
            }
            continue;
        }
        for (int x = 0; x < n; ++x, p += 3) {
            if (line[x] == f.transparent)
                continue;
            const uint8_t* colour = rgb[line[x]];
            p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
        }
    }
}

// Disposal 2 goes back to the background as Pillow shows it: the image's own table gives
// the colour of its transparent index, or without one of the screen's background index (0
// without a global table); where the first image has a transparent index too, a transparent
// index shows the page (white). Disposal 3 puts back what was under it, for the first image
// the screen before it (ScreenBefore).
void FrameComposer::Dispose(const DrawnFrames& file, size_t index)
{
    const DrawnFrame& f = file.frames[index];
    const ScreenArea c = ClipToScreen(f, m_screen.Width(), m_screen.Height());
    if (f.disposal == 3) {
        // Nothing was kept for an image beyond the right edge (and data() may be null).
        const uint8_t* from = m_under.data();
        for (int y = c.y0; c.x1 > c.x0 && y < c.y1; ++y, from += size_t(c.x1 - c.x0) * 3)
            std::memcpy(m_screen.Row(y) + size_t(c.x0) * 3, from, size_t(c.x1 - c.x0) * 3);
        m_under.clear();
        for (int y = c.y0; m_seeThrough && c.x1 > c.x0 && y < c.y1; ++y)
            std::copy_n(m_underAlpha.begin() + long(size_t(y - c.y0) * size_t(c.x1 - c.x0)), c.x1 - c.x0,
                        m_alpha.begin() + long(size_t(y) * size_t(m_screen.Width()) + size_t(c.x0)));
        m_underAlpha.clear();
        return;
    }
    if (f.disposal != 2)
        return;
    uint8_t fill[3] = {255, 255, 255};
    const int entry = f.transparent >= 0 ? f.transparent : std::max(file.background, 0);
    const std::vector<uint8_t>& table = file.tables[f.table];
    const bool page = f.transparent >= 0 && file.frames[0].transparent >= 0;
    // An entry past the end of the table gives black: index 5 in a table of 4 colours needs 18
    // bytes of the 12 there are.
    if (!page && size_t(entry) * 3 + 3 <= table.size())
        std::memcpy(fill, table.data() + size_t(entry) * 3, 3);
    else if (!page)
        fill[0] = fill[1] = fill[2] = 0;
    for (int y = c.y0; y < c.y1; ++y) {
        uint8_t* p = m_screen.Row(y) + size_t(c.x0) * 3;
        for (int x = c.x0; x < c.x1; ++x, p += 3)
            std::memcpy(p, fill, 3);
        if (m_seeThrough)
            std::fill_n(m_alpha.begin() + long(size_t(y) * size_t(m_screen.Width()) + size_t(c.x0)), c.x1 - c.x0,
                        uint8_t(page ? 0 : 1));
    }
}

}  // namespace imaging

// Each slot starts out as a reference to its image, with `drawn` as the image number and an empty
// bitmap; a negative `drawn` marks a slot that owns its picture. The loop reads m_file because
// `file` has been moved from.
CBitmapList::CBitmapList(std::shared_ptr<const imaging::DrawnFrames> file) : m_file(std::move(file))
{
    for (size_t i = 0; i < m_file->frames.size(); ++i)
        m_slots.push_back(Slot{CLeadBitmap(), long(i), m_file->frames[i].bits, m_file->frames[i].delay});
}

// Uses the list's own composer, so a drawn picture returned here changes when another drawn one is
// asked for. Callers that need two at once pass a second composer or copy.
const CLeadBitmap& CBitmapList::Frame(size_t i) const { return Frame(i, m_composer); }

const CLeadBitmap& CBitmapList::Frame(size_t i, imaging::FrameComposer& composer) const
{
    const Slot& s = m_slots[i];
    if (s.drawn < 0)
        return s.own;
    CLeadBitmap& screen = composer.Compose(*m_file, size_t(s.drawn));
    // The composer makes its screen with 8 bits, so the depth belonging to this slot is set on
    // each call.
    screen.SetBits(s.bits);
    return screen;
}

// Returns 0 when the two slots are not consecutive images of the file, for instance after an
// insertion or an edit; the areas then say nothing, and the whole picture has to be taken as
// changed.
int CBitmapList::StepAreas(size_t i, imaging::ScreenArea areas[2]) const
{
    if (i == 0 || m_slots[i].drawn < 0 || m_slots[i - 1].drawn < 0 || m_slots[i].drawn != m_slots[i - 1].drawn + 1)
        return 0;
    return imaging::StepAreas(*m_file, size_t(m_slots[i - 1].drawn), areas);
}

// Answered without composing. A drawn slot has the size of the screen, not that of its image's own
// rectangle.
int CBitmapList::Width(size_t i) const { return m_slots[i].drawn < 0 ? m_slots[i].own.Width() : m_file->width; }
int CBitmapList::Height(size_t i) const { return m_slots[i].drawn < 0 ? m_slots[i].own.Height() : m_file->height; }

void CBitmapList::Insert(size_t at, CLeadBitmap bmp, int delay)
{
    // Read before the bitmap is moved into the slot.
    const int bits = bmp.Bits();
    m_slots.insert(m_slots.begin() + long(at), Slot{std::move(bmp), -1, bits, delay});
}

// Removes slots from `from` up to but not including `to`. Once no slot refers to the file it is
// released, and the composer is cleared with it because it still holds the file's address.
void CBitmapList::Erase(size_t from, size_t to)
{
    m_slots.erase(m_slots.begin() + long(from), m_slots.begin() + long(to));
    if (std::none_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.drawn >= 0; })) {
        m_file.reset();
        m_composer.Clear();
    }
}

void CBitmapList::Replace(size_t i, CLeadBitmap bmp)
{
    Slot& s = m_slots[i];
    s.bits = bmp.Bits();
    s.own = std::move(bmp);
    s.drawn = -1;
}

// Gives a picture that can be changed. A drawn slot first becomes an owning one: Replace takes its
// bitmap by value, so the slot does not depend on the composer's screen. Other slots still draw
// from the file as before.
CLeadBitmap& CBitmapList::Edit(size_t i)
{
    if (m_slots[i].drawn >= 0)
        Replace(i, Frame(i));
    return m_slots[i].own;
}

// Moves the slots out, so the list it is called on is not to be used for its pictures afterwards.
// The file is shared rather than moved, and image numbers stay valid because they count within the
// file, not the list.
CBitmapList CBitmapList::Slice(size_t first, size_t count) &&
{
    CBitmapList out;
    out.m_file = m_file;
    out.m_slots.assign(std::make_move_iterator(m_slots.begin() + long(first)),
                       std::make_move_iterator(m_slots.begin() + long(first + count)));
    return out;
}

bool CBitmapList::operator==(const CBitmapList& other) const
{
    if (size() != other.size())
        return false;
    // Going upwards lets each composer move one image at a time. Delays are compared first, which
    // can spare the composing.
    for (size_t i = 0; i < size(); ++i)
        if (Delay(i) != other.Delay(i) || !(Frame(i) == other.Frame(i)))
            return false;
    return true;
}
