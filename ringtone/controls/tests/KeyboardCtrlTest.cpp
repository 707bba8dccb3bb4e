#include "ringtone/KeyboardCtrl.h"

#include "vxtest/Screenshot.h"

#include "ui/CommandRouter.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A window that handles the keyboard's command and records the pitch it reads.
struct KeyboardHarness {
    KeyboardHarness(int width = 360, int height = 60)
    {
        router = new CCommandRouter(&window);
        keyboard = new CKeyboardCtrl(&window);
        keyboard->setFont(vxtest::FixedFont());
        router->OnCommand(CKeyboardCtrl::kControlId, [this] { pitches.push_back(keyboard->GetPressedKey()); });
        keyboard->setGeometry(0, 0, width, height);
        keyboard->SetRange(28, 69);
        window.resize(width, height);
    }
    void Deliver() { QCoreApplication::sendPostedEvents(); }
    QPoint Inside(int pitch, int dx, int y) const { return keyboard->GetKeyRect(pitch).topLeft() + QPoint(dx, y); }

    QWidget window;
    CCommandRouter* router = nullptr;
    CKeyboardCtrl* keyboard = nullptr;
    std::vector<int> pitches;
};

} // namespace

TEST(KeyboardCtrl, HitTestTable)
{
    KeyboardHarness h;
    const CKeyboardCtrl& kb = *h.keyboard;
    const QRect e = kb.GetKeyRect(64), f = kb.GetKeyRect(65), cSharp = kb.GetKeyRect(61);
    const int boundary = e.left() + e.width();  // first column of F
    ASSERT_EQ(f.left(), boundary);

    struct Case {
        const char* what;
        QPoint point;
        int pitch;
    };
    const Case cases[] = {
        {"upper half, last column of E", {boundary - 1, 2}, 64},
        {"upper half, first column of F", {boundary, 2}, 65},
        {"lower half, last column of E", {boundary - 1, 50}, 64},
        {"black key, upper half", cSharp.center(), 61},
        {"black key, left column over C", {cSharp.left(), 2}, 61},
        {"black key, right column over D", {cSharp.left() + cSharp.width() - 1, 2}, 61},
        {"below the black key, left of its middle", {cSharp.left() + 1, 40}, 60},
        {"below the black key, right of its middle", {cSharp.left() + cSharp.width() - 2, 40}, 62},
        {"first key", {0, 59}, 36},
        {"last key", {359, 59}, 96},
        {"outside the control", {10, 60}, CKeyboardCtrl::kNoKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kb.HitTest(c.point), c.pitch) << c.what;
}

TEST(KeyboardCtrl, LayoutOfTheShownRange)
{
    KeyboardHarness h;
    CKeyboardCtrl& kb = *h.keyboard;
    // 69 keys from 28 show all 61 keys: 36 white keys of 10 pixels, black keys 8 wide, half high.
    EXPECT_EQ(kb.GetKeyRect(36), QRect(0, 0, 10, 60));
    EXPECT_EQ(kb.GetKeyRect(96), QRect(350, 0, 10, 60));
    EXPECT_EQ(kb.GetKeyRect(37), QRect(6, 0, 8, 30));

    kb.SetRange(60, 100);  // cut to 60..96
    EXPECT_TRUE(kb.GetKeyRect(59).isEmpty());
    EXPECT_EQ(kb.GetKeyRect(60).left(), 0);
    EXPECT_EQ(kb.GetKeyRect(96).left() + kb.GetKeyRect(96).width(), 360);

    // Narrower than the number of white keys: black keys get no width and are never hit.
    kb.setGeometry(0, 0, 20, 60);
    kb.SetRange(36, 61);
    for (int x = 0; x < 20; ++x)
        EXPECT_NE(kb.HitTest({x, 2}) % 12, 1) << x;
    EXPECT_TRUE(kb.GetKeyRect(37).isEmpty());
}

struct LabelCase {
    const char* what;
    QRect key;
    int blackBottom;
    int octave;
    int textTop;            // -1: only the clearance is checked
    std::vector<int> bars;  // empty with textTop -1
};

// Text 15 high. The letter sits width * 2 / 3 above the bottom with bars width / 5 apart while
// that keeps them below the black keys; otherwise they move down (and pack closer), never into
// the black keys nor past the bottom.
TEST(KeyboardCtrl, LetterAndOctaveBarsStayClearOfTheBlackKeys)
{
    const int text = 15;
    const LabelCase cases[] = {
        {"fits, one bar above", QRect(0, 0, 18, 70), 35, 1, 43, {40}},
        {"fits, two bars below", QRect(0, 0, 18, 70), 35, -2, 43, {61, 64}},
        {"fits, no black neighbour", QRect(0, 0, 18, 70), 0, 3, 43, {34, 37, 40}},
        {"wide key, two bars above", QRect(0, 0, 35, 70), 35, 2, 51, {37, 44}},
        {"wide key, three bars above", QRect(0, 0, 35, 70), 35, 3, 53, {38, 43, 48}},
        {"wide key, no bars", QRect(0, 0, 35, 70), 35, 0, 37, {}},
        {"wide key, two bars below", QRect(0, 0, 35, 70), 35, -2, -1, {}},
        {"short wide key", QRect(0, 10, 40, 50), 35, -2, -1, {}},
    };
    for (const LabelCase& c : cases) {
        const auto label = CKeyboardCtrl::LayOutLabel(c.key, c.blackBottom, text, c.octave);
        ASSERT_EQ(label.bars.size(), size_t(std::abs(c.octave))) << c.what;
        if (c.textTop >= 0) {
            EXPECT_EQ(label.textTop, c.textTop) << c.what;
            EXPECT_EQ(label.bars, c.bars) << c.what;
        }
        const int bottom = c.key.top() + c.key.height();
        EXPECT_GE(label.textTop, c.blackBottom) << c.what;
        for (int y : label.bars) {
            EXPECT_GE(y - 1, c.blackBottom) << c.what;  // pen width 2
            EXPECT_LE(y + 1, bottom - 1) << c.what;
            EXPECT_TRUE(y < label.textTop || y > label.textTop + text) << c.what;  // not over the letter
        }
    }
}

TEST(KeyboardCtrl, PressPostsOneCommandAndDragDoesNotAddOne)
{
    KeyboardHarness h;
    CKeyboardCtrl* kb = h.keyboard;
    QTest::mousePress(kb, Qt::LeftButton, {}, h.Inside(60, 2, 50));
    EXPECT_EQ(kb->GetDrawnPressedKey(), 60);
    EXPECT_TRUE(h.pitches.empty()) << "posted, not sent";
    h.Deliver();
    EXPECT_EQ(h.pitches, std::vector<int>{60});

    // Off to the neighbour: the key shows up; back over it: pressed again; no second command.
    QTest::mouseMove(kb, h.Inside(62, 2, 50));
    EXPECT_EQ(kb->GetDrawnPressedKey(), CKeyboardCtrl::kNoKey);
    QTest::mouseMove(kb, h.Inside(60, 2, 50));
    EXPECT_EQ(kb->GetDrawnPressedKey(), 60);
    QTest::mouseRelease(kb, Qt::LeftButton, {}, h.Inside(62, 2, 50));
    h.Deliver();
    EXPECT_EQ(h.pitches, std::vector<int>{60});
    EXPECT_EQ(kb->GetDrawnPressedKey(), CKeyboardCtrl::kNoKey);
    EXPECT_EQ(kb->GetPressedKey(), 60);

    // A press that hits nothing clears the last key and posts nothing.
    kb->SetRange(36, 0);
    QTest::mousePress(kb, Qt::LeftButton, {}, {100, 10});
    QTest::mouseRelease(kb, Qt::LeftButton, {}, {100, 10});
    h.Deliver();
    EXPECT_EQ(kb->GetPressedKey(), CKeyboardCtrl::kNoKey);
    EXPECT_EQ(h.pitches.size(), 1u);
}

TEST(KeyboardCtrl, MatchesTheReferencePicture)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    KeyboardHarness h(612, 64);
    QTest::mousePress(h.keyboard, Qt::LeftButton, {}, h.Inside(66, 2, 10));  // F# shown pressed
    QTest::mousePress(h.keyboard, Qt::LeftButton, {}, h.Inside(60, 2, 50));  // and C, not F#
    const QImage shot = h.keyboard->grab().toImage();
    h.keyboard->setEnabled(false);
    const QImage disabled = h.keyboard->grab().toImage();
    EXPECT_NE(shot, disabled);
    vxtest::ExpectMatchesReference(shot, "keyboard.png");
}
