/*
 * Drives CVxScheduleDoc from the outside through opening, saving, passwords, phone and Outlook
 * exchange, item editing and migration of the old data file, then checks the bytes on disk, the
 * boxes shown, the hints sent to the views and the modified flag. The DocTest fixture connects one
 * document to two recording views, a fake exchange and scripted dialogs. Answers must be queued or
 * set before the command that asks for them, because the scripts are consulted during the call.
 * Expected files are assembled with Bytes instead of the document's own writer, so the layout is
 * checked independently. Failure cases are tables run by parameterised tests, with PlaceKeeper
 * arranging the file system for each.
 */
#include "ScheduleBytes.h"

#include "vxdll/PasswordDialogs.h"
#include "calendar/ScheduleMigration.h"
#include "calendar/ScheduleText.h"
#include "calendar/VxScheduleDoc.h"
#include "core/Archive.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ui/MessageBox.h"
#include "vxext/FileFilter.h"
#include "vxext/MyFileDialog.h"
#include "vxtest/FileAccess.h"
#include "vxtest/FullDisk.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the hints in order and with repeats, so a test that compares the whole vector also proves
// that no further hint was sent.
struct RecordingView : CScheduleDocObserver {
    std::vector<int> hints;
    int initialUpdates = 0;
    void OnUpdate(CScheduleDocObserver*, int hint) override { hints.push_back(hint); }
    void OnInitialUpdate() override { ++initialUpdates; }
};

// Hands a fixed set of items to the document as the phone or Outlook would.
struct FakeExchange : CScheduleExchange {
    std::vector<CScheduleItem> phone;
    std::optional<std::vector<CScheduleItem>> outlook;  // nullopt: the dialog is cancelled
    bool ReadPhone(CScheduleList& list) override
    {
        // The check sees what the list already holds, including items added earlier in this loop,
        // so a second read into the same list adds nothing.
        for (const auto& it : phone)
            if (!list.ContainsDuplicate(it))
                list.Add(new CScheduleItem(it));
        // The result is true even if each item was a duplicate, so whether something was added has
        // to be told from the list itself.
        return true;
    }
    bool ImportOutlook(CScheduleList& result) override
    {
        // Cancel and an empty result differ: nullopt returns false, while an empty vector returns
        // true with nothing in the list.
        if (!outlook)
            return false;
        // Unlike ReadPhone this hands over duplicates too; leaving them out is the document's
        // part, which the Import test checks.
        for (const auto& it : *outlook)
            result.Add(new CScheduleItem(it));
        return true;
    }
};

// Replaces a file that is already there. The folder must exist: a failed write is not reported
// here and only shows in a later check.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes can be read back at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that is missing or cannot be read gives an empty vector, the same as a file of zero
// bytes.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The signature as a stored text: one length byte of 21, then the 21 characters, 22 bytes in all.
Bytes Signature()
{
    return Bytes().str(CVxScheduleDoc::kSignature);
}

// Answers the file dialogs with what the user typed (nullopt: Cancel) and the filter chosen;
// keeps what each was asked.
struct TypedFileName : IFileDialogScript {
    std::optional<std::string> typed;
    int filter = 0;
    std::vector<CMyFileDialog::Request> asked;
    std::optional<Choice> Choose(const CMyFileDialog::Request& request) override
    {
        // Recorded before the Cancel check, so a cancelled dialog counts as asked and its request
        // can still be examined.
        asked.push_back(request);
        if (!typed)
            return std::nullopt;
        return Choice{*typed, filter};
    }
};

class DocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_doc.AddView(&m_calView);
        m_doc.AddView(&m_listView);
        m_doc.SetExchange(&m_exchange);
        // The script is installed for the whole program, so the one replaced is kept and put back
        // in TearDown; otherwise the pointer to m_files would outlive the fixture.
        m_previousFiles = IFileDialogScript::Install(&m_files);
        // The default cost is also shared beyond this fixture, so it is saved before it is
        // changed.
        m_savedCost = CCrypto::DefaultCost();
        CCrypto::SetDefaultCost({1, 8 * 1024});
    }
    void TearDown() override
    {
        CCrypto::SetDefaultCost(m_savedCost);
        IFileDialogScript::Install(m_previousFiles);
    }

    std::string Path(const std::string& name) const { return m_folder.FilePath(name); }
    // Numbers the items from 0 on each call, so a second call offers SampleItem(0) again. The null
    // sender lets both views be notified, and the hints are then cleared so that a test sees only
    // its own. The document stays modified afterwards. With n of 0 or less nothing is added, but
    // the hints are still cleared.
    void AddItems(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(m_doc.AddNewItem(nullptr, new CScheduleItem(SampleItem(i))));
        m_calView.hints.clear();
        m_listView.hints.clear();
    }

    CVxTempFolder m_folder{"~VXcal"};
    CMessageBoxScript m_boxes;
    CPasswordDialogScript m_passwords;
    // The exchange and the views are declared before m_doc and so are destroyed after it, which
    // matters because the document is given pointers to them in SetUp.
    FakeExchange m_exchange;
    RecordingView m_calView, m_listView;
    CVxScheduleDoc m_doc;
    TypedFileName m_files;
    IFileDialogScript* m_previousFiles = nullptr;
    CCrypto::Cost m_savedCost{};
};

TEST_F(DocTest, WrittenFileStartsWithSignatureAndVersion)
{
    AddItems(1);
    ASSERT_TRUE(m_doc.OnSaveDocument(Path("a.vxs")));
    const auto bytes = ReadFile(Path("a.vxs"));
    const auto head = Signature().i32(1030).get();
    // Must hold before the next line, which forms an iterator head.size() bytes into the file.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(head.size())), head);
    EXPECT_EQ(bytes[0], 21);
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetTitle(), "a.vxs");
}

TEST_F(DocTest, SavedFileOpensWithItsItems)
{
    AddItems(3);
    ASSERT_TRUE(m_doc.OnSaveDocument(Path("a.vxs")));
    CVxScheduleDoc other;
    ASSERT_TRUE(other.OnOpenDocument(Path("a.vxs")));
    ASSERT_EQ(other.GetList().GetCount(), 3);
    // The last item is compared because one misread length in an earlier item would shift
    // everything behind it.
    EXPECT_EQ(*other.GetList().GetAt(2), *m_doc.GetList().GetAt(2));
}

