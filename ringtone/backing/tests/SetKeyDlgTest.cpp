/*
 * Exercises the dialog that picks a song's key and mode, and the key combo box it contains. The
 * choice buttons refill the combo, the radio buttons set the mode, and the outcome is read from
 * m_nKey and m_nMode once the dialog closes. Callbacks given to RunModal must finish with OK or
 * Cancel, or DoModal would not return.
 */
#include "BackingTestUtil.h"
#include "vxtest/Screenshot.h"

#include "ringtone/KeyCombo.h"
#include "ringtone/SetKeyDlg.h"
#include "ui/MessageBox.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

using namespace backingtest;

namespace {

// Reads the key numbers from the item data, because in a filtered list the row says nothing about
// the key: in {2, 9}, row 1 is key 9.
std::vector<int> ComboKeys(const CKeyCombo* combo)
{
    std::vector<int> keys;
    for (int i = 0; i < combo->count(); ++i)
        keys.push_back(combo->itemData(i).toInt());
    return keys;
}

// Gives null if the control is not a CKeyCombo; the callers use the result unchecked.
CKeyCombo* KeyComboOf(QWidget* dlg, int id)
{
    return dynamic_cast<CKeyCombo*>(FindControl(dlg, id));
}

bool Checked(QWidget* dlg, int id)
{
    return FindControl<QRadioButton>(dlg, id)->isChecked();
}

// D major scale in eighths (only levels 0 and 2 count them) and a long A at the end.
const std::vector<std::pair<int32_t, int32_t>> kEighthsInD = {
    {7, 62}, {7, 64}, {7, 66}, {7, 67}, {7, 69}, {7, 71}, {7, 73}, {3, 69}};

} // namespace

