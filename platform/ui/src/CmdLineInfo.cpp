/*
 * Sorts program arguments into startup flags and one file to open. Options are matched by word,
 * ignoring case; the embedded and automated flags are settled after the loop, so the order of
 * arguments does not matter to them.
 */
#include "ui/CmdLineInfo.h"

#include "core/FileUtil.h"

namespace {

// The option word of arg without its "/", "-" or "--"; empty when arg has no such start.
std::string OptionWord(const std::string& arg)
{
    if (arg.rfind("--", 0) == 0)
        return arg.substr(2);
    if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/'))
        return arg.substr(1);
    return {};
}

} // namespace

void CVxCmdLineInfo::ParseCommandLine(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        const std::string word = OptionWord(arg);
        if (vxfs::EqualsNoCase(word, "splash")) {
            m_bShowSplash = true;
            continue;
        }
        if (vxfs::EqualsNoCase(word, "embedding")) {
            m_bRunEmbedded = true;
            continue;
        }
        if (vxfs::EqualsNoCase(word, "automation")) {
            m_bRunAutomated = true;
            continue;
        }
        // Only "-" marks an unknown option: "/home/a.txt" yields the word "home/a.txt", matches no
        // option and is taken as a file name. Later names are ignored.
        if (arg.empty() || arg[0] == '-')
            continue;  // unknown option
        if (m_strFileName.empty()) {
            m_strFileName = arg;
            m_nShellCommand = FileOpen;
        }
    }
    // A file named along with these flags keeps FileOpen; only the default FileNew becomes
    // FileNothing.
    if (m_bRunEmbedded || m_bRunAutomated) {
        m_bShowSplash = false;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileNothing;
    }
}

void CVxCmdLineInfo::ParseCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv; ++i)
        if (argv[i])
            args.emplace_back(argv[i]);
    ParseCommandLine(args);
}
