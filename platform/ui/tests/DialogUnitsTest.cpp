/*
 * Checks the conversion of dialog units to pixels and the lookup of controls and actions by
 * numeric id. Conversion is tested first with given base units, then with units measured from a
 * widget's font, then through the calls that place and resize real widgets. The lookup tests use a
 * dialog with nested controls, two of which share an id.
 */
#include "ui/DialogUnits.h"

#include "ui/ControlId.h"

#include <QtGui/QAction>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

struct DluCase {
    int baseX, baseY;
    QRect dlu;
    QRect pixels;
    // gtest finds this function by the argument type and uses it to show the case in its output.
    friend void PrintTo(const DluCase& c, std::ostream* os)
    {
        *os << c.baseX << 'x' << c.baseY << " (" << c.dlu.x() << ',' << c.dlu.y() << ',' << c.dlu.width() << ','
            << c.dlu.height() << ')';
    }
};

class DialogUnitConversion : public testing::TestWithParam<DluCase> {};

TEST_P(DialogUnitConversion, ScalesByQuarterWidthAndEighthHeightRounded)
{
    const DluCase& c = GetParam();
    const CDialogUnits units(c.baseX, c.baseY);
    // Positions and sizes are each converted on their own, x and width by baseX / 4, y and height
    // by baseY / 8. With a base of 6, x 1 and width 1 both give 1.5 and so 2; converting the right
    // edge instead (2 units, 3 pixels) would leave a width of 1.
    EXPECT_EQ(units.ToPixels(c.dlu), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogUnitConversion,
    testing::Values(
        // the classic 8-point dialog font: 6 x 13
        DluCase{6, 13, QRect(0, 0, 4, 8), QRect(0, 0, 6, 13)},
        DluCase{6, 13, QRect(7, 7, 50, 14), QRect(11, 11, 75, 23)},  // 10.5 -> 11, 11.375 -> 11, 22.75 -> 23
        DluCase{6, 13, QRect(1, 1, 1, 1), QRect(2, 2, 2, 2)},        // 1.5 -> 2, 1.625 -> 2
        DluCase{6, 13, QRect(0, 0, 386, 306), QRect(0, 0, 579, 497)},  // 497.25 -> 497
        DluCase{7, 16, QRect(-2, -4, 2, 4), QRect(-4, -8, 4, 8)},    // -3.5 -> -4 (away from zero)
        // base units below 1 are taken as 1
        DluCase{0, 0, QRect(0, 0, 8, 16), QRect(0, 0, 2, 2)}));

TEST(DialogUnits, BaseUnitsFollowTheWidgetFont)
{
    QDialog dialog;
    QFont small("DejaVu Sans");
    // A size in pixels does not depend on the screen's resolution, as one in points would.
    small.setPixelSize(11);
    dialog.setFont(small);
    const CDialogUnits a = CDialogUnits::For(&dialog);
    QFont large = small;
    large.setPixelSize(22);
    dialog.setFont(large);
    const CDialogUnits b = CDialogUnits::For(&dialog);

    // Lower bounds rather than exact values, since the measures depend on the fonts installed. The
    // units in a keep their values after the dialog's font has changed.
    EXPECT_GE(a.BaseX(), 3);
    EXPECT_GE(a.BaseY(), 11);
    EXPECT_GT(b.BaseX(), a.BaseX());
    EXPECT_GT(b.BaseY(), a.BaseY());
    // four horizontal units are one average character
    EXPECT_EQ(a.ToPixelsX(4), a.BaseX());
    EXPECT_EQ(a.ToPixelsY(8), a.BaseY());
}

TEST(DialogUnits, PlaceAndResizeUseDialogUnits)
{
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    const CDialogUnits units(6, 13);
    units.Resize(&dialog, 187, 73);
    units.Place(edit, 7, 16, 173, 14);
    EXPECT_EQ(dialog.size(), QSize(281, 119));  // 280.5 -> 281, 118.625 -> 119
    // From 10.5, 26, 259.5 and 22.75, with halves rounded up.
    EXPECT_EQ(edit->geometry(), QRect(11, 26, 260, 23));
}

// A dialog: OK (1) and an edit (2131) at the top, a group box holding a second control
// with the edit's id and a button 2374.
class DialogWithIds : public testing::Test {
protected:
    DialogWithIds()
    {
        ok = new QPushButton("OK", &dialog);
        SetControlId(ok, 1);
        group = new QGroupBox("Group", &dialog);
        nested = new QPushButton("Edit Chord", group);
        SetControlId(nested, 2374);
        // Made before the edit with the same id, and inside a group that also comes before it. A
        // search that simply took the first match in depth-first order would return this one,
        // which the test on direct children would notice.
        shadow = new QLineEdit(group);
        SetControlId(shadow, 2131);
        edit = new QLineEdit(&dialog);
        SetControlId(edit, 2131);
    }
    // Owns the controls below as their Qt parent, directly or through the group, so the fixture
    // does not delete them.
    QDialog dialog;
    QPushButton* ok;
    QGroupBox* group;
    QPushButton* nested;
    QLineEdit* shadow;
    QLineEdit* edit;
};

TEST_F(DialogWithIds, ControlsAreFoundByIdAtAnyDepth)
{
    EXPECT_EQ(FindControl(&dialog, 1), ok);
    EXPECT_EQ(FindControl(&dialog, 2374), nested);
    EXPECT_EQ(FindControl<QPushButton>(&dialog, 2374), nested);
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 2374), nullptr) << "wrong type";
    EXPECT_EQ(FindControl(&dialog, 9999), nullptr);
    // The group never got an id and reports 0, so a search for 0 must not return it.
    EXPECT_EQ(FindControl(&dialog, 0), nullptr) << "0 is no id";
    EXPECT_EQ(GetControlId(group), 0);
}

TEST_F(DialogWithIds, DirectChildWinsOverADeeperControlWithTheSameId)
{
    EXPECT_EQ(FindControl(&dialog, 2131), edit);
}

TEST(ControlIds, ActionsAreFoundByIdUnderTheirOwner)
{
    QWidget window;
    auto* a = new QAction("Write", &window);
    auto* b = new QAction("Write", &window);
    auto* other = new QAction("Read", &window);
    SetControlId(a, 32801);
    SetControlId(b, 32801);
    SetControlId(other, 32800);
    // Several actions may share an id, and all of them are returned in the order they were
    // created. The equal texts play no part.
    EXPECT_EQ(FindActions(&window, 32801), (std::vector<QAction*>{a, b}));
    EXPECT_TRUE(FindActions(&window, 1).empty());
}

} // namespace
