#pragma once
// The frames of an imaging control. A frame holds pixels of its own (a new or an edited
// frame) or is one image of a GIF file, held as the file gives it (its rectangle, palette
// indices and disposal) and composed onto the file's screen when it is asked for. Copies
// of a list share the images of the file; only the screen being shown is composed.

#include "imaging/LeadBitmap.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace imaging {

// One image of a GIF file: its rectangle on the screen, its indices (rows in display
// order), the colour table it draws with, its transparent index and its disposal.
struct DrawnFrame {
    int left = 0, top = 0, width = 0, height = 0;
    int disposal = 0;
    int transparent = -1;
    int bits = 8;      // depth of its colour table
    int delay = 0;     // milliseconds
    size_t table = 0;  // index into DrawnFrames::tables
    std::vector<uint8_t> indices;
};

// The images of a file in order on its logical screen. Tables hold RGB triples.
struct DrawnFrames {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> tables;
    int background = -1;  // global table's background index, -1 without a global table
    std::vector<DrawnFrame> frames;
};

// The screen before the first image: the global table's background entry, or the page
// (white) where the first image has a transparent index, the file no global table or the
// entry is beyond it.
COLORREF ScreenBefore(const DrawnFrames& file);

// A rectangle of the screen, ends exclusive.
struct ScreenArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where the screen may change stepping from image `index` to the next: the area the image
// disposes of and the area the next covers, clipped to the screen (one of them when it
// holds the other). Returns how many.
int StepAreas(const DrawnFrames& file, size_t index, ScreenArea areas[2]);

// The screen as shown at one image of a file, kept for the next call: stepping forward
// draws one image more. A composer that steps back keeps, for the last steps forward, the
// pixels each step drew over, and puts them back; beyond them it draws again from the
// last checkpoint before (a screen it kept) or the first. Those pixels hold at most a byte per screen pixel and a byte per pixel the images
// decode, within the four bytes each that a file's frames may hold. Copies of the screen a
// call returns share its pixels; the next image is drawn in place once they are gone.
class FrameComposer {
public:
    // seeThrough: keep, beside the screen, which of its pixels a reader shows see-through
    // (Alpha); only for a composer that does not step back.
    explicit FrameComposer(bool stepsBack = false, bool seeThrough = false)
        : m_stepsBack(stepsBack), m_seeThrough(seeThrough && !stepsBack)
    {
    }
    // A copy starts empty: the screen is a cache, not part of the value.
    FrameComposer(const FrameComposer& other) : m_stepsBack(other.m_stepsBack), m_seeThrough(other.m_seeThrough) {}
    FrameComposer& operator=(const FrameComposer&)
    {
        Clear();
        return *this;
    }

    CLeadBitmap& Compose(const DrawnFrames& file, size_t index);
    void Clear();
    // Images drawn since the composer was made.
    size_t Drawn() const { return m_drawn; }
    // Per pixel of the screen last composed, 1 where a reader shows it opaque and 0 where it
    // shows it see-through (the page): only where the first image has a transparent index,
    // before it and where an image with one went back to the background. Empty unless the
    // composer was made to keep it.
    const std::vector<uint8_t>& Alpha() const { return m_alpha; }
    // Steps back it can take without drawing, and the bytes they hold.
    size_t StepsKept() const { return m_back.size(); }
    size_t StepBytes() const { return m_backBytes; }
    // Screens kept to compose from when a step back goes beyond the kept steps, and their
    // bytes: within half the bytes the steps may hold, every so many images, so that such a
    // step draws at most that many images.
    size_t Checkpoints() const { return m_checkpoints.size(); }
    size_t CheckpointBytes() const { return m_checkpointBytes; }
    // Images between checkpoints (0: none are kept).
    size_t CheckpointEvery() const { return m_every; }

private:
    // What one step forward drew over: the areas' pixels before it and the pixels kept
    // under the image it left.
    struct Step {
        ScreenArea areas[2];
        int count = 0;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> under;
    };

    // A screen as shown at an image, and what was under that image (disposal 3).
    struct Checkpoint {
        size_t index = 0;
        CLeadBitmap screen;
        std::vector<uint8_t> under;
    };

