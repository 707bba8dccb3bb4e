// Dialogs 514 and 509: copy status and four-operator flags, driven as a user would.
#include "ringtone/SmafSettingDlg.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include "vxtest/Screenshot.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Flags = std::array<std::uint8_t, 16>;

// Runs dlg, letting act work on it once it is up; DoModal's result.
template <class Dlg>
int RunSmafDialog(Dlg& dlg, const std::function<void(Dlg&)>& act)
{
    // Queued before DoModal, which blocks; the timer fires inside the dialog's own event loop.
    // Capturing by reference works because this function does not return until the dialog has
    // closed.
    QTimer::singleShot(0, [&] {
        act(dlg);
        if (dlg.isVisible())  // a failed check left it open
            dlg.reject();
    });
    return dlg.DoModal();
}

// The ASSERT returns from this helper alone, so a caller goes on after a missing control. A dialog
// left open that way is rejected by the function that runs it.
void ClickId(QWidget* dlg, int id)
{
    auto* button = FindControl<QAbstractButton>(dlg, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Clicks "Other Settings" and lets act work on the operator dialog it opens.
void WithOperatorDialog(CSmafSettingDlg& dlg, const std::function<void(CSmafOperatorDlg&)>& act)
{
    bool opened = false;
    // Has to be queued before the click below, which does not return until the operator dialog has
    // closed.
    QTimer::singleShot(0, [&] {
        // The cast gives null when another kind of window, or none, is modal; opened then stays
        // false and the check at the end reports it.
        auto* op = dynamic_cast<CSmafOperatorDlg*>(QApplication::activeModalWidget());
        opened = op != nullptr;
        if (op) {
            act(*op);
            if (op->isVisible())
                op->reject();
        }
    });
    ClickId(&dlg, CSmafSettingDlg::IDC_OTHER_SETTINGS);
    EXPECT_TRUE(opened);
}

// Relies on the sixteen boxes having consecutive ids from IDC_TRACK1. A missing box reads as 0.
Flags TickedBoxes(const CSmafOperatorDlg& op)
{
    Flags ticked{};
    for (int i = 0; i < 16; ++i) {
        auto* box = FindControl<QCheckBox>(&op, CSmafOperatorDlg::IDC_TRACK1 + i);
        ticked[size_t(i)] = box && box->isChecked() ? 1 : 0;
    }
    return ticked;
}

// The controls that Tab visits, in order, from the dialog's first one.
std::vector<int> TabOrder(QWidget* dlg)
{
    // The focus chain is a ring, so the walk ends on coming back to the dialog; guard stops it
    // after 100 steps if it does not. It has to run while the dialog is shown, since hidden
    // widgets are left out.
    std::vector<int> ids;
    QWidget* w = dlg->nextInFocusChain();
    for (int guard = 0; w != dlg && guard < 100; ++guard, w = w->nextInFocusChain())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            ids.push_back(GetControlId(w));
    return ids;
}

// Sets the application font for a scope. The old font is saved in the initializer, before the body
// replaces it, and the destructor puts it back even when a check leaves the test early.
struct AppFontScope {
    explicit AppFontScope(const QFont& font) : saved(QApplication::font()) { QApplication::setFont(font); }
    ~AppFontScope() { QApplication::setFont(saved); }
    QFont saved;
};

} // namespace

TEST(SmafSettingDlg, StartsWithTrackOneFourOperatorsAndStatusZero)
{
    CSmafSettingDlg dlg;
    EXPECT_EQ(dlg.m_abFourOp, (Flags{1}));
    EXPECT_EQ(dlg.m_dwCopyStatus, 0u);
}

TEST(SmafSettingDlg, ComboShowsTheStatusAndOkTakesTheChosenEntry)
{
    const char* const texts[] = {"Unable to save, Unable to transfer", "Able to save, Unable to transfer",
                                 "Able to save, Able to transfer"};
    struct Case {
        std::uint32_t before;
        int shown;  // entry selected on opening; -1 none
        int chosen;  // entry the user picks; -1 leaves the combo alone
        int button;
        std::uint32_t after;
    };
    // Entries 0, 1 and 2 stand for statuses 3, 1 and 0. Any other status, such as 2 or 0xFFFFFFFF,
    // opens with nothing selected, and OK then keeps it unchanged unless the user picks an entry.
    // Cancel keeps the old status even after a pick.
    const Case cases[] = {
        {3, 0, -1, IDOK, 3},     {1, 1, -1, IDOK, 1},     {0, 2, -1, IDOK, 0},
        {0, 2, 0, IDOK, 3},      {0, 2, 1, IDOK, 1},      {3, 0, 2, IDOK, 0},
        {3, 0, 1, IDCANCEL, 3},  {2, -1, -1, IDOK, 2},    {4, -1, -1, IDOK, 4},
        {0xFFFFFFFFu, -1, -1, IDOK, 0xFFFFFFFFu},         {2, -1, 1, IDOK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.before << " entry " << c.chosen);
        CSmafSettingDlg dlg;
        dlg.m_dwCopyStatus = c.before;
        const int result = RunSmafDialog<CSmafSettingDlg>(dlg, [&](CSmafSettingDlg& d) {
            auto* combo = FindControl<QComboBox>(&d, CSmafSettingDlg::IDC_COPY_STATUS);
            ASSERT_NE(combo, nullptr);
            ASSERT_EQ(combo->count(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(combo->itemText(i).toStdString(), texts[i]);
            EXPECT_EQ(combo->currentIndex(), c.shown);
            if (c.chosen >= 0)
                combo->setCurrentIndex(c.chosen);
            ClickId(&d, c.button);
        });
        // DoModal returns the id of the button that closed the dialog; a dialog rejected after a
        // failed check would not match the OK rows.
        EXPECT_EQ(result, c.button);
        EXPECT_EQ(dlg.m_dwCopyStatus, c.after);
    }
}

TEST(SmafSettingDlg, OtherSettingsHandsTheFlagsBothWays)
{
    struct Case {
        const char* what;
        Flags before;
        std::vector<int> toggle;  // tracks 1..16 the user clicks
        int button;
        Flags after;
    };
    // A click reverses a box, so toggling 1, 2 and 16 clears tracks 1 and 16 and sets 2, while
    // track 5 keeps its 1. The Cancel row makes the same clicks and must get its old flags back.
    const Case cases[] = {
        {"OK takes the boxes", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 2, 16},
         IDOK, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Cancel keeps the flags", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 2, 16},
         IDCANCEL, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"all sixteen", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, IDOK,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a nonzero byte is ticked and comes back as 1", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF},
         {}, IDOK, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSmafSettingDlg dlg;
        dlg.m_abFourOp = c.before;
        Flags shown{};
        RunSmafDialog<CSmafSettingDlg>(dlg, [&](CSmafSettingDlg& d) {
            WithOperatorDialog(d, [&](CSmafOperatorDlg& op) {
                // Read before the first click, so it records what the dialog was opened with.
                shown = TickedBoxes(op);
                for (int track : c.toggle)
                    ClickId(&op, CSmafOperatorDlg::IDC_TRACK1 + track - 1);
                ClickId(&op, c.button);
            });
            // The flags must have arrived as soon as the operator dialog closes, while the
            // settings dialog is still open.
            EXPECT_EQ(d.m_abFourOp, c.after);
            ClickId(&d, IDCANCEL);  // the flags stay as the operator dialog left them
        });
        Flags expectShown{};
        // Boxes know just ticked or not, so bytes such as 2 and 0xFF are expected as 1.
        for (int i = 0; i < 16; ++i)
            expectShown[size_t(i)] = c.before[size_t(i)] ? 1 : 0;
        EXPECT_EQ(shown, expectShown);
        EXPECT_EQ(dlg.m_abFourOp, c.after);
    }
}

TEST(SmafSettingDlg, OtherSettingsTwiceShowsWhatTheFirstOneLeft)
{
    CSmafSettingDlg dlg;
    Flags second{};
    RunSmafDialog<CSmafSettingDlg>(dlg, [&](CSmafSettingDlg& d) {
        WithOperatorDialog(d, [](CSmafOperatorDlg& op) {
            // Offset 9 is track 10. Track 1 is ticked by default, so the second dialog should show
            // tracks 1 and 10.
            ClickId(&op, CSmafOperatorDlg::IDC_TRACK1 + 9);
            ClickId(&op, IDOK);
        });
        WithOperatorDialog(d, [&](CSmafOperatorDlg& op) {
            second = TickedBoxes(op);
            ClickId(&op, IDCANCEL);
        });
        ClickId(&d, IDOK);
    });
    EXPECT_EQ(second, (Flags{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(dlg.m_abFourOp, second);
}

TEST(SmafOperatorDlg, BoxesTextsAndTabOrder)
{
    const Flags flags{0, 0, 1};
    CSmafOperatorDlg dlg(flags.data());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Set SMAF Operator"));
    EXPECT_EQ(GetControlId(&dlg), 509);
    std::vector<int> order;
    QStringList labels;
    RunSmafDialog<CSmafOperatorDlg>(dlg, [&](CSmafOperatorDlg& d) {
        // Taken inside the running dialog, as TabOrder skips widgets that are not visible.
        order = TabOrder(&d);
        for (QLabel* label : d.findChildren<QLabel*>())
            labels << label->text();
        ClickId(&d, IDOK);
    });
    std::vector<int> expected;
    // The ids are written as numbers, not through IDC_TRACK1, so a changed constant makes the test
    // fail.
    for (int id = 2376; id <= 2391; ++id)
        expected.push_back(id);
    expected.push_back(IDOK);
    expected.push_back(IDCANCEL);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(labels.contains(QStringLiteral(
        "Specify [Number of Operators] to assign to each FM synthesized instrument.\n"
        "Check box for the track to assign operator to.")));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(FindControl<QCheckBox>(&dlg, 2376 + i)->text(), QStringLiteral("Track %1").arg(i + 1));
    // The dialog is given bytes but holds 32-bit values, hence the other array type. They are
    // compared after OK has closed it.
    EXPECT_EQ(dlg.m_bFourOp, (std::array<std::int32_t, 16>{0, 0, 1}));
}

TEST(SmafSettingDlg, TitleIdAndTabOrder)
{
    CSmafSettingDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Set SMAF"));
    EXPECT_EQ(GetControlId(&dlg), 514);
    std::vector<int> order;
    int focused = 0;
    RunSmafDialog<CSmafSettingDlg>(dlg, [&](CSmafSettingDlg& d) {
        order = TabOrder(&d);
        focused = GetControlId(d.focusWidget());
        ClickId(&d, IDCANCEL);
    });
    // Tab reaches 2401 before 2400, so the order is not that of the ids; 2401 also has the focus
    // on opening.
    EXPECT_EQ(order, (std::vector<int>{2401, 2400, IDOK, IDCANCEL}));
    EXPECT_EQ(focused, 2401);
    EXPECT_EQ(FindControl<QPushButton>(&dlg, 2400)->text(), QStringLiteral("Other Settings"));
}

TEST(SmafDialogs, MatchTheReferencePictures)
{
    // Text drawn in another font could not match the stored pictures, so the test is skipped, not
    // failed.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    // Declared before the dialog so that its controls are built with this font; being destroyed in
    // reverse order, the dialog is gone before the old font returns.
    AppFontScope font(vxtest::FixedFont());
    CSmafSettingDlg dlg;
    dlg.m_dwCopyStatus = 1;
    // Tracks 1, 3 and 16 differ from the default of track 1 alone, so the operator picture also
    // shows that the flags were handed over.
    dlg.m_abFourOp = Flags{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    RunSmafDialog<CSmafSettingDlg>(dlg, [](CSmafSettingDlg& d) {
        // Grabbed before the operator dialog is opened, so the picture shows the settings dialog
        // as it first appears.
        vxtest::ExpectMatchesReference(d.grab().toImage(), "smafsetting.png");
        WithOperatorDialog(d, [](CSmafOperatorDlg& op) {
            vxtest::ExpectMatchesReference(op.grab().toImage(), "smafoperator.png");
            ClickId(&op, IDCANCEL);
        });
        ClickId(&d, IDCANCEL);
    });
}
