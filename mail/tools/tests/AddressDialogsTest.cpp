/*
 * Drives the address book dialogs through their buttons, commands and list, and checks the
 * resulting entries, message boxes and dialog results. Modal windows are replaced by scripts that
 * have to be in place before the step that opens the window: queued answers for message boxes, a
 * function for the entry sheet, a chosen path for the file dialog. The book dialog edits a working
 * copy of the book it is given, so several tests look at both the copy and the caller's book.
 * Tables of cases cover the vCard commands, the entry sheet and the choice of recipients. Entry
 * fields are compared as CP932 bytes, while widgets and file names take Unicode.
 */
#include "mailtools/AddressBook.h"
#include "mailtools/AddressDialogs.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"
#include "vxext/MyFileDialog.h"
#include "vxtest/DataDir.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Message texts are compared literally below, so this has to run before a dialog shows them. Many
// tests in one process call it, so adding the same strings again must do no harm.
void UseAddressStrings()
{
    mailtools::AddAddressDialogStrings(CStringTable::Current());
}

// "Yamada" in CP932 kanji, a non-ASCII row in every table.
const std::string kYamada = "\x8E\x52\x93\x63";

// Each row is name, telephone and e-mail. The fourth argument, which the vCard export writes as
// MEMO, stays empty.
CAddressBook Book(std::initializer_list<std::array<std::string, 3>> rows)
{
    CAddressBook book;
    for (const auto& r : rows)
        book.AddNew(r[0], r[1], r[2], "");
    return book;
}

// Replaces the entry sheet for one test: edit is applied and answer returned.
struct SheetScript {
    // Static, so the runner lambda can reach it without a capture. That allows one script at a
    // time: a second one created inside the first would replace this function, and ending it would
    // not bring the first function back.
    static inline std::function<int(CAddressEntry*)> run;
    CAddressBookDlg::SheetRunner old;
    explicit SheetScript(std::function<int(CAddressEntry*)> f)
    {
        // Set before the runner is installed, so the runner finds a function to call from the
        // start.
        run = std::move(f);
        old = CAddressBookDlg::SetSheetRunner([](CAddressEntry* e, QWidget*) { return run(e); });
    }
    // Puts the previous runner back even when a failed ASSERT leaves the test early. The function
    // in run stays, but the restored runner decides whether it is still called.
    ~SheetScript() { CAddressBookDlg::SetSheetRunner(old); }
};

// Reads a column from top to bottom in the order shown, so comparing the result checks the sort
// order as well as the contents.
QStringList Column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Deleting changes the working copy alone: it drops to 1 entry while the caller's book keeps 2,
// whatever the answer to the question is.
TEST(AddressBookDlg, CancelAfterDeleteAsksAndNoKeepsTheCallersBook)
{
    UseAddressStrings();
    const CAddressBook book = Book({{"Ann", "1", "a@x.jp"}, {kYamada, "2", "y@x.jp"}});
    // Both answers start from a fresh dialog on the same book. The second pass would fail at once
    // if the first had changed that book.
    for (int answer : {IDNO, IDYES}) {
        CMessageBoxScript boxes;
        // Queued ahead of time because the question is asked inside reject(), which does not
        // return until it has an answer.
        boxes.Queue(answer);
        CAddressBookDlg dlg(book, nullptr);
        SelectListItem(dlg.List(), 0);
        FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_DELETE)->click();
        EXPECT_EQ(dlg.GetWorkingCopy().GetCount(), 1);
        EXPECT_EQ(book.GetCount(), 2);
        dlg.reject();
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], "Address Book has been changed.\nSave and close?");
        // Yes turns the cancel into Accepted, so a caller that tests the result sees a saved edit.
        // No leaves it Rejected.
        EXPECT_EQ(dlg.result(), answer == IDYES ? QDialog::Accepted : QDialog::Rejected);
    }
    // Without changes Cancel asks nothing.
    CMessageBoxScript boxes;
    CAddressBookDlg dlg(book, nullptr);
    dlg.reject();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// With no row to act on, both buttons must return before the sheet opens. The script answers IDOK
// and counts its calls, so a sheet opened by mistake shows up in the counter.
TEST(AddressBookDlg, EmptyBookEditAndDeleteDoNothing)
{
    UseAddressStrings();
    CMessageBoxScript boxes;
    int sheets = 0;
    SheetScript sheet([&](CAddressEntry*) { ++sheets; return IDOK; });
    CAddressBookDlg dlg(CAddressBook{}, nullptr);
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 0);
    FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_EDIT)->click();
    FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_DELETE)->click();
    EXPECT_EQ(sheets, 0);
    EXPECT_FALSE(dlg.IsChanged());
}

