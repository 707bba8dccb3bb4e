// The calendar application's start: refusals, the component rule, the command line, the
// phone and its wizard, the voice guide, and the application's commands.
#include "MainFrameFixture.h"

#include "calendarmain/ScheduleCommands.h"
#include "calendarmain/VxScheduleApp.h"
#include "calendarviews/VxxCalendar.h"

#include "vxtest/Screenshot.h"

#include "calendarphone/PhoneCalendarInfoDlg.h"
#include "calendarphone/SchedulePhone.h"
#include "calendarphone/SchedulePhoneExchange.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "engine/SimPhoneConfig.h"
#include "engine/SimScheduleStore.h"
#include "core/Profile.h"
#include "ui/CommandRouter.h"
#include "ui/VxUtil.h"
#include "vxext/MyFileDialog.h"
#include "vxext/PhoneBase.h"
#include "vxext/PhoneCommDlg.h"
#include "vxext/PhoneInfoBase.h"
#include "vxext/ProgramIcon.h"
#include "vxext/VxAppBase.h"
#include "vxdll/PhoneSettingDlg.h"
#include "vxtest/ChildRun.h"
#include "vxtest/WindowManager.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

using namespace schedcmd;
using namespace schedtest;

namespace {

// Starts the calendar application inside the test process and checks what the user then meets:
// messages, windows, menus, saved settings and the exchange with a simulated phone. FixedAdmin and
// FakeComponents answer the questions about the system, and TestScheduleApp replaces the dialogs
// that would wait for a user. A run goes from MakeApp through InitInstance and commands to
// ExitInstance; anything that shapes the start, such as the phone, profile entries or queued
// answers, must be set before InitInstance. Tests of kept settings start a second application on
// the profile the first one left.
class FixedAdmin final : public IAdminCheck {
public:
    explicit FixedAdmin(bool admin) : m_admin(admin) {}
    bool IsAdministrator() const override { return m_admin; }

private:
    bool m_admin;
};

// Component answers; the calls it got, in order ("reg", "unreg").
class FakeComponents final : public IScheduleComponentCheck {
public:
    // The defaults describe a machine in order: the type library is there, and the registered
    // control 1.0 equals the file's version, so nothing needs registering.
    bool typeLib = true;
    std::vector<std::string> names{"1.0"};
    Version file{1, 0};
    bool registerWorks = true;
    std::vector<std::string> calls;

