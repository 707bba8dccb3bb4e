// The main window's imports and exports: exported files read back by Python's csv, email and
// zipfile modules, imports from files Python or the tests wrote from the formats' tables.
#include "MailMainFixture.h"

#include "mailwindow/DetailMailDlg.h"
#include "mailwindow/DetailMailModes.h"
#include "mailwindow/MailImportExport.h"

#include "core/Archive.h"
#include "core/CodePage.h"
#include "core/File.h"
#include "core/StringTable.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailBox.h"
#include "vxtest/FileAccess.h"
#include "mailtools/AddressBook.h"
#include "mailtools/ImportStrings.h"
#include "mailtools/MorvanImport.h"
#include "mailtools/NuisanceMail.h"
#include "mailtools/OldMailImport.h"
#include "mailtools/SpecCharPicker.h"
#include "ui/ControlId.h"
#include "ui/VxUtil.h"
#include "vxext/LumettaReader.h"
#include "vxext/MyFileDialog.h"
#include "vxtest/Command.h"
#include "vxtest/LoopbackServer.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <deque>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace mailmaintest;

namespace {

namespace fs = std::filesystem;
using IoDlgT = CMailMainDlg;

// The same characters are kept in two encodings, because file names on disk are UTF-8 while folder
// names and mail texts are CP932. A test picks the form of the side it checks.
const std::string kKanjiUtf8 = "\xE5\x8F\x8B\xE9\x81\x94";  // two kanji
// Must stay below the UTF-8 constant: namespace-scope objects of one source file are initialised
// in the order in which they are written.
const std::string kKanji = cp932::FromUtf8(kKanjiUtf8);
// For a record of pictograph set 1 the exports write \x81\xAC in place of these two bytes; for a
// record of set 0 the text form leaves them as they are.
const std::string kPict = "\xF8\x9F";  // a pictograph of set 1

// Answers the file dialogs in turn (nullopt: Cancel) and keeps what they asked.
class IoFileAnswers final : public IFileDialogScript {
public:
    // Used up from the front, one for each dialog. An empty queue counts as Cancel, so a dialog
    // the test did not foresee ends at once instead of waiting for input.
    std::deque<std::optional<std::string>> answers;
    std::deque<int> filters;  // the file type chosen with each answer (none left: the first)
    std::vector<CMyFileDialog::Request> asked;
    // Gets the path through Answer and adds the file type to it. The filter is taken off its queue
    // before the Cancel check, so a cancelled dialog uses up its filter as well and the two queues
    // stay in step.
    std::optional<Choice> Choose(const CMyFileDialog::Request& request) override
    {
        std::optional<std::string> typed = Answer(request);
        int filter = 0;
        if (!filters.empty()) {
            filter = filters.front();
            filters.pop_front();
        }
        if (!typed)
            return std::nullopt;
        return Choice{*typed, filter};
    }
    std::optional<std::string> Answer(const CMyFileDialog::Request& request) override
    {
        // Noted before the queue is looked at, so the size of asked counts the dialogs that were
        // cancelled too.
        asked.push_back(request);
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Takes the place of the browser: an address is only noted, and the tests compare the list with
// the pages they expect.
class IoUrlRecorder final : public IUrlOpener {
public:
    std::vector<std::string> opened;
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
};

// Reads in binary so that CR LF and CP932 bytes arrive unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file, so a caller that needs to tell them apart has
// to look for content or ask for the file's existence.
std::string IoReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces what the file held before. The folder has to exist already, since a failed open is not
// reported.
void IoWriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Asks the list control for the rows it draws bold. The import tests use this to tell a mail read
// from an e-mail file, which is not bold, from one made here or taken over from another store.
bool IsBold(CMailListCtrl& list, int row)
{
    const auto& rows = list.BoldRows();
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Gives lower-case digits, two to a byte, to agree with what Python's hex method prints.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Read as unsigned char, because a CP932 byte such as 0x8E would be negative where char is
    // signed and the shift would then index before the digits. Here 0x8E gives 8 and 14, written
    // 8e.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A scripted store of the other product: folders and mails of both passes.
class ScriptedLumetta final : public CLumettaReader {
public:
    // Folders are looked up by index and can be read again, whereas a mail is taken off the front
    // of its queue and is handed over once.
    std::vector<std::string> receiveFolders, sendFolders;
    std::deque<Mail> received, sent;
    bool ReadMail() override { return true; }
    int GetFolderReciveCount() const override { return int(receiveFolders.size()); }
    int GetFolderSendCount() const override { return int(sendFolders.size()); }
    bool GetFolderReciveData(int i, std::string& name) const override { return At(receiveFolders, i, name); }
    bool GetFolderSendData(int i, std::string& name) const override { return At(sendFolders, i, name); }
    bool GetMailReciveData(Mail& mail) override { return Next(received, mail); }
    bool GetMailSendData(Mail& mail) override { return Next(sent, mail); }

private:
    static bool At(const std::vector<std::string>& v, int i, std::string& name)
    {
        // The range is checked while i is still signed; a negative index turned into size_t would
        // become a huge one. On false the name is left untouched.
        if (i < 0 || i >= int(v.size()))
            return false;
        name = v[size_t(i)];
        return true;
    }
    // Hands over the mail at the front and removes it. False means that the queue is used up,
    // which ends the pass over received or sent mails.
    static bool Next(std::deque<Mail>& q, Mail& mail)
    {
        if (q.empty())
            return false;
        mail = q.front();
        q.pop_front();
        return true;
    }
};

class MailImportExportTest : public MailMainTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because m_root, from which the folder below is derived,
        // comes from it.
        MailMainTest::SetUp();
        // The script that was installed before is remembered and put back in TearDown, as m_files
        // is a member and goes away with the fixture.
        m_previousScript = IFileDialogScript::Install(&m_files);
        CVxUtil::SetUrlOpener(&m_urls);
        m_out = m_root + "/out";
        fs::create_directories(m_out);
    }
    // Takes the hooks out in the reverse direction of SetUp and leaves the base fixture for last.
    void TearDown() override
    {
        CVxUtil::SetUrlOpener(nullptr);
        IFileDialogScript::Install(m_previousScript);
        // The runners and browsers that tests install refer to local variables of the test, so
        // they must not outlive it. Resetting them here also covers a test that a failed ASSERT
        // ended early.
        mailtools::SetDialogRunner(nullptr);
        mailtools::SetFolderBrowser(nullptr);
        CLumettaReader::SetFactory(nullptr);
        MailMainTest::TearDown();
    }
    // Writes the source to check.py, runs it with the arguments and returns what it printed. The
    // script is overwritten on each call, so calls cannot overlap within a test.
    std::string Python(const std::string& source, const std::vector<std::string>& args) const
    {
        const std::string script = m_root + "/check.py";
        IoWriteFile(script, source);
        // The path and the arguments are put in single quotes, which lets a tab or a comma through
        // the shell as one argument. An argument may therefore not hold a single quote itself.
        std::string cmd = "/usr/bin/python3 '" + script + "'";
        for (const std::string& a : args)
            cmd += " '" + a + "'";
        // Standard error is joined to the output, so a Python traceback appears in the failed
        // comparison instead of getting lost.
        return vxtest::CaptureOutput(cmd + " 2>&1");
    }
    // A user folder that is not shown: its mails in its box file.
    void AddHiddenFolder(IoDlgT& dlg, const std::string& name, std::vector<std::unique_ptr<CMailRecord>> mails)
    {
        dlg.FolderTree()->TreeAddItem(name);
        // The spare list serves as a carrier: it takes the folder's name, loads that folder, gets
        // the mails added at its end and saves them to the box file.
        CUserListCtrl& spare = *dlg.SpareList();
        spare.SetFolderName(name);
        spare.Reload();
        for (auto& m : mails)
            spare.AddRecord(spare.GetItemCount(), std::move(m));
        // In a helper an ASSERT leaves only the helper; the test that called it goes on and is
        // marked as failed.
        ASSERT_TRUE(spare.SaveFolder());
        // Sets the spare list back to no folder, so that the command under test has to find the
        // mails in the box file.
        spare.SetFolderName({});
        spare.Reload();
    }
    // Mails of a folder, shown or not, by subject.
    std::vector<std::string> FolderSubjects(IoDlgT& dlg, const std::string& name)
    {
        // A folder that has a list is read from the list, which may hold mails that are not yet in
        // the box file.
        if (CMailListCtrl* list = dlg.ListOfFolder(name))
            return Subjects(*list);
        CMailBox box;
        // The tree names folders in CP932, but the box file carries the UTF-8 spelling.
        const std::string path = m_data + "/" + cp932::ToUtf8(name) + ".zml";
        // A folder without a box file gives an empty result instead of a failed load.
        if (fs::exists(path))
            LoadMailBoxFile(box, path);
        std::vector<std::string> out;
        for (int i = 0; i < box.GetCount(); ++i)
            out.push_back(box.GetAt(i)->m_mail.GetSubject());
        return out;
    }
    // Gives the texts gathered since m_boxes was last replaced. A test that wants the messages of
    // one command alone therefore installs a new script before running it.
    std::vector<std::string> Messages() const { return m_boxes->Texts(); }

    IoFileAnswers m_files;
    IFileDialogScript* m_previousScript = nullptr;
    IoUrlRecorder m_urls;
    std::string m_out;
};

// ---- CSV

// Every row as Python's csv module reads it: the fields' CP932 bytes in hex, "|" between.
constexpr const char* kCsvReader = R"(import csv, sys
with open(sys.argv[1], encoding='cp932', newline='') as f:
    for row in csv.reader(f, delimiter=sys.argv[2]):
        print('|'.join(x.encode('cp932').hex() for x in row))
)";

TEST_F(MailImportExportTest, CsvOfAllFoldersHasOneHeaderAndNoTrashOrSearchRows)
{
    {
        // Written before the window opens, in a scope of its own, so the profile object is gone
        // again by then.
        CProfile p = Profile();
        // Style 0 separates the fields by commas and TargetBox 1 takes all folders but the trash
        // and the search results. The next test sets 1 and 0, which give tabs and the current
        // folder alone.
        p.WriteProfileInt("Export", "Style", 0);
        p.WriteProfileInt("Export", "TargetBox", 1);
    }
    IoDlgT& dlg = Open();
    dlg.Inbox()->AddRecord(0, MakeMail("plain", "one line"));
    // The subject ends in a pictograph, and the body holds line ends, quotes and a comma, the
    // things on which a CSV field can break.
    dlg.Inbox()->AddRecord(1, MakeMail(kKanji + kPict, "line 1\r\nsays \"hi\", then\r\nline 3"));
    // One minute before midnight on the last day of the year comes out as 12/31/2005 11:59PM,
    // which pins down the month-first order and the twelve-hour clock.
    dlg.Outbox()->AddRecord(0, MakeMail("outgoing", "b", CMailTime(2005, 12, 31, 23, 59, 0), "", false));
    dlg.Trash()->AddRecord(0, MakeMail("in trash"));
    dlg.SearchResults()->AddRecord(0, MakeMail("found"));
    std::vector<std::unique_ptr<CMailRecord>> hidden;
    hidden.push_back(MakeMail("hidden folder"));
    AddHiddenFolder(dlg, kKanji, std::move(hidden));

    const std::string path = m_out + "/all.csv";
    IoWriteFile(path, std::string(4000, 'x'));  // a confirmed existing file is truncated
    m_files.answers = {path};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_CSV));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Export successful."});
    ASSERT_EQ(m_files.asked.size(), 1u);
    EXPECT_EQ(m_files.asked[0].defExt, "csv");

    const std::string bytes = IoReadFile(path);
    const std::string header = "\"Date/Time\",\"Recipient\",\"Sender\",\"Subject\",\"Text Body\"\r\n";
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    // Searching on from the end of the header finds a second one, as would appear if each folder
    // wrote its own.
    EXPECT_EQ(bytes.find("Date/Time", header.size()), std::string::npos);
    EXPECT_EQ(bytes.find("trash"), std::string::npos);
    EXPECT_EQ(bytes.find("found"), std::string::npos);
    EXPECT_EQ(bytes.find('\n'), header.size() - 1);
    EXPECT_EQ(bytes.find("\r\n", header.size()) , bytes.find("\"\r\n", header.size()) + 1);  // rows end in CR LF

    // Tree order: Inbox, Outbox, then the user folder.
    auto row = [](const std::string& date, const std::string& to, const std::string& from, const std::string& subject,
                  const std::string& body) {
        // Follows the column order of the header, with the recipient before the sender. Comparing
        // hex digits keeps the check free of the encoding in which Python prints.
        return Hex(date) + "|" + Hex(to) + "|" + Hex(from) + "|" + Hex(subject) + "|" + Hex(body) + "\n";
    };
    const std::string expected =
        Hex("Date/Time") + "|" + Hex("Recipient") + "|" + Hex("Sender") + "|" + Hex("Subject") + "|" +
        Hex("Text Body") + "\n" + row("05/06/2004 07:08AM", "to@x.jp", "from@x.jp", "plain", "one line") +
        row("05/06/2004 07:08AM", "to@x.jp", "from@x.jp", kKanji + "\x81\xAC", "line 1says \"hi\", thenline 3") +
        row("12/31/2005 11:59PM", "to@x.jp", "from@x.jp", "outgoing", "b") +
        row("05/06/2004 07:08AM", "to@x.jp", "from@x.jp", "hidden folder", "body");
    EXPECT_EQ(Python(kCsvReader, {path, ","}), expected);
}

