// The main window's mail and folder commands through scripted message boxes and dialogs.
#include "MailMainFixture.h"

#include "mailwindow/ConversationWnd.h"
#include "mailwindow/DetailMailDlg.h"
#include "mailwindow/MailFilterDlgs.h"

#include "core/CodePage.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailBox.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"

#include <QtWidgets/QLineEdit>

#include <filesystem>
#include <fstream>

using namespace mailmaintest;

namespace {

namespace fs = std::filesystem;
using CmdDlgT = CMailMainDlg;

// Adds the helpers that the folder tests need: a scripted answer for the name dialog, the user's
// part of the folder tree, and the path of a folder's mail file. MailFolderTest below builds on it
// as well.
class MailCommandsTest : public MailMainTest {
protected:
    // The folder name dialog answers name (empty: Cancel).
    void AnswerFolderName(const std::string& name)
    {
        // The name is captured by value because the handler runs later, inside ExecuteCommand,
        // when this function's argument may be gone. The int cast below keeps both returns of one
        // type, which the lambda's deduced return type requires.
        m_onDialog = [name](QDialog& d) {
            auto& dlg = dynamic_cast<CFolderNameDlg&>(d);
            if (name.empty())
                return int(QDialog::Rejected);
            // Folder names are CP932 in the program and Unicode in Qt, so the name passes through
            // UTF-8. Calling accept() and returning the dialog's own result lets the dialog have
            // its say on the name.
            dlg.NameEdit()->setText(QString::fromStdString(cp932::ToUtf8(name)));
            dlg.accept();
            return dlg.result();
        };
    }
    std::vector<std::string> UserFolders(CmdDlgT& dlg) const
    {
        std::vector<std::string> out;
        // The system folders come first in the tree; starting at kFirstUserFolder leaves them out.
        for (int i = CMailFolderTree::kFirstUserFolder; i < dlg.FolderTree()->TreeGetCount(); ++i)
            out.push_back(dlg.FolderTree()->TreeGetItemText(i));
        return out;
    }
    // The tree holds names in CP932 but the files on disk are named in UTF-8, so a path built from
    // the raw name would miss the file of a Japanese folder.
    std::string FilePath(const std::string& name) const { return m_data + "/" + cp932::ToUtf8(name) + ".zml"; }
};

TEST_F(MailCommandsTest, NewShowsTheOutboxUnlessViewOnly)
{
    for (bool viewOnly : {true, false}) {
        SCOPED_TRACE(viewOnly);
        CmdDlgT& dlg = Open(viewOnly);
        // The mode stays -1 and the list null unless the handler runs, so in the view-only pass
        // these values prove that no message window opened.
        int mode = -1;
        CMailListCtrl* list = nullptr;
        m_onDialog = [&](QDialog& d) {
            auto& detail = dynamic_cast<CDetailMailDlg&>(d);
            mode = detail.GetMode();
            list = dlg.CurrentList();
            return 2;
        };
        dlg.ExecuteCommand(CmdDlgT::ID_NEW);
        EXPECT_EQ(mode, viewOnly ? -1 : 1);
        EXPECT_EQ(dlg.CurrentList(), viewOnly ? static_cast<CMailListCtrl*>(dlg.Inbox()) : dlg.Outbox());
        EXPECT_EQ(list, viewOnly ? nullptr : dlg.Outbox());
        // The next pass needs a window opened with the other viewOnly value.
        Close();
    }
}

TEST_F(MailCommandsTest, ReplyAndForwardReopenTheWindowOnTheOutbox)
{
    CmdDlgT& dlg = Open();
    AddMails(*dlg.Inbox(), {"question"});
    ListSelectItem(*dlg.Inbox(), 0, true);
    for (unsigned answer : {unsigned(CDetailMailDlg::ID_REPLY), unsigned(CDetailMailDlg::ID_FORWARD)}) {
        SCOPED_TRACE(answer);
        // The pass before ended on the Outbox, so without this the second ID_OPEN would not act on
        // the Inbox mail.
        dlg.SelectFolder("Inbox");
        std::vector<int> modes;
        std::vector<CMailListCtrl*> lists;
        m_onDialog = [&](QDialog& d) {
            auto& detail = dynamic_cast<CDetailMailDlg&>(d);
            modes.push_back(detail.GetMode());
            lists.push_back(dlg.CurrentList());
            // The first window answers Reply or Forward, the one it leads to answers 2. Exactly
            // two recorded modes then show that the chain stops there.
            return modes.size() == 1 ? int(answer) : 2;
        };
        dlg.ExecuteCommand(CmdDlgT::ID_OPEN);
        ASSERT_EQ(modes.size(), 2u);
        EXPECT_EQ(modes[0], 0);
        // Mode 0 is the opened mail, 2 a reply and 3 a forward; the test above gets 1 for a new
        // mail.
        EXPECT_EQ(modes[1], answer == CDetailMailDlg::ID_REPLY ? 2 : 3);
        EXPECT_EQ(lists[1], dlg.Outbox());
    }
}

TEST_F(MailCommandsTest, DeleteAsksByFolder)
{
    CmdDlgT& dlg = Open();
    // The cases run in this order on one window and each builds on the rows left by the one
    // before. The Inbox starts with 2 rows; No keeps 2, Yes leaves 1 and puts 1 in the trash;
    // there No keeps that 1 and Yes leaves 0. Search Results asks nothing and keeps its row.
    const struct {
        const char* folder;
        int answer;
        const char* asked;  // null: nothing asked
        int rowsLeft, trashRows;
    } cases[] = {
        {"Inbox", IDNO, "The selected data will be sent to the trash bin and\ndeleted when closing the application. Is this OK?", 2, 0},
        {"Inbox", IDYES, "The selected data will be sent to the trash bin and\ndeleted when closing the application. Is this OK?", 1, 1},
        {"Trash", IDNO, "Delete all selected data.\nIs it OK?", 1, 1},
        {"Trash", IDYES, "Delete all selected data.\nIs it OK?", 0, 0},
        {"Search Results", IDYES, nullptr, 1, 0},
    };
    AddMails(*dlg.Inbox(), {"a", "b"});
    AddMails(*dlg.SearchResults(), {"s"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + std::to_string(c.answer));
        ASSERT_TRUE(dlg.SelectFolder(c.folder));
        if (dlg.CurrentList()->GetItemCount() > 0)
            ListSelectItem(*dlg.CurrentList(), 0, true);
        // The script keeps every question asked so far, so a new one shows as a count one higher
        // than before.
        const size_t before = m_boxes->asked().size();
        m_boxes->Queue(c.answer);
        dlg.ExecuteCommand(CmdDlgT::ID_DELETE);
        if (c.asked) {
            ASSERT_EQ(m_boxes->asked().size(), before + 1);
            EXPECT_EQ(m_boxes->asked().back().text, c.asked);
        } else {
            EXPECT_EQ(m_boxes->asked().size(), before);
            // No box took the answer queued for this case, so a fresh script drops it.
            m_boxes = std::make_unique<CMessageBoxScript>();
        }
        EXPECT_EQ(dlg.CurrentList()->GetItemCount(), c.rowsLeft);
        EXPECT_EQ(dlg.Trash()->GetItemCount(), c.trashRows);
    }
}

// One create or rename: the folders and files before, the name typed, and the message or folder
// list expected after. An empty rename selects creation, so the same test body serves both
// commands.
struct FolderCase {
    const char* name;
    std::vector<std::string> existing;  // user folders before
    std::vector<std::string> strayFiles;  // files in the mail data folder without a folder
    std::string rename;  // empty: create a folder named `entered`
    std::string entered;
    const char* message;  // null: no message
    std::vector<std::string> foldersAfter;
};

// gtest finds this by argument-dependent lookup and prints the case's name in failures instead of
// the bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class MailFolderTest : public MailCommandsTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(MailFolderTest, CreateAndRename)
{
    const FolderCase& c = GetParam();
    {
        // The tree and its files are written before Open, so the window finds them as the state of
        // an earlier session.
        CMailFolderTree tree(m_data + "/MailData.ini");
        tree.Initialize();
        for (const std::string& f : c.existing) {
            tree.TreeAddItem(f);
            CMailBox box;
            // The subject carries the old folder name: after renaming Work to Job, the list must
            // still show "in Work", which proves that the mails moved along.
            box.Add(MakeMail("in " + f));
            ASSERT_TRUE(SaveMailBoxFile(box, FilePath(f)));
        }
        ASSERT_TRUE(tree.Save());
    }
    for (const std::string& f : c.strayFiles) {
        CMailBox box;
        // Saved without a TreeAddItem, so the file exists but no folder refers to it.
        box.Add(MakeMail("stray"));
        ASSERT_TRUE(SaveMailBoxFile(box, FilePath(f)));
    }
    CmdDlgT& dlg = Open();
    if (!c.rename.empty()) {
        // The rename command works on the selected folder, so the selection has to come first.
        ASSERT_TRUE(dlg.SelectFolder(c.rename));
    }
    AnswerFolderName(c.entered);
    dlg.ExecuteCommand(c.rename.empty() ? CmdDlgT::ID_CREATE_FOLDER : CmdDlgT::ID_RENAME_FOLDER);
    if (c.message) {
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        EXPECT_EQ(m_boxes->asked()[0].text, c.message);
    } else {
        EXPECT_TRUE(m_boxes->asked().empty());
    }
    EXPECT_EQ(UserFolders(dlg), c.foldersAfter);
    if (!c.message) {
        // The folder is selected and shows its mails: the renamed folder's own, none for a
        // new one even over a stray file, which is kept aside whole.
        EXPECT_EQ(dlg.FolderTree()->TreeGetSelText(), c.entered);
        EXPECT_EQ(Subjects(*dlg.CurrentList()),
                  c.rename.empty() ? std::vector<std::string>{} : std::vector<std::string>{"in " + c.rename});
        EXPECT_TRUE(fs::exists(FilePath(c.entered)));
        // A change of case alone counts as a new name: Work to WORK must leave WORK.zml and no
        // Work.zml. This relies on a file system that tells upper from lower case.
        if (!c.rename.empty() && c.rename != c.entered) {
            EXPECT_FALSE(fs::exists(FilePath(c.rename)));
        }
        // The stray mail must turn up under the .bak name with its content intact, not merely as a
        // file that exists.
        for (const std::string& f : c.strayFiles) {
            CMailBox kept;
            LoadMailBoxFile(kept, FilePath(f) + ".bak");
            ASSERT_EQ(kept.GetCount(), 1);
            EXPECT_EQ(kept.GetAt(0)->m_mail.GetSubject(), "stray");
        }
    }
    // The folder list on disk says the same.
    Close();
    // Read only after Close and into a separate tree, so the names come from the file and not from
    // the window's memory.
    CMailFolderTree reread(m_data + "/MailData.ini");
    reread.Initialize();
    std::vector<std::string> names;
    for (int i = CMailFolderTree::kFirstUserFolder; i < reread.TreeGetCount(); ++i)
        names.push_back(reread.TreeGetItemText(i));
    EXPECT_EQ(names, c.foldersAfter);
}

// These are CP932 bytes, the form in which the tree holds names. The string must stay above
// kFolderCases, which copies it during static initialization; within one source file that runs
// from top to bottom.
const std::string kJapaneseName = "\x8E\x52\x93\x63";
const char* const kSameName = "It contains folder with same name.";
const char* const kSystemName = "Unable to create folder with specified name.\nCreate it with different name.";

// The expected lists are in the tree's sorted order, not in order of creation: adding Home after
// Work gives Home, Work. Names are compared without regard to case, so WORK clashes with Work and
// ~SYS~InBox with a system folder. A folder may still take its own name in another case, as Work
// to WORK does. A refused name leaves the list as it was.
const FolderCase kFolderCases[] = {
    {"create", {"Work"}, {}, "", "Home", nullptr, {"Home", "Work"}},
    {"createJapanese", {}, {}, "", kJapaneseName, nullptr, {kJapaneseName}},
    {"sameNameOtherCase", {"Work"}, {}, "", "WORK", kSameName, {"Work"}},
    {"systemInbox", {}, {}, "", "~Sys~inbox", kSystemName, {}},
    {"systemInboxCase", {}, {}, "", "~SYS~InBox", kSystemName, {}},
    {"systemOutbox", {}, {}, "", "~sys~outbox", kSystemName, {}},
    {"strayFileKeptAside", {}, {"Old"}, "", "Old", nullptr, {"Old"}},
    {"rename", {"Work", "Zoo"}, {}, "Work", "Job", nullptr, {"Job", "Zoo"}},
    {"renameOwnNameOtherCase", {"Work"}, {}, "Work", "WORK", nullptr, {"WORK"}},
    {"renameOntoOther", {"Work", "Home"}, {}, "Work", "home", kSameName, {"Home", "Work"}},
    {"renameOverStray", {"Work"}, {"Job"}, "Work", "Job", nullptr, {"Job"}},
};
INSTANTIATE_TEST_SUITE_P(Folders, MailFolderTest, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& i) { return std::string(i.param.name); });

