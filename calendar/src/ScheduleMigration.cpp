#include "calendar/ScheduleMigration.h"

#include "calendar/ScheduleText.h"
#include "calendar/VxScheduleDoc.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "ui/MessageBox.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char kOldFile[] = "~Sys~Schedule.dat";

// Moves from to to unless to exists (as the system's move does), atomically where the file
// system allows it.
bool MoveNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No RENAME_NOREPLACE here: a hard link fails when to exists.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

} // namespace

std::string ScheduleDataFolder()
{
    const std::string folder = vxfs::DocumentsFolder() + "/Velantrix/Schedule";
    vxfs::MakeDirectories(folder);
    return folder;
}

int MigratePreviousData(CVxScheduleDoc& doc, const std::string& folder)
{
    const std::string oldPath = vxfs::JoinSafe(folder, kOldFile);
    if (!vxfs::FileExists(oldPath))
        return 0;
    if (VxMessageBox(ScheduleString(IDS_SCHED_ASK_MIGRATE), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;

    const std::string& base = ScheduleString(IDS_SCHED_OLD_VERSION_FILE);
    std::string lastTried;
    int lastError = 0;
    for (int n = 1; n <= 99; ++n) {
        const std::string name = n == 1 ? FormatScheduleString("%s.vxs", {base})
                                        : FormatScheduleString("%s(%d).vxs", {base, std::to_string(n)});
        const std::string newPath = vxfs::JoinSafe(folder, name);
        if (!MoveNoReplace(oldPath, newPath)) {
            lastTried = newPath;
            lastError = errno;
            continue;
        }
        VxMessageBox(FormatScheduleString(IDS_SCHED_MIGRATED, {name}), MB_OK | MB_ICONINFORMATION);
        return doc.OpenDocumentFile(newPath) ? 0 : 1;
    }
    // The message names the last name tried and why that move failed.
    VxFileErrorBox(ScheduleString(IDS_SCHED_MIGRATE_FAILED), lastTried, vxfs::SystemReason(lastError),
                 MB_OK);
    return 0;
}
