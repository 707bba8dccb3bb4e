// Imports of older mail stores, their dialogs and the export file dialog.
#include "mailtools/ExportFileDialog.h"
#include "mailtools/ImportStrings.h"
#include "mailtools/MorvanImport.h"
#include "mailtools/OldMailImport.h"
#include "mailtools/SpecCharPicker.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/MailTime.h"
#include "vxtest/DataDir.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// "Jushin" (received) in CP932 kanji, and the same name as a UTF-8 file name.
const std::string kKanjiCp932 = "\x8E\xF3\x90\x4D";
const std::string kKanjiUtf8 = "\xE5\x8F\x97\xE4\xBF\xA1";

// Replaces the whole file. The stream is a temporary, so the file is flushed and closed when the
// statement ends and can be read at once. Binary mode keeps CR LF and high bytes as given, and a
// failed open is not reported.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A previous-version mail file written from its table: 32-bit little-endian values, strings
// as a 32-bit length and bytes combined with the key byte.
class SmbBytes {
public:
    // XORed into each byte of a string but not into its length or the plain numbers. For example
    // 'a' is 0x61 and is stored as 0xC6.
    static constexpr uint8_t kKey = 0xA7;

    SmbBytes& Int(uint32_t v)
    {
        // Lowest byte first; the cast keeps the low 8 bits of each shift, so 1000 (0x3E8) becomes
        // E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            m_b.push_back(char(v >> (8 * i)));
        return *this;
    }
    SmbBytes& Str(const std::string& s)
    {
        // The length goes out uncombined and counts bytes, not characters, so a two-kanji CP932
        // name has length 4.
        Int(uint32_t(s.size()));
        for (char c : s)
            m_b.push_back(char(uint8_t(c) ^ kKey));
        return *this;
    }
    // header: value, string, two values, record count
    SmbBytes& Head(uint32_t count) { return Int(7).Str("header").Int(1).Int(2).Int(count); }
    // record: two values, flags, three values, five strings (-, to, from, -, body), six date values
    SmbBytes& Record(uint32_t flags, const std::string& to, const std::string& from, const std::string& body,
                     std::array<int, 6> date = {2003, 5, 12, 10, 20, 30})
    {
        Int(11).Int(12).Int(flags).Int(13).Int(14).Int(15);
        // The order matters, because strings carry no tag. A reader that is off by one would
        // return "ignored1" or "ignored4" where the tests expect an address or a body.
        Str("ignored1").Str(to).Str(from).Str("ignored4").Str(body);
        // Year, month, day, hour, minute and second, each as a full 32-bit value, in the order in
        // which the tests pass them to CMailTime.
        for (int v : date)
            Int(uint32_t(v));
        return *this;
    }
    const std::string& Bytes() const { return m_b; }

private:
    std::string m_b;
};

// Box header of the predecessor written from its table: archive string signature, version,
// count; records in the mail record's own archive form.
std::string MorvanBox(const std::string& sig, int32_t version, int32_t count, const std::vector<CMailRecord*>& recs)
{
    std::string b;
    // One length byte is enough for the short signatures used here. The count passed in is written
    // as it stands and is not taken from recs, so a caller can claim three records and store two.
    b.push_back(char(sig.size()));
    b += sig;
    for (int32_t v : {version, count})
        for (int i = 0; i < 4; ++i)
            b.push_back(char(uint32_t(v) >> (8 * i)));
    CMemFile f;
    {
        // The inner block ends the archive before f.Data() is read, so that anything the archive
        // still holds back has reached the memory file.
        CArchive ar(&f, CArchive::store);
        for (CMailRecord* r : recs)
            r->Serialize(ar);
    }
    return b + std::string(f.Data().begin(), f.Data().end());
}

class MailImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps parallel runs apart. A directory left under the same
        // name by an aborted run is removed first, since stray mail files would change the counts.
        m_root = fs::temp_directory_path() / ("vxmailimport" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        // Both variables are overwritten, so paths derived from them during the tests lie inside
        // the temporary directory and not in the user's own folders.
        setenv("HOME", m_root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        m_data = (m_root / "data").string();
        // Window titles and message texts are compared literally, so the strings are added before
        // any dialog is built.
        mailtools::AddImportStrings(CStringTable::Current());
    }
    void TearDown() override
    {
        // The hooks outlive a test, while the lambdas installed by the tests capture locals by
        // reference. Clearing them keeps a later test from calling into variables that are gone.
        mailtools::SetDialogRunner(nullptr);
        mailtools::SetFolderBrowser(nullptr);
        fs::remove_all(m_root);
    }

    fs::path m_root;
    std::string m_data;
};

