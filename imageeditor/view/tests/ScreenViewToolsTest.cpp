// Drawing tools through the view's mouse entry points, read back as pixels of the frame.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screenview/ColorOptionBar.h"
#include "screendoc/ScreenChildFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/VxScreenView.h"
#include "screenview/ScreenProducers.h"
#include "screendialogs/FrameStampDlgs.h"

#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <QtGui/QScreen>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>

#include <map>
#include <set>
#include <vector>

using namespace screencmd;
using namespace screentest;

namespace screentoolstest {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

using Pixels = std::set<std::pair<int, int>>;

// Fixture for the drawing tools. Open builds one document and a view on it, At turns an image
// pixel into a mouse point, the tests feed such points to the view's mouse methods, and Painted
// reads the result back from the view's frame. A view holds a raw pointer to m_doc, so its window
// must go before m_doc is replaced or reset.
class ToolsTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        // Settings and colours are static and shared by views, so they are put back here;
        // otherwise a pen size or a colour set by one test would leak into the next.
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        CVxScreenView::ForeColor() = kBlack;
        CVxScreenView::BackColor() = kWhite;
        m_area.resize(900, 700);
        m_area.show();
    }
    void TearDown() override
    {
        // Views go before the document they point to. subWindowList returns a list of its own, so
        // deleting windows inside the loop does not disturb the iteration.
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
        m_doc.reset();
        ScreenFolders::TearDown();
    }
    // A 20 x 20 white image (zoom 5), optionally zoomed out to zoom.
    CVxScreenView* Open(int zoom = 5, int edition = 0)
    {
        // This destroys the document of an earlier Open, so a test that opens twice must first
        // delete the windows of the first view.
        m_doc = std::make_unique<CScreenDocument>();
        EXPECT_TRUE(m_doc->OnNewDocument(20, 20));
        auto* view = new CVxScreenView(m_doc.get(), edition);
        auto* child = new CChildFrame(view, nullptr);
        m_area.addSubWindow(child);
        child->show();
        view->OnInitialUpdate();
        view->OnFrameActivate(true);
        // This can only zoom out: asking for more than the start zoom leaves the view as it is.
        // Since the view stops at zoom 1, a smaller request would never leave the loop.
        while (view->Zoom() > zoom)
            view->OnViewZoomOut();
        return view;
    }
    // Control point of image pixel (px, py) plus an offset in control pixels.
    static QPoint At(CVxScreenView* v, int px, int py, int ox = 0, int oy = 0)
    {
        // At zoom 5, pixel 3 covers control pixels 15 to 19 from the image's left edge, so offset
        // 2 gives 17, its centre, and offset 0 gives its corner. The result depends on the current
        // zoom, so a point must be computed again after zooming.
        return {v->LeadWnd()->DstLeft() + px * v->Zoom() + ox, v->LeadWnd()->DstTop() + py * v->Zoom() + oy};
    }
    // Pixels of the frame that are not white.
    static Pixels Painted(CVxScreenView* v)
    {
        // White is the start colour of the image, so a stroke painted in white leaves no trace in
        // this set. Tests that must notice such a stroke look at the undo history as well.
        Pixels p;
        for (int y = 0; y < v->Lead().GetBitmapHeight(); ++y)
            for (int x = 0; x < v->Lead().GetBitmapWidth(); ++x)
                if (v->Lead().GetPixel(x, y) != kWhite)
                    p.insert({x, y});
        return p;
    }

    QMdiArea m_area;
    std::unique_ptr<CScreenDocument> m_doc;
};

// One mouse event of a script. The pixel and its offset go through At; button is 0 for none, 1 for
// left, 2 for right and 4 for middle, as in the view's mouse methods.
struct MouseStep {
    char kind;  // 'd' down, 'm' move, 'u' up
    int button, px, py, ox, oy;
};

// One row of the script table. The settings are applied before the steps run, and painted is the
// exact set of non-white pixels afterwards, so an extra pixel fails just like a missing one.
struct ScriptCase {
    const char* name;
    unsigned toolCommand;
    int zoom, penSize, solid;
    std::vector<MouseStep> steps;
    Pixels painted;
};

