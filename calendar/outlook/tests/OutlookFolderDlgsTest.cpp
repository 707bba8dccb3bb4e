// The folder tree and dialogs over a throw-away store.
#include "calendaroutlook/OutlookFolderDlgs.h"
#include "calendaroutlook/OutlookStrings.h"

#include "OutlookTestStore.h"

#include "core/CodePage.h"

#include "vxtest/Screenshot.h"

#include "ui/ControlId.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidgetItem>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

// Gives each test a store of its own with two top entries, one of them holding mail and contacts
// folders beside the calendar, and catches the message boxes that would otherwise wait for a user.
class FolderTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_store.MakeFolder("Personal/Calendar");
        m_store.MakeFolder("Personal/Calendar/Work");
        // The second argument is the item type of the folder. Types 0 and 2 are the ones the tree
        // must leave out; the calls without it make calendar folders.
        m_store.MakeFolder("Personal/Inbox", 0);
        m_store.MakeFolder("Personal/Contacts", 2);
        m_store.MakeFolder("共有/予定表");
    }
    // Searches at any depth for the exact name and gives the first match, or null when there is
    // none. The names looked up in these tests occur once in the tree.
    static QTreeWidgetItem* Find(COutlookTreeCtrl* tree, const char* utf8)
    {
        const auto found = tree->findItems(QString::fromUtf8(utf8), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    OutlookTestStore m_store;
    CMessageBoxScript m_boxes;
};

TEST_F(FolderTreeTest, ImportListsCalendarFoldersAndCollectsOnlyTickedFolders)
{
    // True opens the dialog for import, where folders are chosen by ticks; false, in the tests
    // below, opens it for export, where the current item counts.
    COutlookFolderDlg dlg(true);
    dlg.OnInitDialog();
    COutlookTreeCtrl* tree = dlg.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Personal");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);  // mail and contacts dropped
    EXPECT_EQ(COutlookTreeCtrl::ItemImage(Find(tree, "Work")), kOlImageSubFolder);
    EXPECT_EQ(COutlookTreeCtrl::ItemImage(Find(tree, "予定表")), kOlImageCalendar);
    EXPECT_EQ(dlg.windowTitle(), "Import from Outlook");
    EXPECT_TRUE(dlg.AddFolderButton()->isHidden());

    // Ticked stores collect nothing.
    dlg.OnOK();
    EXPECT_TRUE(dlg.ChosenFolders().empty());
    Find(tree, "Work")->setCheckState(0, Qt::Checked);
    Find(tree, "予定表")->setCheckState(0, Qt::Checked);
    dlg.OnOK();
    // The same dialog is confirmed a second time, so the choice must be built anew at each OK. Two
    // folders from different stores come back in the order of the tree.
    ASSERT_EQ(dlg.ChosenFolders().size(), 2u);
    EXPECT_EQ(dlg.ChosenFolders()[0].GetName(), "Work");
    // Folder names come out in CP932, so the expected name is converted from the UTF-8 of this
    // source.
    EXPECT_EQ(dlg.ChosenFolders()[1].GetName(), cp932::FromUtf8("予定表"));
}

// For export the current item decides, not a tick. With a store selected, OK chooses nothing and
// no folder can be added; with a folder selected, both work.
TEST_F(FolderTreeTest, ExportChoosesTheSelectedFolderNeverAStore)
{
    COutlookFolderDlg dlg(false);
    dlg.OnInitDialog();
    COutlookTreeCtrl* tree = dlg.Tree();
    EXPECT_EQ(dlg.windowTitle(), "Export to Outlook");
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(dlg.AddFolderButton()->isEnabled());
    dlg.OnOK();
    EXPECT_TRUE(dlg.ChosenFolders().empty());
    tree->setCurrentItem(Find(tree, "Work"));
    EXPECT_TRUE(dlg.AddFolderButton()->isEnabled());
    dlg.OnOK();
    ASSERT_EQ(dlg.ChosenFolders().size(), 1u);
    EXPECT_EQ(dlg.ChosenFolders()[0].GetName(), "Work");
}

// Goes through the three selections that must be refused before the one that works. The name
// prompt is replaced by a function that records its suggestion, so an empty record proves that no
// refusal got as far as asking.
TEST_F(FolderTreeTest, AddFolderMakesACalendarSubFolder)
{
    COutlookFolderDlg dlg(false);
    dlg.OnInitDialog();
    COutlookTreeCtrl* tree = dlg.Tree();
    std::string asked;
    tree->m_askFolderName = [&](const std::string& initial) -> std::optional<std::string> {
        asked = initial;
        return cp932::FromUtf8("新規");
    };
    // Nothing selected and a selected group each give a message of their own; the order of the two
    // texts below follows the order of these calls.
    tree->setCurrentItem(nullptr);
    tree->AddFolder();
    // The group is appended behind the two stores, so top item 0 is still "Personal" further down.
    // The tree owns it and deletes it.
    auto* group = new QTreeWidgetItem(tree, QStringList("Group"));
    COutlookTreeCtrl::SetItemImage(group, kOlImageGroup);
    tree->setCurrentItem(group);
    tree->AddFolder();
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{OutlookString(IDS_OL_NO_FOLDER_SELECTED),
                                                         OutlookString(IDS_OL_GROUP_SELECTED)}));
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->AddFolder();  // a store: nothing
    EXPECT_TRUE(asked.empty());

    tree->setCurrentItem(Find(tree, "Calendar"));
    tree->AddFolder();
    EXPECT_EQ(asked, "New Folder");
    // The new folder must have become the current item, ready to be confirmed as the target.
    QTreeWidgetItem* added = tree->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(0), QString::fromUtf8("新規"));
    // The name was given in CP932 but the directory must carry it in UTF-8, as this path does.
    const std::string path = m_store.Root() + "/Personal/Calendar/新規";
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The new folder must be of the calendar type, 1, unlike the types 0 and 2 that SetUp gives to
    // mail and contacts.
    EXPECT_EQ(OL8_MAPIFolder(path, 3).GetDefaultItemType(), 1);
}