TEST(AddressBookDlg, HeaderSortsBothWaysAndTheKeySurvivesReopening)
{
    UseAddressStrings();
    // Declared before the profile and the dialogs, so the folder is removed after they are gone.
    // The ini file starts out missing, which means no stored sort key.
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("mail.ini")).toStdString());
    const CAddressBook book = Book({{"Bob", "3", ""}, {"Ann", "1", ""}, {"Cid", "2", ""}});
    {
        CAddressBookDlg dlg(book, &profile);
        // Without a stored key the list opens sorted by name, although the book holds Bob, Ann,
        // Cid.
        EXPECT_EQ(Column(dlg.List(), 0), (QStringList{"Ann", "Bob", "Cid"}));
        // Sorting keeps the selected entry; a refill keeps the row position.
        SelectListItem(dlg.List(), 0);
        // The first click on another column sorts it upwards, the second turns it round: 1, 2, 3
        // becomes 3, 2, 1. Ann has telephone 1 and so moves from row 0 to row 2, still selected.
        dlg.List()->OnHeaderClick(1);
        dlg.List()->OnHeaderClick(1);
        EXPECT_EQ(Column(dlg.List(), 1), (QStringList{"3", "2", "1"}));
        ASSERT_EQ(dlg.List()->selectedItems().size(), 1);
        EXPECT_EQ(dlg.List()->selectedItems().front()->text(0), "Ann");
        // Telephones sort as text, so 15 falls between 2 and 1 and the order becomes 3, 2, 15, 1.
        // Row 2, where Ann was, now holds Dan. A numeric sort would put 15 first and leave Cid in
        // row 2.
        dlg.GetWorkingCopy().AddNew("Dan", "15", "", "");
        // The entry was added behind the list's back, so the list has to be refilled to show it.
        dlg.FillList();
        ASSERT_EQ(dlg.List()->selectedItems().size(), 1);
        EXPECT_EQ(dlg.List()->selectedItems().front()->text(0), "Dan");
        // Coming from column 1, the first click sorts the names upwards and the second downwards.
        // The key for column 0 downwards is -1.
        dlg.List()->OnHeaderClick(0);
        dlg.List()->OnHeaderClick(0);
        EXPECT_EQ(dlg.List()->GetSortKey(), -1);
        EXPECT_EQ(Column(dlg.List(), 0), (QStringList{"Dan", "Cid", "Bob", "Ann"}));
    }
    // The first dialog is destroyed by now, so the key can only have come through the profile. Dan
    // is missing because he was added to that dialog's working copy, not to the book.
    CAddressBookDlg again(book, &profile);
    EXPECT_EQ(again.List()->GetSortKey(), -1);
    EXPECT_EQ(Column(again.List(), 0), (QStringList{"Cid", "Bob", "Ann"}));
}

TEST(AddressBookDlg, DuplicateAddIsDroppedSilentlyButEditingIntoOneIsAccepted)
{
    UseAddressStrings();
    CMessageBoxScript boxes;
    CAddressBookDlg dlg(Book({{"Ann", "1", "a@x.jp"}, {"Bob", "2", "b@x.jp"}}), nullptr);
    {
        // Sets name and telephone but no e-mail. That is enough for the entry to count as a
        // duplicate of Ann, whose e-mail is filled in.
        SheetScript sheet([](CAddressEntry* e) {
            e->SetName("Ann");
            e->SetTel("1");
            return IDOK;
        });
        // Null asks for a new entry. The sheet returns IDOK, yet the result is false because the
        // duplicate is dropped, and the changed flag stays off.
        EXPECT_FALSE(dlg.EditAddress(nullptr));
        EXPECT_EQ(dlg.GetWorkingCopy().GetCount(), 2);
        EXPECT_FALSE(dlg.IsChanged());
        // Bob edited into Ann/1.
        SelectListItem(dlg.List(), 1);
        // Runs the same script on an existing entry. Editing does not apply the duplicate rule, so
        // the list ends up with two rows named Ann.
        FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_EDIT)->click();
        EXPECT_TRUE(dlg.IsChanged());
        EXPECT_EQ(Column(dlg.List(), 0), (QStringList{"Ann", "Ann"}));
    }
    {
        // A new entry from a mail address keeps it as the telephone, flag 1.
        SheetScript sheet([](CAddressEntry* e) {
            e->SetName(kYamada);
            return IDOK;
        });
        // The script sets the name alone, so the telephone checked below must have been filled in
        // before the sheet opened. The new entry follows the two existing ones, at index 2.
        EXPECT_TRUE(dlg.AddAddress("new@x.jp"));
        const CAddressEntry* added = dlg.GetWorkingCopy().GetAt(2);
        EXPECT_EQ(added->GetTel(), "new@x.jp");
        EXPECT_EQ(added->GetFlag(), 1);
        EXPECT_EQ(added->GetMaxRecvChars(), -1);
    }
    {
        // Cancelling the sheet makes AddAddress return false, and the count stays at the 3 reached
        // above.
        SheetScript sheet([](CAddressEntry*) { return IDCANCEL; });
        EXPECT_FALSE(dlg.AddAddress("other@x.jp"));
        EXPECT_EQ(dlg.GetWorkingCopy().GetCount(), 3);
    }
    // None of the steps above may show a box. This is the silent part of the dropped duplicate.
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(AddressBookDlg, ExchangeFailuresShowTheirMessages)
{
    UseAddressStrings();
    // A data folder without an Outlook store whose desktop address book is a plain file.
    std::string tmpl = (std::filesystem::path(::testing::TempDir()) / "vx_addr_dlg_data_XXXXXX").string();
    // mkdtemp writes the real name over the X characters, so it needs a writable buffer, and tmpl
    // holds the finished path afterwards.
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    const std::filesystem::path data = tmpl;
    std::filesystem::create_directories(data / "Velantrix");
    std::ofstream(data / "Velantrix" / "AddressBook") << "not a folder";
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Puts the variable back on every way out of the test, including a failed ASSERT. It keeps
    // unset apart from empty: an unset variable is removed again, not set to an empty string.
    // Being declared before the dialog, it also outlives it.
    struct RestoreData {
        bool had;
        std::string value;
        ~RestoreData() { had ? setenv("XDG_DATA_HOME", value.c_str(), 1) : unsetenv("XDG_DATA_HOME"); }
    } restore{oldData != nullptr, savedData};
    // The book has an entry because the two export commands are enabled for a filled list only.
    CAddressBookDlg dlg(Book({{"Ann", "1", ""}}), nullptr);
    struct Case {
        unsigned command;
        std::vector<std::string> texts;
    };
    // Imports ask first and then report the failure, so they expect two boxes. Exports start
    // without a question and expect one.
    const Case cases[] = {
        {32827, {"Import data from Outlook Express address book.\nIs this OK?", "Unable to import data from Outlook Express."}},
        {32826, {"Import data from Outlook address folder.\nIs this OK?", "Unable to import data from Outlook."}},
        {32809, {"Unable to write data to Outlook Express."}},
        {32808, {"Unable to write data to Outlook."}},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        boxes.Queue(IDYES);
        // Goes through the dialog's own action instead of sending the command, which also checks
        // that exactly one action carries the number.
        const auto actions = FindActions(&dlg, int(c.command));
        ASSERT_EQ(actions.size(), 1u) << c.command;
        actions.front()->trigger();
        EXPECT_EQ(boxes.Texts(), c.texts) << c.command;
    }
    // The flag covers all four commands together: a failed import must not mark the book as
    // changed.
    EXPECT_FALSE(dlg.IsChanged());
}

