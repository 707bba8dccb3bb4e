// The phone-book program import through a test registration of our own server
// (PhoneBookTestServer.cpp, built beside this program), and the server protocol's frames.
#include "mailtools/AddressBook.h"
#include "mailtools/AddressExchange.h"
#include "mailtools/PhoneBookDriver.h"

#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QProgressBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// CP932 and UTF-8 of the same name (Yamada Taro).
const std::string kPbYamadaSjis = "\x8E\x52\x93\x63\x91\xBE\x98\x59";
const std::string kPbYamadaUtf8 = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E";

std::string PbTestServerPath()
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / "vxmail_phonebook_test_server").string();
}

class PhoneBookImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mailtools::AddAddressExchangeStrings(CStringTable::Current());
        std::string tmpl = (fs::path(::testing::TempDir()) / "vx_phonebook_XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        m_dir = tmpl;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_hadConfig = old != nullptr;
        m_oldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ASSERT_TRUE(fs::exists(PbTestServerPath())) << PbTestServerPath();
    }
    void TearDown() override
    {
        m_hadConfig ? setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_dir);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    void Register(const std::string& commandLine)
    {
        Write("config/Velantrix/ClassesRoot.ini", "[Velantrix.Document\\CLSID]\nDefault={5A1F}\n"
                                                  "[CLSID\\{5A1F}\\LocalServer32]\nDefault=" + commandLine + "\n");
    }
    void RegisterTestServer() { Register("\"" + PbTestServerPath() + "\" -Automation"); }

    fs::path m_dir;
    std::string m_oldConfig;
    bool m_hadConfig = false;
};

struct PbEntry {
    std::string name, tel, email, memo;
    bool operator==(const PbEntry&) const = default;
};

std::vector<PbEntry> PbEntriesOf(const CAddressBook& book)
{
    std::vector<PbEntry> out;
    for (int i = 0; i < book.GetCount(); ++i) {
        const CAddressEntry* e = book.GetAt(i);
        EXPECT_EQ(e->GetSeqNo(), 0);
        out.push_back({e->GetName(), e->GetTel(), e->GetEmail(), e->GetMemo()});
    }
    return out;
}

void PrintTo(const PbEntry& e, std::ostream* os) { *os << e.name << "|" << e.tel << "|" << e.email << "|" << e.memo; }

// Two numbers and one address give two entries; an empty SeqNo skips the record; a record
// with neither gives one entry with name and memo.
TEST_F(PhoneBookImportTest, RecordsBecomeEntries)
{
    RegisterTestServer();
    const std::string file = Write(kPbYamadaUtf8 + ".vxb", "SeqNo: 1\nName: " + kPbYamadaUtf8 + "\nTelNo: 090-1111\nTelNo: 03-2222\n"
                                               "Email: taro@example.jp\nMemo: friend\n"
                                               "--\nSeqNo: \nName: Skipped\nTelNo: 555\n"
                                               "--\nSeqNo: 3\nName: Solo\nMemo: m\n"
                                               "--\nSeqNo: 4\nTelNo: 777\n");
    CAddressBook book;
    EXPECT_EQ(book.Load(file.c_str()), 1);
    EXPECT_EQ(book.GetFilePath(), "");
    const std::vector<PbEntry> expected = {
        {kPbYamadaSjis, "090-1111", "taro@example.jp", "friend"},
        {kPbYamadaSjis, "03-2222", "", "friend"},
        {"Solo", "", "", "m"},
    };
    EXPECT_EQ(PbEntriesOf(book), expected);
}

// Each failure leaves its own text (UTF-8) and marks the book not loaded.
TEST_F(PhoneBookImportTest, FailuresSetTheirText)
{
    // A name the code page cannot hold, as the file system spells it in the text.
    const std::string kMissingBook = "Caf\xc3\xa9.vxb";
    const std::string notRegistered = "Application for Phone Book is not registered in system.\n"
                                      "Resistory information of system might be broken.\nReinstall product.";
    const std::string noLaunch = "Failed to launch phone book application.";
    // The file's path and the system's reason follow the text.
    const std::string noOpen =
        "Unable to open phone book file.\n\n" + (m_dir / kMissingBook).string() + ": No such file or directory";
    const std::string script = Write("bin/server.sh", "#!/bin/sh\nexit 0\n");
    fs::permissions(script, fs::perms::owner_all);
    struct Row {
        const char* what;
        std::string commandLine;  // "" leaves nothing registered
        std::string error;
    };
    const std::vector<Row> rows = {
        {"nothing registered", "", notRegistered},
        {"missing program", (m_dir / "bin/none").string() + " -Automation", noLaunch},
        {"relative path", "vxmail_phonebook_test_server -Automation", noLaunch},
        {"not executable", (m_dir / "book.vxb").string(), noLaunch},
        {"exits at once", script + " -Automation", noLaunch},
        {"not a phone-book server", "/bin/cat -u", noLaunch},
        {"file it cannot open", "\"" + PbTestServerPath() + "\" -Automation", noOpen},
    };
    Write("book.vxb", "SeqNo: 1\nName: A\n");
    for (const Row& row : rows) {
        fs::remove(m_dir / "config/Velantrix/ClassesRoot.ini");
        if (!row.commandLine.empty())
            Register(row.commandLine);
        CAddressBook book;
        EXPECT_EQ(book.Load((m_dir / kMissingBook).c_str()), 0) << row.what;
        EXPECT_EQ(book.GetLastError(), row.error) << row.what;
        EXPECT_EQ(book.GetCount(), 0) << row.what;
    }
}