// ---- previous version

TEST_F(MailImportTest, TreeGivesDeeperLinesInFileOrder)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    };
    // The first line is the root and sets the depth to beat. In the second row the root has one
    // tab, so Same with one tab is dropped, A with two and B with three are taken, and the blank
    // and tab-only lines give nothing. Names stay in CP932. A name becomes part of a file path, so
    // "..", "." and names with either slash are dropped.
    const Case cases[] = {
        {"the sample", "Root\r\n\tInbox\r\n\tSent Items\r\n\t\tFriends\r\n", {"Inbox", "Sent Items", "Friends"}},
        {"LF only, indented root", "\tRoot\n\tSame\n\t\tA\n\n\t\t\n\t\t\tB", {"A", "B"}},
        {"kanji", "R\n\t" + kKanjiCp932 + "\n", {kKanjiCp932}},
        {"names that would leave the folder", "R\n\t..\n\t.\n\ta/b\n\ta\\b\n\tok\n", {"ok"}},
        {"root only", "Root\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COldMailStore::ParseTree(c.text), c.names) << c.what;
}

TEST_F(MailImportTest, StatusFromFlags)
{
    // The rows fit one rule: start from 8 when bit 0x01 or 0x02 is set and 0x04 is clear,
    // otherwise from 4, then add 1 for bit 0x10. So 0x11 gives 8 + 1 = 9, 0x05 gives 4 because
    // 0x04 wins over 0x01, and 0x14 gives 4 + 1 = 5. Bit 0x08 changes nothing in 0x0C.
    const std::pair<uint32_t, int32_t> cases[] = {{0x10, 5}, {0x01, 8}, {0x05, 4}, {0x02, 8}, {0x00, 4},
                                                  {0x03, 8}, {0x11, 9}, {0x14, 5}, {0x0C, 4}};
    for (auto [flags, status] : cases)
        EXPECT_EQ(COldMailStore::StatusFromFlags(flags), status) << std::hex << flags;
}

TEST_F(MailImportTest, StoreReadsEveryFolderAndSkipsDamagedFiles)
{
    // Five names below the root, of which ".." is refused; the other four keep their place in the
    // list even when their file is missing or damaged.
    WriteBytes(m_data + "/Tree.six",
               "Root\r\n\tInbox\r\n\tSent Items\r\n\t\tFriends\r\n\t" + kKanjiCp932 + "\r\n\t..\r\n");
    // Three records with different flags, an empty body and an explicit date, so that a mistake in
    // the size of one record would spoil those after it.
    WriteBytes(m_data + "/Inbox.smb", SmbBytes()
                                          .Head(3)
                                          .Record(0x10, "me@x.jp", "you@y.jp", "line1\r\nline2")
                                          .Record(0x01, "a@b", "c@d", "")
                                          .Record(0x05, "e@f", "g@h", "third", {1999, 12, 31, 23, 59, 58})
                                          .Bytes());
    // A count the bytes cannot hold: the file adds nothing.
    WriteBytes(m_data + "/Sent Items.smb", SmbBytes().Head(1000).Record(0x01, "a", "b", "c").Bytes());
    // Friends has no file. The parent's file of ".." must not be read.
    WriteBytes(m_root.string() + "/.smb", SmbBytes().Head(1).Record(0x01, "out", "side", "x").Bytes());
    // The tree names this folder in CP932 while the file on disk has the UTF-8 name, so its record
    // is found only if the store converts the name before opening the file.
    WriteBytes(m_data + "/" + kKanjiUtf8 + ".smb", SmbBytes().Head(1).Record(0x00, "k", kKanjiCp932, "b").Bytes());

    // Given with a trailing slash here and without one in the next test; both forms have to work.
    COldMailStore store(m_data + "/");
    ASSERT_TRUE(store.IsValid());
    // The stale entry shows that the vector is replaced and not appended to.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(store.GetFolderNames(names), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"Inbox", "Sent Items", "Friends", kKanjiCp932}));
    // Three records from Inbox and one from the kanji folder. Sent Items is damaged and Friends
    // has no file, and neither stops the folders after it from being read.
    ASSERT_EQ(store.GetCount(), 4);
    const COldMailRecord* r = store.GetAt(0);
    EXPECT_EQ(r->m_mail.GetTo(), "me@x.jp");
    EXPECT_EQ(r->m_mail.GetFrom(), "you@y.jp");
    EXPECT_EQ(r->m_mail.GetBody(), "line1\r\nline2");
    // The record layout has no subject field, so the subject stays empty.
    EXPECT_EQ(r->m_mail.GetSubject(), "");
    EXPECT_TRUE(r->m_mail.GetDate() == CMailTime(2003, 5, 12, 10, 20, 30));
    // Flags 0x10 give 4 + 1.
    EXPECT_EQ(r->m_nStatus, 5);
    // Kind, origin and picture set are not copied from the record, whose plain numbers here are 11
    // to 15 and the flags.
    EXPECT_EQ(r->m_nKind, 0);
    EXPECT_EQ(r->m_nOrigin, 0);
    EXPECT_EQ(r->m_nPictSet, 1);
    EXPECT_EQ(store.GetAt(1)->m_nStatus, 8);
    EXPECT_EQ(store.GetAt(2)->m_nStatus, 4);
    EXPECT_TRUE(store.GetAt(2)->m_mail.GetDate() == CMailTime(1999, 12, 31, 23, 59, 58));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.GetAt(i)->m_nFolder, 0);
    // The folder number is the position in the name list. Sent Items and Friends take up 1 and 2
    // without giving records, so the kanji folder is 3.
    EXPECT_EQ(store.GetAt(3)->m_nFolder, 3);
    // Text comes out in CP932 as it was stored, with just the key byte undone.
    EXPECT_EQ(store.GetAt(3)->m_mail.GetFrom(), kKanjiCp932);

    // Taking the records empties the store, so a second call would have nothing left to hand over.
    auto taken = store.TakeRecords();
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_EQ(store.GetCount(), 0);
}