// Answers the file dialogs of one test: the path to choose (none: Cancel); keeps what was asked.
class VCardFileScript : public IFileDialogScript {
public:
    // Installs itself on construction and remembers the script it replaces. With path left unset,
    // the file dialog is answered as cancelled.
    VCardFileScript() : m_old(IFileDialogScript::Install(this)) {}
    ~VCardFileScript() override { IFileDialogScript::Install(m_old); }
    std::optional<std::string> Answer(const CMyFileDialog::Request& request) override
    {
        // Recorded whatever the answer is, so a cancelled dialog can still be checked for its
        // title, filter and flags.
        asked.push_back(request);
        return path;
    }
    std::optional<std::string> path;
    std::vector<CMyFileDialog::Request> asked;

private:
    // Kept to be put back, not owned.
    IFileDialogScript* m_old;
};

// Names in CP932: Yamada Taro, Suzuki Hanako; the file name "adoresu" (katakana) in UTF-8.
const std::string kYamadaTaro = "\x8E\x52\x93\x63\x91\xBE\x98\x59";
const std::string kSuzukiHanako = "\x97\xE9\x96\xD8\x89\xD4\x8E\x71";
// File names are UTF-8 here while entry fields are CP932, so Japanese text appears in two
// encodings. Mixing them up would break either the path or the stored name.
const std::string kAdoresuUtf8 = "\xE3\x82\xA2\xE3\x83\x89\xE3\x83\xAC\xE3\x82\xB9";

// Several cards as another program writes them: N with its parts, FN only, e-mail only, and a
// card with neither name nor e-mail, which adds nothing.
const std::string kSeveralCards =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=SHIFT_JIS:" + kYamadaTaro + ";;;\r\nFN;CHARSET=SHIFT_JIS:x\r\n"
    "TEL;TYPE=HOME:090-1111-2222\r\nEMAIL;PREF;INTERNET:taro@example.jp\r\nEND:VCARD\r\n\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:" + kSuzukiHanako + "\r\nTEL:03-1234-5678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\nEMAIL:solo@example.jp\nEND:VCARD\n"
    "BEGIN:VCARD\r\nTEL:111\r\nMEMO:no name\r\nEND:VCARD\r\n";