    bool ImagingTypeLibRegistered() const override { return typeLib; }
    std::vector<std::string> ControlTypeLibVersions() const override { return names; }
    Version ControlFileVersion() const override { return file; }
    bool RegisterControl(bool bRegister) override
    {
        // The call is noted before the result is given, so a failed attempt is seen as well.
        // Registering and unregistering share the one result.
        calls.push_back(bRegister ? "reg" : "unreg");
        return registerWorks;
    }
};

// Overrides the three points where the application would open a dialog, and counts the calls so
// that a test can also show that nothing was asked.
class TestScheduleApp final : public CVxScheduleApp {
public:
    explicit TestScheduleApp(const std::string& lockFolder) : CVxScheduleApp(lockFolder) {}
    // The wizard's answer; it may change the shared settings as the dialog would.
    std::function<int(int* device)> wizard = [](int*) { return 0; };
    int wizardRuns = 0;
    int infoRuns = 0;
    // Empty stands for a cancelled range dialog, which is the default; a test sets first and last
    // date to let a write go on.
    std::optional<std::pair<int32_t, int32_t>> range;
    int rangeAsks = 0;

protected:
    std::optional<std::pair<int32_t, int32_t>> AskWriteRange() override
    {
        ++rangeAsks;
        return range;
    }
    int RunPhoneSettingDialog(int* pnDeviceType, char* pBuffer, QWidget*) override
    {
        ++wizardRuns;
        // The application must hand over its 254-byte buffer filled with zeros.
        for (int i = 0; i < 254; ++i)
            EXPECT_EQ(pBuffer[i], 0);
        // The result tells the application how the wizard ended: the tests use 1 for OK and the
        // default 0 for Cancel. The chosen device goes back through the pointer.
        return wizard(pnDeviceType);
    }
    void RunInfoDialog(CPhoneCalendarInfoDlg&) override { ++infoRuns; }
};

class ScheduleAppTest : public ScheduleFolders {
protected:
    void SetUp() override
    {
        // The base prepares first and, in TearDown, cleans up last, so the settings made here
        // always have its folders around them.
        ScheduleFolders::SetUp();
        CVxUtil::SetAdminCheck(&m_admin);
        // With this phone selected a start finds a supported model and does not run the wizard.
        // Tests that want the wizard select another number before InitInstance.
        SelectModel(13001);
    }
    void TearDown() override
    {
        // The check was given as a pointer to a member of this fixture, so it is taken back before
        // the fixture goes.
        CVxUtil::SetAdminCheck(nullptr);
        ScheduleFolders::TearDown();
    }
    // The lock folder lies under the test's own root, apart from that of a program running on the
    // same machine. The component check is passed by address, so changes to m_components made
    // before InitInstance still count.
    std::unique_ptr<TestScheduleApp> MakeApp()
    {
        auto app = std::make_unique<TestScheduleApp>(m_root + "/run");
        app->SetComponentCheck(&m_components);
        return app;
    }
    std::vector<std::string> Texts() const { return m_boxes->Texts(); }
    // A valid calendar file with one item.
    std::string MakeFile(const std::string& name)
    {
        // This document only serves to write the file; the application under test opens the file
        // with a document of its own.
        CVxScheduleDoc doc;
        CScheduleItem item;
        item.m_nBeginDate = item.m_nEndDate = 20070115;
        item.m_strTitle = "x";
        doc.GetList().Add(new CScheduleItem(item));
        const std::string path = m_root + "/" + name;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    FixedAdmin m_admin{true};
    FakeComponents m_components;
};

// Started with -splash under a window manager, the splash stays above the main frame and the
// Communication Setting dialog that a profile without a phone brings up at once.
TEST_F(ScheduleAppTest, SplashStaysAboveTheFrameAndTheFirstDialogUnderAWindowManager)
{
    if (vxtest::RanUnderWindowManager())
        return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Waits by running an event loop, so that windows go on being mapped, stacked and painted
    // meanwhile. A plain sleep would hold all of that up.
    const auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // No phone is selected, so the start itself brings up the wizard, and with it the first
    // dialog.
    SelectModel(0);
    // A whole minute keeps the splash open while the stacking is read; it could otherwise close by
    // itself before the dialog is up. It is set to 2000 again after the start.
    CVxAppBase::SplashTime() = 60000;
    auto app = MakeApp();
    unsigned long splashId = 0, dialogId = 0;
    std::vector<unsigned long> order;
    app->wizard = [&](int* device) {
        // The real dialog below blocks until it is closed, so the look at the windows is queued
        // first and runs inside the dialog's loop.
        QTimer::singleShot(0, [&] {
            // Up to 200 waits of 50 ms, so about ten seconds for the dialog to appear.
            for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i)
                wait(50);
            QWidget* dialog = QApplication::activeModalWidget();
            QWidget* splash = CVxAppBase::SplashWindow();
            if (dialog && splash) {
                splashId = splash->winId();
                dialogId = dialog->winId();
                order = vxtest::StackingOnceManaged({splashId, app->MainFrame()->winId(), dialogId}, wait);
                splash->close();
            }
            // The dialog is closed even when there was no splash; otherwise InitInstance would
            // never return. The zero ids then report the failure.
            if (dialog)
                dialog->close();
        });
        char buffer[254] = {};
        // This wizard opens the real dialog and not a scripted answer, because the stacking needs
        // a real window.
        return VxuPhoneSettingDialogEx(CSchedulePhone::kToolId, device, buffer, app->MainFrame(), 0);
    };
    ASSERT_TRUE(app->InitInstance({"-splash"}));
    CVxAppBase::SplashTime() = 2000;
    EXPECT_EQ(app->wizardRuns, 1);
    ASSERT_NE(dialogId, 0u) << "no dialog or no splash";
    ASSERT_FALSE(order.empty()) << "the window manager did not take the three windows";
    // The splash must be the last of the three in the order, above the frame and the dialog.
    EXPECT_EQ(order.back(), splashId);
    app->ExitInstance();
}

TEST_F(ScheduleAppTest, NonAdministratorIsRefusedAndNothingStarts)
{
    FixedAdmin notAdmin(false);
    CVxUtil::SetAdminCheck(&notAdmin);
    auto app = MakeApp();
    EXPECT_FALSE(app->InitInstance({}));
    // The refusal comes before anything is built: there is no frame, the wizard was not run, and
    // the one box is the reason given.
    EXPECT_EQ(app->MainFrame(), nullptr);
    EXPECT_EQ(app->wizardRuns, 0);
    ASSERT_EQ(m_boxes->asked().size(), 1u);
    EXPECT_EQ(m_boxes->asked()[0].text, CVxScheduleApp::kAdminMessage);
    EXPECT_EQ(m_boxes->asked()[0].type & 0xF0, unsigned(MB_ICONERROR));
}

struct ComponentCase {
    const char* name;
    bool typeLib;
    bool registerWorks;
    // The registered versions of the control. An empty list means it is not registered, so the
    // start has to register it.
    std::vector<std::string> names;
    const char* message;  // null: the program starts
};

class ScheduleComponentTest : public ScheduleAppTest, public testing::WithParamInterface<ComponentCase> {};

TEST_P(ScheduleComponentTest, MissingOrUnregistrableComponentsEndTheStart)
{
    const ComponentCase& c = GetParam();
    m_components.typeLib = c.typeLib;
    m_components.registerWorks = c.registerWorks;
    m_components.names = c.names;
    auto app = MakeApp();
    // The start succeeds exactly when the row expects no message.
    EXPECT_EQ(app->InitInstance({}), c.message == nullptr);
    if (c.message) {
        EXPECT_EQ(app->MainFrame(), nullptr);
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        EXPECT_EQ(m_boxes->asked()[0].text, c.message);
        EXPECT_EQ(m_boxes->asked()[0].type & 0xF0, unsigned(MB_ICONERROR));
    } else {
        EXPECT_NE(app->MainFrame(), nullptr);
    }
    // Also called after a refused start, so ExitInstance has to cope with an application that
    // never got a frame.
    app->ExitInstance();
}

// RegistrationFails and Registered both have a registration that would fail. The second still
// starts, because version 1.0 is already registered and equals the file's, so no attempt is made.
// RegisteredNow has nothing registered but succeeds in doing it during the start.
INSTANTIATE_TEST_SUITE_P(
    Checks, ScheduleComponentTest,
    testing::Values(ComponentCase{"TypeLibMissing", false, true, {"1.0"}, CVxScheduleApp::kLoadFailedMessage},
                    ComponentCase{"RegistrationFails", true, false, {}, CVxScheduleApp::kComponentUpdateMessage},
                    ComponentCase{"Registered", true, false, {"1.0"}, nullptr},
                    ComponentCase{"RegisteredNow", true, true, {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct ControlRuleCase {
    const char* name;
    std::vector<std::string> names;
    IScheduleComponentCheck::Version file;
    // The exact calls expected, in order; an empty list means the control must be left alone.
    std::vector<std::string> calls;
};

// The rule is a static function over the check interface, so these cases need no application,
// folders or phone.
class ControlRuleTest : public testing::TestWithParam<ControlRuleCase> {};

TEST_P(ControlRuleTest, RegistersWhenMissingAndAgainWhenTheFileIsNewer)
{
    const ControlRuleCase& c = GetParam();
    FakeComponents check;
    check.names = c.names;
    check.file = c.file;
    EXPECT_TRUE(CVxScheduleApp::CheckCalendarControl(check));
    EXPECT_EQ(check.calls, c.calls);
}

// The major number is compared first, then the minor. Registered 1.9 against file 2.0 is older, so
// the control is unregistered and registered again; registered 2.0 against file 1.5 is newer and
// left alone. A version with major 0 counts as not registered, so there is no "unreg" before the
// "reg". A file version of -1 leads to no call. In SkipsBadNames only "1.1" can be read, and it is
// older than 1.2.
INSTANTIATE_TEST_SUITE_P(
    Versions, ControlRuleTest,
    testing::Values(ControlRuleCase{"Unregistered", {}, {1, 2}, {"reg"}},
                    ControlRuleCase{"MajorZero", {"0.9"}, {1, 2}, {"reg"}},
                    ControlRuleCase{"OlderRegistered", {"1.0"}, {1, 2}, {"unreg", "reg"}},
                    ControlRuleCase{"OlderMajor", {"1.9"}, {2, 0}, {"unreg", "reg"}},
                    ControlRuleCase{"Equal", {"1.2"}, {1, 2}, {}},
                    ControlRuleCase{"NewerRegistered", {"2.0"}, {1, 5}, {}},
                    ControlRuleCase{"FileUnknown", {"1.0"}, {-1, -1}, {}},
                    // Names with other characters or a second dot are skipped.
                    ControlRuleCase{"SkipsBadNames", {"x1.5", "1.0.1", "1.a", "1.", "1.1"}, {1, 2}, {"unreg", "reg"}},
                    ControlRuleCase{"OnlyBadNames", {"1.0.1", "v2"}, {1, 2}, {"reg"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleAppTest, SupportedPhoneStartsSynchronisedWithTheVoiceGuideOff)
{
    // Switched on beforehand, so that the 0 read at the end proves that the program turned the
    // guide off and saved that.
    CProfile(CMainFrame::kProfileName).WriteProfileInt("MainOptions", "VoiceGuide", 1);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_TRUE(m_boxes->asked().empty()) << (Texts().empty() ? "" : Texts()[0]);
    EXPECT_EQ(app->wizardRuns, 0);
    ASSERT_NE(app->Phone(), nullptr);
    EXPECT_TRUE(app->Phone()->IsSyncAllPhoneInfoDone());
    EXPECT_FALSE(CPhoneBase::IsSoundEnabled());
    // The progress dialog's ids are static members which the start has to set for this program.
    EXPECT_EQ(CCommProgressDlg::c_nIdDialog, 209);
    EXPECT_EQ(CCommProgressDlg::c_nIdMessageSub, 1015);
    // The name once in the title: no display name is added by the platform.
    EXPECT_EQ(app->MainFrame()->windowTitle(), QStringLiteral("Velantrix Calendar - New File"));
    // Qt returns the application name when no display name was set, so equality here means that
    // none was set.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
    EXPECT_TRUE(app->MainFrame()->acceptDrops());
    // The program's icon on the main window and on the windows it opens.
    const QImage icon = VxDrawProgramIcon(VxProgram::Schedule).pixmap(32).toImage();
    // QIcon has no comparison, so both icons are drawn at the same size and their images compared.
    EXPECT_TRUE(app->MainFrame()->windowIcon().pixmap(32).toImage() == icon);
    // This dialog sets no icon of its own, so it shows what a window opened over the main frame
    // inherits.
    EXPECT_TRUE(QDialog(app->MainFrame()).windowIcon().pixmap(32).toImage() == icon);
    // Commands nobody handles yet are greyed; the application's and the document's are not.
    const auto enabled = [&](unsigned id) {
        // A command without an action counts as not enabled, so the positive checks below also
        // prove that the entry exists.
        const auto actions = FindActions(app->MainFrame(), id);
        return !actions.empty() && actions.front()->isEnabled();
    };
    EXPECT_FALSE(enabled(ID_HELP_TOPICS));
    EXPECT_TRUE(enabled(ID_FILE_PRINT));
    EXPECT_TRUE(enabled(ID_FILE_PRINT_SETUP));
    EXPECT_TRUE(enabled(ID_FILE_OPEN));
    EXPECT_TRUE(enabled(ID_COMM_WRITE));
    EXPECT_TRUE(enabled(ID_COMM_SETTING));
    EXPECT_TRUE(enabled(ID_COMM_DEVICE));
    EXPECT_TRUE(enabled(ID_PHONE_CALENDAR_INFO));
    app->ExitInstance();
    // ExitInstance gives up the phone, so a pointer taken from Phone() must not be used after it.
    EXPECT_EQ(app->Phone(), nullptr);
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileInt("MainOptions", "VoiceGuide", -1), 0);
}

TEST_F(ScheduleAppTest, SplashScreenWhenTheCommandLineAsksForIt)
{
    {
        // The same start without the switch comes first, to show that the splash is due to the
        // switch. The block ends this application before the next one starts.
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        EXPECT_EQ(CVxAppBase::SplashWindow(), nullptr);
        app->ExitInstance();
    }
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({"-splash"}));
    QWidget* splash = CVxAppBase::SplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    splash->close();  // deleted on close
    // No event loop is running here, so the deletion that the close has put off must be delivered
    // by hand before the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CVxAppBase::SplashWindow(), nullptr);
    app->ExitInstance();
}

struct NoPhoneCase {
    const char* name;
    int phoneId;
    // Every box text of the start, in order; the comparison is exact, so an extra message fails
    // too.
    std::vector<std::string> texts;
};

class ScheduleNoPhoneTest : public ScheduleAppTest, public testing::WithParamInterface<NoPhoneCase> {};

TEST_P(ScheduleNoPhoneTest, CancelledWizardSaysSoAndTheProgramRuns)
{
    SelectModel(GetParam().phoneId);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(app->wizardRuns, 1);
    EXPECT_EQ(Texts(), GetParam().texts);
    ASSERT_NE(app->MainFrame(), nullptr);
    EXPECT_TRUE(app->MainFrame()->isVisible());
    // A cancelled wizard leaves no NoMoreWizard entry; the default of -1 shows that it was not
    // written at all.
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileInt("CalendarWizard", "NoMoreWizard", -1), -1);
    app->ExitInstance();
}

// With phone 0 there is nothing to refuse, so only the notice that no phone is set appears. Phone
// 1 exists but is not for the calendar: it is named in a refusal first, and the same notice
// follows the cancelled wizard.
INSTANTIATE_TEST_SUITE_P(
    Phones, ScheduleNoPhoneTest,
    testing::Values(NoPhoneCase{"NoPhone", 0, {CVxScheduleApp::kPhoneNotSetMessage}},
                    NoPhoneCase{"NotSupported",
                                1,
                                {"The currently selected phone (Outlook) is not supported by Calendar.\n\nPlease select "
                                 "a different phone.",
                                 CVxScheduleApp::kPhoneNotSetMessage}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleAppTest, WizardOkReplacesThePhoneAndIsRemembered)
{
    SelectModel(0);
    auto app = MakeApp();
    // Does what the dialog does on OK: it saves the phone and device in the shared settings, then
    // returns 1. The application has to read those settings again to end up with the new phone.
    app->wizard = [](int* device) {
        CCommSet set;
        set.SetPHONEID(13001);
        set.SetDeviceType(CE_DEVICE_IRDA);
        EXPECT_TRUE(set.SaveProfileSettings());
        *device = CE_DEVICE_IRDA;
        return 1;
    };
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_TRUE(m_boxes->asked().empty());
    ASSERT_NE(app->Phone(), nullptr);
    EXPECT_TRUE(app->Phone()->IsPhoneSpecified());
    EXPECT_EQ(app->Phone()->GetCurDevice(), CE_DEVICE_IRDA);
    EXPECT_TRUE(app->Phone()->IsSyncAllPhoneInfoDone());
    // Only OK writes this entry; the cancelled wizard in the test above leaves it out.
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileInt("CalendarWizard", "NoMoreWizard", -1), 1);
    // Synchronising again with a phone whose information is done asks nothing.
    ASSERT_TRUE(app->Router()->Execute(ID_SYNC_PHONE_INFO));
    // Still the one run from the start: the sync command did not bring the wizard up again.
    EXPECT_EQ(app->wizardRuns, 1);
    app->ExitInstance();
}

TEST_F(ScheduleAppTest, CommandLineFileSkipsMigrationAndTheRecentFile)
{
    const std::string recent = MakeFile("recent.vxs");
    const std::string given = MakeFile("given.vxs");
    // A start without a file would open this one, so opening the given file instead shows that the
    // command line takes precedence.
    CProfile(CMainFrame::kProfileName).WriteProfileString("Recent File List", "File1", recent);
    // Old data in the documents folder makes an ordinary start ask about moving it. With a file on
    // the command line that question must not appear.
    const std::string oldFolder = vxfs::DocumentsFolder() + "/Velantrix/Schedule";
    std::filesystem::create_directories(oldFolder);
    std::ofstream(oldFolder + "/~Sys~Schedule.dat") << "old";
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({given}));
        EXPECT_EQ(app->Document()->GetPathName(), given);
        EXPECT_TRUE(m_boxes->asked().empty());
        // The opened file heads the recent files under File; choosing the second reopens it.
        const auto first = FindActions(app->MainFrame(), ID_FILE_MRU_FILE1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_TRUE(first[0]->text().endsWith(QString::fromStdString(given)));
        // The ids of the recent entries follow one another, so adding 1 gives the second entry.
        const auto second = FindActions(app->MainFrame(), ID_FILE_MRU_FILE1 + 1);
        ASSERT_EQ(second.size(), 1u);
        second[0]->trigger();
        EXPECT_EQ(app->Document()->GetPathName(), recent);
        app->ExitInstance();
    }
    // Choosing the second entry moved it to the front and pushed the given file to second place,
    // and the exit left that order in the profile.
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileString("Recent File List", "File1"), recent);
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileString("Recent File List", "File2"), given);
    CProfile(CMainFrame::kProfileName).WriteProfileString("Recent File List", "File1", recent);
    m_boxes->Queue(IDNO);  // keep the old data where it is
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_EQ(m_boxes->asked().size(), 1u);
    // The mask 0xF keeps the button bits of the box type, here to see that the question offers Yes
    // and No.
    EXPECT_EQ(m_boxes->asked()[0].type & 0xF, unsigned(MB_YESNO));
    EXPECT_EQ(app->Document()->GetPathName(), recent);
    app->ExitInstance();
}

// The recent files show under File from the start, also when the most recent one is gone (it is
// then neither opened nor in the way); the file Save As wrote heads the list at once and opens at
// the next start.
TEST_F(ScheduleAppTest, RecentFilesShowAtStartAndTakeTheFileSaveAsWrote)
{
    // Only the name is used; no file is written under it, so the most recent entry points to
    // nothing.
    const std::string gone = m_root + "/\xe6\xb6\x88\xe3\x81\x88\xe3\x81\x9f.vxs";  // 消えた
    const std::string plain = MakeFile("plain.vxs");
    const std::string japanese = MakeFile("\xe4\xba\x88\xe5\xae\x9a.vxs");  // 予定
    const std::string saved = m_root + "/\xe4\xbf\x9d\xe5\xad\x98.vxs";  // 保存
    {
        CProfile profile(CMainFrame::kProfileName);
        profile.WriteProfileString("Recent File List", "File1", gone);
        profile.WriteProfileString("Recent File List", "File2", plain);
        profile.WriteProfileString("Recent File List", "File3", japanese);
    }
    // An entry's text is a number, a space and the path. Taking everything from the first space on
    // leaves the path whole, even when it has spaces of its own.
    const auto shownRecent = [](CVxScheduleApp& app) {
        std::vector<std::string> shown;
        for (unsigned i = 0; i < 4; ++i)
            for (QAction* action : FindActions(app.MainFrame(), ID_FILE_MRU_FILE1 + i))
                shown.push_back(action->text().section(QLatin1Char(' '), 1).toStdString());
        return shown;
    };
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        // The second entry does exist, but it is not opened in place of the first: the program
        // starts with a new calendar.
        EXPECT_TRUE(app->Document()->GetPathName().empty());
        EXPECT_EQ(shownRecent(*app), (std::vector<std::string>{gone, plain, japanese}));

        struct Typed : IFileDialogScript {
            std::string path;
            std::optional<Choice> Choose(const CMyFileDialog::Request&) override { return Choice{path, 0}; }
        } typed;
        typed.path = saved;
        // Install returns the script that was there before. It is put back as soon as the command
        // has run, since this one is local to the block.
        IFileDialogScript* old = IFileDialogScript::Install(&typed);
        app->Document()->GetList().Add(new CScheduleItem);
        EXPECT_TRUE(app->MainFrame()->Router()->Execute(ID_FILE_SAVE_AS));
        IFileDialogScript::Install(old);
        ASSERT_TRUE(std::filesystem::is_regular_file(saved));
        // The new file goes to the front and the others move down one place; the entry whose file
        // is gone stays in the list.
        EXPECT_EQ(shownRecent(*app), (std::vector<std::string>{saved, gone, plain, japanese}));
        app->ExitInstance();
    }
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileString("Recent File List", "File1"), saved);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(app->Document()->GetPathName(), saved);
    EXPECT_EQ(shownRecent(*app), (std::vector<std::string>{saved, gone, plain, japanese}));
    app->ExitInstance();
}

// From a fresh profile, a start that reads the phone's capabilities and a close replace the
// calendar's settings file once, at the close, and the capabilities are in it.
TEST_F(ScheduleAppTest, AFreshStartAndCloseSaveTheSettingsOnce)
{
    // As in the program, the capability records live in the program's own profile.
    CPhoneInfoBase::SetProfileProgram(CMainFrame::kProfileName);
    // A failed ASSERT leaves the test at once, so the setting is put back by a destructor and not
    // by a last line that might not be reached.
    struct Restore {
        ~Restore() { CPhoneInfoBase::SetProfileProgram(program_invocation_short_name); }
    } restore;
    SelectModel(13002);  // a calendar with every field: its engine answers at the start
    const std::string ini = CProfile(CMainFrame::kProfileName).Path();
    // The count of saves below only means something if the profile starts without a settings file.
    ASSERT_FALSE(std::filesystem::exists(ini));
    const std::string folder = std::filesystem::path(ini).parent_path().string();
    // A watch can only be put on a folder that exists, so it is created before the program would
    // do so.
    std::filesystem::create_directories(folder);
    // Non-blocking, so that reading with no event waiting returns at once and the count is simply
    // 0.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Counts files that are renamed into the folder under their final name. A save that replaces
    // the settings file this way gives one event, however many values it holds.
    ASSERT_GE(inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO), 0);
    const auto renamesOfIni = [fd] {
        int n = 0;
        alignas(inotify_event) char buffer[8192];
        // Reading takes the events out of the queue, so each call counts only what came since the
        // last one. One read may bring several events, each a fixed header followed by len bytes
        // of name, and the step to the next must include both.
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                n += reinterpret_cast<inotify_event*>(p)->len > 0 &&
                     std::string(reinterpret_cast<inotify_event*>(p)->name) == std::string(CMainFrame::kProfileName) + ".ini";
        return n;
    };
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        ASSERT_NE(app->GetPhone(), nullptr);
        // Nothing has been saved during the start, although the capabilities were read in it; the
        // single replacement comes with ExitInstance.
        EXPECT_EQ(renamesOfIni(), 0);
        app->ExitInstance();
    }
    EXPECT_EQ(renamesOfIni(), 1);
    close(fd);
    CIniFile saved;
    ASSERT_TRUE(saved.Load(ini));
    bool capabilities = false;
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix.
    for (const std::string& section : saved.Sections())
        capabilities = capabilities || section.rfind("PhoneInfo\\", 0) == 0;
    EXPECT_TRUE(capabilities);
    // The window's placement, known only at the close, is in the same single save as the
    // capabilities from the start.
    EXPECT_TRUE(saved.HasValue("MainWindow", "Left"));
}

