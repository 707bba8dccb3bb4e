// Selection, clipboard and the floating pasted image through the view's commands and mouse
// entry points, read back as the region, pixels and undo history.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendoc/ScreenChildFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/VxScreenView.h"

#include "vxtest/Screenshot.h"

#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

using namespace screencmd;
using namespace screentest;

namespace screenselecttest {

// Plays selection, copy, cut, paste and move sessions through the command router and the view's
// mouse handlers, then checks the region, the pixels and the undo history. A command id picks the
// mode and the following press, move and release carry it out; a pasted image floats above the
// frame until a drop or a further command writes it in. Colours and view settings are static and
// the clipboard belongs to the whole application, so the fixture resets them around each test.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class SelectTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        CVxScreenView::ForeColor() = RGB(0, 0, 0);
        CVxScreenView::BackColor() = kWhite;
        m_area.resize(900, 700);
        m_area.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
        m_doc.reset();
        QGuiApplication::clipboard()->clear();
        ScreenFolders::TearDown();
    }
    // A 20 x 20 white image at zoom 5 with red pixels at (1, 1) and (10, 12).
    CVxScreenView* Open()
    {
        m_doc = std::make_unique<CScreenDocument>();
        EXPECT_TRUE(m_doc->OnNewDocument(20, 20));
        auto* view = new CVxScreenView(m_doc.get(), 0);
        auto* child = new CChildFrame(view, nullptr);
        m_area.addSubWindow(child);
        child->show();
        view->OnInitialUpdate();
        CLeadBitmap bmp(20, 20);
        bmp.SetPixel(1, 1, kRed);
        bmp.SetPixel(10, 12, kRed);
        EXPECT_EQ(view->Lead().SetBitmap(&bmp), 0);
        return view;
    }
    // The extra 1 puts the point just inside the pixel's cell, off its top left corner. At zoom 5,
    // pixel 2 covers offsets 10 to 14 and At gives 11.
    static QPoint At(CVxScreenView* v, int px, int py)
    {
        return {v->LeadWnd()->DstLeft() + px * v->Zoom() + 1, v->LeadWnd()->DstTop() + py * v->Zoom() + 1};
    }
    // Both end pixels belong to a selection dragged this way, so a drag with a equal to b selects
    // one pixel.
    static void Drag(CVxScreenView* v, QPoint a, QPoint b)
    {
        v->OnMouseDown(1, 0, a.x(), a.y());
        v->OnMouseMove(1, 0, b.x(), b.y());
        v->OnMouseUp(1, 0, b.x(), b.y());
    }
    static void SetClipboard(int w, int h, QColor c)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(c);
        QGuiApplication::clipboard()->setImage(img);
    }

    QMdiArea m_area;
    std::unique_ptr<CScreenDocument> m_doc;
};

TEST_F(SelectTest, SameCommandTwiceReleasesAndCommits)
{
    CVxScreenView* v = Open();
    ASSERT_TRUE(v->Router()->Execute(ID_SELECT_RECT));
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_SELECT);
    Drag(v, At(v, 2, 3), At(v, 5, 4));
    // Columns 2 to 5 and rows 3 to 4 inclusive give a width of 4 and a height of 2.
    EXPECT_EQ(v->Selection().Bounds(), (CRgnBounds{2, 3, 4, 2}));
    EXPECT_EQ(m_doc->GetRegion(), v->Selection());
    // Selecting is not an undo step; the history has one only after the selection is released
    // below.
    EXPECT_FALSE(m_doc->CanUndo());
    // Another type keeps the selection until the next press.
    ASSERT_TRUE(v->Router()->Execute(ID_SELECT_ELLIPSE));
    EXPECT_TRUE(v->HasSelection());
    ASSERT_TRUE(v->Router()->Execute(ID_SELECT_ELLIPSE));
    EXPECT_FALSE(v->HasSelection());
    EXPECT_TRUE(m_doc->CanUndo());
    // Only the region is released: the tool and the command's check mark stay.
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_SELECT);
    CMyCmdUI ui(ID_SELECT_ELLIPSE);
    ASSERT_TRUE(v->Router()->QueryState(ui));
    EXPECT_EQ(ui.check(), 1);
}

