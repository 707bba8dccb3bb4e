/*
 * Tests the bitmap button through real mouse events, the check message and the command-state
 * refresh. ButtonHarness sets up a window with a router and one button whose four images differ in
 * colour, and records the button's state each time its command arrives. The tests then compare the
 * shown image number, the on state and the recorded commands. Image 0 is the normal look, 1 the
 * disabled one and 2 the pressed or latched one.
 */
#include "ringtone/BitmapButtonCtrl.h"

#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/Message.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QRgb kMask = 0xFFFF00FF;

// Four 16 x 12 images: red, grey, blue, green, each with a mask-coloured corner.
QImage Strip()
{
    QImage strip(64, 12, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::gray, Qt::blue, Qt::green};
    QPainter p(&strip);
    for (int i = 0; i < 4; ++i) {
        p.fillRect(i * 16, 0, 16, 12, colours[i]);
        p.fillRect(i * 16, 0, 2, 2, QColor::fromRgb(kMask));
    }
    return strip;
}

// The window is the parent of router and button and deletes them, so the harness holds plain
// pointers. The command handler captures this, so a harness must stay where it was built and not
// be copied or moved.
struct ButtonHarness {
    explicit ButtonHarness(bool toggle, int id = 32776)
    {
        router = new CCommandRouter(&window);
        button = new CBitmapButtonCtrl(toggle, &window);
        SetControlId(button, id);
        button->setGeometry(10, 10, 30, 30);
        EXPECT_TRUE(button->SetBitmap(Strip(), kMask));
        router->OnCommand(unsigned(id), [this] { seenOn.push_back(button->IsOn()); });
        window.resize(100, 100);
    }
    // Runs the posted events, so that a command posted by a click reaches the handler before the
    // test looks at seenOn.
    void Deliver() { QCoreApplication::sendPostedEvents(); }
    QPoint Centre() const { return button->rect().center(); }
    // A point 20 pixels beyond the right edge, so a move or release there counts as off the
    // button.
    QPoint Outside() const { return QPoint(button->width() + 20, 5); }

    QWidget window;
    CCommandRouter* router = nullptr;
    CBitmapButtonCtrl* button = nullptr;
    std::vector<bool> seenOn;
};

} // namespace

TEST(BitmapButtonCtrl, FitsToOneImageAroundItsCentre)
{
    ButtonHarness h(false);
    EXPECT_EQ(h.button->ImageSize(), QSize(16, 12));
    // The button shrinks from 30 x 30 at (10, 10) to 16 x 12 around the same centre: x = 10 + (30
    // - 16) / 2 = 17 and y = 10 + (30 - 12) / 2 = 19.
    EXPECT_EQ(h.button->geometry(), QRect(17, 19, 16, 12));
    const QImage shot = h.button->grab().toImage();
    // The middle of image 0 is red; (0, 0) lies in its 2 x 2 corner of mask colour.
    EXPECT_EQ(QColor(shot.pixel(8, 6)), QColor(Qt::red));
    EXPECT_NE(QColor(shot.pixel(0, 0)), QColor::fromRgb(kMask)) << "mask colour is transparent";
    EXPECT_FALSE(h.button->SetBitmap(QImage(), kMask));
}

TEST(BitmapButtonCtrl, PushAndLatch)
{
    struct Step {
        enum Kind { Press, MoveOut, MoveIn, Release, ReleaseOutside } kind;
        int image;  // shown after the step
    };
    struct Case {
        const char* what;
        bool toggle;
        std::vector<Step> steps;
        std::vector<bool> commands;  // the on state the handler saw, one per command
        bool onAfter;
    };
    using S = Step;
    // A push button sends its command with the on state false and returns to image 0. A latch
    // flips before the command goes out, so the handler sees the new state: two clicks record
    // true, then false. Releasing outside sends nothing and leaves the state alone.
    const Case cases[] = {
        {"push click", false, {{S::Press, 2}, {S::Release, 0}}, {false}, false},
        {"push dragged off", false, {{S::Press, 2}, {S::MoveOut, 0}, {S::ReleaseOutside, 0}}, {}, false},
        {"push dragged off and back", false, {{S::Press, 2}, {S::MoveOut, 0}, {S::MoveIn, 2}, {S::Release, 0}}, {false}, false},
        {"latch click turns on", true, {{S::Press, 2}, {S::Release, 2}}, {true}, true},
        {"latch dragged off stays off", true, {{S::Press, 2}, {S::MoveOut, 0}, {S::ReleaseOutside, 0}}, {}, false},
        {"latch twice turns off", true, {{S::Press, 2}, {S::Release, 2}, {S::Press, 2}, {S::Release, 0}}, {true, false}, false},
    };
    for (const Case& c : cases) {
        ButtonHarness h(c.toggle);
        CBitmapButtonCtrl* b = h.button;
        EXPECT_EQ(b->CurrentImage(), 0) << c.what;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case S::Press: QTest::mousePress(b, Qt::LeftButton, {}, h.Centre()); break;
            case S::MoveOut: QTest::mouseMove(b, h.Outside()); break;
            case S::MoveIn: QTest::mouseMove(b, h.Centre()); break;
            case S::Release:
                QTest::mouseRelease(b, Qt::LeftButton, {}, h.Centre());
                h.Deliver();
                break;
            case S::ReleaseOutside: QTest::mouseRelease(b, Qt::LeftButton, {}, h.Outside()); break;
            }
            EXPECT_EQ(b->CurrentImage(), s.image) << c.what << " step " << int(s.kind);
        }
        // ReleaseOutside does not deliver by itself; a command sent there by mistake would turn up
        // in seenOn now.
        h.Deliver();
        EXPECT_EQ(h.seenOn, c.commands) << c.what;
        EXPECT_EQ(b->IsOn(), c.onAfter) << c.what;
    }
}

TEST(BitmapButtonCtrl, StateFromOutside)
{
    ButtonHarness h(true);
    CBitmapButtonCtrl* b = h.button;
    EXPECT_EQ(VxSendMessage(b, CBitmapButtonCtrl::BM_SETCHECK, 1), 0);
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(b->CurrentImage(), 2);

    // The command-state refresh reaches the button through its id.
    h.router->OnUpdate(32776, [](CMyCmdUI& ui) { ui.SetCheck(0); });
    h.router->Update(32776);
    EXPECT_FALSE(b->IsOn());
    // On and disabled are set together to show that the disabled image wins while the on state is
    // still kept.
    h.router->OnUpdate(32776, [](CMyCmdUI& ui) { ui.SetCheck(1); ui.Enable(false); });
    h.router->Update(32776);
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(b->CurrentImage(), 1) << "disabled shows image 1 even when on";
    const QImage shot = b->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(8, 6)), QColor(Qt::gray));

    // A disabled button takes no clicks.
    QTest::mouseClick(b, Qt::LeftButton, {}, h.Centre());
    h.Deliver();
    EXPECT_TRUE(h.seenOn.empty());

    // A push button that is "on" still shows image 0.
    ButtonHarness push(false, 32782);
    VxSendMessage(push.button, CBitmapButtonCtrl::BM_SETCHECK, 1);
    EXPECT_EQ(push.button->CurrentImage(), 0);
}
