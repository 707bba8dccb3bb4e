// The application's start: refusals, the phone check, the command line, the GIF-only notice,
// the view-only edition, the wizards and the support address; screenshots of the window.
#include "../../dialogs/tests/ScreenFixture.h"
#include "vxext/MyFileDialog.h"

#include "screenmain/MainFrame.h"
#include "screenview/ColorOptionBar.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenmain/VxScreenApp.h"
#include "screenview/VxScreenView.h"
#include "screendialogs/WizardDlgs.h"

#include "vxtest/Screenshot.h"

#include "imagephone/ImagePhone.h"

#include "core/IniFile.h"
#include "core/Profile.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"
#include "ui/VxUtil.h"
#include "vxext/ProgramIcon.h"
#include "vxext/VxAppBase.h"
#include "vxtest/ChildRun.h"
#include "vxtest/WindowManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace screencmd;
using namespace screentest;

namespace {

// Gives the start's administrator check a fixed answer, so tests can cover both the refusal and
// the normal start whatever account runs them. CVxUtil receives the object as a plain pointer, so
// it has to outlive its time as the installed check.
class FixedScreenAdmin final : public IAdminCheck {
public:
    explicit FixedScreenAdmin(bool admin) : m_admin(admin) {}
    bool IsAdministrator() const override { return m_admin; }

private:
    bool m_admin;
};

// Replaces the three places where the start or a command would wait for a user: the phone
// settings, the image path and the welcome wizard. Each override counts the call before it
// answers, so a test can also prove that a question was not asked.
class TestScreenApp final : public CVxScreenApp {
public:
    TestScreenApp(const std::string& lockFolder, const std::string& programFolder)
        : CVxScreenApp(lockFolder, programFolder)
    {
    }
    // The default returns 0 and leaves the device alone, which the application treats as a
    // cancelled dialog. A test that wants a phone chosen replaces this before InitInstance and
    // returns 1, because the start-up check may run as soon as events are pumped.
    std::function<int(int* device)> settings = [](int*) { return 0; };
    int settingsRuns = 0;
    // An empty value stands for a cancelled file choice. It is not consulted while realDialog is
    // set.
    std::optional<std::string> path;
    int pathAsks = 0;
    bool realDialog = false;  // File > Open through the file dialog (and its test script)
    int welcomeAnswer = QDialog::Rejected;
    int welcomeRuns = 0;

protected:
    int RunPhoneSettingDialog(int* pnDeviceType, char*, QWidget*) override
    {
        ++settingsRuns;
        return settings(pnDeviceType);
    }
    std::optional<std::string> AskImagePath(QWidget* parent) override
    {
        ++pathAsks;
        // The ask is counted in both modes. With realDialog the base class runs the file dialog,
        // and the answer then comes from the installed IFileDialogScript instead of path.
        return realDialog ? CVxScreenApp::AskImagePath(parent) : path;
    }
    int RunWelcomeWizard() override
    {
        ++welcomeRuns;
        return welcomeAnswer;
    }
};

// Collects the addresses instead of starting a browser. An address that was refused leaves the
// list empty, which is how the support test tells the two outcomes apart.
class ScreenAppUrls final : public IUrlOpener {
public:
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// Base of the tests here: a temporary profile with a chosen model, an administrator account and a
// recording address opener. Tests that need another starting point change the profile after SetUp
// and before MakeApp, since the start reads it.
class ScreenAppTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CVxUtil::SetAdminCheck(&m_admin);
        CVxUtil::SetUrlOpener(&m_urls);
        // These settings are shared by all views in the process, so they go back to their defaults
        // here. Otherwise a grid or pen size chosen in one test would reach the next.
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        SelectModel(13007, 0, 3);
        // An installed profile: the wizard section exists and is off.
        SetWizardDisabled(CMainFrame::kProfileName, 1);
    }
    void TearDown() override
    {
        // The hooks are process-wide and point at members of this fixture, so they are taken out
        // before the fixture is destroyed.
        CVxUtil::SetAdminCheck(nullptr);
        CVxUtil::SetUrlOpener(nullptr);
        ScreenFolders::TearDown();
    }
    std::unique_ptr<TestScreenApp> MakeApp()
    {
        // The lock folder is the same for every application a test makes, and one instance may
        // hold it at a time. A test that starts twice must therefore destroy the first application
        // before it starts the second.
        return std::make_unique<TestScreenApp>(m_root + "/run", ProgramFolder());
    }
    // Runs what the start posted.
    static void Pump()
    {
        // Handling one event can post another, so several rounds are run. Deletions asked for with
        // deleteLater are not carried out by processEvents here; tests that depend on them send
        // the DeferredDelete events themselves.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    std::string Fixture() const
    {
        return std::string(vxtest::DataDir()) + "/../../tests/data/seven_frames.gif";
    }

    FixedScreenAdmin m_admin{true};
    ScreenAppUrls m_urls;
};

TEST_F(ScreenAppTest, NonAdministratorIsRefused)
{
    // Replaces the fixture's check, which would answer yes. The local object is destroyed at the
    // end of the test body, and TearDown then clears the hook before anything asks again.
    FixedScreenAdmin notAdmin(false);
    CVxUtil::SetAdminCheck(&notAdmin);
    auto app = MakeApp();
    EXPECT_FALSE(app->InitInstance({}));
    ASSERT_EQ(m_boxes->asked().size(), 1u);
    EXPECT_EQ(m_boxes->asked()[0].text, "You have to have an administrator account to run Velantrix.");
    // The mask 0xF0 keeps the icon bits of the message box type and drops the button bits.
    // MB_ICONSTOP is 0x10, so the comparison holds whichever buttons the box offers.
    EXPECT_EQ(m_boxes->asked()[0].type & 0xF0u, unsigned(MB_ICONSTOP));
    EXPECT_EQ(app->MainFrame(), nullptr);
    app->ExitInstance();
}

TEST_F(ScreenAppTest, NoModelAsksForSettingsAndCancelIsReported)
{
    SelectModel(0);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    EXPECT_EQ(app->settingsRuns, 1);
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_EQ(m_boxes->Texts().back(),
              "Unable to set the phone.\nPlease manually set the model in menu bar [Communication][Communication Settings]");
    EXPECT_TRUE(app->MainFrame()->isVisible());
    app->ExitInstance();
}

// The splash on the command line shows, and the start-up check (the phone settings for a
// profile without a phone) waits until it has closed; a silent start shows no splash and posts
// no check.
TEST_F(ScreenAppTest, SplashShowsWhenAskedAndTheStartupCheckWaitsForIt)
{
    // Both counts are running totals of settingsRuns, not increments. The row without options
    // expects 1 and 1 because its one check has already run before the splash would have closed,
    // while "-splash" moves from 0 to 1.
    struct Case {
        std::vector<std::string> args;
        bool splash;
        int checksWhileShown, checksAfter;
    } cases[] = {
        {{"-splash"}, true, 0, 1},
        {{}, false, 1, 1},
        {{"-embedding", "-splash"}, false, 0, 0},
        {{"-automation"}, false, 0, 0},
    };
    // With no model stored, the start-up check has to ask for the phone settings, which makes
    // settingsRuns the visible sign that the check ran.
    SelectModel(0);
    // The time is long enough that the splash cannot run out during the pumping, so the explicit
    // close below is what ends it. The value is shared by the process and is put back after the
    // loop.
    CVxAppBase::SplashTime() = 60000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no options") : c.args.front());
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance(c.args));
        Pump();
        QWidget* splash = CVxAppBase::SplashWindow();
        // A start without a splash may give a null pointer here, so the pointer is tested before
        // its visibility.
        EXPECT_EQ(splash && splash->isVisible(), c.splash);
        EXPECT_EQ(app->settingsRuns, c.checksWhileShown);
        if (splash)
            splash->close();
        // Closing may leave the splash's destruction to a DeferredDelete event, which
        // processEvents does not deliver outside a running event loop. Sending it here lets
        // whatever waits for the end of the splash happen before the second count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Pump();
        EXPECT_EQ(app->settingsRuns, c.checksAfter);
        app->ExitInstance();
    }
    CVxAppBase::SplashTime() = 2000;
}