TEST_F(MailCommandsTest, StrayFilesAreKeptAsideUnderFreshNames)
{
    // Both the folder's file name and its first backup name are taken, so the stray file has to
    // move on to .bak1 and the older backup must survive.
    for (const char* f : {"Old.zml", "Old.zml.bak"})
        std::ofstream(m_data + "/" + f) << "mail";
    CmdDlgT& dlg = Open();
    AnswerFolderName("Old");
    dlg.ExecuteCommand(CmdDlgT::ID_CREATE_FOLDER);
    EXPECT_TRUE(fs::exists(m_data + "/Old.zml.bak"));
    EXPECT_TRUE(fs::exists(m_data + "/Old.zml.bak1"));
    // The planted file held four bytes, so a size of 0 shows that the new folder got an empty file
    // of its own.
    EXPECT_EQ(fs::file_size(m_data + "/Old.zml"), 0u);
}

TEST_F(MailCommandsTest, DeleteFolderAsksWithNoAsDefault)
{
    {
        CMailFolderTree tree(m_data + "/MailData.ini");
        tree.Initialize();
        tree.TreeAddItem("Work");
        ASSERT_TRUE(tree.Save());
        CMailBox box;
        box.Add(MakeMail("kept"));
        ASSERT_TRUE(SaveMailBoxFile(box, FilePath("Work")));
    }
    CmdDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder("Work"));
    // No has to come first: it must leave the folder, its file and the selection in place for the
    // Yes pass to work on.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        m_boxes->Queue(answer);
        dlg.ExecuteCommand(CmdDlgT::ID_DELETE_FOLDER);
        const CMessageBoxScript::Asked& asked = m_boxes->asked().back();
        EXPECT_EQ(asked.text, "Delete 'Work' folder and send mail data in it to trash Bin.  Is this OK?");
        // The mask 0xF00 cuts the default-button bits out of the message box type. The second
        // button of a Yes/No box is No, so pressing Enter deletes nothing.
        EXPECT_EQ(asked.type & 0xF00, unsigned(MB_DEFBUTTON2));
        EXPECT_EQ(UserFolders(dlg).size(), answer == IDNO ? 1u : 0u);
        EXPECT_EQ(fs::exists(FilePath("Work")), answer == IDNO);
        // After Yes the folder's file is gone, and its mail must be in the trash list rather than
        // lost.
        EXPECT_EQ(Subjects(*dlg.Trash()), answer == IDNO ? std::vector<std::string>{} : std::vector<std::string>{"kept"});
    }
}

