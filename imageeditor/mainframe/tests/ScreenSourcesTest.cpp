// New documents from the screen, the scanner (SANE's own test backend), trim and the Easy
// Wizard's preparation, through the application's commands.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screenmain/MainFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screendoc/ScreenSources.h"
#include "screenmain/VxScreenApp.h"
#include "screenview/VxScreenView.h"
#include "screendialogs/WizardDlgs.h"

#include "imagephone/ImagePhone.h"
#include "vxdll/ImagePrep.h"

#include "ui/CommandRouter.h"
#include "ui/VxUtil.h"

#include <sane/sane.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace screencmd;
using namespace screentest;

namespace {

// Lets the application pass its administrator check under whatever account runs the tests.
class SourcesAdmin final : public IAdminCheck {
public:
    bool IsAdministrator() const override { return true; }
};

// The application with its modal phone and wizard dialogs answered at once, since nobody is there
// to close them. The rest of its behaviour is the real one.
class SourcesApp final : public CVxScreenApp {
public:
    using CVxScreenApp::CVxScreenApp;
    int finishRuns = 0;

protected:
    int RunPhoneSettingDialog(int*, char*, QWidget*) override { return 0; }
    int RunWelcomeWizard() override { return QDialog::Rejected; }
    // Counts the call and answers as if cancelled, so a test can see that the wizard got this far
    // without the dialog opening.
    int RunFinishWizard() override
    {
        ++finishRuns;
        return QDialog::Rejected;
    }
};

// Returns a prepared picture in place of the desktop and notes whether the main window was
// minimised at that moment. The application pointer is not owned and must outlive the grabber's
// use.
class FixedGrabber final : public IScreenGrabber {
public:
    explicit FixedGrabber(QImage image, CVxScreenApp* app) : m_image(std::move(image)), m_app(app) {}
    QImage Grab() override
    {
        // The state has to be recorded during the grab; afterwards the window is restored and the
        // test could no longer tell.
        minimisedWhenGrabbed = m_app->MainFrame()->isMinimized();
        return m_image;
    }
    bool minimisedWhenGrabbed = false;

private:
    QImage m_image;
    CVxScreenApp* m_app;
};

// SANE reads SANE_CONFIG_DIR once per process, so every test of this program shares one
// configuration folder (removed at exit) and rewrites its files.
class SaneConfigDir {
public:
    SaneConfigDir()
    {
        // mkdtemp() writes the final name over the X characters, so this must be a writable array.
        // If it fails, m_path stays empty.
        char pattern[] = "/tmp/vxscanXXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
        setenv("SANE_CONFIG_DIR", m_path.c_str(), 1);
        KeepTestBackendLoaded();
    }
    ~SaneConfigDir()
    {
        // The error_code overload keeps remove_all() from throwing inside a destructor, and the
        // test for an empty path skips a folder that was never created.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    // SANE's test backend can lose its reader's 64 KB buffer when a scan ends (its reader thread
    // is cancelled), and SANE unloads the backend at sane_exit, before the leak checker runs, so
    // the report named only an unknown module. Kept loaded, the report names the backend, which
    // scripts/lsan-suppressions leaves out.
    static void KeepTestBackendLoaded()
    {
        // Finds the file of the loaded SANE library through the address of one of its functions;
        // the backends lie in the "sane" folder beside it. For example, /usr/lib/libsane.so.1
        // leads to /usr/lib/sane/libsane-test.so.1. If the lookup fails, nothing is loaded and the
        // tests still run.
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&sane_init), &info) || !info.dli_fname)
            return;
        const std::filesystem::path backend =
            std::filesystem::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
        (void)dlopen(backend.c_str(), RTLD_LAZY | RTLD_NODELETE);
    }

    std::string m_path;
};

// The folder is made at the first call and removed when the program ends. That first call must
// come before SANE is initialised, because the constructor sets the environment variable.
const std::string& SaneConfigFolder()
{
    static SaneConfigDir dir;
    return dir.Path();
}