TEST_F(MailImportExportTest, CsvOfTheCurrentFolderWithTabs)
{
    {
        CProfile p = Profile();
        p.WriteProfileInt("Export", "Style", 1);
        p.WriteProfileInt("Export", "TargetBox", 0);
    }
    IoDlgT& dlg = Open();
    // This mail must not show up, since with TargetBox 0 only the selected Inbox is written.
    dlg.Outbox()->AddRecord(0, MakeMail("not current"));
    // The subject holds the separator itself. Only the quotes around the field keep it in one
    // piece, which the reading by Python below confirms.
    dlg.Inbox()->AddRecord(0, MakeMail("a\tb"));
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    const std::string path = m_out + "/tab.txt";
    m_files.answers = {path};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT));
    EXPECT_EQ(IoReadFile(path), "\"Date/Time\"\t\"Recipient\"\t\"Sender\"\t\"Subject\"\t\"Text Body\"\r\n"
                                "\"05/06/2004 07:08AM\"\t\"to@x.jp\"\t\"from@x.jp\"\t\"a\tb\"\t\"body\"\r\n");
    EXPECT_EQ(Python(kCsvReader, {path, "\t"}),
              Hex("Date/Time") + "|" + Hex("Recipient") + "|" + Hex("Sender") + "|" + Hex("Subject") + "|" +
                  Hex("Text Body") + "\n" + Hex("05/06/2004 07:08AM") + "|" + Hex("to@x.jp") + "|" +
                  Hex("from@x.jp") + "|" + Hex("a\tb") + "|" + Hex("body") + "\n");
}

TEST_F(MailImportExportTest, CsvThatCannotBeWrittenFails)
{
    IoDlgT& dlg = Open();
    dlg.Inbox()->AddRecord(0, MakeMail("x"));
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {{"NoFolder", m_out + "/missing/x.csv", "No such file or directory"},
                 {"FullDevice", m_out + "/full.csv", "No space left on device"}};  // a link to /dev/full
    // Opening /dev/full works but writing to it fails with no space left, so this case covers an
    // error that shows up only once data is written out, unlike the missing folder, which already
    // stops the open.
    fs::create_symlink("/dev/full", m_out + "/full.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new script, so Messages holds the one failure of this case.
        m_boxes = std::make_unique<CMessageBoxScript>();
        m_files.answers = {c.path};
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_CSV));
        EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to write file.\nFailed to export.\n\n" + c.path + ": " +
                                                       c.reason});
    }
}

