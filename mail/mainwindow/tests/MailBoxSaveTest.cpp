// What a command changes in the mail folders is on disk when the command ends, with the window
// still open, and a process killed between two commands keeps what they did.
#include "MailMainFixture.h"

#include "mailwindow/DetailMailDlg.h"
#include "mailwindow/MailFilterDlgs.h"

#include "mailwindow/AddressComboBox.h"

#include "ui/DragDrop.h"
#include "vxext/SpecCharEdit.h"
#include "vxtest/FullDisk.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtWidgets/QLineEdit>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace mailmaintest;

namespace {

namespace fs = std::filesystem;
using SaveDlg = CMailMainDlg;

const std::string kWork = "Work";
const std::string kJapanese = cp932::FromUtf8("仕事");       // a user folder with a Japanese name
const std::string kNewFolder = cp932::FromUtf8("保存済み");  // made by the commands

// The store every case starts from: Inbox a, b; Outbox o; user folders Work (w) and 仕事 (j).
void WriteStartingStore(const std::string& data)
{
    CMailFolderTree tree(data + "/MailData.ini");
    tree.Initialize();
    tree.TreeAddItem(kWork);
    tree.TreeAddItem(kJapanese);
    ASSERT_TRUE(tree.Save());
    const std::pair<std::string, std::vector<const char*>> files[] = {
        {kInboxFileName, {"a", "b"}},
        {kOutboxFileName, {"o"}},
        {kWork + ".zml", {"w"}},
        {cp932::ToUtf8(kJapanese) + ".zml", {"j"}},
    };
    for (const auto& [file, subjects] : files) {
        CMailBox box;
        for (const char* s : subjects)
            box.Add(MakeMail(s, std::string("body of ") + s));
        ASSERT_TRUE(SaveMailBoxFile(box, data + "/" + file));
    }
}

// Selects the folder and the one row holding subject.
void SelectMail(SaveDlg& dlg, const std::string& folder, const std::string& subject)
{
    ASSERT_TRUE(dlg.SelectFolder(folder));
    CMailListCtrl& list = *dlg.CurrentList();
    list.SelectAll(false);
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetRecord(r)->m_mail.GetSubject() == subject)
            ListSelectItem(list, r, true);
    ASSERT_EQ(list.GetSelectedItems().size(), 1u) << subject;
}

// Answers the message window of New: a mail to x@example.jp with subject, saved and closed.
// What the disk held while the window was still open goes to *whileOpen.
std::function<int(QDialog&)> SaveNewMail(const std::string& subject, const std::string& data, FolderContents* whileOpen)
{
    return [subject, data, whileOpen](QDialog& d) {
        auto& detail = dynamic_cast<CDetailMailDlg&>(d);
        detail.AddressCombo(0)->SetWindowText("x@example.jp");
        detail.Subject()->SetWindowText(subject);
        detail.Body()->SetWindowText("typed body");
        EXPECT_TRUE(detail.ExecuteCommand(CDetailMailDlg::ID_SAVE_CLOSE));
        if (whileOpen)
            *whileOpen = BoxesOnDisk(data);
        return detail.result();
    };
}

std::function<int(QDialog&)> FolderName(const std::string& name)
{
    return [name](QDialog& d) {
        auto& dlg = dynamic_cast<CFolderNameDlg&>(d);
        dlg.NameEdit()->setText(QString::fromStdString(cp932::ToUtf8(name)));
        dlg.accept();
        return dlg.result();
    };
}

int TreeIndex(SaveDlg& dlg, const std::string& name) { return dlg.FolderTree()->TreeFindItem(name); }

// An e-mail file in folder as a desktop drag carries it.
std::unique_ptr<QMimeData> EmailDrag(const std::string& folder, const std::string& subject)
{
    const std::string path = folder + "/" + subject + ".eml";
    EXPECT_TRUE(MakeMail(subject)->WriteMime(path));
    auto mime = std::make_unique<QMimeData>();
    VxSetDropFiles(*mime, {path});
    return mime;
}

class MailBoxSaveTest : public MailMainTest {
protected:
    void SetUp() override
    {
        MailMainTest::SetUp();
        WriteStartingStore(m_data);
    }
};

// What a case's commands reach of the test.
struct SaveEnv {
    std::function<int(QDialog&)>& onDialog;
    CMessageBoxScript& boxes;
    std::string data, root;
};