// SetUp prepares the scanner files, model and wizard flag but starts no application; a test calls
// StartApp() when its own configuration is in place.
class ScreenSourcesTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CVxUtil::SetAdminCheck(&m_admin);
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        SelectModel(13007, 0, 3);
        SetWizardDisabled(CMainFrame::kProfileName, 1);
        m_saneDir = SaneConfigFolder();
        // The folder is shared by all tests here, so both files are written again to undo what an
        // earlier test left in them.
        SaneBackends("test\n");
        TestBackend("Gray", 8, false, "Solid black");
    }
    // The dialog scripts capture local variables of the test, so they go first. The application is
    // ended while the administrator check is still in place, and the base class cleans up last.
    void TearDown() override
    {
        vxscan::CScannerSelectDlg::SetScript(nullptr);
        CTrimImageDlg::SetScript(nullptr);
        EndApp();
        CVxUtil::SetAdminCheck(nullptr);
        ScreenFolders::TearDown();
    }
    // The backends SANE loads: dll.conf in the test's own configuration folder.
    void SaneBackends(const char* lines) const { std::ofstream(m_saneDir + "/dll.conf") << lines; }
    // The test backend's settings (its test.conf): two devices, 127 dpi over 20 by 30 mm, that
    // is 100 by 150 pixels, in the mode, depth and picture given.
    void TestBackend(const char* mode, int depth, bool threePass, const char* picture) const
    {
        // Opening the stream truncates the old file, and it is closed again at the end of the
        // statement. 127 dpi is 5 pixels per millimetre (127 / 25.4), so 20 mm gives 100 pixels
        // and 30 mm gives 150.
        std::ofstream(m_saneDir + "/test.conf")
            << "number_of_devices 2\nmode " << mode << "\ndepth " << depth << "\nhand-scanner false\n"
            << "three-pass " << (threePass ? "true" : "false") << "\nthree-pass-order RGB\n"
            << "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\nresolution 127.0\n"
            << "test-picture \"" << picture << "\"\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
            << "tl_x 0.0\ntl_y 0.0\nbr_x 20.0\nbr_y 30.0\n";
    }
    // Starts the application for the given model. A second call in one test needs EndApp() first:
    // the assignment would otherwise build the new application while the old one still exists.
    SourcesApp& StartApp(int model = 13007)
    {
        SelectModel(model, 0, 3);
        m_app = std::make_unique<SourcesApp>(m_root + "/run", ProgramFolder());
        // EXPECT and not ASSERT, because the fatal form can only be used in functions returning
        // void.
        EXPECT_TRUE(m_app->InitInstance({}));
        Pump();
        return *m_app;
    }
    // Closes the program without the save questions of the new documents.
    void EndApp()
    {
        for (CScreenDocument* doc : CScreenDocument::AllDocuments())
            doc->SetModifiedFlag(false);
        // Safe to call twice: a test may have ended the application itself before TearDown does so
        // again.
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
    }
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Takes the last entry as the newest document and gives null if there is none.
    CScreenDocument* LastDocument() const
    {
        const auto& docs = CScreenDocument::AllDocuments();
        return docs.empty() ? nullptr : docs.back();
    }

    SourcesAdmin m_admin;
    std::string m_saneDir;
    std::unique_ptr<SourcesApp> m_app;
};