// The chosen file type names the exported file; its content is the export's own.
TEST_F(MailImportExportTest, ExportsNameTheFileByTheChosenType)
{
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    dlg.Inbox()->AddRecord(0, MakeMail("subject", "body"));
    // The text and e-mail commands work on selected mails, so the one mail has to be selected for
    // the last two cases.
    ListSelectItem(*dlg.Inbox(), 0, true);
    // An empty startsWith compares nothing. For the text and e-mail files the content is checked
    // after the loop instead.
    struct Case {
        unsigned command;
        int filter;
        std::string typed;
        std::string written;
        std::string startsWith;  // of the file's bytes
    };
    const std::string csvHeader = "\"Date/Time\",";
    const Case cases[] = {
        {IoDlgT::ID_EXPORT_CSV, 0, "book", "book.csv", csvHeader},
        {IoDlgT::ID_EXPORT_CSV, 1, "book2", "book2.txt", csvHeader},       // " text file (*.txt)"
        {IoDlgT::ID_EXPORT_CSV, 0, "book3.txt", "book3.txt", csvHeader},   // the other type's extension
        {IoDlgT::ID_EXPORT_CSV, 1, kKanjiUtf8, kKanjiUtf8 + ".txt", csvHeader},
        {IoDlgT::ID_SAVE_AS_TEXT, 0, "mails", "mails.txt", ""},
        {IoDlgT::ID_EXPORT_EMAIL, 0, "one", "one.eml", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        m_boxes = std::make_unique<CMessageBoxScript>();
        m_files.answers = {m_out + "/" + c.typed};
        m_files.filters = {c.filter};
        ASSERT_TRUE(dlg.ExecuteCommand(c.command));
        const std::string bytes = IoReadFile(m_out + "/" + c.written);
        // IoReadFile gives an empty string for a missing file, so this also proves that the file
        // stands under the expected name.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.substr(0, c.startsWith.size()), c.startsWith);
        // Where an extension was added, nothing may be left under the name as it was typed. The
        // book3.txt case is left out because there the two names are the same.
        if (c.typed != c.written) {
            EXPECT_FALSE(fs::exists(m_out + "/" + c.typed));
        }
    }
    // The file has to hold the same text that MailTextForm gives for the mail, whatever stands
    // around it.
    EXPECT_NE(IoReadFile(m_out + "/mails.txt").find(mailwindow::MailTextForm(*dlg.Inbox()->GetRecord(0), dlg.AddressBook())),
              std::string::npos);
    EXPECT_EQ(Python("import sys, email\nm = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
                     "print(m['Subject'])\n",
                     {m_out + "/one.eml"}),
              "subject\n");
}

// ---- text

TEST_F(MailImportExportTest, TextFormOfAMail)
{
    // This test opens no main window, so it puts the labels that the text form needs into the
    // table itself.
    mailwindow::AddImportExportStrings(CStringTable::Current());
    CAddressBook book;
    book.AddNew(kKanji, "", "flagged@x.jp", "");
    book.AddNew("Unflagged", "", "plain@x.jp", "");
    // Both addresses are in the book, but only the entry whose flag is set is written with its
    // name, as name[address]. The other one appears as the bare address.
    book.GetAt(0)->SetFlag(1);
    book.GetAt(1)->SetFlag(0);
    // A received mail names its sender and leaves the recipient empty, whereas a saved or sent
    // mail names the recipient and has no sender line. Status 0 is written like a received mail,
    // but its date line has no label and begins with the colon.
    struct Case {
        const char* name;
        int32_t status;
        const char* from;
        const char* to;
        std::string expected;
    } cases[] = {
        {"ReceivedFlagged", CMailRecord::statusRead, "flagged@x.jp", "me@x.jp",
         "Sender: " + kKanji + "[flagged@x.jp]\r\nDate and Time of Receipt: 05/06/2004 07:08AM\r\nReceipient: \r\n"},
        {"NotRead", CMailRecord::statusNotRead, "plain@x.jp", "me@x.jp",
         "Sender: plain@x.jp\r\nDate and Time of Receipt: 05/06/2004 07:08AM\r\nReceipient: \r\n"},
        {"Saved", CMailRecord::statusNotSent, "me@x.jp", "flagged@x.jp",
         "Date and Time when mail was saved: 05/06/2004 07:08AM\r\nReceipient: " + kKanji + "[flagged@x.jp]\r\n"},
        {"Sent", CMailRecord::statusSent, "me@x.jp", "plain@x.jp",
         "Date and Time when mail was sent: 05/06/2004 07:08AM\r\nReceipient: plain@x.jp\r\n"},
        {"NoStatus", 0, "other@x.jp", "me@x.jp", "Sender: other@x.jp\r\n: 05/06/2004 07:08AM\r\nReceipient: \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMailRecord mail(c.from, c.to, "", "", "S" + kPict, "B" + kPict + "\r\nend", CMailTime(2004, 5, 6, 7, 8, 9),
                         c.status, 0, 0, 0, 0, 1);
        // Set once more on the finished record, so the result does not depend on what the
        // constructor makes of the status passed to it.
        mail.m_nStatus = c.status;
        // The pictograph is replaced in the subject as well as in the body, and an empty line
        // parts the header lines from the body.
        EXPECT_EQ(mailwindow::MailTextForm(mail, &book), c.expected + "Subject: S\x81\xAC\r\n\r\nB\x81\xAC\r\nend");
    }
    // Pictographs of another set stay.
    CMailRecord other("a@x.jp", "b@x.jp", "", "", "S" + kPict, "", CMailTime(2004, 5, 6, 7, 8, 9), 2, 0, 0, 0, 0, 0);
    // Passing no address book is allowed too; the addresses then simply have no name to go with
    // them.
    EXPECT_NE(mailwindow::MailTextForm(other, nullptr).find("Subject: S" + kPict + "\r\n"), std::string::npos);
}

TEST_F(MailImportExportTest, TextExportWritesTheSelectedMails)
{
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    // The slash in the first subject cannot stand in a file name, so the dialog has to suggest
    // first_one.txt.
    AddMails(*dlg.Inbox(), {"first/one", "second", "third"});
    // Rows 0 and 2 are selected with a gap between them, so an export that took the whole range or
    // the whole folder would be noticed by the second mail.
    ListSelectItem(*dlg.Inbox(), 0, true);
    ListSelectItem(*dlg.Inbox(), 2, true);
    const std::string path = m_out + "/mails.txt";
    // The old content is longer than the export, so any rest that was not cut off would show in
    // the exact comparison below.
    IoWriteFile(path, std::string(5000, 'x'));
    m_files.answers = {path};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_TEXT));
    ASSERT_EQ(m_files.asked.size(), 1u);
    EXPECT_EQ(m_files.asked[0].fileName, "first_one.txt");
    EXPECT_EQ(m_files.asked[0].defExt, "txt");
    const std::string text = IoReadFile(path);
    const std::string one = mailwindow::MailTextForm(*dlg.Inbox()->GetRecord(0), dlg.AddressBook());
    const std::string three = mailwindow::MailTextForm(*dlg.Inbox()->GetRecord(2), dlg.AddressBook());
    // Each mail is followed by an empty line, the last one included.
    EXPECT_EQ(text, one + "\r\n\r\n" + three + "\r\n\r\n");
    EXPECT_TRUE(Messages().empty());

    // The path as the file system spells it: Japanese (定表) and accented (Café) names.
    for (const char* name : {"\xe5\xae\x9a\xe8\xa1\xa8", "Caf\xc3\xa9"}) {
        SCOPED_TRACE(name);
        m_boxes = std::make_unique<CMessageBoxScript>();
        // The folder missing does not exist, so the open fails and the message has to spell the
        // whole path.
        const std::string missing = m_out + "/missing/" + name + ".txt";
        m_files.answers = {missing};
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_SAVE_AS_TEXT));
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{"Failed to save text file.\n\n" + missing + ": No such file or directory"});
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        // CP932 has no é, so a message that is to show the path exactly has to carry it as UTF-8
        // and say so.
        EXPECT_TRUE(m_boxes->asked()[0].utf8);
    }
}

// ---- archive

TEST_F(MailImportExportTest, ArchiveTakesEveryAttachmentUnderItsOwnName)
{
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    auto first = MakeMail("one");
    first->m_mail.AddAttachment("a.jpg", std::string("\xFF\xD8\x01", 3));
    // Taken as it stands, this name would lead out of the folder into which the archive is
    // unpacked. It has to be stored as .._up, a plain file name.
    first->m_mail.AddAttachment("../up", "u");
    auto second = MakeMail("two");
    // The same name as in the first mail but with other content. Names must be unique across all
    // selected mails, not just within one.
    second->m_mail.AddAttachment("a.jpg", "second");
    dlg.Inbox()->AddRecord(0, std::move(first));
    dlg.Inbox()->AddRecord(1, std::move(second));
    dlg.Inbox()->SelectAll(true);
    ASSERT_TRUE(dlg.IsCommandEnabled(IoDlgT::ID_EXPORT_ARCHIVE));
    const std::string zip = m_out + "/att.zip";
    m_files.answers = {zip};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_ARCHIVE));
    const std::string listing = Python("import sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                       "    for i in z.infolist(): print(i.filename, z.read(i).hex())\n",
                                       {zip});
    // Entries follow the order of the mails and their attachments. The hex digits 75 are the
    // letter u, and the second a.jpg appears as a(0).jpg with its own bytes.
    EXPECT_EQ(listing, "a.jpg ffd801\n.._up 75\na(0).jpg " + Hex("second") + "\n");
}