TEST_F(MailCommandsTest, DropOnTrashAsksAndNoChangesNothing)
{
    CmdDlgT& dlg = Open();
    AddMails(*dlg.Inbox(), {"a", "b"});
    ListSelectItem(*dlg.Inbox(), 1, true);
    const int trash = dlg.FolderTree()->TreeFindItem("Trash");
    m_boxes->Queue(IDNO);
    dlg.OnDropMailData(trash);
    ASSERT_EQ(m_boxes->asked().size(), 1u);
    EXPECT_EQ(m_boxes->asked()[0].text, "Data sent to Trash Bin will be deleted when closing the application.\nIs it OK?");
    EXPECT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dlg.Trash()->GetItemCount(), 0);
    m_boxes->Queue(IDYES);
    // The row is not selected again, so this also checks that a refused drop keeps the selection:
    // "b" moves and "a" stays.
    dlg.OnDropMailData(trash);
    EXPECT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Subjects(*dlg.Trash()), (std::vector<std::string>{"b"}));
}

TEST_F(MailCommandsTest, FindSkipsTrashAndReplacesEarlierResults)
{
    {
        CMailFolderTree tree(m_data + "/MailData.ini");
        tree.Initialize();
        tree.TreeAddItem("Work");
        ASSERT_TRUE(tree.Save());
        CMailBox box;
        // This folder is never selected in the test, so its mail must be found without the user
        // having shown the folder.
        box.Add(MakeMail("work needle", "has needle"));
        ASSERT_TRUE(SaveMailBoxFile(box, FilePath("Work")));
    }
    CmdDlgT& dlg = Open();
    dlg.Inbox()->AddRecord(0, MakeMail("inbox needle", "a needle"));
    // The word "nothing" stands only in this body and in no subject, so the second search can
    // match it only through the body.
    dlg.Inbox()->AddRecord(1, MakeMail("inbox other", "nothing"));
    dlg.Outbox()->AddRecord(0, MakeMail("outbox needle", "needle here", CMailTime(2004, 1, 1, 0, 0, 0), "", false));
    dlg.Trash()->AddRecord(0, MakeMail("trash needle", "needle too"));
    auto findText = [&](const char* what) {
        m_onDialog = [what](QDialog& d) {
            auto& find = dynamic_cast<CFindMailDlg&>(d);
            find.m_bWhereBody = true;
            find.m_strWhat = what;
            return int(QDialog::Accepted);
        };
        dlg.ExecuteCommand(CmdDlgT::ID_FIND);
    };
    findText("needle");
    EXPECT_EQ(dlg.CurrentList(), dlg.SearchResults());
    EXPECT_EQ(dlg.FolderTree()->TreeGetSelText(), "Search Results");
    // Tree order: Inbox, Outbox, then the user folders.
    EXPECT_EQ(Subjects(*dlg.SearchResults()), (std::vector<std::string>{"inbox needle", "outbox needle", "work needle"}));
    findText("nothing");
    // The three earlier hits must be gone; results that piled up would give four rows.
    EXPECT_EQ(Subjects(*dlg.SearchResults()), (std::vector<std::string>{"inbox other"}));
    // The folders keep their mails.
    EXPECT_EQ(dlg.Inbox()->GetItemCount(), 2);
    EXPECT_EQ(dlg.Trash()->GetItemCount(), 1);
}

