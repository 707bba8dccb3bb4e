// The application: editions, administrator check, voice guide, single instance.
#include "mailwindow/VxMailApp.h"

#include "mailwindow/MailMainDlg.h"

#include "core/StringTable.h"
#include "mailtools/AddressDialogs.h"
#include "mailtools/ImportStrings.h"
#include "mailtools/MsgCenterDlg.h"
#include "mailtools/ToolStrings.h"

#include "core/Profile.h"
#include "mailstore/PhoneInfo.h"
#include "ui/MessageBox.h"
#include "ui/SingleInstance.h"
#include "ui/VxUtil.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneCommDlg.h"
#include "vxtest/PhoneSandbox.h"
#include "common/PhoneTables.h"
#include "vxext/CommSet.h"
#include "vxext/ProgramIcon.h"
#include "vxext/VxAppBase.h"
#include "vxtest/WindowManager.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenuBar>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {

// Starts the mail program inside the test process and looks at its main window while InitInstance
// is still running. A subclass replaces the modal loop with a callback, which copies what it sees
// into locals for the test to judge once InitInstance has returned. The fixture puts profile, lock
// and mail data under one sandbox folder and swaps the static hooks for the administrator check,
// dialogs and phone settings, which have to be cleared again before the next test.
class AppAdminCheck final : public IAdminCheck {
public:
    explicit AppAdminCheck(bool admin) : m_admin(admin) {}
    bool IsAdministrator() const override
    {
        ++asked;
        return m_admin;
    }
    mutable int asked = 0;

private:
    bool m_admin;
};

class TestMailApp final : public CVxMailApp {
public:
    TestMailApp(const std::string& lock, const std::string& data) : CVxMailApp(lock, {}, data) {}
    std::function<void(CMailMainDlg&)> onRun;
    int runs = 0;

protected:
    // Returns at once, so InitInstance comes back without a user. An empty onRun is allowed: the
    // start then only passes through, and runs still counts it.
    int RunModal(CMailMainDlg& dlg) override
    {
        ++runs;
        if (onRun)
            onRun(dlg);
        return 0;
    }
};

class VxMailAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vxmailapp");
        // The Mail folder beside the test binary is linked into the sandbox's program folder, so
        // it is there without a copy. The link needs m_root, so the sandbox comes first.
        std::filesystem::create_directory_symlink(
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Mail", m_root + "/program/Mail");
        std::filesystem::create_directories(m_root + "/maildata");
        setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
        CVxUtil::SetAdminCheck(&m_admin);
        CMailMainDlg::SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
        // A model with mail: the window's start then asks nothing and opens no phone settings.
        CCommSet set;
        set.SetPHONEID(GetPhoneModelIdByKey("Zandor_ZX100"));
        ASSERT_TRUE(set.SaveProfileSettings());
        CMailMainDlg::SetPhoneSettingRunner([](int*, QWidget*) { return 0; });
    }
    // Clears the hooks while the fixture still exists: the administrator check points at m_admin,
    // which is destroyed with it. VX_EDITION goes too, or the last edition case would leak into
    // the next test.
    void TearDown() override
    {
        CMailMainDlg::SetDialogRunner({});
        CMailMainDlg::SetPhoneSettingRunner({});
        CVxUtil::SetAdminCheck(nullptr);
        unsetenv("VX_EDITION");
        vxtest::RemovePhoneSandbox(m_root);
    }
    std::unique_ptr<TestMailApp> MakeApp() { return std::make_unique<TestMailApp>(m_root, m_root + "/maildata"); }

    std::string m_root;
    AppAdminCheck m_admin{true};
    CMessageBoxScript m_boxes;
};

struct MailEditionCase {
    const char* edition;
    std::string title;
    bool adminAsked;  // the check runs (false: both flags FALSE, answered without asking)
    bool viewOnly, linksRemoved;
};

class VxMailAppEditionTest : public VxMailAppTest, public testing::WithParamInterface<MailEditionCase> {};