TEST_F(MailImportExportTest, ArchiveFileThatCannotBeWrittenHandsOverNothing)
{
    IoDlgT& dlg = Open();
    auto mail = MakeMail("one");
    mail->m_mail.AddAttachment("a.jpg", "x");
    dlg.Inbox()->AddRecord(0, std::move(mail));
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    dlg.Inbox()->SelectAll(true);
    // No file can be made in the temporary folder's place (even as root).
    const char* oldTmp = getenv("TMPDIR");
    // Copied, because the pointer from getenv may no longer be valid after setenv has changed the
    // variable.
    const std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", "/proc", 1);
    m_files.answers = {m_out + "/att.zip"};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_ARCHIVE));
    // The environment belongs to the whole test process, so it is put back before the checks. A
    // variable that was not set before is removed again, which is not the same as leaving it
    // empty.
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to open file.\n\nno work folder could be made"});
    // The work folder is made before the user is asked for a file, so this failure comes without a
    // file dialog.
    EXPECT_TRUE(m_files.asked.empty());
    EXPECT_FALSE(fs::exists(m_out + "/att.zip"));
}

TEST_F(MailImportExportTest, AttachmentNamesTakeTheFirstFreeNumber)
{
    const std::string folder = m_out;
    EXPECT_EQ(mailwindow::UniqueAttachmentFileName(folder, "a.b.jpg"), "a.b.jpg");
    IoWriteFile(folder + "/a.b.jpg", "");
    // The number goes in front of the first dot, not the last one, and counting starts at 0.
    EXPECT_EQ(mailwindow::UniqueAttachmentFileName(folder, "a.b.jpg"), "a(0).b.jpg");
    IoWriteFile(folder + "/a(0).b.jpg", "");
    EXPECT_EQ(mailwindow::UniqueAttachmentFileName(folder, "a.b.jpg"), "a(1).b.jpg");
    IoWriteFile(folder + "/noext", "");
    // Without a dot there is no extension to keep, and the number goes to the end.
    EXPECT_EQ(mailwindow::UniqueAttachmentFileName(folder, "noext"), "noext(0)");
    // The name goes in as CP932 and comes back in UTF-8, the form used on disk.
    EXPECT_EQ(mailwindow::UniqueAttachmentFileName(folder, kKanji + ".txt"), kKanjiUtf8 + ".txt");
    // Two dots would mean the parent folder, so both become underscores.
    EXPECT_EQ(mailwindow::UniqueAttachmentFileName(folder, ".."), "__");
    // Together with the plain name below, the numbers 0 to 999 are all taken. The search ends
    // there and gives an empty name, which a caller has to treat as no name found.
    for (int n = 0; n <= 999; ++n)
        IoWriteFile(folder + "/full(" + std::to_string(n) + ")", "");
    IoWriteFile(folder + "/full", "");
    EXPECT_EQ(mailwindow::UniqueAttachmentFileName(folder, "full"), "");
}

// ---- imports

TEST_F(MailImportExportTest, EmailWrittenByPythonBecomesAFileMail)
{
    const std::string eml = m_out + "/in.eml";
    const std::string out = Python(
        "import sys\nfrom email.message import EmailMessage\n"
        "m = EmailMessage()\n"
        "m['From'] = 'Taro <taro@x.jp>'\nm['To'] = 'a@x.jp, B <b@x.jp>'\nm['Cc'] = 'c@x.jp'\n"
        "m['Subject'] = '\\u53cb\\u9054 hello'\n"
        "m['Date'] = 'Mon, 12 May 2003 10:20:30 +0900'\n"
        "m.set_content('\\u672c\\u6587\\n2nd\\n', charset='iso-2022-jp')\n"
        "m.add_attachment(bytes([0, 1, 255]), maintype='application', subtype='octet-stream', filename='a.bin')\n"
        "m.add_attachment(b'PNGDATA', maintype='image', subtype='png', filename='p.png')\n"
        "open(sys.argv[1], 'wb').write(bytes(m))\nprint('ok')\n",
        {eml});
    // Anything else than ok is a traceback, and the import would have no file to read.
    ASSERT_EQ(out, "ok\n");
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder(dlg.Outbox()->GetName()));
    // Occupies row 0, so the imported mail must come after it, and gives a bold row to compare
    // with.
    dlg.Outbox()->AddRecord(0, MakeMail("before", "made here", CMailTime(2004, 5, 6, 7, 8, 9), "", false));
    m_files.answers = {eml};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_EMAIL));
    ASSERT_EQ(dlg.Outbox()->GetItemCount(), 2);
    ASSERT_EQ(Subjects(*dlg.Outbox()).back(), kKanji + " hello");
    const int row = 1;
    const CMailRecord& r = *dlg.Outbox()->GetRecord(row);
    EXPECT_EQ(r.m_mail.GetFrom(), "taro@x.jp");
    // Only the addresses are kept: the name B is dropped and the two are joined by a comma without
    // a blank.
    EXPECT_EQ(r.m_mail.GetTo(), "a@x.jp,b@x.jp");
    EXPECT_EQ(r.m_mail.GetCc(), "c@x.jp");
    // The line feeds that Python was given come back as CR LF.
    EXPECT_EQ(r.m_mail.GetBody(), cp932::FromUtf8("\xE6\x9C\xAC\xE6\x96\x87") + "\r\n2nd\r\n");
    EXPECT_EQ(r.m_nStatus, 0);
    EXPECT_EQ(r.m_nKind, 0);
    // Origin 1 belongs to a mail read from a file. The list shows such a row without bold, which
    // is checked below against the mail made here.
    EXPECT_EQ(r.m_nOrigin, 1);
    EXPECT_EQ(r.m_nPictSet, 0);
    ASSERT_EQ(r.m_mail.GetAttachments().size(), 2u);
    EXPECT_EQ(r.m_mail.GetAttachments()[0].name, "a.bin");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(r.m_mail.GetAttachments()[0].data, std::string("\x00\x01\xFF", 3));
    EXPECT_EQ(r.m_mail.GetAttachments()[1].data, "PNGDATA");
    EXPECT_FALSE(IsBold(*dlg.Outbox(), row));
    EXPECT_TRUE(IsBold(*dlg.Outbox(), 0));  // made here

    // A mail in UTF-8 from another program: the plain form of what CP932 cannot hold, and a
    // message naming the file and how many characters changed.
    const std::string accents = m_out + "/caf\xC3\xA9.eml";  // café.eml
    IoWriteFile(accents, "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@x.de>\r\nSubject: =?UTF-8?Q?Caf=C3=A9?=\r\n"
                         "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                         "Caf\xC3\xA9, na\xC3\xAFve, Zo\xC3\xAB \xE2\x80\x93 10 \xE2\x82\xAC and \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x98\x80\r\n");
    m_files.answers = {accents};
    {
        m_boxes = std::make_unique<CMessageBoxScript>();
        // Taken only after m_boxes has been replaced, since the replacement destroys the script
        // that was there before.
        const CMessageBoxScript& boxes = *m_boxes;
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_EMAIL));
        ASSERT_EQ(dlg.Outbox()->GetItemCount(), 3);
        const CInetMailMsg& m = dlg.Outbox()->GetRecord(2)->m_mail;
        EXPECT_EQ(m.GetFrom(), "jm@x.de");  // addresses are kept without names
        EXPECT_EQ(m.GetSubject(), "Cafe");
        // Accented letters lose their accent, the dash becomes a hyphen, the euro sign becomes EUR
        // and the emoji, which has no plain form, a question mark. The two kanji exist in CP932
        // and stay.
        EXPECT_EQ(m.GetBody(), "Cafe, naive, Zoe - 10 EUR and \x8E\xCA\x90\x5E ?\r\n");
        ASSERT_EQ(boxes.asked().size(), 1u);
        // The nine are the two ü of the sender's name, the é of the subject, and in the body é, ï,
        // ë, the dash, the euro sign and the emoji. The name counts although only the address is
        // stored, and a replacement of several letters counts as one.
        EXPECT_EQ(boxes.asked()[0].text, "9 characters that cannot be stored were replaced:\ncaf\xC3\xA9.eml: 9");
        // Removed again, so that each import that follows lands in row 2 and the count stays
        // comparable.
        dlg.Outbox()->DeleteRow(2);
    }

    // Japanese mails as Japanese mailers write them: the vendor characters arrive whole, untold.
    for (const char* charset : {"iso-2022-jp", "shift_jis"}) {
        SCOPED_TRACE(charset);
        const std::string jp = m_out + "/" + charset + ".eml";
        // Starts at a value other than 0, so that a code left untouched cannot pass for success.
        int code = -1;
        const std::string log = vxtest::LoopbackServer::RunScript(
            "make_jp_mail.py", {jp, charset, "写真①㈱㍻髙", "本文①㈱㍻髙です", "添付①㈱㍻髙.txt"}, &code);
        ASSERT_EQ(code, 0) << log;
        m_files.answers = {jp};
        m_boxes = std::make_unique<CMessageBoxScript>();
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_EMAIL));
        ASSERT_EQ(dlg.Outbox()->GetItemCount(), 3);
        const CInetMailMsg& m = dlg.Outbox()->GetRecord(2)->m_mail;
        EXPECT_EQ(m.GetSubject(), cp932::FromUtf8("写真①㈱㍻髙"));
        EXPECT_EQ(m.GetBody(), cp932::FromUtf8("本文①㈱㍻髙です") + "\r\n");
        ASSERT_EQ(m.GetAttachments().size(), 1u);
        EXPECT_EQ(m.GetAttachments()[0].name, cp932::FromUtf8("添付①㈱㍻髙.txt"));
        // Each of these characters has a place in CP932, so nothing is replaced and nothing may be
        // reported.
        EXPECT_TRUE(m_boxes->asked().empty());
        dlg.Outbox()->DeleteRow(2);
    }

    // Unlabelled 8-bit mails as older mailers write them (bytes from the code table and the
    // UTF-8 and Latin-1 tables), and a Shift_JIS one with ASCII tilde and backslash: each kept
    // as its text, the changes told.
    const std::string sjis = "\x8E\xCA\x90\x5E\x87\x40\x83\x65\x83\x58\x83\x67";  // 写真①テスト
    // Without a charset label the bytes themselves have to decide. The Shift_JIS and the UTF-8
    // form of one text must end as the same CP932 bytes, while R\xE9sum\xE9 is taken as Latin-1.
    // It loses two accents in the subject and two in the body, hence the 4 in the notice.
    const struct {
        const char* what;
        std::string type, subject, body, storedSubject, storedBody, notice;
    } raws[] = {
        {"raw Shift_JIS", "", sjis, sjis, sjis, sjis, ""},
        {"raw UTF-8", "", "\xE5\x86\x99\xE7\x9C\x9F\xE2\x91\xA0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
         "\xE5\x86\x99\xE7\x9C\x9F\xE2\x91\xA0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", sjis, sjis, ""},
        {"raw Latin-1", "", "R\xE9sum\xE9", "R\xE9sum\xE9", "Resume", "Resume",
         "4 characters that cannot be stored were replaced:\nraw.eml: 4"},
        {"Shift_JIS, tilde and backslash", "Content-Type: text/plain; charset=Shift_JIS\r\n",
         "=?Shift_JIS?B?YX5iXGOBYA==?=", "a~b\\c\x81\x60", "a~b\\c\x81\x60", "a~b\\c\x81\x60", ""},
    };
    for (const auto& r : raws) {
        SCOPED_TRACE(r.what);
        // The type either brings its own line end or is empty, so the empty line that closes the
        // headers is there in both cases.
        IoWriteFile(m_out + "/raw.eml", "From: a@x.jp\r\nSubject: " + r.subject + "\r\n" + r.type + "\r\n" + r.body + "\r\n");
        m_files.answers = {m_out + "/raw.eml"};
        m_boxes = std::make_unique<CMessageBoxScript>();
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_EMAIL));
        ASSERT_EQ(dlg.Outbox()->GetItemCount(), 3);
        const CInetMailMsg& m = dlg.Outbox()->GetRecord(2)->m_mail;
        EXPECT_EQ(m.GetSubject(), r.storedSubject);
        EXPECT_EQ(m.GetBody(), r.storedBody + "\r\n");
        EXPECT_EQ(m_boxes->Texts(), r.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.notice});
        dlg.Outbox()->DeleteRow(2);
    }

    // A file that is no message adds nothing.
    IoWriteFile(m_out + "/bad.eml", "");
    m_files.answers = {m_out + "/bad.eml"};
    // True says that the command was carried out, not that a mail came in; the unchanged count of
    // 2 below shows the refusal.
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_EMAIL));
    EXPECT_EQ(dlg.Outbox()->GetItemCount(), 2);
}