TEST_F(MailCommandsTest, ViewAllShowsTheCorrespondenceByDate)
{
    CmdDlgT& dlg = Open();
    // The dates cross the folders on purpose. Order of adding would give 3, 1, 2 and folder after
    // folder 1, 3, 2; only sorting by date across both gives 1, 2, 3.
    dlg.Inbox()->AddRecord(0, MakeMail("late", "3", CMailTime(2030, 3, 1, 0, 0, 0)));
    dlg.Inbox()->AddRecord(0, MakeMail("early", "1", CMailTime(2030, 1, 1, 0, 0, 0)));
    dlg.Outbox()->AddRecord(0, MakeMail("middle", "2", CMailTime(2030, 2, 1, 0, 0, 0), "", false));
    std::vector<std::string> bodies;
    m_onDialog = [&](QDialog& d) {
        // One command opens two dialogs in turn and both reach this handler. The pointer cast
        // gives null for the second, which then falls through to the reference cast; that one
        // throws if another kind of dialog appears.
        if (auto* list = dynamic_cast<CLoveLoveDlg*>(&d)) {
            list->m_nSpan = 0;
            list->m_strAddress = "FROM@x.jp";
            return int(QDialog::Accepted);
        }
        auto& all = dynamic_cast<CAllMailsDlg&>(d);
        // The bubbles are read here, inside the handler, while the dialog that owns the
        // conversation is still open.
        for (int i = 0; i < all.Conversation()->BubbleCount(); ++i)
            bodies.push_back(all.Conversation()->Bubble(i)->GetWindowText());
        return int(QDialog::Rejected);
    };
    dlg.ExecuteCommand(CmdDlgT::ID_VIEW_ALL);
    EXPECT_EQ(bodies, (std::vector<std::string>{"1", "2", "3"}));
}

} // namespace