TEST_F(MailImportTest, StoreWithoutFoldersIsInvalid)
{
    EXPECT_FALSE(COldMailStore(m_data).IsValid());  // no Tree.six
    WriteBytes(m_data + "/Tree.six", "Root\r\n");
    WriteBytes(m_data + "/Root.smb", SmbBytes().Head(1).Record(1, "a", "b", "c").Bytes());
    // The first tree line is the root and does not count as a folder. Root.smb therefore adds
    // nothing although it holds a good record, and a store without any folder is not valid.
    COldMailStore rootOnly(m_data);
    EXPECT_FALSE(rootOnly.IsValid());
    EXPECT_EQ(rootOnly.GetCount(), 0);
}

TEST_F(MailImportTest, MailFileStringsAndCounts)
{
    // A string beyond the limit is cut on a character boundary and the rest skipped, so the
    // fields after it still read.
    const std::string longBody = std::string(1023, 'a') + kKanjiCp932 + "tail";
    // The limit falls after the 1023 letters but before the end of the first two-byte character.
    // Half a character must not stay behind, so it goes as a whole and the body ends at 1023
    // bytes; the other 8 of the 1031 bytes are skipped.
    const std::string bytes = SmbBytes().Head(1).Record(0, "to", "from", longBody).Bytes();
    {
        CMemFile f(bytes.data(), bytes.size());
        CArchive ar(&f, CArchive::load);
        auto recs = COldMailStore::ReadMailFile(ar, 2);
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0]->m_mail.GetBody(), std::string(1023, 'a'));
        EXPECT_TRUE(recs[0]->m_mail.GetDate() == CMailTime(2003, 5, 12, 10, 20, 30));
        EXPECT_EQ(recs[0]->m_nFolder, 2);
        // Nothing is left over: the cut part of the body and the six date values after it were all
        // consumed.
        EXPECT_EQ(f.GetRemaining(), 0u);
    }
    struct Bad {
        const char* what;
        std::string bytes;
    };
    // One record's six leading numbers, then 0x7FFFFFFF as the length of its first string. With
    // 100 bytes behind it the reader has to fail and not return a short string.
    std::string hugeString = SmbBytes().Head(1).Int(0).Int(0).Int(1).Int(0).Int(0).Int(0).Int(0x7FFFFFFF).Bytes();
    // Each row runs out of data at a different place: at a whole second record, inside a string,
    // and two bytes before the end of the last date value.
    const Bad bad[] = {
        {"count beyond the bytes", SmbBytes().Head(2).Record(1, "a", "b", "c").Bytes()},
        {"string beyond the bytes", hugeString + std::string(100, 'x')},
        {"cut-off date", bytes.substr(0, bytes.size() - 2)},
    };
    for (const Bad& b : bad) {
        CMemFile f(b.bytes.data(), b.bytes.size());
        CArchive ar(&f, CArchive::load);
        // The reader itself throws. Turning that into a file that adds nothing is left to the
        // store, as the damaged Sent Items file above shows.
        EXPECT_THROW(COldMailStore::ReadMailFile(ar, 0), CArchiveException) << b.what;
    }
}

