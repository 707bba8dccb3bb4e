/*
 * Drives the colour list, field and bar pickers, the colour buttons and the colour dialog from
 * code, with no user input. SizePicker and SendMouse send events straight to a widget, and the
 * tests then read back its marker, colour, picture or grabbed pixels. Most tests take their cases
 * from a table of rows through a fixture derived from ColorPickers, which points the profile
 * directory at a temporary one and puts the environment back afterwards. Dialog tests install a
 * runner function that inspects the dialog, sets a colour and decides the result; TearDown takes
 * it out again.
 */
#include "common/ColorButtons.h"
#include "common/ColorPickers.h"
#include "core/Profile.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

// Gives the one QApplication of the process, creating it on first use. It is never deleted, so
// later tests of the same binary find it through instance().
QApplication& ColorPickApp()
{
    // QApplication keeps references to argc and argv for its whole life, so these are static
    // rather than locals that die on return.
    static int argc = 1;
    static char name[] = "vxcommon_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

// Resizes w and delivers the resize at once, as a shown window gets it.
void SizePicker(QWidget& w, QSize s)
{
    // Read before resize(), because the event must carry both sizes. Qt holds back the resize
    // event of a hidden widget until it is shown, hence the one sent by hand below.
    const QSize old = w.size();
    w.resize(s);
    QResizeEvent e(s, old);
    QCoreApplication::sendEvent(&w, &e);
}

// Sends one mouse event at pt, in coordinates of w, directly to the widget. Nothing is queued, so
// its effects can be checked as soon as this returns.
void SendMouse(QWidget& w, QEvent::Type type, QPoint pt, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Follows Qt's rules: buttons() no longer holds the button on its release, and button() is
    // NoButton for a move. A move sent with Qt::NoButton therefore reports nothing held, and a
    // drag has to go on from the widget's own tracking.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pt), QPointF(w.mapToGlobal(pt)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, mods);
    QCoreApplication::sendEvent(&w, &e);
}

// Turns a COLORREF, red in the low byte, into an opaque QRgb, red in the third byte, for comparing
// with pixels. The high byte, where PaletteRgb puts its flag, is dropped.
QRgb Rgb(COLORREF c)
{
    return qRgb(vxcolor::Red(c), vxcolor::Green(c), vxcolor::Blue(c));
}

// Base of the widget tests. Google Test builds a new object for each test, so each starts with an
// empty configuration directory.
class ColorPickers : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: widgets cannot be constructed without a QApplication.
        ColorPickApp();
        ASSERT_TRUE(m_config.isValid());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The flag tells an unset variable from one set to an empty string. The text is copied
        // because setenv may invalidate the pointer that getenv returned.
        m_hadConfig = old != nullptr;
        m_oldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", m_config.path().toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        // Runners capture locals of the test body by reference. Dropping the runner here, which
        // happens even after a failed assertion, keeps a later dialog from calling into a finished
        // test.
        SetColorDialogRunner(nullptr);
        if (m_hadConfig)
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // Deletes the directory and the profiles in it when the test object is destroyed.
    QTemporaryDir m_config;
    std::string m_oldConfig;
    bool m_hadConfig = false;
};

// One shrink or growth of a field. The marker may be at most size - 1 on each axis, so x = 90 in a
// width of 60 becomes 59, while a value that still fits stays.
struct FieldShrinkRow {
    QPoint marker;   // placed by a click in a 100 x 60 field
    QSize newSize;
    QPoint expected;
    int notifications;
};

// Joins the environment handling of ColorPickers with GetParam() for the row; the other row
// fixtures are built the same way.
class FieldShrink : public ColorPickers, public testing::WithParamInterface<FieldShrinkRow> {};

