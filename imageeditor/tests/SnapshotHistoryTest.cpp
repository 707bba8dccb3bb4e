#include "imageeditor/SnapshotHistory.h"

#include <gtest/gtest.h>

namespace {

CLeadBitmap Frame(int tag) { return CLeadBitmap(10, 10, 24, RGB(tag, 0, 0)); }  // 300 bytes
int Tag(const CLeadBitmap* b) { return b ? GetRValue(b->GetPixel(0, 0)) : -1; }

TEST(SnapshotHistory, PushUndoRedoAndTail)
{
    CSnapshotHistory h;
    EXPECT_EQ(h.GetCount(), 0);
    EXPECT_EQ(h.GetCurrent(), -1);
    EXPECT_EQ(h.StepBack(nullptr), nullptr);
    EXPECT_EQ(h.StepForward(nullptr), nullptr);
    for (int i = 1; i <= 4; ++i)
        h.Push(Frame(i), i * 2);
    EXPECT_EQ(h.GetCount(), 4);
    EXPECT_EQ(h.GetCurrent(), 3);
    EXPECT_EQ(h.GetBytes(), 4u * 300);

    int depth = 0;
    EXPECT_EQ(Tag(h.StepBack(&depth)), 3);
    EXPECT_EQ(depth, 6);
    EXPECT_EQ(Tag(h.StepBack(&depth)), 2);
    EXPECT_TRUE(h.CanRedo());
    // A push after two steps back drops the two redo snapshots.
    h.Push(Frame(9), 24);
    EXPECT_EQ(h.GetCount(), 3);
    EXPECT_EQ(h.GetCurrent(), 2);
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.StepForward(&depth), nullptr);
    EXPECT_EQ(h.GetBytes(), 3u * 300);
    EXPECT_EQ(Tag(h.StepBack(&depth)), 2);
    EXPECT_EQ(Tag(h.StepBack(&depth)), 1);
    EXPECT_EQ(h.StepBack(&depth), nullptr);
    EXPECT_EQ(h.GetCurrent(), 0);
    EXPECT_EQ(Tag(h.StepForward(&depth)), 2);
    EXPECT_EQ(Tag(h.StepForward(&depth)), 9);
    EXPECT_EQ(depth, 24);

    h.Push(CLeadBitmap(), 24);
    EXPECT_EQ(h.GetCount(), 3);

    h.Reset();
    EXPECT_EQ(h.GetCount(), 0);
    EXPECT_EQ(h.GetCurrent(), -1);
    EXPECT_EQ(h.GetBytes(), 0u);
    EXPECT_FALSE(h.CanUndo());
}

// The cap drops the oldest snapshots and never the current one.
TEST(SnapshotHistory, MemoryCap)
{
    struct Case {
        size_t limit;
        int pushes;
        int count;      // snapshots left
        int oldestTag;  // first snapshot left
    };
    const Case cases[] = {
        {750, 5, 2, 4},          // room for two frames of 300 bytes
        {300, 5, 1, 5},          // room for exactly one
        {0, 3, 1, 3},            // no room: the current snapshot stays
        {kDefaultSnapshotLimit, 20, 20, 1},
    };
    for (const Case& c : cases) {
        CSnapshotHistory h(c.limit);
        for (int i = 1; i <= c.pushes; ++i) {
            h.Push(Frame(i), 24);
            EXPECT_LE(h.GetBytes(), std::max<size_t>(c.limit, 300));
            EXPECT_EQ(h.GetCurrent(), h.GetCount() - 1);
        }
        EXPECT_EQ(h.GetCount(), c.count) << c.limit;
        const CLeadBitmap* last = nullptr;
        while (const CLeadBitmap* b = h.StepBack(nullptr))
            last = b;
        EXPECT_EQ(c.count == 1 ? c.pushes : Tag(last), c.oldestTag) << c.limit;
    }
    // Lowering the cap trims at once, keeping the current snapshot after undo.
    CSnapshotHistory h;
    for (int i = 1; i <= 4; ++i)
        h.Push(Frame(i), 24);
    h.StepBack(nullptr);
    h.SetByteLimit(600);
    EXPECT_EQ(h.GetCount(), 2);
    EXPECT_EQ(h.GetCurrent(), 0);
    EXPECT_EQ(Tag(h.StepForward(nullptr)), 4);

    EXPECT_EQ(SnapshotLimitFromProfile(0), kDefaultSnapshotLimit);
    EXPECT_EQ(SnapshotLimitFromProfile(-3), kDefaultSnapshotLimit);
    EXPECT_EQ(SnapshotLimitFromProfile(64), size_t(64) << 20);
}

}  // namespace