TEST_P(VxMailAppEditionTest, EditionChoosesTitleAndWindowFlags)
{
    const MailEditionCase& c = GetParam();
    // Set before the app is made, so the edition is in place for the constructor as well as for
    // InitInstance.
    setenv("VX_EDITION", c.edition, 1);
    auto app = MakeApp();
    std::string title;
    bool viewOnly = false, linksGone = false;
    app->onRun = [&](CMailMainDlg& dlg) {
        dlg.show();
        QApplication::processEvents();
        title = dlg.windowTitle().toStdString();
        viewOnly = dlg.IsViewOnly();
        bool homepage = false;
        for (QAction* top : dlg.MenuBar()->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    homepage = homepage || a->text().startsWith(QStringLiteral("Homepage"));
        linksGone = !homepage;
        dlg.reject();
    };
    // False is also the answer after a normal run, as in an MFC dialog program, so runs is what
    // tells a window that was run from a refused start.
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(app->runs, 1);
    EXPECT_EQ(app->AppName(), c.title);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(m_admin.asked > 0, c.adminAsked);
    EXPECT_EQ(viewOnly, c.viewOnly);
    EXPECT_EQ(linksGone, c.linksRemoved);
    // The class library's progress box takes the program's ids.
    EXPECT_EQ(CCommProgressDlg::c_nIdDialog, 510);
    EXPECT_EQ(CCommProgressDlg::c_nIdProgress, 2021);
    EXPECT_EQ(CCommProgressDlg::c_nIdSeparator, 2022);
    EXPECT_EQ(CCommProgressDlg::c_nIdMessage, 2023);
    EXPECT_EQ(CCommProgressDlg::c_nIdMessageSub, 2024);
}

// Editions 4 and 8 differ only in the administrator check: with 8, asked stays 0 and adminAsked is
// false. Only 10 opens view-only, with its own title, and it keeps the Homepage entries as 0 does.
const MailEditionCase kMailEditions[] = {
    {"0", "Velantrix DIV Izivede", true, false, false},
    {"4", "Velantrix DIV Izivede", true, false, true},
    {"8", "Velantrix DIV Izivede", false, false, true},
    {"10", "Velantrix Tervaline - SMS", true, true, false},
};
INSTANTIATE_TEST_SUITE_P(Editions, VxMailAppEditionTest, testing::ValuesIn(kMailEditions),
                         [](const testing::TestParamInfo<MailEditionCase>& i) {
                             return "edition" + std::string(i.param.edition);
                         });

// The program's string table holds every table its windows and tools read, and no two tables
// give one id different texts (a later table would silently replace an earlier text).
TEST_F(VxMailAppTest, StringTablesOfEveryPartArePresentAndAgree)
{
    const std::pair<const char*, void (*)(CStringTable&)> parts[] = {
        {"main window", mailwindow::AddMailMainStrings}, {"centres", mailtools::AddMsgCenterStrings},
        {"address dialogs", mailtools::AddAddressDialogStrings}, {"tools", mailtools::AddToolStrings},
        {"imports", mailtools::AddImportStrings}};
    // Texts left in the shared table by an earlier test would hide a part the program fails to
    // add. InitInstance is not called in this test, so the constructor alone has to fill the
    // table.
    CStringTable::Current() = CStringTable();  // only what the program adds
    const auto app = MakeApp();
    std::map<unsigned, std::pair<std::string, const char*>> seen;
    for (const auto& [name, add] : parts) {
        CStringTable table;
        add(table);
        for (unsigned id = 0; id < 0x10000; ++id) {
            if (!table.Contains(id))
                continue;
            const std::string& text = table.Get(id);
            EXPECT_EQ(LoadStringId(id), text) << name << " " << id;
            // try_emplace keeps the first text and the name of its part. Parts may share an id as
            // long as they give it the same text.
            const auto [it, fresh] = seen.try_emplace(id, text, name);
            EXPECT_TRUE(fresh || it->second.first == text) << id << " differs in " << name << " and " << it->second.second;
        }
    }
}

TEST_F(VxMailAppTest, NonAdministratorIsRefusedWithTheStopIcon)
{
    AppAdminCheck notAdmin(false);
    CVxUtil::SetAdminCheck(&notAdmin);
    auto app = MakeApp();
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(app->runs, 0);
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].text, "You have to have an administrator account to run this application.");
    // The mask keeps the icon bits of the type: MB_ICONSTOP is 0x10, while the buttons sit in the
    // low four bits.
    EXPECT_EQ(m_boxes.asked()[0].type & 0xF0, unsigned(MB_ICONSTOP));
}