TEST_P(FieldShrink, ClampsMarkerAndNotifiesOnlyOnChange)
{
    const FieldShrinkRow& row = GetParam();
    CColorFieldWnd field;
    SizePicker(field, QSize(100, 60));
    field.SetMode(1, CHslColor());
    SendMouse(field, QEvent::MouseButtonPress, row.marker, Qt::LeftButton);
    SendMouse(field, QEvent::MouseButtonRelease, row.marker, Qt::LeftButton);
    // A precondition for the rest: a plain click puts the marker exactly where it landed, so a
    // later difference comes from the resize.
    ASSERT_EQ(field.Marker(), row.marker);
    int count = 0;
    // Set after the click, so that count holds what the resize alone reports.
    field.SetNotify([&](CColorPickerWnd&) { ++count; });
    SizePicker(field, row.newSize);
    EXPECT_EQ(field.Marker(), row.expected);
    EXPECT_EQ(count, row.notifications);
}

// The first row moves the marker on both axes and still expects one notification. The last two
// leave it in place, one with a smaller and one with a larger field, and expect none.
INSTANTIATE_TEST_SUITE_P(Rows, FieldShrink,
                         testing::Values(FieldShrinkRow{{90, 50}, {60, 40}, {59, 39}, 1},
                                         FieldShrinkRow{{90, 10}, {60, 40}, {59, 10}, 1},
                                         FieldShrinkRow{{30, 45}, {60, 40}, {30, 39}, 1},
                                         FieldShrinkRow{{30, 20}, {60, 40}, {30, 20}, 0},
                                         FieldShrinkRow{{30, 20}, {120, 80}, {30, 20}, 0}));

// One press on a field or a bar. With Ctrl the marker keeps one coordinate of the press and takes
// the other from a fixed line; the mode decides which for a field.
struct CtrlRow {
    bool bar;
    int mode;
    Qt::KeyboardModifiers mods;
    QPoint press;
    QPoint expected;   // marker, and the pointer when Ctrl is held
};

class CtrlDrag : public ColorPickers, public testing::WithParamInterface<CtrlRow> {};

TEST_P(CtrlDrag, HoldsTheCentreLineAndMovesThePointer)
{
    const CtrlRow& row = GetParam();
    // Held by the base class so that one test body serves both pickers.
    std::unique_ptr<CColorPickerWnd> w;
    if (row.bar)
        w = std::make_unique<CColorBarWnd>();
    else
        w = std::make_unique<CColorFieldWnd>();
    SizePicker(*w, QSize(100, 60));
    w->SetMode(row.mode, CHslColor());
    // Parks the pointer at a known place away from the expected spots, so that a press without
    // Ctrl can be shown to leave it alone.
    QCursor::setPos(700, 500);
    SendMouse(*w, QEvent::MouseButtonPress, row.press, Qt::LeftButton, row.mods);
    EXPECT_EQ(w->Marker(), row.expected);
    // With Ctrl the real pointer must jump to the marker, here turned into screen coordinates;
    // otherwise it is still where it was parked.
    const QPoint pointer = row.mods & Qt::ControlModifier ? w->mapToGlobal(row.expected) : QPoint(700, 500);
    EXPECT_EQ(QCursor::pos(), pointer);
}

// Field 100 x 60: centre column 50, middle row 30. Bar 100 x 60: area (8, 2, 92, 52), centre 50.
INSTANTIATE_TEST_SUITE_P(Rows, CtrlDrag,
                         testing::Values(CtrlRow{false, 1, Qt::ControlModifier, {20, 10}, {20, 30}},
                                         CtrlRow{false, 2, Qt::ControlModifier, {20, 10}, {20, 30}},
                                         CtrlRow{false, 0, Qt::ControlModifier, {20, 10}, {50, 10}},
                                         CtrlRow{false, 1, Qt::NoModifier, {20, 10}, {20, 10}},
                                         CtrlRow{true, 0, Qt::ControlModifier, {20, 10}, {50, 52}},
                                         CtrlRow{true, 0, Qt::NoModifier, {20, 54}, {20, 54}}));

// One drag that starts on the red cell with the given button and ends at moveTo, in widget
// coordinates.
struct ListDragRow {
    Qt::MouseButton button;
    QPoint moveTo;
    COLORREF expected;
};

class ListDrag : public ColorPickers, public testing::WithParamInterface<ListDragRow> {};

