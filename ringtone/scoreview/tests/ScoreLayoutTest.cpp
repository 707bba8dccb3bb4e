#include "ScoreFixture.h"
#include "ringtone/ScoreGlyphs.h"
#include "ringtone/ScoreLayout.h"

#include <gtest/gtest.h>

using namespace scoretest;

namespace {

using L = CScoreLayout;

struct WidthCase {
    const char* name;
    int length;
    bool triplet;
    int width;
};

TEST(ScoreLayoutTest, NoteWidthsFollowTheLengthCode)
{
    // A width is the 22 of the head plus a tail of 44 - 4 * code, which a triplet halves: code 5
    // gives 44 - 20 = 24, or 12 as a triplet. Code 11 has no tail left, so the triplet flag
    // changes nothing there.
    const WidthCase cases[] = {
        {"dotted whole", 0, false, 22 + 44},
        {"whole", 1, false, 22 + 40},
        {"quarter", 5, false, 22 + 24},
        {"triplet quarter", 5, true, 22 + 12},
        {"triplet eighth", 7, true, 22 + 8},
        {"eighth", 7, false, 22 + 16},
        {"thirty-second", 11, false, 22},
        {"triplet thirty-second", 11, true, 22},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(L::NoteWidth(c.length, c.triplet), c.width);
        // The same width in a laid-out track.
        auto song = MakeSong({{c.length, 60, c.triplet ? CNote::attrTriplet : 0}});
        L layout;
        layout.Build(song->GetAt(0));
        ASSERT_EQ(layout.Count(), 1);
        EXPECT_EQ(layout.Entries()[0].Width(), c.width);
    }
}

TEST(ScoreLayoutTest, BarLinesOpenEachNewBarButNotThePickUp)
{
    // 4/4 with a quarter pick-up: pick-up (bar -1), then a whole bar of two halves, then bar 1.
    auto song = MakeSong({{5, 60}, {3, 62}, {3, 64}, {5, 65}}, {4, 4, 48});
    L layout;
    layout.Build(song->GetAt(0));
    struct Expect { int left; int right; bool barStart; };
    // The bar line lies in front of an entry's left edge and is not part of its width: the pick-up
    // ends at 54 + 46 = 100, the bar line takes 8, and the next note starts at 108.
    const Expect expect[] = {
        {54, 54 + 46, false},                // bar -1 after "bar -1": no bar line
        {108, 108 + 54, true},               // bar 0 opens with a bar line of 8
        {162, 162 + 54, false},
        {224, 224 + 46, true},               // bar 1
    };
    ASSERT_EQ(layout.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const SScoreEntry& e = layout.Entries()[size_t(i)];
        EXPECT_EQ(e.note, i);
        EXPECT_EQ(e.left, expect[i].left);
        EXPECT_EQ(e.right, expect[i].right);
        EXPECT_EQ(e.barStart, expect[i].barStart);
        EXPECT_EQ(e.top, 0);
        EXPECT_EQ(e.bottom, L::kStaffHeight);
    }
    EXPECT_EQ(layout.TotalWidth(), 270);
    // Without a pick-up the first note opens bar 0 and gets a bar line.
    auto plain = MakeSong({{5, 60}});
    // Building again replaces the earlier entries, so one layout can serve several tracks; here 54
    // + 8 = 62.
    layout.Build(plain->GetAt(0));
    EXPECT_TRUE(layout.Entries()[0].barStart);
    EXPECT_EQ(layout.Entries()[0].left, 62);
}

TEST(ScoreLayoutTest, EmptyTrackHoldsOnlyTheStaffStart)
{
    L layout;
    auto song = MakeSong({});
    layout.Build(song->GetAt(0));
    EXPECT_EQ(layout.Count(), 0);
    EXPECT_EQ(layout.TotalWidth(), 30 + 24);
    // A null track is valid input and gives the same bare staff start as an empty one.
    layout.Build(nullptr);
    EXPECT_EQ(layout.TotalWidth(), 54);
    // With no entries the only cursor place is 0, which is also Count(), so x does not matter.
    for (int x : {-100, 0, 54, 60, 1000})
        EXPECT_EQ(layout.HitTest(x), 0) << x;
}

// Three quarters in one bar: lefts 62, 108, 154; head ends 84, 130, 176.
TEST(ScoreLayoutTest, HitTestGivesTheZoneAroundEachHead)
{
    // The result is a cursor place from 0 to Count(), not just a note index. The last note has no
    // neighbour to share a midpoint with, so its zone stops at the head: 176 to 199 is still its
    // tail, yet gives 3.
    auto song = MakeSong({{5, 60}, {5, 62}, {5, 64}});
    L layout;
    layout.Build(song->GetAt(0));
    struct HitCase { int x; int index; };
    const HitCase cases[] = {
        {-5, 0}, {0, 0}, {61, 0},     // before the first note
        {62, 0}, {95, 0},             // first zone: 62 .. (84 + 108) / 2
        {96, 1}, {141, 1},            // second zone: 96 .. (130 + 154) / 2
        {142, 2}, {175, 2},           // last zone ends at its head's end
        {176, 3}, {199, 3}, {5000, 3} // after the last note
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(layout.HitTest(c.x), c.index) << "x " << c.x;
}

TEST(ScoreLayoutTest, HitTestAgreesWithALinearSearchOverALongTrack)
{
    auto song = MakeSong({});
    // Cycling through all twelve length codes, with every fifth note a rest, gives neighbours of
    // many widths and bar lines at uneven distances.
    for (int i = 0; i < 300; ++i)
        song->AddNote(0, i % 12, i % 5 == 0 ? -1 : 60 + i % 20);
    song->GetAt(0)->RenumberBars();
    L layout;
    layout.Build(song->GetAt(0));
    const auto& e = layout.Entries();
    for (int x = 0; x < layout.TotalWidth() + 40; ++x) {
        int expect = layout.Count();
        for (int i = 0; i < layout.Count(); ++i) {
            // Zone i starts where zone i - 1 ends, so past the first note this search leaves no
            // gaps. Running x beyond TotalWidth() also covers the place after the last note.
            const int start = i == 0 ? e[0].left : (e[size_t(i) - 1].left + 22 + e[size_t(i)].left) / 2;
            const int end = i + 1 == layout.Count() ? e[size_t(i)].left + 22 : (e[size_t(i)].left + 22 + e[size_t(i) + 1].left) / 2;
            if (x < start) { expect = i; break; }
            if (x < end) { expect = i; break; }
        }
        ASSERT_EQ(layout.HitTest(x), expect) << "x " << x;
    }
}

TEST(ScoreLayoutTest, VerticalPositionsAndStrips)
{
    struct PosCase { int key; int top; CScoreGlyphs::Strip strip; };
    // One scale step is 4 pixels and a sharp stands at its natural's height: 64 is two steps above
    // 60, so 88 - 8 = 80. From key 71 up the high strips are used, whose cells start 25 lower, so
    // the strip and the top must switch at the same key.
    const PosCase cases[] = {
        {60, 88, CScoreGlyphs::Note},           // middle C
        {61, 88, CScoreGlyphs::SharpNote},
        {64, 80, CScoreGlyphs::Note},
        {70, 68, CScoreGlyphs::SharpNote},      // A sharp, still the normal strips
        {71, 64 + 25, CScoreGlyphs::HighNote},  // B: high strips, 25 lower
        {73, 60 + 25, CScoreGlyphs::HighSharpNote},
        {96, 4 + 25, CScoreGlyphs::HighNote},
        {40, 136, CScoreGlyphs::Note},
        {28, 164, CScoreGlyphs::Note},
        {-1, 76, CScoreGlyphs::Rest},
    };
    for (const PosCase& c : cases) {
        EXPECT_EQ(L::GlyphTop(c.key), c.top) << c.key;
        EXPECT_EQ(CScoreGlyphs::NoteStrip(c.key, CScoreGlyphs::Normal), c.strip) << c.key;
    }
    EXPECT_EQ(CScoreGlyphs::NoteStrip(71, CScoreGlyphs::Selected), CScoreGlyphs::HighNoteSelected);
    EXPECT_EQ(CScoreGlyphs::NoteStrip(70, CScoreGlyphs::Unsupported), CScoreGlyphs::SharpNoteUnsupported);
    EXPECT_EQ(CScoreGlyphs::NoteStrip(-1, CScoreGlyphs::Selected), CScoreGlyphs::RestSelected);
}

TEST(ScoreLayoutTest, LedgerLines)
{
    struct LedgerCase { int key; std::vector<int> ys; };
    // A head's centre is 32 below the top of its normal strip, so key 60 needs a line at 88 + 32 =
    // 120. Lines are 8 apart and listed from the staff outwards. Key 83 is centred at 68, between
    // 72 and 64, and needs only the line at 72.
    const LedgerCase cases[] = {
        {60, {120}}, {61, {120}}, {62, {}}, {59, {}}, {41, {}}, {80, {}},
        {81, {72}}, {82, {72}}, {83, {72}}, {84, {72, 64}}, {96, {72, 64, 56, 48, 40}},
        {40, {168}}, {39, {168}}, {36, {168, 176}}, {28, {168, 176, 184, 192}},
    };
    for (const LedgerCase& c : cases)
        EXPECT_EQ(L::LedgerLines(c.key), c.ys) << c.key;
}

TEST(ScoreLayoutTest, EntriesReachIntoTheClipWithTheirBarLine)
{
    auto song = MakeSong({{5, 60}, {5, 62}});
    L layout;
    layout.Build(song->GetAt(0));  // 62..108 (bar line 54..62), 108..154
    struct ClipCase { int left; int right; int first; };
    // The clip's right side is exclusive and its left side inclusive, and 2, the count, means that
    // no entry is visible.
    const ClipCase cases[] = {
        {0, 55, 0},     // only the bar line of the first entry
        {0, 54, 2},     // ends before the bar line
        {108, 200, 0},  // the first entry's right edge touches the clip
        {109, 200, 1},
        {155, 300, 2},
    };
    for (const ClipCase& c : cases)
        EXPECT_EQ(layout.FirstVisible(c.left, c.right), c.first) << c.left << ".." << c.right;
}

// 40 quarters in one bar each of 4: lefts from 62, 46 wide, a bar line every fourth.
TEST(ScoreLayoutTest, ColumnShowingKeepsOneColumnOfMargin)
{
    auto song = QuarterNotes(40);
    L layout;
    layout.Build(song->GetAt(0));
    ASSERT_EQ(layout.TotalWidth(), 54 + 40 * 46 + 10 * 8);  // 1974
    // 1974 / 30 is 65 with a remainder, so the staff needs the 66 columns 0 to 65, the last one
    // partly filled.
    ASSERT_EQ(layout.MaxColumn(), 65);
    struct ColCase { const char* name; int index; int first; int page; int expect; };
    // Place 0 needs its own rule: by the left-hand rule the first note, at 62, would give (62 -
    // 30) / 30 = 1 and leave part of the staff start scrolled off. To the right, 584 + 30 = 614
    // needs 21 columns, and 21 - 10 = 11.
    const ColCase cases[] = {
        {"cursor at 0 resets", 0, 20, 10, 0},
        {"visible stays", 3, 0, 10, 0},
        {"right of the page", 10, 0, 10, 11},   // note 10 spans 538..584; 584 + 30 needs column 21
        {"left of the page", 10, 30, 10, 16},   // (538 - 30) / 30
        {"end of the staff", 40, 0, 10, 56},    // the last page that fills: 66 - 10
        {"page wider than the staff", 20, 5, 100, 0},
    };
    for (const ColCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout.ColumnShowing(c.index, c.first, c.page), c.expect);
    }
}

}  // namespace