TEST_F(MailImportTest, OldMailDialogTakesTheFolderWithoutTrailingSlash)
{
    struct Case {
        const char* typed;
        const char* browsed;
        bool ok;
        std::string result;
    };
    // An accepted empty edit and a cancelled dialog both give an empty result, so a caller cannot
    // tell them apart by the string.
    const Case cases[] = {
        {"/tmp/old/", nullptr, true, "/tmp/old"},
        {"", nullptr, true, ""},
        {"/tmp/old", nullptr, false, ""},
        {"/start", "/picked/\xE5\x8F\x97/", true, "/picked/\xE5\x8F\x97"},
    };
    for (const Case& c : cases) {
        std::string browseStart, browseTitle;
        // Replaces the folder picker, notes what it was asked and returns the case's folder, or an
        // empty string when the case does not browse.
        mailtools::SetFolderBrowser([&](QWidget*, const std::string& title, const std::string& start) {
            browseTitle = title;
            browseStart = start;
            return std::string(c.browsed ? c.browsed : "");
        });
        // Takes the place of the modal loop: it works the controls directly and returns the result
        // that the clicked button has set.
        mailtools::SetDialogRunner([&](QDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Import Old Velantrix Mail"));
            // The text is set before Browse is clicked, because the picker is expected to start at
            // the folder in the edit.
            FindControl<QLineEdit>(&dlg, COldMailImportDlg::IDC_FOLDER)->setText(QString::fromUtf8(c.typed));
            if (c.browsed)
                FindControl<QPushButton>(&dlg, COldMailImportDlg::IDC_BROWSE)->click();
            // Button ids 1 and 2 are OK and Cancel.
            FindControl<QPushButton>(&dlg, c.ok ? 1 : 2)->click();
            return dlg.result();
        });
        EXPECT_EQ(mailtools::SelectOldMailFolder(), c.result) << c.typed;
        if (c.browsed) {
            EXPECT_EQ(browseStart, c.typed);
            EXPECT_EQ(browseTitle, "Velantrix Mail");
        }
    }
}

// ---- predecessor

TEST_F(MailImportTest, MorvanFolderListKeepsNamesWithBoxes)
{
    // Without MailData.ini there is no folder list and the call fails.
    EXPECT_FALSE(CMorvanMailSet().ReadFolderList(m_data));
    // Each entry probes one rule. Gone has no box file, ".." and "a/b" are not plain names, and
    // Folder006 lies past NumFolders=5. That leaves Work and the kanji name.
    WriteBytes(m_data + "/MailData.ini", "[FolderList]\r\nNumFolders=5\r\nFolder001=Work\r\nFolder002=Gone\r\n"
                                         "Folder003=" + kKanjiCp932 + "\r\nFolder004=..\r\nFolder005=a/b\r\n"
                                         "Folder006=Beyond\r\n");
    // Empty box files will do, since a name is kept by the presence of its box and the contents
    // are not read here. Beyond gets one too, so that the folder count alone keeps it out.
    for (const std::string& box : {std::string("Work"), kKanjiUtf8, std::string("Beyond")})
        WriteBytes(m_data + "/" + box + ".zml", "");
    WriteBytes(m_root.string() + "/.zml", "");
    fs::create_directories(m_data + "/a");
    // The box for "a/b" does exist, so it is the slash in the name that keeps the folder out.
    WriteBytes(m_data + "/a/b.zml", "");
    CMorvanMailSet set;
    ASSERT_TRUE(set.ReadFolderList(m_data + "/"));
    EXPECT_EQ(set.GetFolderNames(), (std::vector<std::string>{"Work", kKanjiCp932}));

    // A list without NumFolders still counts as read, with no folders. The names from the call
    // before are dropped, so one set can be read again.
    WriteBytes(m_data + "/MailData.ini", "[FolderList]\r\n");
    EXPECT_TRUE(set.ReadFolderList(m_data));
    EXPECT_TRUE(set.GetFolderNames().empty());
}