// The texts of an opened file point into the file's bytes, which the document keeps; an item
// copied out keeps its texts when the next open drops the document's items.
TEST_F(DocTest, ItemCopiedOutKeepsItsTextsWhenTheNextOpenDropsTheItems)
{
    AddItems(3);
    m_doc.GetList().GetAt(1)->m_strTitle = cp932::FromUtf8("定例会議（第２会議室）");
    m_doc.GetList().GetAt(1)->m_strContents = std::string(300, 'c');
    ASSERT_TRUE(m_doc.OnSaveDocument(Path("a.vxs")));
    // The file's size is used for the junk blocks below, so that they ask the allocator for blocks
    // like the one just freed.
    const size_t size = ReadFile(Path("a.vxs")).size();

    CVxScheduleDoc other;
    ASSERT_TRUE(other.OnOpenDocument(Path("a.vxs")));
    // The test means something only if the title still points into the file's bytes at this
    // moment; a title that already had its own storage would survive in either case.
    ASSERT_TRUE(other.GetList().GetAt(1)->m_strTitle.IsStored());
    const CScheduleItem copy = *other.GetList().GetAt(1);
    ASSERT_TRUE(other.OpenDocumentFile(Path("a.vxs")));  // File > Open drops the items first
    ASSERT_TRUE(other.OnNewDocument());
    std::vector<std::unique_ptr<uint8_t[]>> junk;  // the freed bytes handed out and overwritten
    for (int k = 0; k < 8; ++k) {
        junk.emplace_back(new uint8_t[size]);
        // If the copy still pointed into the freed bytes, its texts could now read as a run of 'Z'
        // (0x5A) and the comparison below would fail.
        std::fill_n(junk.back().get(), size, uint8_t(0x5A));
    }
    // The comparison is with the document that wrote the file and was not reopened, so its texts
    // do not depend on the freed bytes.
    EXPECT_EQ(copy, *m_doc.GetList().GetAt(1));
}

// A file written elsewhere opens and saves to the bytes the rules give: the same bytes when
// its items are already numbered and normalised, else with the record numbers and the end and
// alarm fields the normalising rules set. Texts cover empty, a CP932 (Japanese) text, 254 bytes
// (the longest one-byte prefix), 255 and 70,000 bytes (the 16-bit and 32-bit prefixes).
TEST_F(DocTest, OpenThenSaveGivesTheBytesTheRulesGive)
{
    // The record number equals n, so an item placed at index n of a case is already numbered as
    // the save would number it.
    auto item = [](int n) {
        CScheduleItem it = SampleItem(n);
        it.m_nRecordNo = n;
        return it;
    };
    CScheduleItem texts = item(1);
    texts.m_strTitle = "\x89\xEF\x8B\x63 \x93\x8C\x8B\x9E";  // CP932 "meeting Tokyo"
    texts.m_strContents = std::string(254, 'c');
    texts.m_strLocation = std::string(255, 'l');
    texts.m_strTelNo.clear();
    texts.m_strUrl = std::string(70000, 'u');
    texts.m_strGeoPos.clear();

    // Stored with a stale record number, an end before the begin and no alarm date; saved with
    // its index, end = begin, alarm = begin date at 00:00.
    CScheduleItem stale = item(2);
    stale.m_nRecordNo = 9;
    // SampleItem(2) begins on 20240512, so the stored end is 20240511 and the saved one must be
    // 20240512.
    stale.m_nEndDate = stale.m_nBeginDate - 1;
    stale.m_nAlarmDate = 0;
    CScheduleItem normalised = stale;
    normalised.m_nRecordNo = 2;
    normalised.m_nEndDate = stale.m_nBeginDate;
    normalised.m_nEndTime = stale.m_nBeginTime;
    normalised.m_nAlarmDate = stale.m_nBeginDate;
    normalised.m_nAlarmTime = 0;
    // All day: end at 23:59:59 of the begin date.
    CScheduleItem allDay = item(3);
    allDay.m_bAllDay = 1;
    // The item stands at index 3 of its case and already has record number 3, so only the end
    // fields change.
    CScheduleItem allDayNormalised = allDay;
    allDayNormalised.m_nEndDate = allDay.m_nBeginDate;
    allDayNormalised.m_nEndTime = 235959;

    // Lays out a whole file by hand: signature, version 1030, an empty text, the item count, then
    // the items. It serves both as the input and as the expected output.
    const auto file = [](const std::vector<CScheduleItem>& items) {
        Bytes b = Signature();
        b.i32(1030).str("").i32(int32_t(items.size()));
        for (const auto& it : items)
            b.item1030(it);
        return b.get();
    };
    // Enough items (about 250 KB) for the writer to gather them into several pieces, the one
    // with the 70,000-byte text in the middle; the last has the first length of 7-byte prefix.
    std::vector<CScheduleItem> many;
    for (int n = 0; n < 1201; ++n) {
        CScheduleItem it = n == 600 ? texts : item(n);
        it.m_nRecordNo = n;
        // Lengths run from 0 to 299 and start over, so they cross the 254 to 255 step where the
        // prefix grows. Item 600 gets an empty content here (600 % 300 is 0) but keeps its
        // 70,000-byte URL.
        it.m_strContents = std::string(size_t(n % 300), char('a' + n % 26));
        many.push_back(it);
    }
    many.back().m_strGeoPos = std::string(65534, 'g');
    // stored is what goes on disk before the open, saved is what the following save must produce;
    // they are equal when normalising has nothing to change.
    struct Case {
        const char* name;
        std::vector<CScheduleItem> stored, saved;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"normalised", {item(0), texts}, {item(0), texts}},
        {"renumbered and normalised", {item(0), texts, stale, allDay}, {item(0), texts, normalised, allDayNormalised}},
        {"many", many, many},
    };
    // The clipboard block has no signature, so the 22 leading bytes are cut off and the block
    // starts at the version number.
    const auto body = [](const std::vector<uint8_t>& fileBytes) {
        return std::vector<uint8_t>(fileBytes.begin() + ptrdiff_t(Signature().size()), fileBytes.end());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = file(c.stored), saved = file(c.saved);
        WriteFile(Path("in.vxs"), stored);
        CVxScheduleDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("in.vxs")));
        ASSERT_TRUE(doc.OnSaveDocument(Path("out.vxs")));
        EXPECT_TRUE(ReadFile(Path("out.vxs")) == saved);
        if (c.stored.empty())
            continue;  // an empty clipboard block is refused
        // The clipboard block is read from a file in memory: the same body.
        CScheduleList list;
        ASSERT_TRUE(list.ReadFromGlobal(body(stored)));
        EXPECT_TRUE(list.CopyToGlobal() == body(saved));
    }
}

// Where a failing file stands. Files go in a folder with a Japanese name, so the path reaches
// the message converted to CP932.
enum class Place {
    bytes,             // the case's bytes at the path
    missing,           // nothing at the path
    missingFolder,     // nothing at the path's folder
    folderIsAFile,     // a file stands where the folder should be
    pathIsAFolder,     // a folder at the path itself
    unreadableFolder,  // the folder has mode 000 (no bar to root)
};

