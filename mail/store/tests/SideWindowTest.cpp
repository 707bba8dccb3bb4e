/*
 * Checks where a side window docks beside its owner, what it remembers between runs, and how a
 * progress dialog blocks its parent while work goes on. The docking tests hand OnMoving a proposed
 * rectangle, a cursor point and the ctrl state and compare the rectangle it returns, so no real
 * drag takes place. Visibility and saved state are driven through show, hide and button clicks,
 * with a profile file carrying values from one window to the next.
 */
#include "mailstore/DockableSideDlg.h"
#include "mailstore/ProgressDlg.h"

#include "core/Profile.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

// Owner at 200,150 300x250; the side window's minimum (created) size 100x150.
struct SideFixture {
    // Declared before side so that it is destroyed after it: a Qt parent deletes its children,
    // which must not happen to a member.
    QWidget owner;
    CDockableSideDlg side;
    explicit SideFixture(int snapMask = 15, CProfile* profile = nullptr, const std::string& section = {})
        : side(545, section, 32900, CDockableSideDlg::kLeft, snapMask, profile)
    {
        owner.setGeometry(200, 150, 300, 250);
        // The size must be set before Create, which takes it as the minimum; the profile test
        // reads 100 and 150 back.
        side.resize(100, 150);
        side.Create(&owner);
    }
};

struct SnapCase {
    const char* name;
    int snapMask;
    bool ctrl;
    bool resizable;
    QPoint cursor;
    QRect expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in SnapCase's namespace;
// failures then show the case name instead of raw bytes.
void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

class SideSnap : public testing::TestWithParam<SnapCase> {};

// The proposed rectangle is 150,300 100x150 in every case.
TEST_P(SideSnap, SnapsOnlyInsideTheBands)
{
    const SnapCase& c = GetParam();
    SideFixture f(c.snapMask);
    // The size grip decides whether a snap may stretch the window or only move it.
    f.side.setSizeGripEnabled(c.resizable);
    EXPECT_EQ(f.side.OnMoving(QRect(150, 300, 100, 150), c.cursor, c.ctrl), c.expected);
}

// The cursor decides the snap, not the proposed rectangle. The owner's left edge is x = 200 and
// the band starts 10 pixels outside it: 190 snaps, 189 does not. Docked left or right, the window
// takes the owner's height of 250; docked below, its width of 300.
INSTANTIATE_TEST_SUITE_P(Cases, SideSnap, testing::Values(
    SnapCase{"left band", 15, false, true, {205, 310}, QRect(100, 150, 100, 250)},
    SnapCase{"left band outer edge", 15, false, true, {190, 310}, QRect(100, 150, 100, 250)},
    SnapCase{"just outside the band", 15, false, true, {189, 310}, QRect(150, 300, 100, 150)},
    SnapCase{"ctrl moves freely", 15, true, true, {205, 310}, QRect(150, 300, 100, 150)},
    SnapCase{"left not in the mask", 2, false, true, {205, 310}, QRect(150, 300, 100, 150)},
    SnapCase{"right band", 15, false, true, {495, 310}, QRect(500, 150, 100, 250)},
    SnapCase{"below band", 15, false, true, {300, 405}, QRect(200, 400, 300, 150)},
    SnapCase{"fixed size keeps its size", 15, false, false, {205, 310}, QRect(100, 150, 100, 150)}));

TEST(DockableSideDlg, LeavingTheBandPutsTheWindowBackUnderTheGrabPoint)
{
    SideFixture f;
    // Grabbed 55,10 inside the 100x150 window.
    EXPECT_EQ(f.side.OnMoving(QRect(150, 300, 100, 150), {205, 310}, false), QRect(100, 150, 100, 250));
    // Here the cursor is 50,20 into the proposed rectangle, but the grab from the first snap must
    // survive.
    EXPECT_EQ(f.side.OnMoving(QRect(150, 300, 100, 250), {200, 320}, false), QRect(100, 150, 100, 250));
    // Outside the band the minimum size returns and the first grab places it: 400 - 55 = 345, 50 -
    // 10 = 40.
    EXPECT_EQ(f.side.OnMoving(QRect(100, 150, 100, 250), {400, 50}, false), QRect(345, 40, 100, 150));
    // The grab is used once.
    EXPECT_EQ(f.side.OnMoving(QRect(10, 20, 100, 150), {420, 60}, false), QRect(10, 20, 100, 150));
}

TEST(DockableSideDlg, NothingSnapsWithoutOwnerOrMinimumSize)
{
    CDockableSideDlg lone(545, {}, 32900, CDockableSideDlg::kLeft, 15, nullptr);
    EXPECT_EQ(lone.OnMoving(QRect(150, 300, 100, 150), {205, 310}, false), QRect(150, 300, 100, 150));
    QWidget owner;
    owner.setGeometry(200, 150, 300, 250);
    lone.SetOwnerWnd(&owner);  // never created: no minimum size known
    EXPECT_EQ(lone.OnMoving(QRect(150, 300, 100, 150), {205, 310}, false), QRect(150, 300, 100, 150));
}

TEST(DockableSideDlg, FirstPlacementOnceAndProfileValues)
{
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("m.ini")).toStdString());
    {
        // The inner scope destroys the first window before a second one reads the same profile
        // section.
        SideFixture f(15, &profile, "PalettePane");
        EXPECT_FALSE(f.side.isVisible());  // not always shown
        EXPECT_EQ(profile.GetProfileInt("PalettePane", "MinimumSizeX", 0), 100);
        EXPECT_EQ(profile.GetProfileInt("PalettePane", "MinimumSizeY", 0), 150);
        // The default of -1 differs from the expected 0, so a missing key fails the check.
        EXPECT_EQ(profile.GetProfileInt("PalettePane", "WndShowCmd", -1), 0);
        f.side.show();
        EXPECT_EQ(f.side.geometry(), QRect(100, 150, 100, 250));
        EXPECT_EQ(profile.GetProfileInt("PalettePane", "EverShown", 0), 1);
        f.side.hide();
        // A place away from the owner shows that a later show keeps it instead of docking again.
        f.side.setGeometry(20, 30, 100, 150);
        f.side.show();
        EXPECT_EQ(f.side.geometry(), QRect(20, 30, 100, 150));
        FindControl<QAbstractButton>(&f.side, CDockableSideDlg::IDC_ALWAYS_SHOWN)->click();
        EXPECT_TRUE(f.side.IsAlwaysShown());
        f.side.hide();
    }
    EXPECT_EQ(profile.GetProfileInt("PalettePane", "AlwaysShown", 0), 1);
    // Create alone shows the window this time, because the stored AlwaysShown is 1.
    SideFixture again(15, &profile, "PalettePane");
    EXPECT_TRUE(again.side.isVisible());
    EXPECT_EQ(again.side.geometry(), QRect(20, 30, 100, 150));
}