TEST_F(MailImportExportTest, LumettaMailsGoToTheirFolders)
{
    // A new reader is built for each import, because its queues are emptied while it is read.
    CLumettaReader::SetFactory([] {
        auto reader = std::make_unique<ScriptedLumetta>();
        reader->receiveFolders = {kKanji, "..", "a/b"};
        reader->sendFolders = {"Sent old"};
        CLumettaReader::Mail m;
        m.sender = "s@x.jp";
        m.subject = "in inbox";
        m.read = true;
        m.year = 2003, m.month = 5, m.day = 12, m.hour = 10, m.minute = 20, m.second = 30;
        // The queue keeps a copy, so the same object can be altered for the next mail, and values
        // that are not set again, such as the date, carry over.
        reader->received.push_back(m);
        m.subject = "in kanji folder";
        m.read = false;
        // Numbers start at 1 for the first listed folder, and 0 stands for the system box. So 1
        // means the kanji folder and 2 the entry named with two dots.
        m.folder = 1;
        reader->received.push_back(m);
        m.subject = "in dot-dot";
        m.folder = 2;
        reader->received.push_back(m);
        CLumettaReader::Mail s;
        s.recipient = "to@x.jp";
        // The gaps stand for address fields left blank. They must be skipped, leaving c1, c3 and
        // c6 in Cc with no doubled commas.
        s.moreAddresses = {"c1@x.jp", "", "c3@x.jp", "", "", "c6@x.jp"};
        s.subject = "sent mail";
        s.folder = 0;
        reader->sent.push_back(s);
        s.subject = "sent in folder";
        s.folder = 1;
        reader->sent.push_back(s);
        s.subject = "unknown index";
        // Only one send folder is listed, so 9 points past the end. The mail must not turn up in
        // the Outbox or in the folder Sent old.
        s.folder = 9;
        reader->sent.push_back(s);
        return reader;
    });
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_LUMETTA));
    ASSERT_FALSE(Messages().empty());
    // Only the opening sentence of the notice is compared, which is 25 characters long.
    EXPECT_EQ(Messages().front().substr(0, 25), "Import Lumetta mail file.");
    EXPECT_EQ(Subjects(*dlg.Inbox()), std::vector<std::string>{"in inbox"});
    EXPECT_EQ(Subjects(*dlg.Outbox()), std::vector<std::string>{"sent mail"});
    EXPECT_EQ(FolderSubjects(dlg, kKanji), std::vector<std::string>{"in kanji folder"});
    EXPECT_EQ(FolderSubjects(dlg, "Sent old"), std::vector<std::string>{"sent in folder"});
    // A negative index means not found: names that cannot serve as a file name must not become
    // folders of the tree.
    EXPECT_LT(dlg.FolderTree()->TreeFindItem(".."), 0);
    EXPECT_LT(dlg.FolderTree()->TreeFindItem("a/b"), 0);
    EXPECT_FALSE(fs::exists(m_root + "/.zml"));
    const CMailRecord& in = *dlg.Inbox()->GetRecord(0);
    EXPECT_EQ(in.m_mail.GetFrom(), "s@x.jp");
    EXPECT_EQ(in.m_nStatus, CMailRecord::statusRead);
    EXPECT_EQ(in.m_nOrigin, 0);
    EXPECT_TRUE(in.m_mail.GetDate() == CMailTime(2003, 5, 12, 10, 20, 30));
    EXPECT_TRUE(IsBold(*dlg.Inbox(), 0));
    const CMailRecord& out = *dlg.Outbox()->GetRecord(0);
    EXPECT_EQ(out.m_mail.GetTo(), "to@x.jp");
    EXPECT_EQ(out.m_mail.GetCc(), "c1@x.jp,c3@x.jp,c6@x.jp");
    EXPECT_EQ(out.m_nStatus, CMailRecord::statusNotRead);

    // The default reader finds no store: only the notice.
    CLumettaReader::SetFactory(nullptr);
    m_boxes = std::make_unique<CMessageBoxScript>();
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_LUMETTA));
    EXPECT_EQ(Messages().size(), 1u);
    // Still the one mail of the first import, so the second run added nothing.
    EXPECT_EQ(dlg.Inbox()->GetItemCount(), 1);
}