// A calendar file with a Japanese or an accented name, opened each way the user can: the title
// bar, the recent files under File and the question before a change is dropped show the name as
// the file system spells it.
enum class OpenedBy { Dialog, CommandLine, RecentList };

struct FileTitleRow {
    const char* name;
    const char* file;  // UTF-8
    OpenedBy by;
};

// GoogleTest calls this to print the parameter; without it the row would appear as raw bytes,
// pointers included.
void PrintTo(const FileTitleRow& row, std::ostream* os) { *os << row.name; }

class ScheduleFileTitleTest : public ScheduleAppTest, public testing::WithParamInterface<FileTitleRow> {};

// All three ways of opening must end in the same state: the path in the document, the name in the
// title, and the file first in the recent list. The checks after the opening are therefore shared.
TEST_P(ScheduleFileTitleTest, TitleRecentListAndQuestionShowTheFileName)
{
    const FileTitleRow& row = GetParam();
    const std::string path = MakeFile(row.file);
    const std::string other = MakeFile("other.vxs");
    const QString name = QString::fromUtf8(row.file);
    if (row.by == OpenedBy::RecentList)
        CProfile(CMainFrame::kProfileName).WriteProfileString("Recent File List", "File1", path);
    auto app = MakeApp();
    // The dialog and recent-list rows start with the other file open, so that the later step
    // really changes the document.
    ASSERT_TRUE(app->InitInstance({row.by == OpenedBy::CommandLine ? path : other}));
    if (row.by == OpenedBy::Dialog) {
        struct Chosen : IFileDialogScript {
            std::string path;
            std::optional<Choice> Choose(const CMyFileDialog::Request&) override { return Choice{path, 0}; }
        } chosen;
        chosen.path = path;
        IFileDialogScript* old = IFileDialogScript::Install(&chosen);
        EXPECT_TRUE(app->MainFrame()->Router()->Execute(ID_FILE_OPEN));
        IFileDialogScript::Install(old);
    } else if (row.by == OpenedBy::RecentList) {
        // The path was first in the profile, but opening the other file at the start has moved it
        // to second place.
        const auto second = FindActions(app->MainFrame(), ID_FILE_MRU_FILE1 + 1);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_TRUE(second[0]->text().endsWith(name)) << second[0]->text().toStdString();
        second[0]->trigger();
    }
    ASSERT_EQ(app->Document()->GetPathName(), path);
    app->MainFrame()->UpdateStatus();
    EXPECT_EQ(app->MainFrame()->windowTitle().toStdString(), "Velantrix Calendar - " + std::string(row.file));
    const auto first = FindActions(app->MainFrame(), ID_FILE_MRU_FILE1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0]->text().endsWith(name)) << first[0]->text().toStdString();

    // A change, then New: the question names the file.
    app->Document()->GetList().Add(new CScheduleItem);
    // The modified flag is what makes New ask before it drops the calendar.
    app->Document()->SetModifiedFlag(true);
    // Cancel keeps the calendar open; only the wording of the question matters here.
    m_boxes->Queue(IDCANCEL);
    app->MainFrame()->Router()->Execute(ID_FILE_NEW);
    ASSERT_FALSE(m_boxes->asked().empty());
    const CMessageBoxScript::Asked& asked = m_boxes->asked().back();
    // A box text is either UTF-8 or CP932, as its flag tells, and is brought to UTF-8 for the
    // comparison. The é of the accented name does not exist in CP932, so that question can only be
    // right as UTF-8.
    const std::string shown = asked.utf8 ? asked.text : cp932::ToUtf8(asked.text);
    EXPECT_EQ(shown, "Save changes to " + std::string(row.file) + "?");
    // Clears the flag again so that no change is pending when the program ends.
    app->Document()->SetModifiedFlag(false);
    app->ExitInstance();
}