// Under a window manager the splash stays above the main frame while it shows.
TEST_F(ScreenAppTest, SplashStaysAboveTheFrameUnderAWindowManager)
{
    if (vxtest::RanUnderWindowManager())
        return;
    // The stacking order is read by X11 window ids, and winId gives such an id only on the xcb
    // platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CVxAppBase::SplashTime() = 60000;
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({"-splash"}));
    // Put back before the checks below, because a failing ASSERT leaves the function and would
    // skip a reset placed at the end.
    CVxAppBase::SplashTime() = 2000;
    QWidget* splash = CVxAppBase::SplashWindow();
    ASSERT_NE(splash, nullptr);
    // The id is taken while the window exists. It is compared after close, when the splash pointer
    // may no longer be valid.
    const unsigned long splashId = splash->winId();
    const std::vector<unsigned long> order =
        vxtest::StackingOnceManaged({splashId, app->MainFrame()->winId()}, [](int ms) { QTest::qWait(ms); });
    splash->close();
    ASSERT_FALSE(order.empty()) << "the window manager did not take both windows";
    // The list runs from the bottom window to the top one, so the last entry is the one in front.
    EXPECT_EQ(order.back(), splashId);
    app->ExitInstance();
}

TEST_F(ScreenAppTest, CommandLineFileOpensAndThePhoneCheckRuns)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({Fixture()}));
    EXPECT_EQ(app->DocTemplate()->DocumentCount(), 1u);
    ASSERT_NE(app->MainFrame()->ActiveView(), nullptr);
    EXPECT_EQ(app->MainFrame()->ActiveView()->GetDocument()->GetLead().GetBitmapListCount(), 7);
    // The program's icon on the main window, the image's child window and a dialog.
    const QImage icon = VxDrawProgramIcon(VxProgram::Screen).pixmap(32).toImage();
    EXPECT_TRUE(app->MainFrame()->windowIcon().pixmap(32).toImage() == icon);
    // Climbs from the view to the QMdiSubWindow around it. The loop also stops at the last widget
    // below the main frame, so it ends even if no such window is found, and the icon comparison
    // then decides.
    const QWidget* child = app->MainFrame()->ActiveView();
    while (child->parentWidget() && child->parentWidget() != app->MainFrame() &&
           !child->inherits("QMdiSubWindow"))
        child = child->parentWidget();
    EXPECT_TRUE(child->windowIcon().pixmap(32).toImage() == icon);
    EXPECT_TRUE(QDialog(app->MainFrame()).windowIcon().pixmap(32).toImage() == icon);
    // The start posts the phone check instead of running it inside InitInstance. It is therefore
    // still open here and done after Pump, and since a model is stored it finishes without asking
    // for settings.
    EXPECT_FALSE(app->Phone()->IsSyncAllPhoneInfoDone());
    Pump();
    EXPECT_TRUE(app->Phone()->IsSyncAllPhoneInfoDone());
    EXPECT_EQ(app->settingsRuns, 0);
    EXPECT_EQ(app->welcomeRuns, 0);
    app->ExitInstance();
}

// The items with id under the frame's shown menu bar, after their menu opened.
std::vector<QAction*> OpenedMenuItems(CMainFrame* frame, int id)
{
    // The matches are returned as a list so that callers can check for exactly one item; a missing
    // or a doubled entry then fails with its count.
    std::vector<QAction*> found;
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu()) {
            // The enabled state of the items is brought up to date when a menu is about to open.
            // Emitting the signal does that without showing a popup, so a state read from the
            // actions afterwards is the one a user would see.
            Q_EMIT menu->aboutToShow();
            for (QAction* a : menu->actions())
                if (GetControlId(a) == id)
                    found.push_back(a);
        }
    return found;
}

// Window > New Window opens a second view of the active image: a line drawn in one shows
// in the other, and the image lives until its last window closes. Help Topics has no
// handler and stays greyed.
TEST_F(ScreenAppTest, NewWindowIsASecondViewOfTheActiveImage)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({Fixture()}));
    Pump();
    CMainFrame* frame = app->MainFrame();
    const auto help = OpenedMenuItems(frame, ID_HELP_TOPICS);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_FALSE(help.front()->isEnabled());
    const auto newWindow = OpenedMenuItems(frame, ID_WINDOW_NEW);
    ASSERT_EQ(newWindow.size(), 1u);
    EXPECT_TRUE(newWindow.front()->isEnabled());

    CVxScreenView* first = frame->ActiveView();
    ASSERT_NE(first, nullptr);
    newWindow.front()->trigger();
    Pump();
    ASSERT_EQ(frame->MdiClient()->subWindowList().size(), 2);
    CVxScreenView* second = frame->ActiveView();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetDocument(), first->GetDocument());
    EXPECT_EQ(app->DocTemplate()->DocumentCount(), 1u);
    EXPECT_EQ(second->GetDocument()->Views().size(), 2u);

    // A red line across the second view reaches the first.
    CVxScreenView::ForeColor() = RGB(255, 0, 0);
    second->OnToolLine();
    // The point lies one screen pixel inside the picture's top-left corner, that is in image pixel
    // (0, 0). The end point is five image pixels further right: at zoom 3 this is 15 screen
    // pixels, so image pixel (2, 0) lies between the ends of the line.
    const QPoint a(second->LeadWnd()->DstLeft() + 1, second->LeadWnd()->DstTop() + 1);
    const QPoint b(a.x() + 5 * second->Zoom(), a.y());
    second->OnMouseDown(1, 0, a.x(), a.y());
    second->OnMouseUp(1, 0, b.x(), b.y());
    EXPECT_EQ(second->Lead().GetPixel(2, 0), RGB(255, 0, 0));
    EXPECT_EQ(first->Lead().GetPixel(2, 0), RGB(255, 0, 0));

    // Closing one window keeps the image; the last one takes it.
    m_boxes->Queue(IDNO);  // the question before the last window closes
    // Closing a child window leaves its deletion to a later event. The DeferredDelete events are
    // sent explicitly so that the window list and the document count below describe the state
    // after the window is really gone.
    const auto closeActive = [&] {
        frame->MdiClient()->activeSubWindow()->close();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    closeActive();
    EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(app->DocTemplate()->DocumentCount(), 1u);
    // The first close asks nothing, since the image has another window. The queued IDNO is thus
    // still waiting for the second close, where it answers the single question and lets the
    // changed image go.
    EXPECT_TRUE(m_boxes->Texts().empty());
    closeActive();
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(app->DocTemplate()->DocumentCount(), 0u);
    app->ExitInstance();
}

TEST_F(ScreenAppTest, UnreadableCommandLineFileEndsTheStart)
{
    auto app = MakeApp();
    // A file named on the command line that cannot be opened makes InitInstance return false, so
    // the program does not go on with an empty window.
    EXPECT_FALSE(app->InitInstance({m_root + "/missing.png"}));
    app->ExitInstance();
}