// One row of the vCard table: the inputs first, then what must be seen afterwards. Since the book
// starts with Ann alone, entries lists her first, followed by whatever the import added.
struct VCardCommandCase {
    const char* name;
    unsigned command;          // 32828 import, 32810 export
    int answer;                // to 15022 (import only)
    const char* file;          // what the file dialog picks, under the test's folder; null: Cancel
    std::string content;       // written there first (import), unless empty
    bool folder;               // the pick is a folder
    std::vector<std::string> texts;  // message boxes; "<path>" stands for the path picked, as spelled
    std::vector<std::array<std::string, 3>> entries;  // the working copy after: name, tel, e-mail
    // Expected state of the changed flag. It is not the same as having new entries: an import that
    // finds only a duplicate adds nothing and still sets it.
    bool changed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures. Without
// it, it would dump the bytes of the struct.
void PrintTo(const VCardCommandCase& c, std::ostream* os) { *os << c.name; }

class VCardCommands : public testing::TestWithParam<VCardCommandCase> {};

// Must match the entry that the test below puts into the book, because every row expects it first
// in the working copy.
const std::array<std::string, 3> kAnn = {"Ann", "", "ann@example.jp"};
const std::array<std::string, 3> kTaro = {kYamadaTaro, "090-1111-2222", "taro@example.jp"};

TEST_P(VCardCommands, DispatchedToTheDialog)
{
    const VCardCommandCase& c = GetParam();
    UseAddressStrings();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    std::string picked;
    // A null file leaves the path unset, which the script answers as Cancel. A name with neither
    // content nor the folder flag creates nothing, and that is how the missing-file cases are
    // made.
    if (c.file) {
        picked = folder + "/" + c.file;
        if (c.folder)
            std::filesystem::create_directories(picked);
        else if (!c.content.empty())
            std::ofstream(picked, std::ios::binary) << c.content;
    }
    CMessageBoxScript boxes;
    // Queued for exports too, although their expected texts contain no question for it to answer.
    boxes.Queue(c.answer);
    VCardFileScript files;
    if (c.file)
        files.path = picked;
    CAddressBook book;
    book.AddNew("Ann", "", "ann@example.jp", "");
    CAddressBookDlg dlg(book, nullptr);
    // Sent and not posted: the command has finished, with its boxes and its file dialog, when this
    // returns, and the checks below rely on that.
    VxSendMessage(&dlg, WM_COMMAND, intptr_t(c.command));

    std::vector<std::string> texts = c.texts;
    // Fills in the path, known only at run time, exactly as it was picked. The 6 is the length of
    // the placeholder, and replacing the first match is enough because no text holds two.
    for (std::string& t : texts)
        if (const size_t at = t.find("<path>"); at != std::string::npos)
            t.replace(at, 6, picked);
    EXPECT_EQ(boxes.Texts(), texts);
    // An export opens the file dialog at once, an import only after Yes. The import answered No
    // must therefore leave no request at all.
    const bool asksFile = c.command == 32810 || c.answer == IDYES;
    ASSERT_EQ(files.asked.size(), asksFile ? 1u : 0u);
    if (asksFile) {
        const CMyFileDialog::Request& r = files.asked.front();
        // Import and export must pass the same three flags. Title and filter differ and are
        // compared separately below.
        const unsigned flags = CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_PATHMUSTEXIST | CMyFileDialog::OFN_FILEMUSTEXIST;
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.open, c.command == 32828);
        if (c.command == 32828) {
            EXPECT_EQ(r.title, "Select vCard file");
            EXPECT_EQ(r.filter, "vCard file (*.vcf)|*.vcf| all file (*.*)|*.*||");
        } else {
            EXPECT_EQ(r.title, "vCard\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAE\xE6\x8C\x87\xE5\xAE\x9A");
            EXPECT_EQ(r.filter, "vCard File (*.vcf)|*.vcf|All Files (*.*)|*.*||");
            EXPECT_EQ(r.defExt, "vcf");
        }
    }
    const CAddressBook& copy = dlg.GetWorkingCopy();
    // Has to stop the test on a mismatch, since the loop uses the copy's count to index the
    // expected entries.
    ASSERT_EQ(copy.GetCount(), int(c.entries.size()));
    for (int i = 0; i < copy.GetCount(); ++i) {
        EXPECT_EQ(copy.GetAt(i)->GetName(), c.entries[size_t(i)][0]) << i;
        EXPECT_EQ(copy.GetAt(i)->GetTel(), c.entries[size_t(i)][1]) << i;
        EXPECT_EQ(copy.GetAt(i)->GetEmail(), c.entries[size_t(i)][2]) << i;
    }
    // What the list shows is the working copy.
    EXPECT_EQ(dlg.List()->topLevelItemCount(), copy.GetCount());
    EXPECT_EQ(dlg.IsChanged(), c.changed);
    // Commands work on the dialog's copy, so the caller's book still holds Ann alone, even after a
    // successful import.
    EXPECT_EQ(book.GetCount(), 1);
}

