// The nuisance-mail notice, the guide page against a local fixture server, and the command.
#include "mailtools/NuisanceMail.h"
#include "mailtools/SpecCharPicker.h"

#include "core/Profile.h"
#include "ui/ControlId.h"
#include "vxtest/DataDir.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The fixture server on Python's http.server; the test fails when Python is missing.
class GuideServer {
public:
    // The server's first output line is taken as its port. If the start or that line does not come
    // in time the port stays 0, which the caller has to check before using Url().
    explicit GuideServer(const std::string& log)
    {
        m_proc.start("/usr/bin/python3", {QString::fromUtf8(vxtest::DataDir()) + "/guide_server.py",
                                          QString::fromStdString(log)});
        if (m_proc.waitForStarted(5000) && m_proc.waitForReadyRead(10000))
            m_port = m_proc.readLine().trimmed().toInt();
    }
    ~GuideServer()
    {
        m_proc.kill();
        // Waits for the end of the killed process, so that the QProcess is not destroyed while it
        // is still running.
        m_proc.waitForFinished(5000);
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    QProcess m_proc;
    int m_port = 0;
};

// Runs the event loop while it waits, since page loads and timers in this thread would otherwise
// stand still. The condition is tested once more at the end, so one that comes true in the last
// pass still counts.
template <class Pred>
bool WaitFor(Pred pred, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

class NuisanceMailTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("vxnuisance" + std::to_string(::getpid()));
        fs::create_directories(m_root);
        m_log = (m_root / "requests.log").string();
        m_profile = std::make_unique<CProfile>(CProfile::AtPath((m_root / "mail.ini").string()));
    }
    void TearDown() override
    {
        // The hooks hold lambdas with references to a test's locals, so they are cleared before
        // the next test.
        mailtools::SetDialogRunner(nullptr);
        mailtools::SetGuideUrlOpener(nullptr);
        fs::remove_all(m_root);
    }
    // Counts the lines of the request log, which is how a test sees that the page was fetched. A
    // log that does not exist yet gives 0.
    int Requests()
    {
        std::ifstream in(m_log);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }

    fs::path m_root;
    std::string m_log;
    std::unique_ptr<CProfile> m_profile;
};

TEST_F(NuisanceMailTest, StatusReadsWhileLoadingAndLinksOpenOnlyWebAddresses)
{
    GuideServer server(m_log);
    ASSERT_GT(server.Port(), 0) << "/usr/bin/python3 must run the fixture server";
    CNuisanceMailPageDlg dlg(server.Url("/slow"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("How to Handle Nuisance E-mail "));
    EXPECT_EQ(dlg.GetTimerId(), CNuisanceMailPageDlg::kStatusTimer);
    dlg.show();
    // The log shows that the request has reached the server, so the status checks that follow fall
    // within the loading time.
    ASSERT_TRUE(WaitFor([&] { return Requests() >= 1; }));
    QApplication::processEvents();
    // A condition that stays false makes this a plain wait of 400 ms with events running. The page
    // has to take longer than that for the busy check to hold.
    WaitFor([] { return false; }, 400);  // past one timer period
    EXPECT_TRUE(dlg.IsBusy());
    EXPECT_EQ(dlg.GetStatusText(), QStringLiteral("Reading..."));
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsBusy(); }));
    EXPECT_EQ(dlg.GetStatusText(), QString());
    EXPECT_TRUE(dlg.Browser()->toPlainText().contains("Nuisance mail guide"));

    // A resize fetches the page again.
    const int before = Requests();
    // The count was taken before the resize, so a higher one can come only from a new fetch.
    dlg.resize(dlg.width() + 40, dlg.height() + 30);
    ASSERT_TRUE(WaitFor([&] { return Requests() > before; }));
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsBusy(); }));
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        dlg.resize(560, 420);
        WaitFor([&] { return !dlg.IsBusy(); });
        dlg.grab().toImage().save(QString::fromUtf8(vxtest::DataDir()) + "/data/nuisancepage.png");
    }

    std::vector<std::string> opened;
    // Collects the addresses instead of opening a browser. The relative link is resolved against
    // the page's address, while the file and javascript links must not arrive here.
    mailtools::SetGuideUrlOpener([&](const QUrl& u) { opened.push_back(u.toString().toStdString()); });
    for (const char* link : {"/next.html", "file:///etc/hostname", "javascript:alert(1)", "https://other.example/x"})
        Q_EMIT dlg.Browser()->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(opened, (std::vector<std::string>{server.Url("/next.html"), "https://other.example/x"}));
    // Closing the dialog stops the status timer, and its id goes back to 0.
    dlg.reject();
    EXPECT_EQ(dlg.GetTimerId(), 0);
}