// Puts the place of a case in effect for path (in folder); a folder of mode 000 gets its
// mode back when the keeper goes.
class PlaceKeeper {
public:
    // Builds the folder, the file and the lock in that order. The bytes are used only for the
    // places bytes and unreadableFolder. For missing, the folder is made and left without the
    // file.
    PlaceKeeper(Place place, const std::string& folder, const std::string& path, const std::vector<uint8_t>& bytes)
        : m_folder(folder)
    {
        switch (place) {
        case Place::folderIsAFile:
            // With an ordinary file in the folder's position, resolving any path below it fails
            // with "Not a directory".
            WriteFile(folder, {'x'});
            return;
        case Place::pathIsAFolder:
            // The folder itself has not been made at this point, so this call has to create the
            // parent as well as the folder at path.
            vxfs::MakeDirectories(path);
            return;
        case Place::missingFolder:
            return;
        default:
            vxfs::MakeDirectories(folder);
        }
        if (place == Place::bytes || place == Place::unreadableFolder)
            WriteFile(path, bytes);
        // Has to come after WriteFile, since a folder of mode 000 would refuse the new file. A
        // failed chmod leaves m_locked false, and the destructor then changes nothing.
        if (place == Place::unreadableFolder)
            m_locked = ::chmod(folder.c_str(), 0) == 0;
    }
    ~PlaceKeeper()
    {
        // Mode 0700 gives the owner access again; without it the contents could not be removed
        // when the test's folder is cleared away.
        if (m_locked)
            ::chmod(m_folder.c_str(), 0700);
    }
    // A copy would hold the same folder and reset its mode when it went, while the first keeper
    // still relied on the lock.
    PlaceKeeper(const PlaceKeeper&) = delete;
    PlaceKeeper& operator=(const PlaceKeeper&) = delete;

private:
    std::string m_folder;
    bool m_locked = false;
};

const char kJapaneseFolder[] = "\xe4\xba\x88\xe5\xae\x9a";  // 予定

// The message of a failed load or save: its own line after the path (as the file system spells
// it), a blank line, the reason.
std::string FileMessage(const std::string& path, const std::string& text, const std::string& reason)
{
    // For path "x.vxs", the open text and the reason "Is a directory", the result is "x.vxs", the
    // line "The file could not be opened.", an empty line and "Is a directory".
    return path + "\n" + text + "\n\n" + reason;
}

const char kWrong[] = "not a calendar file";
const char kWrongText[] = "This is not a calendar file, or the file is damaged.";
const char kOpenText[] = "The file could not be opened.";
const char kSaveText[] = "The file could not be saved.";