TEST_P(ListDrag, OutsideEveryCellIsBlack)
{
    const ListDragRow& row = GetParam();
    CColorListWnd list("VxColorTest");
    SizePicker(list, QSize(142, 82));
    // A border of one pixel on each side leaves 140 x 80 of the 142 x 82 widget. Cells of 20 x 20
    // then make seven columns, and the extra 1 in the points below skips the border.
    ASSERT_EQ(list.Area(), QRect(1, 1, 140, 80));
    // Cell 9 (255, 0, 0): column 2, row 1 of a 140 x 80 picture: (40, 20)-(60, 40).
    const QPoint red(1 + 50, 1 + 30);
    SendMouse(list, QEvent::MouseButtonPress, red, row.button);
    CHslColor c;
    list.GetColor(c);
    // (255, 0, 0) through HSL comes back one step darker.
    EXPECT_EQ(c.HslToRgb(), vxcolor::PaletteRgb(254, 0, 0));
    // The move names no button, so the list must go on tracking from the press and remember which
    // button began it: Button() gives 1 for the right one and 0 for the left.
    SendMouse(list, QEvent::MouseMove, row.moveTo, Qt::NoButton);
    list.GetColor(c);
    EXPECT_EQ(c.HslToRgb(), row.expected);
    EXPECT_EQ(list.Button(), row.button == Qt::RightButton ? 1 : 0);
    SendMouse(list, QEvent::MouseButtonRelease, row.moveTo, row.button);
    EXPECT_FALSE(list.IsTracking());
}

// The first three rows end far outside, on the left border, and at (141, 81), one pixel past the
// area, whose last pixel is (140, 80). The fourth ends on another cell, so its colour replaces the
// red.
INSTANTIATE_TEST_SUITE_P(Rows, ListDrag,
                         testing::Values(ListDragRow{Qt::LeftButton, {300, 300}, vxcolor::PaletteRgb(0, 0, 0)},
                                         ListDragRow{Qt::RightButton, {0, 40}, vxcolor::PaletteRgb(0, 0, 0)},
                                         ListDragRow{Qt::LeftButton, {141, 81}, vxcolor::PaletteRgb(0, 0, 0)},
                                         // Cell 13 (0, 0, 255), through HSL: column 6, row 1.
                                         ListDragRow{Qt::LeftButton, {1 + 130, 1 + 30}, vxcolor::PaletteRgb(0, 0, 254)}));

// One double click on cell 3, with the result the dialog returns and the colour set in it.
struct ListDblClickRow {
    int result;
    COLORREF chosen;
    COLORREF expected;   // cell 3 afterwards, in the object and in the profile
};

class ListDoubleClick : public ColorPickers, public testing::WithParamInterface<ListDblClickRow> {};

TEST_P(ListDoubleClick, ChangesOneCellStoredAtDestruction)
{
    const ListDblClickRow& row = GetParam();
    const std::string program = "VxColorTest";
    CProfile profile(program);
    QColor offered;
    // Called with the dialog already set up: it notes the colour offered at the start, sets the
    // row's colour and returns the result. The colour is set for the rejected row too, which shows
    // that the result decides whether it is taken.
    SetColorDialogRunner([&](QColorDialog& dlg) {
        offered = dlg.currentColor();
        dlg.setCurrentColor(QColor(vxcolor::Red(row.chosen), vxcolor::Green(row.chosen), vxcolor::Blue(row.chosen)));
        return row.result;
    });
    {
        CColorListWnd list(program);
        SizePicker(list, QSize(142, 82));
        // Cell 3 (128, 128, 0): column 3, row 0.
        const QPoint cell3(1 + 70, 1 + 10);
        // The order in which Qt delivers a double click: a full click first, then the double click
        // event.
        SendMouse(list, QEvent::MouseButtonPress, cell3, Qt::LeftButton);
        SendMouse(list, QEvent::MouseButtonRelease, cell3, Qt::LeftButton);
        SendMouse(list, QEvent::MouseButtonDblClick, cell3, Qt::LeftButton);
        EXPECT_EQ(offered, QColor(128, 128, 0));
        EXPECT_EQ(list.Colors().colors[3], row.expected);
        // While the list lives, the change is in the object alone, so the profile answers with the
        // default -1. Names count from 1 with three digits, which makes cell 3 ColorList004.
        EXPECT_EQ(profile.GetProfileInt("ColorOptionBar", "ColorList004", -1), -1);
    }
    // The list is destroyed by now and has stored all its cells, the unchanged ones with their
    // defaults. A missing entry would read as -1 and match no colour here.
    for (int i = 0; i < CColorListSet::kCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ColorList%03d", i + 1);
        const COLORREF want = i == 3 ? row.expected : CColorListSet::Defaults()[i];
        EXPECT_EQ(static_cast<COLORREF>(profile.GetProfileInt("ColorOptionBar", name, -1)), want) << name;
    }
    // A new list of the same program must start from the stored cells, not from the defaults.
    CColorListWnd again(program);
    EXPECT_EQ(again.Colors().colors[3], row.expected);
}

