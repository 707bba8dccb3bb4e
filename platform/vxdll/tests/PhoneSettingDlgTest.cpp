// The settings dialog writes the shared settings; another process reads them.
#include "../../vxext/tests/PhoneTestSupport.h"

#include "vxdll/PhoneSettingDlg.h"

#include "vxdll/ImagePrep.h"
#include "vxdll/PasswordDialogs.h"

#include "imaging/LeadBitmap.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/WholeTitles.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QSpinBox>

#include <functional>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program; it is handed to the child below.
extern char** environ;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "vxdll_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

// Runs fill on the dialog once it is up, then presses OK or Cancel.
void Answer(bool ok, std::function<void(QDialog*)> fill) {
    // Call Answer before the blocking dialog call. The lambda copies ok and fill because Answer
    // has returned by the time it runs.
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        fill(dlg);
        // Reached even if an ASSERT inside Choose fails, as that returns only from Choose; the
        // dialog therefore closes and the test does not hang.
        ok ? dlg->accept() : dlg->reject();
    });
}

void Choose(QDialog* dlg, int id, int data) {
    auto* combo = FindControl<QComboBox>(dlg, id);
    ASSERT_NE(combo, nullptr);
    // The entry is found by its data, not its position. Data that is not in the list gives -1,
    // which clears the selection.
    combo->setCurrentIndex(combo->findData(data));
}

class PhoneSettingDlg : public PhoneFolders {};

// Run by the test below in a second process: prints what the shared settings hold.
TEST(PhoneSettingProbe, ReadSharedSettings) {
    const char* out = std::getenv("VX_COMMSET_PROBE_OUT");
    // In an ordinary run the variable is unset and the probe is skipped.
    if (!out)
        GTEST_SKIP() << "run by PhoneSettingDlg.SecondProcessReadsWhatOkWrote";
    CCommSet set;
    // The temporary stream is flushed and closed at the end of the statement. The parent reads the
    // three values in this same order.
    std::ofstream(out) << set.GetPHONEID() << ' ' << set.GetDeviceType() << ' ' << set.GetCOMPort();
}

TEST_F(PhoneSettingDlg, SecondProcessReadsWhatOkWrote) {
    App();
    int device = 0;
    Answer(true, [](QDialog* dlg) {
        Choose(dlg, IDC_PHONE_SETTING_MODEL, 15066);
        Choose(dlg, IDC_PHONE_SETTING_DEVICE, CE_DEVICE_IRDA);
        FindControl<QSpinBox>(dlg, IDC_PHONE_SETTING_COMPORT)->setValue(3);
    });
    char buffer[254] = {};
    ASSERT_EQ(VxuPhoneSettingDialogEx(5, &device, buffer, nullptr, 0), 1);
    EXPECT_EQ(device, CE_DEVICE_IRDA);

    const std::string out = m_root + "/probe.txt";
    // Set before the spawn, as the child receives the environment as it stands then, and removed
    // afterwards so that this process does not act as a probe itself.
    setenv("VX_COMMSET_PROBE_OUT", out.c_str(), 1);
    // The child runs exactly the probe, whichever shard of the program this run is.
    unsetenv("GTEST_TOTAL_SHARDS");
    // Inherited shard settings could assign the probe to another shard; the child would then run
    // nothing and still exit with 0.
    unsetenv("GTEST_SHARD_INDEX");
    // Starts this same test program again, found through Linux's link to the running executable.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=PhoneSettingProbe.ReadSharedSettings";
    // argv needs writable char pointers and a closing null; both strings stay alive until the
    // spawn has returned.
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    unsetenv("VX_COMMSET_PROBE_OUT");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Waiting for a normal exit also guarantees that the output file is complete before it is
    // read.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(out);
    // The starting values differ from the expected 15066 and 3, so a missing or empty file cannot
    // pass.
    int id = 0, dev = -1, port = 0;
    in >> id >> dev >> port;
    EXPECT_EQ(id, 15066);
    EXPECT_EQ(dev, CE_DEVICE_IRDA);
    EXPECT_EQ(port, 3);
}

TEST_F(PhoneSettingDlg, CancelChangesNothing) {
    App();
    int device = CE_DEVICE_CABLE;
    // The model is changed before Cancel, so a dialog that stored choices as they were made would
    // be caught.
    Answer(false, [](QDialog* dlg) { Choose(dlg, IDC_PHONE_SETTING_MODEL, 15066); });
    EXPECT_EQ(VxuPhoneSettingDialogEx(7, &device, nullptr, nullptr, 0), 0);
    EXPECT_EQ(device, CE_DEVICE_CABLE);
    // Asks a new CCommSet, so the check is on the shared settings and not on an object the dialog
    // used.
    EXPECT_EQ(CCommSet().GetPHONEID(), kModel);
}

// The function library's dialogs, shown by every program, show their whole title under a
// window manager: each is opened as a program opens it, measured once up, and cancelled.
struct LibraryDialogRow {
    const char* name;
    std::function<void()> open;  // runs the dialog modally
};

void PrintTo(const LibraryDialogRow& r, std::ostream* os) { *os << r.name; }

const LibraryDialogRow kLibraryDialogs[] = {
    {"CommunicationSetting", [] {
         int device = 0;
         VxuPhoneSettingDialogEx(5, &device, nullptr, nullptr, 0);
     }},
    {"PasswordToUnlock", [] { (void)VxuGetPasswordToUnlock(); }},
    {"PasswordToLock", [] { (void)VxuGetPasswordToLock(""); }},
    {"TrimImage", [] {
         const CLeadBitmap image(40, 30, 24, RGB(1, 2, 3));
         CTrimImageDlg dlg(image, 20, 15);
         dlg.exec();
     }},
};

// PhoneFolders is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class LibraryDialogTitles : public PhoneFolders, public testing::WithParamInterface<LibraryDialogRow> {};

TEST_P(LibraryDialogTitles, ShowTheirWholeTitle)
{
    App();
    // Checked before the timer is queued, so a failure here leaves no callback pointing at seen.
    ASSERT_TRUE(VxKeepTitlesWhole());
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_FALSE(dlg->windowTitle().isEmpty());
        EXPECT_GE(dlg->width(), VxTitleMinimumWidth(*dlg)) << dlg->windowTitle().toStdString();
        dlg->reject();
    });
    GetParam().open();
    // Fails if open() returned without showing a modal dialog, in which case the width was not
    // measured.
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LibraryDialogTitles, testing::ValuesIn(kLibraryDialogs),
                         [](const testing::TestParamInfo<LibraryDialogRow>& info) { return std::string(info.param.name); });

} // namespace
