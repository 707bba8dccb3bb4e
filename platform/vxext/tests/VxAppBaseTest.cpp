// The application base: the product INI file's addresses (only web addresses open for
// the home and tech support pages), the voice-guide setting and the shared commands.
#include "vxext/VxAppBase.h"

#include "vxext/PhoneBase.h"

#include "core/IniFile.h"
#include "core/Profile.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"
#include "ui/VxUtil.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <gtest/gtest.h>
#include "vxtest/FullDisk.h"
#include "vxtest/RenameCounter.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// Creates the application object on the first call and hands back the same one later. QApplication
// keeps a reference to argc and uses argv for as long as it lives, so all three are static; as
// locals they would dangle after the return.
QApplication& VxAppBaseTestApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, and another test in the same program may have
    // made it already.
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

// Reads in binary, so a comparison with the text written is byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ties the base to the fixture's folders: the program folder is the one where SetProduct writes
// Velantrix.ini, and the second argument is the name the tests give CProfile to look at the same
// settings.
class RecordingApp : public CVxAppBase {
public:
    explicit RecordingApp(const std::string& root)
        : CVxAppBase("VxAppBaseTestMutex", "VxAppBaseTest", root + "/lock", root + "/program")
    {
    }
};

// Keeps the addresses in the order they were asked for and starts no browser, so a test can check
// both what was opened and that nothing was.
class RecordingAppUrls final : public IUrlOpener {
public:
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// Gives each test a new temporary root for program, lock and settings folders, so no stored value
// carries over from one test to the next.
class VxAppBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vxappbaseXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        std::filesystem::create_directories(m_root + "/program");
        std::filesystem::create_directories(m_root + "/lock");
        // Has to happen before a test first asks for a profile, as this variable decides where the
        // settings file lies. The 1 replaces the value an earlier test left.
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        CVxUtil::SetUrlOpener(&m_urls);
    }
    void TearDown() override
    {
        // The opener is a member of this fixture; the pointer to it must be withdrawn before the
        // fixture is destroyed.
        CVxUtil::SetUrlOpener(nullptr);
        std::filesystem::remove_all(m_root);
    }
    // Can be called again in one test to change a value while an application exists. A failed save
    // ends only this helper: the ASSERT marks the test as failed, but the caller goes on.
    void SetProduct(const char* key, const std::string& value)
    {
        CIniFile ini(m_root + "/program/Velantrix.ini");
        ini.SetString("VELANTRIX", key, value);
        ASSERT_TRUE(ini.Save());
    }
    std::string m_root;
    RecordingAppUrls m_urls;
};

struct AddressCase {
    const char* url;
    bool web;
};

class WebAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddress, OnlyHttpAndHttpsWithAHost)
{
    EXPECT_EQ(CVxUtil::IsWebAddress(GetParam().url), GetParam().web) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Table, WebAddress,
                         ::testing::Values(AddressCase{"https://support.velantrix.example/", true},
                                           AddressCase{"http://example.jp/help?q=1", true},
                                           AddressCase{"HTTPS://EXAMPLE.JP/", true},
                                           AddressCase{"file:///etc/passwd", false},
                                           AddressCase{"/usr/bin/xterm", false},
                                           AddressCase{"xterm -e sh", false},
                                           AddressCase{"https://x.example/; rm -rf ~", false},
                                           AddressCase{"javascript:alert(1)", false},
                                           AddressCase{"mailto:help@example.jp", false},
                                           AddressCase{"https://", false}, AddressCase{"", false}));

// An empty optional in "opened" means the address is refused: nothing reaches the opener and one
// message box is expected instead.
struct TechCase {
    const char* name;
    std::optional<std::string> ini;  // none: no TECHSUPPORT value
    std::optional<std::string> opened;
};

class TechSupport : public VxAppBaseTest, public ::testing::WithParamInterface<TechCase> {};

