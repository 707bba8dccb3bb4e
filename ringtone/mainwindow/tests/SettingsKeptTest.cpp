// What the user set survives a killed program, and a huge file picked in Open is refused at once:
// both seen from outside, in a child process that runs one case of this program again.
#include "MainWindowFixture.h"

#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "inet/VxInet.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/RingtoneSending.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/ScoreView.h"
#include "ui/ControlId.h"
#include "ui/SettingsSave.h"
#include "vxtest/ChildRun.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace mwtest {
namespace {

using vxtest::Env;
using vxtest::Mark;

// A sparse file of size bytes.
bool MakeSparse(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
    if (fd >= 0)
        ::close(fd);
    return made;
}

class RingtoneProbe : public MainWindowTest {};

// Run by the tests below: the settings a user takes, then waiting to be ended.
TEST_F(RingtoneProbe, TakesSettingsUntilEnded)
{
    const std::string config = Env("VX_PROBE_CONFIG"), marks = Env("VX_PROBE_MARKS");
    if (config.empty())
        GTEST_SKIP() << "run by RingtoneSettingsKept";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    VxQuitOnSignals();
    VxiSetSettingsDialog([](VxiServerKind, VxiServerSettings&, QWidget*) { return false; });
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    dlg->show();
    ProcessEvents();
    // Each option away from its default, as a user turns it.
    const bool scroll = dlg->Editor().IsScrollOnPlay(), repeat = dlg->Editor().IsRepeat();
    const bool chords = dlg->ScoreView()->IsShowChordNames();
    dlg->ExecuteCommand(rtcmd::ID_SCROLL_ON_PLAY);
    dlg->ExecuteCommand(rtcmd::ID_REPEAT);
    dlg->ExecuteCommand(rtcmd::ID_SHOW_CHORDS);
    Mark(marks, std::string("defaults ") + (scroll ? "1" : "0") + (repeat ? "1" : "0") + (chords ? "1" : "0"));
    {
        CProfile profile(CRingtoneComposerDlg::kProfileName);
        CTargetPhoneDlg target({"a melody"}, profile, dlg.get());
        FindControl<QLineEdit>(&target, CTargetPhoneDlg::IDC_NUMBER)->setText("09012345678");
        FindControl<QComboBox>(&target, CTargetPhoneDlg::IDC_CARRIER)->setCurrentIndex(1);
        QTimer::singleShot(0, &target, [&target] { static_cast<QDialog&>(target).accept(); });
        target.DoModal();
        // The dialog object stays (its end would write the number too) while the program waits.
        Mark(marks, "done");
        QApplication::exec();
    }
}

// Each setting taken in the child is found by a window started again from the same profile,
// whether the child was killed (nothing of it runs) or ended by SIGTERM.
class RingtoneSettingsKept : public MainWindowTest, public testing::WithParamInterface<int> {};

TEST_P(RingtoneSettingsKept, AfterTheProgramIsEnded)
{
    const int signal = GetParam();
    const std::string config = Path("probe-config"), marks = Path("marks");
    ASSERT_TRUE(vxfs::MakeDirectories(config));
    const vxtest::EndedChild child =
        vxtest::EndAfterDone("RingtoneProbe.TakesSettingsUntilEnded", {"VX_PROBE_CONFIG=" + config}, marks, signal);
    ASSERT_TRUE(child.marked) << "the child did not take every setting";
    EXPECT_TRUE(vxtest::EndedAsSignalAsks(child.status, signal)) << child.status;

    std::ifstream in(marks);
    std::string word, defaults;
    in >> word >> defaults;
    ASSERT_EQ(defaults.size(), 3u);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    EXPECT_EQ(dlg->Editor().IsScrollOnPlay(), defaults[0] == '0');
    EXPECT_EQ(dlg->Editor().IsRepeat(), defaults[1] == '0');
    EXPECT_EQ(dlg->ScoreView()->IsShowChordNames(), defaults[2] == '0');
    CProfile profile(CRingtoneComposerDlg::kProfileName);
    CTargetPhoneDlg target({"x"}, profile);
    EXPECT_EQ(FindControl<QLineEdit>(&target, CTargetPhoneDlg::IDC_NUMBER)->text(), "09012345678");
    EXPECT_EQ(FindControl<QComboBox>(&target, CTargetPhoneDlg::IDC_CARRIER)->currentIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, RingtoneSettingsKept, testing::Values(SIGKILL, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGKILL ? "Kill" : "Term"); });

// Run by the test below: Open on the file named, then the messages it showed, one a line.
TEST_F(RingtoneProbe, OpensAFile)
{
    const std::string file = Env("VX_PROBE_FILE"), marks = Env("VX_PROBE_MARKS");
    if (file.empty())
        GTEST_SKIP() << "run by RingtoneHugeFiles";
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(file);
    dlg->ExecuteCommand(57601);
    for (const auto& asked : m_boxes.asked()) {
        std::string text = asked.text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        Mark(marks, text);
    }
    Mark(marks, "loaded " + std::to_string(dlg->Editor().Song().GetSize()));
}

// A 4 GB file of every type Open lists is refused at once, naming its size, with the program's
// memory staying under 100 MB; the song open before stays.
class RingtoneHugeFiles : public MainWindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(RingtoneHugeFiles, AreRefusedNamingTheSize)
{
    const std::string file = Path(std::string("huge.") + GetParam()), marks = Path("marks");
    ASSERT_TRUE(MakeSparse(file, off_t(4) << 30));
    const vxtest::ChildResult run =
        vxtest::RunSelf("RingtoneProbe.OpensAFile", {"VX_PROBE_FILE=" + file, "VX_PROBE_MARKS=" + marks});
    ::unlink(file.c_str());
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    std::ifstream in(marks);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << "one message, then what was loaded";
    EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("4 GB (4294967296 bytes)"), std::string::npos) << lines[0];
    if (vxtest::kPeakMemoryMeasured) {
        EXPECT_LT(run.peakKiB, 100 * 1024) << "peak memory";
    }
    std::printf("[ SIZE     ] %s: %.2f s, peak %ld KiB\n", GetParam(), run.seconds, run.peakKiB);
}

INSTANTIATE_TEST_SUITE_P(Types, RingtoneHugeFiles,
                         testing::Values("vxm", "txt", "imy", "emy", "kws", "vrt", "mid", "mmf"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace mwtest