// With the store's directory gone, the dialog still opens: one message, an empty tree, and both OK
// and adding a folder disabled.
TEST_F(FolderTreeTest, WithoutAStoreOnlyCancelIsLeft)
{
    std::filesystem::remove_all(m_store.Root());
    COutlookFolderDlg dlg(false);
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    EXPECT_FALSE(dlg.AddFolderButton()->isEnabled());
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);
}

TEST_F(FolderTreeTest, TraceLogKeepsTheWalk)
{
    {
        // The inner block ends the dialog before the trace is read. Filling the tree is enough to
        // write the lines looked for; nothing is selected or confirmed.
        COutlookFolderDlg dlg(true);
        dlg.OnInitDialog();
    }
    const std::string trace = m_store.TraceText();
    EXPECT_NE(trace.find("<Init> GetType()[MAPI]\n"), std::string::npos) << trace;
    // The count of 2 stands for the two top entries made by SetUp.
    EXPECT_NE(trace.find("<OpenContactRoot> rootFolders's GetCount() 2\n"), std::string::npos);
    EXPECT_NE(trace.find("Found Folder [Calendar]\n\tFound SubFolder [Work]\n"), std::string::npos);
    EXPECT_NE(trace.find("Expand [Personal]\n"), std::string::npos);
}

TEST_F(FolderTreeTest, Screenshots)
{
    // The pictures are compared with stored ones, so text has to be drawn in one known font;
    // without it the test is skipped, not failed.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // The font belongs to the whole application and is put back at the end, or later tests would
    // run with the changed one.
    const QFont saved = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        COutlookFolderDlg dlg(true);
        dlg.OnInitDialog();
        dlg.Tree()->setFont(vxtest::FixedFont());
        Find(dlg.Tree(), "Work")->setCheckState(0, Qt::Checked);
        // A fixed size keeps the picture independent of what the layout or the desktop would
        // choose.
        dlg.setFixedSize(320, 300);
        dlg.show();
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "folderdlg_import.png");
    }
    {
        COutlookFolderDlg dlg(false);
        dlg.OnInitDialog();
        dlg.Tree()->setFont(vxtest::FixedFont());
        dlg.Tree()->setCurrentItem(Find(dlg.Tree(), "Calendar"));
        dlg.setFixedSize(320, 300);
        dlg.show();
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "folderdlg_export.png");
    }
    {
        COutlookProgressDlg progress;
        progress.Open("Importing Calendar Data");
        progress.Step("Importing Calendar folders 1/2", 1, 2);
        progress.setFixedSize(340, 110);
        vxtest::ExpectMatchesReference(progress.grab().toImage(), "progress.png");
    }
    QApplication::setFont(saved);
}

