// Address book file, duplicate rule, copies and the guarded save at exit.
#include "mailtools/AddressBook.h"

#include "KadBytes.h"

#include "mailstore/MailBox.h"
#include "mailstore/MailRecord.h"
#include "mailstore/PhoneInfo.h"

#include "core/Archive.h"
#include "core/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// P503i is the one model this table knows, at 20 by 10 with a limit of 250. Tests that name
// another model, such as Z999, exercise the fallback size.
const char* const kAddressInfo =
    "x\n"
    "PhoneName,CarrierName,FontCountX,FontCountY,MaxMail,MaxSubject\n"
    "P503i,DoCoMo,20,10,250,-1\n";

// Entry fields as a version-402 file holds them.
struct Fields {
    // The initial values are also what a loaded entry shows for fields its file version lacks, so
    // a default Fields can stand for an entry with nothing set.
    int seq = 0;
    std::string name, reading, tel, email, memo;
    int carrier = -1, sub = -1;
    std::string model;
    int cols = 0, rows = 0, maxRecv = -1, flag = 0;
};

// The entry rows of the file table in order, each with the version it needs to be stored
// ("only when version > N"; 0 for every version). Kept apart from the reader on purpose.
struct EntryRow {
    int after;
    void (*write)(KadBytes&, const Fields&);
};
// Row order is byte order in the file. Version 300 writes five rows, 301 to 401 write twelve, and
// 402 writes all thirteen.
const EntryRow kEntryRows[] = {
    {0, [](KadBytes& b, const Fields& f) { b.I32(f.seq); }},       // sequence number
    {0, [](KadBytes& b, const Fields& f) { b.Str(f.name); }},      // name
    {300, [](KadBytes& b, const Fields& f) { b.Str(f.reading); }}, // reading: > 300
    {0, [](KadBytes& b, const Fields& f) { b.Str(f.tel); }},       // telephone
    {0, [](KadBytes& b, const Fields& f) { b.Str(f.email); }},     // e-mail
    {0, [](KadBytes& b, const Fields& f) { b.Str(f.memo); }},      // memo
    {300, [](KadBytes& b, const Fields& f) { b.I32(f.carrier); }}, // carrier id: this and below > 300
    {300, [](KadBytes& b, const Fields& f) { b.I32(f.sub); }},     // carrier sub id
    {300, [](KadBytes& b, const Fields& f) { b.Str(f.model); }},   // model name
    {300, [](KadBytes& b, const Fields& f) { b.I32(f.cols); }},    // display columns
    {300, [](KadBytes& b, const Fields& f) { b.I32(f.rows); }},    // display rows
    {401, [](KadBytes& b, const Fields& f) { b.I32(f.maxRecv); }}, // maximum received: > 401
    {300, [](KadBytes& b, const Fields& f) { b.I32(f.flag); }},    // flag: under the carrier row's > 300
};

KadBytes& AppendEntry(KadBytes& b, int version, const Fields& f)
{
    for (const EntryRow& row : kEntryRows) {
        if (version > row.after)
            row.write(b, f);
    }
    return b;
}

// The count in the header always matches the entries that follow. Cases that need a wrong count
// build their bytes with KadBytes directly.
std::vector<uint8_t> File(int version, const std::vector<Fields>& entries)
{
    KadBytes b;
    b.Header(version, int(entries.size()));
    for (const Fields& f : entries)
        AppendEntry(b, version, f);
    return b.Get();
}

// Reads bytes into book; the archive exception's cause, or -1 when none was raised.
int Read(CAddressBook& book, const std::vector<uint8_t>& bytes)
{
    try {
        CMemFile f(bytes);
        CArchive ar(&f, CArchive::load);
        book.Serialize(ar);
    } catch (const CArchiveException& e) {
        // Entries read before the exception stay in book, and the bad-file tests count them.
        return e.m_cause;
    }
    return -1;
}