TEST_F(VxMailAppTest, VoiceGuideIsOffAtStartAndWrittenAtExit)
{
    CProfile profile(CMailMainDlg::kProfileName);
    ASSERT_TRUE(profile.WriteProfileInt("MainOptions", "VoiceGuide", 1));
    // Both the stored 1 and the live sound are on, so silence at run time can only come from the
    // start itself.
    CPhoneBase::EnableSound(true);
    auto app = MakeApp();
    bool soundAtRun = true;
    app->onRun = [&](CMailMainDlg&) { soundAtRun = CPhoneBase::IsSoundEnabled(); };
    app->InitInstance({});
    EXPECT_FALSE(soundAtRun);
    CPhoneBase::EnableSound(true);  // switched on while running
    app->ExitInstance();
    EXPECT_EQ(CProfile(CMailMainDlg::kProfileName).GetProfileInt("MainOptions", "VoiceGuide", -1), 1);
    app.reset();
    auto next = MakeApp();
    // The profile now holds 1 and the sound is on. This start switches it off again and nothing
    // turns it on, so the exit writes 0.
    next->InitInstance({});
    next->ExitInstance();
    EXPECT_EQ(CProfile(CMailMainDlg::kProfileName).GetProfileInt("MainOptions", "VoiceGuide", -1), 0);
}

TEST_F(VxMailAppTest, SecondInstanceIsRefusedAndLeavesTheProfileAlone)
{
    CSingleInstance first(CVxMailApp::kMutexName, m_root);
    ASSERT_TRUE(first.Acquire());
    CProfile(CMailMainDlg::kProfileName).WriteProfileInt("MainOptions", "VoiceGuide", 1);
    // Sound off stands against a stored 1: an ExitInstance that wrote the state would leave 0, so
    // the 1 read at the end shows that the refused instance wrote nothing.
    CPhoneBase::EnableSound(false);
    auto app = MakeApp();
    EXPECT_FALSE(app->InitInstance({}));
    app->ExitInstance();
    EXPECT_EQ(app->runs, 0);
    EXPECT_EQ(CProfile(CMailMainDlg::kProfileName).GetProfileInt("MainOptions", "VoiceGuide", -1), 1);
}

// Started with -splash under a window manager, the splash stays above the main window.
TEST_F(VxMailAppTest, SplashStaysAboveTheWindowUnderAWindowManager)
{
    if (vxtest::RanUnderWindowManager())
        return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Long enough for the splash to outlast the wait below. The setting is static, so 2000 is put
    // back after the run.
    CVxAppBase::SplashTime() = 60000;
    auto app = MakeApp();
    unsigned long splashId = 0;
    std::vector<unsigned long> order;
    app->onRun = [&](CMailMainDlg& dlg) {
        QWidget* splash = CVxAppBase::SplashWindow();
        if (!splash)
            return;
        dlg.show();
        splashId = splash->winId();
        order = vxtest::StackingOnceManaged({splashId, dlg.winId()}, [](int ms) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        });
        splash->close();
        dlg.reject();
    };
    app->InitInstance({"-splash"});
    CVxAppBase::SplashTime() = 2000;
    ASSERT_NE(splashId, 0u) << "no splash";
    ASSERT_FALSE(order.empty()) << "the window manager did not take both windows";
    // The stacking list runs from bottom to top, so its last entry is the topmost window.
    EXPECT_EQ(order.back(), splashId);
    app->ExitInstance();
}

