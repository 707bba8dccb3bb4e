#pragma once
// The administrator check. A user counts as an administrator when the effective uid is 0
// or the user is in the group "sudo", "wheel" or "admin". Tests install their own check.

#include <string>
#include <vector>

class IAdminCheck {
public:
    virtual ~IAdminCheck() = default;
    virtual bool IsAdministrator() const = 0;
};

// The check against the running process's credentials.
class CSystemAdminCheck final : public IAdminCheck {
public:
    bool IsAdministrator() const override;
    // The rule itself: euid 0, or one of groupNames is "sudo", "wheel" or "admin".
    static bool IsAdminAccount(unsigned euid, const std::vector<std::string>& groupNames);
};

class CVxUtil {
public:
    // 1 when the user is an administrator, 0 when not. When neither flag asks for the
    // check (bCheck and bCheckAgain both false) the answer is 1 without asking. nAppType
    // (the edition) is passed through for the caller's record only.
    static int IsAdmin(int nAppType, bool bCheck, bool bCheckAgain);

    // Replaces the check (tests); null restores the system check. The caller keeps the
    // object alive while it is installed.
    static void SetAdminCheck(const IAdminCheck* check);
};