std::vector<uint8_t> Write(CAddressBook& book)
{
    CMemFile f;
    {
        // The inner scope destroys the archive before the bytes are taken, so anything it writes
        // while closing is already in f.
        CArchive ar(&f, CArchive::store);
        book.Serialize(ar);
    }
    return f.Data();
}

// Flattens a live entry into Fields so that it can be compared with what went into the file. The
// values must follow the declaration order of Fields, since they are assigned by position.
Fields Expect(const CAddressEntry& e)
{
    return {e.GetSeqNo(), e.GetName(), e.GetReading(), e.GetTel(), e.GetEmail(), e.GetMemo(),
            e.GetCarrier().m_nId, e.GetCarrier().m_nSubId, e.GetModel(), e.GetDispCols(), e.GetDispRows(),
            e.GetMaxRecvChars(), e.GetFlag()};
}

bool operator==(const Fields& a, const Fields& b)
{
    return a.seq == b.seq && a.name == b.name && a.reading == b.reading && a.tel == b.tel && a.email == b.email &&
           a.memo == b.memo && a.carrier == b.carrier && a.sub == b.sub && a.model == b.model && a.cols == b.cols &&
           a.rows == b.rows && a.maxRecv == b.maxRecv && a.flag == b.flag;
}

// GoogleTest finds this by its name and uses it to print both sides when a comparison of Fields
// fails.
void PrintTo(const Fields& f, std::ostream* os)
{
    *os << "{" << f.seq << ",'" << f.name << "','" << f.reading << "','" << f.tel << "','" << f.email << "','"
        << f.memo << "'," << f.carrier << "/" << f.sub << ",'" << f.model << "'," << f.cols << "x" << f.rows
        << "," << f.maxRecv << "," << f.flag << "}";
}

// Gives each test its own temporary home folder and a small model table, so that book files of one
// test cannot reach another. The table is shared through a global pointer, which TearDown clears
// before m_info is destroyed.
class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vxkadXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        // Must be set before a test asks for BookPath or loads a book, so that paths derived from
        // the environment lead into the temporary folder.
        setenv("HOME", m_root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        ASSERT_TRUE(m_info.LoadFromText(kAddressInfo));
        CPhoneInfo::SetCurrent(&m_info);
    }
    void TearDown() override
    {
        CPhoneInfo::SetCurrent(nullptr);
        // Restores owner access to the root first, because remove_all cannot empty a folder it may
        // not write to.
        fs::permissions(m_root, fs::perms::owner_all);
        fs::remove_all(m_root);
    }
    std::string BookPath() const { return GetMailDataFolder() + "/" + CAddressBook::kFileName; }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the function returns.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::vector<uint8_t> ReadBytes(const std::string& path) { return ReadWholeFile(path); }

    std::string m_root;
    CPhoneInfo m_info;
};

struct VersionCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    int version;
    // What goes into the file. It differs from loaded where the version drops a field or the model
    // table replaces the display size.
    Fields stored;
    Fields loaded;
};

class AddressBookVersions : public AddressBookTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(AddressBookVersions, ReadsTheFieldsOfItsVersion)
{
    const VersionCase& c = GetParam();
    CAddressBook book;
    // -1 means that no archive exception was raised; the entry itself is compared below.
    ASSERT_EQ(Read(book, File(c.version, {c.stored})), -1);
    ASSERT_EQ(book.GetCount(), 1);
    EXPECT_EQ(Expect(*book.GetAt(0)), c.loaded);
}

// The stored size of 3 by 3 is deliberately not the 20 by 10 of the table, so a load that kept the
// file's size for a known model would show up.
const Fields kFull{7, "Hanako", "\x83\x6E\x83\x69\x83\x52", "0312345678", "hanako@example.jp", "memo", 0, -1,
                   "P503i", 3, 3, 250, 1};