// The first case reads four cards. N wins over FN and is taken whole, so the name keeps its three
// semicolons. The second card has only FN, the third uses its e-mail as the name, and the fourth
// is counted as not added: Ann plus three makes four entries. The lambda hands the case names to
// GoogleTest as test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VCardCommands, testing::Values(
    VCardCommandCase{"import_several_cards_japanese_file_name", 32828, IDYES, "\xE3\x82\xA2\xE3\x83\x89\xE3\x83\xAC\xE3\x82\xB9.vcf",
                     kSeveralCards, false,
                     {"Import data from vCard file.\nIs this OK?",
                      "Imported data successfully.\n\n1 card has neither a name nor an e-mail address, and was not added."},
                     {kAnn, {kYamadaTaro + ";;;", "090-1111-2222", "taro@example.jp"},
                      {kSuzukiHanako, "03-1234-5678", ""}, {"solo@example.jp", "", "solo@example.jp"}},
                     true},
    VCardCommandCase{"import_run_twice_adds_nothing_new", 32828, IDYES, "again.vcf",
                     "BEGIN:VCARD\r\nFN:Ann\r\nEMAIL:ann@example.jp\r\nEND:VCARD\r\n", false,
                     {"Import data from vCard file.\nIs this OK?",
                      "No entry was added from the vCard file.\n\n1 card is already in the address book."}, {kAnn}, true},
    VCardCommandCase{"import_answered_no", 32828, IDNO, "never.vcf", kSeveralCards, false,
                     {"Import data from vCard file.\nIs this OK?"}, {kAnn}, false},
    VCardCommandCase{"import_file_dialog_cancelled", 32828, IDYES, nullptr, "", false,
                     {"Import data from vCard file.\nIs this OK?"}, {kAnn}, false},
    VCardCommandCase{"import_missing_file", 32828, IDYES, "gone.vcf", "", false,
                     {"Import data from vCard file.\nIs this OK?",
                      "Unable to import data from vCard.\n\n<path>: No such file or directory"}, {kAnn}, false},
    VCardCommandCase{"import_missing_accented_file", 32828, IDYES, "Caf\xC3\xA9.vcf", "", false,
                     {"Import data from vCard file.\nIs this OK?",
                      "Unable to import data from vCard.\n\n<path>: No such file or directory"}, {kAnn}, false},
    VCardCommandCase{"import_unreadable_folder", 32828, IDYES, "\xE3\x82\xA2\xE3\x83\x89\xE3\x83\xAC\xE3\x82\xB9.vcf", "", true,
                     {"Import data from vCard file.\nIs this OK?",
                      "Unable to import data from vCard.\n\n<path>: Is a directory"}, {kAnn}, false},
    VCardCommandCase{"import_bad_file_no_card", 32828, IDYES, "mail.vcf",
                     "From: taro@example.jp\r\nSubject: no card\r\n\r\nEND:VCARD\r\n", false,
                     {"Import data from vCard file.\nIs this OK?",
                      "Unable to import data from vCard.\n\n<path>: the file holds no vCard (no BEGIN:VCARD line)"},
                     {kAnn}, false},
    VCardCommandCase{"export_japanese_file_name", 32810, IDYES, "\xE3\x82\xA2\xE3\x83\x89\xE3\x83\xAC\xE3\x82\xB9.vcf", "", false,
                     {"Exported data successfully."}, {kAnn}, false},
    VCardCommandCase{"export_file_dialog_cancelled", 32810, IDYES, nullptr, "", false, {}, {kAnn}, false},
    VCardCommandCase{"export_into_missing_folder", 32810, IDYES, "no/such/out.vcf", "", false,
                     {"Unable to write data to vCard.\n\n<path>: No such file or directory"}, {kAnn}, false},
    VCardCommandCase{"export_over_a_folder", 32810, IDYES, "taken.vcf", "", true,
                     {"Unable to write data to vCard.\n\n<path>: Is a directory"}, {kAnn}, false}),
    [](const testing::TestParamInfo<VCardCommandCase>& info) { return std::string(info.param.name); });