TEST_F(NuisanceMailTest, PageFetchesOnlyWebAddresses)
{
    // Another scheme, an empty address and a web address without a host: none may start a fetch,
    // so the dialog is idle right after it is built.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "", "http:///nohost"}) {
        CNuisanceMailPageDlg dlg(url);
        EXPECT_FALSE(dlg.IsBusy()) << url;
        EXPECT_TRUE(dlg.Browser()->toPlainText().isEmpty()) << url;
    }
}

TEST_F(NuisanceMailTest, CommandSequence)
{
    struct Case {
        const char* what;
        int noMore;            // profile value before
        int noticeAnswer;      // -1: notice must not show
        bool tick;
        int pageAnswer;        // -1: page must not show
        int noMoreAfter;
        bool changeNotice;
    };
    // A tick counts only together with OK: in the first row the notice is ticked and cancelled,
    // and NoMore stays 0. The callback follows from accepting the page, whether the notice was
    // shown or skipped.
    const Case cases[] = {
        {"notice cancelled", 0, QDialog::Rejected, true, -1, 0, false},
        {"notice OK, page cancelled", 0, QDialog::Accepted, false, QDialog::Rejected, 0, false},
        {"ticked, page Change Notice", 0, QDialog::Accepted, true, QDialog::Accepted, 1, true},
        {"NoMore skips the notice", 1, -1, false, QDialog::Accepted, 1, true},
    };
    for (const Case& c : cases) {
        // Set for each case, because the third one leaves a 1 behind.
        m_profile->WriteProfileInt("ConfirmTroubleMail", "NoMore", c.noMore);
        std::vector<QString> shown;
        mailtools::SetDialogRunner([&](QDialog& dlg) {
            shown.push_back(dlg.windowTitle());
            // The two dialogs come through the same runner and are told apart by type. Anything
            // that is not the notice must be the page.
            if (auto* notice = dynamic_cast<CNuisanceMailNoticeDlg*>(&dlg)) {
                EXPECT_NE(c.noticeAnswer, -1) << c.what;
                FindControl<QCheckBox>(notice, CNuisanceMailNoticeDlg::IDC_DO_NOT_SHOW)->setChecked(c.tick);
                FindControl<QPushButton>(notice, c.noticeAnswer == QDialog::Accepted ? 1 : 2)->click();
                return notice->result();
            }
            EXPECT_NE(dynamic_cast<CNuisanceMailPageDlg*>(&dlg), nullptr);
            EXPECT_NE(c.pageAnswer, -1) << c.what;
            // Clicked at once, so the sequence does not wait for the page to load.
            FindControl<QPushButton>(&dlg, c.pageAnswer == QDialog::Accepted ? 1 : 2)->click();
            return dlg.result();
        });
        bool changed = false;
        mailtools::RunNuisanceMailCommand(nullptr, *m_profile, "http://127.0.0.1:9/", [&] { changed = true; });
        EXPECT_EQ(m_profile->GetProfileInt("ConfirmTroubleMail", "NoMore", -1), c.noMoreAfter) << c.what;
        EXPECT_EQ(changed, c.changeNotice) << c.what;
        // Each comparison adds 1 for a dialog that should appear: a cancelled notice gives 1, and
        // an accepted one followed by the page gives 2.
        EXPECT_EQ(shown.size(), size_t((c.noticeAnswer != -1) + (c.pageAnswer != -1))) << c.what;
    }
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        CNuisanceMailNoticeDlg notice;
        notice.show();
        QApplication::processEvents();
        notice.grab().toImage().save(QString::fromUtf8(vxtest::DataDir()) + "/data/nuisancenotice.png");
    }
}

} // namespace