TEST_F(ScreenAppTest, GifOnlyModelShowsItsNoticeAndOpensNothing)
{
    SelectModel(17018);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    // A usable path is supplied on purpose: if a command wrongly reached AskImagePath, an image
    // would open and both pathAsks and the document count would show it.
    app->path = Fixture();
    // OK goes on to the GIF file dialog, cancelled here.
    struct CancelFileDialog : IFileDialogScript {
        std::optional<std::string> Answer(const CMyFileDialog::Request&) override { return std::nullopt; }
    } cancelFile;
    // Install returns the script that was active before, and it is put back right after the
    // command. The local script must not stay installed beyond its own lifetime.
    IFileDialogScript* previousScript = IFileDialogScript::Install(&cancelFile);
    m_boxes->Queue(IDOK);
    app->Router()->Execute(ID_FILE_OPEN);
    IFileDialogScript::Install(previousScript);
    // Queued only after File > Open has finished. The cancelled file dialog raises an error box of
    // its own, and that box would have taken this answer if both had been queued together.
    m_boxes->Queue(IDCANCEL);
    app->Router()->Execute(ID_EASY_WIZARD);
    EXPECT_EQ(app->pathAsks, 0);
    EXPECT_EQ(app->DocTemplate()->DocumentCount(), 0u);
    const auto& asked = m_boxes->asked();
    ASSERT_EQ(asked.size(), 3u);  // notice, the cancelled file dialog's error, notice
    for (size_t i : {size_t(0), size_t(2)}) {
        const auto& a = asked[i];
        EXPECT_EQ(a.text, CVxScreenApp::GifOnlyMessage(17018));
        EXPECT_EQ(a.caption, "Image Editor");
        EXPECT_EQ(a.type, unsigned(MB_OKCANCEL | MB_ICONQUESTION));
    }
    app->ExitInstance();
}

TEST_F(ScreenAppTest, GifOnlyTable)
{
    // A row holds a model, a piece of text its notice must contain, and whether the notice asks a
    // question. Checking a piece lets models with differing full texts share the table.
    struct Case {
        int model;
        const char* part;
        bool question;
    } cases[] = {{11090, "The file size must be 12KB or less.", false},
                 {11108, "12KB", false},
                 {17012, "128 X 128 pixels or else the phone may not display entire image.", false},
                 {17023, "128 X 128 pixels or else the phone may not display entire image.", false},
                 {17015, "128 X 96 pixels or else the phone may reject the file.", false},
                 {17022, "128 X 128 pixels or else the phone may reject the file.", false},
                 {17200, "when upload to phone", true},
                 {17034, "Click [Cancel] to return to the mainframe window", true}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that never writes its output
        // fails. For model 11090 the expected value is false and the variable begins as true.
        bool question = !c.question;
        const std::string text = CVxScreenApp::GifOnlyMessage(c.model, &question);
        EXPECT_NE(text.find(c.part), std::string::npos) << c.model;
        EXPECT_EQ(question, c.question) << c.model;
    }
    // An empty text is how a model without the restriction is reported.
    EXPECT_EQ(CVxScreenApp::GifOnlyMessage(13007), "");
}

TEST_F(ScreenAppTest, ViewOnlyEditionTitleAndOpenWithoutNotice)
{
    setenv("VX_EDITION", "10", 1);
    // The same model makes File > Open show the GIF-only notice in the ordinary edition. Here the
    // command goes straight to AskImagePath, so the path is asked for once and no box appears.
    SelectModel(17018);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    EXPECT_EQ(app->MainFrame()->windowTitle(), QStringLiteral("Velantrix Tervaline - Image"));
    app->path = Fixture();
    app->Router()->Execute(ID_FILE_OPEN);
    EXPECT_EQ(app->pathAsks, 1);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(app->DocTemplate()->DocumentCount(), 1u);
    app->ExitInstance();
}

TEST_F(ScreenAppTest, WizardSectionMissingMeansNoWizard)
{
    CProfile(CMainFrame::kProfileName).DeleteSection(screenwizard::kSection);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    EXPECT_EQ(app->welcomeRuns, 0);
    // The start writes the missing entry as 1, meaning disabled. The default of -1 separates a
    // value that was really stored from a section that is still absent.
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileInt(screenwizard::kSection, screenwizard::kValue, -1), 1);
    app->ExitInstance();
    app.reset();  // one instance at a time

    // Storing 0 turns the wizard on, and the second start then runs it once. Together with the
    // first half this shows that a missing section and a stored 0 are treated differently.
    SetWizardDisabled(CMainFrame::kProfileName, 0);
    auto again = MakeApp();
    ASSERT_TRUE(again->InitInstance({}));
    Pump();
    EXPECT_EQ(again->welcomeRuns, 1);
    again->ExitInstance();
}

TEST_F(ScreenAppTest, WizardOptionTogglesTheStoredChoice)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    app->Router()->Execute(ID_WIZARD_AT_LAUNCH);
    EXPECT_EQ(IsWizardDisabled(CMainFrame::kProfileName), 0);
    app->Router()->Execute(ID_WIZARD_AT_LAUNCH);
    EXPECT_EQ(IsWizardDisabled(CMainFrame::kProfileName), 1);
    app->ExitInstance();
}

// From a profile without the wizard's section, each click turns the option over, on disk at once.
TEST_F(ScreenAppTest, WizardOptionTogglesFromAProfileWithoutItsSection)
{
    {
        // This block checks reading and writing without an application, then deletes the section
        // again, so that the start below meets a profile that lacks it.
        CProfile profile(CMainFrame::kProfileName);
        profile.DeleteSection(screenwizard::kSection);
        ASSERT_TRUE(profile.Flush());
        // While the writes are only collected, the option reads what was set.
        EXPECT_EQ(IsWizardDisabled(CMainFrame::kProfileName), 1);
        SetWizardDisabled(CMainFrame::kProfileName, 0);
        EXPECT_EQ(IsWizardDisabled(CMainFrame::kProfileName), 0);
        profile.DeleteSection(screenwizard::kSection);
        ASSERT_TRUE(profile.Flush());
    }
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    // Builds a new CIniFile for every call, so the file itself is read and not values the profile
    // still holds in memory. A missing entry would give -1 and match neither expected state.
    const auto onDisk = [] {
        return CIniFile(CProfile(CMainFrame::kProfileName).Path()).GetInt(screenwizard::kSection, screenwizard::kValue, -1);
    };
    // The missing section counts as disabled, so the first click stores 0 and the later ones
    // alternate. Reading a missing entry as enabled would turn the whole sequence round.
    for (const int expected : {0, 1, 0, 1}) {
        app->Router()->Execute(ID_WIZARD_AT_LAUNCH);
        EXPECT_EQ(IsWizardDisabled(CMainFrame::kProfileName), expected);
        EXPECT_EQ(onDisk(), expected);
    }
    app->ExitInstance();
}

TEST_F(ScreenAppTest, WelcomeBoxTickedAndCancelStillStores)
{
    SetWizardDisabled(CMainFrame::kProfileName, 0);
    {
        CWelcomeWizardDlg dlg(CMainFrame::kProfileName);
        EXPECT_FALSE(dlg.NoMoreBox()->isChecked());
        dlg.NoMoreBox()->setChecked(true);
        // Queued before exec, because exec does not return until the dialog ends. The timer fires
        // once the dialog's own event loop runs and cancels it there.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.reject(); });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(IsWizardDisabled(CMainFrame::kProfileName), 1);
}

TEST_F(ScreenAppTest, EnterLeavesTheFinishWizardOpen)
{
    CFinishWizardDlg dlg;
    dlg.show();
    // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, and a
    // QDialog lets both press its default button. Both are sent, so neither can start a write to
    // the phone by accident.
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Enter);
    EXPECT_TRUE(dlg.isVisible());
    // The button is found by its caption. If no button carried it, nothing would be clicked and
    // the visibility check below would fail. The dialog ends with the number 32777 as its result
    // and not with QDialog::Accepted.
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Write to Phone"))
            b->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 32777);
}