TEST_F(SelectTest, SameColourSelectionIsGlobalUnderBothIds)
{
    for (unsigned id : {ID_SELECT_SAME_COLOR, ID_SELECT_SAME_COLOUR}) {
        CVxScreenView* v = Open();
        ASSERT_TRUE(v->Router()->Execute(id));
        const QPoint p = At(v, 1, 1);
        v->OnMouseDown(1, 0, p.x(), p.y());
        v->OnMouseUp(1, 0, p.x(), p.y());
        // The two red pixels do not touch, so a count of 2 shows that the match runs over the
        // whole image and not outwards from the click.
        EXPECT_EQ(v->Selection().PixelCount(), 2) << id;
        EXPECT_TRUE(v->Selection().Contains(10, 12)) << id;
        CMyCmdUI ui(id);
        ASSERT_TRUE(v->Router()->QueryState(ui));
        EXPECT_EQ(ui.check(), 1);
        // Effects then act on the selection only.
        ASSERT_TRUE(v->Router()->Execute(ID_INVERT));
        // Red (255, 0, 0) inverts to (0, 255, 255), while the unselected white pixel must not turn
        // black.
        EXPECT_EQ(v->Lead().GetPixel(10, 12), RGB(0, 255, 255));
        EXPECT_EQ(v->Lead().GetPixel(0, 0), kWhite);
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
    }
}

TEST_F(SelectTest, SelectAllInverseReleaseAndDisabledWithoutRegion)
{
    CVxScreenView* v = Open();
    for (unsigned id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_CLEAR, ID_RELEASE_SELECTION, ID_INVERSE_SELECTION}) {
        CMyCmdUI ui(id);
        ASSERT_TRUE(v->Router()->QueryState(ui));
        EXPECT_EQ(ui.enabled(), false) << id;
    }
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_SELECT_ALL));
    EXPECT_EQ(v->Selection().PixelCount(), 400);
    // The inverse of all 400 pixels is empty, and an empty region counts as no selection, with the
    // select type back at 0.
    ASSERT_TRUE(v->Router()->Execute(ID_INVERSE_SELECTION));
    EXPECT_FALSE(v->HasSelection());
    EXPECT_EQ(v->SelectType(), 0);
}

TEST_F(SelectTest, DeleteAndCutClearToTheBackgroundAndCopyTakesTheBounds)
{
    CVxScreenView* v = Open();
    CVxScreenView::BackColor() = kBlue;
    ASSERT_TRUE(v->Router()->Execute(ID_SELECT_RECT));
    // Covers 3 x 2 pixels with the red one at (1, 1), so the copy can be told from plain white.
    Drag(v, At(v, 0, 0), At(v, 2, 1));
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_COPY));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(3, 2));
    EXPECT_EQ(copied.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_FALSE(m_doc->CanUndo());
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_CUT));
    EXPECT_EQ(v->Lead().GetPixel(1, 1), kBlue);
    EXPECT_EQ(v->Lead().GetPixel(3, 1), kWhite);
    EXPECT_TRUE(m_doc->CanUndo());
}

TEST_F(SelectTest, UndraggedPasteIsDroppedByTheNextCommand)
{
    CVxScreenView* v = Open();
    SetClipboard(3, 2, QColor(0, 0, 255));
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_PASTE));
    EXPECT_TRUE(v->IsFloating());
    EXPECT_EQ(v->Tool(), CVxScreenView::kFloatingTool);
    EXPECT_EQ(v->Lead().GetPixel(0, 0), kWhite);  // floating, not yet in the image
    ASSERT_TRUE(v->Router()->Execute(ID_TOOL_LINE));
    EXPECT_FALSE(v->IsFloating());
    // An undragged paste lies at the top left: 3 x 2 pixels end at (2, 1), and (3, 1) is just
    // outside.
    EXPECT_EQ(v->Lead().GetPixel(2, 1), kBlue);
    EXPECT_EQ(v->Lead().GetPixel(3, 1), kWhite);
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_LINE);
    EXPECT_TRUE(m_doc->CanUndo());
}

TEST_F(SelectTest, DraggedPasteLandsWhereItWasDropped)
{
    CVxScreenView* v = Open();
    SetClipboard(2, 2, QColor(0, 0, 255));
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_PASTE));
    // The drag carries the image 6 right and 4 down, so its 2 x 2 pixels land on (6, 4) to (7, 5).
    // The release drops it, and no tool is left active.
    Drag(v, At(v, 0, 0), At(v, 6, 4));
    EXPECT_FALSE(v->IsFloating());
    EXPECT_EQ(v->Lead().GetPixel(6, 4), kBlue);
    EXPECT_EQ(v->Lead().GetPixel(7, 5), kBlue);
    EXPECT_EQ(v->Lead().GetPixel(0, 0), kWhite);
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_NONE);
}

