#pragma once
// The program's command line: a file to open and the start options.
//
// Options are matched without regard to case and may start with "/", "-" or "--":
//   splash       show the splash screen
//   embedding    started embedded (no splash, no new document)
//   automation   started for automation (no splash, no new document)
// Other words starting with "-" are ignored. Any other argument is a file name (so
// "/home/me/a.vrt" is a file, not an option); the first one is the file to open, the rest
// are ignored.

#include <string>
#include <vector>

class CVxCmdLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FileNothing };

    // args without the program name.
    void ParseCommandLine(const std::vector<std::string>& args);
    // argv as main receives it (argv[0] is the program).
    void ParseCommandLine(int argc, const char* const* argv);

    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;  // as given (local file-name bytes); empty when none
    bool m_bShowSplash = false;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
};