    void FromCheckpoint(const DrawnFrames& file, size_t index);
    void KeepCheckpoint();
    void Draw(const DrawnFrames& file, size_t index);
    void Dispose(const DrawnFrames& file, size_t index);
    void Keep(const DrawnFrames& file, size_t index);
    void StepBack();
    void DropSteps();

    const DrawnFrames* m_file = nullptr;
    CLeadBitmap m_screen;
    size_t m_shown = 0;          // image m_screen shows, when m_file is set
    size_t m_drawn = 0;
    std::vector<uint8_t> m_under;  // pixels under the shown image before it was drawn (disposal 3)
    bool m_stepsBack = false;
    bool m_seeThrough = false;
    std::vector<uint8_t> m_alpha, m_underAlpha;
    std::deque<Step> m_back;       // the last one leads back from m_shown
    size_t m_backBytes = 0;
    size_t m_backBudget = 0;
    std::vector<Checkpoint> m_checkpoints;  // by image
    size_t m_checkpointBytes = 0;
    size_t m_every = 0;
};

}  // namespace imaging

struct CBitmapListItem {
    CLeadBitmap bitmap;
    int delay = 0;  // milliseconds
};

class CBitmapList {
public:
    CBitmapList() = default;
    // Every image of the file, in order.
    explicit CBitmapList(std::shared_ptr<const imaging::DrawnFrames> file);

    size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }

    // Frame i with its nominal depth. The reference holds until the list is changed or
    // another frame is asked for.
    const CLeadBitmap& Frame(size_t i) const;
    // Frame i composed by the given composer: the list's own screen stays as it is (a
    // writer walks the frames so while a frame is shown).
    const CLeadBitmap& Frame(size_t i, imaging::FrameComposer& composer) const;
    // Images of the file drawn by the list's own composer (one a step forward).
    size_t FramesDrawn() const { return m_composer.Drawn(); }
    // Bytes the list's composer keeps to step back without drawing.
    size_t StepBytesKept() const { return m_composer.StepBytes(); }
    size_t StepsKept() const { return m_composer.StepsKept(); }
    // Bytes of the screens the list's composer keeps to draw from, and images between them.
    size_t CheckpointBytesKept() const { return m_composer.CheckpointBytes(); }
    size_t CheckpointEvery() const { return m_composer.CheckpointEvery(); }
    // Where frame i may differ from frame i - 1 when both are images of the file, i right
    // after i - 1 (StepAreas); 0 otherwise.
    int StepAreas(size_t i, imaging::ScreenArea areas[2]) const;
    int Width(size_t i) const;
    int Height(size_t i) const;
    int Bits(size_t i) const { return m_slots[i].bits; }
    void SetBits(size_t i, int bits)
    {
        m_slots[i].bits = bits;
        m_slots[i].own.SetBits(bits);
    }
    int Delay(size_t i) const { return m_slots[i].delay; }
    void SetDelay(size_t i, int ms) { m_slots[i].delay = ms; }
    // Whether frame i holds pixels of its own (it was given or edited).
    bool OwnsPixels(size_t i) const { return m_slots[i].drawn < 0; }
    // The file whose images the frames show (null when every frame holds its own pixels),
    // and the index of frame i's image in it (-1 for pixels of its own).
    const imaging::DrawnFrames* File() const { return m_file.get(); }
    long FileImage(size_t i) const { return m_slots[i].drawn; }

    void Insert(size_t at, CLeadBitmap bmp, int delay);
    void push_back(CBitmapListItem item) { Insert(size(), std::move(item.bitmap), item.delay); }
    void Erase(size_t from, size_t to);
    // Frame i becomes the given pixels (the nominal depth is the bitmap's).
    void Replace(size_t i, CLeadBitmap bmp);
    // Frame i as pixels of its own, to be changed in place.
    CLeadBitmap& Edit(size_t i);
    // Frames [first, first + count) taken out as a list sharing this one's file.
    CBitmapList Slice(size_t first, size_t count) &&;

    // Frame by frame: pixels, nominal depth and delay.
    bool operator==(const CBitmapList& other) const;

private:
    struct Slot {
        CLeadBitmap own;
        long drawn = -1;  // image of the file, or -1 for pixels of its own
        int bits = 24;
        int delay = 0;
    };
    std::vector<Slot> m_slots;
    std::shared_ptr<const imaging::DrawnFrames> m_file;
    mutable imaging::FrameComposer m_composer{true};
};