// A previous-version mail file from its table: 32-bit little-endian values, strings as a length
// and bytes combined with the key byte.
class IoSmbBytes {
public:
    // Shifts the low byte out first, so the file is little-endian whatever the machine: 2003, or
    // 0x7D3, gives D3 07 00 00. Like the other writers it returns the object, so calls can be
    // chained.
    IoSmbBytes& Int(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_b.push_back(char(v >> (8 * i)));
        return *this;
    }
    IoSmbBytes& Str(const std::string& s)
    {
        // The length is written plainly and counts bytes; only the characters after it are
        // combined with the key.
        Int(uint32_t(s.size()));
        for (char c : s)
            m_b.push_back(char(uint8_t(c) ^ COldMailStore::kOldMailKey));
        return *this;
    }
    // header: value, string, two values, record count
    IoSmbBytes& Head(uint32_t count) { return Int(1).Str("h").Int(2).Int(3).Int(count); }
    // record: two values, flags, three values, five strings (-, to, from, -, body), six date values
    IoSmbBytes& Record(uint32_t flags, const std::string& body)
    {
        Int(0).Int(0).Int(flags).Int(0).Int(0).Int(0);
        Str("").Str("to@x.jp").Str("from@x.jp").Str("").Str(body);
        for (int v : {2003, 5, 12, 10, 20, 30})
            Int(uint32_t(v));
        return *this;
    }
    const std::string& Bytes() const { return m_b; }

private:
    std::string m_b;
};

TEST_F(MailImportExportTest, PreviousVersionMailsGoToTheirFolders)
{
    const std::string old = m_root + "/old";
    fs::create_directories(old);
    // One tab stands for one level. The kanji folder lies below Sent Items, yet its box file
    // stands beside the others under its own name. The last folder has a line but no box file,
    // which must not raise a message.
    IoWriteFile(old + "/Tree.six", "Root\r\n\tInbox\r\n\tSent Items\r\n\t\t" + kKanji + "\r\n\tNo file\r\n");
    IoWriteFile(old + "/Inbox.smb", IoSmbBytes().Head(1).Record(0x01, "to inbox").Bytes());
    IoWriteFile(old + "/Sent Items.smb", IoSmbBytes().Head(1).Record(0x05, "to outbox").Bytes());
    // The list holds the folder name in CP932, while the file on disk is spelled in UTF-8, so the
    // import has to convert between the two.
    IoWriteFile(old + "/" + kKanjiUtf8 + ".smb", IoSmbBytes().Head(2).Record(0x10, "f1").Record(0x01, "f2").Bytes());
    IoDlgT& dlg = Open();
    AddMails(*dlg.Inbox(), {"kept"});
    auto answerFolder = [](const std::string& folder) {
        // Stands in for running the dialog: it fills in the folder and presses OK. The folder is
        // captured by value, because the runner is called after answerFolder has returned.
        mailtools::SetDialogRunner([folder](QDialog& d) {
            FindControl<QLineEdit>(&d, COldMailImportDlg::IDC_FOLDER)->setText(QString::fromStdString(folder));
            d.accept();
            return d.result();
        });
    };
    answerFolder(old);
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_OLD));
    // The old records are written without a subject, so the mails are told apart by their bodies.
    auto bodies = [](const CMailListCtrl& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(list.GetRecord(i)->m_mail.GetBody());
        return out;
    };
    // The mail that was there before keeps its place, and the imported one is added after it.
    EXPECT_EQ(bodies(*dlg.Inbox()), (std::vector<std::string>{"body", "to inbox"}));
    EXPECT_EQ(bodies(*dlg.Outbox()), std::vector<std::string>{"to outbox"});
    ASSERT_GE(dlg.FolderTree()->TreeFindItem(kKanji), 0);
    CMailBox box;
    // The folder is read from its box file, which shows that the import has saved it and did not
    // merely add it to the tree.
    LoadMailBoxFile(box, m_data + "/" + kKanjiUtf8 + ".zml");
    ASSERT_EQ(box.GetCount(), 2);
    EXPECT_EQ(box.GetAt(0)->m_mail.GetBody(), "f1");
    EXPECT_EQ(box.GetAt(1)->m_mail.GetBody(), "f2");
    EXPECT_TRUE(Messages().empty());

    // The message names the folder list and why it gave nothing.
    answerFolder(m_root + "/empty");
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_OLD));
    // A folder that does not exist fails when the list is opened, so the reason is the system's.
    // The empty list below can be opened, and there the import has to give a reason of its own.
    EXPECT_EQ(Messages(), std::vector<std::string>{"No Velantrix mail data was found in the selected folder!\n\n" +
                                                   m_root + "/empty/Tree.six: No such file or directory"});
    m_boxes = std::make_unique<CMessageBoxScript>();
    fs::create_directories(m_root + "/nofolders");
    IoWriteFile(m_root + "/nofolders/Tree.six", "");
    answerFolder(m_root + "/nofolders");
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_OLD));
    EXPECT_EQ(Messages(), std::vector<std::string>{"No Velantrix mail data was found in the selected folder!\n\n" +
                                                   m_root + "/nofolders/Tree.six: the list names no mail folder"});
}

// A predecessor box from its table: archive string signature, version, count, then the
// records in the mail record's archive form.
std::string IoMorvanBox(const std::string& sig, int32_t version, const std::vector<std::string>& subjects)
{
    std::string b;
    // One length byte is enough for a signature below 255 characters; the one used here has 23.
    b.push_back(char(sig.size()));
    b += sig;
    // Version and count go out low byte first, so 200 becomes C8 00 00 00.
    for (int32_t v : {version, int32_t(subjects.size())})
        for (int i = 0; i < 4; ++i)
            b.push_back(char(uint32_t(v) >> (8 * i)));
    CMemFile f;
    {
        // The archive ends with this scope, before the memory file is read, so what it still held
        // in its buffer has been written by then.
        CArchive ar(&f, CArchive::store);
        for (const std::string& s : subjects)
            MakeMail(s)->Serialize(ar);
    }
    return b + std::string(f.Data().begin(), f.Data().end());
}

TEST_F(MailImportExportTest, PredecessorBoxesGoToTheirFolders)
{
    const std::string folder = m_root + "/morvan";
    fs::create_directories(folder);
    const std::string sig = "MorvanVevorMailDataFile";
    IoWriteFile(folder + "/morvan_inbox.zml", IoMorvanBox(sig, 200, {"in 1", "in 2"}));
    // The signature is right and only the version differs from the 200 of the others. The box is
    // passed over without a message and the Outbox stays empty.
    IoWriteFile(folder + "/morvan_outbox.zml", IoMorvanBox(sig, 300, {"bad version"}));
    // The ini file names the folders in CP932, whereas their box files carry UTF-8 names.
    IoWriteFile(folder + "/MailData.ini", "[FolderList]\r\nNumFolders=3\r\nFolder001=Work\r\nFolder002=" + kKanji +
                                              "\r\nFolder003=Broken\r\n");
    IoWriteFile(folder + "/Work.zml", IoMorvanBox(sig, 200, {"work"}));
    IoWriteFile(folder + "/" + kKanjiUtf8 + ".zml", IoMorvanBox(sig, 200, {"kanji"}));
    // A well-formed signature string, length 5 and then the text, but not the expected one. The
    // folder is still added to the tree and stays empty.
    IoWriteFile(folder + "/Broken.zml", "\x05" "Other");
    IoDlgT& dlg = Open();
    AddMails(*dlg.Inbox(), {"mine"});
    mailtools::SetDialogRunner([&](QDialog& d) {
        FindControl<QLineEdit>(&d, CMorvanImportDlg::IDC_FOLDER)->setText(QString::fromStdString(folder));
        d.accept();
        return d.result();
    });
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_PREDECESSOR));
    // Mails that are already in the Inbox stay in front, followed by those of the box in their own
    // order.
    EXPECT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"mine", "in 1", "in 2"}));
    EXPECT_EQ(dlg.Outbox()->GetItemCount(), 0);
    EXPECT_EQ(FolderSubjects(dlg, "Work"), std::vector<std::string>{"work"});
    EXPECT_EQ(FolderSubjects(dlg, kKanji), std::vector<std::string>{"kanji"});
    EXPECT_GE(dlg.FolderTree()->TreeFindItem("Broken"), 0);
    EXPECT_TRUE(FolderSubjects(dlg, "Broken").empty());
    EXPECT_TRUE(Messages().empty());
}

// ---- files that cannot be used: the message names the file and why

// Where the file of a case stands.
enum class FilePlace {
    bytes,             // the case's bytes at the path
    missing,           // nothing at the path, its folder there
    missingFolder,     // not even the folder
    folderIsAFile,     // a file stands where the folder should be
    pathIsAFolder,     // a folder at the path itself
    lockedFolder,      // the folder (with the file) has mode 000: no bar to root
};

