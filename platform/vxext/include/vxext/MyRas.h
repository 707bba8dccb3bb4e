#pragma once
// The remote-access wrapper's phone book over pppd: entries are the peer files of a peers
// folder (PeerFile.h), their passwords lines of the secrets file beside that folder
// ("pap-secrets", kept 0600). Dialling and connections are still to come.

#include "vxext/PeerFile.h"

#include <string>
#include <vector>

class CMyRas {
public:
    static constexpr const char* kDefaultPeersFolder = "/etc/ppp/peers";
    enum : int { errorNone = 0, errorInvalidPassword = 86, errorCannotFindEntry = 623, errorCannotWrite = 626 };

    explicit CMyRas(std::string peersFolder = kDefaultPeersFolder);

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

private:
    std::string m_peersFolder;
    int m_nLastError = errorNone;
};