TEST_F(MailImportTest, MorvanBoxSignatureVersionAndRecords)
{
    // The two records differ in status, kind and picture set. The last argument is the picture
    // set, checked as 2 below after the round trip through the box.
    CMailRecord a("from@x", "to@y", "", "", "Subject " + kKanjiCp932, "body", CMailTime(2004, 2, 3, 4, 5, 6),
                  CMailRecord::statusRead, CMailRecord::kindPhone, 1, 0, 0, 2);
    CMailRecord b("b@x", "c@y", "", "", "two", "", CMailTime(2005, 1, 1, 0, 0, 0), CMailRecord::statusSent,
                  CMailRecord::kindLocal, 0, 0, 0, 1);
    struct Case {
        const char* what;
        std::string bytes;
        int cause;  // -1: no exception
        int records;
    };
    const std::string good = MorvanBox("MorvanVevorMailDataFile", 200, 2, {&a, &b});
    // The signature and the version are checked before any record is taken, so both refusals leave
    // the set empty. The last row claims three records and holds two.
    const Case cases[] = {
        {"two records", good, -1, 2},
        {"own signature", MorvanBox("VelantrixMailDataFile", 200, 2, {&a, &b}), CArchiveException::badSchema, 0},
        {"version 300", MorvanBox("MorvanVevorMailDataFile", 300, 2, {&a, &b}), CArchiveException::badSchema, 0},
        {"count beyond the records", MorvanBox("MorvanVevorMailDataFile", 200, 3, {&a, &b}),
         CArchiveException::endOfFile, 2},
    };
    for (const Case& c : cases) {
        CMorvanMailSet set;
        CMemFile f(c.bytes.data(), c.bytes.size());
        CArchive ar(&f, CArchive::load);
        // Stays -1 when nothing is thrown, which is what the good box expects.
        int cause = -1;
        try {
            set.ReadMailFile(ar);
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
        }
        EXPECT_EQ(cause, c.cause) << c.what;
        // ReadMailFile adds records as it goes: when the third one is missing, the two already
        // read stay in the set. A caller that wants all or nothing must see to it itself, as
        // ReadMailBoxFile does.
        ASSERT_EQ(set.GetCount(), c.records) << c.what;
        // The refused boxes have no records to look at, so the getters are called just for the
        // rows with two.
        if (c.records) {
            EXPECT_EQ(set.GetAt(0)->m_mail.GetSubject(), "Subject " + kKanjiCp932);
            EXPECT_EQ(set.GetAt(0)->m_nPictSet, 2);
            EXPECT_EQ(set.GetAt(1)->m_mail.GetFrom(), "b@x");
        }
    }

    // A whole file adds all or nothing.
    CMorvanMailSet set;
    WriteBytes(m_data + "/morvan_inbox.zml", good);
    // The same short box as above, now as a file. Its two readable records must not be left in the
    // set.
    WriteBytes(m_data + "/bad.zml", MorvanBox("MorvanVevorMailDataFile", 200, 3, {&a, &b}));
    EXPECT_TRUE(set.ReadMailBoxFile(m_data + "/morvan_inbox.zml"));
    EXPECT_FALSE(set.ReadMailBoxFile(m_data + "/bad.zml"));
    EXPECT_FALSE(set.ReadMailBoxFile(m_data + "/missing.zml"));
    // Two records from the good file; had the bad one left its own behind there would be four.
    EXPECT_EQ(set.TakeRecords().size(), 2u);
}