TEST_F(ScreenAppTest, SupportAddressOpensOnlyWebAddresses)
{
    // The rows cover a web address, an address with the file scheme and text shaped like a
    // command. The last two must not reach the opener at all.
    struct Case {
        const char* value;
        bool opens;
    } cases[] = {{"https://help.example/screen", true}, {"file:///etc/passwd", false}, {"xterm -e sh", false}};
    for (const Case& c : cases) {
        {
            // The inner scope closes the stream, and so writes its buffer out, before the
            // application is started and reads the setting.
            std::ofstream ini(ProgramFolder() + "/Velantrix.ini");
            ini << "[VELANTRIX]\nTECHSUPPORT=" << c.value << "\n";
        }
        m_urls.opened.clear();
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        Pump();
        app->Router()->Execute(ID_HELP_TECH_SUPPORT);
        EXPECT_EQ(m_urls.opened.size(), c.opens ? 1u : 0u) << c.value;
        app->ExitInstance();
    }
}

TEST_F(ScreenAppTest, NewDocumentIsThePhoneDisplaySize)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();  // synchronised from the profile only: the default 200 x 200 unless the engine answered
    // Asks the phone's engine and not just the stored profile. The new image then takes the
    // model's 120 x 160 display in place of the default 200 x 200.
    app->Phone()->SyncAllPhoneInfo(true);
    app->Router()->Execute(ID_FILE_NEW);
    ASSERT_NE(app->MainFrame()->ActiveView(), nullptr);
    const CMyLead& lead = app->MainFrame()->ActiveView()->GetDocument()->GetLead();
    EXPECT_EQ(lead.GetBitmapWidth(), 120);
    EXPECT_EQ(lead.GetBitmapHeight(), 160);
    EXPECT_EQ(lead.GetPixel(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(app->MainFrame()->ActiveView()->Zoom(), 3);
    app->ExitInstance();
}

// A new user's profile holds no capabilities: the start's check and Communication Settings
// ask the phone's engine, so a new image has the phone's display size and writing is allowed.
class ScreenFreshProfileTest : public ScreenAppTest, public testing::WithParamInterface<bool> {};

TEST_P(ScreenFreshProfileTest, ThePhonesCapabilitiesArriveWithoutAStoredRecord)
{
    const bool chosenAtStart = GetParam();
    if (chosenAtStart)
        SelectModel(0);
    auto app = MakeApp();
    // Plays a user who picks a phone and presses OK: the model goes into the profile, the device
    // is passed back through the pointer, and the nonzero result reports that a choice was made.
    app->settings = [](int* device) {
        SelectModel(13007, 0, 3);
        *device = 0;
        return 1;
    };
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    EXPECT_EQ(app->settingsRuns, chosenAtStart ? 1 : 0);
    ASSERT_NE(app->Phone(), nullptr);
    ASSERT_NE(app->Phone()->GetCurImageInfo(), nullptr);
    EXPECT_TRUE(app->Phone()->GetCurImageInfo()->CanSet);
    app->Router()->Execute(ID_FILE_NEW);
    ASSERT_NE(app->MainFrame()->ActiveView(), nullptr);
    const CMyLead& lead = app->MainFrame()->ActiveView()->GetDocument()->GetLead();
    EXPECT_EQ(lead.GetBitmapWidth(), 120);
    EXPECT_EQ(lead.GetBitmapHeight(), 160);
    app->ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Starts, ScreenFreshProfileTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ChosenAtStart" : "ChosenBefore"); });

// An edition of 0 leaves VX_EDITION alone. The name is both the reference picture's file name and
// the source of the test's name.
struct ShotCase {
    const char* name;
    int edition;
    bool australian;
    bool withImage;
    bool fromCommandLine = false;  // the image opens before the window is first shown
};

class ScreenShotTest : public ScreenAppTest, public testing::WithParamInterface<ShotCase> {};

TEST_P(ScreenShotTest, MainWindow)
{
    // The pictures are compared with stored references, and text drawn in another font would
    // differ from them, so the test is skipped where the font is missing.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const ShotCase c = GetParam();
    if (c.edition)
        setenv("VX_EDITION", std::to_string(c.edition).c_str(), 1);
    // Set for both values, because CUiLanguage is one object for the whole process and an earlier
    // case may have left the other spelling in it.
    CUiLanguage::Instance().OverrideAustralianSpelling(c.australian);
    CProfile profile(CMainFrame::kProfileName);
    // The start takes the window's place from these four entries. Fixed values give a 900 x 620
    // window whose picture does not depend on a default size.
    profile.WriteProfileInt(CMainFrame::kSection, "Left", 0);
    profile.WriteProfileInt(CMainFrame::kSection, "Top", 0);
    profile.WriteProfileInt(CMainFrame::kSection, "Right", 900);
    profile.WriteProfileInt(CMainFrame::kSection, "Bottom", 620);
    CVxScreenView::SharedSettings().PanWindowShow = 0;
    // The font is exchanged before any window exists, so the layout is computed with it. The block
    // below destroys the application before the old font returns.
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance(c.fromCommandLine ? std::vector<std::string>{Fixture()}
                                                        : std::vector<std::string>{}));
        Pump();
        app->Phone()->SyncAllPhoneInfo(true);
        // A command-line image is already open by now. The other image cases use File > New, which
        // has to follow the sync above to get the phone's display size.
        if (c.withImage && !c.fromCommandLine)
            app->Router()->Execute(ID_FILE_NEW);
        app->MainFrame()->UpdateStatus();
        Pump();
        vxtest::ExpectMatchesReference(app->MainFrame()->grab().toImage(), c.name);
        app->ExitInstance();
    }
    QApplication::setFont(old);
}

INSTANTIATE_TEST_SUITE_P(Shots, ScreenShotTest,
                         testing::Values(ShotCase{"mainframe_empty.png", 0, false, false},
                                         ShotCase{"mainframe_australia.png", 0, true, true},
                                         ShotCase{"mainframe_edition10.png", 10, false, true},
                                         ShotCase{"mainframe_cmdline.png", 0, false, true, true}),
                         [](const auto& info) {
                             // Cuts the 10 characters of "mainframe_" from the front and the 4 of
                             // ".png" from the end, 14 in all. "mainframe_empty.png" has 19
                             // characters, so 5 remain: "empty". The dot has to go because a test
                             // name may not contain one.
                             std::string n = info.param.name;
                             return n.substr(10, n.size() - 14);
                         });

TEST_F(ScreenAppTest, WizardScreenshots)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        CWelcomeWizardDlg welcome(CMainFrame::kProfileName);
        vxtest::ExpectMatchesReference(welcome.grab().toImage(), "wizard_welcome.png");
        CFinishWizardDlg finish;
        vxtest::ExpectMatchesReference(finish.grab().toImage(), "wizard_finish.png");
    }
    QApplication::setFont(old);
}


