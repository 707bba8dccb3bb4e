/*
 * Checks posted, sent and registered messages and timers through a QObject that records what
 * reaches its customEvent. A sent message is in the record as soon as the call returns, while
 * posted ones and timer ticks need a turning event loop, so those tests call RunLoop or RunUntil
 * before they look. Ticks arrive as WM_TIMER with the timer's id in wParam, which is what Count
 * searches for.
 */
#include "ui/Message.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Records the messages it receives; a handler may act on each.
class Receiver : public QObject {
public:
    struct Got {
        unsigned msg;
        intptr_t w, l;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> got;
    std::function<void(const CVxMessageEvent&)> onMessage;

protected:
    void customEvent(QEvent* e) override
    {
        if (e->type() != CVxMessageEvent::EventType())
            return;
        auto* m = static_cast<CVxMessageEvent*>(e);
        got.push_back({m->message(), m->wParam(), m->lParam()});
        // A result made from both parameters shows the sender that each arrived: 40 and 2 must
        // come back as 42.
        m->setResult(m->wParam() + m->lParam());
        if (onMessage)
            onMessage(*m);
    }
};

// The quit is itself queued by a zero timer, so messages posted before this call are handled
// before the loop ends.
void RunLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds (false when it never did within a generous limit).
bool RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        // Without the flag to wait for more events this returns even when nothing is pending, so
        // the time limit above is still checked.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

int Count(const Receiver& r, intptr_t timerId, size_t from = 0)
{
    int n = 0;
    for (size_t i = from; i < r.got.size(); ++i)
        n += r.got[i].msg == WM_TIMER && r.got[i].w == timerId;
    return n;
}

TEST(PostedMessages, ArriveLaterInOrderWithFullWidthParameters)
{
    Receiver r;
    // All bits set, shifted right once, is the largest positive intptr_t; a parameter cut to a
    // narrower int on the way would no longer compare equal.
    const intptr_t big = static_cast<intptr_t>(~uintptr_t{0} >> 1);  // beyond 32 bits on 64-bit
    ASSERT_TRUE(VxPostMessage(&r, WM_USER + 1, big, -1));
    ASSERT_TRUE(VxPostMessage(&r, WM_USER + 2, 0, 5));
    EXPECT_TRUE(r.got.empty()) << "posting does not deliver at once";
    RunLoop();
    EXPECT_EQ(r.got, (std::vector<Receiver::Got>{{WM_USER + 1, big, -1}, {WM_USER + 2, 0, 5}}));
}

TEST(PostedMessages, SendDeliversAtOnceAndReturnsTheResult)
{
    Receiver r;
    EXPECT_EQ(VxSendMessage(&r, WM_APP, 40, 2), 42);
    EXPECT_EQ(r.got.size(), 1u);
    EXPECT_EQ(VxSendMessage(nullptr, WM_APP, 1, 1), 0);
    EXPECT_FALSE(VxPostMessage(nullptr, WM_APP));
}

TEST(PostedMessages, MessageToAnObjectThatEndedIsDropped)
{
    auto r = std::make_unique<Receiver>();
    VxPostMessage(r.get(), WM_USER);
    r.reset();
    RunLoop();  // must not deliver to freed memory
    SUCCEED();
}

// Numbers must lie in 0xC000 to 0xFFFF, the range Windows uses for registered messages; the 0 for
// an empty name lies outside it.
TEST(RegisteredMessages, SameNameSameNumberIgnoringCase)
{
    const unsigned a = VxRegisterMessage("VxMailDockableCtrlDragMsg");
    const unsigned b = VxRegisterMessage("VxMailDropMailDataMsg");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(VxRegisterMessage("vxmaildockablectrldragmsg"), a);
    EXPECT_EQ(VxRegisterMessage(""), 0u);
}

TEST(Timers, DeliverTimerMessagesWithTheirIdUntilKilled)
{
    Receiver r;
    int ticks1971 = 0;
    r.onMessage = [&](const CVxMessageEvent& m) {
        // One refresh per burst: the handler kills its own zero-period timer.
        if (m.message() == WM_TIMER && m.wParam() == 1971) {
            ++ticks1971;
            EXPECT_TRUE(VxKillTimer(&r, 1971));
        }
    };
    VxSetTimer(&r, 1971, 0);
    VxSetTimer(&r, 1971, 0);  // restarting keeps one timer
    VxSetTimer(&r, 7, 0);     // proves the loop went round several times
    // Five ticks of timer 7 give a second 1971 timer, or one that outlived its kill, time to show
    // up in the count.
    ASSERT_TRUE(RunUntil([&] { return Count(r, 7) >= 5; }));
    VxKillTimer(&r, 7);
    EXPECT_EQ(ticks1971, 1);
    EXPECT_FALSE(VxKillTimer(&r, 1971)) << "already gone";
    EXPECT_FALSE(VxKillTimer(&r, 5)) << "never set";
}

TEST(Timers, RepeatWhileRunningAndEachIdIsSeparate)
{
    Receiver r;
    VxSetTimer(&r, 1, 0);
    VxSetTimer(&r, 2, 0);
    ASSERT_TRUE(RunUntil([&] { return Count(r, 1) >= 3 && Count(r, 2) >= 3; }));
    EXPECT_TRUE(VxKillTimer(&r, 1));
    // Ticks of timer 1 from before the kill stay in the record, so the later counts start at this
    // index.
    const size_t before = r.got.size();
    ASSERT_TRUE(RunUntil([&] { return Count(r, 2, before) >= 3; }));
    EXPECT_EQ(Count(r, 1, before), 0) << "timer 1 was killed";
    VxKillTimer(&r, 2);
}

} // namespace