// With no TECHSUPPORT value the test still writes HOMEPAGE, so the ini file exists and only the
// key is missing. BuiltInPage therefore shows that the fallback to kDefaultTechSupport depends on
// the key, not on the file.
TEST_P(TechSupport, OpensOnlyWebAddresses)
{
    if (GetParam().ini)
        SetProduct("TECHSUPPORT", *GetParam().ini);
    else
        SetProduct("HOMEPAGE", "https://www.velantrix.example/");
    // Has to stand before the command runs, since it collects the text of the box a refusal shows.
    CMessageBoxScript script;
    RecordingApp app(m_root);
    app.OnHelpTechSupport();
    if (GetParam().opened) {
        EXPECT_EQ(m_urls.opened, std::vector<std::string>{*GetParam().opened});
        EXPECT_TRUE(script.Texts().empty());
    } else {
        EXPECT_TRUE(m_urls.opened.empty());
        EXPECT_EQ(script.Texts().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TechSupport,
    ::testing::Values(TechCase{"FromTheIni", "https://help.example.jp/x", "https://help.example.jp/x"},
                      TechCase{"BuiltInPage", std::nullopt, CVxAppBase::kDefaultTechSupport},
                      TechCase{"LocalFileRefused", "file:///etc/passwd", std::nullopt},
                      TechCase{"CommandRefused", "sh -c 'touch /tmp/x'", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VxAppBaseTest, HomepageOpensOnlyWebAddresses)
{
    VxAppBaseTestApp();
    const struct {
        std::optional<std::string> ini;  // none: no HOMEPAGE value
        std::optional<std::string> opened;
    } cases[] = {{"https://www.example.jp/vx", "https://www.example.jp/vx"},
                 {std::nullopt, CVxAppBase::kDefaultHomepage},
                 {"file:///etc/passwd", std::nullopt},
                 {"xterm -e sh", std::nullopt}};
    for (const auto& c : cases) {
        // All cases share one fixture, so the previous case's HOMEPAGE would otherwise still be
        // there. The second case thus runs with no ini file at all and expects the built-in page.
        std::filesystem::remove(m_root + "/program/Velantrix.ini");
        if (c.ini)
            SetProduct("HOMEPAGE", *c.ini);
        m_urls.opened.clear();
        CMessageBoxScript script;
        RecordingApp app(m_root);
        app.OnHelpSupportPage();
        EXPECT_EQ(m_urls.opened, c.opened ? std::vector<std::string>{*c.opened} : std::vector<std::string>{})
            << c.ini.value_or("none");
        EXPECT_EQ(script.Texts().size(), c.opened ? 0u : 1u) << c.ini.value_or("none");
    }
}

// The stored 0 is followed through two applications. The first exits without LoadVoiceGuide and
// must leave the 0 alone; the second loads it, which turns the sound off, toggles it on by the
// command and so writes 1 at exit. The default of -1 tells a missing value from a stored 0.
TEST_F(VxAppBaseTest, VoiceGuideIsWrittenBackOnlyWhenItWasRead)
{
    CProfile profile("VxAppBaseTest");
    ASSERT_TRUE(profile.WriteProfileInt("MainOptions", "VoiceGuide", 0));
    {
        RecordingApp refused(m_root);
        // Sets the shared sound state to the opposite of what is stored, so a wrong write-back
        // would show as 1.
        CPhoneBase::EnableSound(true);
        refused.ExitInstance();
        EXPECT_EQ(CProfile("VxAppBaseTest").GetProfileInt("MainOptions", "VoiceGuide", -1), 0);
    }
    RecordingApp app(m_root);
    app.LoadVoiceGuide();
    EXPECT_FALSE(CPhoneBase::IsSoundEnabled());
    app.OnOptionVoiceGuide();
    app.ExitInstance();
    EXPECT_EQ(CProfile("VxAppBaseTest").GetProfileInt("MainOptions", "VoiceGuide", -1), 1);
}

// A running program's settings are saved once, at exit; what a dialog's OK stored (in the dialog
// or just after its exec) is on disk as soon as the dialog has closed, and a cancelled dialog
// saves nothing.
TEST_F(VxAppBaseTest, SettingsAreSavedAtExitAndAtOnceAfterADialogsOk)
{
    VxAppBaseTestApp();
    // A save replaces the settings file by a rename, so renames in this folder count saves. Take
    // gives those since the last Take.
    vxtest::RenameCounter renames(m_root + "/config/Velantrix");
    const std::string path = CProfile("VxAppBaseTest").Path();
    // Reads the file itself, whereas a new CProfile also sees values that are collected but not
    // yet saved, as Width19 shows below.
    const auto onDisk = [&path](const char* section, const char* key) { return CIniFile(path).GetString(section, key); };
    RecordingApp app(m_root);
    ASSERT_TRUE(app.InitInstance());
    for (int i = 0; i < 20; ++i)
        CProfile("VxAppBaseTest").WriteProfileInt("Columns", "Width" + std::to_string(i), 100 + i);
    EXPECT_EQ(renames.Take(), 0);
    EXPECT_EQ(CProfile("VxAppBaseTest").GetProfileInt("Columns", "Width19", 0), 119);

    struct Row {
        const char* name;
        bool ok;
        int renames;
    };
    // The cancelled row comes first: its writes stay collected and go to disk with the later OK,
    // together with the column widths. That is why one rename covers everything for the second
    // row.
    for (const Row& row : {Row{"cancelled", false, 0}, Row{"OK", true, 1}}) {
        SCOPED_TRACE(row.name);
        QDialog dlg;
        // A timer of 0 fires only once exec runs the dialog's event loop, so the write and the
        // close happen while the dialog is open.
        QTimer::singleShot(0, &dlg, [&dlg, &row] {
            CProfile("VxAppBaseTest").WriteProfileString("Dialog", "Folder", "/home/\xE4\xBA\x88\xE5\xAE\x9A");
            row.ok ? dlg.accept() : dlg.reject();
        });
        dlg.exec();
        CProfile("VxAppBaseTest").WriteProfileInt("Dialog", "AfterExec", row.ok ? 1 : 0);
        // The save after an OK waits for the event loop; this is what lets AfterExec, written
        // after exec returned, share the one save.
        QApplication::processEvents();
        EXPECT_EQ(renames.Take(), row.renames);
    }
    EXPECT_EQ(onDisk("Dialog", "Folder"), "/home/\xE4\xBA\x88\xE5\xAE\x9A");
    EXPECT_EQ(onDisk("Dialog", "AfterExec"), "1");
    EXPECT_EQ(onDisk("Columns", "Width19"), "119");

    // With no dialog involved the new 7 is only collected: the file keeps the 100 written for i =
    // 0 until ExitInstance.
    CProfile("VxAppBaseTest").WriteProfileInt("Columns", "Width0", 7);
    EXPECT_EQ(onDisk("Columns", "Width0"), "100");
    app.ExitInstance();
    EXPECT_EQ(renames.Take(), 1);
    EXPECT_EQ(onDisk("Columns", "Width0"), "7");
}

// A save the settings folder refuses after a dialog's OK is told, naming the file and the
// system's reason, once until something new is collected; the old file stays whole and the
// writes are saved when the folder takes them again.
class VxAppBaseOnARefusingDisk : public VxAppBaseTest,
                                 public testing::WithParamInterface<std::pair<vxtest::FullDisk::Kind, const char*>> {};

// Runs one sequence on each kind of refusing disk: a failed save is told, an OK with nothing new
// is silent, a new value is told again, and a restored disk takes the collected writes.
TEST_P(VxAppBaseOnARefusingDisk, AFailedSaveIsToldNamingTheFile)
{
    VxAppBaseTestApp();
    const auto [kind, reason] = GetParam();
    vxtest::FullDisk disk(kind);
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    setenv("XDG_CONFIG_HOME", disk.Folder().c_str(), 1);
    std::filesystem::create_directories(disk.Path("Velantrix"));
    const std::string path = disk.Path("Velantrix/VxAppBaseTest.ini");
    const std::string old = "[S]\nKeep=1\n\n[Window]\nX=5\n";
    // The unnamed stream closes at the end of this statement, so the old text is complete on disk
    // before MakeFull.
    std::ofstream(path) << old;
    ASSERT_TRUE(disk.MakeFull());
    CMessageBoxScript boxes;
    RecordingApp app(m_root);
    ASSERT_TRUE(app.InitInstance());
    // Closes a dialog with OK after storing the font; a null value stores nothing, which makes an
    // OK with no new settings.
    const auto okAfter = [](const char* value) {
        QDialog dlg;
        QTimer::singleShot(0, &dlg, [&dlg, value] {
            if (value)
                CProfile("VxAppBaseTest").WriteProfileString("Option", "Font", value);
            dlg.accept();
        });
        dlg.exec();
        QApplication::processEvents();
    };
    okAfter("Gothic");
    ASSERT_EQ(boxes.asked().size(), 1u);
    const std::string told = boxes.asked()[0].text;
    EXPECT_NE(told.find("settings could not be saved"), std::string::npos) << told;
    EXPECT_NE(told.find(path + ": " + reason), std::string::npos) << told;
    EXPECT_EQ(ReadFileText(path), old);
    // Nothing new: not told again, at the next OK nor at exit.
    okAfter(nullptr);
    app.ExitInstance();
    EXPECT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(ReadFileText(path), old);
    // Something new is told again.
    okAfter("Mincho");
    EXPECT_EQ(boxes.asked().size(), 2u);
    ASSERT_TRUE(disk.Restore());
    EXPECT_TRUE(CProfile::FlushAll());
    // Mincho replaced Gothic while both were only collected, so one Font line is appended and the
    // old sections stay as they were.
    EXPECT_EQ(ReadFileText(path), old + "\n[Option]\nFont=Mincho\n");
    // Points the settings away from the disk before it goes out of scope.
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VxAppBaseOnARefusingDisk,
                         testing::Values(std::pair{vxtest::FullDisk::kSeam, "No space left on device"},
                                         std::pair{vxtest::FullDisk::kTmpfs, "No space left on device"},
                                         std::pair{vxtest::FullDisk::kReadOnly, "Read-only file system"}),
                         [](const auto& info) { return std::string(vxtest::KindName(info.param.first)); });

// SIGTERM, SIGHUP and SIGINT save what was collected and end the program's event loop as its
// normal quit does, with 128 + the signal's number.
TEST_F(VxAppBaseTest, ATerminationSignalSavesTheSettingsAndQuits)
{
    VxAppBaseTestApp();
    const std::string path = CProfile("VxAppBaseTest").Path();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        RecordingApp app(m_root);
        ASSERT_TRUE(app.InitInstance());
        CProfile("VxAppBaseTest").WriteProfileInt("Signal", "Last", signal);
        // Raised from inside the event loop, so that there is a running loop to end. SIGTERM is
        // 15, for example, and exec then returns 143.
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        // A modal dialog open at the time ends too.
        QDialog dlg;
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.exec(); });
        EXPECT_EQ(QApplication::exec(), 128 + signal);
        // Read from the file before ExitInstance, so the value can only have been saved by the
        // signal's handling.
        EXPECT_EQ(CIniFile(path).GetInt("Signal", "Last", 0), signal);
        app.ExitInstance();
        // The handlers went back to the default: a second signal would end the process.
        struct sigaction now {};
        // A null new action changes nothing and only reports the handler in place.
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

// Once the program has started, any dialog it shows is as wide as its whole title.
TEST_F(VxAppBaseTest, AStartedProgramsDialogsShowTheirWholeTitle)
{
    VxAppBaseTestApp();
    RecordingApp app(m_root);
    ASSERT_TRUE(app.InitInstance());
    QDialog dlg;
    // The fixed width of 100 is meant to be too narrow for the title, so the dialog passes only if
    // showing it overrides even a fixed size.
    dlg.setFixedSize(100, 60);
    dlg.setWindowTitle(QStringLiteral("Write Schedule to Mobile Phone"));
    dlg.show();
    QApplication::processEvents();
    EXPECT_GE(dlg.width(), VxTitleMinimumWidth(dlg));
    app.ExitInstance();
}

// Commands 11 and 12 open the built-in pages because the ini file holds only SUPPORTMAIL. The mail
// command is disabled while that value is empty and enabled once it is filled, without registering
// again: the state is worked out at each query.
TEST_F(VxAppBaseTest, SharedCommandsUnderTheProgramsIds)
{
    VxAppBaseTestApp();
    SetProduct("SUPPORTMAIL", "");
    RecordingApp app(m_root);
    QObject owner;
    CCommandRouter router(&owner);
    CVxAppBase::CommandIds ids;
    ids.homepage = 11;
    ids.techSupport = 12;
    ids.supportMail = 13;
    app.RegisterCommands(router, ids);
    EXPECT_FALSE(router.HasCommand(10));  // About is not offered here
    EXPECT_TRUE(router.Execute(11));
    EXPECT_TRUE(router.Execute(12));
    EXPECT_EQ(m_urls.opened, (std::vector<std::string>{CVxAppBase::kDefaultHomepage, CVxAppBase::kDefaultTechSupport}));
    CMyCmdUI mail(13);
    ASSERT_TRUE(router.QueryState(mail));
    EXPECT_EQ(mail.enabled(), std::optional<bool>(false));
    SetProduct("SUPPORTMAIL", "help@example.jp");
    ASSERT_TRUE(router.QueryState(mail));
    EXPECT_EQ(mail.enabled(), std::optional<bool>(true));
    EXPECT_TRUE(router.Execute(13));
    // The mail address goes through the same opener, with the mailto: scheme that IsWebAddress
    // refuses for the pages.
    EXPECT_EQ(m_urls.opened.back(), "mailto:help@example.jp");
}

} // namespace
