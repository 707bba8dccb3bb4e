/*
 * Brings the user's face mark folder up to the library version by copying the library folder over
 * it. The copy is built under a free name beside the target and swapped in by renames, so the
 * user's path holds either the old folder or a finished new one, apart from the moment between the
 * two renames. The version number in the folder's ini file decides whether any work is needed.
 */
#include "mailwindow/FaceMarkFolder.h"

#include "core/FileUtil.h"
#include "core/Profile.h"

#include <filesystem>
#include <system_error>

namespace mailwindow {

namespace {

namespace fs = std::filesystem;

std::string FaceMarkIni(const fs::path& folder) { return (folder / "MailFaceMarks.ini").string(); }

// A name beside target that does not exist yet.
fs::path FreeSibling(const fs::path& target, const char* tag)
{
    std::error_code ec;
    for (int n = 0;; ++n) {
        fs::path p = target;
        p += std::string(tag) + std::to_string(n);
        if (!fs::exists(p, ec))
            return p;
    }
}

} // namespace

std::string DefaultFaceMarkFolder() { return vxfs::DocumentsFolder() + "/Velantrix/Mail/MailFaceMarks"; }

bool PrepareFaceMarkFolder(const std::string& userFolder, const std::string& libraryFolder)
{
    const fs::path user(userFolder);
    std::error_code ec;
    if (fs::is_directory(user, ec) &&
        CProfile::AtPath(FaceMarkIni(user)).GetProfileInt("MailFaceMarks", "Version", 0) >= kFaceMarkLibraryVersion)
        return true;
    if (!fs::is_directory(libraryFolder, ec))
        return false;

    fs::create_directories(user.parent_path(), ec);
    const fs::path fresh = FreeSibling(user, ".new");
    fs::copy(libraryFolder, fresh, fs::copy_options::recursive, ec);
    // The version goes in only after the whole copy succeeded. A folder without one reads as 0 and
    // is replaced on the next call.
    if (ec || !CProfile::AtPath(FaceMarkIni(fresh)).WriteProfileInt("MailFaceMarks", "Version", kFaceMarkLibraryVersion)) {
        fs::remove_all(fresh, ec);
        return false;
    }
    // Swap: the old folder steps aside first and comes back when the new one cannot take its place.
    const bool hadOld = fs::exists(user, ec);
    const fs::path old = FreeSibling(user, ".old");
    if (hadOld) {
        fs::rename(user, old, ec);
        if (ec) {
            fs::remove_all(fresh, ec);
            return false;
        }
    }
    fs::rename(fresh, user, ec);
    if (ec) {
        std::error_code ignored;
        if (hadOld)
            fs::rename(old, user, ignored);
        fs::remove_all(fresh, ignored);
        return false;
    }
    // A failure here does not matter: a leftover ".old0" makes FreeSibling choose ".old1" next
    // time.
    if (hadOld)
        fs::remove_all(old, ec);
    return true;
}

} // namespace mailwindow
