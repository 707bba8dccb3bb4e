// The application: single instance, administrator check, edition, command line, voice guide.
#include "MainWindowFixture.h"

#include "core/Profile.h"
#include "ui/SingleInstance.h"
#include "ui/UiLanguage.h"
#include "ui/VxUtil.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneCommDlg.h"
#include "vxext/ProgramIcon.h"
#include "vxext/VxAppBase.h"
#include "vxtest/WindowManager.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <cstdlib>
#include <fstream>
#include <functional>

using namespace mwtest;

namespace {

// Checks how the application starts, from the refusals before a window exists to what the window
// receives and what is stored for the next start. A test makes a TestApp and calls InitInstance;
// when the start gets as far as the window, RunModal counts the run and hands the window to onRun
// instead of entering a modal loop. Tests look at the window inside onRun, copy what they need
// into locals and compare afterwards. The administrator check, splash time, language, sound switch
// and VX_EDITION are state of the whole process, so a test has to set what it depends on.
class FixedAdminCheck final : public IAdminCheck {
public:
    explicit FixedAdminCheck(bool admin) : m_admin(admin) {}
    bool IsAdministrator() const override { return m_admin; }

private:
    bool m_admin;
};

// Runs the window's start instead of its modal loop.
class TestApp final : public CRingtoneComposerApp {
public:
    explicit TestApp(const std::string& lockFolder) : CRingtoneComposerApp(lockFolder) {}
    // May stay empty; a run is then just counted.
    std::function<void(CRingtoneComposerDlg&)> onRun;
    int runs = 0;

protected:
    int RunModal(CRingtoneComposerDlg& dlg) override
    {
        // A count of 0 after InitInstance shows that the start was refused before the window ran.
        ++runs;
        if (onRun)
            onRun(dlg);
        return 0;
    }
};

// The title a desktop shows: Qt appends the application display name, when one is set and the
// title does not already end with it.
std::string ShownTitle(const QString& title)
{
    const QString name = QGuiApplication::applicationDisplayName();
    // Qt returns the application name when no display name is set, so equal names mean that
    // nothing is appended.
    if (QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName() || title.endsWith(name))
        return title.toStdString();
    return (title + QStringLiteral(" \u2014 ") + name).toStdString();
}

class AppTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_app.reset();
        // Tests run as an administrator unless they install a check of their own.
        CVxUtil::SetAdminCheck(&m_admin);
    }
    void TearDown() override
    {
        // The utility class keeps a pointer to m_admin, a member of this fixture, so it has to be
        // cleared before the fixture goes away.
        CVxUtil::SetAdminCheck(nullptr);
        // The environment outlives the test and would carry the edition into the next one.
        unsetenv("VX_EDITION");
        MainWindowTest::TearDown();
    }
    // The lock lives in the test's temporary folder, the same one in which tests take the lock as
    // a first instance.
    std::unique_ptr<TestApp> MakeApp() { return std::make_unique<TestApp>(m_tmp.path().toStdString()); }

    FixedAdminCheck m_admin{true};
};

TEST_F(AppTest, NonAdministratorIsRefusedUnlessTheEditionSkipsTheCheck)
{
    FixedAdminCheck notAdmin(false);
    CVxUtil::SetAdminCheck(&notAdmin);
    {
        auto app = MakeApp();
        EXPECT_FALSE(app->InitInstance({}));
        EXPECT_EQ(app->runs, 0);
        ASSERT_EQ(m_boxes.asked().size(), 1u);
        EXPECT_EQ(m_boxes.asked()[0].text, "You have to have an administrator account to run Velantrix.");
        // The mask 0xF0 keeps only the icon bits of the message box type, so the buttons do not
        // matter here.
        EXPECT_EQ(m_boxes.asked()[0].type & 0xF0, unsigned(MB_ICONSTOP));
    }
    setenv("VX_EDITION", "8", 1);
    auto app = MakeApp();
    // InitInstance returns false after a completed run as well as after a refusal, so the run
    // count is what tells them apart. The box count staying at 1 shows that edition 8 raised no
    // new refusal.
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(app->runs, 1);
    EXPECT_EQ(m_boxes.asked().size(), 1u);
}

