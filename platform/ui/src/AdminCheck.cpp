/*
 * Decides whether the user counts as an administrator. IsAdmin skips the question when neither
 * flag asks for it; otherwise it uses the check installed in g_check or, when that is null, the
 * system check, which matches the process's effective uid and group names against a fixed rule.
 */
#include "ui/VxUtil.h"

#include <grp.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<const IAdminCheck*> g_check{nullptr};

// Names of the groups of the running process (effective and supplementary).
std::vector<std::string> ProcessGroupNames()
{
    std::vector<gid_t> gids;
    const int n = getgroups(0, nullptr);
    if (n > 0) {
        gids.resize(static_cast<size_t>(n));
        const int got = getgroups(n, gids.data());
        gids.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    // getgroups may leave out the effective group, so it is added here; a duplicate does no harm,
    // since one matching name is enough.
    gids.push_back(getegid());

    std::vector<std::string> names;
    std::vector<char> buf(16384);
    for (gid_t gid : gids) {
        group entry{};
        group* found = nullptr;
        if (getgrgid_r(gid, &entry, buf.data(), buf.size(), &found) == 0 && found && found->gr_name)
            names.emplace_back(found->gr_name);
    }
    return names;
}

} // namespace

bool CSystemAdminCheck::IsAdminAccount(unsigned euid, const std::vector<std::string>& groupNames)
{
    if (euid == 0)
        return true;
    for (const std::string& g : groupNames)
        if (g == "sudo" || g == "wheel" || g == "admin")
            return true;
    return false;
}

bool CSystemAdminCheck::IsAdministrator() const
{
    return IsAdminAccount(static_cast<unsigned>(geteuid()), ProcessGroupNames());
}

int CVxUtil::IsAdmin(int /*nAppType*/, bool bCheck, bool bCheckAgain)
{
    if (!bCheck && !bCheckAgain)
        return 1;
    static const CSystemAdminCheck systemCheck;
    // Loaded once, so the null test and the call see the same pointer even if SetAdminCheck runs
    // meanwhile.
    const IAdminCheck* check = g_check.load();
    return (check ? check : &systemCheck)->IsAdministrator() ? 1 : 0;
}

void CVxUtil::SetAdminCheck(const IAdminCheck* check)
{
    g_check.store(check);
}