struct SaveCase {
    const char* name;
    std::function<void(SaveEnv&, SaveDlg&)> run;
    // Folders whose subjects on disk the case names (others are checked against the window).
    std::map<std::string, std::vector<std::string>> onDisk;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class MailBoxSaveCommandTest : public MailBoxSaveTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(MailBoxSaveCommandTest, TheBoxesOnDiskAreWhatTheWindowShows)
{
    const SaveCase& c = GetParam();
    SaveDlg& dlg = Open();
    SaveEnv env{m_onDialog, *m_boxes, m_data, m_root};
    c.run(env, dlg);
    // The window stays open: a fresh store reads what it shows.
    ExpectWindowOnDisk(dlg, m_data);
    const FolderContents disk = BoxesOnDisk(m_data);
    for (const auto& [folder, subjects] : c.onDisk)
        EXPECT_EQ(SubjectsOnDisk(disk, folder), subjects) << cp932::ToUtf8(folder);
}

using Fix = SaveEnv;

const SaveCase kSaveCases[] = {
    {"SaveAndCloseOfANewMail",
     [](Fix& f, SaveDlg& dlg) {
         FolderContents whileOpen;
         f.onDialog = SaveNewMail("new", f.data, &whileOpen);
         dlg.ExecuteCommand(SaveDlg::ID_NEW);
         EXPECT_EQ(SubjectsOnDisk(whileOpen, "Outbox"), (std::vector<std::string>{"new", "o"}))
             << "saved by the message window itself";
     },
     {{"Outbox", {"new", "o"}}}},
    {"DragToAFolderNotShown",
     [](Fix& f, SaveDlg& dlg) {
         SelectMail(dlg, "Inbox", "a");
         dlg.OnDropMailData(TreeIndex(dlg, kJapanese));
     },
     {{"Inbox", {"b"}}, {kJapanese, {"a", "j"}}}},
    {"DragFromAUserFolderToTheInbox",
     [](Fix& f, SaveDlg& dlg) {
         SelectMail(dlg, kWork, "w");
         dlg.OnDropMailData(TreeIndex(dlg, "Inbox"));
     },
     {{"Inbox", {"a", "b", "w"}}, {kWork, {}}}},
    {"DragToTheOutbox",
     [](Fix& f, SaveDlg& dlg) {
         SelectMail(dlg, "Inbox", "b");
         dlg.OnDropMailData(TreeIndex(dlg, "Outbox"));
     },
     {{"Inbox", {"a"}}, {"Outbox", {"b", "o"}}}},
    {"DragToTrash",
     [](Fix& f, SaveDlg& dlg) {
         SelectMail(dlg, kJapanese, "j");
         f.boxes.Queue(IDYES);
         dlg.OnDropMailData(TreeIndex(dlg, "Trash"));
     },
     {{kJapanese, {}}}},
    {"DeleteToTrash",
     [](Fix& f, SaveDlg& dlg) {
         SelectMail(dlg, "Inbox", "a");
         f.boxes.Queue(IDYES);
         dlg.ExecuteCommand(SaveDlg::ID_DELETE);
     },
     {{"Inbox", {"b"}}}},
    {"DuplicateCopiesAMail",
     [](Fix&, SaveDlg& dlg) {
         SelectMail(dlg, "Outbox", "o");
         dlg.ExecuteCommand(SaveDlg::ID_DUPLICATE);
     },
     {{"Outbox", {"o", "o"}}}},
    {"EmailFileDroppedOnAFolder",
     [](Fix& f, SaveDlg& dlg) {
         dlg.FolderTree()->GetDroppedMails().Add(MakeMail("dropped"));
         dlg.OnDropEmlData(TreeIndex(dlg, "Outbox"));
     },
     {{"Outbox", {"dropped", "o"}}}},
    {"EmailFileDroppedOnTheList",
     [](Fix& f, SaveDlg& dlg) {
         ASSERT_TRUE(dlg.SelectFolder("Inbox"));
         const std::unique_ptr<QMimeData> mime = EmailDrag(f.root, "eml");
         CMailListCtrl* list = dlg.Inbox();
         const QPointF at(list->viewport()->rect().center());
         QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(list->viewport(), &enter);
         QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(list->viewport(), &drop);
         ASSERT_EQ(list->GetItemCount(), 3);
     },
     {{"Inbox", {"a", "b", "eml"}}}},
    {"CreateFolder",
     [](Fix& f, SaveDlg& dlg) {
         f.onDialog = FolderName(kNewFolder);
         dlg.ExecuteCommand(SaveDlg::ID_CREATE_FOLDER);
     },
     {{kNewFolder, {}}}},
    {"RenameFolder",
     [](Fix& f, SaveDlg& dlg) {
         ASSERT_TRUE(dlg.SelectFolder(kWork));
         f.onDialog = FolderName(kNewFolder);
         dlg.ExecuteCommand(SaveDlg::ID_RENAME_FOLDER);
     },
     {{kNewFolder, {"w"}}}},
    {"DeleteFolder",
     [](Fix& f, SaveDlg& dlg) {
         ASSERT_TRUE(dlg.SelectFolder(kJapanese));
         f.boxes.Queue(IDYES);
         dlg.ExecuteCommand(SaveDlg::ID_DELETE_FOLDER);
     },
     {{"Inbox", {"a", "b"}}}},
};

INSTANTIATE_TEST_SUITE_P(Commands, MailBoxSaveCommandTest, testing::ValuesIn(kSaveCases),
                         [](const testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.name); });

