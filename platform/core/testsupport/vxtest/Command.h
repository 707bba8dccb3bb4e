#pragma once
// Running the independent checkers (Python, gammu, pngcheck) from tests.

#include <array>
#include <cstdio>
#include <string>

namespace vxtest {

// Standard output of a shell command. Tests pass only fixed strings and paths they made.
inline std::string CaptureOutput(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

} // namespace vxtest