// The accepted colour 0x00102030 is kept as 0x02102030, with the palette flag in the high byte.
// The rejected row leaves the cell's default.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListDoubleClick,
    testing::Values(ListDblClickRow{QDialog::Accepted, 0x00102030, 0x02102030},
                    ListDblClickRow{QDialog::Rejected, 0x00102030, vxcolor::PaletteRgb(128, 128, 0)}));

// The area expected for a client size; right and bottom lie one past the last pixel.
struct BarAreaRow {
    QSize client;
    int left, top, right, bottom;
};

class BarArea : public ColorPickers, public testing::WithParamInterface<BarAreaRow> {};

TEST_P(BarArea, IsInsetEightAndTwo)
{
    const BarAreaRow& row = GetParam();
    CColorBarWnd bar;
    SizePicker(bar, row.client);
    const QRect a = bar.Area();
    EXPECT_EQ(a.x(), row.left);
    EXPECT_EQ(a.y(), row.top);
    // Added up by hand because QRect::right() gives x + width - 1, which would be one less than
    // the row's value.
    EXPECT_EQ(a.x() + a.width(), row.right);
    EXPECT_EQ(a.y() + a.height(), row.bottom);
    EXPECT_EQ(bar.Picture().size(), a.size());
    // The marker starts in the middle, under the colours.
    EXPECT_EQ(bar.Marker(), QPoint((row.left + row.right) / 2, row.bottom));
}

// The sides and the bottom are inset by 8 and the top by 2: 100 x 30 gives 8, 2, 100 - 8 = 92 and
// 30 - 8 = 22. With the odd width 119 the middle is (8 + 111) / 2 = 59, cut down.
INSTANTIATE_TEST_SUITE_P(Rows, BarArea,
                         testing::Values(BarAreaRow{{100, 30}, 8, 2, 92, 22}, BarAreaRow{{200, 24}, 8, 2, 192, 16},
                                         BarAreaRow{{119, 21}, 8, 2, 111, 13}));

// Two colours shown in turn by one bar, and whether its picture may depend on which is current.
struct BarPictureRow {
    int mode;
    CHslColor first, second;   // two current colours
    bool sameForBoth;
    QRgb left, right;          // end columns for the first colour
};

class BarPicture : public ColorPickers, public testing::WithParamInterface<BarPictureRow> {};

TEST_P(BarPicture, EndColumns)
{
    const BarPictureRow& row = GetParam();
    CColorBarWnd bar;
    SizePicker(bar, QSize(120, 30));
    bar.SetMode(row.mode, row.first);
    // A QImage copy shares pixels until one side is written, so this one keeps the first picture
    // after SetColor draws the second.
    const QImage one = bar.Picture();
    bar.SetColor(row.second);
    EXPECT_EQ(one == bar.Picture(), row.sameForBoth);
    EXPECT_EQ(one.pixel(0, 0), row.left);
    // The last pixel of the picture, which is 120 - 16 = 104 wide and 30 - 10 = 20 high, so (103,
    // 19).
    EXPECT_EQ(one.pixel(one.width() - 1, one.height() - 1), row.right);
}