class FullDiskMailSave : public MailBoxSaveTest, public testing::WithParamInterface<vxtest::FullDisk::Kind> {};

// A move on a full disk: the message names the folder, its file and the system's reason; every
// file stays as it was and no temporary file is left.
TEST_P(FullDiskMailSave, AMoveNamesTheFileAndTheReasonAndKeepsTheFiles)
{
    vxtest::FullDisk disk(GetParam());
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    for (const auto& e : fs::directory_iterator(m_data))
        fs::copy(e.path(), disk.Path(e.path().filename().string()), fs::copy_options::recursive);
    m_data = disk.Folder();
    SaveDlg& dlg = Open();
    const FolderContents before = BoxesOnDisk(m_data);
    const std::vector<std::string> names = disk.Names();
    ASSERT_TRUE(disk.MakeFull());

    SelectMail(dlg, "Inbox", "a");
    dlg.OnDropMailData(TreeIndex(dlg, kJapanese));
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(m_boxes->Texts()[0], "Unable to save the mail folder '" + cp932::ToUtf8(kJapanese) + "'.\n" +
                                       m_data + "/" + cp932::ToUtf8(kJapanese) + ".zml" +
                                       ": No space left on device");
    EXPECT_EQ(BoxesOnDisk(m_data), before);
    EXPECT_EQ(disk.Names(), names);
    m_dlg.reset();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDiskMailSave, testing::Values(vxtest::FullDisk::kSeam, vxtest::FullDisk::kTmpfs),
                         [](const auto& info) { return std::string(vxtest::KindName(info.param)); });

// A folder whose file cannot be written keeps the mails moved into it in their source, in the
// window and on disk, after a message naming the folder, the file and the reason.
TEST_F(MailBoxSaveTest, AMoveIntoAFileThatCannotBeWrittenLeavesTheSourceOnDisk)
{
    SaveDlg& dlg = Open();
    // A folder where a target's file goes: the atomic save cannot replace it. The file is
    // kept aside meanwhile.
    auto block = [this](const std::string& file) {
        fs::rename(m_data + "/" + file, m_root + "/" + file);
        fs::create_directories(m_data + "/" + file + "/inside");
    };
    auto unblock = [this](const std::string& file) {
        fs::remove_all(m_data + "/" + file);
        fs::rename(m_root + "/" + file, m_data + "/" + file);
    };
    const struct {
        std::string target, file, subject;
        std::vector<std::string> inboxOnDisk;  // after the failed move
    } cases[] = {
        {"Outbox", kOutboxFileName, "a", {"a", "b"}},
        {kJapanese, cp932::ToUtf8(kJapanese) + ".zml", "b", {"b"}},  // a folder not shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cp932::ToUtf8(c.target));
        block(c.file);
        SelectMail(dlg, "Inbox", c.subject);
        dlg.OnDropMailData(TreeIndex(dlg, c.target));
        ASSERT_EQ(m_boxes->Texts().size(), 1u);
        EXPECT_EQ(m_boxes->Texts()[0], "Unable to save the mail folder '" + cp932::ToUtf8(c.target) + "'.\n" +
                                          m_data + "/" + c.file + ": Is a directory");
        m_boxes = std::make_unique<CMessageBoxScript>();
        EXPECT_EQ(SubjectsOnDisk(BoxesOnDisk(m_data), "Inbox"), c.inboxOnDisk);
        unblock(c.file);
        // Once the file can be written, the next command saves what the window shows.
        dlg.ExecuteCommand(SaveDlg::ID_ADJUST_COLUMNS);
        EXPECT_TRUE(m_boxes->Texts().empty());
        ExpectWindowOnDisk(dlg, m_data);
    }
    // The folder not shown took nothing: the mail is still in the Inbox, and moves now.
    EXPECT_EQ(Subjects(*dlg.Inbox()), std::vector<std::string>{"b"});
    SelectMail(dlg, "Inbox", "b");
    dlg.OnDropMailData(TreeIndex(dlg, kJapanese));
    const FolderContents disk = BoxesOnDisk(m_data);
    EXPECT_EQ(SubjectsOnDisk(disk, "Inbox"), std::vector<std::string>{});
    EXPECT_EQ(SubjectsOnDisk(disk, "Outbox"), (std::vector<std::string>{"a", "o"}));
    EXPECT_EQ(SubjectsOnDisk(disk, kJapanese), (std::vector<std::string>{"b", "j"}));
}