// Run by the tests below: the settings a user takes in the started program, then waiting to be
// ended (the program's own handler of SIGTERM is installed by its start).
TEST_F(ScreenAppTest, ProbeTakesSettingsUntilEnded)
{
    // Both variables are set by the parent test alone. In an ordinary run of the whole suite they
    // are missing and the probe is skipped, as it would otherwise wait in exec without end.
    const char* config = std::getenv("VX_PROBE_CONFIG");
    const char* marks = std::getenv("VX_PROBE_MARKS");
    if (!config || !marks)
        GTEST_SKIP() << "run by ScreenSettingsKept";
    // Must come after SetUp and before the application is made, so that the settings taken below
    // are written to the parent's profile, where the parent looks for them.
    setenv("XDG_CONFIG_HOME", config, 1);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({Fixture()}));
    Pump();
    CVxScreenView* view = app->MainFrame()->ActiveView();
    ASSERT_NE(view, nullptr);
    view->OnViewGrid();
    view->OnPenSizeChange(7);
    view->OnFillCheck(true);
    app->MainFrame()->ColorPane()->SetForeColor(RGB(1, 2, 3));
    app->MainFrame()->ColorPane()->SetBackColor(RGB(4, 5, 6));
    app->Router()->Execute(ID_WIZARD_AT_LAUNCH);
    // The mark is written after the last setting, and the parent ends this process once it
    // appears. Writing it earlier would allow the process to be ended with settings still missing.
    std::ofstream(marks) << "done" << std::endl;
    // Keeps the program running as it would for a user. With SIGKILL this call never returns and
    // ExitInstance does not run, so the settings must already be on disk.
    QApplication::exec();
    app->ExitInstance();
}

// Each setting taken in the child is found when the program starts again from the same
// profile, whether the child was killed (nothing of it runs) or ended by SIGTERM.
class ScreenSettingsKept : public ScreenAppTest, public testing::WithParamInterface<int> {};

TEST_P(ScreenSettingsKept, AfterTheProgramIsEnded)
{
    const int signal = GetParam();
    const std::string marks = m_root + "/marks";
    // The child is a separate process and sees only what is on disk, so writes still collected in
    // this process have to be flushed before it starts.
    ASSERT_TRUE(CProfile::FlushAll());  // the installed profile the child starts from
    const vxtest::EndedChild child =
        vxtest::EndAfterDone("ScreenAppTest.ProbeTakesSettingsUntilEnded",
                             {"VX_PROBE_CONFIG=" + vxtest::Env("XDG_CONFIG_HOME")}, marks, signal);
    ASSERT_TRUE(child.marked) << "the child did not take every setting";
    EXPECT_TRUE(vxtest::EndedAsSignalAsks(child.status, signal)) << child.status;

    // Reads the file directly, before an application is started here that could itself write to
    // the recent list.
    const CIniFile ini(CProfile(CMainFrame::kProfileName).Path());
    EXPECT_EQ(ini.GetString("Recent File List", "File1"), Fixture());
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    EXPECT_EQ(app->MainFrame()->ColorPane()->GetForeColor(), RGB(1, 2, 3));
    EXPECT_EQ(app->MainFrame()->ColorPane()->GetBackColor(), RGB(4, 5, 6));
    EXPECT_EQ(IsWizardDisabled(CMainFrame::kProfileName), 0);
    ASSERT_NE(app->OpenDocumentFile(Fixture()), nullptr);
    Pump();
    // This process never took these settings itself: SetUp gave it the defaults and the changes
    // were made in the child. Values that differ from the defaults can therefore only have come
    // through the profile.
    const CVxScreenView::Settings& s = CVxScreenView::SharedSettings();
    EXPECT_EQ(s.Grid, CVxScreenView::Settings{}.Grid ? 0 : 1);  // turned over once
    EXPECT_EQ(s.PenSize, 7);
    EXPECT_EQ(s.SolidBrush, 1);
    app->ExitInstance();
}

// SIGKILL cannot be caught, so that case proves the settings are stored when they are taken.
// SIGTERM goes through the program's handler, and that path must not lose or overwrite them.
INSTANTIATE_TEST_SUITE_P(Signals, ScreenSettingsKept, testing::Values(SIGKILL, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGKILL ? "Kill" : "Term"); });

} // namespace

namespace {

TEST_F(ScreenAppTest, DroppedFilesOpenAndTheTitleNamesTheActiveImage)
{
    // A copy under a Japanese (UTF-8) name.
    const std::string japanese = m_root + "/\xe7\x94\xbb\xe5\x83\x8f.gif";
    std::filesystem::copy_file(Fixture(), japanese);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    EXPECT_EQ(app->MainFrame()->windowTitle(), QStringLiteral("Image Editor"));
    // One good and one missing file arrive in the same drop. The missing one is named in a message
    // and does not keep the other from opening.
    app->MainFrame()->OnDropFiles({japanese, m_root + "/missing.png"});
    EXPECT_EQ(app->DocTemplate()->DocumentCount(), 1u);
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_NE(m_boxes->Texts().back().find("missing.png"), std::string::npos);
    const QString expected = QStringLiteral("Image Editor - ") + QString::fromUtf8("\xe7\x94\xbb\xe5\x83\x8f.gif");
    EXPECT_TRUE(app->MainFrame()->windowTitle().startsWith(expected)) << app->MainFrame()->windowTitle().toStdString();
    app->ExitInstance();
}

} // namespace