// The bytes of an export, line by line from the writer's table; a file of more than 16 MiB,
// most of it a photo, comes in.
TEST(VCardCommandFiles, ExportWritesTheCardsAndBigFilesComeIn)
{
    UseAddressStrings();
    QTemporaryDir dir;
    const std::string out = dir.filePath(QString::fromUtf8(kAdoresuUtf8 + ".vcf")).toStdString();
    CAddressBook book;
    book.AddNew(kYamadaTaro, "090-1111-2222", "taro@example.jp", kSuzukiHanako);
    book.AddNew("Ann", "", "ann@example.jp", "");
    book.AddNew("Tel Only", "03-1", "", "");
    CAddressBookDlg dlg(book, nullptr);
    {
        // The block ends both scripts before the import installs its own, so the later checks do
        // not see the export's box.
        CMessageBoxScript boxes;
        VCardFileScript files;
        files.path = out;
        // The export writes all three entries, although the command's enabled state depends on a
        // selected row.
        VxSendMessage(&dlg, WM_COMMAND, 32810);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Exported data successfully."}));
    }
    // Binary mode and stream buffer iterators keep every byte, line ends included. Formatted
    // reading would skip white space.
    std::ifstream in(out, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Empty fields get no line: Ann has no TEL and the third card no EMAIL. The charset is named
    // even for plain ASCII names. A blank line stands between cards but not after the last one.
    EXPECT_EQ(bytes, "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:" + kYamadaTaro + "\r\n"
                     "EMAIL;PREF;INTERNET:taro@example.jp\r\nTEL;TYPE=HOME:090-1111-2222\r\n"
                     "MEMO;CHARSET=SHIFT_JIS:" + kSuzukiHanako + "\r\nEND:VCARD\r\n"
                     "\r\n"
                     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:Ann\r\nEMAIL;PREF;INTERNET:ann@example.jp\r\n"
                     "END:VCARD\r\n"
                     "\r\n"
                     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:Tel Only\r\nTEL;TYPE=HOME:03-1\r\nEND:VCARD\r\n");

    // A card whose photo is 16 MiB and one byte, and a card after it.
    const std::string big = dir.filePath(QStringLiteral("big.vcf")).toStdString();
    // (16 << 20) + 1 is 16777217 characters, so the photo alone passes 16 MiB. The blank line ends
    // its value, and the EMAIL after it shows that reading resumes at the right place. The
    // temporary stream closes at the end of this statement, before the import opens the file.
    std::ofstream(big, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Big\r\nPHOTO;ENCODING=BASE64:"
                                         << std::string((16u << 20) + 1, 'A')
                                         << "\r\n\r\nEMAIL:big@example.jp\r\nEND:VCARD\r\n"
                                            "BEGIN:VCARD\r\nFN:After\r\nTEL:1\r\nEND:VCARD\r\n";
    CMessageBoxScript boxes;
    boxes.Queue(IDYES);
    VCardFileScript files;
    files.path = big;
    // Goes into the same dialog, so the two cards follow the three entries already there, at
    // indexes 3 and 4.
    VxSendMessage(&dlg, WM_COMMAND, 32828);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Import data from vCard file.\nIs this OK?", "Imported data successfully."}));
    ASSERT_EQ(dlg.GetWorkingCopy().GetCount(), 5);
    EXPECT_EQ(dlg.GetWorkingCopy().GetAt(3)->GetEmail(), "big@example.jp");
    EXPECT_EQ(dlg.GetWorkingCopy().GetAt(4)->GetName(), "After");
}

// The export commands' states: 32808 and 32809 with a filled list, 32810 with a selected row.
TEST(VCardCommandFiles, ExportStatesFollowTheList)
{
    UseAddressStrings();
    // Asks the router for a command's state as a menu would. A handler that leaves the state unset
    // counts as enabled. EXPECT is used because ASSERT cannot return from a function that yields a
    // value.
    auto enabled = [](CAddressBookDlg& dlg, unsigned id) {
        CMyCmdUI ui(id);
        EXPECT_TRUE(CCommandRouter::Of(&dlg)->QueryState(ui)) << id;
        return ui.enabled().value_or(true);
    };
    CAddressBookDlg empty(CAddressBook{}, nullptr);
    for (unsigned id : {32808u, 32809u, 32810u})
        EXPECT_FALSE(enabled(empty, id)) << id;
    // Opens with a row already selected, as 32810 is enabled here before the test selects
    // anything.
    CAddressBookDlg filled(Book({{"Ann", "1", ""}, {kYamada, "2", ""}}), nullptr);
    for (unsigned id : {32808u, 32809u, 32810u})
        EXPECT_TRUE(enabled(filled, id)) << id;
    // Row -1 clears the selection. 32808 depends on the list having entries and stays enabled,
    // while 32810 depends on the selection and goes off.
    SelectListItem(filled.List(), -1);
    EXPECT_TRUE(enabled(filled, 32808));
    EXPECT_FALSE(enabled(filled, 32810));
}

// Texts typed into the sheet are Unicode, the stored values CP932 bytes. A refused case lists the
// entry's original values as stored, since a refusal must change no field.
struct SheetCase {
    const char* name;
    QString nameText, tel, email;
    bool accepted;
    std::string storedName, storedTel, storedEmail;
    // Looked at only when accepted is false. The default suits the empty name, and the other
    // refusals give their own text.
    std::string refusal = "Name is not specified.";
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class EntrySheet : public testing::TestWithParam<SheetCase> {};

TEST_P(EntrySheet, OkStoresOrRefuses)
{
    UseAddressStrings();
    const SheetCase& c = GetParam();
    CMessageBoxScript boxes;
    // The starting values differ from what the cases type, so a field that was kept can be told
    // from one that was stored.
    CAddressEntry entry(1, "Old", "", "9", "o@x.jp", "m", {}, "", 0, 0, -1, 0);
    CAddressNamePage page(&entry);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME)->setText(c.nameText);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_TEL)->setText(c.tel);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_EMAIL)->setText(c.email);
    page.accept();
    EXPECT_EQ(page.result() == QDialog::Accepted, c.accepted);
    // An accepted sheet must show no box, and a refused one exactly one.
    EXPECT_EQ(boxes.Texts(), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
    EXPECT_EQ(entry.GetName(), c.storedName);
    EXPECT_EQ(entry.GetTel(), c.storedTel);
    EXPECT_EQ(entry.GetEmail(), c.storedEmail);
}

// Only the telephone is trimmed, including tabs and the ideographic space: " 123 " becomes "123"
// while name and e-mail keep their blanks. A name of blanks is therefore not empty and passes. A
// refusal lists the offending characters separated by blanks. Letters with a separate mark are
// composed first, so e with U+0301 is reported as one letter, and A with U+030A is stored because
// CP932 has the composed form. The case names hold spaces, so GoogleTest's default numbering is
// used.
INSTANTIATE_TEST_SUITE_P(Cases, EntrySheet, testing::Values(
    SheetCase{"empty name refused", "", "1", "a@x.jp", false, "Old", "9", "o@x.jp"},
    SheetCase{"blank name accepted", "  ", " 123 ", " a@x.jp ", true, "  ", "123", " a@x.jp "},
    SheetCase{"kanji name", QString::fromUtf8("\xE5\xB1\xB1\xE7\x94\xB0"), "\t090\xE3\x80\x80", "", true, kYamada, "090", ""},
    // Text CP932 cannot hold is refused naming the characters; the entry keeps its fields.
    SheetCase{"accented name refused", QString::fromUtf8("Jürgen Müller"), "1", "a@x.jp", false, "Old", "9", "o@x.jp",
              "ü cannot be stored in this file."},
    SheetCase{"euro and dash in the number refused", QString::fromUtf8("Ann"), QString::fromUtf8("10 € – 20"), "", false,
              "Old", "9", "o@x.jp", "€ – cannot be stored in this file."},
    SheetCase{"accented address refused", QString::fromUtf8("Ann"), "1", QString::fromUtf8("zoé@x.jp"), false, "Old",
              "9", "o@x.jp", "é cannot be stored in this file."},
    // What shows nothing by its code point, a letter with its mark as the whole letter.
    SheetCase{"zero-width space in the address named", QString::fromUtf8("Ann"), "1", QString::fromUtf8("a\u200Bb@x.jp"),
              false, "Old", "9", "o@x.jp", "U+200B cannot be stored in this file."},
    SheetCase{"decomposed accent in the address named whole", QString::fromUtf8("Ann"), "1",
              QString::fromUtf8("zoe\u0301@x\u0301.jp"), false, "Old", "9", "o@x.jp",
              "\u00E9 x\u0301 cannot be stored in this file."},
    SheetCase{"decomposed ring A stored as the code page's", QString::fromUtf8("\u00C5sa"), "1",
              QString::fromUtf8("A\u030Asa@x.se"), true, "\x81\xF0sa", "1", "\x81\xF0sa@x.se"},
    SheetCase{"no plain form refused", QString::fromUtf8("\xE5\xB1\xB1\xE7\x94\xB0 😀"), "1", "", false, "Old", "9",
              "o@x.jp", "😀 cannot be stored in this file."}));

TEST(EntrySheet, CancelLeavesTheEntryAndLimitsAreSet)
{
    CAddressEntry entry(1, "Old", "", "9", "o@x.jp", "m", {}, "", 0, 0, -1, 0);
    CAddressNamePage page(&entry);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME)->setText("New");
    page.reject();
    EXPECT_EQ(entry.GetName(), "Old");
    // QLineEdit counts UTF-16 units, not stored bytes: 100 kanji fit the field and take 200 bytes
    // in CP932.
    EXPECT_EQ(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME)->maxLength(), 100);
    EXPECT_EQ(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_TEL)->maxLength(), 20);
    // Hints are bit flags, so the one wanted is tested by itself and others may be set beside it.
    EXPECT_TRUE(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_TEL)->inputMethodHints() & Qt::ImhDialableCharactersOnly);
    EXPECT_TRUE(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_EMAIL)->inputMethodHints() & Qt::ImhEmailCharactersOnly);
}

