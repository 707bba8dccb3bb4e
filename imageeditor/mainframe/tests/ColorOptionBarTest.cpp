// The colour option bar and its Fore/Back pane: first start, the pickers' routes to the
// swatches, the mode exchange between field and bar, the easy-mode switch, what survives a
// restart, the pane's swatch buttons, and screenshots of both modes.
#include "../../dialogs/tests/ScreenFixture.h"

#include "vxtest/Screenshot.h"

#include "screenview/ColorOptionBar.h"
#include "screenmain/MainFrame.h"

#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <functional>
#include <memory>

using namespace screentest;
using vxcolor::PaletteRgb;

namespace optionbartest {

// The bars under test and the direct CProfile checks must use the same profile, or the stored
// values would not be found.
constexpr const char* kProgram = CMainFrame::kProfileName;
// The key combination that the easy-mode switch requires together with the right button.
constexpr Qt::KeyboardModifiers kAllThree = Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier;
constexpr COLORREF kBlack = PaletteRgb(0, 0, 0), kWhite = PaletteRgb(255, 255, 255);

// Base of the tests here. A bar reads its state from the profile when made and stores it when
// destroyed, so several tests control the lifetime of the bar with a block to imitate a restart.
class OptionBar : public ScreenFolders {
protected:
    void TearDown() override
    {
        // The runners are lambdas that refer to local variables of their test, so none may stay
        // installed once the test has ended.
        SetColorDialogRunner(nullptr);
        ScreenFolders::TearDown();
    }
    static std::unique_ptr<CColorOptionBar> Make(bool australian = false)
    {
        auto bar = std::make_unique<CColorOptionBar>(CColorOptionBar::IDS_COLOR_PALETTE, kProgram, australian);
        // A failed Create is reported but does not stop the test, and the caller still gets a bar
        // that is not null.
        EXPECT_TRUE(bar->Create(australian ? 32866 : 59644));
        return bar;
    }
    static void Mouse(QWidget& w, QEvent::Type type, QPoint pt, Qt::MouseButton button,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A release reports no button as still held, while a press or move reports the one given,
        // as Qt does for a real single-button action.
        QMouseEvent e(type, QPointF(pt), QPointF(w.mapToGlobal(pt)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
        // Delivered directly to the widget and handled before the call returns, so a test can
        // check the result on the next line. The bar need not be shown.
        QCoreApplication::sendEvent(&w, &e);
    }
    static void Click(QWidget& w, QPoint pt, Qt::MouseButton button)
    {
        Mouse(w, QEvent::MouseButtonPress, pt, button);
        Mouse(w, QEvent::MouseButtonRelease, pt, button);
    }
    static void SwitchEasyMode(CColorOptionBar& bar)
    {
        // A press alone is enough to switch, and each call flips the mode. The point lies near the
        // lower left corner of the panel.
        Mouse(*bar.Panel(), QEvent::MouseButtonPress, QPoint(2, bar.Panel()->height() - 2), Qt::RightButton, kAllThree);
    }
    static bool Checked(const CColorOptionBar& bar, int id)
    {
        return FindControl<QAbstractButton>(bar.Panel(), id)->isChecked();
    }
    // Most tests never show the bar, so isVisible() would be false throughout. isVisibleTo asks
    // whether the control would appear if the panel did.
    static bool Shown(const CColorOptionBar& bar, QWidget* w) { return w->isVisibleTo(bar.Panel()) && w->isEnabled(); }
};

TEST_F(OptionBar, FirstStart)
{
    auto bar = Make();
    EXPECT_EQ(bar->windowTitle().toStdString(), "Color Palette");
    EXPECT_EQ(GetControlId(bar.get()), 59644);
    EXPECT_TRUE(bar->IsEasyMode());
    EXPECT_EQ(bar->Mode(), 1);
    // The arguments are hue, luminosity and saturation, in that order.
    EXPECT_EQ(bar->Color(), CHslColor(180, 128, 255));
    EXPECT_EQ(bar->List()->Colors().colors, CColorListSet::Defaults());
    EXPECT_EQ(bar->Pane()->GetForeColor(), kBlack);
    EXPECT_EQ(bar->Pane()->GetBackColor(), kWhite);
    EXPECT_EQ(bar->PenSizeEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(GetControlId(bar->PenSizeEdit()), 2134);
    // Filling is off until the owner calls EnableFill, which the last lines of this test do.
    EXPECT_FALSE(bar->FillCheck()->isEnabled());
    EXPECT_EQ(GetControlId(bar->FillCheck()), 2160);
    // Easy mode: the list and Reset, not the field, the bar and the radios.
    EXPECT_TRUE(Shown(*bar, bar->List()));
    EXPECT_TRUE(Shown(*bar, FindControl(bar->Panel(), CColorOptionBar::IDC_RESET)));
    // The casts give the list one element type; the three pointers have different classes.
    for (QWidget* w : {static_cast<QWidget*>(bar->Field()), static_cast<QWidget*>(bar->Bar()),
                       FindControl(bar->Panel(), CColorOptionBar::IDC_HUE)})
        EXPECT_FALSE(w->isVisibleTo(bar->Panel()));
    // The radios are hidden in easy mode but still carry the current mode, here 1.
    EXPECT_TRUE(Checked(*bar, CColorOptionBar::IDC_LUMINOSITY));
    // The pickers took their placeholders' ids; the pane sits on its placeholder's corner.
    EXPECT_EQ(GetControlId(bar->List()), CColorOptionBar::IDC_LIST);
    EXPECT_EQ(GetControlId(bar->Field()), CColorOptionBar::IDC_FIELD);
    EXPECT_EQ(GetControlId(bar->Bar()), CColorOptionBar::IDC_BAR);
    const CDialogUnits du = CDialogUnits::For(bar->Panel());
    // The placeholder's rectangle is in dialog units, so it is converted with the panel's own font
    // metrics. Only the corner is compared, not the size.
    EXPECT_EQ(bar->Pane()->pos(), du.ToPixels(QRect(3, 64, 41, 44)).topLeft());
    bar->EnableFill(true);
    EXPECT_TRUE(bar->FillCheck()->isEnabled());
}

TEST_F(OptionBar, AustralianIdAndTitle)
{
    auto bar = Make(true);
    EXPECT_EQ(GetControlId(bar.get()), 32866);
    EXPECT_EQ(bar->windowTitle().toStdString(), "Colour Palette");
    // Never created, so this checks the title as the constructor leaves it.
    CColorOptionBar untitled(CColorOptionBar::kNoTitle, kProgram, false);
    EXPECT_TRUE(untitled.windowTitle().isEmpty());
}

struct RouteRow {
    const char* name;
    int window;  // 0 list, 1 field, 2 bar
    Qt::MouseButton button;
    int where;   // list: cell; field: top left (0) or bottom right (1); bar: left end (0) or right end (1)
    // Both swatches after the drag, starting from black in front and white behind.
    COLORREF fore, back;
};

class PickerRoutes : public OptionBar, public testing::WithParamInterface<RouteRow> {};

// Left button: Fore; right button: Back; the other swatch stays.
TEST_P(PickerRoutes, DragSetsTheSwatchOfItsButton)
{
    const RouteRow& row = GetParam();
    auto bar = Make();
    // A first start is in easy mode, which shows the list but hides the field and the bar. The
    // other two pickers therefore need the switch.
    if (row.window != 0)
        SwitchEasyMode(*bar);
    CColorPickerWnd* w = row.window == 0   ? static_cast<CColorPickerWnd*>(bar->List())
                         : row.window == 1 ? static_cast<CColorPickerWnd*>(bar->Field())
                                           : static_cast<CColorPickerWnd*>(bar->Bar());
    // Stops the row here if the picker is hidden, since events sent directly would reach even a
    // hidden widget.
    ASSERT_TRUE(Shown(*bar, w));
    const QRect a = w->Area();
    QPoint pt;
    // Cell rectangles are relative to the picture, so the corner of the area is added. The field
    // is hit in a corner, and the bar 3 pixels below its area, where only the horizontal position
    // selects a value.
    if (row.window == 0)
        pt = a.topLeft() + CColorListWnd::GetCellRect(row.where, w->Picture().size()).center();
    else if (row.window == 1)
        pt = row.where ? a.bottomRight() : a.topLeft();
    else
        pt = QPoint(row.where ? a.right() : a.left(), a.bottom() + 3);
    // A drag of no length: press, move and release carry the same point and the same button.
    Mouse(*w, QEvent::MouseButtonPress, pt, row.button);
    Mouse(*w, QEvent::MouseMove, pt, row.button);
    Mouse(*w, QEvent::MouseButtonRelease, pt, row.button);
    // In the row FieldLeftSetsFore the top left corner puts (255, 1, 1) in front and the back
    // stays white. In BarRightSetsBack the left end turns the white back black.
    EXPECT_EQ(bar->Pane()->GetForeColor(), row.fore);
    EXPECT_EQ(bar->Pane()->GetBackColor(), row.back);
}

// Cell 9 is (255, 0, 0), which comes back as (254, 0, 0); cell 13 (0, 0, 255) as (0, 0, 254).
// Luminosity mode (first start): the field gives hue and saturation at luminosity 128, the bar
// the luminosity at hue 180 and saturation 255.
INSTANTIATE_TEST_SUITE_P(
    Rows, PickerRoutes,
    testing::Values(RouteRow{"ListLeftSetsFore", 0, Qt::LeftButton, 9, PaletteRgb(254, 0, 0), kWhite},
                    RouteRow{"ListRightSetsBack", 0, Qt::RightButton, 13, kBlack, PaletteRgb(0, 0, 254)},
                    RouteRow{"FieldLeftSetsFore", 1, Qt::LeftButton, 0, PaletteRgb(255, 1, 1), kWhite},
                    RouteRow{"FieldRightSetsBack", 1, Qt::RightButton, 1, kBlack, PaletteRgb(128, 128, 128)},
                    RouteRow{"BarLeftSetsFore", 2, Qt::LeftButton, 1, kWhite, kWhite},
                    RouteRow{"BarRightSetsBack", 2, Qt::RightButton, 0, kBlack, kBlack}),
    [](const testing::TestParamInfo<RouteRow>& info) { return std::string(info.param.name); });

// In hue mode the field gives luminosity and saturation, the bar shows the spectrum whatever
// the colour and gives the hue only.
TEST_F(OptionBar, HueModeExchangeBetweenFieldAndBar)
{
    auto bar = Make();
    SwitchEasyMode(*bar);
    // click() goes through the button's own signals, so the bar reacts as it would to a user.
    FindControl<QAbstractButton>(bar->Panel(), CColorOptionBar::IDC_HUE)->click();
    ASSERT_EQ(bar->Mode(), 0);
    EXPECT_EQ(bar->Field()->Mode(), 0);
    EXPECT_EQ(bar->Bar()->Mode(), 0);
    // Kept to show later that a colour change does not repaint the strip.
    const QImage spectrum = bar->Bar()->Picture();

    CColorFieldWnd* field = bar->Field();
    // A third across and a quarter down avoids the edges and gives a colour that differs from the
    // starting one.
    const QPoint inField = field->Area().topLeft() + QPoint(field->Area().width() / 3, field->Area().height() / 4);
    Click(*field, inField, Qt::LeftButton);
    CHslColor t;
    field->GetColor(t);
    // The field supplies two parts and the hue stays 180, the value from the first start.
    EXPECT_EQ(bar->Color(), CHslColor(180, t.m_nLuminosity, t.m_nSaturation));
    EXPECT_NE(bar->Color(), CHslColor(180, 128, 255)) << "the field changed nothing";
    EXPECT_EQ(bar->Pane()->GetForeColor(), bar->Color().HslToRgb());
    EXPECT_EQ(bar->Bar()->Picture(), spectrum);

    // Saved before the strip is clicked, because that click changes the bar's colour.
    const CHslColor afterField = bar->Color();
    CColorBarWnd* strip = bar->Bar();
    // The right button is used this time, so the front swatch should still hold the colour chosen
    // in the field.
    Click(*strip, QPoint(strip->Area().left() + strip->Area().width() / 4, strip->Area().bottom() + 2), Qt::RightButton);
    CHslColor h;
    strip->GetColor(h);
    EXPECT_EQ(bar->Color(), CHslColor(h.m_nHue, afterField.m_nLuminosity, afterField.m_nSaturation));
    // Without this the test could pass although the click had left the starting hue in place.
    EXPECT_NE(h.m_nHue, 180);
    EXPECT_EQ(bar->Pane()->GetBackColor(), bar->Color().HslToRgb());
    EXPECT_EQ(bar->Pane()->GetForeColor(), afterField.HslToRgb());
}

struct EasyRow {
    Qt::KeyboardModifiers mods;
    Qt::MouseButton button;
    bool easyAfter;
};

class EasySwitch : public OptionBar, public testing::WithParamInterface<EasyRow> {};

// Each row sends one press to a fresh bar, checks which controls are shown, and then follows the
// stored value into a second bar.
TEST_P(EasySwitch, NeedsAllThreeKeysAndIsStoredAtExit)
{
    const EasyRow& row = GetParam();
    {
        // The bar lives only in this block; leaving it is the exit that writes the mode.
        auto bar = Make();
        Mouse(*bar->Panel(), QEvent::MouseButtonPress, QPoint(2, bar->Panel()->height() - 2), row.button, row.mods);
        EXPECT_EQ(bar->IsEasyMode(), row.easyAfter);
        EXPECT_EQ(Shown(*bar, bar->List()), row.easyAfter);
        EXPECT_EQ(Shown(*bar, FindControl(bar->Panel(), CColorOptionBar::IDC_RESET)), row.easyAfter);
        EXPECT_EQ(Shown(*bar, bar->Field()), !row.easyAfter);
        EXPECT_EQ(Shown(*bar, bar->Bar()), !row.easyAfter);
        for (int id : {CColorOptionBar::IDC_HUE, CColorOptionBar::IDC_LUMINOSITY, CColorOptionBar::IDC_SATURATION})
            EXPECT_EQ(Shown(*bar, FindControl(bar->Panel(), id)), !row.easyAfter) << id;
        // A default of -1 tells a missing entry from a stored 0 or 1.
        EXPECT_EQ(CProfile(kProgram).GetProfileInt(CColorOptionBar::kSection, "EasyMode", -1), -1)
            << "written only at exit";
    }
    // Row one leaves easy mode and stores 0. The others change nothing and store 1.
    EXPECT_EQ(CProfile(kProgram).GetProfileInt(CColorOptionBar::kSection, "EasyMode", -1), row.easyAfter ? 1 : 0);
    auto again = Make();
    EXPECT_EQ(again->IsEasyMode(), row.easyAfter);
    EXPECT_EQ(Shown(*again, again->List()), row.easyAfter);
}

// One row meets the full condition. Two leave out a key, first Alt and then Control, and the last
// has the three keys with the wrong button.
INSTANTIATE_TEST_SUITE_P(Rows, EasySwitch,
                         testing::Values(EasyRow{kAllThree, Qt::RightButton, false},
                                         EasyRow{Qt::ControlModifier | Qt::ShiftModifier, Qt::RightButton, true},
                                         EasyRow{Qt::AltModifier | Qt::ShiftModifier, Qt::RightButton, true},
                                         EasyRow{kAllThree, Qt::LeftButton, true}));

// A stored mode out of range is clamped on reading: one radio is always checked.
TEST_F(OptionBar, StoredModeChecksItsRadioOnly)
{
    CProfile profile(kProgram);
    // The last two pairs are the clamped ones: 3 is shown as 2, and -1 as 0.
    const std::pair<int, int> rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 0}};  // stored, shown
    for (const auto& [stored, mode] : rows) {
        // Written before the bar is made, because the bar reads it then. It also replaces what the
        // previous turn's bar stored when it was destroyed.
        profile.WriteProfileInt(CColorOptionBar::kSection, "Mode", stored);
        auto bar = Make();
        const int ids[] = {CColorOptionBar::IDC_HUE, CColorOptionBar::IDC_LUMINOSITY, CColorOptionBar::IDC_SATURATION};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Checked(*bar, ids[i]), i == mode) << stored;
        EXPECT_EQ(bar->Field()->Mode(), mode);
    }
}

// Mode, colour, easy mode and the pane's two colours come back at the next start; the list's
// Reset brings the defaults back.
TEST_F(OptionBar, StateSurvivesARestart)
{
    // Declared outside the block so that the values outlive the first bar.
    COLORREF fore = 0, back = 0;
    CHslColor colour;
    {
        auto bar = Make();
        SwitchEasyMode(*bar);
        FindControl<QAbstractButton>(bar->Panel(), CColorOptionBar::IDC_SATURATION)->click();
        CColorFieldWnd* field = bar->Field();
        // Sets the back swatch through a picker, while the front one is set below by its setter,
        // so both ways of changing a colour are tested for survival.
        Click(*field, field->Area().center(), Qt::RightButton);
        colour = bar->Color();
        bar->Pane()->SetForeColor(PaletteRgb(1, 2, 3));
        fore = bar->Pane()->GetForeColor();
        back = bar->Pane()->GetBackColor();
        // If the click had left the default white, the check after the restart would prove
        // nothing.
        ASSERT_NE(back, kWhite);
    }
    // The second start: this bar knows the earlier state only through the profile.
    auto bar = Make();
    EXPECT_EQ(bar->Mode(), 2);
    EXPECT_TRUE(Checked(*bar, CColorOptionBar::IDC_SATURATION));
    EXPECT_EQ(bar->Color(), colour);
    EXPECT_FALSE(bar->IsEasyMode());
    EXPECT_EQ(bar->Pane()->GetForeColor(), fore);
    EXPECT_EQ(bar->Pane()->GetBackColor(), back);
}

TEST_F(OptionBar, ListResetBringsTheDefaultsBack)
{
    // The number in the key counts from 1, so ColorList010 is element 9 of the list.
    CProfile(kProgram).WriteProfileInt(CColorOptionBar::kSection, "ColorList010", int(PaletteRgb(9, 9, 9)));
    auto bar = Make();
    // Confirms that the changed colour was loaded; otherwise the reset would have nothing to undo.
    EXPECT_EQ(bar->List()->Colors().colors[9], PaletteRgb(9, 9, 9));
    FindControl<QPushButton>(bar->Panel(), CColorOptionBar::IDC_RESET)->click();
    EXPECT_EQ(bar->List()->Colors().colors, CColorListSet::Defaults());
}

struct PaneRow {
    const char* name;
    int control;            // clicked
    // Has no effect in the swap and reset rows, which open no dialog.
    int dialogResult;       // the colour dialog's answer (swatches)
    COLORREF startFore, startBack;
    COLORREF fore, back;    // after
    // How many times the pane should call notifyParent for the one click.
    int notifications;
    int focused;            // swatch with the focus afterwards, 0: not checked
};

// The low byte is red, so this is red 0x56, green 0x34 and blue 0x12.
constexpr COLORREF kChosen = 0x00123456;  // as the dialog gives it: high byte 0

class PaneButtons : public OptionBar, public testing::WithParamInterface<PaneRow> {};

TEST_P(PaneButtons, ColoursNotificationsAndFocus)
{
    const PaneRow& row = GetParam();
    auto bar = Make();
    bar->show();
    CColorSelectionPane* pane = bar->Pane();
    pane->SetForeColor(row.startFore);
    pane->SetBackColor(row.startBack);
    int notifications = 0;
    // Installed after the two starting colours are set, so the count covers the click alone.
    pane->notifyParent = [&](int) { ++notifications; };
    const int result = row.dialogResult;
    // The high byte is set here but masked out of the colours compared below, so this value can
    // never match if the dialog did not run.
    COLORREF shownInitial = 0xFFFFFFFF;
    // Stands in for running the dialog. It picks kChosen in each case, even when the result is
    // Rejected, so the cancel rows show that the pick is discarded.
    SetColorDialogRunner([&](QColorDialog& dlg) {
        const QColor c = dlg.currentColor();
        shownInitial = vxcolor::PaletteRgb(c.red(), c.green(), c.blue()) & 0xFFFFFF;
        dlg.setCurrentColor(QColor(vxcolor::Red(kChosen), vxcolor::Green(kChosen), vxcolor::Blue(kChosen)));
        return result;
    });
    // The focus starts on the other swatch (or the pane's last control).
    CColorButton* other = row.control == CColorSelectionPane::IDC_FORE ? pane->BackSwatch() : pane->ForeSwatch();
    // Puts the focus away from the clicked swatch, so that finding it there afterwards means the
    // click moved it.
    other->setFocus();
    FindControl<QAbstractButton>(pane, row.control)->click();
    EXPECT_EQ(pane->GetForeColor(), row.fore);
    EXPECT_EQ(pane->GetBackColor(), row.back);
    EXPECT_EQ(notifications, row.notifications);
    // The rows with 0 are swap and reset. They skip the initial colour as well, because no dialog
    // was opened to show one.
    if (row.focused) {
        // Asks the window for its focus widget, which works even when the window is not the active
        // one on the desktop.
        EXPECT_EQ(pane->window()->focusWidget(), FindControl(pane, row.focused));
        EXPECT_EQ(shownInitial, (row.control == CColorSelectionPane::IDC_FORE ? row.startFore : row.startBack) & 0xFFFFFF);
    }
}

// An accepted dialog notifies once and a cancelled one not at all, while swap notifies even if
// both colours are equal. BackCancel starts from (5, 6, 7) so that keeping the colour differs from
// falling back to white.
INSTANTIATE_TEST_SUITE_P(
    Rows, PaneButtons,
    testing::Values(
        PaneRow{"ForeOk", CColorSelectionPane::IDC_FORE, QDialog::Accepted, kBlack, kWhite, kChosen, kWhite, 1,
                CColorSelectionPane::IDC_FORE},
        PaneRow{"ForeCancel", CColorSelectionPane::IDC_FORE, QDialog::Rejected, kBlack, kWhite, kBlack, kWhite, 0,
                CColorSelectionPane::IDC_FORE},
        PaneRow{"BackOk", CColorSelectionPane::IDC_BACK, QDialog::Accepted, kBlack, kWhite, kBlack, kChosen, 1,
                CColorSelectionPane::IDC_BACK},
        PaneRow{"BackCancel", CColorSelectionPane::IDC_BACK, QDialog::Rejected, kBlack, PaletteRgb(5, 6, 7), kBlack,
                PaletteRgb(5, 6, 7), 0, CColorSelectionPane::IDC_BACK},
        PaneRow{"Swap", CColorSelectionPane::IDC_SWAP, 0, PaletteRgb(1, 2, 3), kWhite, kWhite, PaletteRgb(1, 2, 3), 1,
                0},
        PaneRow{"SwapOfEqualColoursNotifies", CColorSelectionPane::IDC_SWAP, 0, PaletteRgb(7, 7, 7),
                PaletteRgb(7, 7, 7), PaletteRgb(7, 7, 7), PaletteRgb(7, 7, 7), 1, 0},
        PaneRow{"Reset", CColorSelectionPane::IDC_RESET, 0, PaletteRgb(1, 2, 3), PaletteRgb(4, 5, 6), kBlack, kWhite,
                1, 0}),
    [](const testing::TestParamInfo<PaneRow>& info) { return std::string(info.param.name); });

// Notifications belong to clicks on the pane's own buttons. Setting a colour from code or choosing
// one in a picker changes the swatch silently.
TEST_F(OptionBar, OwnerColoursAndPickersDoNotNotify)
{
    auto bar = Make();
    int notifications = 0;
    bar->Pane()->notifyParent = [&](int) { ++notifications; };
    bar->Pane()->SetForeColor(PaletteRgb(1, 1, 1));
    bar->Pane()->SetBackColor(PaletteRgb(2, 2, 2));
    CColorListWnd* list = bar->List();
    Click(*list, list->Area().topLeft() + CColorListWnd::GetCellRect(9, list->Picture().size()).center(), Qt::LeftButton);
    // Shows that the click did reach the list, so the count of 0 below is not due to a missed
    // cell.
    EXPECT_EQ(bar->Pane()->GetForeColor(), PaletteRgb(254, 0, 0));
    EXPECT_EQ(notifications, 0);
}

TEST_F(OptionBar, AustralianSwatchDialogSaysColour)
{
    auto bar = Make(true);
    QString title;
    SetColorDialogRunner([&](QColorDialog& dlg) {
        // Copied inside the runner, the one place where the test has the dialog at hand.
        title = dlg.windowTitle();
        return int(QDialog::Rejected);
    });
    bar->Pane()->ForeSwatch()->click();
    EXPECT_TRUE(title.contains(QStringLiteral("Colour"))) << title.toStdString();
}

TEST_F(OptionBar, Screenshots)
{
    // The reference pictures depend on the font, so a machine without it skips the comparison
    // instead of failing.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    // Easy mode has to come first. Each bar stores its mode on leaving the loop body, so after the
    // pickers the next bar would not start in easy mode, and the switch below would be wrong.
    for (const bool easy : {true, false}) {
        auto bar = Make();
        if (!easy)
            SwitchEasyMode(*bar);
        bar->Pane()->SetForeColor(PaletteRgb(200, 40, 40));
        bar->show();
        // Lets pending layout and paint events finish before the picture is taken.
        QApplication::processEvents();
        vxtest::ExpectMatchesReference(bar->grab().toImage(),
                                             easy ? "option_bar_easy.png" : "option_bar_pickers.png");
    }
    // The font belongs to the whole application and would otherwise carry over into later tests.
    QApplication::setFont(old);
}

} // namespace optionbartest