TEST_F(AppTest, SecondInstanceEndsWithoutAWindow)
{
    // Same name and folder as the application uses, so the lock is already held when the
    // application asks for it. It has to stay in scope until the start is over.
    CSingleInstance first(CRingtoneComposerApp::kMutexName, m_tmp.path().toStdString());
    ASSERT_TRUE(first.Acquire());
    auto app = MakeApp();
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(app->runs, 0);
    EXPECT_TRUE(m_boxes.asked().empty());
}

struct StartCase {
    const char* name;
    // Text rather than a number because it goes into the environment as it is.
    const char* edition;
    std::string title;
    bool viewOnly;
    bool audioTools;
};

class AppEditionTest : public AppTest, public testing::WithParamInterface<StartCase> {};

TEST_P(AppEditionTest, EditionChoosesTitleAndFlags)
{
    const StartCase& c = GetParam();
    setenv("VX_EDITION", c.edition, 1);
    auto app = MakeApp();
    std::string windowTitle;
    CRingtoneComposerDlg::EditionFlags flags;
    bool icon = false;
    app->onRun = [&](CRingtoneComposerDlg& dlg) {
        dlg.OnInitDialog();
        // If the start set a display name of its own, a window title like "App - New" would be
        // shown as "App - New — App", and the comparison with the expected title would fail.
        windowTitle = ShownTitle(dlg.windowTitle());
        flags = dlg.GetEditionFlags();
        icon = !dlg.windowIcon().pixmap(32).isNull();
        // Asked without a caption, so the recorded caption is the one the application supplies.
        VxMessageBox("Ready?");
    };
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(app->AppName(), c.title);
    // The name once, in the title bar and in a message box asked without a caption.
    EXPECT_EQ(windowTitle, c.title + " - New");
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].caption, c.title);
    EXPECT_TRUE(icon);
    EXPECT_EQ(flags.viewOnly, c.viewOnly);
    EXPECT_EQ(flags.audioTools, c.audioTools);
}

// Editions 4 and 8 differ from the plain one in lacking the audio tools; 10 is view-only and has
// its own title. The names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
const StartCase kStarts[] = {
    {"plain", "0", "Vereruvi Rozuveve", false, true},
    {"edition4", "4", "Vereruvi Rozuveve", false, false},
    {"edition7", "7", "Vereruvi Rozuveve", false, true},
    {"edition8", "8", "Vereruvi Rozuveve", false, false},
    {"viewonly", "10", "Velantrix Tervaline - Ringtone", true, false},
};