// Plays an input method's events into the name field. The reading has to be picked up while
// typing, because the committed text holds only the kanji.
TEST(EntrySheet, ReadingComesFromTheLastKanaPreedit)
{
    UseAddressStrings();
    CAddressEntry entry(1, "", "", "", "", "", {}, "", 0, 0, -1, 1);
    CAddressNamePage page(&entry);
    auto* name = FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME);
    // Carries composing text and nothing to commit, so the field's own text does not change yet.
    auto preedit = [&](const char* utf8) {
        QInputMethodEvent e(QString::fromUtf8(utf8), {});
        QApplication::sendEvent(name, &e);
    };
    // Carries a commit string with an empty pre-edit, which ends the composition and inserts the
    // text.
    auto commit = [&](const char* utf8) {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(utf8));
        QApplication::sendEvent(name, &e);
    };
    // "ya", "yama", "yamada" in kana, then converted to kanji and committed.
    preedit("\xE3\x82\x84");
    preedit("\xE3\x82\x84\xE3\x81\xBE");
    preedit("\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0");
    // The converted text arrives as a pre-edit too. It is not kana, so it must not replace the
    // three-kana reading seen just before.
    preedit("\xE5\xB1\xB1\xE7\x94\xB0");
    commit("\xE5\xB1\xB1\xE7\x94\xB0");
    // A commit with no kana pre-edit adds nothing.
    commit("A");
    page.accept();
    EXPECT_EQ(entry.GetName(), kYamada + "A");
    EXPECT_EQ(entry.GetReading(), cp932::FromUtf8("\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0"));
}