// A failed import leaves its mark on the book, yet a later import on the same book that works
// reports success (the address book dialog runs them on one working copy).
TEST_F(PhoneBookImportTest, SuccessAfterAFailureReportsSuccess)
{
    RegisterTestServer();
    const std::string file = Write("good.vxb", "SeqNo: 1\nName: A\nTelNo: 1\n");
    CAddressBook book;
    EXPECT_EQ(book.Load((m_dir / "missing.vxb").c_str()), 0);
    EXPECT_EQ(book.IsValid(), 0);
    EXPECT_EQ(book.Load(file.c_str()), 1);
    EXPECT_EQ(book.GetCount(), 1);
}

// Counts from the server are bounded: a negative count reads nothing, a huge one stops at
// the bound instead of asking for billions of values.
TEST_F(PhoneBookImportTest, ServerCountsAreBounded)
{
    RegisterTestServer();
    struct Row {
        std::string fixture;
        std::vector<PbEntry> expected;
    };
    const std::vector<Row> rows = {
        {"@records -5\nSeqNo: 1\nName: A\nTelNo: 1\n", {}},
        {"@TelNo -3\nSeqNo: 1\nName: A\nTelNo: 1\nEmail: a@x\n", {{"A", "", "a@x", ""}}},
        {"@TelNo 2000000000\nSeqNo: 1\nName: A\nTelNo: 1\n", {{"A", "1", "", ""}}},
    };
    for (const Row& row : rows) {
        const std::string file = Write("book.vxb", row.fixture);
        CAddressBook book;
        EXPECT_TRUE(book.ImportPhoneBook(file)) << row.fixture;
        EXPECT_EQ(PbEntriesOf(book), row.expected) << row.fixture;
    }
}

// Cancel part-way keeps the entries read so far and still succeeds.
TEST_F(PhoneBookImportTest, CancelKeepsEntriesSoFar)
{
    RegisterTestServer();
    const std::string file = Write("book.vxb", "SeqNo: 1\nName: A\nTelNo: 1\n--\nSeqNo: 2\nName: B\nTelNo: 2\n"
                                               "--\nSeqNo: 3\nName: C\nTelNo: 3\n--\nSeqNo: 4\nName: D\nTelNo: 4\n");
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* bar = w->findChild<QProgressBar*>(); bar && w->isVisible()) {
                QObject::connect(bar, &QProgressBar::valueChanged, w, [w](int v) {
                    if (v == 1)
                        qobject_cast<QDialog*>(w)->reject();
                });
            }
        }
    });
    CAddressBook book;
    EXPECT_TRUE(book.ImportPhoneBook(file));
    const std::vector<PbEntry> expected = {{"A", "1", "", ""}, {"B", "2", "", ""}};
    EXPECT_EQ(PbEntriesOf(book), expected);
}

// The command line's arguments are split without a shell: nothing in them is run.
TEST(PhoneBookCommandTest, ProgramAndArguments)
{
    struct Row {
        std::string line, program;
        std::vector<std::string> args;
    };
    const std::vector<Row> rows = {
        {"\"/opt/pb dir/pb\" -Automation \"a b\"", "/opt/pb dir/pb", {"-Automation", "a b"}},
        {"/opt/pb /Embedding $(touch x) ; ls", "/opt/pb", {"/Embedding", "$(touch", "x)", ";", "ls"}},
        {"  /opt/pb  ", "/opt/pb", {}},
        {"\"/opt/" + kPbYamadaSjis + "/pb\"", "/opt/" + kPbYamadaUtf8 + "/pb", {}},
    };
    for (const Row& row : rows) {
        std::string program;
        std::vector<std::string> args;
        ASSERT_TRUE(mailtools::SplitServerCommand(row.line, &program, &args)) << row.line;
        EXPECT_EQ(program, row.program) << row.line;
        EXPECT_EQ(args, row.args) << row.line;
    }
    std::string program;
    std::vector<std::string> args;
    EXPECT_FALSE(mailtools::SplitServerCommand("   ", &program, &args));
}

// Frames read back whole, also when their bytes arrive in two pieces; damaged frames are
// refused before anything is allocated for them.
TEST(PhoneBookFrameTest, ReadsWholeAndSplitFrames)
{
    using mailtools::PbFrame;
    using mailtools::PbValue;
    const PbFrame frame{4, {PbValue::Long(-7), PbValue::Long(2), PbValue::Text(kPbYamadaUtf8)}};
    const std::string bytes = mailtools::EncodePbFrame(frame);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        PbFrame out;
        size_t used = 0;
        EXPECT_EQ(mailtools::ParsePbFrame(std::string_view(bytes).substr(0, cut), out, &used),
                  mailtools::PbParse::NeedMore) << cut;
    }
    PbFrame out;
    size_t used = 0;
    ASSERT_EQ(mailtools::ParsePbFrame(bytes + "VXPB", out, &used), mailtools::PbParse::Complete);
    EXPECT_EQ(out, frame);
    EXPECT_EQ(used, bytes.size());

    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"magic", "VXPC" + le(8) + le(0) + le(0)},
        {"payload over the limit", "VXPB" + le(uint32_t(mailtools::kPbMaxPayload + 1))},
        {"count over the limit", "VXPB" + le(8) + le(0) + le(17)},
        {"text past the payload", "VXPB" + le(13) + le(0) + le(1) + "T" + le(100)},
        {"unknown tag", "VXPB" + le(13) + le(0) + le(1) + "Q" + le(1)},
        {"bytes after the values", "VXPB" + le(9) + le(0) + le(0) + "x"},
    };
    for (const auto& [what, b] : bad)
        EXPECT_EQ(mailtools::ParsePbFrame(b, out, &used), mailtools::PbParse::Bad) << what;
}

} // namespace