// At zoom 5 a click on the corner of pixel 3 is control pixel 15; shifted by 2 it starts at 13,
// which lies in pixel 2. A click on the centre is 17, shifted to 15, and stays in pixel 3. In
// rect_drag_zoom1 the drag runs up and left, and both corners belong to the outline: 4 x 3 pixels
// with two left open inside, so ten are painted.
const ScriptCase kScripts[] = {
    // Zero-length line plus the end dot: one dot where the line and the dot meet.
    {"line_click_centre", ID_TOOL_LINE, 5, 1, 0, {{'d', 1, 3, 3, 2, 2}, {'u', 1, 3, 3, 2, 2}}, {{3, 3}}},
    // At the pixel's corner the line shifts 2 control pixels into the pixel up-left; the dot stays.
    {"line_click_corner", ID_TOOL_LINE, 5, 1, 0, {{'d', 1, 3, 3, 0, 0}, {'u', 1, 3, 3, 0, 0}}, {{2, 2}, {3, 3}}},
    {"line_drag_zoom1", ID_TOOL_LINE, 1, 1, 0,
     {{'d', 1, 1, 2, 0, 0}, {'m', 1, 3, 2, 0, 0}, {'u', 1, 4, 2, 0, 0}}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
    // A click: a box h wide, from 2 control pixels up-left of the press.
    {"rect_click_corner", ID_TOOL_RECT, 5, 1, 0, {{'d', 1, 3, 3, 0, 0}, {'u', 1, 3, 3, 0, 0}},
     {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
    {"rect_click_centre", ID_TOOL_RECT, 5, 1, 0, {{'d', 1, 3, 3, 2, 2}, {'u', 1, 3, 3, 2, 2}}, {{3, 3}}},
    {"rect_click_zoom1", ID_TOOL_RECT, 1, 1, 0, {{'d', 1, 3, 3, 0, 0}, {'u', 1, 3, 3, 0, 0}}, {{3, 3}}},
    {"rect_drag_zoom1", ID_TOOL_RECT, 1, 1, 0, {{'d', 1, 5, 4, 0, 0}, {'m', 1, 4, 3, 0, 0}, {'u', 1, 2, 2, 0, 0}},
     {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
    {"rect_solid_fill_is_background", ID_TOOL_RECT, 1, 1, 1, {{'d', 1, 2, 2, 0, 0}, {'u', 1, 4, 4, 0, 0}},
     {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}},
    {"ellipse_click_centre", ID_TOOL_ELLIPSE, 5, 1, 0, {{'d', 1, 3, 3, 2, 2}, {'u', 1, 3, 3, 2, 2}}, {{3, 3}}},
    {"pen_size1_dot", ID_TOOL_PEN, 5, 1, 0, {{'d', 1, 6, 7, 1, 1}, {'u', 1, 6, 7, 1, 1}}, {{6, 7}}},
    {"pen_size0_accepted", ID_TOOL_PEN, 1, 0, 0, {{'d', 1, 6, 7, 0, 0}, {'u', 1, 6, 7, 0, 0}}, {{6, 7}}},
    // The first move of a stroke draws nothing.
    {"pen_first_move_draws_nothing", ID_TOOL_PEN, 1, 1, 0,
     {{'d', 1, 1, 1, 0, 0}, {'m', 1, 5, 1, 0, 0}, {'u', 1, 5, 1, 0, 0}}, {{1, 1}}},
    {"pen_stroke", ID_TOOL_PEN, 1, 1, 0,
     {{'m', 0, 1, 1, 0, 0}, {'d', 1, 1, 1, 0, 0}, {'m', 1, 2, 1, 0, 0}, {'m', 1, 4, 1, 0, 0}, {'u', 1, 4, 1, 0, 0}},
     {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    // Right button paints in the background colour (white): nothing shows.
    {"pen_right_is_background", ID_TOOL_PEN, 5, 1, 0, {{'d', 2, 6, 7, 1, 1}, {'u', 2, 6, 7, 1, 1}}, {}},
};

class MouseScript : public ToolsTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(MouseScript, PaintsThePixels)
{
    const ScriptCase& c = GetParam();
    CVxScreenView* v = Open(c.zoom);
    // Open cannot zoom in, so a row asking for more than the start zoom stops here instead of
    // failing later with puzzling pixels.
    ASSERT_EQ(v->Zoom(), c.zoom);
    // The settings are written directly, not through OnPenSizeChange, so that the row's value
    // reaches the tool without the input check.
    CVxScreenView::SharedSettings().PenSize = c.penSize;
    CVxScreenView::SharedSettings().SolidBrush = c.solid;
    v->Router()->Execute(c.toolCommand);
    for (const MouseStep& s : c.steps) {
        const QPoint p = At(v, s.px, s.py, s.ox, s.oy);
        if (s.kind == 'd')
            v->OnMouseDown(s.button, 0, p.x(), p.y());
        else if (s.kind == 'm')
            v->OnMouseMove(s.button, 0, p.x(), p.y());
        else
            v->OnMouseUp(s.button, 0, p.x(), p.y());
    }
    // Pixels alone cannot prove the right button row, where white is painted on white and the set
    // is empty. The undo check after this covers it: each row ends with a release, so each must
    // leave something to undo.
    EXPECT_EQ(Painted(v), c.painted);
    // The frame reached the document.
    EXPECT_EQ(m_doc->CanUndo(), c.steps.back().kind == 'u');
}

// The row's name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Tools, MouseScript, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolsTest, RubberBandStaysOnTheScreenAndOneSnapshotPerCommit)
{
    CVxScreenView* v = Open(1);
    v->OnToolLine();
    // b and c differ by one pixel, enough to force a new band. The points stay valid for the whole
    // test because the zoom does not change.
    const QPoint a = At(v, 2, 2), b = At(v, 8, 8), c = At(v, 9, 8);
    v->OnMouseDown(1, 0, a.x(), a.y());
    v->OnMouseMove(1, 0, b.x(), b.y());
    EXPECT_EQ(v->FeedbackCount(), 1);
    v->OnMouseMove(1, 0, b.x(), b.y());  // the same position again: ignored
    EXPECT_EQ(v->FeedbackCount(), 1);
    v->OnMouseMove(1, 0, c.x(), c.y());  // old band erased, new drawn
    EXPECT_EQ(v->FeedbackCount(), 1);
    v->OnMouseMove(1, 0, a.x(), a.y());  // back at the press point: the band stays
    EXPECT_EQ(v->FeedbackCount(), 1);
    // The band lives on the screen only: before the release neither the image nor the undo history
    // may know about it.
    EXPECT_TRUE(Painted(v).empty());
    EXPECT_FALSE(m_doc->CanUndo());
    v->OnMouseUp(1, 0, c.x(), c.y());
    EXPECT_EQ(v->FeedbackCount(), 0);
    // From (2, 2) to (9, 8) the longer side spans x = 2 to 9, which makes eight pixels. A leftover
    // of the band to (8, 8) could raise this count.
    EXPECT_EQ(Painted(v).size(), 8u);
    ASSERT_TRUE(m_doc->CanUndo());
    // One undo has to bring back the white image and empty the history, which shows that the moves
    // left no snapshots of their own.
    ASSERT_TRUE(m_doc->Undo());
    // Undo was called on the document directly, so the view is told to update before its pixels
    // are read.
    v->OnUpdate(0);
    EXPECT_TRUE(Painted(v).empty());
    EXPECT_FALSE(m_doc->CanUndo());
}

// What the pan window shows on the screen: its backing store as the platform holds it.
QImage PanOnScreen(CVxScreenView* v)
{
    QWidget* pan = v->LeadWnd()->PanWindow();
    // Pending paint events must run first, or the grab would show the state before the last
    // change.
    QCoreApplication::processEvents();
    // Grabbing from the screen shows what was really painted. QWidget::grab would render the
    // widget afresh and so hide a missing redraw.
    return pan->screen()->grabWindow(pan->winId()).toImage();
}

// The pan window follows every committed change of the drawing tools (Line and Fill drew
// into the frame without it being redrawn).
TEST_F(ToolsTest, PanWindowFollowsEveryCommittedChange)
{
    struct Row {
        const char* name;
        unsigned command;
        int fromX, fromY, toX, toY;
    };
    // The fill starts and ends on the same pixel, as the press alone decides it. Each row runs on
    // a fresh white image, so its change cannot come from the row before.
    const Row rows[] = {{"line", ID_TOOL_LINE, 2, 2, 17, 17},
                        {"fill", ID_FILL_WITH, 5, 5, 5, 5},
                        {"pen", ID_TOOL_PEN, 3, 15, 15, 15}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CVxScreenView* v = Open(5);
        CVxScreenView::ForeColor() = kRed;
        v->ShowPanWindow(true);
        ASSERT_TRUE(v->LeadWnd()->IsPanWindowVisible());
        // Taken once the pan window is visible and before the tool is used, so the drawing is what
        // differs between the two pictures.
        const QImage before = PanOnScreen(v);
        ASSERT_FALSE(before.isNull());
        v->Router()->Execute(r.command);
        const QPoint a = At(v, r.fromX, r.fromY, 2, 2), b = At(v, r.toX, r.toY, 2, 2);
        v->OnMouseDown(1, 0, a.x(), a.y());
        v->OnMouseMove(1, 0, b.x(), b.y());
        v->OnMouseUp(1, 0, b.x(), b.y());
        // Checked before the pictures are compared: without a commit there would be nothing for
        // the pan window to follow.
        ASSERT_TRUE(m_doc->CanUndo());
        EXPECT_NE(PanOnScreen(v), before);
        v->ShowPanWindow(false);
        // The next round's Open replaces m_doc, so this round's view has to be gone by then.
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
    }
}

TEST_F(ToolsTest, FillTakesExactlyOneColourAndTheMiddleButtonUsesTheBackground)
{
    CVxScreenView* v = Open(5);
    CLeadBitmap bmp = v->Lead().GetBitmap();
    // One step away from white in a single channel: a fill with any tolerance would swallow this
    // pixel.
    bmp.SetPixel(5, 5, RGB(254, 255, 255));
    // The wall spans all 20 columns, leaving rows 0 to 9 above and 11 to 19 below. The first fill
    // starts at (0, 0), must reach (19, 9) and must not show up at (0, 11).
    for (int x = 0; x < 20; ++x)
        bmp.SetPixel(x, 10, kRed);  // a wall across the image
    ASSERT_EQ(v->Lead().SetBitmap(&bmp), 0);
    v->Router()->Execute(ID_FILL_WITH);
    EXPECT_EQ(v->CursorId(), CVxScreenView::CURSOR_FILL);
    EXPECT_EQ(v->LeadWnd()->viewport()->cursor().shape(), Qt::BitmapCursor);
    const QPoint p = At(v, 0, 0, 1, 1);
    v->OnMouseDown(1, 0, p.x(), p.y());
    v->OnMouseUp(1, 0, p.x(), p.y());
    EXPECT_EQ(v->Lead().GetPixel(19, 9), kBlack);
    EXPECT_EQ(v->Lead().GetPixel(5, 5), RGB(254, 255, 255));
    EXPECT_EQ(v->Lead().GetPixel(0, 11), kWhite);
    // The background was white like the area to be filled, so without another colour the second
    // fill could not be seen.
    CVxScreenView::BackColor() = RGB(0, 0, 200);
    const QPoint q = At(v, 0, 15, 1, 1);
    // Button 4 is the middle one. The press lies in row 15, below the wall, so the fill reaches
    // (19, 19) while the wall itself stays red.
    v->OnMouseDown(4, 0, q.x(), q.y());
    v->OnMouseUp(4, 0, q.x(), q.y());
    EXPECT_EQ(v->Lead().GetPixel(19, 19), RGB(0, 0, 200));
    EXPECT_EQ(v->Lead().GetPixel(3, 10), kRed);
}

TEST_F(ToolsTest, PickColourIsOneShot)
{
    CVxScreenView* v = Open(5);
    ASSERT_EQ(v->Tool(), CVxScreenView::TOOL_PEN);
    ASSERT_EQ(v->Lead().SetPixel(4, 4, kRed), 0);
    ASSERT_EQ(v->Lead().SetPixel(6, 6, RGB(0, 90, 0)), 0);
    // The rows build on each other: the left button picks red as foreground and leaves the
    // background white, then the middle button picks the background while red must survive. px
    // serves as both x and y, since the two sample pixels lie on the diagonal.
    const struct {
        unsigned command;
        int button, px;
        COLORREF fore, back;
    } cases[] = {{ID_PICK_COLOR, 1, 4, kRed, kWhite}, {ID_PICK_COLOUR, 4, 6, kRed, RGB(0, 90, 0)}};
    for (const auto& c : cases) {
        v->Router()->Execute(c.command);
        EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_PICK);
        EXPECT_EQ(v->CursorId(), CVxScreenView::CURSOR_PICK);
        CMyCmdUI ui(c.command);
        // The command must report itself as checked while picking is active, so this is asked
        // before the click that ends it.
        v->Router()->QueryState(ui);
        EXPECT_EQ(ui.check(), 1) << c.command;
        const QPoint p = At(v, c.px, c.px, 1, 1);
        v->OnMouseDown(c.button, 0, p.x(), p.y());
        v->OnMouseUp(c.button, 0, p.x(), p.y());
        // SetUp stored the colours through the view and they are read here through the document,
        // so both must reach the same values.
        EXPECT_EQ(CScreenDocument::GetForeColor(), c.fore);
        EXPECT_EQ(CScreenDocument::GetBackColor(), c.back);
        // One press and release is enough to return to the pen, which was active before the
        // command.
        EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_PEN);
        EXPECT_EQ(v->CursorId(), CVxScreenView::CURSOR_DRAW);
    }
    // The sample pixels were set directly on the image and picking only reads, so no snapshot may
    // exist.
    EXPECT_FALSE(m_doc->CanUndo());
}

TEST_F(ToolsTest, ViewOnlyEditionNeverChangesTheImage)
{
    // Edition 10 opens the view without a tool, and OnToolPen must not be able to select one
    // afterwards.
    CVxScreenView* v = Open(5, 10);
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_NONE);
    v->OnToolPen();
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_NONE);
    const QPoint a = At(v, 2, 2), b = At(v, 6, 6);
    // A whole drag with each of left, right and middle, as each could reach a tool by its own
    // path.
    for (int button : {1, 2, 4}) {
        v->OnMouseDown(button, 0, a.x(), a.y());
        v->OnMouseMove(button, 0, b.x(), b.y());
        v->OnMouseUp(button, 0, b.x(), b.y());
    }
    EXPECT_TRUE(Painted(v).empty());
    EXPECT_FALSE(m_doc->CanUndo());
}

TEST_F(ToolsTest, PenSizeInputAndDrawToolCommand)
{
    CVxScreenView* v = Open(5);
    // Typed 0 is stored without a message although the text names 1 as the lowest number. Values
    // outside are clamped with one message: 21 and 999 become 20, but -1 becomes 1, not 0.
    const struct {
        int typed, stored;
        bool message;
    } cases[] = {{0, 0, false}, {1, 1, false}, {20, 20, false}, {21, 20, true}, {-1, 1, true}, {999, 20, true}};
    for (const auto& c : cases) {
        // The list of messages grows over the rows, so each row is judged by the difference, not
        // by the total.
        const size_t before = m_boxes->asked().size();
        EXPECT_EQ(v->OnPenSizeChange(c.typed), c.stored) << c.typed;
        EXPECT_EQ(CVxScreenView::SharedSettings().PenSize, c.stored);
        EXPECT_EQ(m_boxes->asked().size(), before + (c.message ? 1 : 0)) << c.typed;
        if (c.message) {
            EXPECT_EQ(m_boxes->asked().back().text, "Valid number is 1 ~ 20");
        }
    }
    v->OnFillCheck(true);
    EXPECT_EQ(CVxScreenView::SharedSettings().SolidBrush, 1);
    // The draw tool command goes back to the last shape or pen tool. The fill chosen in between
    // must not count, so the ellipse returns.
    v->Router()->Execute(ID_TOOL_ELLIPSE);
    v->Router()->Execute(ID_FILL_WITH);
    v->Router()->Execute(ID_DRAW_TOOL);
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_ELLIPSE);
    CMyCmdUI ui(ID_DRAW_TOOL);
    v->Router()->QueryState(ui);
    EXPECT_EQ(ui.check(), 1);
}

// A 3 x 3 red stamp whose shape is a plus: the corners never reach the image.
bool PlusStamp(CLeadBitmap& stamp, CLeadRegion& shape)
{
    // This has the form of a stamp chooser: it fills both arguments and returns true for a chosen
    // stamp. The bitmap is red in its corners too, so only the region can keep them out of the
    // image.
    stamp = CLeadBitmap(3, 3, 24, kRed);
    shape = CLeadRegion(3, 3);
    // The middle column gives three cells, then the left and right cells of the middle row are
    // added by XOR, five in all. XOR adds only because these cells are still empty; one already in
    // the region would be removed.
    shape.CombineRect(1, 0, 1, 3, RGN_COMBINE_SET);
    shape.CombineRect(0, 1, 1, 1, RGN_COMBINE_XOR);
    shape.CombineRect(2, 1, 1, 1, RGN_COMBINE_XOR);
    return true;
}

// The plus stamped at image pixel (px, py): its left is px - 1.5 truncated.
Pixels PlusAt(int px, int py)
{
    // For px = 5, 3.5 is cut to 3 and the centre is 4; for px = 12 it is 11. The cast cuts toward
    // zero, so px = 1 gives -0.5, then 0 and a centre of 1, where rounding down would give 0.
    const int cx = int(px - 1.5) + 1, cy = int(py - 1.5) + 1;
    return {{cx, cy - 1}, {cx - 1, cy}, {cx, cy}, {cx + 1, cy}, {cx, cy + 1}};
}

TEST_F(ToolsTest, StampsByLeftAndMiddleEndedByRight)
{
    // The chooser is static and TearDown does not clear it, so the test does that itself at its
    // end.
    CVxScreenView::SetStampChooser(PlusStamp);
    CVxScreenView* v = Open(1);
    // The line is chosen first because the pen is the start tool: going back to the line shows
    // that the tool was remembered and not merely reset.
    v->Router()->Execute(ID_TOOL_LINE);
    v->Router()->Execute(ID_TOOL_STAMP);
    ASSERT_EQ(v->Tool(), CVxScreenView::TOOL_STAMP);
    const int snapshots = m_doc->GetHistory().GetCount();
    // The outline follows the mouse without a button and never reaches the image.
    const QPoint hover = At(v, 8, 8);
    v->OnMouseMove(0, 0, hover.x(), hover.y());
    EXPECT_EQ(v->FeedbackCount(), 1);
    EXPECT_TRUE(Painted(v).empty());
    // Collects all stamps so far. The second comparison therefore also proves that the first stamp
    // stayed and that no outline was left behind in the image.
    Pixels want;
    const struct {
        int button, px, py;
    } stamps[] = {{CMyLeadWnd::BUTTON_LEFT, 5, 5}, {CMyLeadWnd::BUTTON_MIDDLE, 12, 12}};
    for (const auto& st : stamps) {
        const QPoint p = At(v, st.px, st.py);
        v->OnMouseDown(st.button, 0, p.x(), p.y());
        v->OnMouseUp(st.button, 0, p.x(), p.y());
        const Pixels plus = PlusAt(st.px, st.py);
        want.insert(plus.begin(), plus.end());
        EXPECT_EQ(Painted(v), want) << st.button;
        EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_STAMP);
    }
    EXPECT_EQ(m_doc->GetHistory().GetCount(), snapshots + 2) << "one snapshot per stamp";
    // The right press ends the stamp; its release must not draw with the restored line tool.
    const QPoint end = At(v, 2, 16);
    v->OnMouseDown(CMyLeadWnd::BUTTON_RIGHT, 0, end.x(), end.y());
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_LINE);
    EXPECT_EQ(v->CursorId(), CVxScreenView::CURSOR_DRAW);
    v->OnMouseUp(CMyLeadWnd::BUTTON_RIGHT, 0, end.x(), end.y());
    EXPECT_EQ(Painted(v), want);
    // The right button may paint in the white background colour, which Painted cannot see; the
    // unchanged count rules out such a stroke too.
    EXPECT_EQ(m_doc->GetHistory().GetCount(), snapshots + 2);
    CVxScreenView::SetStampChooser(nullptr);
}