namespace {

std::vector<QString> RecentTexts(QMenuBar* bar)
{
    // Looks one level deep in the menus for the four ids that begin at ID_FILE_MRU_FILE1. While
    // the list is empty, the placeholder "Recent File" has one of these ids and is returned as
    // well; an empty result means the menu has no such item at all.
    std::vector<QString> texts;
    for (QAction* top : bar->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions()) {
                const int id = GetControlId(a);
                if (id >= int(ID_FILE_MRU_FILE1) && id < int(ID_FILE_MRU_FILE1) + 4)
                    texts.push_back(a->text());
            }
    return texts;
}

// An image with a Japanese or an accented name, opened from the dialog, the command line and
// the recent list: the frame's and the child's titles and the recent list show the name.
enum class OpenedBy { Dialog, CommandLine, RecentList };

struct ImageTitleRow {
    const char* name;
    const char* file;  // UTF-8
    OpenedBy by;
};

// GoogleTest finds this function by argument lookup and prints the row's name in its messages.
// Without it the row would be shown as raw bytes.
void PrintTo(const ImageTitleRow& row, std::ostream* os) { *os << row.name; }

class ScreenFileTitleTest : public ScreenAppTest, public testing::WithParamInterface<ImageTitleRow> {};

TEST_P(ScreenFileTitleTest, TitlesAndRecentListShowTheFileName)
{
    const ImageTitleRow& row = GetParam();
    const std::string path = m_root + "/" + row.file;
    std::filesystem::copy_file(Fixture(), path);
    // Written before the application is made, because the start is what loads the recent list into
    // the menu.
    if (row.by == OpenedBy::RecentList)
        CProfile(CMainFrame::kProfileName).WriteProfileString("Recent File List", "File1", path);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(row.by == OpenedBy::CommandLine ? std::vector<std::string>{path}
                                                                  : std::vector<std::string>{}));
    Pump();
    const QString name = QString::fromUtf8(row.file);
    if (row.by == OpenedBy::Dialog) {
        app->path = path;
        app->Router()->Execute(ID_FILE_OPEN);
    } else if (row.by == OpenedBy::RecentList) {
        // FrameMenu is the menu shown while no image is open, and DocumentMenu, checked further
        // down, the one used with an image. The name has to be right in both.
        EXPECT_EQ(RecentTexts(app->MainFrame()->FrameMenu()), std::vector<QString>{QStringLiteral("&1 ") + name});
        app->Router()->Execute(ID_FILE_MRU_FILE1);
    }
    Pump();
    ASSERT_EQ(app->DocTemplate()->DocumentCount(), 1u);
    const QList<QMdiSubWindow*> children = app->MainFrame()->MdiClient()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    EXPECT_TRUE(children.front()->windowTitle().startsWith(name + QStringLiteral(" Hor/Vert:")))
        << children.front()->windowTitle().toStdString();
    EXPECT_TRUE(app->MainFrame()->windowTitle().startsWith(QStringLiteral("Image Editor - ") + name + QStringLiteral(" ")))
        << app->MainFrame()->windowTitle().toStdString();
    EXPECT_EQ(RecentTexts(app->MainFrame()->DocumentMenu()), std::vector<QString>{QStringLiteral("&1 ") + name});
    app->ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(
    Names, ScreenFileTitleTest,
    testing::Values(ImageTitleRow{"JapaneseFromTheDialog", "\xe5\xa3\x81\xe7\xb4\x99.gif", OpenedBy::Dialog},  // 壁紙
                    ImageTitleRow{"JapaneseFromTheCommandLine", "\xe5\xa3\x81\xe7\xb4\x99.gif", OpenedBy::CommandLine},
                    ImageTitleRow{"JapaneseFromTheRecentList", "\xe5\xa3\x81\xe7\xb4\x99.gif", OpenedBy::RecentList},
                    ImageTitleRow{"AccentedFromTheDialog", "Caf\xc3\xa9.gif", OpenedBy::Dialog},  // Café
                    ImageTitleRow{"AccentedFromTheCommandLine", "Caf\xc3\xa9.gif", OpenedBy::CommandLine},
                    ImageTitleRow{"AccentedFromTheRecentList", "Caf\xc3\xa9.gif", OpenedBy::RecentList}),
    [](const testing::TestParamInfo<ImageTitleRow>& info) { return std::string(info.param.name); });

TEST_F(ScreenAppTest, RecentFilesFollowTheOpensAndTheEdition)
{
    std::vector<std::string> files;
    // Five files are one more than the list holds. After the drops the newest comes first, e, d,
    // c, b, and a.gif has fallen out.
    for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif", "e.gif"}) {
        files.push_back(m_root + "/" + name);
        std::filesystem::copy_file(Fixture(), files.back());
    }
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        Pump();
        EXPECT_EQ(RecentTexts(app->MainFrame()->FrameMenu()), std::vector<QString>{QStringLiteral("Recent File")});
        for (const std::string& f : files)
            app->MainFrame()->OnDropFiles({f});
        EXPECT_EQ(app->RecentFiles(), (std::vector<std::string>{files[4], files[3], files[2], files[1]}));
        EXPECT_EQ(RecentTexts(app->MainFrame()->DocumentMenu()),
                  (std::vector<QString>{QStringLiteral("&1 e.gif"), QStringLiteral("&2 d.gif"),
                                        QStringLiteral("&3 c.gif"), QStringLiteral("&4 b.gif")}));
        // The offset is zero-based, so + 2 picks the third entry. Choosing it opens c.gif a second
        // time as a document of its own, which makes six documents from five files.
        app->Router()->Execute(ID_FILE_MRU_FILE1 + 2);  // c.gif comes to the top
        EXPECT_EQ(app->RecentFiles().front(), files[2]);
        EXPECT_EQ(app->DocTemplate()->DocumentCount(), 6u);
        app->ExitInstance();
    }
    // The stored list survives the change of edition and still has four entries, but in edition 10
    // neither menu offers them, not even the placeholder.
    setenv("VX_EDITION", "10", 1);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(app->RecentFiles().size(), 4u);
    EXPECT_TRUE(RecentTexts(app->MainFrame()->FrameMenu()).empty());
    EXPECT_TRUE(RecentTexts(app->MainFrame()->DocumentMenu()).empty());
    app->ExitInstance();
}

} // namespace

namespace {

TEST_F(ScreenAppTest, LanguageChangeReplacesThePhoneKeepingTheDevice)
{
    SelectModel(13007, CE_DEVICE_IRDA);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    Pump();
    // Kept for comparing addresses only. Once the language changes, the application holds another
    // phone object, and this pointer must not be followed any more.
    const CImagePhone* before = app->Phone();
    ASSERT_EQ(before->GetCurDevice(), CE_DEVICE_IRDA);
    CUiLanguage::Instance().SetLangId(CUiLanguage::Japanese);
    EXPECT_NE(app->Phone(), before);
    EXPECT_EQ(app->Phone()->GetCurDevice(), CE_DEVICE_IRDA);
    // No Pump has run since the language changed, so the new phone has to be synchronised within
    // the change itself and not by a posted check.
    EXPECT_TRUE(app->Phone()->IsSyncAllPhoneInfoDone());
    EXPECT_EQ(app->MainFrame()->DeviceImage(), 7);
    app->ExitInstance();
}

} // namespace

namespace {

TEST_F(ScreenAppTest, StartReplacesImagingDialogTextsFromTheProgramFolder)
{
    std::filesystem::create_directories(ProgramFolder() + "/Screen");
    {
        std::ofstream f(ProgramFolder() + "/Screen/ScreenString.dat", std::ios::binary);
        // The quotes keep the comma inside the first text. DLG_STRING_HELPSTR has no text and
        // becomes empty, while DLG_STRING_CANCELSTR, which is not listed, keeps its own "Cancel".
        // The entry for DLG_STRINGS1_MAX has a text but still reads as empty.
        f << "// test\nDLG_STRING_OKSTR,,\"Go, now\"\nDLG_STRING_HELPSTR\nDLG_STRINGS1_MAX,,Not shown\n";
    }
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(app->DialogTexts().GetDlgString(DLG_STRING_OKSTR), "Go, now");
    EXPECT_EQ(app->DialogTexts().GetDlgString(DLG_STRING_HELPSTR), "");
    EXPECT_EQ(app->DialogTexts().GetDlgString(DLG_STRING_CANCELSTR), "Cancel");
    EXPECT_EQ(app->DialogTexts().GetDlgString(DLG_STRINGS1_MAX), "");

    // A colour other than white is set first, so the check afterwards proves that
    // PrepareImagingDialog writes white and does not merely find it there.
    app->LeadDlg().SetBackColor(RGB(1, 2, 3));
    app->PrepareImagingDialog();
    EXPECT_EQ(app->LeadDlg().GetBackColor(), RGB(255, 255, 255));
    EXPECT_FALSE(app->LeadDlg().GetEnableMethodErrors());

    const size_t before = m_boxes->asked().size();
    // These codes return false and open no box. The loop further down includes 20151, which lies
    // between two of them and is shown, so the silent codes are single values and not a range.
    for (int silent : {0, 20150, 20162})
        EXPECT_FALSE(app->ReportImagingError(silent)) << silent;
    EXPECT_EQ(m_boxes->asked().size(), before);
    for (int shown : {-7, 20151, 1}) {
        EXPECT_TRUE(app->ReportImagingError(shown)) << shown;
        EXPECT_EQ(m_boxes->Texts().back(), "Unknown error occurred\nCODE = " + std::to_string(shown));
    }
    app->ExitInstance();
}

TEST_F(ScreenAppTest, MissingDialogStringFileKeepsTheOwnTexts)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(app->DialogTexts().GetDlgString(DLG_STRING_OKSTR), "OK");
    app->ExitInstance();
}

}  // namespace