// The Japanese and the accented name are each opened in all three ways. The plain row has only
// ASCII letters, so if it fails too, the cause is not the encoding.
INSTANTIATE_TEST_SUITE_P(
    Names, ScheduleFileTitleTest,
    testing::Values(FileTitleRow{"JapaneseFromTheDialog", "\xe5\xae\x9a\xe8\xa1\xa8.vxs", OpenedBy::Dialog},  // 定表
                    FileTitleRow{"JapaneseFromTheCommandLine", "\xe5\xae\x9a\xe8\xa1\xa8.vxs", OpenedBy::CommandLine},
                    FileTitleRow{"JapaneseFromTheRecentList", "\xe5\xae\x9a\xe8\xa1\xa8.vxs", OpenedBy::RecentList},
                    FileTitleRow{"AccentedFromTheDialog", "Caf\xc3\xa9.vxs", OpenedBy::Dialog},  // Café
                    FileTitleRow{"AccentedFromTheCommandLine", "Caf\xc3\xa9.vxs", OpenedBy::CommandLine},
                    FileTitleRow{"AccentedFromTheRecentList", "Caf\xc3\xa9.vxs", OpenedBy::RecentList},
                    FileTitleRow{"Plain", "plain.vxs", OpenedBy::Dialog}),
    [](const testing::TestParamInfo<FileTitleRow>& info) { return std::string(info.param.name); });