// Makes the place of a case for path in folder; a locked folder is unlocked at the end.
class FilePlaceKeeper {
public:
    FilePlaceKeeper(FilePlace place, const std::string& folder, const std::string& path, const std::string& bytes)
        : m_folder(folder)
    {
        // Nothing is made at all, so the folder is missing along with the file.
        if (place == FilePlace::missingFolder)
            return;
        if (place == FilePlace::folderIsAFile) {
            IoWriteFile(folder, "x");
            return;
        }
        // For a folder at the path itself the parent folders are made on the way. In the other
        // cases only the folder is made and the path stays free.
        fs::create_directories(place == FilePlace::pathIsAFolder ? path : folder);
        if (place == FilePlace::bytes || place == FilePlace::lockedFolder)
            IoWriteFile(path, bytes);
        // Comes after the file is written, since mode 000 would bar that too. m_locked is set only
        // if the change worked, so the destructor undoes nothing that was not done.
        if (place == FilePlace::lockedFolder)
            m_locked = ::chmod(folder.c_str(), 0) == 0;
    }
    ~FilePlaceKeeper()
    {
        // Without its access rights the folder could not be emptied when the test's files are
        // cleared away.
        if (m_locked)
            ::chmod(m_folder.c_str(), 0700);
    }
    // With a copy, the first of the two to go would unlock the folder while the other still counts
    // on it.
    FilePlaceKeeper(const FilePlaceKeeper&) = delete;
    FilePlaceKeeper& operator=(const FilePlaceKeeper&) = delete;

private:
    std::string m_folder;
    bool m_locked = false;
};

// A mail with an attachment, written out by hand: headers, the text part, a base64 part and
// the closing boundary.
const std::string kWholeEml =
    "From: Taro <taro@x.jp>\r\n"
    "To: b@x.jp\r\n"
    "Subject: parts\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"SEP\"\r\n"
    "\r\n"
    "--SEP\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "\r\n"
    "body\r\n"
    "--SEP\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename=\"a.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAEC/w==\r\n"
    "--SEP--\r\n";

// The bytes matter only for the places bytes and lockedFolder, as the other places put no mail at
// the path.
struct EmlImportCase {
    const char* name;
    FilePlace place;
    std::string bytes;
    const char* reason;  // the system's or the reader's
};

// The two cut mails are pieces of kWholeEml, which must therefore be defined above. One ends two
// characters into the base64 text, the other inside the address on the To line. The Png entry
// gives its length of 16 because it holds zero bytes.
const EmlImportCase kEmlImports[] = {
    {"Missing", FilePlace::missing, "", "No such file or directory"},
    {"FolderIsAFile", FilePlace::folderIsAFile, "", "Not a directory"},
    {"PathIsAFolder", FilePlace::pathIsAFolder, "", "Is a directory"},
    {"LockedFolder", FilePlace::lockedFolder, kWholeEml, "Permission denied"},
    {"Empty", FilePlace::bytes, "", "not an e-mail message"},
    {"Text", FilePlace::bytes, "this is not a mail, only some text\r\nand a second line\r\n", "not an e-mail message"},
    {"Png", FilePlace::bytes, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not an e-mail message"},
    {"CutInTheAttachment", FilePlace::bytes, kWholeEml.substr(0, kWholeEml.find("AAEC") + 2), "the message ends early"},
    {"CutInTheHeaders", FilePlace::bytes, kWholeEml.substr(0, kWholeEml.find("b@x.jp") + 3), "the message ends early"},
};

// GoogleTest finds this by the type of its argument and prints the case's name with it instead of
// the raw bytes of the struct. It has to stay in the namespace of that type.
void PrintTo(const EmlImportCase& c, std::ostream* os) { *os << c.name; }

// Joins the import fixture with a parameter, so each case runs as a test of its own with a new
// window and new folders.
class EmlImportFails : public MailImportExportTest, public testing::WithParamInterface<EmlImportCase> {};

// Import from Email with a file it cannot use: "Unable to open file.", the path (CP932) and why;
// nothing is added. The same place with the whole mail imports it.
TEST_P(EmlImportFails, NamesTheFileAndWhyAndAddsNothing)
{
    const EmlImportCase& c = GetParam();
    // Declared out here so that, once filled, it lasts to the end of the test and covers the
    // import. It is filled only for the locked folder, because the && stops before emplace for
    // other places. Root can enter a folder of mode 000, and the case would then prove nothing.
    std::optional<vxtest::WithoutFileAccessOverride> asUser;
    if (c.place == FilePlace::lockedFolder && !asUser.emplace().Active())
        GTEST_SKIP() << "root could not give up its file access override";
    const std::string folder = m_out + "/\xE5\x8F\x97\xE4\xBF\xA1";  // 受信
    const std::string path = folder + "/\xE6\x89\x8B\xE7\xB4\x99.eml";  // 手紙.eml
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    dlg.Inbox()->AddRecord(0, MakeMail("before"));
    {
        // The keeper lives just as long as the command needs the place. When its scope ends a
        // locked folder is open again, before the results are checked.
        FilePlaceKeeper keeper(c.place, folder, path, c.bytes);
        m_files.answers = {path};
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_EMAIL));
    }
    // Here the path is expected in the UTF-8 spelling used on disk, followed by the system's or
    // the reader's reason.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to open file.\n\n" + path + ": " + c.reason});
    EXPECT_EQ(Subjects(*dlg.Inbox()), std::vector<std::string>{"before"});

    // The retry is made only where the case itself had put a file at the path, so a whole mail can
    // simply take its place.
    if (c.place != FilePlace::bytes)
        return;
    m_boxes = std::make_unique<CMessageBoxScript>();
    IoWriteFile(path, kWholeEml);
    m_files.answers = {path};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_EMAIL));
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"before", "parts"}));
    const CMailRecord& r = *dlg.Inbox()->GetRecord(1);
    ASSERT_EQ(r.m_mail.GetAttachments().size(), 1u);
    // The four bytes that the base64 text AAEC/w== stands for. The length is needed because the
    // first of them is zero.
    EXPECT_EQ(r.m_mail.GetAttachments()[0].data, std::string("\x00\x01\x02\xFF", 4));
}

// The case names become the last part of the test names, so they must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, EmlImportFails, testing::ValuesIn(kEmlImports),
                         [](const testing::TestParamInfo<EmlImportCase>& info) { return std::string(info.param.name); });

struct EmlExportCase {
    const char* name;
    FilePlace place;
    const char* reason;
};

// A missing file is no case here, since an export normally makes a new one. What stops it is the
// folder or something else standing at the path.
const EmlExportCase kEmlExports[] = {
    {"NoFolder", FilePlace::missingFolder, "No such file or directory"},
    {"FolderIsAFile", FilePlace::folderIsAFile, "Not a directory"},
    {"PathIsAFolder", FilePlace::pathIsAFolder, "Is a directory"},
    {"LockedFolder", FilePlace::lockedFolder, "Permission denied"},
};

// Shows a failed case by its name, as for the import cases.
void PrintTo(const EmlExportCase& c, std::ostream* os) { *os << c.name; }

class EmlExportFails : public MailImportExportTest, public testing::WithParamInterface<EmlExportCase> {};

// Save as e-mail to a file that cannot be written: message 15049 with the path and why.
TEST_P(EmlExportFails, NamesTheFileAndWhy)
{
    const EmlExportCase& c = GetParam();
    // Held to the end of the test as in the import cases, so that root too is refused by the
    // locked folder.
    std::optional<vxtest::WithoutFileAccessOverride> asUser;
    if (c.place == FilePlace::lockedFolder && !asUser.emplace().Active())
        GTEST_SKIP() << "root could not give up its file access override";
    const std::string folder = m_out + "/\xE9\x80\x81\xE4\xBF\xA1";  // 送信
    const std::string path = folder + "/\xE6\x89\x8B\xE7\xB4\x99.eml";  // 手紙.eml
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    dlg.Inbox()->AddRecord(0, MakeMail("one"));
    ListSelectItem(*dlg.Inbox(), 0, true);
    {
        // The text old is written only for the locked folder; the other places of this table put
        // no file at the path.
        FilePlaceKeeper keeper(c.place, folder, path, "old");
        m_files.answers = {path};
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_EMAIL));
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to write file.\nFailed to export.\n\n" +
                                                   path + ": " + c.reason});
}

INSTANTIATE_TEST_SUITE_P(Files, EmlExportFails, testing::ValuesIn(kEmlExports),
                         [](const testing::TestParamInfo<EmlExportCase>& info) { return std::string(info.param.name); });