INSTANTIATE_TEST_SUITE_P(Cases, AddressBookVersions,
    ::testing::Values(
        // Version 300: no reading, no carrier fields, no limit, no flag.
        VersionCase{"v300", 300, kFull,
                    {7, "Hanako", "", "0312345678", "hanako@example.jp", "memo", -1, -1, "", 0, 0, -1, 0}},
        // Version 401: display resolved from the model, no limit; the flag is there.
        VersionCase{"v401", 401, kFull,
                    {7, "Hanako", kFull.reading, "0312345678", "hanako@example.jp", "memo", 0, -1, "P503i", 20, 10,
                     -1, 1}},
        VersionCase{"v402", 402, kFull,
                    {7, "Hanako", kFull.reading, "0312345678", "hanako@example.jp", "memo", 0, -1, "P503i", 20, 10,
                     250, 1}},
        // A model the table does not know shows 16 x 8 whatever the file holds.
        VersionCase{"unknownModel", 402,
                    {1, "A", "", "", "", "", 0, -1, "Z999", 30, 12, -1, 0},
                    {1, "A", "", "", "", "", 0, -1, "Z999", 16, 8, -1, 0}},
        // An empty model name keeps the stored size.
        VersionCase{"noModel", 402,
                    {1, "A", "", "", "", "", -1, -1, "", 30, 12, -1, 0},
                    {1, "A", "", "", "", "", -1, -1, "", 30, 12, -1, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

// Three entries as every version from 300 to 402 stores them; what each version does not hold
// takes the defaults: reading empty, carrier -1/-1, model empty, display 0 x 0, limit -1, flag 0.
std::vector<Fields> ThreeEntries()
{
    // The display sizes already agree with what loading produces: 20 by 10 for P503i, 16 by 8 for
    // the unknown Z999, and the stored 30 by 12 where the model is empty. Sequence numbers are 0
    // because saving writes 0. The memo of 300 characters goes past the shortest length prefix.
    return {
        {0, "Hanako", "\x83\x6E\x83\x69\x83\x52", "0312345678", "hanako@example.jp", "memo", 0, -1, "P503i", 20, 10,
         250, 1},
        {0, "\x93\x63\x92\x86", "", "", "taro@example.jp", "", 2, 1, "", 30, 12, -1, 0},
        {0, "Z", "z", "09011112222", "", std::string(300, 'm'), 1, 0, "Z999", 16, 8, 0, 1},
    };
}

// Reduces an entry to what survives a file of the given version. The first of ThreeEntries keeps
// all but its limit of 250 at version 350, where it becomes -1; at version 300 only number, name,
// telephone, e-mail and memo are left.
Fields AsVersion(Fields f, int version)
{
    if (version > 300) {
        if (version <= 401)
            f.maxRecv = -1;
        return f;
    }
    return {f.seq, f.name, "", f.tel, f.email, f.memo, -1, -1, "", 0, 0, -1, 0};
}

class AddressBookEveryVersion : public AddressBookTest, public ::testing::WithParamInterface<int> {};

// Loads a file of the given version through the default path, then saves it in place. The saved
// bytes must be a version 402 file holding the reduced entries, so fields the old version lacked
// appear with their defaults.
TEST_P(AddressBookEveryVersion, LoadsEveryEntry)
{
    const int version = GetParam();
    WriteBytes(BookPath(), File(version, ThreeEntries()));
    CAddressBook book;
    EXPECT_EQ(book.Load(), 1);
    ASSERT_EQ(book.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Expect(*book.GetAt(i)), AsVersion(ThreeEntries()[size_t(i)], version)) << "entry " << i;

    // What is saved reads back the same, as version 402.
    ASSERT_TRUE(book.SaveAtExit(true));
    std::vector<Fields> saved;
    for (int i = 0; i < 3; ++i)
        saved.push_back(AsVersion(ThreeEntries()[size_t(i)], version));
    EXPECT_EQ(ReadBytes(BookPath()), File(402, saved));
}

// 300 and 301 lie on both sides of the first field limit, 401 and 402 on both sides of the second,
// and 350 stands for the versions between.
INSTANTIATE_TEST_SUITE_P(Versions, AddressBookEveryVersion, ::testing::Values(300, 301, 350, 401, 402));

TEST_F(AddressBookTest, StringLengthsAtThePrefixBoundaries)
{
    std::vector<Fields> entries;
    // 254 and 255, then 65533 and 65534, lie on the two sides of the points where the length
    // prefix changes form. 0 and 70000 cover the ends.
    for (size_t n : {0u, 254u, 255u, 65533u, 65534u, 70000u}) {
        Fields f;
        f.name = std::string(n, 'n');
        // A byte above 0x7F, so that the memo also shows that such bytes pass through unchanged.
        f.memo = std::string(n, '\x82');
        entries.push_back(f);
    }
    const std::vector<uint8_t> bytes = File(402, entries);
    CAddressBook book;
    ASSERT_EQ(Read(book, bytes), -1);
    ASSERT_EQ(book.GetCount(), int(entries.size()));
    for (int i = 0; i < book.GetCount(); ++i)
        EXPECT_EQ(book.GetAt(i)->GetName().size(), entries[size_t(i)].name.size());
    // Comparing whole files also checks the string contents, which the size check above does not.
    // It works because the input is version 402 with sequence numbers of 0, just as the writer
    // produces.
    EXPECT_EQ(Write(book), bytes) << "the writer uses the same prefixes";
}

struct BadCase {
    const char* label;
    std::vector<uint8_t> bytes;
    int cause;
    // Number of complete entries that must remain in the book after the exception.
    int entriesKept;
};

class AddressBookBadFiles : public AddressBookTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(AddressBookBadFiles, RaisesWithItsCause)
{
    const BadCase& c = GetParam();
    CAddressBook book;
    // Read gives -1 when nothing is thrown, so a file that is wrongly accepted fails here as well.
    EXPECT_EQ(Read(book, c.bytes), c.cause);
    EXPECT_EQ(book.GetCount(), c.entriesKept);
}

std::vector<uint8_t> Truncated()
{
    std::vector<uint8_t> b = File(402, {kFull, kFull, kFull});
    // The last field is the four-byte flag, so dropping three bytes breaks only the third entry
    // and the first two remain.
    b.resize(b.size() - 3);
    return b;
}

std::vector<uint8_t> SignatureTail()
{
    // With no entries and a valid version, the changed signature byte is the only thing that can
    // be rejected.
    std::vector<uint8_t> b = File(402, {});
    b[127] = 'x';  // all 128 bytes count
    return b;
}

// 299 and 403 are the nearest versions outside the accepted 300 to 402. The 100 zero bytes end
// before the 128-byte signature does, so the cause is endOfFile and not badIndex. A count of
// 1000000 without data, and a string claiming 0x7FFFFFF0 bytes, must both end as endOfFile too, so
// neither number may be relied on before the data is there.
INSTANTIATE_TEST_SUITE_P(Cases, AddressBookBadFiles,
    ::testing::Values(
        BadCase{"otherSignature", KadBytes().Header(402, 0, "VelantrixMailDataFile").Get(),
                CArchiveException::badIndex, 0},
        BadCase{"signatureTail", SignatureTail(), CArchiveException::badIndex, 0},
        BadCase{"version299", File(299, {kFull}), CArchiveException::badSchema, 0},
        BadCase{"version403", File(403, {kFull}), CArchiveException::badSchema, 0},
        BadCase{"shortSignature", std::vector<uint8_t>(100, 0), CArchiveException::endOfFile, 0},
        BadCase{"truncated", Truncated(), CArchiveException::endOfFile, 2},
        BadCase{"countBeyondData", KadBytes().Header(402, 1000000).Get(), CArchiveException::endOfFile, 0},
        BadCase{"hugeString", KadBytes().Header(402, 1).I32(0).Raw("\xFF\xFF\xFF").I32(0x7FFFFFF0).Get(),
                CArchiveException::endOfFile, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AddressBookTest, EmptyCountLoadsNothing)
{
    CAddressBook book;
    // A count of 0 is a valid file and not an error.
    EXPECT_EQ(Read(book, File(402, {})), -1);
    EXPECT_EQ(book.GetCount(), 0);
}

// The first save may differ from the input, since it raises the version and resolves display
// sizes. From then on, loading and saving must change nothing.
TEST_F(AddressBookTest, SaveLoadSaveGivesIdenticalBytes)
{
    for (int version : {300, 401, 402}) {
        SCOPED_TRACE(version);
        Fields unknown = kFull;
        unknown.model = "Z999";
        CAddressBook first;
        ASSERT_EQ(Read(first, File(version, {kFull, unknown, Fields{}})), -1);
        const std::vector<uint8_t> save1 = Write(first);
        CAddressBook second;
        ASSERT_EQ(Read(second, save1), -1);
        EXPECT_EQ(Write(second), save1);
        // All three entries come back with number 0, so the next one is 0 + 1.
        EXPECT_EQ(second.GetNextSeqNo(), 1) << "sequence numbers are written as 0";
    }
}

TEST_F(AddressBookTest, Version300SavesAsVersion402WithDefaults)
{
    Fields old;
    old.seq = 3;
    old.name = "A";
    old.tel = "1";
    old.email = "a@x";
    old.memo = "m";
    CAddressBook book;
    ASSERT_EQ(Read(book, File(300, {old})), -1);
    Fields expected = old;
    // Number 3 is not kept on saving. The fields version 300 lacks need no change here, because
    // the defaults of Fields are what loading fills in.
    expected.seq = 0;
    EXPECT_EQ(Write(book), File(402, {expected}));
}

// An entry is refused when an existing one has the same name and also the same non-empty telephone
// or the same non-empty e-mail. The steps build on each other, so their order matters.
TEST_F(AddressBookTest, DuplicateRule)
{
    struct Step {
        const char* name;
        const char* tel;
        const char* email;
        bool accepted;
    };
    const std::vector<Step> steps = {
        {"A", "1", "", true},
        {"A", "1", "", false},          // same name and telephone
        {"A", "", "", true},            // nothing to compare
        {"A", "", "", true},
        {"A", "2", "a@x", true},
        {"A", "3", "a@x", false},       // same e-mail, different telephone
        {"B", "2", "a@x", true},        // other name
        {"a", "1", "", true},           // names compare exactly
    };
    CAddressBook book;
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + "/" + s.tel + "/" + s.email);
        const int index = book.AddNew(s.name, s.tel, s.email, "");
        EXPECT_EQ(index >= 0, s.accepted);
        if (s.accepted) {
            // An accepted entry goes to the end, so its index equals the number accepted before
            // it. count moves on only here; after the eight steps it is 6.
            EXPECT_EQ(index, count++);
        }
    }
    EXPECT_EQ(book.GetCount(), count);
}

TEST_F(AddressBookTest, LookupsAndDeletion)
{
    CAddressBook book;
    EXPECT_EQ(book.FindByEmail("a@x"), nullptr);
    // An empty book starts numbering at 0. With entries, the next number is one above the highest.
    EXPECT_EQ(book.GetNextSeqNo(), 0);
    // The numbers 4, 9 and 2 are out of order on purpose: the expected 10 follows the highest, not
    // the last or the count.
    book.Add(std::make_unique<CAddressEntry>(4, "A", "", "", "a@x", "", CCarrierKey{}, "", 0, 0, 120, 1));
    book.Add(std::make_unique<CAddressEntry>(9, "B", "", "", "a@x", "", CCarrierKey{}, "", 0, 0, 50, 1));
    book.Add(std::make_unique<CAddressEntry>(2, "C", "", "", "A@X", "", CCarrierKey{}, "", 0, 0, -1, 0));
    ASSERT_NE(book.FindByEmail("a@x"), nullptr);
    EXPECT_EQ(book.FindByEmail("a@x")->GetName(), "A") << "the first match wins";
    EXPECT_EQ(book.FindByEmail("A@X")->GetName(), "C") << "byte comparison";
    EXPECT_EQ(book.GetMaxReceiveChars("a@x"), 120);
    // An address that is not in the book gives 0, which differs from the -1 of an entry without a
    // limit.
    EXPECT_EQ(book.GetMaxReceiveChars("none@x"), 0);
    EXPECT_EQ(book.GetNextSeqNo(), 10);

    // Shares only name and e-mail with the second entry. That is enough for Contains, although
    // number, reading and memo differ.
    CAddressEntry probe(0, "B", "z", "", "a@x", "other", CCarrierKey{}, "", 0, 0, -1, 0);
    EXPECT_TRUE(book.Contains(probe));
    // Delete goes by the object's address: a copy with matching contents is refused, while a
    // pointer obtained from the book is accepted.
    CAddressEntry stranger = probe;
    EXPECT_FALSE(book.Delete(&stranger));
    EXPECT_TRUE(book.Delete(book.GetAt(0)));
    // With A gone, B is the first entry that has this address, and C moves to index 1.
    EXPECT_EQ(book.FindByEmail("a@x")->GetName(), "B");
    EXPECT_EQ(book.IndexOf(book.GetAt(1)), 1);
}

TEST_F(AddressBookTest, AssignmentCopiesDeeply)
{
    CAddressBook source;
    source.AddNew("A", "1", "a@x", "");
    source.SetLastError("import failed");
    source.SetInvalid();
    CAddressBook target;
    target.AddNew("Old", "9", "", "");
    target = source;
    ASSERT_EQ(target.GetCount(), 1);
    // Different objects with equal contents: the target owns its own entries, so the later SetName
    // does not reach the source.
    EXPECT_NE(target.GetAt(0), source.GetAt(0));
    EXPECT_EQ(*target.GetAt(0), *source.GetAt(0));
    // The valid flag and the last error are copied along with the entries.
    EXPECT_EQ(target.IsValid(), 0);
    EXPECT_EQ(target.GetLastError(), "import failed");
    target.GetAt(0)->SetName("Changed");
    EXPECT_EQ(source.GetAt(0)->GetName(), "A");
    // Self-assignment must not clear the entries before they are copied.
    target = target;
    EXPECT_EQ(target.GetCount(), 1);
    CAddressBook copy(source);
    EXPECT_EQ(copy.GetCount(), 1);
    // The carrier table is also a separate object in each copy.
    EXPECT_NE(&copy.GetCarrierTable(), &source.GetCarrierTable());
}

TEST_F(AddressBookTest, LoadWithoutFileIsEmptyAndValid)
{
    CAddressBook book;
    // A missing file counts as loaded, so a first start is not treated like a damaged book.
    EXPECT_EQ(book.Load(), 1);
    EXPECT_EQ(book.GetCount(), 0);
    // Load remembers the path even when there is no file, and a later Save without an argument
    // depends on it.
    EXPECT_EQ(book.GetFilePath(), BookPath());
}

TEST_F(AddressBookTest, LoadWithPathIsNotLoaded)
{
    CAddressBook book;
    // A path given explicitly yields 0 and an invalid book, unlike the missing default file in the
    // test above.
    EXPECT_EQ(book.Load("/tmp/phonebook.pbk"), 0);
    EXPECT_EQ(book.IsValid(), 0);
}

TEST_F(AddressBookTest, SaveThenLoadThroughTheFile)
{
    CAddressBook book;
    // Needed before Save, which has no path to write to until Load has set one.
    ASSERT_EQ(book.Load(), 1);
    book.AddNew("A", "1", "a@x", "memo");
    ASSERT_TRUE(book.Save());
    CAddressBook again;
    EXPECT_EQ(again.Load(), 1);
    ASSERT_EQ(again.GetCount(), 1);
    EXPECT_EQ(again.GetAt(0)->GetMemo(), "memo");
}

TEST_F(AddressBookTest, TruncatedFileKeepsEarlierEntriesAndIsNotLoaded)
{
    std::vector<uint8_t> bytes = File(402, {kFull, kFull});
    // One missing byte cuts the flag of the second entry. The first stays in the book, yet Load
    // returns 0, so the caller can tell that the book is incomplete.
    bytes.resize(bytes.size() - 1);
    WriteBytes(BookPath(), bytes);
    CAddressBook book;
    EXPECT_EQ(book.Load(), 0);
    EXPECT_EQ(book.GetCount(), 1);
}

TEST_F(AddressBookTest, SaveAtExitKeepsADamagedFileAside)
{
    // Version 403 is refused, so Load gives 0 and the original bytes must survive the save at
    // exit.
    const std::vector<uint8_t> damaged = KadBytes().Header(403, 0).Get();
    WriteBytes(BookPath(), damaged);
    WriteBytes(BookPath() + ".bak", {1, 2, 3});  // an older copy is not overwritten
    CAddressBook book;
    const int loaded = book.Load();
    ASSERT_EQ(loaded, 0);
    book.AddNew("A", "1", "", "");
    // Passing false tells SaveAtExit that the file on disk was not read properly, so that file is
    // set aside before the new one is written.
    ASSERT_TRUE(book.SaveAtExit(loaded != 0));
    // The name ending in .bak is taken, so the copy gets the next free one, .1.bak.
    EXPECT_EQ(ReadBytes(BookPath() + ".1.bak"), damaged);
    EXPECT_EQ(ReadBytes(BookPath() + ".bak"), (std::vector<uint8_t>{1, 2, 3}));
    CAddressBook again;
    EXPECT_EQ(again.Load(), 1);
    EXPECT_EQ(again.GetCount(), 1);

    // A book that loaded saves in place without a copy.
    ASSERT_TRUE(again.SaveAtExit(true));
    // With .bak and .1.bak both in use, another copy would have taken this name.
    EXPECT_FALSE(fs::exists(BookPath() + ".2.bak"));
}

TEST_F(AddressBookTest, FailedSaveReportsAndKeepsTheOldFile)
{
    CAddressBook book;
    book.AddNew("A", "1", "", "");
    // A folder standing where the file should be: the write cannot replace it.
    const std::string blocked = m_root + "/blocked.kad";
    fs::create_directory(blocked);
    // The file inside keeps the folder from being empty, so it cannot simply be replaced, and
    // shows afterwards that nothing was removed.
    std::ofstream(blocked + "/inside") << "kept";
    EXPECT_FALSE(book.Save(blocked.c_str()));
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_TRUE(fs::exists(blocked + "/inside"));
    // A folder that does not exist.
    const std::string missing = m_root + "/no/such/folder/book.kad";
    EXPECT_FALSE(book.Save(missing.c_str()));
    EXPECT_FALSE(fs::exists(missing));
    // A new book that has never been loaded has no path, so Save without an argument must fail.
    EXPECT_FALSE(CAddressBook().Save()) << "no path remembered";
}

} // namespace

namespace {

TEST_F(AddressBookTest, MailLengthLimitComesFromTheBook)
{
    CAddressBook book;
    book.Add(std::make_unique<CAddressEntry>(0, "A", "", "", "a@x", "", CCarrierKey{}, "", 0, 0, 250, 1));
    book.Add(std::make_unique<CAddressEntry>(0, "B", "", "", "b@x", "", CCarrierKey{}, "", 0, 0, 120, 1));
    book.Add(std::make_unique<CAddressEntry>(0, "C", "", "", "c@x", "", CCarrierKey{}, "", 0, 0, -1, 1));
    CMailRecord mail("me@x", "a@x;c@x", "b@x", "", "s", "body", CMailTime(2004, 1, 2, 3, 4, 5),
                     CMailRecord::statusNotSent, CMailRecord::kindLocal, 0, 0, 0, 1);
    // The smallest limit among the recipients counts, copies included. a@x allows 250, c@x has no
    // limit and b@x allows 120, which gives 120.
    EXPECT_EQ(mail.GetReceivableLimit(book), 120);
    mail.m_mail.SetCc("");
    mail.m_mail.SetTo("c@x;nobody@x");
    // c@x has no limit and nobody@x is not in the book. The 0 that the book reports for an unknown
    // address must not be taken as a limit, so the result is -1.
    EXPECT_EQ(mail.GetReceivableLimit(book), -1);
}

} // namespace
