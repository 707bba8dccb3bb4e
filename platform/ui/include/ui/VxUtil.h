#pragma once
// The administrator check. A user counts as an administrator when the effective uid is 0
// or the user is in the group "sudo", "wheel" or "admin". Tests install their own check.
// Also the one way the programs open web and mail addresses.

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

// Hands an address to the desktop; tests install one that records.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual void OpenUrl(const std::string& url) = 0;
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

    // True for an absolute http or https address with a host.
    static bool IsWebAddress(const std::string& url);
    // Opens a web address with the desktop's handler, never through a shell; false (and
    // nothing opened) for anything but an http or https address.
    static bool OpenUrl(const std::string& url);
    // Starts a message to address in the desktop's mail program; false when it is empty.
    static bool OpenMailTo(const std::string& address);
    // Replaces the desktop opener (tests); null restores it. The caller keeps the object
    // alive while it is installed.
    static void SetUrlOpener(IUrlOpener* opener);
};