TEST_F(MailImportTest, MorvanDialogFolders)
{
    // Read after SetUp has moved HOME, and used as the base for each folder expected below.
    const std::string docs = vxfs::DocumentsFolder();
    auto edit = [](QDialog& dlg) { return FindControl<QLineEdit>(&dlg, CMorvanImportDlg::IDC_FOLDER); };
    {
        CMorvanImportDlg dlg;
        EXPECT_EQ(edit(dlg)->text().toStdString(), docs + "/Morvan/Mail");
        edit(dlg)->setText("/typed");
        // Choosing a version puts its default folder in the edit, even over text that was typed.
        FindControl<QRadioButton>(&dlg, CMorvanImportDlg::IDC_VERSION5)->click();
        EXPECT_EQ(edit(dlg)->text().toStdString(), docs + "/MorvanMail");
        EXPECT_EQ(dlg.GetVersion(), 1);
        FindControl<QRadioButton>(&dlg, CMorvanImportDlg::IDC_VERSION6)->click();
        EXPECT_EQ(edit(dlg)->text().toStdString(), docs + "/Morvan/Mail");
    }
    // The program's own mail data folder is refused in any case; anything else is taken.
    struct Case {
        std::string typed;
        bool refused;
    };
    // The comparison ignores case and a trailing slash but covers the whole path, so Mail2 is
    // accepted although it starts with the refused name. An empty folder is accepted as well.
    const Case cases[] = {{docs + "/Velantrix/Mail", true}, {docs + "/velantrix/MAIL/", true},
                          {docs + "/Velantrix/Mail2", false}, {"", false}, {"/x/\xE5\x8F\x97/", false}};
    for (const Case& c : cases) {
        // Catches the message boxes while it lives, so that the refusal can be compared and does
        // not wait for a user. It is built anew for each case, so texts do not carry over.
        CMessageBoxScript boxes;
        std::string folder = "unset";
        mailtools::SetDialogRunner([&](QDialog& dlg) {
            // The version is clicked before the folder is typed, since a click on a version can
            // replace the edit's text, as seen above.
            FindControl<QRadioButton>(&dlg, CMorvanImportDlg::IDC_VERSION4)->click();
            edit(dlg)->setText(QString::fromStdString(c.typed));
            FindControl<QPushButton>(&dlg, 1)->click();
            // A refused folder leaves the dialog open and not accepted, so Cancel is needed to end
            // it. After a good folder the first click was enough.
            if (dlg.result() != QDialog::Accepted)
                FindControl<QPushButton>(&dlg, 2)->click();
            return dlg.result();
        });
        const bool ok = mailtools::SelectMorvanMailFolder(folder);
        EXPECT_EQ(ok, !c.refused) << c.typed;
        EXPECT_EQ(boxes.Texts(), c.refused ? std::vector<std::string>{"Unable to select this folder."}
                                           : std::vector<std::string>{})
            << c.typed;
        // The folder is compared just for accepted cases; after a refusal the return value is what
        // counts.
        if (!c.refused) {
            EXPECT_EQ(folder, mailtools::RemoveTrailingSlash(c.typed));
        }
    }
    // Browse starts at the edit's folder with its title.
    std::string title, start;
    mailtools::SetFolderBrowser([&](QWidget*, const std::string& t, const std::string& s) {
        title = t, start = s;
        return std::string("/chosen/");
    });
    // A new dialog opens on its default folder, which is therefore the start that the browser has
    // to receive.
    CMorvanImportDlg dlg;
    FindControl<QPushButton>(&dlg, CMorvanImportDlg::IDC_BROWSE)->click();
    EXPECT_EQ(title, "Select folder where Morvan Vevor mail data is located.");
    EXPECT_EQ(start, docs + "/Morvan/Mail");
    // The picked folder is stored without its trailing slash, like a typed one.
    EXPECT_EQ(edit(dlg)->text().toStdString(), "/chosen");
}

// ---- export file dialog

class ExportScript : public IFileDialogScript {
public:
    // Keeps the request for the checks and gives back the prepared answer. While the answer is
    // empty the dialog ends as cancelled; a path ends it with OK.
    std::optional<std::string> Answer(const CMyFileDialog::Request& r) override
    {
        asked = r;
        return answer;
    }
    CMyFileDialog::Request asked;
    std::optional<std::string> answer;
};