// One way for an open to fail. The text is kOpenText when the file could not be opened and
// kWrongText when it was opened but its contents were refused.
struct OpenFailCase {
    const char* name;
    Place place;
    std::vector<uint8_t> bytes;
    const char* text;    // the message's own line
    const char* reason;  // the system's or the reader's
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct.
// Without it a failing case would be printed as raw bytes, pointers included.
void PrintTo(const OpenFailCase& c, std::ostream* os) { *os << c.name; }

class OpenFails : public DocTest, public ::testing::WithParamInterface<OpenFailCase> {};

TEST_P(OpenFails, NamesTheFileAndWhyLeavesAnEmptyDocumentAndSendsHint0)
{
    const auto& c = GetParam();
    std::optional<vxtest::WithoutFileAccessOverride> asUser;
    // Root can enter a folder of mode 000, so the override is given up for this case. asUser is
    // declared outside the loop and therefore stays in effect until after each keeper has gone.
    if (c.place == Place::unreadableFolder && !asUser.emplace().Active())
        GTEST_SKIP() << "root could not give up its file access override";
    // 仕事.vxs in 予定, and Café.vxs in Café, which the code page cannot hold.
    const std::pair<std::string, std::string> names[] = {{kJapaneseFolder, "\xe4\xbb\x95\xe4\xba\x8b.vxs"},
                                                         {"Caf\xc3\xa9", "Caf\xc3\xa9.vxs"}};
    for (const auto& [folderName, fileName] : names) {
        SCOPED_TRACE(fileName);
        // Tops the list up to two items. The first pass adds two; the second adds two again if the
        // failed read emptied the list (2 - 0), or none if the items were left alone (2 - 2).
        AddItems(2 - m_doc.GetList().GetCount());
        // With no unsaved changes there is nothing to ask about, so the single box counted below
        // can only be the failure message.
        m_doc.SetModifiedFlag(false);
        m_calView.hints.clear();
        // The script keeps the boxes of both passes, so the new one is counted from here and not
        // from zero.
        const size_t before = m_boxes.asked().size();
        const std::string folder = Path(folderName);
        const std::string path = folder + "/" + fileName;
        PlaceKeeper keeper(c.place, folder, path, c.bytes);

        EXPECT_FALSE(m_doc.OpenDocumentFile(path));
        // Only in these cases does the file open and the reader start; by the time the contents
        // are refused the previous items are gone, so the count is 0. In the other places the open
        // fails earlier and both items remain.
        const bool read = c.place == Place::bytes;
        EXPECT_EQ(m_doc.GetList().GetCount(), read ? 0 : 2);  // not opened: contents untouched
        EXPECT_EQ(m_calView.hints, std::vector<int>{hintOpenFailed});
        ASSERT_EQ(m_boxes.asked().size(), before + 1);
        // The message has to travel as UTF-8, because the é of the second path has no CP932 form
        // and would be lost in a conversion.
        EXPECT_TRUE(m_boxes.asked().back().utf8);
        EXPECT_EQ(m_boxes.asked().back().text, FileMessage(path, c.text, c.reason));
        // A failed open must not leave its path behind as the document's name, or a later Save
        // would go to that file.
        EXPECT_EQ(m_doc.GetPathName(), "");
    }
}

// OtherSignature keeps the length of 21 and differs only in its last letter, while
// OtherSignatureLength is a shorter text. In TextFile the first byte 'B' reads as length 66 with
// only 9 bytes behind it, yet the reason must be the wrong signature and not an early end.
// NewerVersion is one above the 1030 that is written, and Truncated announces two items but holds
// one.
INSTANTIATE_TEST_SUITE_P(Cases, OpenFails, ::testing::Values(
    OpenFailCase{"OtherSignature", Place::bytes, Bytes().str("KVQZ-ScheduleDataFilf").i32(1030).str("").i32(0).get(),
                 kWrongText, "not a calendar file"},
    OpenFailCase{"OtherSignatureLength", Place::bytes, Bytes().str("KVQZ-Schedule").i32(1030).str("").i32(0).get(),
                 kWrongText, "not a calendar file"},
    OpenFailCase{"TextFile", Place::bytes, Bytes().raw({'B', 'E', 'G', 'I', 'N', ':', 'V', 'C', 'A', 'L'}).get(),
                 kWrongText, "not a calendar file"},
    OpenFailCase{"NewerVersion", Place::bytes, Signature().i32(1031).str("").i32(0).get(), kWrongText, "list version 1031"},
    OpenFailCase{"Truncated", Place::bytes, Signature().i32(1030).str("").i32(2).item1030(SampleItem()).get(), kWrongText,
                 "the file ends early"},
    OpenFailCase{"SignatureOnly", Place::bytes, Signature().get(), kWrongText, "the file ends early"},
    OpenFailCase{"Empty", Place::bytes, {}, kWrongText, "the file ends early"},
    OpenFailCase{"NoFile", Place::missing, {}, kOpenText, "No such file or directory"},
    OpenFailCase{"FolderIsAFile", Place::folderIsAFile, {}, kOpenText, "Not a directory"},
    OpenFailCase{"PathIsAFolder", Place::pathIsAFolder, {}, kOpenText, "Is a directory"},
    OpenFailCase{"UnreadableFolder", Place::unreadableFolder, Signature().i32(1030).str("").i32(0).get(), kOpenText,
                 "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs no bytes or text of its own: the test puts an empty calendar where a file is called for,
// and the message line is always kSaveText.
struct SaveFailCase {
    const char* name;
    Place place;
    const char* reason;
};

void PrintTo(const SaveFailCase& c, std::ostream* os) { *os << c.name; }

// Each row runs once for Save and once for Save As, which makes eight tests.
const SaveFailCase kSaveFails[] = {
    {"NoFolder", Place::missingFolder, "No such file or directory"},
    {"FolderIsAFile", Place::folderIsAFile, "Not a directory"},
    {"PathIsAFolder", Place::pathIsAFolder, "Is a directory"},
    {"UnwritableFolder", Place::unreadableFolder, "Permission denied"},
};

class SaveFails : public DocTest, public ::testing::WithParamInterface<std::tuple<unsigned, SaveFailCase>> {};

// Save (to the document's own path, whose folder went bad after it was saved there) and Save
// As (to a path chosen in the dialog): the message names the file and why; the document stays
// modified under the name it had.
TEST_P(SaveFails, NamesTheFileAndWhyAndKeepsTheChanges)
{
    const auto& [command, c] = GetParam();
    std::optional<vxtest::WithoutFileAccessOverride> asUser;
    if (c.place == Place::unreadableFolder && !asUser.emplace().Active())
        GTEST_SKIP() << "root could not give up its file access override";
    const std::string folder = Path(kJapaneseFolder);
    const std::string path = folder + "/\xe4\xbb\x95\xe4\xba\x8b.vxs";  // 仕事.vxs
    std::string nameBefore;
    // Save asks for no name, so the document first has to be saved at the path. The folder is then
    // removed so that PlaceKeeper starts from nothing and can put a file or a locked folder there.
    if (command == ID_SCHED_FILE_SAVE) {
        ASSERT_TRUE(vxfs::MakeDirectories(folder));
        ASSERT_TRUE(m_doc.OnSaveDocument(path));
        std::error_code ec;
        // The overload with an error code does not throw; a folder that stayed would show up in
        // the checks below.
        std::filesystem::remove_all(folder, ec);
        nameBefore = path;
    } else {
        // This document has not been saved before, so the name to keep is the empty string.
        m_files.typed = path;
    }
    // Comes after the first save, which cleared the modified flag, so there are new changes to
    // lose.
    AddItems(1);
    m_doc.SetModifiedFlag();
    PlaceKeeper keeper(c.place, folder, path, Signature().i32(1030).str("").i32(0).get());

    // True means that the command was recognised, not that the save worked; the failure shows in
    // the box and in the flag.
    ASSERT_TRUE(m_doc.OnCmdMsg(command));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{FileMessage(path, kSaveText, c.reason)});
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetPathName(), nameBefore);
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveFails,
                         ::testing::Combine(::testing::Values(unsigned(ID_SCHED_FILE_SAVE), unsigned(ID_SCHED_FILE_SAVE_AS)),
                                            ::testing::ValuesIn(kSaveFails)),
                         [](const auto& info) {
                             // Test names must be unique within the suite, so the command is put
                             // in front: the same row becomes Save_NoFolder and SaveAs_NoFolder.
                             return std::string(std::get<0>(info.param) == ID_SCHED_FILE_SAVE ? "Save_" : "SaveAs_") +
                                    std::get<1>(info.param).name;
                         });

class FullDiskSaves : public DocTest, public ::testing::WithParamInterface<std::tuple<unsigned, vxtest::FullDisk::Kind>> {};

// Save and Save As (onto the calendar's own file) on a full disk: the message names the file
// and the system's reason, the old file stays byte for byte, no temporary file is left, and
// the changes stay in the window.
TEST_P(FullDiskSaves, NameTheFileAndTheReasonAndKeepTheOldFile)
{
    const auto& [command, kind] = GetParam();
    vxtest::FullDisk disk(kind);
    // Not every machine can provide both kinds of disk, so an unavailable one skips the test with
    // its reason instead of failing it.
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    const std::string name = "\xe4\xbb\x95\xe4\xba\x8b.vxs";  // 仕事.vxs
    const std::string path = disk.Path(name);
    AddItems(1);
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The document now holds four items against one in the file, so a save that got through, even
    // in part, would change the bytes compared below.
    AddItems(3);
    m_doc.SetModifiedFlag();
    // Only Save As reads this. It names the file the calendar already has, so both commands aim at
    // the same target.
    m_files.typed = path;
    // The disk may be filled only now, since the first save above needed room for the old file.
    ASSERT_TRUE(disk.MakeFull());

    ASSERT_TRUE(m_doc.OnCmdMsg(command));
    ASSERT_FALSE(m_boxes.Texts().empty());
    // Only the last box is compared, so an earlier one during the command does not decide the
    // test.
    EXPECT_EQ(m_boxes.Texts().back(), FileMessage(path, kSaveText, "No space left on device"));
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
    EXPECT_EQ(disk.Names(), std::vector<std::string>{name});
    EXPECT_TRUE(m_doc.IsModified());
}

INSTANTIATE_TEST_SUITE_P(Commands, FullDiskSaves,
                         ::testing::Combine(::testing::Values(unsigned(ID_SCHED_FILE_SAVE), unsigned(ID_SCHED_FILE_SAVE_AS)),
                                            ::testing::Values(vxtest::FullDisk::kSeam, vxtest::FullDisk::kTmpfs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == ID_SCHED_FILE_SAVE ? "Save_" : "SaveAs_") +
                                    vxtest::KindName(std::get<1>(info.param));
                         });

// Save As with the calendar's filter: the typed name gets the ".vxs" the Open dialog lists, the
// file reopens, and the next Save As starts in the file's folder with its name.
TEST_F(DocTest, SaveAsNamesTheFileByTheFilterAndTheNextStartsInItsFolder)
{
    struct Case {
        const char* typed;
        const char* written;
    };
    // An extension that matches apart from letter case is kept as typed (cal3.VXS), and a lone
    // final dot is not doubled: "cal4." becomes "cal4.vxs".
    const Case cases[] = {
        {"cal1", "cal1.vxs"},
        {"\xe4\xba\x88\xe5\xae\x9a", "\xe4\xba\x88\xe5\xae\x9a.vxs"},  // 予定
        {"cal2.vxs", "cal2.vxs"},
        {"cal3.VXS", "cal3.VXS"},
        {"cal4.", "cal4.vxs"},
    };
    const std::string folder = Path(kJapaneseFolder);
    ASSERT_TRUE(vxfs::MakeDirectories(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new document for each case, because the first dialog must propose "New File.vxs" and
        // no folder; one that had been saved would propose its own name.
        CVxScheduleDoc doc;
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(doc.AddNewItem(nullptr, new CScheduleItem(SampleItem(i))));
        // The script outlives the loop pass, and the counts of 1 and 2 below are per case.
        m_files.asked.clear();
        m_files.typed = folder + "/" + c.typed;
        ASSERT_TRUE(doc.OnCmdMsg(ID_SCHED_FILE_SAVE_AS));
        const std::string written = folder + "/" + c.written;
        EXPECT_EQ(doc.GetPathName(), written);
        EXPECT_TRUE(vxfs::FileExists(written));
        // For names written as typed this file is the saved one and must exist, so its absence is
        // checked only when the name was changed.
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(vxfs::FileExists(folder + "/" + c.typed));
        }

        ASSERT_EQ(m_files.asked.size(), 1u);
        const CMyFileDialog::Request& first = m_files.asked[0];
        EXPECT_FALSE(first.open);
        EXPECT_EQ(first.defExt, "vxs");
        EXPECT_EQ(first.fileName, "New File.vxs");
        EXPECT_EQ(first.folder, "");  // the documents folder
        const std::vector<FileFilterEntry> types = ParseFileFilter(first.filter);
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(types[0].text, "Velantrix Scheduler File (*.vxs)");
        // What the Open dialog (with the same filter) lists.
        bool listed = false;
        // QDir::match ignores letter case, so the pattern "*.vxs" also lists cal3.VXS.
        for (const FileFilterEntry& type : ParseFileFilter(CVxScheduleDoc::kFilter))
            for (const std::string& pattern : type.patterns)
                listed = listed || QDir::match(QString::fromStdString(pattern), QString::fromUtf8(c.written));
        EXPECT_TRUE(listed);
        CVxScheduleDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(written));
        EXPECT_EQ(reopened.GetList().GetCount(), 2);

        // Makes the second dialog a Cancel. The request is still recorded, so the proposed folder
        // and name can be checked, and the document must keep its path.
        m_files.typed.reset();
        EXPECT_TRUE(doc.OnCmdMsg(ID_SCHED_FILE_SAVE_AS));
        ASSERT_EQ(m_files.asked.size(), 2u);
        EXPECT_EQ(m_files.asked[1].folder, folder);
        EXPECT_EQ(m_files.asked[1].fileName, c.written);
        EXPECT_EQ(doc.GetPathName(), written);
    }
}

TEST_F(DocTest, SignatureCheckComesBeforeTheList)
{
    struct Case {
        std::vector<uint8_t> bytes;
        CArchiveException::Cause want;
    };
    // A wrong text gives badIndex whatever follows it: the same length with another last letter,
    // other letter case, an empty text, or two letters. The correct signature alone passes the
    // check and then runs out of bytes, hence endOfFile. The last row is a complete empty
    // calendar.
    const Case cases[] = {
        {Bytes().str("KVQZ-ScheduleDataFilf").i32(1031).get(), CArchiveException::badIndex},
        {Bytes().str("kvqz-scheduledatafile").i32(1030).str("").i32(0).get(), CArchiveException::badIndex},
        {Bytes().str("").get(), CArchiveException::badIndex},
        {Bytes().str("PK").get(), CArchiveException::badIndex},
        {Bytes().str(CVxScheduleDoc::kSignature).get(), CArchiveException::endOfFile},
        {Signature().i32(1030).str("").i32(0).get(), CArchiveException::none},
    };
    for (const auto& c : cases) {
        // Serialize is called directly on a file in memory, so the exception reaches the test
        // instead of being turned into a message box.
        CMemFile f(c.bytes);
        CArchive ar(&f, CArchive::load);
        // Stays none when nothing is thrown, which is the result the last row wants.
        CArchiveException::Cause got = CArchiveException::none;
        try {
            m_doc.Serialize(ar);
        } catch (const CArchiveException& e) {
            got = e.m_cause;
        }
        EXPECT_EQ(got, c.want);
    }
}

// Makes the bytes of a one-item calendar with the password "pw", using a document and folder of
// its own. It queues on the script that is active, so it must be called while the fixture's
// m_passwords exists. The queued answer is used up by OnPasswordSetting, which leaves none over
// for the caller.
std::vector<uint8_t> ProtectedFileBytes()
{
    CVxTempFolder folder("~VXcal");
    CPasswordDialogScript* script = CPasswordDialogScript::Active();
    CVxScheduleDoc doc;
    doc.GetList().Add(new CScheduleItem(SampleItem()));
    script->Queue(std::string("pw"));
    doc.OnPasswordSetting();
    doc.OnSaveDocument(folder.FilePath("p.vxs"));
    // The bytes are read before the temporary folder goes out of scope.
    return ReadFile(folder.FilePath("p.vxs"));
}

TEST_F(DocTest, PasswordOnOpen)
{
    const auto bytes = ProtectedFileBytes();
    WriteFile(Path("p.vxs"), bytes);

    // No password is queued, which the script answers as Cancel. This open shows one box and the
    // wrong password below shows two, hence the three counted.
    EXPECT_FALSE(m_doc.OnOpenDocument(Path("p.vxs")));  // cancelled
    m_passwords.Queue(std::string("wrong"));
    EXPECT_FALSE(m_doc.OnOpenDocument(Path("p.vxs")));
    ASSERT_EQ(m_boxes.Texts().size(), 3u);
    EXPECT_EQ(m_boxes.Texts()[0], FileMessage(Path("p.vxs"), kOpenText, "password entry cancelled"));
    EXPECT_EQ(m_boxes.Texts()[1], "Incorrect Password.");
    EXPECT_EQ(m_boxes.Texts()[2], FileMessage(Path("p.vxs"), kOpenText, "wrong password"));

    m_passwords.Queue(std::string("pw"));
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("p.vxs")));
    EXPECT_EQ(m_doc.GetList().GetCount(), 1);
    EXPECT_TRUE(m_doc.OnUpdatePasswordPane().lockIcon);
    // Three opens were tried, but only the one that succeeded told the view to start afresh.
    EXPECT_EQ(m_calView.initialUpdates, 1);
}