// From a fresh profile, under a window manager that draws a title bar and borders, the main
// window started ten times stays where the first start put it.
TEST_F(VxMailAppTest, MainWindowStaysWhereItWasLeftOverTenStarts)
{
    if (vxtest::RanUnderWindowManager())
        return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::string ini = CProfile(CMailMainDlg::kProfileName).Path();
    ASSERT_FALSE(std::filesystem::exists(ini));
    std::vector<QRect> frames;
    for (int start = 0; start < 10; ++start) {
        // Made and destroyed inside the loop, so each start has to take its position from what the
        // one before left in the profile.
        auto app = MakeApp();
        app->onRun = [&](CMailMainDlg& dlg) {
            dlg.show();
            const auto order = vxtest::StackingOnceManaged({dlg.winId()}, [](int ms) {
                QEventLoop loop;
                QTimer::singleShot(ms, &loop, &QEventLoop::quit);
                loop.exec();
            });
            // An ASSERT in a lambda leaves only the lambda. The frame is then missing, and the
            // count of ten below ends the test.
            ASSERT_FALSE(order.empty()) << "not managed";
            // The outer frame, with title bar and borders. Storing one corner and restoring the
            // other would add up over the starts: with a 20 pixel title bar the tenth window would
            // stand 180 pixels lower than the first.
            frames.push_back(dlg.frameGeometry());
            dlg.reject();
        };
        app->InitInstance({});
        app->ExitInstance();
    }
    ASSERT_EQ(frames.size(), 10u);
    for (size_t start = 1; start < frames.size(); ++start)
        EXPECT_EQ(frames[start], frames[0]) << "start " << start + 1;
}

TEST_F(VxMailAppTest, MainAndChildWindowsCarryTheProgramIcon)
{
    auto app = MakeApp();
    // QIcon has no comparison, so both icons are rendered at 32 pixels and the images compared.
    const QImage icon = VxDrawProgramIcon(VxProgram::Mail).pixmap(32).toImage();
    bool mainIcon = false, childIcon = false;
    app->onRun = [&](CMailMainDlg& dlg) {
        mainIcon = dlg.windowIcon().pixmap(32).toImage() == icon;
        // No icon is set on this dialog, so a match shows that it is inherited.
        QDialog child(&dlg);
        childIcon = child.windowIcon().pixmap(32).toImage() == icon;
    };
    app->InitInstance({});
    EXPECT_TRUE(mainIcon);
    EXPECT_TRUE(childIcon);
    app->ExitInstance();
}

TEST_F(VxMailAppTest, CarrierTableIsLoadedBeforeTheWindowFromTheShippedFile)
{
    auto app = MakeApp();
    // Stays -1 if the callback never runs or stops at its ASSERT, and the check for more than 1
    // then fails.
    int models = -1;
    app->onRun = [&](CMailMainDlg&) {
        ASSERT_EQ(CPhoneInfo::Current(), &app->PhoneInfo());
        models = CPhoneInfo::Current()->GetModelCount("DoCoMo");
    };
    app->InitInstance({});
    // The shipped models plus the catch-all one.
    EXPECT_GT(models, 1);
    for (const char* carrier : CPhoneInfo::kCarriers) {
        const int n = app->PhoneInfo().GetModelCount(carrier);
        ASSERT_GT(n, 1) << carrier;
        // The catch-all model is the last one: with 5 models it is index 4. The ASSERT above ends
        // the test before a count of 0 could give index -1.
        EXPECT_EQ(app->PhoneInfo().GetModel(carrier, n - 1)->m_strPhoneName, "Unknown machine name");
    }
}

} // namespace
