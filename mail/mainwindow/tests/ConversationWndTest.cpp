// The conversation view: how many bubbles, the message past 50, scrolling, placement.
#include "mailwindow/ConversationWnd.h"

#include "mailwindow/MailMainDlg.h"

#include "core/StringTable.h"
#include "mailstore/MailBox.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"
#include "vxtest/DataDir.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Days run from 1 to 28 and then start again, so the date is valid for any count. Even indexes are
// sent mails and odd ones read mails. The index restarts with each call, so two calls for one mail
// each add two sent mails of the same day.
void FillBox(CMailBox& box, int count, const std::string& body = "hello")
{
    for (int i = 0; i < count; ++i)
        box.Add(std::make_unique<CMailRecord>("a@x.jp", "b@x.jp", "", "", "s", body, CMailTime(2004, 1, 1 + i % 28, 9, 0, 0),
                                              i % 2 ? CMailRecord::statusRead : CMailRecord::statusSent,
                                              CMailRecord::kindPhone, 1, 0, 0, 1));
}

class ConversationWndTest : public ::testing::Test {
protected:
    // The strings must be registered before a window is built, as one test compares the message
    // text itself.
    void SetUp() override { mailwindow::AddMailMainStrings(CStringTable::Current()); }
};

TEST_F(ConversationWndTest, AtMostFiftyMailsAndAMessageBeyond)
{
    // 50 and 51 are the two sides of the limit: the 51st mail adds no bubble but brings up the
    // message.
    const struct {
        int count, shown;
        bool message;
    } cases[] = {{0, 0, false}, {1, 1, false}, {50, 50, false}, {51, 50, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        CMessageBoxScript boxes;
        // The box is declared before the window that is built on it, so it is destroyed after the
        // window.
        CMailBox box;
        FillBox(box, c.count);
        CConversationWnd wnd(box);
        wnd.resize(400, 300);
        EXPECT_EQ(wnd.BubbleCount(), c.shown);
        // This has to stop the test on a mismatch, since the next check indexes the first message.
        ASSERT_EQ(boxes.asked().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.asked()[0].text, "Number of mails matching exceeds 50 mails.\nCannot display 50 mails or more.");
        }
    }
}

TEST_F(ConversationWndTest, EmptyBoxHasADisabledScrollBar)
{
    CMailBox empty, full;
    FillBox(full, 20);
    CConversationWnd a(empty), b(full);
    for (CConversationWnd* w : {&a, &b}) {
        w->resize(400, 300);
        w->show();
    }
    QApplication::processEvents();
    EXPECT_FALSE(a.verticalScrollBar()->isEnabled());
    EXPECT_TRUE(b.verticalScrollBar()->isEnabled());
    // At the maximum the last row of the content stands at the bottom of the viewport.
    EXPECT_EQ(b.verticalScrollBar()->maximum(), b.TotalHeight() - b.viewport()->height());
    b.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(b.verticalScrollBar()->value(), b.CharHeight());
    // BubbleRect stays in content coordinates while the bubble widget itself moves, so the two
    // differ by the amount scrolled, here one character height.
    EXPECT_EQ(b.Bubble(0)->geometry().top(), b.BubbleRect(0).top() - b.CharHeight());
}

TEST_F(ConversationWndTest, LongBodyMakesATallBubbleAndTheNextDateFollowsIt)
{
    CMailBox box;
    std::string longBody;
    for (int i = 0; i < 30; ++i)
        longBody += "line " + std::to_string(i) + "\r\n";
    // Two calls rather than one, because the two mails need different bodies; they are appended in
    // this order.
    FillBox(box, 1, longBody);
    FillBox(box, 1, "short");
    CConversationWnd wnd(box);
    wnd.resize(400, 300);
    // QRect::bottom() is top plus height minus 1, hence the + 1 where the gap between the two
    // bubbles is measured below.
    const QRect first = wnd.BubbleRect(0), second = wnd.BubbleRect(1);
    EXPECT_GT(first.height(), 30 * wnd.Bubble(0)->fontMetrics().height());
    EXPECT_LT(second.height(), first.height() / 5);
    // The date line: one and a half character heights between one bubble and the next.
    EXPECT_EQ(second.top() - (first.bottom() + 1), wnd.CharHeight() * 3 / 2);
    // The first bubble has a date line above it as well, so it starts one and a half character
    // heights down.
    EXPECT_EQ(first.top(), wnd.CharHeight() * 3 / 2);
}

TEST_F(ConversationWndTest, SeparatedBubblesStandOnTwoSides)
{
    CMailBox box;
    // Four mails alternate between sent and read, which gives the loop below both sides to look
    // at.
    FillBox(box, 4, "A message body that is long enough to wrap onto a second line in the bubble.");
    CAllMailsDlg dlg(box);
    dlg.resize(480, 520);
    dlg.show();
    QApplication::processEvents();
    CConversationWnd& wnd = *dlg.Conversation();
    // Taken before the box is checked, so the positions below also rely on the switch leaving the
    // viewport width alone.
    const int width = wnd.viewport()->width();
    dlg.SeparateBox()->setChecked(true);
    ASSERT_EQ(wnd.BubbleCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect r = wnd.BubbleRect(i);
        // The two sides mirror each other: the wide gap is on the left for incoming mails and on
        // the right for the others, with one character width opposite.
        if (wnd.IsIncoming(i)) {
            EXPECT_EQ(r.left(), CConversationWnd::kSideGap);
            EXPECT_EQ(r.right() + 1, width - wnd.CharWidth());
        } else {
            EXPECT_EQ(r.left(), wnd.CharWidth());
            EXPECT_EQ(r.right() + 1, width - CConversationWnd::kSideGap);
        }
    }
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // An ordinary run only checks that the window can be drawn; the picture in the data folder is
    // replaced on request.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/conversation-separated.png");
}

} // namespace