// Starting texts for To and Cc, rows to add by hand, and the texts expected back. The results are
// telephone numbers even where the input was an e-mail address.
struct SelectCase {
    const char* name;
    std::string to, cc;
    std::vector<int> addRows;  // rows of the address list (sorted by name) added to To
    std::string expectedTo, expectedCc;
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectRecipient : public testing::TestWithParam<SelectCase> {};

// Book sorted by name: A (tel 1, a@x.jp), B (no tel, b@x.jp), C (tel 2, no e-mail),
// D (no tel, no e-mail), Yamada (tel 3, y@x.jp).
TEST_P(SelectRecipient, TextsComeBackAsTelephoneNumbers)
{
    UseAddressStrings();
    const SelectCase& c = GetParam();
    const CAddressBook book = Book({{"A", "1", "a@x.jp"}, {"B", "", "b@x.jp"}, {"C", "2", ""}, {"D", "", ""},
                                    {kYamada, "3", "y@x.jp"}});
    CAddressSelectDlg dlg(book, c.to, c.cc, "", nullptr);
    // Nothing may be selected on opening, otherwise AddSelected could add a recipient the case did
    // not ask for.
    EXPECT_TRUE(dlg.Addresses()->selectedItems().isEmpty());
    for (int row : c.addRows) {
        SelectListItem(dlg.Addresses(), row);
        // List 0 is To, which is why the added rows are expected in GetTo().
        dlg.AddSelected(0);
    }
    // The result texts are read after accept(), once the recipient lists are final.
    dlg.accept();
    EXPECT_EQ(dlg.GetTo(), c.expectedTo);
    EXPECT_EQ(dlg.GetCc(), c.expectedCc);
    EXPECT_EQ(book.GetCount(), 5);
}

// Addresses are matched by e-mail or telephone, and unmatched ones drop out. Rows 0, 1, 2 have
// telephones 1, none, 2 and give "1,,2": the empty one keeps its place. Rows 1, 3, 0 give "1", as
// no comma is put before the first number. Rows 2 and 3 both lack an e-mail, so the second counts
// as already present and the result is "2", not "2,".
INSTANTIATE_TEST_SUITE_P(Cases, SelectRecipient, testing::Values(
    SelectCase{"unknown To comes back empty", "x", "", {}, "", ""},
    SelectCase{"e-mail gives the telephone", "y@x.jp", "", {}, "3", ""},
    SelectCase{"unmatched then matched", "zz@x.jp, a@x.jp", "", {}, "1", ""},
    SelectCase{"telephone matches too", "2", "", {}, "2", ""},
    SelectCase{"1, none and 2 give 1,,2", "", "", {0, 1, 2}, "1,,2", ""},
    SelectCase{"none, none and 1 give 1", "", "", {1, 3, 0}, "1", ""},
    SelectCase{"the same entry twice adds once", "", "", {0, 0}, "1", ""},
    SelectCase{"two entries without e-mail add once", "", "", {2, 3}, "2", ""},
    SelectCase{"hidden Cc composed like To", "", "q@x.jp;a@x.jp", {}, "", "1"}));

TEST(SelectRecipient, RemoveDeletesSelectedRows)
{
    UseAddressStrings();
    const CAddressBook book = Book({{"A", "1", "a@x.jp"}, {"B", "2", "b@x.jp"}, {"C", "3", "c@x.jp"}});
    CAddressSelectDlg dlg(book, "a@x.jp,b@x.jp,c@x.jp", "", "", nullptr);
    QTreeWidget* to = dlg.Recipients(0);
    ASSERT_EQ(to->topLevelItemCount(), 3);
    // Two rows that are not neighbours, so removing the first shifts the index of the second. Only
    // B with telephone 2 may remain.
    to->topLevelItem(0)->setSelected(true);
    to->topLevelItem(2)->setSelected(true);
    FindControl<QPushButton>(&dlg, CAddressSelectDlg::IDC_TO_DELETE)->click();
    dlg.accept();
    EXPECT_EQ(dlg.GetTo(), "2");
}

// Renders both dialogs with sample entries. The pictures are not compared with anything, so a
// change in looks does not fail the test.
TEST(AddressDialogs, Screenshots)
{
    UseAddressStrings();
    const CAddressBook book = Book({{"Ann Smith", "090-1111-2222", "ann@example.jp"},
                                    {kYamada, "080-3333-4444", "yamada@example.jp"},
                                    {"Bob", "", "bob@example.jp"}});
    CAddressBookDlg dlg(book, nullptr);
    dlg.show();
    dlg.resize(dlg.width() + 60, dlg.height() + 20);
    // Lets the pending show, resize and layout events run, so the grab gets the final size.
    QApplication::processEvents();
    const QImage bookShot = dlg.grab().toImage();
    CAddressSelectDlg select(book, "ann@example.jp", "", "", nullptr);
    select.show();
    QApplication::processEvents();
    const QImage selectShot = select.grab().toImage();
    // Checked after show(), because a child of a hidden window is reported as not visible in any
    // case.
    EXPECT_EQ(FindControl(&select, CAddressSelectDlg::IDC_CC)->isVisible(), false);
    // Any value turns this on, even an empty one, and the stored pictures are then overwritten.
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        bookShot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/addressbook.png");
        selectShot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/selectrecipient.png");
    }
}

} // namespace