TEST(DockableSideDlg, CloseBoxPostsToggleToOwnerElseHides)
{
    SideFixture f;
    auto* router = new CCommandRouter(&f.owner);
    int toggles = 0;
    router->OnCommand(32900, [&] { ++toggles; });
    f.side.show();
    FindControl<QAbstractButton>(&f.side, CDockableSideDlg::IDC_CLOSE)->click();
    // The command is posted, so the count stays 0 until the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles, 1);
    // With an owner, the close box leaves hiding to the command's handler, and this one only
    // counts.
    EXPECT_TRUE(f.side.isVisible());

    f.side.SetOwnerWnd(nullptr);
    FindControl<QAbstractButton>(&f.side, CDockableSideDlg::IDC_CLOSE)->click();
    EXPECT_FALSE(f.side.isVisible());
}

TEST(ProgressDlg, EnterDoesNothingAndCancelWaitsForTheOperation)
{
    QWidget parent;
    // Shown first so that the parent has a native window; otherwise its windowHandle would be null
    // in the comparison below.
    parent.show();
    CProgressDlg dlg(&parent);
    EXPECT_FALSE(dlg.PumpMessages());
    ASSERT_TRUE(dlg.Create(10, &parent));
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_TRUE(dlg.isVisible());
    // Not a child (the disabled parent would disable it), but kept above the parent.
    ASSERT_NE(dlg.windowHandle(), nullptr);
    EXPECT_EQ(dlg.windowHandle()->transientParent(), parent.windowHandle());
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_EQ(dlg.GetStatusText(), QStringLiteral("Reading file..."));
    // SetPos returns the previous position, and a call without text keeps the last text.
    EXPECT_EQ(dlg.SetPos(3, "Reading 3"), 0);
    EXPECT_EQ(dlg.SetPos(4), 3);
    EXPECT_EQ(dlg.GetStatusText(), QStringLiteral("Reading 3"));

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    EXPECT_FALSE(dlg.PumpMessages());
    EXPECT_TRUE(dlg.isVisible());

    // Cancel only records the request: the dialog stays up until the operation sees PumpMessages
    // return true and calls DestroyWindow.
    FindControl<QPushButton>(&dlg, IDCANCEL)->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.PumpMessages());
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(parent.isEnabled());
    // The earlier Cancel no longer counts once the dialog is destroyed.
    EXPECT_FALSE(dlg.PumpMessages());
}

} // namespace