// Run by the test below in a child process: the commands of a user's session, a line in the
// marks file after each, then waiting to be killed.
TEST(MailBoxKillProbe, RunsCommandsUntilKilled)
{
    const char* data = std::getenv("VX_MAIL_KILL_DATA");
    const char* marks = std::getenv("VX_MAIL_KILL_MARKS");
    if (!data || !marks)
        GTEST_SKIP() << "run by MailBoxSaveTest.AKillBetweenCommandsKeepsWhatTheyDid";
    mailwindow::AddMailMainStrings(CStringTable::Current());
    CMessageBoxScript boxes;
    std::function<int(QDialog&)> onDialog;
    SaveDlg::SetDialogRunner([&onDialog](QDialog& d) { return onDialog ? onDialog(d) : int(QDialog::Rejected); });
    SaveDlg::SetPhoneSettingRunner([](int*, QWidget*) { return 0; });
    SaveDlg dlg(CProfile(SaveDlg::kProfileName), data);
    dlg.show();
    QApplication::processEvents();
    std::ofstream out(marks);
    auto mark = [&out](const char* step) { out << step << std::endl; };

    onDialog = SaveNewMail("kept", data, nullptr);
    dlg.ExecuteCommand(SaveDlg::ID_NEW);
    mark("new mail");
    onDialog = FolderName(kNewFolder);
    dlg.ExecuteCommand(SaveDlg::ID_CREATE_FOLDER);
    mark("folder");
    SelectMail(dlg, "Outbox", "kept");
    dlg.OnDropMailData(dlg.FolderTree()->TreeFindItem(kNewFolder));
    mark("dragged");
    SelectMail(dlg, "Inbox", "a");
    dlg.OnDropMailData(dlg.FolderTree()->TreeFindItem("Outbox"));
    mark("done");
    for (;;) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST_F(MailBoxSaveTest, AKillBetweenCommandsKeepsWhatTheyDid)
{
    const std::string marks = m_root + "/marks.txt";
    setenv("VX_MAIL_KILL_DATA", m_data.c_str(), 1);
    setenv("VX_MAIL_KILL_MARKS", marks.c_str(), 1);
    // The child runs exactly the probe, whichever shard of the program this run is.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=MailBoxKillProbe.RunsCommandsUntilKilled";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
    unsetenv("VX_MAIL_KILL_DATA");
    unsetenv("VX_MAIL_KILL_MARKS");
    ASSERT_EQ(spawned, 0);

    // Killed once the last command has ended, the window still open.
    bool done = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !done && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(marks);
        for (std::string line; std::getline(in, line);)
            done = done || line == "done";
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            break;
        }
    }
    ASSERT_NE(pid, 0) << "the child ended by itself";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(done) << "the child did not finish its commands";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const FolderContents disk = BoxesOnDisk(m_data);
    EXPECT_EQ(SubjectsOnDisk(disk, kNewFolder), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(SubjectsOnDisk(disk, "Outbox"), (std::vector<std::string>{"a", "o"}));
    EXPECT_EQ(SubjectsOnDisk(disk, "Inbox"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(SubjectsOnDisk(disk, kWork), (std::vector<std::string>{"w"}));
}

} // namespace