namespace {

// Answers each file dialog with the same path, so File > Open runs through the real dialog class
// without anybody at the screen.
class OneFileScript final : public IFileDialogScript {
public:
    explicit OneFileScript(std::string path) : m_path(std::move(path)) {}
    std::optional<std::string> Answer(const CMyFileDialog::Request&) override { return m_path; }

private:
    std::string m_path;
};

enum class OpenWay { CommandLine, OpenDialog, New };

class OpenPictureTest : public ScreenAppTest {
protected:
    // Starts the application with the pan window shown and opens a white picture of the
    // size (a Japanese file name: the path crosses into the model once) the given way.
    std::unique_ptr<TestScreenApp> OpenWhitePicture(OpenWay way, int width, int height)
    {
        const std::string path = m_root + "/\xe7\x99\xbd.png";
        QImage white(width, height, QImage::Format_RGB32);
        white.fill(Qt::white);
        // EXPECT is used in this helper because the ASSERT macros return without a value, which
        // does not compile in a function that returns a pointer.
        EXPECT_TRUE(white.save(QFile::decodeName(path.c_str()), "PNG"));
        CVxScreenView::SharedSettings().PanWindowShow = 1;
        OneFileScript script(path);
        IFileDialogScript* const old = IFileDialogScript::Install(&script);
        auto app = MakeApp();
        // Sends File > Open through the base class and its file dialog, where the installed script
        // supplies the path. The test class's own path stays empty.
        app->realDialog = true;
        EXPECT_TRUE(app->InitInstance(way == OpenWay::CommandLine ? std::vector<std::string>{path} : std::vector<std::string>{}));
        Pump();
        if (way == OpenWay::OpenDialog)
            app->Router()->Execute(ID_FILE_OPEN);
        if (way == OpenWay::New) {
            // File > New takes its size from the phone, so the width and height passed in do not
            // shape that image. The sync comes first to give it the model's 120 x 160 display.
            app->Phone()->SyncAllPhoneInfo(true);
            app->Router()->Execute(ID_FILE_NEW);
        }
        Pump();
        // The script is a local object, so the earlier one has to be back in place before this
        // function returns.
        IFileDialogScript::Install(old);
        return app;
    }
};

// However an image opens (the command line before the window was ever shown, File > Open
// through the file dialog, File > New at the phone's display size), it is a visible child of
// the MDI area, fitted around its view, and the pan window belongs to the main frame and
// previews that image.
struct OpenWayCase {
    const char* name;
    OpenWay way;
    int width, height;          // the image
    const char* panTitle;       // "Full Scale Preview" up to 150 x 150, "Fit Preview" beyond
    int panWidth, panHeight;
};

void PrintTo(const OpenWayCase& c, std::ostream* os) { *os << c.name; }

class ScreenOpenWayTest : public OpenPictureTest, public testing::WithParamInterface<OpenWayCase> {};

TEST_P(ScreenOpenWayTest, ChildIsShownInTheAreaWithItsPanWindow)
{
    const OpenWayCase c = GetParam();
    auto app = OpenWhitePicture(c.way, c.width, c.height);

    CMainFrame* frame = app->MainFrame();
    ASSERT_TRUE(frame->isVisible());
    const QList<QMdiSubWindow*> children = frame->MdiClient()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    QMdiSubWindow* child = children.front();
    EXPECT_EQ(frame->MdiClient()->activeSubWindow(), child);
    EXPECT_EQ(child->parentWidget(), frame->MdiClient()->viewport());
    EXPECT_TRUE(child->isVisible());
    CVxScreenView* view = frame->ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Zoom(), 3);
    // Fitted: the view shows the whole image at the zoom, inside a frame larger than the view.
    EXPECT_EQ(view->size(), QSize(c.width * 3, c.height * 3));
    EXPECT_GT(child->width(), view->width());
    EXPECT_GT(child->height(), view->height());

    const QWidget* pan = view->LeadWnd()->PanWindow();
    ASSERT_NE(pan, nullptr);
    // The pan window has the frame as its parent and is still a window of its own, so it belongs
    // to the frame without being clipped to it.
    EXPECT_EQ(pan->parentWidget(), frame);
    EXPECT_TRUE(pan->isWindow());
    EXPECT_TRUE(pan->isVisible());
    EXPECT_EQ(pan->windowTitle().toStdString(), c.panTitle);
    // As wide as the layout asks, or as its whole title needs under a window manager.
    EXPECT_EQ(pan->size(), QSize(std::max(c.panWidth, VxTitleMinimumWidth(*pan)), c.panHeight));
    // First placed at the fitted view's top-right corner.
    EXPECT_EQ(pan->pos(), view->mapToGlobal(QPoint(view->width(), 0)));
    app->ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ScreenOpenWayTest,
    testing::Values(OpenWayCase{"CommandLine", OpenWay::CommandLine, 120, 90, "Full Scale Preview", 120, 90},
                    OpenWayCase{"OpenDialog", OpenWay::OpenDialog, 120, 90, "Full Scale Preview", 120, 90},
                    // The model's display, 120 x 160, is beyond the full-scale preview.
                    OpenWayCase{"New", OpenWay::New, 120, 160, "Fit Preview", 150, 150}),
    [](const auto& info) { return std::string(info.param.name); });