TEST_F(SelectTest, PasteRefusesAnImageBeyondTheLimitsAndReportsAFailedCombine)
{
    CVxScreenView* v = Open();
    // One pixel over the width limit. The command still returns true, so the refusal shows only in
    // the missing floating image.
    SetClipboard(kMaxImageDimension + 1, 1, QColor(0, 0, 255));
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_PASTE));
    EXPECT_FALSE(v->IsFloating());

    SetClipboard(2, 2, QColor(0, 0, 255));
    v->SetCombineFailureForTest(true);
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_PASTE));
    // The forced failure strikes when the image is written into the frame, not when it is pasted,
    // so it must float first.
    ASSERT_TRUE(v->IsFloating());
    v->EndFloatingWork();
    // A failed combine still ends the floating state; the frame keeps its pixels, yet an undo step
    // is there.
    EXPECT_FALSE(v->IsFloating());
    EXPECT_EQ(m_boxes->Texts().back(), "Unable to paste in different type of color depth.");
    EXPECT_EQ(v->Lead().GetPixel(0, 0), kWhite);
    EXPECT_TRUE(m_doc->CanUndo());
}

// Part-pixel drags at zoom 5: left or up by one control pixel moves a whole image pixel, right or
// down by one moves nothing.
TEST_F(SelectTest, PartPixelMovesRoundLeftAndUp)
{
    // The offset is the drag distance divided by the zoom and rounded down: -1 / 5 gives -1, 1 / 5
    // gives 0, and 10 / 5 and 5 / 5 give 2 and 1, which takes (1, 1) to (3, 2). The distance
    // counts, not the cell under the cursor: one step left from At is still inside the same pixel.
    const struct {
        int ox, oy;     // drag in control pixels
        int left, top;  // red pixel afterwards
    } cases[] = {{-1, 0, 0, 1}, {0, -1, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {-1, -1, 0, 0}, {10, 5, 3, 2}};
    for (const auto& c : cases) {
        CVxScreenView* v = Open();
        ASSERT_TRUE(v->Router()->Execute(ID_SELECT_RECT));
        Drag(v, At(v, 1, 1), At(v, 1, 1));
        ASSERT_TRUE(v->Router()->Execute(ID_MOVE_SELECTION));
        const QPoint a = At(v, 1, 1);
        Drag(v, a, a + QPoint(c.ox, c.oy));
        EXPECT_EQ(v->Lead().GetPixel(c.left, c.top), kRed) << c.ox << "," << c.oy;
        // The region travels with its pixels.
        EXPECT_EQ(v->Selection().Bounds(), (CRgnBounds{c.left, c.top, 1, 1})) << c.ox << "," << c.oy;
        EXPECT_TRUE(m_doc->CanUndo());
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
    }
}

// The second lift puts back what the first move covered, instead of the background colour.
TEST_F(SelectTest, SecondMoveRestoresTheBackgroundOfTheFirst)
{
    CVxScreenView* v = Open();
    CLeadBitmap bmp = v->Lead().GetBitmap();
    // Blue differs from both the moved red and the white background, so the last check can tell a
    // restored pixel from a filled one.
    bmp.SetPixel(6, 1, kBlue);
    ASSERT_EQ(v->Lead().SetBitmap(&bmp), 0);
    ASSERT_TRUE(v->Router()->Execute(ID_SELECT_RECT));
    Drag(v, At(v, 1, 1), At(v, 1, 1));
    ASSERT_TRUE(v->Router()->Execute(ID_MOVE_SELECTION));
    Drag(v, At(v, 1, 1), At(v, 6, 1));
    EXPECT_EQ(v->Lead().GetPixel(6, 1), kRed);
    EXPECT_EQ(v->Lead().GetPixel(1, 1), kWhite);
    ASSERT_TRUE(v->Router()->Execute(ID_MOVE_SELECTION));
    Drag(v, At(v, 6, 1), At(v, 6, 5));
    EXPECT_EQ(v->Lead().GetPixel(6, 5), kRed);
    EXPECT_EQ(v->Lead().GetPixel(6, 1), kBlue);
}

TEST_F(SelectTest, Screenshots)
{
    CVxScreenView* v = Open();
    ASSERT_TRUE(v->Router()->Execute(ID_SELECT_ELLIPSE));
    Drag(v, At(v, 3, 3), At(v, 12, 9));
    vxtest::ExpectMatchesReference(v->LeadWnd()->RenderedImage().copy(0, 0, 110, 110),
                                         "view_selection_outline.png");
    SetClipboard(4, 3, QColor(0, 160, 0));
    ASSERT_TRUE(v->Router()->Execute(ID_EDIT_PASTE));
    const QPoint a = At(v, 0, 0), b = At(v, 8, 11);
    v->OnMouseDown(1, 0, a.x(), a.y());
    v->OnMouseMove(1, 0, b.x(), b.y());
    // Taken with the button still down, because the release would write the image into the frame.
    vxtest::ExpectMatchesReference(v->LeadWnd()->RenderedImage().copy(0, 0, 110, 110),
                                         "view_floating_paste.png");
    v->OnMouseUp(1, 0, b.x(), b.y());
}

}  // namespace screenselecttest