// What a file dialog showed when it came up: its folder, the proposed name and what its filter
// lists there.
struct ShownFileDialog {
    // Stays false when no file dialog came up; the other fields then mean nothing.
    bool shown = false;
    QString folder;
    QString name;
    QStringList listed;
};

// The patterns of a shown filter entry: "Text (*.a *.b)".
QStringList FilterPatterns(const QString& entry)
{
    // The last pair of brackets is used, so a description with brackets of its own does no harm.
    // "Text (*.a *.b)" gives "*.a" and "*.b".
    const qsizetype open = entry.lastIndexOf(QLatin1Char('(')), close = entry.lastIndexOf(QLatin1Char(')'));
    // lastIndexOf gives -1 when a bracket is absent; such an entry, or one with its brackets the
    // wrong way round, has no patterns.
    if (open < 0 || close < open)
        return {};
    return entry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Open and Save As start in the documents folder for a new calendar, then in the folder of
// the file, never in the folder the program was started from; the file Save As names from a
// typed "cal1" is the one Open lists and opens.
TEST_F(ScheduleAppTest, FileDialogsStartInTheDocumentsFolderThenInTheFilesFolder)
{
    const std::string started = m_root + "/started";
    std::filesystem::create_directories(started);
    // Takes the current folder when it is made, so it has to stand before the change below. Its
    // destructor goes back there however the test ends, since the folder belongs to the whole
    // process.
    struct CurrentFolder {
        std::filesystem::path old = std::filesystem::current_path();
        ~CurrentFolder() { std::filesystem::current_path(old); }
    } restore;
    std::filesystem::current_path(started);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    CCommandRouter* frame = app->MainFrame()->Router();
    const QString docs = QString::fromStdString(vxfs::DocumentsFolder());
    ASSERT_TRUE(QDir(docs).exists());

    struct Step {
        unsigned command;
        bool saved;  // after "cal1" was saved through Save As
        const char* name;
    };
    const std::string folder = m_root + "/\xe4\xba\x88\xe5\xae\x9a";  // 予定
    std::filesystem::create_directories(folder);
    // The order matters: the first two steps need a calendar without a path, and the third one
    // saves and reopens "cal1", which the fourth then relies on.
    const Step steps[] = {
        {ID_FILE_SAVE_AS, false, "New File.vxs"},
        {ID_FILE_OPEN, false, ""},
        {ID_FILE_SAVE_AS, true, "cal1.vxs"},
        {ID_FILE_OPEN, true, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.command) + (step.saved ? " saved" : " new"));
        // Runs once, before the first step marked saved; after that the document has a path and
        // the block is skipped.
        if (step.saved && app->Document()->GetPathName().empty()) {
            struct Typed : IFileDialogScript {
                std::string path;
                std::optional<Choice> Choose(const CMyFileDialog::Request&) override { return Choice{path, 0}; }
            } typed;
            // Typed without an extension. Opening the full name further down works only if Save As
            // has added ".vxs".
            typed.path = folder + "/cal1";
            IFileDialogScript* old = IFileDialogScript::Install(&typed);
            app->Document()->GetList().Add(new CScheduleItem);
            EXPECT_TRUE(frame->Execute(ID_FILE_SAVE_AS));
            // New empties the document in between, so the item counted after the open must have
            // come from the file.
            EXPECT_TRUE(frame->Execute(ID_FILE_NEW));
            typed.path = folder + "/cal1.vxs";
            EXPECT_TRUE(frame->Execute(ID_FILE_OPEN));
            IFileDialogScript::Install(old);
            ASSERT_EQ(app->Document()->GetPathName(), folder + "/cal1.vxs");
            EXPECT_EQ(app->Document()->GetList().GetCount(), 1);
        }
        // Shared with the timer's lambda: if no dialog opens, the lambda may still run after this
        // step is over, and the result must then still exist.
        auto shown = std::make_shared<ShownFileDialog>();
        // The dialog blocks Execute, so the look at it is queued first. The lambda ends by
        // rejecting the dialog, which lets Execute return.
        QTimer::singleShot(0, [shown] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            shown->shown = true;
            shown->folder = dlg->directory().absolutePath();
            if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                shown->name = edit->text();
            QStringList patterns;
            for (const QString& f : dlg->nameFilters())
                patterns += FilterPatterns(f);
            // Lists the folder through the dialog's own filters, so a saved file whose extension
            // they do not cover would not appear.
            shown->listed = dlg->directory().entryList(patterns, QDir::Files);
            dlg->reject();
        });
        EXPECT_TRUE(frame->Execute(step.command));
        ASSERT_TRUE(shown->shown);
        const QString expected = step.saved ? QFile::decodeName(folder.c_str()) : docs;
        EXPECT_EQ(shown->folder.toStdString(), QDir(expected).absolutePath().toStdString());
        // Checked apart from the expected folder, so that a fall back to the folder the program
        // was started from is named as such.
        EXPECT_NE(shown->folder.toStdString(), QDir(QString::fromStdString(started)).absolutePath().toStdString());
        EXPECT_EQ(shown->name.toStdString(), step.name);
        if (step.saved) {
            EXPECT_EQ(shown->listed, QStringList{QStringLiteral("cal1.vxs")});
        }
    }
    app->ExitInstance();
}

