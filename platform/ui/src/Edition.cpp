/*
 * Finds the edition number: the VX_EDITION environment variable wins when it holds a whole
 * integer, else the product INI file in the program folder decides, with 0 as default.
 */
#include "ui/Edition.h"

#include "core/FileUtil.h"
#include "core/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A whole decimal integer in int range, else nothing.
bool ParseWholeInt(const char* text, int* value)
{
    if (!text || !*text)
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

} // namespace

int ReadEdition(const std::string& programFolder)
{
    int edition = 0;
    if (ParseWholeInt(std::getenv("VX_EDITION"), &edition))
        return edition;
    const std::string folder = programFolder.empty() ? vxfs::ProgramFolder() : programFolder;
    const CIniFile ini(folder + "/" + kProductIniName);
    return ini.GetInt(kProductSection, kEditionKey, 0);
}
