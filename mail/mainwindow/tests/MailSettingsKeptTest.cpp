// What the user set survives a killed program, and a huge file picked in an Open dialog is
// refused at once: both seen from outside, in a child process that runs one case again.
#include "MailMainFixture.h"

#include "core/IniFile.h"
#include "mailwindow/MailFilterDlgs.h"
#include "mailwindow/MailImportExport.h"
#include "mailwindow/MailListFont.h"
#include "ui/SettingsSave.h"
#include "vxtest/ChildRun.h"

#include <QtWidgets/QFontDialog>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

using namespace mailmaintest;

namespace {

using vxtest::Env;
using vxtest::Mark;

using MailProbe = MailMainTest;

// Run by the tests below: the settings a user takes, then waiting to be ended.
TEST_F(MailProbe, TakesSettingsUntilEnded)
{
    const std::string config = Env("VX_PROBE_CONFIG"), marks = Env("VX_PROBE_MARKS");
    if (config.empty())
        GTEST_SKIP() << "run by MailSettingsKept";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    VxQuitOnSignals();
    CMailMainDlg& dlg = Open();
    m_onDialog = [](QDialog& d) {
        if (auto* font = qobject_cast<QFontDialog*>(&d)) {
            font->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 14));
            font->accept();
        }
        else if (auto* format = dynamic_cast<CDateTimeFormatDlg*>(&d))
            format->m_nFormat = 0;
        return int(QDialog::Accepted);
    };
    dlg.Inbox()->SetSortKey(3);  // as a click on the header
    dlg.ExecuteCommand(CMailMainDlg::ID_FONT);
    dlg.ExecuteCommand(CMailMainDlg::ID_DATE_FORMAT);
    dlg.ExecuteCommand(CMailMainDlg::ID_CONFIRM_DELETE);
    Mark(marks, "done");
    QApplication::exec();
}

// Each setting taken in the child is found by a window started again from the same profile,
// whether the child was killed (nothing of it runs) or ended by SIGTERM.
class MailSettingsKept : public MailMainTest, public testing::WithParamInterface<int> {};

TEST_P(MailSettingsKept, AfterTheProgramIsEnded)
{
    const int signal = GetParam();
    const std::string marks = m_root + "/marks";
    const vxtest::EndedChild child = vxtest::EndAfterDone(
        "MailProbe.TakesSettingsUntilEnded", {"VX_PROBE_CONFIG=" + Env("XDG_CONFIG_HOME")}, marks, signal);
    ASSERT_TRUE(child.marked) << "the child did not take every setting";
    EXPECT_TRUE(vxtest::EndedAsSignalAsks(child.status, signal)) << child.status;

    CMailMainDlg& dlg = Open();
    // As the Font dialog's OK stores it.
    mailwindow::MailListFontRecord chosen = mailwindow::MailListFontRecord::FromFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    chosen.weight = 400;
    EXPECT_EQ(dlg.ListFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dlg.ListFont().pixelSize(), chosen.ToFont().pixelSize());
    EXPECT_EQ(dlg.ListFont().pointSize(), chosen.ToFont().pointSize());
    EXPECT_EQ(dlg.DateFormat(), 0);
    EXPECT_EQ(dlg.Inbox()->GetDateFormat(), 0);
    EXPECT_FALSE(dlg.IsCommandChecked(CMailMainDlg::ID_CONFIRM_DELETE));
    EXPECT_EQ(dlg.Inbox()->GetSortKey(), 3);
}

INSTANTIATE_TEST_SUITE_P(Signals, MailSettingsKept, testing::Values(SIGKILL, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGKILL ? "Kill" : "Term"); });

// Run by the test below: one reader of a file the user picks, then why it refused.
TEST(MailFileProbe, ReadsAFile)
{
    const std::string file = Env("VX_PROBE_FILE"), kind = Env("VX_PROBE_KIND"), marks = Env("VX_PROBE_MARKS");
    if (file.empty())
        GTEST_SKIP() << "run by MailHugeFiles";
    std::string reason, data;
    bool read = false;
    if (kind == "eml")
        read = mailwindow::ReadEmlFile(file, &reason) != nullptr;
    else if (kind == "attachment")
        read = mailwindow::ReadAttachmentFile(file, data, reason);
    Mark(marks, (read ? "read " : "refused ") + reason);
}

struct HugeCase {
    const char* kind;  // the reader
    const char* name;  // the file picked
};

// A 4 GB file in each Open dialog that reads a file whole (Import E-mail, Add attachment) is
// refused at once, naming its size, with memory under 100 MB. The vCard import reads block by
// block and holds only the values it keeps, so it takes no size limit.
class MailHugeFiles : public testing::TestWithParam<HugeCase> {};

TEST_P(MailHugeFiles, AreRefusedNamingTheSize)
{
    char folder[] = "/tmp/vxmailhugeXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/" + GetParam().name, marks = std::string(folder) + "/marks";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);
    ::close(fd);
    const vxtest::ChildResult run = vxtest::RunSelf(
        "MailFileProbe.ReadsAFile", {"VX_PROBE_FILE=" + file, "VX_PROBE_KIND=" + std::string(GetParam().kind),
                                     "VX_PROBE_MARKS=" + marks});
    std::ifstream in(marks);
    std::string line;
    std::getline(in, line);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_EQ(line.rfind("refused ", 0), 0u) << line;
    EXPECT_NE(line.find("4 GB (4294967296 bytes)"), std::string::npos) << line;
    if (vxtest::kPeakMemoryMeasured) {
        EXPECT_LT(run.peakKiB, 100 * 1024) << "peak memory";
    }
    std::printf("[ SIZE     ] %s: %.2f s, peak %ld KiB\n", GetParam().kind, run.seconds, run.peakKiB);
}

INSTANTIATE_TEST_SUITE_P(Readers, MailHugeFiles,
                         testing::Values(HugeCase{"eml", "x.eml"}, HugeCase{"attachment", "x.bin"}),
                         [](const auto& info) { return std::string(info.param.kind); });

} // namespace
