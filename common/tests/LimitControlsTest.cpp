/*
 * Checks the limit combo box and edit, which turn their text red when the limit is zero or less,
 * and the history combo box, which keeps its newest entries first and stores them in a profile
 * section. One template runs the same colour checks on both limit controls and their labels,
 * including the return to system colours. The history tests look at the list in memory, at the
 * bytes of the file and at lists loaded from it.
 */
#include "common/HistoryComboBox.h"
#include "common/LimitControls.h"

#include "core/FileUtil.h"
#include "core/Profile.h"

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Shares the application with the other tests of the process: whichever needs it first creates it,
// and it is never deleted.
QApplication& LimitApp()
{
    static int argc = 1;
    static char name[] = "vxcommon_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

// Packs a colour as 0xRRGGBB, the form these controls take and report, with red highest. Alpha is
// left out.
int Ref(const QColor& c)
{
    return (c.red() << 16) | (c.green() << 8) | c.blue();
}

// Sets the system palette of a widget class for one test and restores it.
class ScopedAppPalette {
public:
    // The old palette is saved in the initialiser list, before the body replaces it. The class
    // name is kept as a pointer, so the text must outlive this object; the callers pass literals.
    ScopedAppPalette(const QPalette& pal, const char* className)
        : m_saved(QApplication::palette(className)), m_className(className)
    {
        QApplication::setPalette(pal, className);
    }
    ~ScopedAppPalette() { QApplication::setPalette(m_saved, m_className); }

private:
    QPalette m_saved;
    const char* m_className;
};

// Runs the colour checks on one control type. className is the Qt class whose application palette
// supplies the control's system colours.
template <class Control>
void CheckLimitColours(const char* className)
{
    LimitApp();
    Control control(true);
    CLimitLabel* label = control.GetLabel();
    ASSERT_NE(label, nullptr);
    control.SetColors(0x123456, 0x00FF00);
    control.SetLimit(5);
    EXPECT_EQ(control.GetTextColor(), 0x123456);
    EXPECT_EQ(control.GetBackColor(), 0x00FF00);
    EXPECT_EQ(Ref(control.palette().color(QPalette::Text)), 0x123456);
    EXPECT_EQ(Ref(control.palette().color(QPalette::Base)), 0x00FF00);

    // Zero counts as reached, just like a negative limit, and the red goes to the label as well as
    // the control.
    for (int limit : {0, -3}) {
        control.SetLimit(limit);
        EXPECT_EQ(control.GetTextColor(), 0xFF0000) << limit;
        EXPECT_EQ(Ref(control.palette().color(QPalette::Text)), 0xFF0000) << limit;
        EXPECT_EQ(label->GetTextColor(), 0xFF0000) << limit;
        EXPECT_EQ(Ref(label->palette().color(QPalette::WindowText)), 0xFF0000) << limit;
    }
    // A positive limit must bring back the colours given to SetColors, so red may not overwrite
    // them.
    control.SetLimit(1);
    EXPECT_EQ(control.GetTextColor(), 0x123456);
    EXPECT_EQ(label->GetTextColor(), 0x123456);
    EXPECT_EQ(Ref(label->palette().color(QPalette::Window)), 0x00FF00);

    // (-1, -1) keeps no colours of its own and reports the system's, also after a change.
    control.SetColors(-1, -1);
    // Qt sets this attribute while a widget has a palette of its own. It must be clear for later
    // system palette changes to reach the control.
    EXPECT_FALSE(control.testAttribute(Qt::WA_SetPalette));
    EXPECT_EQ(control.palette(), Control(false).palette());
    QPalette system = QApplication::palette(className);
    system.setColor(QPalette::Text, QColor(0x11, 0x22, 0x33));
    system.setColor(QPalette::Base, QColor(0x44, 0x55, 0x66));
    ScopedAppPalette scoped(system, className);
    // No setter has been called since the palette changed, so the getters must look up the system
    // colours instead of returning saved ones.
    EXPECT_EQ(control.GetTextColor(), 0x112233);
    EXPECT_EQ(control.GetBackColor(), 0x445566);
}

} // namespace

TEST(LimitControls, ComboBoxLimitAndColours) { CheckLimitColours<CLimitComboBox>("QComboBox"); }
TEST(LimitControls, EditLimitAndColours) { CheckLimitColours<CLimitEdit>("QLineEdit"); }

TEST(LimitControls, OwnsItsLabel)
{
    LimitApp();
    // A QPointer becomes null when its object is deleted, so it can still be tested after the edit
    // and its label are gone.
    QPointer<CLimitLabel> label;
    {
        CLimitEdit edit(true);
        label = edit.GetLabel();
        ASSERT_TRUE(label);
        EXPECT_EQ(CLimitEdit(false).GetLabel(), nullptr);
    }
    EXPECT_FALSE(label);
}

TEST(HistoryComboBox, NewestFirstWithoutDuplicatesUpToTheMaximum)
{
    LimitApp();
    CHistoryComboBox combo(3);
    const std::string kana = "\x82\xA0\x82\xA2";
    // With room for three the list goes a; b, a; kana, b, a. The second "a" moves up: a, kana, b.
    // The empty string is ignored, and "c" pushes out "b".
    for (const std::string s : {"a", "b", kana.c_str(), "a", "", "c"})
        combo.AddString(s);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.GetItemText(0), "c");
    EXPECT_EQ(combo.GetItemText(1), "a");
    EXPECT_EQ(combo.GetItemText(2), kana);
}

TEST(HistoryComboBox, SavesAndLoadsItsProfileSection)
{
    LimitApp();
    const CVxTempFolder tmp;
    const std::filesystem::path dir = tmp.GetPath();
    const std::string ini = (dir / "p.ini").string();
    const std::string kana = "\x82\xA0\x82\xA2";
    {
        CProfile profile = CProfile::AtPath(ini);
        CHistoryComboBox combo(10);
        combo.AddString("old");
        combo.AddString(kana);
        ASSERT_TRUE(combo.SaveHistory(profile, "FindMailDlg\\WhatsHistory"));
    }
    std::stringstream text;
    // Read as raw bytes, so the kana must stand in the file exactly as added, with no change of
    // encoding.
    text << std::ifstream(ini, std::ios::binary).rdbuf();
    EXPECT_NE(text.str().find("NumItems=2"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Item000=" + kana), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Item001=old"), std::string::npos) << text.str();

    // A count beyond the maximum and empty or repeated entries are not taken.
    CProfile profile = CProfile::AtPath(ini);
    ASSERT_TRUE(profile.WriteProfileInt("H", "NumItems", 1000000));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(profile.WriteProfileString("H", "Item00" + std::to_string(i), i == 1 ? "" : i == 3 ? "x0" : "x" + std::to_string(i)));
    CHistoryComboBox small(4);
    // The maximum of 4 limits the entries read, not those kept: items 0 to 3 are x0, empty, x2 and
    // x0 again, which leaves two. Item 4, x4, is not taken although there is room.
    small.LoadHistory(profile, "H");
    ASSERT_EQ(small.count(), 2);
    EXPECT_EQ(small.GetItemText(0), "x0");
    EXPECT_EQ(small.GetItemText(1), "x2");

    CHistoryComboBox back(10);
    // Loading must keep the saved order. Adding the items from first to last, each on top, would
    // turn it round.
    back.LoadHistory(CProfile::AtPath(ini), "FindMailDlg\\WhatsHistory");
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.GetItemText(0), kana);
    EXPECT_EQ(back.GetItemText(1), "old");
}
