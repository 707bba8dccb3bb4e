// The day colour panel and the "Background Color" dialog: selection, swap and reset, the
// Australian spellings, the pickers' routes to the Sunday and Saturday swatches, the easy-mode
// switch, and what OK and Cancel leave in the calendar and the profile.
#include "ViewTestSupport.h"

#include "vxtest/Screenshot.h"

#include "calendar/VxScheduleDoc.h"
#include "calendarviews/BackgroundColorDlg.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/VxScheduleCalView.h"
#include "calendarviews/VxxCalendar.h"
#include "core/Profile.h"
#include "ui/ControlId.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>

#include <functional>

namespace {

using vxcolor::PaletteRgb;

// COLORREF keeps red in the lowest byte, so this is red 0x56, green 0x34, blue 0x12 under the 0x02
// flag byte. It differs from all four defaults, so whichever swatch takes it shows.
constexpr COLORREF kPick = 0x02123456;
// Sunday and Holiday share one default (red 255, green 192, blue 192). A row that must tell those
// two apart has to give one of them another value first, as SwapOnlySundaySaturday does.
constexpr COLORREF kSunDef = 0x02C0C0FF, kSatDef = 0x02FFC0C0, kHolDef = 0x02C0C0FF, kWkdDef = 0x02FFFFFF;

// Fixture for the day colour tests. The colour dialog runner is set through a free function and
// outlives a single test, so the fixture takes it down again after each one.
class DayColours : public schedviewtest::ConfigFolder {
protected:
    void TearDown() override
    {
        // Some runners capture locals of the test body by reference, such as the title in
        // AustralianSpellings. Left installed, a runner would refer to dead variables when the
        // next test opens a colour dialog.
        SetColorDialogRunner(nullptr);
        schedviewtest::ConfigFolder::TearDown();
    }
    // The colour dialog answers with result and colour.
    static void AnswerColourDialog(int result, COLORREF colour = 0)
    {
        SetColorDialogRunner([result, colour](QColorDialog& dlg) {
            dlg.setCurrentColor(QColor(vxcolor::Red(colour), vxcolor::Green(colour), vxcolor::Blue(colour)));
            return result;
        });
    }
    // Delivers one mouse event straight to w and returns after it is handled, so a caller can
    // check the result on the next line. pt is in w's own coordinates; the global position is
    // derived from it.
    static void SendBgMouse(QWidget& w, QEvent::Type type, QPoint pt, Qt::MouseButton button,
                            Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Qt passes the buttons still held after the event: a release no longer holds the button,
        // while a press or double-click does.
        QMouseEvent e(type, QPointF(pt), QPointF(w.mapToGlobal(pt)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
        QCoreApplication::sendEvent(&w, &e);
    }
    // Gives 0 when no swatch is selected, its id when exactly one is, and -1 for two or more. Once
    // id is -1 it stays -1, because any non-zero id turns into -1 at the next selected swatch.
    static int SelectedId(const CDayColorPanel& p)
    {
        int id = 0;
        for (int s : {CDayColorPanel::IDC_SUNDAY, CDayColorPanel::IDC_SATURDAY, CDayColorPanel::IDC_HOLIDAY,
                      CDayColorPanel::IDC_WEEKDAYS})
            if (p.Swatch(s)->IsSelected())
                id = id ? -1 : s;
        return id;
    }
};

// One scenario on a new panel: the action runs first, then the optional pick, and the remaining
// fields are what the panel must hold afterwards.
struct PanelRow {
    const char* name;
    std::function<void(CDayColorPanel&)> action;
    bool pickAfter;   // SetSelectedColor(kPick) after the action
    COLORREF sun, sat, hol, wkd;
    // Expected result of SelectedId, so a value naming one swatch also demands that no other is
    // selected.
    int selected;
    // Calls of notifyParent expected from the action and the pick together. SetSelectedColor makes
    // none: OpenSelectsSunday picks a colour and expects 0.
    int notifications;
};

class PanelCases : public DayColours, public testing::WithParamInterface<PanelRow> {};

TEST_P(PanelCases, ColoursSelectionAndNotifications)
{
    const PanelRow& row = GetParam();
    CDayColorPanel panel(1033);
    int notified = 0;
    // Connected after construction, so whatever the panel does while it is being built is not
    // counted.
    panel.notifyParent = [&](int) { ++notified; };
    row.action(panel);
    // The pick reveals which swatch the panel treats as selected. The selection is read after it,
    // because the pick can settle an ambiguous selection, as in TwoSelectedGoesToSunday.
    if (row.pickAfter)
        panel.SetSelectedColor(kPick);
    EXPECT_EQ(panel.GetSundayColor(), row.sun);
    EXPECT_EQ(panel.GetSaturdayColor(), row.sat);
    EXPECT_EQ(panel.GetHolidayColor(), row.hol);
    EXPECT_EQ(panel.GetWeekdaysColor(), row.wkd);
    EXPECT_EQ(SelectedId(panel), row.selected);
    EXPECT_EQ(notified, row.notifications);
}

// Clicks a swatch with the colour dialog's answer prepared. The runner must be installed before
// the click, since click() runs the handler at once; it stays installed until TearDown.
void ClickSwatch(CDayColorPanel& p, int id, int result, COLORREF colour = 0)
{
    SetColorDialogRunner([result, colour](QColorDialog& dlg) {
        dlg.setCurrentColor(QColor(vxcolor::Red(colour), vxcolor::Green(colour), vxcolor::Blue(colour)));
        return result;
    });
    p.Swatch(id)->click();
}

// Where a row's action sets nothing, the row expects the default colours. The suite therefore
// relies on no colours having been stored in the profile when its panel opens.
INSTANTIATE_TEST_SUITE_P(
    Rows, PanelCases,
    testing::Values(
        PanelRow{"OpenSelectsSunday", [](CDayColorPanel&) {}, true, kPick, kSatDef, kHolDef, kWkdDef,
                 CDayColorPanel::IDC_SUNDAY, 0},
        PanelRow{"HolidayCancelledStillSelected",
                 [](CDayColorPanel& p) { ClickSwatch(p, CDayColorPanel::IDC_HOLIDAY, QDialog::Rejected); }, true,
                 kSunDef, kSatDef, kPick, kWkdDef, CDayColorPanel::IDC_HOLIDAY, 0},
        // A colour from the dialog is kept as the dialog gives it (no palette flag).
        PanelRow{"WeekdaysChosen",
                 [](CDayColorPanel& p) {
                     // 0x00406080 reaches the dialog as QColor(128, 96, 64) and must come back
                     // with a zero high byte, unlike the defaults, which carry 0x02 there.
                     ClickSwatch(p, CDayColorPanel::IDC_WEEKDAYS, QDialog::Accepted, 0x00406080);
                 },
                 false, kSunDef, kSatDef, kHolDef, 0x00406080, CDayColorPanel::IDC_WEEKDAYS, 1},
        PanelRow{"SwapOnlySundaySaturday",
                 [](CDayColorPanel& p) {
                     // Holiday starts with the same colour as Sunday, so it gets one of its own
                     // here. A swap that touched Holiday would then be visible.
                     p.SetHolidayColor(PaletteRgb(1, 2, 3));
                     FindControl<QAbstractButton>(&p, CDayColorPanel::IDC_SWAP)->click();
                 },
                 false, kSatDef, kSunDef, PaletteRgb(1, 2, 3), kWkdDef, CDayColorPanel::IDC_SUNDAY, 1},
        PanelRow{"SwapOfEqualColoursNotifies",
                 [](CDayColorPanel& p) {
                     // With Saturday equal to Sunday the swap changes no colour, so the single
                     // notification proves that it is raised for the click and not for a
                     // difference.
                     p.SetSaturdayColor(kSunDef);
                     FindControl<QAbstractButton>(&p, CDayColorPanel::IDC_SWAP)->click();
                 },
                 false, kSunDef, kSunDef, kHolDef, kWkdDef, CDayColorPanel::IDC_SUNDAY, 1},
        PanelRow{"ResetAllFour",
                 [](CDayColorPanel& p) {
                     // Setting a swatch's colour directly does not notify. The one notification
                     // expected by this row is thus the reset's.
                     for (int id : {CDayColorPanel::IDC_SUNDAY, CDayColorPanel::IDC_SATURDAY,
                                    CDayColorPanel::IDC_HOLIDAY, CDayColorPanel::IDC_WEEKDAYS})
                         p.Swatch(id)->SetColor(PaletteRgb(9, 9, 9));
                     FindControl<QAbstractButton>(&p, CDayColorPanel::IDC_RESET)->click();
                 },
                 false, kSunDef, kSatDef, kHolDef, kWkdDef, CDayColorPanel::IDC_SUNDAY, 1},
        PanelRow{"TwoSelectedGoesToSunday",
                 [](CDayColorPanel& p) {
                     // Leaves Holiday and Weekdays selected and Sunday not. The pick then has no
                     // single target: it goes to Sunday, and Sunday ends as the one selected
                     // swatch.
                     p.Swatch(CDayColorPanel::IDC_SUNDAY)->SetSelected(false);
                     p.Swatch(CDayColorPanel::IDC_HOLIDAY)->SetSelected(true);
                     p.Swatch(CDayColorPanel::IDC_WEEKDAYS)->SetSelected(true);
                 },
                 true, kPick, kSatDef, kHolDef, kWkdDef, CDayColorPanel::IDC_SUNDAY, 0},
        PanelRow{"FocusSelects",
                 [](CDayColorPanel& p) {
                     // The panel is never shown, so it cannot gain real keyboard focus. The focus
                     // event is sent to the swatch by hand instead.
                     QFocusEvent fe(QEvent::FocusIn, Qt::TabFocusReason);
                     QCoreApplication::sendEvent(p.Swatch(CDayColorPanel::IDC_SATURDAY), &fe);
                 },
                 true, kSunDef, kPick, kHolDef, kWkdDef, CDayColorPanel::IDC_SATURDAY, 0}),
    [](const testing::TestParamInfo<PanelRow>& info) { return std::string(info.param.name); });

TEST_F(DayColours, ProfileReadAtOpeningAndWrittenAtDestruction)
{
    CProfile profile(CScheduleColumnSet::kProfileName);
    // Stored before the panel exists, because the panel reads its colours when it is constructed.
    profile.WriteProfileInt("ColorSelection", "Holiday", 0x02010203);
    {
        // The inner block ends the panel's life before the profile is read again: the colours are
        // written by its destruction.
        CDayColorPanel panel(1033);
        EXPECT_EQ(panel.GetHolidayColor(), 0x02010203u);
        // Nothing was stored for Sunday, so it falls back to its default while Holiday takes the
        // stored value.
        EXPECT_EQ(panel.GetSundayColor(), kSunDef);
        panel.SetWeekdaysColor(0x02AABBCC);
    }
    EXPECT_EQ(profile.GetProfileInt("ColorSelection", "Normal", 0), 0x02AABBCC);
    // A colour that was never changed is written too. The fallback 0 passed to GetProfileInt
    // differs from both expected values, so a missing entry would fail.
    EXPECT_EQ(profile.GetProfileInt("ColorSelection", "Sun", 0), static_cast<int>(kSunDef));
}

// Expected texts for one locale. 1033 and 1041 share the American spelling; 3081 alone gets
// "colour".
struct LocaleRow {
    int lcid;
    const char* resetLabel;
    const char* colourDialogTitle;
    const char* dialogTitle;
};

class LocaleCases : public DayColours, public testing::WithParamInterface<LocaleRow> {};

TEST_P(LocaleCases, AustralianSpellings)
{
    const LocaleRow& row = GetParam();
    // The caller picks the dialog's title by string id, whereas the reset label and the colour
    // dialog's title follow from the locale passed to the constructor. The test covers both ways.
    const unsigned titleId = row.lcid == 3081 ? CBackgroundColorDlg::IDS_COLOUR_PALETTE
                                              : CBackgroundColorDlg::IDS_COLOR_PALETTE;
    CBackgroundColorDlg dlg(nullptr, titleId, row.lcid);
    EXPECT_EQ(dlg.windowTitle().toStdString(), row.dialogTitle);
    const auto* label = FindControl<QLabel>(&dlg.Panel(), CDayColorPanel::IDC_RESET_LABEL);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), row.resetLabel);
    QString title;
    // Reads the title in place of showing the dialog, then rejects it so that no swatch changes.
    SetColorDialogRunner([&](QColorDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Rejected);
    });
    dlg.Panel().Swatch(CDayColorPanel::IDC_SUNDAY)->click();
    EXPECT_EQ(title.toStdString(), row.colourDialogTitle);
    // The list's double-click uses the same template.
    title.clear();
    CColorListWnd& list = dlg.List();
    // GetCellRect works in the coordinates of the list's picture, so the top left of Area is added
    // to get a point in the widget. Cell 5 has no special meaning here.
    const QPoint cell = list.Area().topLeft() + CColorListWnd::GetCellRect(5, list.Picture().size()).center();
    // A real double-click arrives after a complete first click, so press and release go first.
    SendBgMouse(list, QEvent::MouseButtonPress, cell, Qt::LeftButton);
    SendBgMouse(list, QEvent::MouseButtonRelease, cell, Qt::LeftButton);
    SendBgMouse(list, QEvent::MouseButtonDblClick, cell, Qt::LeftButton);
    EXPECT_EQ(title.toStdString(), row.colourDialogTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocaleCases,
    testing::Values(LocaleRow{1033, "to reset to default colors", "Select Color", "Color Palette"},
                    LocaleRow{1041, "to reset to default colors", "Select Color", "Color Palette"},
                    LocaleRow{3081, "to reset to default colours", "Select Colour", "Colour Palette"}));

// easy and window must agree: the list is visible in easy mode, the field and bar outside it. A
// row that mixes them stops at the visibility assertion before any click.
struct PickRow {
    const char* name;
    bool easy;                // dialog left in easy mode (list shown)
    int window;               // 0 list, 1 field, 2 bar
    Qt::MouseButton button;
    int where;                // list: cell index; field: top left (0) or bottom right (1); bar: left end (0) or right end (1)
    COLORREF sun, sat, hol;   // after the drag, with Holiday selected beforehand
};

class PickerRoutes : public DayColours, public testing::WithParamInterface<PickRow> {};

TEST_P(PickerRoutes, ColourReachesTheRightSwatch)
{
    const PickRow& row = GetParam();
    CBackgroundColorDlg dlg(nullptr, CBackgroundColorDlg::IDS_COLOR_PALETTE, 1033);
    EXPECT_TRUE(dlg.IsEasyMode());
    // The dialog is never shown, so isVisible would be false for every child. isVisibleTo tells
    // whether a child would appear if the dialog did.
    EXPECT_TRUE(dlg.List().isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Field().isVisibleTo(&dlg));
    if (!row.easy) {
        // The hidden switch out of easy mode: a right press near the bottom left corner of the
        // dialog itself with Alt, Ctrl and Shift held.
        SendBgMouse(dlg, QEvent::MouseButtonPress, QPoint(2, dlg.height() - 2), Qt::RightButton,
                    Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_FALSE(dlg.IsEasyMode());
    }
    // Holiday selected: the list follows the selection, the field and bar do not.
    dlg.Panel().Swatch(CDayColorPanel::IDC_HOLIDAY)->SetSelected(true);
    // SetSelected does not clear the other swatches. Sunday is selected on opening, so without
    // this line two would be selected and the list's colour would go to Sunday.
    dlg.Panel().Swatch(CDayColorPanel::IDC_SUNDAY)->SetSelected(false);
    CColorPickerWnd* w = row.window == 0 ? static_cast<CColorPickerWnd*>(&dlg.List())
                         : row.window == 1 ? static_cast<CColorPickerWnd*>(&dlg.Field())
                                           : static_cast<CColorPickerWnd*>(&dlg.Bar());
    ASSERT_TRUE(w->isVisibleTo(&dlg));
    const QRect a = w->Area();
    QPoint pt;
    // Field and bar points use the outermost pixels of Area, as QRect's right() and bottom() are
    // still inside it. The bar is pressed 3 pixels below its Area, and the expected colours
    // require that this still counts.
    if (row.window == 0)
        pt = a.topLeft() + CColorListWnd::GetCellRect(row.where, w->Picture().size()).center();
    else if (row.window == 1)
        pt = row.where ? a.bottomRight() : a.topLeft();
    else
        pt = QPoint(row.where ? a.right() : a.left(), a.bottom() + 3);
    SendBgMouse(*w, QEvent::MouseButtonPress, pt, row.button);
    SendBgMouse(*w, QEvent::MouseButtonRelease, pt, row.button);
    // For example, the field's top left corner with the left button gives (255, 1, 1) to Sunday,
    // and its bottom right corner with the right button gives grey (128, 128, 128) to Saturday.
    // Holiday keeps its default in both although it is the selected swatch.
    EXPECT_EQ(dlg.Panel().GetSundayColor(), row.sun);
    EXPECT_EQ(dlg.Panel().GetSaturdayColor(), row.sat);
    EXPECT_EQ(dlg.Panel().GetHolidayColor(), row.hol);
}

// Luminosity mode (first use): the field gives hue and saturation at luminosity 128, the bar
// the luminosity. Cell 9 is (255, 0, 0), which comes back as (254, 0, 0).
INSTANTIATE_TEST_SUITE_P(
    Rows, PickerRoutes,
    testing::Values(
        PickRow{"ListGoesToSelected", true, 0, Qt::LeftButton, 9, kSunDef, kSatDef, PaletteRgb(254, 0, 0)},
        PickRow{"ListRightGoesToSelected", true, 0, Qt::RightButton, 9, kSunDef, kSatDef, PaletteRgb(254, 0, 0)},
        PickRow{"FieldLeftGoesToSunday", false, 1, Qt::LeftButton, 0, PaletteRgb(255, 1, 1), kSatDef, kHolDef},
        PickRow{"FieldRightGoesToSaturday", false, 1, Qt::RightButton, 1, kSunDef, PaletteRgb(128, 128, 128),
                kHolDef},
        PickRow{"BarLeftGoesToSunday", false, 2, Qt::LeftButton, 1, PaletteRgb(255, 255, 255), kSatDef, kHolDef},
        PickRow{"BarRightGoesToSaturday", false, 2, Qt::RightButton, 0, kSunDef, PaletteRgb(0, 0, 0), kHolDef}),
    [](const testing::TestParamInfo<PickRow>& info) { return std::string(info.param.name); });

struct EasySwitchRow {
    Qt::KeyboardModifiers mods;
    Qt::MouseButton button;
    bool easyAfter;
};

class EasySwitch : public DayColours, public testing::WithParamInterface<EasySwitchRow> {};

// Tries one key and button combination on a first dialog, then opens a second to see which mode
// was stored. The first must be gone by then, hence the inner block.
TEST_P(EasySwitch, NeedsAllThreeKeysAndIsStored)
{
    const EasySwitchRow& row = GetParam();
    {
        CBackgroundColorDlg dlg(nullptr, CBackgroundColorDlg::IDS_COLOR_PALETTE, 1033);
        SendBgMouse(dlg, QEvent::MouseButtonPress, QPoint(2, dlg.height() - 2), row.button, row.mods);
        EXPECT_EQ(dlg.IsEasyMode(), row.easyAfter);
        EXPECT_EQ(dlg.List().isVisibleTo(&dlg), row.easyAfter);
        // List and pickers exclude each other: the bar and the hue radio appear exactly when the
        // list does not.
        EXPECT_EQ(dlg.Bar().isVisibleTo(&dlg), !row.easyAfter);
        EXPECT_EQ(FindControl(&dlg, CBackgroundColorDlg::IDC_HUE)->isVisibleTo(&dlg), !row.easyAfter);
        // This button stays hidden in both modes, so it is checked without regard to the row.
        EXPECT_FALSE(FindControl(&dlg, CBackgroundColorDlg::IDC_RESET)->isVisibleTo(&dlg));
    }
    CBackgroundColorDlg again(nullptr, CBackgroundColorDlg::IDS_COLOR_PALETTE, 1033);
    EXPECT_EQ(again.IsEasyMode(), row.easyAfter);
}

// The second row lacks Alt and the third uses the left button; either is enough to leave the
// dialog in easy mode.
INSTANTIATE_TEST_SUITE_P(
    Rows, EasySwitch,
    testing::Values(EasySwitchRow{Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, Qt::RightButton, false},
                    EasySwitchRow{Qt::ControlModifier | Qt::ShiftModifier, Qt::RightButton, true},
                    EasySwitchRow{Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, Qt::LeftButton, true}));

struct EndRow {
    int result;
    bool applied;
};

class DialogEnd : public DayColours, public testing::WithParamInterface<EndRow> {};

// Runs the view's command with a scripted dialog and compares the calendar with the profile. They
// part on Cancel: the calendar keeps its defaults while the profile still receives the panel's
// colours.
TEST_P(DialogEnd, OkAppliesAllFourCancelNoneButProfileKeepsThem)
{
    const EndRow& row = GetParam();
    CVxScheduleDoc doc;
    CVxScheduleCalView view(&doc, 0, 1033);
    view.OnInitialUpdate();
    view.SetDialogRunner([&](QDialog& d) {
        // Casting to a reference throws if the view opens some other dialog, so the test fails
        // instead of reading a wrong type.
        auto& dlg = dynamic_cast<CBackgroundColorDlg&>(d);
        // Four different values, so a colour applied to the wrong kind of day is noticed.
        dlg.Panel().SetSundayColor(0x02000001);
        dlg.Panel().SetSaturdayColor(0x02000002);
        dlg.Panel().SetHolidayColor(0x02000003);
        dlg.Panel().SetWeekdaysColor(0x02000004);
        return row.result;
    });
    view.OnBackgroundColor();
    const CVxxCalendar& c = *view.Control();
    // With OK, base + 1 is 0x02000001, the Sunday value set above. With Cancel base is unused and
    // the defaults are compared.
    const int base = row.applied ? 0x02000000 : 0;
    EXPECT_EQ(c.GetSundayColor(), row.applied ? base + 1 : static_cast<int>(kSunDef));
    EXPECT_EQ(c.GetSaturdayColor(), row.applied ? base + 2 : static_cast<int>(kSatDef));
    EXPECT_EQ(c.GetHolidayColor(), row.applied ? base + 3 : static_cast<int>(kHolDef));
    EXPECT_EQ(c.GetNormalColor(), row.applied ? base + 4 : static_cast<int>(kWkdDef));
    const CProfile profile(CScheduleColumnSet::kProfileName);
    // True for both rows, because the panel writes its colours when it is destroyed and does not
    // ask how the dialog ended.
    EXPECT_EQ(profile.GetProfileInt("ColorSelection", "Sun", 0), 0x02000001);
    EXPECT_EQ(profile.GetProfileInt("ColorSelection", "Normal", 0), 0x02000004);
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogEnd,
                         testing::Values(EndRow{QDialog::Accepted, true}, EndRow{QDialog::Rejected, false}));

// A stored mode out of range is clamped on reading: one radio is always checked.
TEST_F(DayColours, StoredModeOutsideRangeIsClamped)
{
    CProfile profile(CScheduleColumnSet::kProfileName);
    const std::pair<int, int> rows[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-3, 0}};  // stored, shown
    for (const auto& [stored, mode] : rows) {
        // Each round writes its own value before the dialog opens, so whatever the previous dialog
        // left in the profile has no effect.
        profile.WriteProfileInt("ColorOptionBar", "Mode", stored);
        CBackgroundColorDlg dlg(nullptr, CBackgroundColorDlg::kNoTitle, 1033);
        // The order gives the mode numbers: 0 is hue, 1 luminosity, 2 saturation. A stored 5 must
        // therefore check saturation and a stored -3 hue.
        const int ids[] = {CBackgroundColorDlg::IDC_HUE, CBackgroundColorDlg::IDC_LUMINOSITY,
                           CBackgroundColorDlg::IDC_SATURATION};
        // All three radios are compared, so a second checked button fails as surely as a missing
        // one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FindControl<QAbstractButton>(&dlg, ids[i])->isChecked(), i == mode) << stored;
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Background Color");
    }
}

class BgColourShot : public DayColours {};

TEST_F(BgColourShot, BothModes)
{
    // The reference pictures depend on glyph shapes, so without the font a comparison would say
    // nothing.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // The application font is shared by the whole test program, so it is saved here and put back
    // at the end.
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    // Easy mode must come first. The mode is stored, so after the picker round a new dialog would
    // open with the pickers and the easy picture would not match.
    for (const bool easy : {true, false}) {
        CBackgroundColorDlg dlg(nullptr, CBackgroundColorDlg::IDS_COLOR_PALETTE, 1033);
        if (!easy)
            SendBgMouse(dlg, QEvent::MouseButtonPress, QPoint(2, dlg.height() - 2), Qt::RightButton,
                        Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
        dlg.show();
        // Lets the pending layout and show events run before the picture is taken.
        QApplication::processEvents();
        vxtest::ExpectMatchesReference(dlg.grab().toImage(),
                                             easy ? "background_color_easy.png" : "background_color_pickers.png");
    }
    QApplication::setFont(old);
}

} // namespace
