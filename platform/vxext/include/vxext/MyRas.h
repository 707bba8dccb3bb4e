#pragma once
// The remote-access wrapper's phone book over pppd: entries are the peer files of a peers
// folder (PeerFile.h), their passwords lines of the secrets file beside that folder
// ("pap-secrets", kept 0600). Dialling starts the dialler (default "pppd call <entry> nodetach
// linkname <entry>") without a shell; the running diallers of a link name are that entry's
// connections, and hanging up ends one.

#include "vxext/PeerFile.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CMyRas {
public:
    static constexpr const char* kDefaultPeersFolder = "/etc/ppp/peers";
    enum : int { errorNone = 0, errorInvalidPassword = 86, errorCannotFindEntry = 623, errorCannotWrite = 626, errorCannotDial = 633 };

    // A connection: the dialler's process id.
    using HRasConn = pid_t;
    // The dialler's arguments; "<entry>" stands for the entry's name.
    static std::vector<std::string> DefaultDialler();

    explicit CMyRas(std::string peersFolder = kDefaultPeersFolder, std::vector<std::string> dialler = DefaultDialler());

    const std::string& PeersFolder() const { return m_peersFolder; }
    std::string SecretsPath() const;
    // The valid entry names of the peers folder, sorted.
    std::vector<std::string> EnumEntries() const;
    // The entry's user and its password from the secrets file; hasPassword false when none is
    // saved. False (last error set) when the entry cannot be read.
    bool GetDialParams(const std::string& name, std::string& user, std::string& password, bool& hasPassword);
    // True when name may name a new entry: a valid peer file name no entry has yet.
    bool IsNewEntryName(const std::string& name) const;
    // Writes the entry's peer file (atomically); false (last error set) on failure.
    bool SetEntryProperties(const std::string& name, const CRasEntry& entry);
    // Puts user's password into the secrets file (replacing user's line); false on failure.
    bool SetDialParams(const std::string& user, const std::string& password);
    int GetLastError() const { return m_nLastError; }
    // A short text for a remote-access error code.
    static std::string GetErrorString(int error);

    // The serial modem ports (ACM, USB serial, rfcomm) of the tty class folder, as "/dev/..."
    // paths, sorted.
    static std::vector<std::string> EnumDevices(const std::string& ttyClassFolder = "/sys/class/tty");
    // Starts the dialler for the entry; 0 (last error set) when it cannot start.
    HRasConn Dial(const std::string& name);
    // The running diallers whose arguments hold "linkname <name>", by entry name.
    struct Connection {
        HRasConn handle;
        std::string entry;
    };
    std::vector<Connection> EnumConnections() const;
    // Ends the dialler of handle and waits for it when it is this process's child.
    static void HangUp(HRasConn handle);

protected:
    void SetLastError(int error) { m_nLastError = error; }

private:
    std::string m_peersFolder;
    std::vector<std::string> m_dialler;
    int m_nLastError = errorNone;
};