TEST_F(MailImportExportTest, SaveAsEmailWritesOneSelectedMail)
{
    IoDlgT& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder(dlg.Inbox()->GetName()));
    // A question mark may not stand in a file name, so the suggested name has an underscore there,
    // while the subject inside the mail keeps it.
    dlg.Inbox()->AddRecord(0, MakeMail(kKanji + "?", "text"));
    dlg.Inbox()->AddRecord(1, MakeMail("other"));
    ListSelectItem(*dlg.Inbox(), 0, true);
    const std::string eml = m_out + "/one.eml";
    m_files.answers = {eml};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_EMAIL));
    ASSERT_EQ(m_files.asked.size(), 1u);
    EXPECT_EQ(m_files.asked[0].fileName, kKanjiUtf8 + "_.eml");
    EXPECT_EQ(m_files.asked[0].defExt, "eml");
    // The default policy makes Python decode the encoded subject, and printing it as hex keeps the
    // result free of the console's encoding.
    EXPECT_EQ(Python("import sys, email\nfrom email import policy\n"
                     "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.default)\n"
                     "print(m['From'], m['Subject'].encode('utf-8').hex(), m.get_content().strip())\n",
                     {eml}),
              "from@x.jp " + Hex(kKanjiUtf8 + "?") + " text\n");
    // With two selected rows nothing happens.
    ListSelectItem(*dlg.Inbox(), 1, true);
    m_files.answers = {m_out + "/two.eml"};
    ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_EXPORT_EMAIL));
    // The count is still that of the first export, so the command ended before it asked for a
    // file.
    EXPECT_EQ(m_files.asked.size(), 1u);
    EXPECT_FALSE(fs::exists(m_out + "/two.eml"));
}

// ---- the predecessor's files

void WriteOwnBox(const std::string& path, const std::string& subject)
{
    // Written through CMailBox and its own save function, unlike the bytes IoMorvanBox puts
    // together by hand. Only the file name given by the tests marks it as the predecessor's.
    CMailBox box;
    box.Add(MakeMail(subject));
    ASSERT_TRUE(SaveMailBoxFile(box, path));
}

TEST_F(MailImportExportTest, PredecessorFilesInTheProgramFolderAtStart)
{
    const std::string program = m_root + "/program";
    // Has to be there before Open, because the search in the program folder happens at the start.
    WriteOwnBox(program + "/morvan_inbox.zml", "old inbox");
    IoDlgT& dlg = Open();
    // Two messages in this order: the question with the folder in which the files were found, then
    // the result.
    const std::vector<std::string> expected = {"Mail data of previous version is found.\nRead this data.\n\nLocation:" +
                                                   program,
                                               "Successfully imported mail data of previous version."};
    EXPECT_EQ(Messages(), expected);
    ASSERT_FALSE(m_boxes->asked().empty());
    EXPECT_TRUE(m_boxes->asked()[0].utf8);  // the folder as the file system spells it
    EXPECT_EQ(Subjects(*dlg.Inbox()), std::vector<std::string>{"old inbox"});
    Close();

    // Once the system boxes have their files, nothing is asked.
    m_boxes = std::make_unique<CMessageBoxScript>();
    // Opens on the data the first run left behind. The old file still stands in the program
    // folder, so the silence comes from the boxes that now exist.
    Open();
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MailImportExportTest, PredecessorFilesFromAChosenFolder)
{
    IoDlgT& dlg = Open();
    AddMails(*dlg.Inbox(), {"mine"});
    const std::string none = m_root + "/none", bad = m_root + "/bad", good = m_root + "/good";
    for (const std::string& f : {none, bad, good})
        fs::create_directories(f);
    // A file of the right name with unusable content, which must give another message than a
    // folder with no such file.
    IoWriteFile(bad + "/morvan_inbox.zml", "garbage");
    WriteOwnBox(good + "/morvan_inbox.zml", "old inbox");
    // The good folder comes last, so the two refused ones are tried while the Inbox still holds
    // only its own mail.
    struct Case {
        std::string folder;
        const char* message;
    } cases[] = {
        {none, "No mail data of previous version is found in selected folder."},
        {bad, "Failed to export mail data of previous version."},
        {good, "Successfully imported mail data of previous version."},
    };
    // Catches the folder at which the browser is asked to begin, which is m_root for each of the
    // cases.
    std::string start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        m_boxes = std::make_unique<CMessageBoxScript>();
        mailtools::SetFolderBrowser([&](QWidget*, const std::string&, const std::string& s) {
            start = s;
            return c.folder;
        });
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_IMPORT_OLD_FOLDER));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(start, m_root);
    }
    // The mails the Inbox held stay beside the imported ones.
    std::vector<std::string> subjects = Subjects(*dlg.Inbox());
    // Sorted because only the presence of both mails is checked, not their order in the list.
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"mine", "old inbox"}));
}

// ---- pages

TEST_F(MailImportExportTest, SupportPageAddress)
{
    // An address is taken from the ini file only if it is a web address. A missing file, a missing
    // key and a file address all lead to the built-in page.
    struct Case {
        const char* name;
        std::optional<std::string> ini;
        const char* opened;
    } cases[] = {
        {"NoFile", std::nullopt, "https://support.velantrix.example/"},
        {"Value", "[VELANTRIX]\nTECHSUPPORT=https://help.example.org/a\n", "https://help.example.org/a"},
        {"NoValue", "[VELANTRIX]\nEDITION=0\n", "https://support.velantrix.example/"},
        {"NotWeb", "[VELANTRIX]\nTECHSUPPORT=file:///etc/passwd\n", "https://support.velantrix.example/"},
    };
    IoDlgT& dlg = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = m_root + "/program/Velantrix.ini";
        // Clears away the file of the case before, so that NoFile really has none. The window
        // stays open throughout, so the command must look at the file each time it runs.
        fs::remove(ini);
        if (c.ini)
            IoWriteFile(ini, *c.ini);
        // Emptied before each command, so the comparison also shows that exactly one page was
        // opened.
        m_urls.opened.clear();
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_ONLINE_SUPPORT));
        EXPECT_EQ(m_urls.opened, std::vector<std::string>{c.opened});
    }
}

TEST_F(MailImportExportTest, NuisanceGuideCommandRunsTheNoticeAndThePage)
{
    // A loopback address, so the guide does not point at a host outside the test machine.
    IoWriteFile(m_root + "/program/Velantrix.ini", "[VELANTRIX]\nNUISANCEGUIDE=http://127.0.0.1:9/guide\n");
    // With noMore at 0 the notice comes first, and cancelling it ends the command. With 1 the page
    // comes at once. Accepting the page opens a message window for the address-change notice, and
    // rejecting it does not.
    struct Case {
        const char* name;
        int noMore;
        int noticeAnswer;
        int pageAnswer;
        std::vector<std::string> expected;  // dialogs run
        int noticeMails;                     // message windows opened on the address-change notice
    } cases[] = {
        {"NoticeThenPage", 0, QDialog::Accepted, QDialog::Rejected, {"notice", "page"}, 0},
        {"CancelInNotice", 0, QDialog::Rejected, QDialog::Accepted, {"notice"}, 0},
        {"NoMoreSkipsNotice", 1, QDialog::Accepted, QDialog::Rejected, {"page"}, 0},
        {"ChangeNotice", 1, QDialog::Accepted, QDialog::Accepted, {"page"}, 1},
    };
    IoDlgT& dlg = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CProfile p = Profile();
            // The window is already open, so the command has to read this setting when it runs.
            p.WriteProfileInt("ConfirmTroubleMail", "NoMore", c.noMore);
        }
        std::vector<std::string> ran;
        // Notes which of the two dialogs was run and gives back the case's answer as its result,
        // without showing anything.
        mailtools::SetDialogRunner([&](QDialog& d) {
            if (dynamic_cast<CNuisanceMailNoticeDlg*>(&d)) {
                ran.push_back("notice");
                return c.noticeAnswer;
            }
            if (dynamic_cast<CNuisanceMailPageDlg*>(&d))
                ran.push_back("page");
            return c.pageAnswer;
        });
        int noticeMails = 0;
        // Receives the dialogs that go through the fixture and not through the runner above. It
        // refers to the counter of this pass, so it is set anew for each case. A message window is
        // counted only in the address-change mode and then closed as rejected.
        m_onDialog = [&](QDialog& d) {
            if (auto* detail = dynamic_cast<CDetailMailDlg*>(&d))
                noticeMails += detail->GetMode() == mailwindow::kModeAddressChange ? 1 : 0;
            return int(QDialog::Rejected);
        };
        m_dialogs = 0;
        ASSERT_TRUE(dlg.ExecuteCommand(IoDlgT::ID_NUISANCE_GUIDE));
        EXPECT_EQ(ran, c.expected);
        EXPECT_EQ(noticeMails, c.noticeMails);
        // Together with the check before it, this shows that no dialog other than the expected
        // message window was opened.
        EXPECT_EQ(m_dialogs, c.noticeMails);
    }
}

} // namespace
