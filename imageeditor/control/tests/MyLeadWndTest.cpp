// The visible imaging control: display rectangle at a zoom, mouse events, painted event and
// the pan window's events.
#include "screencontrol/MyLeadWnd.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct MouseCall {
    int kind, button, shift, x, y;
    // Compares all five fields, so one EXPECT_EQ checks a whole event.
    bool operator==(const MouseCall&) const = default;
};

TEST(MyLeadWnd, DisplayRectangleFollowsZoomAndScroll)
{
    CMyLeadWnd wnd;
    wnd.resize(200, 150);
    ASSERT_EQ(wnd.Lead().CreateBitmap(120, 160, 24), 0);
    // Sizes are the 120 x 160 bitmap times the zoom, for example 120 * 300 / 100 = 360, while the
    // source size stays the same.
    struct Case {
        int zoom, width, height;
    } cases[] = {{100, 120, 160}, {300, 360, 480}, {500, 600, 800}, {1000, 1200, 1600}};
    for (const Case& c : cases) {
        wnd.SetPaintZoom(c.zoom);
        EXPECT_EQ(wnd.DstWidth(), c.width);
        EXPECT_EQ(wnd.DstHeight(), c.height);
        EXPECT_EQ(wnd.SrcWidth(), 120);
        EXPECT_EQ(wnd.SrcHeight(), 160);
    }
    wnd.show();
    // The zoom is still 1000 percent from the loop, so the 1200 x 1600 image leaves ample range
    // and neither value is clamped.
    wnd.SetDisplayOrigin(30, 40);
    EXPECT_EQ(wnd.DstLeft(), -30);
    EXPECT_EQ(wnd.DstTop(), -40);
    wnd.SetPaintZoom(100);  // fits: no scrolling left
    // Just the left edge is checked: 120 fits the width of 200, but 160 rows do not fit 150, so
    // vertical scrolling remains possible.
    EXPECT_EQ(wnd.DstLeft(), 0);
}

TEST(MyLeadWnd, MouseEventsCarryButtonShiftAndClientPosition)
{
    CMyLeadWnd wnd;
    wnd.resize(100, 100);
    wnd.show();
    std::vector<MouseCall> calls;
    // Tags calls by kind, 0 down, 1 move and 2 up, so one list also records their order.
    auto record = [&calls](int kind) {
        return [&calls, kind](int b, int s, int x, int y) { calls.push_back({kind, b, s, x, y}); };
    };
    wnd.SetMouseDownHandler(record(0));
    wnd.SetMouseMoveHandler(record(1));
    wnd.SetMouseUpHandler(record(2));
    QWidget* vp = wnd.viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(12, 22));
    QTest::mousePress(vp, Qt::RightButton, Qt::ControlModifier, QPoint(5, 6));
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), (MouseCall{0, CMyLeadWnd::BUTTON_LEFT, CMyLeadWnd::SHIFT_SHIFT, 10, 20}));
    // The release still names the left button, although it is no longer held when the event
    // arrives.
    EXPECT_EQ(calls[1], (MouseCall{2, CMyLeadWnd::BUTTON_LEFT, CMyLeadWnd::SHIFT_SHIFT, 12, 22}));
    EXPECT_EQ(calls.back(), (MouseCall{0, CMyLeadWnd::BUTTON_RIGHT, CMyLeadWnd::SHIFT_CTRL, 5, 6}));
}

TEST(MyLeadWnd, PaintedHandlerDrawsOnTopOfTheImage)
{
    CMyLeadWnd wnd;
    wnd.resize(40, 40);
    wnd.show();
    ASSERT_EQ(wnd.Lead().CreateBitmap(10, 10, 24, RGB(255, 255, 255)), 0);
    // The 10 x 10 bitmap becomes 30 x 30 in a 40 x 40 control, leaving a grey margin to sample.
    wnd.SetPaintZoom(300);
    int painted = 0;
    wnd.SetPaintedHandler([&painted](QPainter& p) {
        ++painted;
        p.fillRect(QRect(0, 0, 2, 2), QColor(127, 127, 127));
    });
    const QImage image = wnd.RenderedImage();
    // Showing the window may paint as well, so the exact count is left open.
    EXPECT_GT(painted, 0);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(127, 127, 127));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(35, 35), QColor(128, 128, 128));  // beyond the 30 x 30 image
}

TEST(MyLeadWnd, PanWindowReportsGoneAndMoved)
{
    QWidget top;
    top.resize(300, 300);
    auto* wnd = new CMyLeadWnd(&top);
    wnd->resize(100, 100);
    top.show();
    ASSERT_EQ(wnd->Lead().CreateBitmap(200, 100, 24), 0);
    wnd->SetPaintZoom(300);
    std::vector<int> codes;
    wnd->SetPanHandler([&codes](int code) { codes.push_back(code); });
    wnd->SetPanWindowSize(150, 150);
    wnd->SetPanWindowTitle("Fit Preview");
    wnd->ShowPanWindow(true);
    ASSERT_TRUE(wnd->IsPanWindowVisible());
    EXPECT_EQ(wnd->PanWindow()->windowTitle(), QStringLiteral("Fit Preview"));
    EXPECT_TRUE(wnd->PanWindow()->windowFlags() & Qt::Tool);
    // At 300 percent the image is 600 x 300, far larger than the control, so the outline covers
    // just a part.
    EXPECT_FALSE(wnd->PanWindow()->ViewRect().isEmpty());
    // Drops events caused by showing the window, so that the next check sees the move alone.
    codes.clear();
    wnd->SetPanWindowPosition(40, 50);
    QCoreApplication::processEvents();
    // The number of move events is not fixed, so one is enough.
    EXPECT_NE(std::find(codes.begin(), codes.end(), CMyLeadWnd::PAN_MOVED), codes.end());
    codes.clear();
    wnd->PanWindow()->close();
    // Closing hides the window at once, so the code is there without processing events, and
    // exactly once.
    EXPECT_EQ(codes, std::vector<int>{CMyLeadWnd::PAN_GONE});
}

} // namespace

namespace {
TEST(MyLeadWnd, NoScrollBarsWhenTheImageFits)
{
    CMyLeadWnd wnd;
    wnd.resize(60, 40);
    wnd.show();
    ASSERT_EQ(wnd.Lead().CreateBitmap(20, 10, 24), 0);
    wnd.SetPaintZoom(500);  // 100 x 50: scroll bars
    EXPECT_LT(wnd.viewport()->width(), 60);
    EXPECT_LT(wnd.viewport()->height(), 40);
    // An exact fit needs no bars. The control still has them at this point, so measuring the
    // viewport they have narrowed, instead of the whole area, would keep them on for good.
    wnd.resize(100, 50);
    wnd.ForceRepaint();
    EXPECT_EQ(wnd.viewport()->size(), QSize(100, 50));
    EXPECT_EQ(wnd.RenderedImage().size(), QSize(100, 50));
}
} // namespace