TEST_F(DocTest, TitlesTradedBetweenItemsMakeTheWrongFile)
{
    AddItems(2);  // titles "Title 0" and "Title 1"
    m_passwords.Queue(std::string("pw"));
    m_doc.OnPasswordSetting();
    ASSERT_TRUE(m_doc.OnSaveDocument(Path("p.vxs")));
    auto bytes = ReadFile(Path("p.vxs"));
    // Offset of the first byte behind the signature: one length byte and 21 characters.
    const size_t body = 1 + 21;
    const auto parsed = ProtectedBody::Parse(bytes, body);
    // The two stored titles only change places and keep their own bytes, so the open can fail only
    // if each one is tied to the item it was saved with.
    ProtectedBody::Swap(bytes, parsed.At(0, 10), parsed.At(1, 10));
    WriteFile(Path("p.vxs"), bytes);

    // The right password is given, so the refusal below comes from the contents. The single box
    // confirms it, since a wrong password would also bring "Incorrect Password."
    m_passwords.Queue(std::string("pw"));
    EXPECT_FALSE(m_doc.OnOpenDocument(Path("p.vxs")));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find(kWrong), std::string::npos) << m_boxes.Texts()[0];
    EXPECT_EQ(m_doc.GetList().GetCount(), 0);
}

TEST_F(DocTest, PasswordSettingShowsTheLockAtOnceAndNewRemovesIt)
{
    EXPECT_FALSE(m_doc.OnUpdatePasswordPane().lockIcon);
    m_passwords.Queue(std::string("pw"));
    m_doc.OnCmdMsg(ID_SCHED_PASSWORD_SETTING);
    EXPECT_TRUE(m_doc.OnUpdatePasswordPane().lockIcon);
    EXPECT_EQ(m_doc.OnUpdatePasswordPane().text, "");
    EXPECT_TRUE(m_doc.IsModified());

    // Setting the password modified the document, so New asks about saving and needs this answer.
    m_boxes.Queue(IDNO);  // discard
    m_doc.OnCmdMsg(ID_SCHED_FILE_NEW);
    EXPECT_FALSE(m_doc.OnUpdatePasswordPane().lockIcon);
    EXPECT_FALSE(m_doc.IsModified());

    // With no password queued the entry is cancelled, and that must not mark the fresh document as
    // modified.
    m_doc.OnPasswordSetting();  // cancelled
    EXPECT_FALSE(m_doc.IsModified());
}