TEST_F(ScheduleAppTest, CtrlShiftF8ShowsThePhoneCalendarInformation)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    QAction* key = nullptr;
    // The command may have more than one action; the one that carries the shortcut is the one to
    // trigger.
    for (QAction* a : FindActions(app->MainFrame(), ID_PHONE_CALENDAR_INFO))
        if (a->shortcut() == QKeySequence(QStringLiteral("Ctrl+Shift+F8")))
            key = a;
    ASSERT_NE(key, nullptr);
    key->trigger();
    EXPECT_EQ(app->infoRuns, 1);
    app->ExitInstance();
}

TEST_F(ScheduleAppTest, WriteAndDeleteFromTheMenusReachThePhone)
{
    CSimPhoneConfig cfg("Zandor_ZX100");
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 36, {1, 1, 1});
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 48, {1, 100});
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 124, {1, 320});
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 140, {1});
    cfg.SetCapabilitySize(CE_DEVICE_CABLE, "Sd", 296);
    ASSERT_TRUE(cfg.Save());
    // The start reads the capability the last engine query stored.
    CSchedulePhone().SyncAllPhoneInfo(true);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    // The later date is added first, and only one of the two lies in the range written below.
    for (int32_t date : {20240310, 20240301}) {
        auto* item = new CScheduleItem;
        item->m_nBeginDate = item->m_nEndDate = date;
        item->m_nBeginTime = 120000;
        item->m_strTitle = std::to_string(date);
        ASSERT_TRUE(app->Document()->GetList().Add(item));
    }
    CCommandRouter* frame = app->MainFrame()->Router();

    ASSERT_TRUE(frame->Execute(ID_COMM_WRITE));  // cancelled: nothing written
    EXPECT_EQ(app->rangeAsks, 1);
    std::vector<SchedulePhoneRecord> stored;
    // A store that cannot be loaded and one that is empty both count as nothing written.
    EXPECT_FALSE(LoadSimSchedules(SimSchedulePath("Zandor_ZX100"), stored) && !stored.empty());

    // From 1 to 2 March 2024: the item of 20240301 is inside and that of 20240310 outside, so one
    // record must arrive.
    app->range = std::make_pair(20240301, 20240302);
    ASSERT_TRUE(frame->Execute(ID_COMM_WRITE));
    EXPECT_EQ(app->rangeAsks, 2);
    ASSERT_TRUE(LoadSimSchedules(SimSchedulePath("Zandor_ZX100"), stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0].szTitle, "20240301");
    EXPECT_EQ(Texts().back(), "1 data has been exported.");

    // The answer No must leave the phone as it was, which the one stored record confirms.
    m_boxes->Queue(IDNO);
    ASSERT_TRUE(frame->Execute(ID_COMM_DELETE));
    EXPECT_EQ(Texts().back(), CSchedulePhoneExchange::kDeleteQuestion);
    ASSERT_TRUE(LoadSimSchedules(SimSchedulePath("Zandor_ZX100"), stored));
    EXPECT_EQ(stored.size(), 1u);
    app->ExitInstance();
}