// A typed folder name the code page cannot hold is refused at OK naming the characters; the
// dialog stays open. Japanese goes in as CP932.
TEST(NewFolderDlgTest, NameTheCodePageCannotHoldIsRefused)
{
    struct Case {
        const char* typed;    // UTF-8
        const char* refusal;  // empty when taken
        const char* stored;   // CP932
    };
    // The refusal names just the characters that do not fit: the second case has two and expects
    // both, with a space between. The third literal is split before its "2" because a hexadecimal
    // escape takes in every hex digit that follows.
    const Case cases[] = {
        {"Caf\xC3\xA9", "\xC3\xA9 cannot be stored in this file.", ""},
        {"M\xC3\xBCller \xE2\x82\xAC", "\xC3\xBC \xE2\x82\xAC cannot be stored in this file.", ""},
        {"1\xE2\x80\x93" "2", "\xE2\x80\x93 cannot be stored in this file.", ""},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80 cannot be stored in this file.", ""},
        {"\xE6\x96\xB0\xE8\xA6\x8F", "", "\x90\x56\x8B\x4B"},
    };
    for (const Case& c : cases) {
        // A new script for each case, so the count of one box below belongs to this case alone.
        CMessageBoxScript boxes;
        CNewFolderDlg dlg("New Folder");
        // Shown first, since a refusal is checked by the dialog still being visible after OK.
        dlg.show();
        FindControl<QLineEdit>(&dlg, CNewFolderDlg::IDC_NAME)->setText(QString::fromUtf8(c.typed));
        dlg.OnOK();
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, !refused) << c.typed;
        if (refused) {
            EXPECT_TRUE(dlg.isVisible());
            ASSERT_EQ(boxes.asked().size(), 1u) << c.typed;
            // The message repeats characters that CP932 cannot hold, so it has to be passed as
            // UTF-8.
            EXPECT_TRUE(boxes.asked()[0].utf8);
            EXPECT_EQ(boxes.asked()[0].text, c.refusal);
        } else {
            EXPECT_TRUE(boxes.asked().empty());
            EXPECT_EQ(dlg.GetName(), c.stored);
        }
    }
}

// A cancel is only a request: the window stays until the running work asks through Step, gets
// false and closes it.
TEST(OutlookProgressTest, CancelKeepsTheWindowAndStepReportsIt)
{
    COutlookProgressDlg progress;
    progress.Open("Importing Calendar Data");
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.Step("Importing Calendar folders 1/1", 0, 1));
    progress.reject();  // Escape or Cancel
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.Step("Importing Calendar folders 1/1", 1, 1));
    // Opening again clears the earlier cancel, so one dialog can serve several runs.
    progress.Open("again");
    EXPECT_TRUE(progress.Step("again", 0, 1));
    progress.close();
    // Closing must release the inhibitor, or it would stay held after the work is over.
    EXPECT_FALSE(progress.Inhibitor().IsHeld());
}

} // namespace