// A new image window and its pan window open where the user sees them: the child inside the
// area's visible part (a picture larger than the area scrolls in it), the pan window inside
// the available screen.
struct PlacementCase {
    const char* name;
    OpenWay way;
    int width, height;
    bool horizontalBar;  // the picture is wider than the area's visible part
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

std::string RectText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class ScreenPlacementTest : public OpenPictureTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(ScreenPlacementTest, ChildAndPanWindowOpenInsideWhatIsVisible)
{
    const PlacementCase c = GetParam();
    auto app = OpenWhitePicture(c.way, c.width, c.height);

    CMainFrame* frame = app->MainFrame();
    const QList<QMdiSubWindow*> children = frame->MdiClient()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    // The viewport is the part of the MDI area that can be seen, and child geometry is given in
    // its coordinates. The two rectangles can therefore be compared without conversion.
    const QRect area = frame->MdiClient()->viewport()->rect();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(area.contains(children.front()->geometry())) << RectText(children.front()->geometry()) << " in " << RectText(area);
    CVxScreenView* view = frame->ActiveView();
    ASSERT_NE(view, nullptr);
    const CMyLeadWnd* lead = view->LeadWnd();
    // What does not fit scrolls, as far as the picture's edge.
    const QSize shown = lead->viewport()->size();
    // The range is what is left over after the visible part: a picture drawn 600 wide in a
    // viewport of 400 scrolls by 200, and one that fits scrolls by 0. A larger range would show
    // empty space past the edge.
    EXPECT_EQ(lead->horizontalScrollBar()->maximum(), std::max(0, lead->DstWidth() - shown.width())) << RectText(view->geometry());
    EXPECT_EQ(lead->verticalScrollBar()->maximum(), std::max(0, lead->DstHeight() - shown.height())) << RectText(view->geometry());
    // A bar only where the picture does not fit: the vertical bar's width is the frame's too,
    // so a tall narrow picture needs no horizontal bar.
    EXPECT_EQ(lead->horizontalScrollBar()->isVisible(), lead->DstWidth() > shown.width()) << RectText(view->geometry());
    EXPECT_EQ(lead->verticalScrollBar()->isVisible(), lead->DstHeight() > shown.height()) << RectText(view->geometry());
    EXPECT_EQ(lead->horizontalScrollBar()->isVisible(), c.horizontalBar) << RectText(view->geometry());
    // The title bar's label, as the style lays it out, holds the document's name whole,
    // however small the picture.
    QMdiSubWindow* child = children.front();
    // The option is filled by hand from the child's state so that the style can be asked where it
    // would put the label. The rectangle covers the title bar's height only, not the whole child
    // window.
    QStyleOptionTitleBar bar;
    bar.initFrom(child);
    bar.text = child->windowTitle();
    bar.titleBarFlags = child->windowFlags();
    bar.subControls = QStyle::SC_All;
    bar.rect = QRect(0, 0, child->width(), child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, child));
    const QRect label = child->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, child);
    // The name is measured in bold, whose letters are usually wider, so the label has to have room
    // for a title drawn that way.
    QFont bold = child->font();
    bold.setBold(true);
    // Takes the part before the first space, which is the file name; the size and zoom texts
    // behind it may be cut off in a small window.
    const QString name = child->windowTitle().section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(name.toStdString(), "\xe7\x99\xbd.png");  // 白.png
    EXPECT_GE(label.width(), QFontMetrics(bold).horizontalAdvance(name)) << child->windowTitle().toStdString();

    const QWidget* pan = lead->PanWindow();
    ASSERT_NE(pan, nullptr);
    ASSERT_TRUE(pan->isVisible());
    // frameGeometry includes the title bar and borders a window manager adds, so these must be on
    // the screen too and not just the preview inside them.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(pan->frameGeometry())) << RectText(pan->frameGeometry()) << " on " << RectText(screen);
    app->ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScreenPlacementTest,
    testing::Values(PlacementCase{"HdCommandLine", OpenWay::CommandLine, 1280, 720, true},
                    PlacementCase{"HdOpenDialog", OpenWay::OpenDialog, 1280, 720, true},
                    PlacementCase{"Small", OpenWay::OpenDialog, 120, 90, false},
                    PlacementCase{"Tiny", OpenWay::OpenDialog, 16, 16, false},
                    PlacementCase{"Wide", OpenWay::OpenDialog, 3000, 200, true},
                    PlacementCase{"Tall", OpenWay::CommandLine, 200, 2500, false},
                    // Wider than its title: the frame itself makes room for the vertical bar.
                    PlacementCase{"TallBeyondTitle", OpenWay::CommandLine, 560, 2500, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What the user typed in the save dialog and which file type was chosen.
class TypedSaveName final : public IFileDialogScript {
public:
    // Overrides Choose and not Answer, because a save needs the chosen file type as well as the
    // name. The requests are kept so the test can check how often the dialog was opened and with
    // which default extension.
    std::optional<Choice> Choose(const CMyFileDialog::Request& request) override
    {
        asked.push_back(request);
        return choice;
    }
    Choice choice;
    std::vector<CMyFileDialog::Request> asked;
};

// The format a file's first bytes name (the formats' own signatures).
std::string SignatureOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Zeroed, and the count is checked after reading, so a file that is missing or shorter than
    // four bytes gives "none" and is not matched by its first bytes.
    char head[4] = {};
    in.read(head, sizeof head);
    // Plain char may be signed, and the byte 0x89 would then read as -119 and never equal 0x89.
    // The conversion makes the comparisons independent of that.
    const auto b = [&](int i) { return static_cast<unsigned char>(head[i]); };
    if (in.gcount() < 4)
        return "none";
    if (head[0] == 'B' && head[1] == 'M')
        return "bmp";
    if (b(0) == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G')
        return "png";
    if (b(0) == 0xFF && b(1) == 0xD8 && b(2) == 0xFF)
        return "jpg";
    // Byte 1 of a PCX file is its version, which may vary, so only the leading 0x0A and the
    // encoding byte, which is 1, are compared.
    if (b(0) == 0x0A && b(2) == 1)
        return "pcx";
    return "other";
}

struct SaveAsCase {
    const char* name;
    int filter;          // 0 BMP, 1 JPEG, 2 PNG, 3 PCX
    const char* typed;
    const char* written;  // file name the dialog gives
    const char* format;   // what the bytes are
};

void PrintTo(const SaveAsCase& c, std::ostream* os) { *os << c.name; }

class ScreenSaveAsTest : public ScreenAppTest, public testing::WithParamInterface<SaveAsCase> {};

// Save As: the chosen file type names and writes the file, and both window titles follow the
// new name.
TEST_P(ScreenSaveAsTest, ChosenTypeDecidesTheFileAndTitlesFollow)
{
    const SaveAsCase c = GetParam();
    const std::string photo = m_root + "/photo.png";
    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(QFile::decodeName(photo.c_str()), "PNG"));
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({photo}));
    Pump();
    CMainFrame* frame = app->MainFrame();
    ASSERT_EQ(frame->MdiClient()->subWindowList().size(), 1);
    QMdiSubWindow* child = frame->MdiClient()->subWindowList().front();
    ASSERT_TRUE(child->windowTitle().startsWith(QStringLiteral("photo.png ")));

    TypedSaveName script;
    script.choice = {m_root + "/" + c.typed, c.filter};
    IFileDialogScript* const old = IFileDialogScript::Install(&script);
    // The question opens as a modal dialog inside Execute, which would wait there. The timer is
    // started beforehand, fires in that dialog's event loop and accepts it with its preset value.
    // The other formats ask nothing, so no timer is started for them.
    if (std::string(c.format) == "jpg")  // the compression question of a JPEG file
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->accept();
        });
    frame->Router()->Execute(ID_FILE_SAVE_AS);  // as File > Save As in the window
    Pump();
    IFileDialogScript::Install(old);

    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].defExt, "bmp");
    const std::string written = m_root + "/" + c.written;
    EXPECT_EQ(SignatureOf(written), c.format);
    // When an extension was added, the bare name must not exist as well, for example "p2" beside
    // "p2.png".
    if (std::string(c.typed) != c.written) {
        EXPECT_FALSE(std::filesystem::exists(m_root + "/" + c.typed));
    }
    const QString name = QFile::decodeName(c.written);
    // The space after the name is part of the check, so a longer name that merely begins the same
    // way does not pass.
    EXPECT_TRUE(child->windowTitle().startsWith(name + QLatin1Char(' '))) << child->windowTitle().toStdString();
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral(" - ") + name + QLatin1Char(' ')))
        << frame->windowTitle().toStdString();
    EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("photo.png")));
    app->ExitInstance();
}

// A name typed without an extension gets that of the chosen type. A known extension wins over the
// choice, so "p3.png" under BMP is written as PNG. An unknown one is kept in the name while the
// choice decides the bytes: "p3.img" under PNG holds PNG data.
const SaveAsCase kSaveAsCases[] = {
    {"PngChosen", 2, "p2", "p2.png", "png"},
    {"BmpChosen", 0, "p2", "p2.bmp", "bmp"},
    {"JpegChosen", 1, "p2", "p2.jpg", "jpg"},
    {"PcxChosen", 3, "p2", "p2.pcx", "pcx"},
    {"TypedPngUnderBmp", 0, "p3.png", "p3.png", "png"},
    {"UnknownExtensionTakesTheChosenType", 2, "p3.img", "p3.img", "png"},
    {"Japanese", 2, "\xe5\x86\x99\xe7\x9c\x9f", "\xe5\x86\x99\xe7\x9c\x9f.png", "png"},
};

INSTANTIATE_TEST_SUITE_P(Types, ScreenSaveAsTest, testing::ValuesIn(kSaveAsCases),
                         [](const testing::TestParamInfo<SaveAsCase>& info) { return std::string(info.param.name); });

}  // namespace