TEST(SetKeyDlg, OpensOnTheSongsKeyAndMode)
{
    struct Case { int32_t key, mode; int majorOrMinor; };
    for (const Case& c : {Case{7, 1, CSetKeyDlg::IDC_MINOR}, Case{11, 0, CSetKeyDlg::IDC_MAJOR}}) {
        auto song = MakeSong(kEighthsInD, c.key, c.mode);
        CSetKeyDlg dlg(*song);
        dlg.OnInitDialog();
        auto* combo = KeyComboOf(&dlg, CSetKeyDlg::IDC_KEY);
        EXPECT_EQ(ComboKeys(combo), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_EQ(combo->GetSelectedKey(), c.key);
        EXPECT_TRUE(Checked(&dlg, CSetKeyDlg::IDC_DISPLAY_ALL));
        EXPECT_TRUE(Checked(&dlg, c.majorOrMinor));
        EXPECT_FALSE(FindControl(&dlg, CSetKeyDlg::IDC_AUTO_DETECT)->isVisible());
    }
}

TEST(SetKeyDlg, EachChoiceFillsAndSelectsItsFirstKey)
{
    struct Case { int button; std::vector<int> keys; };
    const Case cases[] = {
        {CSetKeyDlg::IDC_FIRST_CHOICE, {2, 9}},
        {CSetKeyDlg::IDC_SECOND_CHOICE, {0, 5}},  // eighths do not count at level 1
        {CSetKeyDlg::IDC_THIRD_CHOICE, {2, 9}},
        {CSetKeyDlg::IDC_DISPLAY_ALL, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    auto song = MakeSong(kEighthsInD, 4, 0);
    CSetKeyDlg dlg(*song);
    dlg.OnInitDialog();
    dlg.show();
    auto* combo = KeyComboOf(&dlg, CSetKeyDlg::IDC_KEY);
    for (const Case& c : cases) {
        // Moves off row 0 first, so that finding row 0 after the click proves the refill reset the
        // selection.
        combo->setCurrentIndex(1);
        Click(&dlg, c.button);
        EXPECT_EQ(ComboKeys(combo), c.keys) << c.button;
        EXPECT_EQ(combo->currentIndex(), 0) << c.button;
    }
}

TEST(SetKeyDlg, OkTakesKeyAndModeCancelKeepsThem)
{
    auto song = MakeSong(kEighthsInD, 4, 0);
    {
        CSetKeyDlg dlg(*song);
        const int result = RunModal<CSetKeyDlg>(dlg, [](CSetKeyDlg& d) {
            Click(&d, CSetKeyDlg::IDC_FIRST_CHOICE);
            // The first choice filled the combo with {2, 9}, so row 1 is key 9, the value expected
            // in m_nKey.
            KeyComboOf(&d, CSetKeyDlg::IDC_KEY)->setCurrentIndex(1);
            Click(&d, CSetKeyDlg::IDC_MINOR);
            Click(&d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_nKey, 9);
        EXPECT_EQ(dlg.m_nMode, 1);
    }
    {
        // The first dialog left its result in its own fields and the test does not copy it to the
        // song, so this one starts again from key 4, mode 0.
        CSetKeyDlg dlg(*song);
        const int result = RunModal<CSetKeyDlg>(dlg, [](CSetKeyDlg& d) {
            Click(&d, CSetKeyDlg::IDC_MINOR);
            // Both values are changed before Cancel, so the expected 4 and 0 show that the edits
            // were dropped.
            KeyComboOf(&d, CSetKeyDlg::IDC_KEY)->SelectKey(1);
            Click(&d, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dlg.m_nKey, 4);
        EXPECT_EQ(dlg.m_nMode, 0);
    }
}

TEST(SetKeyDlg, OkWithNothingSelectedGivesMinusOne)
{
    auto song = MakeSong(kEighthsInD, 4, 0);
    CSetKeyDlg dlg(*song);
    const int result = RunModal<CSetKeyDlg>(dlg, [](CSetKeyDlg& d) {
        auto* combo = KeyComboOf(&d, CSetKeyDlg::IDC_KEY);
        // A key that is not in the list clears the selection instead of keeping key 4. OK still
        // closes the dialog and stores -1, so a caller has to check m_nKey before using it as a
        // key.
        EXPECT_FALSE(combo->SelectKey(12));
        EXPECT_EQ(combo->GetSelectedKey(), -1);
        Click(&d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nKey, -1);
}

TEST(SetKeyDlg, HiddenAutoDetectPicksTheModeFromTheLastNote)
{
    // The melody ends on A (rests after it skipped): minor for C, major for D.
    auto song = MakeSong({{5, 60}, {5, 69}, {5, -1}}, 0, 0);
    struct Case { int key; int mode; };
    // The last sounding pitch is 69, and 69 % 12 = 9, an A. The relative minor of C is A (0 + 9 =
    // 9), so the melody ends on its tonic; that of D is B (2 + 9 = 11), so major is chosen.
    for (const Case& c : {Case{0, CSetKeyDlg::IDC_MINOR}, Case{2, CSetKeyDlg::IDC_MAJOR}}) {
        CSetKeyDlg dlg(*song);
        dlg.OnInitDialog();
        KeyComboOf(&dlg, CSetKeyDlg::IDC_KEY)->SelectKey(c.key);
        // click() triggers the button directly, with no mouse event that would need it to be on
        // screen.
        FindControl<QAbstractButton>(&dlg, CSetKeyDlg::IDC_AUTO_DETECT)->click();
        EXPECT_TRUE(Checked(&dlg, c.mode)) << c.key;
    }
}

TEST(KeyCombo, FixedPitchFamilyAtTheControlsSize)
{
    CKeyCombo combo;
    QFont font = combo.font();
    // An explicit size set before Fill, which changes the family to the fixed-pitch one but must
    // keep the 13 points.
    font.setPointSize(13);
    combo.setFont(font);
    CKeyList keys;
    GetAllKeys(keys);
    combo.Fill(keys);
    EXPECT_EQ(combo.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(combo.font().pointSize(), 13);
    EXPECT_EQ(combo.itemText(11), QStringLiteral("B  /  G#m"));
    EXPECT_EQ(combo.itemData(11).toInt(), 11);
    // A refill keeps the font and replaces the items.
    combo.Fill({CKeyScale::Of(6)});
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.font().pointSize(), 13);
}

TEST(SetKeyDlg, Screenshot)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans not installed";
    auto song = MakeSong(kEighthsInD, 2, 1);
    CSetKeyDlg dlg(*song);
    dlg.setFont(vxtest::FixedFont());
    dlg.OnInitDialog();
    dlg.show();
    // Lets the shown dialog be laid out and painted before it is grabbed.
    QApplication::processEvents();
    vxtest::ExpectMatchesReference(dlg.grab().toImage(), "setkey.png");
}