// ---- asking to save ----

struct SaveModifiedCase {
    const char* name;
    int answer;
    // Whether the caller may go on. It is true for "No" as well, where nothing is saved and the
    // changes are given up knowingly; only Cancel stops the action.
    bool wantResult;
    bool wantSaved;
};

void PrintTo(const SaveModifiedCase& c, std::ostream* os) { *os << c.name; }

class SaveModified : public DocTest, public ::testing::WithParamInterface<SaveModifiedCase> {};

TEST_P(SaveModified, AsksWhenModified)
{
    const auto& c = GetParam();
    AddItems(1);
    // Set for every answer, so that a missing file after No or Cancel shows that the save was not
    // carried out, not merely that no name was available.
    m_files.typed = Path("chosen.vxs");
    m_boxes.Queue(c.answer);
    EXPECT_EQ(m_doc.SaveModified(), c.wantResult);
    ASSERT_EQ(m_boxes.Texts(), std::vector<std::string>{"Save changes to New File?"});
    EXPECT_EQ(vxfs::FileExists(Path("chosen.vxs")), c.wantSaved);
    EXPECT_EQ(m_doc.IsModified(), !c.wantSaved);
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveModified, ::testing::Values(
    SaveModifiedCase{"Save", IDYES, true, true},
    SaveModifiedCase{"DontSave", IDNO, true, false},
    SaveModifiedCase{"Cancel", IDCANCEL, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocTest, UnmodifiedDocumentIsNotAskedAbout)
{
    EXPECT_TRUE(m_doc.SaveModified());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(DocTest, SaveCancelledInTheFileDialogKeepsChanges)
{
    AddItems(1);
    // Yes leads on to the file dialog because the document has no path yet; cancelling there must
    // count as not saved, or the caller would go on and drop the items.
    m_boxes.Queue(IDYES);
    EXPECT_FALSE(m_doc.SaveModified());  // no name typed: dialog cancelled
    EXPECT_TRUE(m_doc.IsModified());
    m_boxes.Queue(IDCANCEL);
    m_doc.OnFileNew();
    EXPECT_EQ(m_doc.GetList().GetCount(), 1);
}

TEST_F(DocTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    AddItems(1);
    ASSERT_TRUE(m_doc.OnSaveDocument(Path("a.vxs")));
    const auto before = ReadFile(Path("a.vxs"));
    // Marks the document modified again after the good save and makes it differ from a.vxs, so
    // both checks below can fail.
    AddItems(1);
    EXPECT_FALSE(m_doc.OnSaveDocument(m_folder.GetPath() + "/missing-folder/a.vxs"));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(ReadFile(Path("a.vxs")), before);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("could not be saved"), std::string::npos);
}

// ---- commands in view-only mode and the phone ----

TEST_F(DocTest, NewInViewOnlyModeChangesNothing)
{
    CVxScheduleDoc doc(true);
    // Goes straight into the list and not through AddNewItem, so the test starts without the
    // document having been told of a change.
    doc.GetList().Add(new CScheduleItem(SampleItem()));
    doc.OnCmdMsg(ID_SCHED_FILE_NEW);
    EXPECT_EQ(doc.GetList().GetCount(), 1);
}

TEST_F(DocTest, ReadInViewOnlyModeEmptiesFirst)
{
    CVxScheduleDoc doc(true);
    doc.SetExchange(&m_exchange);
    // This item must disappear: view-only mode shows just what the phone holds, and no question is
    // asked before the list is emptied.
    doc.GetList().Add(new CScheduleItem(SampleItem(7)));
    m_exchange.phone = {SampleItem(1), SampleItem(2)};
    doc.OnCmdMsg(ID_SCHED_COMM_READ);
    ASSERT_EQ(doc.GetList().GetCount(), 2);
    EXPECT_EQ(doc.GetList().GetAt(0)->m_strTitle, "Title 1");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(DocTest, ReadingThePhoneTwiceAddsNothingTheSecondTime)
{
    m_exchange.phone = {SampleItem(1), SampleItem(2)};
    m_doc.OnCommRead();
    EXPECT_EQ(m_doc.GetList().GetCount(), 2);
    EXPECT_EQ(m_calView.hints, std::vector<int>{hintItemsAdded});
    EXPECT_TRUE(m_doc.IsModified());

    // Cleared by hand, so that a second read which wrongly reported a change would set it again
    // and be seen.
    m_doc.SetModifiedFlag(false);
    m_doc.OnCommRead();
    EXPECT_EQ(m_doc.GetList().GetCount(), 2);
    EXPECT_FALSE(m_doc.IsModified());
    // Still the one hint from the first read; a read that adds nothing does not disturb the views.
    EXPECT_EQ(m_calView.hints.size(), 1u);
}

TEST_F(DocTest, PhoneAndOutlookCommandsSayTheyAreNotAvailableYet)
{
    m_doc.SetExchange(nullptr);
    // All four commands count as handled even though no exchange is set: each returns true and
    // shows the same text.
    for (unsigned id : {ID_SCHED_COMM_READ, ID_SCHED_COMM_WRITE, ID_SCHED_IMPORT_OUTLOOK, ID_SCHED_EXPORT_OUTLOOK})
        EXPECT_TRUE(m_doc.OnCmdMsg(id));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>(4, CScheduleExchange::NotAvailableText()));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_calView.hints.empty());
    // An id the document does not handle returns false, which sets it apart from the unavailable
    // commands above.
    EXPECT_FALSE(m_doc.OnCmdMsg(32771));
}

struct ImportCase {
    const char* name;
    int held;
    std::vector<int> offered;  // SampleItem numbers; those below held are duplicates
    const char* wantMessage;
    int wantCount;
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class Import : public DocTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(Import, SkipsDuplicatesAndReportsWhatCame)
{
    const auto& c = GetParam();
    AddItems(c.held);
    m_doc.SetModifiedFlag(false);
    // Creates an empty vector, so the dialog counts as confirmed even in the case that offers
    // nothing.
    m_exchange.outlook.emplace();
    for (int n : c.offered)
        m_exchange.outlook->push_back(SampleItem(n));
    m_doc.OnCmdMsg(ID_SCHED_IMPORT_OUTLOOK);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{c.wantMessage});
    EXPECT_EQ(m_doc.GetList().GetCount(), c.wantCount);
    // A hint and the modified flag are due only if the list really grew; an import made up of
    // duplicates reports its number but leaves both alone.
    const bool added = c.wantCount > c.held;
    EXPECT_EQ(m_doc.IsModified(), added);
    EXPECT_EQ(m_calView.hints, added ? std::vector<int>{hintItemsAdded} : std::vector<int>{});
}

// The message counts what was offered, not what was added. In the first case five items come in
// and 0 and 2 are already held, so it says 5 while the list grows from 3 to 6.
INSTANTIATE_TEST_SUITE_P(Cases, Import, ::testing::Values(
    ImportCase{"FiveOfWhichTwoHeld", 3, {0, 10, 2, 11, 12}, "5 data has been imported", 6},
    ImportCase{"AllHeld", 2, {0, 1}, "2 data has been imported", 2},
    ImportCase{"Nothing", 2, {}, "No valid data found", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocTest, ImportCancelledDoesNothing)
{
    m_doc.OnImportOutlook();
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// ---- item operations ----

TEST_F(DocTest, AddNewItemNormalisesAndSkipsTheAskingView)
{
    // The document keeps this very object and normalises it in place, which is why the pointer can
    // still be read after the call.
    auto* item = new CScheduleItem(SampleItem());
    item->m_bAllDay = 1;
    // The view passed as sender has made the change itself, so only the other view gets the hint.
    EXPECT_TRUE(m_doc.AddNewItem(&m_listView, item));
    EXPECT_EQ(item->m_nEndTime, 235959);
    EXPECT_EQ(m_calView.hints, std::vector<int>{hintItemsAdded});
    EXPECT_TRUE(m_listView.hints.empty());
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(DocTest, FullListRefusesWithMessage)
{
    // Fills the list directly, so no hints are sent and the check for empty hints below covers the
    // refused item alone.
    for (int i = 0; i < CScheduleList::kMaxItems; ++i)
        m_doc.GetList().Add(new CScheduleItem(SampleItem(i)));
    // A refused item stays with the caller, so the unique_ptr has to free it. Had the document
    // taken it, it would be deleted twice.
    auto item = std::make_unique<CScheduleItem>(SampleItem());
    EXPECT_FALSE(m_doc.AddNewItem(nullptr, item.get()));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{
        "Maximum recordable items has been reached.\nAll excess data will be ignored."});
    EXPECT_TRUE(m_calView.hints.empty());

    // Copying two items into the full list must fail as a whole, and the count stays at the limit.
    const int indices[] = {0, 1};
    EXPECT_FALSE(m_doc.CopyItemsShifted(nullptr, 1, 0, 2, indices));
    EXPECT_EQ(m_doc.GetList().GetCount(), CScheduleList::kMaxItems);
}

TEST_F(DocTest, AddItemsReportsWhenTheLimitCutsIn)
{
    // Leaves exactly one free place for the two pasted items.
    for (int i = 0; i < CScheduleList::kMaxItems - 1; ++i)
        m_doc.GetList().Add(new CScheduleItem(SampleItem(i)));
    CScheduleList pasted;
    pasted.Add(new CScheduleItem(SampleItem(1)));
    pasted.Add(new CScheduleItem(SampleItem(2)));
    // Returns the number taken. An accepted item moves from pasted into the document, so what
    // remains in pasted is what did not fit.
    EXPECT_EQ(m_doc.AddItems(&m_calView, pasted), 1);
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_listView.hints, std::vector<int>{hintItemsAdded});
    EXPECT_EQ(pasted.GetCount(), 1);  // the one that did not fit
}

TEST_F(DocTest, ReplaceDeleteMoveAndCopy)
{
    AddItems(3);  // begin dates 20240510, 11, 12
    CScheduleItem values = SampleItem(9);
    // With neither end field marked as set, normalising must pull the end back to the begin.
    values.m_bEndDateSet = values.m_bEndTimeSet = 0;
    // ReplaceItem copies the values into the existing object, so this pointer stays valid and
    // shows the new title.
    CScheduleItem* target = m_doc.GetList().GetAt(1);
    EXPECT_TRUE(m_doc.ReplaceItem(nullptr, target, values));
    EXPECT_EQ(target->m_strTitle, "Title 9");
    EXPECT_EQ(target->m_nEndDate, values.m_nBeginDate);  // normalised
    // An item that is not in the document's list is refused, and no hint is sent for it.
    CScheduleItem stranger;
    EXPECT_FALSE(m_doc.ReplaceItem(nullptr, &stranger, values));

    const int move[] = {0};
    m_doc.MoveItems(nullptr, 0, 20241224, 1, move);
    EXPECT_EQ(m_doc.GetList().GetAt(0)->m_nBeginDate, 20241224);

    // Copies are appended in the order of this array, each shifted by 7 days: item 2 goes from
    // 20240512 to 20240519 at index 3, and item 0, moved to 20241224 above, to 20241231 at index
    // 4.
    const int copy[] = {2, 0};
    EXPECT_TRUE(m_doc.CopyItemsShifted(nullptr, 7, 0, 2, copy));
    ASSERT_EQ(m_doc.GetList().GetCount(), 5);
    EXPECT_EQ(m_doc.GetList().GetAt(3)->m_nBeginDate, 20240519);
    EXPECT_EQ(m_doc.GetList().GetAt(4)->m_nBeginDate, 20241231);
    EXPECT_EQ(m_doc.GetList().GetAt(2)->m_nBeginDate, 20240512);  // originals stay

    // A list that only refers to the items. An owning one would free them a second time after
    // DeleteItems.
    CScheduleList refs(CScheduleList::Ownership::refersTo);
    const int del[] = {1, 3};
    m_doc.GetList().CopyRefsTo(2, del, refs);
    m_doc.DeleteItems(nullptr, refs);
    EXPECT_EQ(m_doc.GetList().GetCount(), 3);
    // One hint for each of replace, move, copy and delete, however many items each touched.
    EXPECT_EQ(m_calView.hints, (std::vector<int>{hintItemsChanged, hintItemsChanged, hintItemsAdded, hintItemsDeleted}));
}

// ---- migration ----

class Migration : public DocTest {
protected:
    std::string OldFile() const { return Path("~Sys~Schedule.dat"); }
    void PutOldFile()
    {
        // The old layout has version 999, then the count directly, without the text that stands
        // between them in version 1030, and items in their older form.
        WriteFile(OldFile(), Signature().i32(999).i32(1).itemOld(SampleItem(4)).get());
    }
};

TEST_F(Migration, NothingToDoWithoutTheOldFile)
{
    EXPECT_EQ(MigratePreviousData(m_doc, m_folder.GetPath()), 0);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(Migration, NoLeavesTheOldFile)
{
    PutOldFile();
    m_boxes.Queue(IDNO);
    EXPECT_EQ(MigratePreviousData(m_doc, m_folder.GetPath()), 0);
    EXPECT_TRUE(vxfs::FileExists(OldFile()));
    EXPECT_EQ(m_boxes.asked().at(0).type, unsigned(MB_YESNO | MB_ICONQUESTION));
}

struct MigrateCase {
    const char* name;
    // For example, 98 takes the plain name and (2) to (98), so that (99) is the last one left.
    int taken;  // names already there: 1 = "Old Version File.vxs", n = "(n)" for 2..n
    const char* wantName;
};

void PrintTo(const MigrateCase& c, std::ostream* os) { *os << c.name; }

class MigrateNames : public Migration, public ::testing::WithParamInterface<MigrateCase> {};

TEST_P(MigrateNames, MovesToTheFirstFreeNameAndOpensIt)
{
    const auto& c = GetParam();
    PutOldFile();
    const std::vector<uint8_t> mine{'m', 'i', 'n', 'e'};
    for (int n = 1; n <= c.taken; ++n)
        WriteFile(Path(n == 1 ? "Old Version File.vxs" : "Old Version File(" + std::to_string(n) + ").vxs"), mine);
    m_boxes.Queue(IDYES);
    EXPECT_EQ(MigratePreviousData(m_doc, m_folder.GetPath()), 0);
    EXPECT_FALSE(vxfs::FileExists(OldFile()));
    // Box 0 is the question answered with Yes, so the report of the new name is box 1.
    EXPECT_EQ(m_boxes.Texts().at(1), std::string("Previous version data saved as [") + c.wantName + "]");
    EXPECT_EQ(m_doc.GetPathName(), Path(c.wantName));
    ASSERT_EQ(m_doc.GetList().GetCount(), 1);
    EXPECT_EQ(m_doc.GetList().GetAt(0)->m_strTitle, "Title 4");
    // With nothing taken the plain name holds the migrated calendar itself, so the comparison
    // applies only from one taken name on.
    if (c.taken >= 1) {
        EXPECT_EQ(ReadFile(Path("Old Version File.vxs")), mine);  // never overwritten
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MigrateNames, ::testing::Values(
    MigrateCase{"Free", 0, "Old Version File.vxs"},
    MigrateCase{"FirstTaken", 1, "Old Version File(2).vxs"},
    MigrateCase{"OnlyLastFree", 98, "Old Version File(99).vxs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Migration, AllNamesTakenKeepsTheOldFile)
{
    PutOldFile();
    // 99 names is as far as the search goes: the plain one and (2) to (99).
    for (int n = 1; n <= 99; ++n)
        WriteFile(Path(n == 1 ? "Old Version File.vxs" : "Old Version File(" + std::to_string(n) + ").vxs"), {});
    m_boxes.Queue(IDYES);
    // Giving up for want of a name returns 0 like the other outcomes that leave the old file in
    // place; the box alone tells the user.
    EXPECT_EQ(MigratePreviousData(m_doc, m_folder.GetPath()), 0);
    EXPECT_TRUE(vxfs::FileExists(OldFile()));
    // The message names the last name tried and why it could not be taken.
    EXPECT_EQ(m_boxes.Texts().back(), ScheduleString(IDS_SCHED_MIGRATE_FAILED) + "\n\n" +
                                          Path("Old Version File(99).vxs") + ": File exists");
    EXPECT_EQ(ReadFile(Path("Old Version File.vxs")).size(), 0u);
}

// The move comes before the open, so a file that cannot be read has already left its old place. It
// stays under the new name, and the result 1 tells this apart from the cases above that return 0.
TEST_F(Migration, MovedFileThatDoesNotOpenGives1)
{
    WriteFile(OldFile(), {'j', 'u', 'n', 'k'});
    m_boxes.Queue(IDYES);
    EXPECT_EQ(MigratePreviousData(m_doc, m_folder.GetPath()), 1);
    EXPECT_TRUE(vxfs::FileExists(Path("Old Version File.vxs")));
}

} // namespace