INSTANTIATE_TEST_SUITE_P(Editions, AppEditionTest, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Another program of the suite may have set the class library's progress box ids first.
TEST_F(AppTest, StartGivesTheProgressBoxTheProgramsIds)
{
    // These ids are static and shared by the process. Starting from foreign values proves that the
    // start writes all five itself.
    CCommProgressDlg::c_nIdDialog = 510;
    CCommProgressDlg::c_nIdProgress = 2021;
    CCommProgressDlg::c_nIdSeparator = 2022;
    CCommProgressDlg::c_nIdMessage = 2023;
    CCommProgressDlg::c_nIdMessageSub = 2024;
    auto app = MakeApp();
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(app->runs, 1);
    EXPECT_EQ(CCommProgressDlg::c_nIdDialog, 521);
    EXPECT_EQ(CCommProgressDlg::c_nIdProgress, 2001);
    EXPECT_EQ(CCommProgressDlg::c_nIdSeparator, 2002);
    EXPECT_EQ(CCommProgressDlg::c_nIdMessage, 2003);
    EXPECT_EQ(CCommProgressDlg::c_nIdMessageSub, 2004);
}

TEST_F(AppTest, CommandLineFileGoesToTheWindow)
{
    const std::string song = WriteSong("cmd.vxm", "Cmd");
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const Case cases[] = {
        {{song}, song},
        {{"/splash", song}, song},
        {{"--splash"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        auto app = MakeApp();
        // A value no case expects, so a start that never reaches the window fails even where the
        // expected file is empty.
        std::string handed = "unset";
        app->onRun = [&](CRingtoneComposerDlg& dlg) { handed = dlg.CommandLineFile(); };
        app->InitInstance(c.args);
        EXPECT_EQ(handed, c.file);
    }
}

// The splash on the command line shows before the window, and the start-up phone check (the
// phone settings for a profile without a phone) waits until it has closed. An embedded or
// automated start shows none.
TEST_F(AppTest, SplashShowsWhenAskedAndThePhoneCheckWaitsForIt)
{
    struct Case {
        std::vector<std::string> args;
        bool splash;
    } cases[] = {
        {{"-splash"}, true},
        {{"/SPLASH"}, true},
        {{}, false},
        {{"-embedding", "-splash"}, false},
        {{"-automation", "-splash"}, false},
    };
    SetPhone(0, 0, -1);
    // A minute is long enough that the splash does not close by itself while the test looks at it.
    CVxAppBase::SplashTime() = 60000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no options") : c.args.back());
        // The recorder belongs to the fixture and would otherwise add up the checks of earlier
        // cases.
        m_settings.toolIds.clear();
        auto app = MakeApp();
        bool shown = false;
        // 99 is a result no case expects, so it reveals a callback that did not run.
        size_t checksWhileShown = 99, checksAfter = 99;
        app->onRun = [&](CRingtoneComposerDlg& dlg) {
            dlg.OnInitDialog();
            ProcessEvents();
            QWidget* splash = CVxAppBase::SplashWindow();
            shown = splash && splash->isVisible();
            // With a splash the check must still be waiting, so the count is 0; without one it has
            // already run, so it is 1.
            checksWhileShown = m_settings.toolIds.size();
            if (splash)
                splash->close();
            // processEvents alone does not deliver deleteLater deletions outside an event loop, so
            // they are sent explicitly before the check is counted again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ProcessEvents();
            checksAfter = m_settings.toolIds.size();
        };
        app->InitInstance(c.args);
        EXPECT_EQ(shown, c.splash);
        EXPECT_EQ(checksWhileShown, c.splash ? 0u : 1u);
        EXPECT_EQ(checksAfter, 1u);
    }
    CVxAppBase::SplashTime() = 2000;
}

// Under a window manager the splash stays above the main window while it shows.
TEST_F(AppTest, SplashStaysAboveTheWindowUnderAWindowManager)
{
    if (vxtest::RanUnderWindowManager())
        return;
    // Stacking is read through X window ids, which winId gives only on this platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CVxAppBase::SplashTime() = 60000;
    auto app = MakeApp();
    unsigned long splashId = 0, windowId = 0;
    std::vector<unsigned long> order;
    app->onRun = [&](CRingtoneComposerDlg& dlg) {
        QWidget* splash = CVxAppBase::SplashWindow();
        // Leaving here keeps splashId at 0, which is reported after the start; an assertion inside
        // the callback would leave only the callback.
        if (!splash)
            return;
        dlg.show();
        splashId = splash->winId();
        windowId = dlg.winId();
        order = vxtest::StackingOnceManaged({splashId, windowId}, [](int ms) { QTest::qWait(ms); });
        splash->close();
        dlg.close();
    };
    app->InitInstance({"-splash"});
    // Restored before the assertions, because a failing ASSERT leaves the test at once and the
    // next test would inherit the long time.
    CVxAppBase::SplashTime() = 2000;
    ASSERT_NE(splashId, 0u) << "no splash";
    ASSERT_FALSE(order.empty()) << "the window manager did not take both windows";
    // The list runs from bottom to top, so the last entry is the uppermost window.
    EXPECT_EQ(order.back(), splashId);
}

TEST_F(AppTest, MainAndChildWindowsCarryTheProgramIcon)
{
    auto app = MakeApp();
    const QImage icon = VxDrawProgramIcon(VxProgram::Ringtone).pixmap(32).toImage();
    bool mainIcon = false, childIcon = false;
    app->onRun = [&](CRingtoneComposerDlg& dlg) {
        mainIcon = dlg.windowIcon().pixmap(32).toImage() == icon;
        // The child sets no icon itself; Qt then answers with the icon of the parent or the
        // application.
        QDialog child(&dlg);
        childIcon = child.windowIcon().pixmap(32).toImage() == icon;
    };
    app->InitInstance({});
    EXPECT_TRUE(mainIcon);
    EXPECT_TRUE(childIcon);
}

TEST_F(AppTest, VoiceGuideSettingIsFoundAgainAtTheNextStart)
{
    {
        CProfile profile(CRingtoneComposerDlg::kProfileName);
        ASSERT_TRUE(profile.WriteProfileInt("MainOptions", "VoiceGuide", 0));
    }
    auto app = MakeApp();
    app->onRun = [](CRingtoneComposerDlg& dlg) {
        EXPECT_FALSE(CPhoneBase::IsSoundEnabled());
        dlg.ExecuteCommand(32798);  // switched on in the program
    };
    app->InitInstance({});
    // The changed setting is expected to be stored by the time this returns; the first application
    // is then destroyed so that the next start can take the lock.
    app->ExitInstance();
    app.reset();

    // Turns the sound off in memory, so finding it on after the second start can only come from
    // the profile.
    CPhoneBase::EnableSound(false);
    auto next = MakeApp();
    next->InitInstance({});
    EXPECT_TRUE(CPhoneBase::IsSoundEnabled());
    CProfile profile(CRingtoneComposerDlg::kProfileName);
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(profile.GetProfileInt("MainOptions", "VoiceGuide", -1), 1);
}

// A start refused before the setting was read leaves the user's setting as it was.
TEST_F(AppTest, RefusedStartDoesNotOverwriteTheVoiceGuideSetting)
{
    // The second case passes the administrator check so that the held lock is what ends the start.
    struct Refusal {
        const char* name;
        bool admin;
        bool secondInstance;
    };
    for (const Refusal& r : {Refusal{"not an administrator", false, false}, Refusal{"second instance", true, true}}) {
        SCOPED_TRACE(r.name);
        {
            CProfile profile(CRingtoneComposerDlg::kProfileName);
            ASSERT_TRUE(profile.WriteProfileInt("MainOptions", "VoiceGuide", 0));
        }
        CSingleInstance first(CRingtoneComposerApp::kMutexName, m_tmp.path().toStdString());
        if (r.secondInstance) {
            ASSERT_TRUE(first.Acquire());
        }
        FixedAdminCheck admin(r.admin);
        CVxUtil::SetAdminCheck(&admin);
        // Memory says on while the profile says 0. If ExitInstance stored the sound switch after a
        // refused start, the entry would turn to 1.
        CPhoneBase::EnableSound(true);  // the class library's default
        auto app = MakeApp();
        EXPECT_FALSE(app->InitInstance({}));
        EXPECT_EQ(app->runs, 0);
        app->ExitInstance();
        // Points back to the fixture's check before the local one goes out of scope.
        CVxUtil::SetAdminCheck(&m_admin);
        CProfile profile(CRingtoneComposerDlg::kProfileName);
        EXPECT_EQ(profile.GetProfileInt("MainOptions", "VoiceGuide", -1), 0);
    }
}

TEST_F(AppTest, HomepageOpensTheProductAddress)
{
    auto app = MakeApp();
    app->onRun = [](CRingtoneComposerDlg& dlg) { dlg.ExecuteCommand(32796); };
    app->InitInstance({});
    ASSERT_EQ(m_urls.opened.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(m_urls.opened[0].rfind("https://", 0), 0u);
}

// What a start of the full edition sees of the language: the running id and the marked item.
struct LanguageAtStart {
    unsigned langId = 0;
    // Texts of all marked items joined together, so two marks at once would not match a single
    // name.
    std::string marked;
    std::vector<std::string> offered;  // the menu's items
    // Belongs to the window's menu, so it may be used only while that window exists.
    QAction* australian = nullptr;
};

void ReadLanguageMenu(CRingtoneComposerDlg& dlg, LanguageAtStart& seen)
{
    dlg.OnInitDialog();
    seen.langId = CUiLanguage::Instance().LangId();
    for (QAction* top : dlg.MenuBar()->actions())
        if (top->text() == QStringLiteral("&Language"))
            for (QAction* a : top->menu()->actions()) {
                if (a->isChecked())
                    seen.marked += a->text().toStdString();
                seen.offered.push_back(a->text().toStdString());
                if (a->text() == QStringLiteral("English (Australia)"))
                    seen.australian = a;
            }
}

TEST_F(AppTest, AustralianChosenInTheMenuIsTheLanguageOfTheNextStart)
{
    setenv("VX_EDITION", "0", 1);
    CUiLanguage::Instance().ResetForTest(CUiLanguage::EnglishUS);
    LanguageAtStart first;
    {
        auto app = MakeApp();
        app->onRun = [&](CRingtoneComposerDlg& dlg) {
            ReadLanguageMenu(dlg, first);
            ASSERT_NE(first.australian, nullptr);
            // Choosing the item moves the mark and stores the id, but the running language stays
            // until the next start.
            first.australian->trigger();
            EXPECT_TRUE(first.australian->isChecked());
            EXPECT_EQ(CUiLanguage::Instance().LangId(), CUiLanguage::EnglishUS);
        };
        EXPECT_FALSE(app->InitInstance({}));
        app->ExitInstance();
    }
    // Only the languages whose strings exist.
    EXPECT_EQ(first.offered, (std::vector<std::string>{"English (United States)", "English (Australia)"}));
    EXPECT_EQ(first.marked, "English (United States)");
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"The new language takes effect the next time you start the program."});
    // 3081 is the Windows language id for English (Australia).
    EXPECT_EQ(CProfile(CRingtoneComposerDlg::kProfileName).GetProfileInt("Language", "LangId", 0), 3081);

    // A new process starts from the locale again.
    CUiLanguage::Instance().ResetForTest(CUiLanguage::EnglishUS);
    LanguageAtStart second;
    auto app = MakeApp();
    app->onRun = [&](CRingtoneComposerDlg& dlg) { ReadLanguageMenu(dlg, second); };
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(second.langId, unsigned(CUiLanguage::EnglishAustralia));
    EXPECT_EQ(second.marked, "English (Australia)");
    // Still the one box from the first start: reading the stored language asks nothing.
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
}

TEST_F(AppTest, UnknownStoredLanguageStartsInTheDefault)
{
    setenv("VX_EDITION", "0", 1);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the start reads it. 1031 is the Windows id for German, which the menu does not offer.
    std::ofstream(CProfile(CRingtoneComposerDlg::kProfileName).Path()) << "[Language]\nLangId=1031\n";
    // Australian is made the default here, so falling back to a fixed US English would be noticed.
    CUiLanguage::Instance().ResetForTest(CUiLanguage::EnglishAustralia);
    LanguageAtStart seen;
    auto app = MakeApp();
    app->onRun = [&](CRingtoneComposerDlg& dlg) { ReadLanguageMenu(dlg, seen); };
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(seen.langId, unsigned(CUiLanguage::EnglishAustralia));
    EXPECT_EQ(seen.marked, "English (Australia)");
}

} // namespace