TEST_F(ScreenSourcesTest, CaptureWaitsMinimisedAndComesBackMaximised)
{
    SourcesApp& app = StartApp();
    app.MainFrame()->showMaximized();
    // Width and height differ, and so do the three parts of the marked pixel's colour, so swapped
    // axes or swapped red and blue would be noticed.
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(qRgb(0, 0, 200));
    shot.setPixel(5, 7, qRgb(250, 10, 20));
    auto grabber = std::make_unique<FixedGrabber>(shot, &app);
    // The grabber moves into the application next; this plain pointer is for reading its flag
    // later and stays valid while the application holds it.
    FixedGrabber* seen = grabber.get();
    app.SetScreenGrabber(std::move(grabber));
    std::vector<int> waits;
    // Records the requested delay instead of waiting, which keeps the test fast and lets it check
    // that there was one wait of 1000 ms.
    app.SetCaptureWait([&](int ms) { waits.push_back(ms); });
    app.Router()->Execute(ID_CAPTURE_SCREEN);
    EXPECT_EQ(waits, std::vector<int>{1000});
    EXPECT_TRUE(seen->minimisedWhenGrabbed);
    EXPECT_TRUE(app.MainFrame()->isMaximized());
    ASSERT_EQ(app.DocTemplate()->DocumentCount(), 1u);
    const CScreenDocument* doc = LastDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetLead().GetBitmapWidth(), 40);
    EXPECT_EQ(doc->GetLead().GetBitmapHeight(), 30);
    EXPECT_EQ(doc->GetLead().GetPixel(5, 7), RGB(250, 10, 20));
    // The neighbour of the marked pixel must still have the background colour, so a picture that
    // was shifted or smoothed fails.
    EXPECT_EQ(doc->GetLead().GetPixel(6, 7), RGB(0, 0, 200));
    EXPECT_EQ(doc->GetLoopCount(), 16);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ScreenSourcesTest, EmptyGrabEndsTheCapture)
{
    SourcesApp& app = StartApp();
    app.MainFrame()->showNormal();
    // A null image stands for a grab that failed. The command must then open no document, show no
    // message and still bring the window back.
    app.SetScreenGrabber(std::make_unique<FixedGrabber>(QImage(), &app));
    app.SetCaptureWait([](int) {});
    app.Router()->Execute(ID_CAPTURE_SCREEN);
    EXPECT_EQ(app.DocTemplate()->DocumentCount(), 0u);
    EXPECT_FALSE(app.MainFrame()->isMinimized());
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// The desktop grabber on a real X server: the test runs itself again under xvfb-run on xcb,
// where a window of a known colour must appear in the new document at its place.
TEST_F(ScreenSourcesTest, DesktopCaptureUnderXvfb)
{
    // The variable tells the two runs apart: without it this process starts itself again and
    // judges the child's result; with it the process is the child and does the capture.
    if (!getenv("VX_XVFB_CAPTURE")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VX_XVFB_CAPTURE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The child runs exactly this case, whichever shard of the program this run is.
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The display number lies between 100 and 20099 and depends on the process ID, so parallel
        // runs seldom pick the same one; -a looks for a free one if they do. The screen of 640 by
        // 480 is the size expected of the document below.
        child.start(QStringLiteral("xvfb-run"),
                    {QStringLiteral("-a"), QStringLiteral("-n"), QString::number(100 + getpid() % 20000), QStringLiteral("-s"), QStringLiteral("-screen 0 640x480x24"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=ScreenSourcesTest.DesktopCaptureUnderXvfb")});
        ASSERT_TRUE(child.waitForStarted(10000)) << "xvfb-run is missing (scripts/setup installs xvfb and xauth)";
        ASSERT_TRUE(child.waitForFinished(120000));
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output;
        // Exit code 0 is not enough, since a filter that matches no test also ends with 0. The
        // text proves that one test really ran and passed.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SourcesApp& app = StartApp();
    app.MainFrame()->setGeometry(0, 0, 300, 200);
    app.MainFrame()->showMaximized();
    // Bypassing the window manager keeps the marker without a border and at the place given, so
    // its colour can be looked up at fixed coordinates.
    QWidget marker(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    marker.setAutoFillBackground(true);
    QPalette pal = marker.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    marker.setPalette(pal);
    marker.setGeometry(400, 300, 60, 40);
    marker.show();
    // The grab reads what is on the screen, so the marker must have been exposed before the
    // command runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker));
    // qWait() keeps handling events while it waits, so the minimising and repainting can reach the
    // X server; a plain sleep would block them.
    app.SetCaptureWait([](int) { QTest::qWait(300); });
    app.Router()->Execute(ID_CAPTURE_SCREEN);
    EXPECT_TRUE(app.MainFrame()->isMaximized());
    ASSERT_EQ(app.DocTemplate()->DocumentCount(), 1u);
    const CScreenDocument* doc = LastDocument();
    EXPECT_EQ(doc->GetLead().GetBitmapWidth(), 640);
    EXPECT_EQ(doc->GetLead().GetBitmapHeight(), 480);
    // The marker covers x from 400 to 459 and y from 300 to 339, so (430, 320) is at its middle.
    EXPECT_EQ(doc->GetLead().GetPixel(430, 320), RGB(10, 200, 30));
}

// Each of the test backend's frame layouts becomes a 24-bit page of the configured size.
TEST_F(ScreenSourcesTest, ScannerPageBecomesADocumentOfItsSize)
{
    // The rows cover grey, colour, three-pass colour and line art at different depths. Black and
    // white are both used for line art, as an inverted bit would turn one into the other.
    struct Row {
        const char* mode;
        int depth;
        bool threePass;
        const char* picture;
        COLORREF colour;
    } rows[] = {
        {"Gray", 8, false, "Solid black", RGB(0, 0, 0)},
        {"Gray", 16, false, "Solid white", RGB(255, 255, 255)},
        {"Color", 8, false, "Solid white", RGB(255, 255, 255)},
        {"Color", 16, false, "Solid black", RGB(0, 0, 0)},
        {"Color", 8, true, "Solid white", RGB(255, 255, 255)},  // red, green and blue frames
        {"Gray", 1, false, "Solid black", RGB(0, 0, 0)},  // line art: a set bit is black
        {"Gray", 1, false, "Solid white", RGB(255, 255, 255)},
    };
    SourcesApp& app = StartApp();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.depth << (r.threePass ? " three-pass " : " ") << r.picture);
        // The application keeps running while test.conf changes, so a row's settings take effect
        // only if SANE is started anew for the scan.
        TestBackend(r.mode, r.depth, r.threePass, r.picture);
        // The documents of earlier rows stay open, so the count is compared with the value before
        // this scan.
        const size_t before = app.DocTemplate()->DocumentCount();
        app.Router()->Execute(ID_READ_TWAIN);
        EXPECT_TRUE(m_boxes->Texts().empty());
        ASSERT_EQ(app.DocTemplate()->DocumentCount(), before + 1);
        const CScreenDocument* doc = LastDocument();
        EXPECT_EQ(doc->GetLead().GetBitmapWidth(), 100);
        EXPECT_EQ(doc->GetLead().GetBitmapHeight(), 150);
        EXPECT_EQ(doc->GetBitsPixel(), 24);
        EXPECT_EQ(doc->GetLead().GetPixel(0, 0), r.colour);
        // The last pixel of the last row: a lost block at the end of the data or a wrong row
        // length shows here rather than at (0, 0).
        EXPECT_EQ(doc->GetLead().GetPixel(99, 149), r.colour);
        EXPECT_TRUE(doc->IsModified());
    }
}

TEST_F(ScreenSourcesTest, NoScannerDevice)
{
    // With no backend listed in dll.conf, SANE has no devices to report.
    SaneBackends("");
    SourcesApp& app = StartApp();
    app.Router()->Execute(ID_READ_TWAIN);
    app.Router()->Execute(ID_TWAIN_SETTING);
    EXPECT_EQ(app.DocTemplate()->DocumentCount(), 0u);
    // The order follows the two commands: the scan's message first, then the one for the settings.
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Unable to find TWAIN device.  Please check the connection.",
                                                          "TWAIN device cannot be set up.  Please check the connection."}));
}

TEST_F(ScreenSourcesTest, ScannerSelectionIsKeptAndCancelIsSilent)
{
    SourcesApp& app = StartApp();
    QStringList shown;
    // The script runs in place of the modal loop with the real dialog; returning true means OK and
    // false means Cancel.
    vxscan::CScannerSelectDlg::SetScript([&](vxscan::CScannerSelectDlg& dlg) {
        for (int i = 0; i < dlg.List()->count(); ++i)
            shown << dlg.List()->item(i)->text();
        dlg.Select(1);
        return true;
    });
    app.Router()->Execute(ID_TWAIN_SETTING);
    // Fatal on a mismatch, because the next line reads the second entry.
    ASSERT_EQ(shown.size(), 2);  // the backend's two devices by default
    EXPECT_TRUE(shown[1].contains(QStringLiteral("test:1")));
    EXPECT_EQ(vxscan::ChosenDevice(), "test:1");
    // Cancel: nothing shown, the choice stays; the dialog starts on the kept device.
    int startRow = -1;
    vxscan::CScannerSelectDlg::SetScript([&](vxscan::CScannerSelectDlg& dlg) {
        startRow = dlg.Selected();
        // Selects another row before cancelling, so that a choice taken over in spite of Cancel
        // would change the device from test:1 to test:0.
        dlg.Select(0);
        return false;
    });
    app.Router()->Execute(ID_TWAIN_SETTING);
    EXPECT_EQ(startRow, 1);
    EXPECT_EQ(vxscan::ChosenDevice(), "test:1");
    EXPECT_TRUE(m_boxes->Texts().empty());
    // A kept device that is gone: the first one scans.
    vxscan::SetChosenDevice("test:9");
    CLeadBitmap page;
    // The backend offers test:0 and test:1, so test:9 cannot be opened. The scan must fall back
    // instead of reporting an error, and a width of 100 shows that a real page arrived.
    EXPECT_EQ(vxscan::AcquirePage(&page), vxscan::kScanOk);
    EXPECT_EQ(page.Width(), 100);
}

TEST_F(ScreenSourcesTest, TrimMakesADocumentOfTheDisplaySize)
{
    SourcesApp& app = StartApp();
    CImagePhoneInfo* info = app.Phone()->GetCurImageInfo();
    // The phone's data is changed in place, giving a display small enough to check by single
    // pixels. Maximum and display size are kept equal.
    info->DispWidth = info->MaxWidth = 48;
    info->DispHeight = info->MaxHeight = 32;
    CScreenDocument* doc = app.OnFileNew();
    ASSERT_NE(doc, nullptr);
    // Left half red, right half blue, 96 x 32.
    CLeadBitmap bmp(96, 32, 24, RGB(0, 0, 255));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            bmp.SetPixel(x, y, RGB(255, 0, 0));
    ASSERT_EQ(doc->GetLead().SetBitmap(&bmp), 0);
    // The bitmap has 24 bits while the document is set to 8, so the check at the end can tell
    // which of the two depths the new document took.
    doc->SetBitsPixel(8);
    struct Row {
        bool ok;
        int x;
        COLORREF colour;
    } rows[] = {{true, 0, RGB(255, 0, 0)}, {true, 48, RGB(0, 0, 255)}, {false, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        const size_t before = app.DocTemplate()->DocumentCount();
        CTrimImageDlg::SetScript([&](CTrimImageDlg& dlg) {
            dlg.SetCrop(QRect(r.x, 0, 48, 32));
            return r.ok;
        });
        ASSERT_FALSE(doc->Views().empty());
        // The command goes to the source document's own view. After the first row the active view
        // may belong to the trimmed document, which would be the wrong image to cut.
        doc->Views().front()->Router()->Execute(ID_TRIM);
        Pump();
        ASSERT_EQ(app.DocTemplate()->DocumentCount(), before + (r.ok ? 1 : 0));
        if (!r.ok)
            continue;
        const CScreenDocument* trimmed = LastDocument();
        EXPECT_EQ(trimmed->GetLead().GetBitmapWidth(), 48);
        EXPECT_EQ(trimmed->GetLead().GetBitmapHeight(), 32);
        // The crop has exactly the display's size of 48 by 32, and (24, 16) is its centre, away
        // from the edge between the two colours.
        EXPECT_EQ(trimmed->GetLead().GetPixel(24, 16), r.colour);
        EXPECT_EQ(trimmed->GetBitsPixel(), 8);  // the trimmed document's depth
    }
}

TEST_F(ScreenSourcesTest, EasyWizardFitsTheImageToThePhone)
{
    struct Row {
        int model;
        // Whether the model brings up the file size message; the third row expects no message at
        // all.
        bool notice;  // 61466 for the 16 KB phones
    } rows[] = {{18100, true}, {18101, true}, {13007, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        SourcesApp& app = StartApp(r.model);
        CImagePhoneInfo* info = app.Phone()->GetCurImageInfo();
        // The same limits are given to all three models, so the expected document is the same and
        // only the message differs.
        info->DispWidth = info->MaxWidth = 64;
        info->DispHeight = info->MaxHeight = 48;
        info->BitsPixelDisplay = info->BitsPixelImage = 8;
        info->NumPalEntries = 0;
        CScreenDocument* doc = app.OnFileNew();
        ASSERT_NE(doc, nullptr);
        app.OnEasyWizard();
        Pump();
        const auto texts = m_boxes->Texts();
        ASSERT_EQ(texts.size(), r.notice ? 1u : 0u);
        if (r.notice) {
            // rfind() with position 0 can match only at the start, so this compares the beginning
            // of the message and leaves the rest open. The limit is 16 * 1024 = 16384.
            EXPECT_EQ(texts[0].rfind("The maximum image file size that your phone will accept is 16384 bytes (16KB).", 0), 0u);
        }
        EXPECT_EQ(app.CurrentImageName(), "New Data");
        EXPECT_EQ(app.finishRuns, 1);
        // The blank document and the fitted one. The fitted document stays open although the
        // finishing wizard was answered with Rejected.
        ASSERT_EQ(app.DocTemplate()->DocumentCount(), 2u);
        const CScreenDocument* fitted = LastDocument();
        EXPECT_EQ(fitted->GetLead().GetBitmapWidth(), 64);
        EXPECT_EQ(fitted->GetLead().GetBitmapHeight(), 48);
        // An upper limit and not an exact value: the image may end up with fewer bits than the
        // phone's 8.
        EXPECT_LE(fitted->GetBitsPixel(), 8);
        EndApp();
        // Starts the next row with an empty list of messages, which the row without a notice
        // needs. The old script is destroyed first, so two never exist at once.
        m_boxes.reset();
        m_boxes = std::make_unique<CMessageBoxScript>();
    }
}

}  // namespace