// A new user's profile holds no calendar capability: choosing the phone must ask its engine,
// or every phone is refused. Nothing is stored before the program starts.
struct FreshProfileCase {
    const char* name;
    int startPhone;  // the phone chosen before the start; 0: the start-up wizard chooses it
};

class ScheduleFreshProfileTest : public ScheduleAppTest, public testing::WithParamInterface<FreshProfileCase> {};

TEST_P(ScheduleFreshProfileTest, ReadWriteAndDeleteReachThePhone)
{
    CSimPhoneConfig cfg("Zandor_ZX100");
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 36, {1, 1, 1});
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 48, {1, 100});
    cfg.SetCapabilitySize(CE_DEVICE_CABLE, "Sd", 296);
    ASSERT_TRUE(cfg.Save());
    // The braces set every field to zero first, so what is not filled in below is written as zero.
    SchedulePhoneRecord onPhone{};
    onPhone.nSize = sizeof(SchedulePhoneRecord);
    onPhone.nBeginDate = onPhone.nEndDate = 20240305;
    onPhone.nBeginTime = onPhone.nEndTime = 90000;
    std::snprintf(onPhone.szTitle, sizeof onPhone.szTitle, "%s", "on the phone");
    // Puts a record on the simulated phone before the program starts, so that there is something
    // to read.
    ASSERT_TRUE(SaveSimSchedules(SimSchedulePath("Zandor_ZX100"), {onPhone}));

    SelectModel(GetParam().startPhone);
    auto app = MakeApp();
    // Used only by the row that starts without a phone; in the other one the count below shows
    // that it was not called.
    app->wizard = [](int* device) {
        CCommSet set;
        set.SetPHONEID(13001);
        set.SetDeviceType(CE_DEVICE_CABLE);
        EXPECT_TRUE(set.SaveProfileSettings());
        *device = CE_DEVICE_CABLE;
        return 1;
    };
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(app->wizardRuns, GetParam().startPhone == 0 ? 1 : 0);
    CCommandRouter* frame = app->MainFrame()->Router();

    // Looks through all texts so far and not just the last, because other boxes may come before or
    // after the one meant.
    const auto said = [this](const std::string& text) {
        const auto texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    ASSERT_TRUE(frame->Execute(ID_COMM_READ));
    EXPECT_TRUE(said("The data has been read from the mobile phone.")) << ::testing::PrintToString(Texts());
    ASSERT_EQ(app->Document()->GetList().GetCount(), 1);
    // The title is the one put on the phone, which shows that the item came from there.
    EXPECT_EQ(app->Document()->GetList().GetAt(0)->m_strTitle, "on the phone");

    // The whole of March 2024 holds the item just read, dated 20240305, so one item is written
    // back.
    app->range = std::make_pair(20240301, 20240331);
    ASSERT_TRUE(frame->Execute(ID_COMM_WRITE));
    EXPECT_TRUE(said("1 data has been exported.")) << ::testing::PrintToString(Texts());

    m_boxes->Queue(IDYES);
    ASSERT_TRUE(frame->Execute(ID_COMM_DELETE));
    EXPECT_TRUE(said(CSchedulePhoneExchange::kDeleteQuestion)) << ::testing::PrintToString(Texts());
    // Filled beforehand, so that a load which reports success but leaves the vector alone cannot
    // pass for an empty phone.
    std::vector<SchedulePhoneRecord> stored{onPhone};
    EXPECT_TRUE(!LoadSimSchedules(SimSchedulePath("Zandor_ZX100"), stored) || stored.empty());
    app->ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Starts, ScheduleFreshProfileTest,
                         testing::Values(FreshProfileCase{"PhoneChosenBefore", 13001},
                                         FreshProfileCase{"PhoneChosenInTheWizard", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Communication Setting asks the engine too, and the record it gets is kept.
TEST_F(ScheduleAppTest, CommunicationSettingAndSyncAskTheEngine)
{
    CSimPhoneConfig cfg("Zandor_ZX100");
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 36, {1, 1, 1});
    cfg.SetCapabilitySize(CE_DEVICE_CABLE, "Sd", 296);
    ASSERT_TRUE(cfg.Save());
    SelectModel(1);  // not a calendar phone: the start's wizard is cancelled
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    // The starting state: without it, the check after the command would prove nothing about the
    // command.
    EXPECT_FALSE(app->Phone()->GetCurCapability()->m_bCanGet);
    // Replaced only after the start, whose own wizard run had to end as cancelled. This one
    // chooses the phone when the command asks.
    app->wizard = [](int* device) {
        CCommSet set;
        set.SetPHONEID(13001);
        EXPECT_TRUE(set.SaveProfileSettings());
        *device = CE_DEVICE_CABLE;
        return 1;
    };
    ASSERT_TRUE(app->Router()->Execute(ID_COMM_SETTING));
    // The capability can only have come from the engine during the command, since the start had
    // none for this phone.
    EXPECT_TRUE(app->Phone()->GetCurCapability()->m_bCanGet);
    // The record was saved: a new phone object reads it from the profile.
    EXPECT_TRUE(CSchedulePhone().GetCurCapability()->m_bCanGet);

    app->ExitInstance();
}

struct ShotCase {
    const char* name;
    // Written to the profile entry LayoutHorizontal: 1 puts the calendar above the list, 0 the two
    // side by side.
    int layoutHorizontal;
};

class ScheduleShotTest : public ScheduleAppTest, public testing::WithParamInterface<ShotCase> {};

TEST_P(ScheduleShotTest, MainWindowInEachLayout)
{
    // The reference pictures depend on the font, so without it the comparison could only fail.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    CProfile profile(CMainFrame::kProfileName);
    // The layout and the placement are read at the start, so they are written before the
    // application is made. The edges give a window of 760 by 520.
    profile.WriteProfileInt(CMainFrame::kSection, "LayoutHorizontal", GetParam().layoutHorizontal);
    profile.WriteProfileInt(CMainFrame::kSection, "Left", 0);
    profile.WriteProfileInt(CMainFrame::kSection, "Top", 0);
    profile.WriteProfileInt(CMainFrame::kSection, "Right", 760);
    profile.WriteProfileInt(CMainFrame::kSection, "Bottom", 520);
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        // A fixed time replaces the real one, and UpdateStatus further down brings it into the
        // clock pane; otherwise the picture would differ from minute to minute.
        app->MainFrame()->SetClock([] { return QDateTime(QDate(2007, 1, 15), QTime(10, 0)); });
        app->MainFrame()->ListPane()->setFont(vxtest::FixedFont());
        app->MainFrame()->CalendarPane()->Control()->setFont(vxtest::FixedFont());
        app->MainFrame()->CalendarPane()->GoToDate(20070115);
        CScheduleList items;
        for (int day = 15; day <= 17; ++day) {
            auto* item = new CScheduleItem;
            // The day is added to a date with day 0: 20070100 + 15 is 20070115.
            item->m_nBeginDate = item->m_nEndDate = 20070100 + day;
            item->m_nBeginTime = 90000;
            item->m_nEndTime = 100000;
            item->m_strTitle = "Meeting " + std::to_string(day);
            items.Add(item);
        }
        app->Document()->AddItems(nullptr, items);
        app->MainFrame()->UpdateStatus();
        vxtest::ExpectMatchesReference(app->MainFrame()->grab().toImage(), GetParam().name);
        app->ExitInstance();
    }
    // The font belongs to the whole process, so it is put back for the tests that follow, after
    // the window that used it is gone.
    QApplication::setFont(old);
}

// The test names come from the layout, because the file names contain a dot, which GoogleTest does
// not allow in a test name.
INSTANTIATE_TEST_SUITE_P(Layouts, ScheduleShotTest,
                         testing::Values(ShotCase{"mainframe_horizontal.png", 1}, ShotCase{"mainframe_vertical.png", 0}),
                         [](const auto& info) { return std::string(info.param.layoutHorizontal ? "Horizontal" : "Vertical"); });


// Run by the tests below: the settings a user takes in the started program, then waiting to be
// ended (the program's own handler of SIGTERM is installed by its start).
TEST_F(ScheduleAppTest, ProbeTakesSettingsUntilEnded)
{
    const char* config = std::getenv("VX_PROBE_CONFIG");
    const char* marks = std::getenv("VX_PROBE_MARKS");
    const char* file = std::getenv("VX_PROBE_FILE");
    // In an ordinary run of the tests these variables are not set, and the probe is skipped.
    if (!config || !marks || !file)
        GTEST_SKIP() << "run by ScheduleSettingsKept";
    // Set before the application is made, so that it finds the profile of the test that started
    // this process.
    setenv("XDG_CONFIG_HOME", config, 1);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({file}));
    // The layout must start as the other one, or choosing vertical would change nothing and the
    // parent's check would prove nothing.
    ASSERT_TRUE(app->MainFrame()->IsLayoutHorizontal());
    ASSERT_TRUE(app->MainFrame()->Router()->Execute(ID_LAYOUT_VERTICAL));
    ASSERT_FALSE(app->MainFrame()->IsLayoutHorizontal());
    // Written only after the settings are taken, since the parent sends its signal on this mark.
    // The stream is flushed and closed within the statement.
    std::ofstream(marks) << "done" << std::endl;
    QApplication::exec();
    // Not reached after SIGKILL, so nothing the parent looks for may depend on this call.
    app->ExitInstance();
}