TEST_F(ToolsTest, StampWithoutAChosenStampKeepsTheTool)
{
    CVxScreenView* v = Open(5);
    ASSERT_EQ(v->Tool(), CVxScreenView::TOOL_PEN);
    // Without a chooser the stamp selection dialog asks; cancelled, the tool stays.
    int dialogs = 0;
    // The runner answers in place of the dialog, so no window waits for a user. It captures a
    // local by reference and has to be cleared before the test ends.
    screenproducers::SetStampDialogRunner([&dialogs](CStampSelectDlg&) { ++dialogs; return int(IDCANCEL); });
    v->Router()->Execute(ID_TOOL_STAMP);
    screenproducers::SetStampDialogRunner(nullptr);
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_PEN);
    for (const auto& box : m_boxes->asked())
        EXPECT_NE(box.text, "This command is not available yet.");
    const size_t asked = m_boxes->asked().size();
    // A chooser that returns false means that no stamp was chosen. That is a normal outcome: the
    // tool stays and no message may appear.
    CVxScreenView::SetStampChooser([](CLeadBitmap&, CLeadRegion&) { return false; });
    v->Router()->Execute(ID_TOOL_STAMP);
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_PEN);
    EXPECT_EQ(m_boxes->asked().size(), asked);
    // The view-only edition has no stamp, even with one chosen.
    CVxScreenView::SetStampChooser(PlusStamp);
    // Open is about to replace the document, so the first view must go before that.
    for (QMdiSubWindow* w : m_area.subWindowList())
        delete w;
    CVxScreenView* viewOnly = Open(5, 10);
    viewOnly->Router()->Execute(ID_TOOL_STAMP);
    EXPECT_EQ(viewOnly->Tool(), CVxScreenView::TOOL_NONE);
    CVxScreenView::SetStampChooser(nullptr);
}

// Choosing a second stamp while stamping still goes back to the tool used before the first.
TEST_F(ToolsTest, SecondStampKeepsTheToolToGoBackTo)
{
    CVxScreenView* v = Open(5);
    ASSERT_EQ(v->Tool(), CVxScreenView::TOOL_PEN);
    CVxScreenView::SetStampChooser(PlusStamp);
    v->Router()->Execute(ID_TOOL_STAMP);
    // If the second command remembered the current tool, it would store the stamp itself, and the
    // right press below could never get back to the pen.
    v->Router()->Execute(ID_TOOL_STAMP);
    ASSERT_EQ(v->Tool(), CVxScreenView::TOOL_STAMP);
    const QPoint end = At(v, 2, 16);
    v->OnMouseDown(CMyLeadWnd::BUTTON_RIGHT, 0, end.x(), end.y());
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_PEN);
    CVxScreenView::SetStampChooser(nullptr);
}

}  // namespace screentoolstest
