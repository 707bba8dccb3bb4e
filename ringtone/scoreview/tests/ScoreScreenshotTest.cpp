#include "ScoreFixture.h"
#include "vxtest/Screenshot.h"

#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

using namespace scoretest;

namespace {

// D major, a bar of each kind: marks, ties, triplets, rests, ledger lines, notes outside the
// test phone's range 55..84, a whole note, short dotted notes.
std::unique_ptr<CSong> FixtureSong()
{
    using A = CNote::Attr;
    return MakeSong(
        {
            {5, 62}, {7, 66, A::attrStaccato}, {7, 69}, {3, 74, A::attrTie},
            {5, 74}, {7, 76, A::attrTriplet}, {7, 78, A::attrTriplet}, {7, 79, A::attrTriplet},
            {5, -1}, {7, -1}, {7, 57, A::attrSlur},
            {4, 81}, {7, 83}, {5, 88}, {5, 40},
            {1, 60, A::attrTenuto},
            {9, 73}, {8, 71}, {11, 64}, {10, 65},
        },
        {4, 4, 0, 2, 0});
}

TEST(ScoreScreenshotTest, FixtureSongMatchesTheReferencePicture)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    RangePhone phone(55, 84);
    FixedChords chords({0, 7, 5, 0, 7});
    ViewHarness h(*FixtureSong(), {900, 220}, &phone);
    h.view->SetChordAnalysis(&chords);
    h.view->Relayout();
    h.editor->SetSelection(8, 10);
    ASSERT_FALSE(h.view->HorizontalScrollBar()->isVisible());
    ASSERT_EQ(h.view->Layout().TotalWidth(), 882);
    vxtest::ExpectMatchesReference(h.Picture(), "score_fixture.png");
}

}  // namespace
