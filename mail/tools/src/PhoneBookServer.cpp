/*
 * Finds the command line registered for the Velantrix.Document local server by reading its CLSID
 * from a profile file and then the LocalServer32 entry under that CLSID; a missing step, or a
 * command without a path, gives an empty string.
 */
#include "mailtools/PhoneBookServer.h"

#include "core/FileUtil.h"
#include "core/Profile.h"

namespace mailtools {
namespace {

std::string PbTrim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

} // namespace

std::string ExtractServerPath(const std::string& commandLine)
{
    std::string s = PbTrim(commandLine);
    if (!s.empty() && s[0] == '"') {
        const size_t last = s.rfind('"');
        s = last > 0 ? s.substr(1, last - 1) : s.substr(1);
    } else {
        // Without quotes the path ends at the first switch: C:\a b\s.exe -x gives C:\a b\s.exe.
        // The slash form is tried only when no dash form is found.
        size_t cut = s.find(" -");
        if (cut == std::string::npos)
            cut = s.find(" /");
        if (cut != std::string::npos)
            s = s.substr(0, cut);
    }
    return PbTrim(s);
}

std::string FindPhoneBookServer()
{
    const CProfile keys = CProfile::AtPath(vxfs::ConfigFolder() + "/" + kClassesRootFile);
    const std::string clsid = keys.GetProfileString("Velantrix.Document\\CLSID", "Default");
    if (clsid.empty())
        return {};
    const std::string command = keys.GetProfileString("CLSID\\" + clsid + "\\LocalServer32", "Default");
    return ExtractServerPath(command).empty() ? std::string() : command;
}

} // namespace mailtools
