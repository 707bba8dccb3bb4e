// The Save/Send Mail Data dialog: modes, the centre list and its editing.
#include "mailstore/SaveSendMailDlg.h"

#include "mailstore/MsgCenterSource.h"

#include "ui/ControlId.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Replaces the real centre list with one in memory whose editing can be made to succeed or to act
// as cancelled through editOk.
class FakeCenters : public IMsgCenterList {
public:
    int GetCenterCount() const override { return int(centers.size()); }
    // A negative index stands for the selected centre; at() throws for an index past the end.
    std::string GetCenter(int i) const override { return centers.at(size_t(i < 0 ? sel : i)); }
    int GetSelIndex() const override { return sel; }
    bool EditCenters(QWidget*) override
    {
        // Counted before the outcome is decided, so cancelled edits count too.
        ++edits;
        if (!editOk)
            return false;
        centers.push_back("New center (0000)");
        // A successful edit also selects the new centre, which lets a test see that the dialog
        // takes over the selection and not just the longer list.
        sel = int(centers.size()) - 1;
        return true;
    }

    std::vector<std::string> centers = {"NTT DoCoMo Short Mail (1655)", "J-Phone Tokyo Skywalker (09017777000)"};
    int sel = 1;
    bool editOk = true;
    int edits = 0;
};

TEST(SaveSendMailDlg, ModesShowAndHideTheCentreControls)
{
    FakeCenters centers;
    CSaveSendMailDlg dlg(centers);
    QDialog* d = dlg.GetDialog();
    auto* combo = FindControl<QComboBox>(d, CSaveSendMailDlg::IDC_CENTER_COMBO);
    auto* edit = FindControl<QPushButton>(d, CSaveSendMailDlg::IDC_EDIT_CENTER);
    QWidget* upper = FindControl(d, CSaveSendMailDlg::IDC_DIVIDER_UPPER);
    QWidget* lower = FindControl(d, CSaveSendMailDlg::IDC_DIVIDER_LOWER);
    ASSERT_TRUE(combo && edit && upper && lower);

    EXPECT_EQ(dlg.GetMode(), 0);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    // In save mode the dialog is shortened to end at the upper divider, which puts the centre
    // controls below its edge as well as disabling them. Send mode makes it reach past the lower
    // divider.
    EXPECT_EQ(d->height(), upper->geometry().top());

    // click() acts as a user's press and emits the clicked signal, which setChecked() would not
    // do.
    FindControl<QRadioButton>(d, CSaveSendMailDlg::IDC_SEND)->click();
    EXPECT_EQ(dlg.GetMode(), 1);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_GT(d->height(), lower->geometry().top());

    FindControl<QRadioButton>(d, CSaveSendMailDlg::IDC_SAVE)->click();
    EXPECT_EQ(dlg.GetMode(), 0);
    EXPECT_FALSE(combo->isEnabled());
}

TEST(SaveSendMailDlg, ComboFollowsTheListAndItsEditing)
{
    FakeCenters centers;
    CSaveSendMailDlg dlg(centers);
    // Send mode is needed first: the edit button is disabled in save mode, and click() does
    // nothing on a disabled button.
    dlg.SetMode(1);
    auto* combo = FindControl<QComboBox>(dlg.GetDialog(), CSaveSendMailDlg::IDC_CENTER_COMBO);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(dlg.GetCenterIndex(), 1) << "the list's selected centre";

    auto* edit = FindControl<QPushButton>(dlg.GetDialog(), CSaveSendMailDlg::IDC_EDIT_CENTER);
    centers.editOk = false;
    edit->click();
    EXPECT_EQ(combo->count(), 2) << "a cancelled edit changes nothing";
    centers.editOk = true;
    edit->click();
    // Both presses reached the list, the cancelled one and the successful one, but only the second
    // added an entry. The combo then holds three centres with the new one, index 2, selected.
    EXPECT_EQ(centers.edits, 2);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(dlg.GetCenterIndex(), 2);
}

} // namespace