TEST_F(MailImportTest, ExportDialogKeepsItsChoicesInTheProfile)
{
    CProfile profile = CProfile::AtPath(m_root.string() + "/mail.ini");
    // Style is stored and TargetBox is not, so the dialog must start with 1 from the profile and 0
    // by default.
    profile.WriteProfileInt("Export", "Style", 1);
    ExportScript script;
    // The script is a local object, so the earlier one is kept here and put back at the end,
    // before this one goes out of scope.
    IFileDialogScript* old = IFileDialogScript::Install(&script);
    {
        CExportFileDialog dlg = mailtools::MakeCsvExportDialog(nullptr, &profile);
        EXPECT_EQ(dlg.m_nStyle, 1);
        EXPECT_EQ(dlg.m_nTarget, 0);
        // Changed before the cancelled run and left alone afterwards, so the later OK has to write
        // this 1.
        dlg.m_nTarget = 1;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(script.asked.title, "Export Mail Data");
        EXPECT_FALSE(script.asked.open);
        EXPECT_EQ(script.asked.defExt, "csv");
        EXPECT_EQ(script.asked.filter, "CSV file (*.csv)|*.csv| text file (*.txt)|*.txt||");
        EXPECT_EQ(script.asked.flags, unsigned(CMyFileDialog::OFN_OVERWRITEPROMPT | CMyFileDialog::OFN_HIDEREADONLY |
                                               CMyFileDialog::OFN_ENABLESIZING));
        EXPECT_EQ(profile.GetProfileInt("Export", "TargetBox", 0), 0);  // Cancel writes nothing
        script.answer = m_data + "/out.csv";
        // The two runs share one dialog: Style goes from the stored 1 to 0 and TargetBox is
        // already 1.
        dlg.m_nStyle = 0;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetPathName(), m_data + "/out.csv");
    }
    // The default of -1 tells a stored 0 from a missing value.
    EXPECT_EQ(profile.GetProfileInt("Export", "Style", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("Export", "TargetBox", -1), 1);
    IFileDialogScript::Install(old);
}

// Shows the dialog's own controls in a Qt file dialog.
class ExportDialogProbe : public CExportFileDialog {
public:
    using CExportFileDialog::CExportFileDialog;
    // Makes the protected hook callable, so that the controls can be put into a file dialog which
    // the test shows and searches itself.
    void Customize(QFileDialog& dlg) { CustomizeQtDialog(dlg); }
};

TEST_F(MailImportTest, ExportDialogRadiosAndScreenshots)
{
    CProfile profile = CProfile::AtPath(m_root.string() + "/mail.ini");
    // Style 1 must check Tab and TargetBox 0 must check the selected folder.
    profile.WriteProfileInt("Export", "Style", 1);
    profile.WriteProfileInt("Export", "TargetBox", 0);
    ExportDialogProbe dlg(false, "csv", {}, 0, "CSV file (*.csv)|*.csv||", nullptr, &profile);
    QFileDialog fd;
    // The platform's own file dialog has no Qt widgets to add controls to or to find them in, so
    // Qt's version is needed.
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setAcceptMode(QFileDialog::AcceptSave);
    fd.setWindowTitle(QStringLiteral("Export Mail Data"));
    fd.setDirectory(QString::fromStdString(m_data));
    dlg.Customize(fd);
    fd.resize(640, 440);
    fd.show();
    // Lets the show and layout events run, without which the picture could be taken of a dialog
    // not yet laid out.
    QApplication::processEvents();
    auto* tab = FindControl<QRadioButton>(&fd, CExportFileDialog::IDC_TAB);
    auto* selected = FindControl<QRadioButton>(&fd, CExportFileDialog::IDC_SELECTED_FOLDER);
    auto* comma = FindControl<QRadioButton>(&fd, CExportFileDialog::IDC_COMMA);
    auto* all = FindControl<QRadioButton>(&fd, CExportFileDialog::IDC_ALL_FOLDERS);
    // Stops here if a control is missing, since the pointers are used right after.
    ASSERT_TRUE(tab && selected && comma && all);
    EXPECT_TRUE(tab->isChecked());
    EXPECT_TRUE(selected->isChecked());
    // Taken before the clicks, so the picture shows the choices from the profile.
    const QImage shot = fd.grab().toImage();
    // The clicks must reach the members at once, without the file dialog being accepted: comma
    // sets the style to 0, all folders the target to 1.
    comma->click();
    all->click();
    EXPECT_EQ(dlg.m_nStyle, 0);
    EXPECT_EQ(dlg.m_nTarget, 1);
    fd.hide();

    COldMailImportDlg old;
    old.show();
    CMorvanImportDlg morvan;
    morvan.show();
    QApplication::processEvents();
    const QImage oldShot = old.grab().toImage();
    const QImage morvanShot = morvan.grab().toImage();
    // The stored pictures are written just on request. In a normal run the dialogs are still shown
    // and drawn, but nothing is compared with the files.
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        const QString dir = QString::fromUtf8(vxtest::DataDir()) + "/data/";
        shot.save(dir + "exportfile.png");
        oldShot.save(dir + "oldmailimport.png");
        morvanShot.save(dir + "morvanimport.png");
    }
}

} // namespace