// Values are hue, luminosity, saturation. In the last row the bar runs over saturation: at
// luminosity 128 it goes from grey 128 to full blue for hue 240, and a second colour with another
// hue changes the picture.
INSTANTIATE_TEST_SUITE_P(
    Rows, BarPicture,
    testing::Values(
        // The hue spectrum is the same whatever the current colour.
        BarPictureRow{0, {10, 60, 30}, {200, 200, 255}, true, qRgb(255, 1, 1), qRgb(255, 1, 5)},
        // Luminosity: black through the hue to white.
        BarPictureRow{1, {120, 30, 255}, {240, 30, 255}, false, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        BarPictureRow{2, {240, 128, 10}, {0, 128, 10}, false, qRgb(128, 128, 128), qRgb(1, 1, 255)}));

TEST_F(ColorPickers, FieldAndBarColourFollowTheMarker)
{
    // Hue mode: the field gives luminosity and saturation, the bar the hue.
    CColorFieldWnd field;
    // With 256 pixels each way, every step from 0 to 255 has its own pixel, so the colour must
    // come back exactly.
    SizePicker(field, QSize(256, 256));
    field.SetMode(0, CHslColor(90, 200, 100));
    CHslColor c;
    field.GetColor(c);
    EXPECT_EQ(c, CHslColor(90, 200, 100));
    CColorBarWnd bar;
    SizePicker(bar, QSize(376, 30));   // area 360 wide
    bar.SetMode(0, CHslColor(90, 200, 100));
    bar.GetColor(c);
    EXPECT_EQ(c, CHslColor(90, 200, 100));
    // The last column, 359 from the left edge of the area, is hue 359. At y = 25 the press is
    // below the colours, which end at 22, and still picks; luminosity and saturation stay as set.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(8 + 359, 25), Qt::RightButton);
    bar.GetColor(c);
    EXPECT_EQ(c, CHslColor(359, 200, 100));
    EXPECT_EQ(bar.Button(), 1);
}

// Expected pixels of a swatch. A zero at1 stands for the button face, which depends on the
// palette; it cannot be mistaken for black, since qRgb(0, 0, 0) has an opaque alpha and is not
// zero.
struct SwatchRow {
    bool selected;
    QRgb at1, at3, at5;   // pixels on the diagonal
};

class SwatchDrawing : public ColorPickers, public testing::WithParamInterface<SwatchRow> {};

TEST_P(SwatchDrawing, SelectedInsetsFramesByThree)
{
    const SwatchRow& row = GetParam();
    CColorButton b(vxcolor::PaletteRgb(255, 0, 0));
    b.resize(30, 30);
    b.SetSelected(row.selected);
    // grab() renders the widget into a pixmap without showing it.
    const QImage img = b.grab().toImage();
    const QRgb face = b.palette().color(QPalette::Button).rgb();
    EXPECT_EQ(img.pixel(1, 1), row.at1 ? row.at1 : face);
    EXPECT_EQ(img.pixel(3, 3), row.at3);
    EXPECT_EQ(img.pixel(5, 5), row.at5);
}

// Selecting moves the black frame inwards: (1, 1) turns from frame to button face and (3, 3) from
// colour to frame, while (5, 5) keeps the colour.
INSTANTIATE_TEST_SUITE_P(Rows, SwatchDrawing,
                         testing::Values(SwatchRow{false, qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0)},
                                         SwatchRow{true, 0, qRgb(0, 0, 0), qRgb(255, 0, 0)}));

struct ResetButtonRow {
    COLORREF left, right;
};

class ResetButtonDrawing : public ColorPickers, public testing::WithParamInterface<ResetButtonRow> {};