// The layout and the recent file taken in the child are found when the program starts again
// from the same profile, whether the child was killed (nothing of it runs) or ended by SIGTERM.
class ScheduleSettingsKept : public ScheduleAppTest, public testing::WithParamInterface<int> {};

TEST_P(ScheduleSettingsKept, AfterTheProgramIsEnded)
{
    const int signal = GetParam();
    const std::string marks = m_root + "/marks";
    const std::string file = MakeFile("\xE4\xBA\x88\xE5\xAE\x9A.vxs");  // a Japanese name
    // The child is another process and sees only what is on disk, so values still held in memory
    // here must be written out first.
    ASSERT_TRUE(CProfile::FlushAll());  // the installed profile the child starts from
    const vxtest::EndedChild child = vxtest::EndAfterDone(
        "ScheduleAppTest.ProbeTakesSettingsUntilEnded",
        {"VX_PROBE_CONFIG=" + vxtest::Env("XDG_CONFIG_HOME"), "VX_PROBE_FILE=" + file}, marks, signal);
    // Without the mark the signal may have come before the settings were taken, and the checks
    // below would say nothing.
    ASSERT_TRUE(child.marked) << "the child did not take every setting";
    EXPECT_TRUE(vxtest::EndedAsSignalAsks(child.status, signal)) << child.status;

    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    // The child began with the horizontal layout, so this can only be the choice it made.
    EXPECT_FALSE(app->MainFrame()->IsLayoutHorizontal());
    const auto first = FindActions(app->MainFrame(), ID_FILE_MRU_FILE1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0]->text().endsWith(QString::fromStdString(file))) << first[0]->text().toStdString();
    app->ExitInstance();
}

// SIGKILL cannot be caught, so the settings must have reached the disk when they were taken.
// SIGTERM goes through the program's handler, which must not lose them either.
INSTANTIATE_TEST_SUITE_P(Signals, ScheduleSettingsKept, testing::Values(SIGKILL, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGKILL ? "Kill" : "Term"); });

} // namespace
