/*
 * Checks how command line arguments become a shell command, a file name and the splash and
 * embedding flags. The table passes arguments without a program name; the last test uses the argc
 * and argv form, which has one to skip.
 */
#include "ui/CmdLineInfo.h"

#include <gtest/gtest.h>

namespace {

// The arguments and the four results expected from them.
struct CmdCase {
    std::vector<std::string> args;
    CVxCmdLineInfo::ShellCommand command;
    std::string file;
    bool splash;
    bool embedded;
    friend void PrintTo(const CmdCase& c, std::ostream* os)
    {
        for (const auto& a : c.args)
            *os << '[' << a << ']';
    }
};

class CmdLine : public testing::TestWithParam<CmdCase> {};

// Each case parses into a new object, so no flag carries over from another case.
TEST_P(CmdLine, Parses)
{
    const CmdCase& c = GetParam();
    CVxCmdLineInfo info;
    info.ParseCommandLine(c.args);
    EXPECT_EQ(info.m_nShellCommand, c.command);
    EXPECT_EQ(info.m_strFileName, c.file);
    EXPECT_EQ(info.m_bShowSplash, c.splash);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
}

using C = CVxCmdLineInfo;
// Options take "/", "-" or "--" and ignore case. An unknown "-" option is dropped, but an unknown
// "/" word such as "/splashy" is taken as a file, as absolute paths start the same way. The first
// file wins. Embedding alone gives FileNothing; with a file it gives FileOpen and keeps its flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, CmdLine,
    testing::Values(CmdCase{{}, C::FileNew, "", false, false},
                    CmdCase{{"/splash"}, C::FileNew, "", true, false},
                    CmdCase{{"-splash"}, C::FileNew, "", true, false},
                    CmdCase{{"--splash"}, C::FileNew, "", true, false},
                    CmdCase{{"/SPLASH"}, C::FileNew, "", true, false},
                    CmdCase{{"song.vrt"}, C::FileOpen, "song.vrt", false, false},
                    // an absolute path is a file, not an option
                    CmdCase{{"/home/me/My Songs/a.vrt", "/splash"}, C::FileOpen, "/home/me/My Songs/a.vrt", true, false},
                    CmdCase{{"--splash", "a.mid", "b.mid"}, C::FileOpen, "a.mid", true, false},
                    CmdCase{{"-unknown", "a.mid"}, C::FileOpen, "a.mid", false, false},
                    CmdCase{{"/splashy"}, C::FileOpen, "/splashy", false, false},
                    CmdCase{{"/Embedding", "/splash"}, C::FileNothing, "", false, true},
                    CmdCase{{"-embedding", "x.vcs"}, C::FileOpen, "x.vcs", false, true}));

TEST(CmdLine, ArgvSkipsTheProgramName)
{
    // The program's own path starts with "/" and would be taken as the file to open if it were not
    // skipped.
    const char* argv[] = {"/usr/bin/VxRingtone", "/splash", "tune.vrt"};
    CVxCmdLineInfo info;
    info.ParseCommandLine(3, argv);
    EXPECT_TRUE(info.m_bShowSplash);
    EXPECT_EQ(info.m_strFileName, "tune.vrt");
    EXPECT_FALSE(info.m_bRunAutomated);
}

} // namespace