TEST_P(ResetButtonDrawing, HalvesInTheGivenColours)
{
    const ResetButtonRow& row = GetParam();
    CColorResetButton b(row.left, row.right);
    b.resize(40, 20);
    const QImage img = b.grab().toImage();
    // The two points lie 5 pixels from the left and right edges of the 40 pixel button, well
    // inside its halves.
    EXPECT_EQ(img.pixel(5, 10), Rgb(row.left));
    EXPECT_EQ(img.pixel(34, 10), Rgb(row.right));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResetButtonDrawing,
    testing::Values(ResetButtonRow{vxcolor::PaletteRgb(0, 0, 0), vxcolor::PaletteRgb(255, 255, 255)},
                    ResetButtonRow{vxcolor::PaletteRgb(255, 192, 192), vxcolor::PaletteRgb(192, 192, 255)}));

// A template id with the window title and label text that the dialog must show for it.
struct ColourDialogRow {
    int templateId;
    const char* title;
    const char* basicLabel;
};

class ColourDialogSpelling : public ColorPickers, public testing::WithParamInterface<ColourDialogRow> {};

TEST_P(ColourDialogSpelling, TemplateGivesColourTexts)
{
    const ColourDialogRow& row = GetParam();
    QString title;
    bool labelFound = false;
    // The texts are copied out while the dialog exists, since it is out of reach once
    // VxChooseColor returns. The label is compared with its & because text() returns the mnemonic
    // mark too.
    SetColorDialogRunner([&](QColorDialog& dlg) {
        title = dlg.windowTitle();
        for (const QLabel* l : dlg.findChildren<QLabel*>())
            labelFound = labelFound || l->text() == QString::fromLatin1(row.basicLabel);
        return int(QDialog::Rejected);
    });
    // A rejected dialog gives no colour at all, not the one passed in.
    EXPECT_FALSE(VxChooseColor(nullptr, vxcolor::PaletteRgb(1, 2, 3), row.templateId).has_value());
    EXPECT_EQ(title.toStdString(), row.title);
    EXPECT_TRUE(labelFound);
    // The spelling ends with the dialog.
    EXPECT_EQ(QColorDialog().windowTitle().toStdString(), "Select Color");
}

INSTANTIATE_TEST_SUITE_P(Rows, ColourDialogSpelling,
                         testing::Values(ColourDialogRow{0, "Select Color", "&Basic colors"},
                                         ColourDialogRow{271, "Select Colour", "&Basic colours"},
                                         ColourDialogRow{155, "Select Colour", "&Basic colours"}));

TEST_F(ColorPickers, ChosenColourKeptAsTheDialogGivesIt)
{
    SetColorDialogRunner([](QColorDialog& dlg) {
        dlg.setCurrentColor(QColor(200, 100, 50));
        return int(QDialog::Accepted);
    });
    // 200, 100, 50 are 0xC8, 0x64, 0x32 with red lowest. The high byte stays 0 here, whereas the
    // list adds the palette flag when it stores a chosen colour.
    EXPECT_EQ(VxChooseColor(nullptr, vxcolor::PaletteRgb(1, 2, 3), 0), std::optional<COLORREF>(0x003264C8));
}

} // namespace

namespace {

// A one-pixel-wide or one-pixel-high area has no span to divide by: the component reads 0.
TEST_F(ColorPickers, DegenerateAreaReadsWithoutDividingByZero)
{
    for (const QSize s : {QSize(1, 40), QSize(40, 1), QSize(1, 1)}) {
        CColorFieldWnd field;
        SizePicker(field, s);
        field.SetMode(1, CHslColor(200, 128, 100));
        CHslColor c;
        field.GetColor(c);
        // In mode 1 the field spreads hue across and saturation down. One column therefore loses
        // the hue 200 that was set, and one row loses the saturation 100; the 1 x 1 field loses
        // both.
        if (s.width() == 1) {
            EXPECT_EQ(c.m_nHue, 0);
        }
        if (s.height() == 1) {
            EXPECT_EQ(c.m_nSaturation, 0);
        }
    }
    CColorBarWnd bar;
    // 17 less the two side insets of 8 leaves a single column. In mode 1 that column stands for
    // luminosity, which reads 0 instead of 128.
    SizePicker(bar, QSize(17, 30));   // area one pixel wide
    ASSERT_EQ(bar.Area().width(), 1);
    bar.SetMode(1, CHslColor(200, 128, 100));
    CHslColor c;
    bar.GetColor(c);
    EXPECT_EQ(c.m_nLuminosity, 0);
}

// Values an edited or damaged profile holds are clamped on reading, so the field and the bar
// place their markers without overflow (this test runs in the undefined-behaviour suite).
TEST_F(ColorPickers, HostileProfileValuesAreClamped)
{
    // Raw profile integers and what must be read from them; want lists hue, luminosity,
    // saturation.
    struct Row {
        int mode, hue, luminosity, saturation;
        int wantMode;
        CHslColor want;
    };
    // Each value is limited on its own. Hue is held at 359 rather than wrapped, so 360 gives 359
    // and not 0, and modes below 0 or above 2 go to the nearer end.
    const Row rows[] = {
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 2, {359, 255, 255}},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0, {0, 0, 0}},
        {1, INT_MAX - 1, -1, 256, 1, {359, 0, 255}},
        {3, 360, 2147483000, -2147483000, 2, {359, 255, 0}},
        {-1, 359, 255, 0, 0, {359, 255, 0}},
        {1, 200, 100, 50, 1, {200, 100, 50}},  // in range: unchanged
    };
    const std::string program = "VxPickerStateTest";
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.hue << " " << r.luminosity << " " << r.saturation);
        {
            // This object is gone before another CProfile reads the section, so the values must
            // come from storage.
            CProfile profile(program);
            profile.WriteProfileInt("Picker", "Mode", r.mode);
            profile.WriteProfileInt("Picker", "Hue", r.hue);
            profile.WriteProfileInt("Picker", "Luminosity", r.luminosity);
            profile.WriteProfileInt("Picker", "Saturation", r.saturation);
        }
        int mode = 1;
        CHslColor colour;
        bool easy = false;
        ReadPickerState(CProfile(program), "Picker", mode, colour, easy);
        EXPECT_EQ(mode, r.wantMode);
        EXPECT_EQ(colour, r.want);
        CColorFieldWnd field;
        SizePicker(field, QSize(256, 256));
        // The field has just to place its marker without overflow; the bar below is also read
        // back.
        field.SetMode(mode, colour);
        CColorBarWnd bar;
        SizePicker(bar, QSize(376, 30));
        bar.SetMode(mode, colour);
        CHslColor shown;
        bar.GetColor(shown);
        // In modes 1 and 2 the bar spreads 256 steps over 360 columns, so going to a pixel and
        // back may end one step off.
        EXPECT_NEAR(shown.m_nHue, r.want.m_nHue, 1);
        EXPECT_NEAR(shown.m_nLuminosity, r.want.m_nLuminosity, 1);
        EXPECT_NEAR(shown.m_nSaturation, r.want.m_nSaturation, 1);
    }
}

} // namespace

// What a field or a bar gives in each mode; an unknown mode takes nothing.
TEST(PickerComponents, EachModeTakesItsComponents)
{
    // The two colours differ in all components, so a wrong or missing one shows in the result.
    const CHslColor start(10, 20, 30), picked(300, 200, 100);
    struct Row {
        int mode;
        bool field;
        CHslColor want;
    };
    // The mode names the component of the bar: 0 hue, 1 luminosity, 2 saturation. The field takes
    // the other two, so both together cover a whole colour. Modes 3 and -1 leave the start colour
    // as it was.
    const Row rows[] = {
        {0, true, {10, 200, 100}}, {0, false, {300, 20, 30}},
        {1, true, {300, 20, 100}}, {1, false, {10, 200, 30}},
        {2, true, {300, 200, 30}}, {2, false, {10, 20, 100}},
        {3, true, start},          {-1, false, start},
    };
    for (const Row& r : rows) {
        CHslColor c = start;
        TakePickedComponents(c, picked, r.mode, r.field);
        EXPECT_EQ(c, r.want) << "mode " << r.mode << (r.field ? " field" : " bar");
    }
}
